// The card case's pages in the bundled Main scene, through the real input path:
// with all its entries on one page the case shows no page marks and a swipe
// changes nothing; split into two pages, the marks show with the current one
// lit, a swipe to either side turns a page (not past the ends) and picks no
// card, while a tap or a short drag on an entry still picks its card.
#include "visuals/card_case_pages.h"
#include "scenarios/content_fixture.h"

namespace vantor {

using namespace vt;
namespace {

using namespace scene_testing;

class CardCasePagesTest : public ContentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadMain()) << Problems();
    world.Step(0.2);
    panel = Find("Canvas/TessilPanel");
    ASSERT_NE(panel, nullptr);
    pages = panel->GetComponent<CardCasePages>();
    ASSERT_NE(pages, nullptr);
    Open();
  }
  void Open() {
    panel->SetActive(true);
    world.Frame();
  }
  // Moves the case's last `n` entries onto a second page with a mark of its own.
  void SplitLast(int n) {
    GameObject* grid = Find("Canvas/TessilPanel/Grid");
    GameObject* second = SceneIO::BuildFromText(
        R"({"name": "Grid2", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}]})",
        "second page", panel, false);
    ASSERT_NE(second, nullptr);
    std::vector<GameObject*> entries = grid->children();
    for (int i = int(entries.size()) - n; i < int(entries.size()); ++i)
      entries[i]->transform().SetParent(&second->transform(), false);
    GameObject* marks = pages->marks.get();
    ASSERT_NE(marks, nullptr);
    GameObject* mark = SceneIO::BuildFromText(
        R"({"name": "Mark1", "components": [{"type": "RectTransform", "anchoredPosition": [40, 0],
            "sizeDelta": [60, 12]}, {"type": "Image"}]})",
        "second mark", marks, false);
    ASSERT_NE(mark, nullptr);
    pages->pages.push_back(Ref<GameObject>(second));
    panel->SetActive(false);
    Open();
  }
  Vec2 Centre(GameObject* o) { return o->GetComponent<RectTransform>()->GetWorldRect().Center(); }
  bool Shown(const std::string& path) { return Find(path)->activeInHierarchy(); }

  GameObject* panel = nullptr;
  CardCasePages* pages = nullptr;
};

TEST_F(CardCasePagesTest, WithOnePageTheMarksAreHiddenAndASwipeChangesNothing) {
  ASSERT_EQ(pages->pages.size(), 1u) << "the bundled case holds every card on one page";
  EXPECT_FALSE(Shown("Canvas/TessilPanel/PageMarks"));
  EXPECT_TRUE(Shown("Canvas/TessilPanel/Grid"));
  // Started on the case's header, clear of every entry.
  Vec2 header = Centre(panel) + Vec2{150, 600};
  Swipe(header, -400, 0);
  EXPECT_EQ(pages->current, 0);
  EXPECT_TRUE(Shown("Canvas/TessilPanel/Grid"));
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(Count("Audio/VantorDriver/choose"), 0);
  EXPECT_EQ(Problems(), "");
}

TEST_F(CardCasePagesTest, ASwipeTurnsThePageAndATapOrAShortDragStillPicksACard) {
  SplitLast(5);
  ASSERT_EQ(pages->pages.size(), 2u);
  EXPECT_TRUE(Shown("Canvas/TessilPanel/PageMarks"));
  EXPECT_TRUE(Shown("Canvas/TessilPanel/Grid"));
  EXPECT_FALSE(Shown("Canvas/TessilPanel/Grid2"));
  auto markColour = [&](const char* m) {
    return Find(std::string("Canvas/TessilPanel/PageMarks/") + m)->GetComponent<Image>()->color.a;
  };
  EXPECT_FLOAT_EQ(markColour("Mark0"), pages->markOn.a);
  EXPECT_FLOAT_EQ(markColour("Mark1"), pages->markOff.a);

  // Each gesture starts on the first entry of the page shown.
  struct Case {
    const char* what;
    float dx, dy;
    int page;   // the page shown after it
    bool pick;  // it picked the entry it started on
  };
  const Case cases[] = {
      {"a swipe to the right on the first page stays there", 400, 0, 0, false},
      {"a swipe to the left brings the second page", -400, 0, 1, false},
      {"a swipe to the left on the last page stays there", -400, 30, 1, false},
      {"a swipe to the right goes back", 400, -30, 0, false},
      {"a mostly upward slide turns nothing", -250, 400, 0, false},
      {"a short sideways drag picks the card", -40, 0, 0, true},
      {"a tap picks the card", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!panel->activeSelf()) Open();
    const int before = Count("Audio/VantorDriver/choose");
    GameObject* page = pages->pages[pages->current].get();
    GameObject* entry = page->children().front();
    const std::string name = entry->name();
    Swipe(Centre(entry), c.dx, c.dy);
    EXPECT_EQ(Count("Audio/VantorDriver/choose") - before, c.pick ? 1 : 0);
    if (c.pick) {
      ASSERT_FALSE(driver->CardPos->children().empty());
      EXPECT_EQ(driver->CardPos->children().back()->name(), name);
      EXPECT_FALSE(panel->activeSelf()) << "a pick closes the case";
      Open();
    }
    EXPECT_EQ(pages->current, c.page);
    EXPECT_EQ(Shown("Canvas/TessilPanel/Grid"), c.page == 0);
    EXPECT_EQ(Shown("Canvas/TessilPanel/Grid2"), c.page == 1);
    EXPECT_FLOAT_EQ(markColour(c.page == 0 ? "Mark0" : "Mark1"), pages->markOn.a);
  }
  EXPECT_EQ(Problems(), "");
}

}  // namespace
}  // namespace vantor
