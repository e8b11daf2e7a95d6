// Pack cards in the bundled Main scene's card case: after the bundled entries,
// in the first page's grid slots, on as many pages as they need, each page
// with its mark; a swipe or a tap on a mark turns to them and an entry picks
// its card; without packs the case stays as it was.
#include "visuals/pack_card_entries.h"

#include <nlohmann/json.hpp>

#include "platform/resources/card_packs.h"
#include "scenarios/content_fixture.h"
#include "support/temp_folder.h"
#include "visuals/card_case_pages.h"

namespace vantor {

using namespace vt;
namespace {

using namespace scene_testing;
using nlohmann::json;

class PackCardEntriesTest : public ContentTest {
 protected:
  // Loads the packs in `folder`, then the scene, and opens the case.
  void Start(const std::string& folder) {
    if (!folder.empty()) {
      ASSERT_GE(CardPacks::Load({folder}), 1) << Problems();
    }
    ASSERT_TRUE(LoadMain()) << Problems();
    world.Step(0.2);
    panel = Find("Canvas/TessilPanel");
    ASSERT_NE(panel, nullptr);
    pages = panel->GetComponent<CardCasePages>();
    ASSERT_NE(pages, nullptr);
    panel->SetActive(true);
    world.Frame();
  }
  // A pack of `n` cards named P0, P1, ... with a bundled picture and form.
  std::string ManyCards(int n) {
    json cards = json::array();
    for (int i = 0; i < n; ++i)
      cards.push_back({{"name", "P" + std::to_string(i)},
                       {"components",
                        {{{"type", "SpriteRenderer"}, {"sprite", "Image/Card/Pellix"}},
                         {{"type", "VantorCard"}, {"form", "Pellix"}, {"wiilChangeForm", true}}}}});
    std::filesystem::create_directories(folder.path() / "packs/Many");
    folder.Put("packs/Many/pack.json",
               json{{"name", "Many"}, {"version", "1.0"}, {"needs", "1.0"}, {"cards", cards}}.dump());
    return (folder.path() / "packs").string();
  }
  Vec2 Centre(GameObject* o) { return o->GetComponent<RectTransform>()->GetWorldRect().Center(); }
  std::vector<std::string> Names(GameObject* page) {
    std::vector<std::string> v;
    for (GameObject* e : page->children()) v.push_back(e->name());
    return v;
  }

  vt::testing::TempFolder folder{"vantor-pack-entries"};
  GameObject* panel = nullptr;
  CardCasePages* pages = nullptr;
};

TEST_F(PackCardEntriesTest, WithoutPacksTheCaseKeepsItsOnePageAndOneMark) {
  Start("");
  EXPECT_EQ(pages->pages.size(), 1u);
  EXPECT_EQ(pages->marks->children().size(), 1u);
  EXPECT_FALSE(pages->marks->activeInHierarchy());
  EXPECT_EQ(Problems(), "");
}

TEST_F(PackCardEntriesTest, TheSamplePacksCardsFillANewPageInTheGridsSlots) {
  Start(VANTOR_SOURCE_DIR "/examples/packs");
  ASSERT_EQ(pages->pages.size(), 2u);
  GameObject* first = pages->pages[0].get();
  GameObject* second = pages->pages[1].get();
  EXPECT_EQ(Names(second), (std::vector<std::string>{"Ember", "Cinder"}));
  for (int i = 0; i < 2; ++i) {
    RectTransform* slot = first->children()[i]->GetComponent<RectTransform>();
    RectTransform* entry = second->children()[i]->GetComponent<RectTransform>();
    EXPECT_EQ(entry->anchoredPosition, slot->anchoredPosition) << i;
    EXPECT_EQ(entry->sizeDelta, slot->sizeDelta) << i;
  }
  // The entry shows the card's front, whatever its size, stretched to the entry.
  Image* icon = Find("Canvas/TessilPanel/Grid2/Ember/Icon")->GetComponent<Image>();
  EXPECT_EQ(icon->sprite, "Image/Card/Ember");
  EXPECT_FALSE(icon->preserveAspect);

  // Two marks, spaced alike about the centre, shown now there are two pages.
  GameObject* marks = pages->marks.get();
  ASSERT_EQ(marks->children().size(), 2u);
  EXPECT_TRUE(marks->activeInHierarchy());
  float x0 = marks->children()[0]->GetComponent<RectTransform>()->anchoredPosition.x;
  float x1 = marks->children()[1]->GetComponent<RectTransform>()->anchoredPosition.x;
  EXPECT_FLOAT_EQ(x0, -x1);
  EXPECT_GT(x1, x0);

  // A tap on the second mark turns to the pack's page, one on the first back.
  TapAt(Centre(marks->children()[1]));
  EXPECT_EQ(pages->current, 1);
  EXPECT_TRUE(second->activeInHierarchy());
  EXPECT_FALSE(first->activeInHierarchy());
  TapAt(Centre(marks->children()[0]));
  EXPECT_EQ(pages->current, 0);
  // A swipe brings it too, and its entry picks the pack's card.
  Swipe(Centre(first->children()[7]), -400, 0);
  ASSERT_EQ(pages->current, 1);
  TapUi(Find("Canvas/TessilPanel/Grid2/Cinder/Icon"));
  ASSERT_FALSE(driver->CardPos->children().empty());
  EXPECT_EQ(driver->CardPos->children().back()->name(), "Cinder");
  EXPECT_NE(driver->CardPos->children().back()->GetComponent<VantorCard>(), nullptr);
  // Asked again, the case adds nothing twice.
  Find("UIManager")->GetComponent<PackCardEntries>()->AddEntries();
  EXPECT_EQ(pages->pages.size(), 2u);
  EXPECT_EQ(second->children().size(), 2u);
  EXPECT_EQ(Problems(), "");
}

TEST_F(PackCardEntriesTest, MoreCardsThanAPageHoldsGrowMorePages) {
  Start(ManyCards(27));
  const size_t perPage = pages->pages[0]->children().size();
  ASSERT_EQ(perPage, 25u) << "the bundled case fills its one page";
  ASSERT_EQ(pages->pages.size(), 3u);
  EXPECT_EQ(pages->pages[1]->children().size(), 25u);
  EXPECT_EQ(Names(pages->pages[2].get()), (std::vector<std::string>{"P25", "P26"}));
  EXPECT_EQ(pages->marks->children().size(), 3u);
  TapAt(Centre(pages->marks->children()[2]));
  EXPECT_EQ(pages->current, 2);
  EXPECT_EQ(Problems(), "");
}

}  // namespace
}  // namespace vantor
