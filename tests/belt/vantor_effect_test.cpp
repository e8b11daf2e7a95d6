// The card-reading overlay and the card-case entry that creates cards.
// threaded suite: VantorEffectTest
#include "belt/vantor_effect.h"

#include "belt/card_fixture.h"
#include "belt/card_initer.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;

// Plays out a card choice and the overlay that shows the card, in scenes built by BuildBelt. A
// choice goes from an entry's CardIniter to a new object under the belt's CardPos, and a frame
// later the belt's curCard points at its VantorCard. The overlay tests then read the red and
// yellow overlays directly: their labels, their animator and their position over a world object.
// Scene options have to be given to BuildBelt first, since Entry, belt and red look things up in
// the built scene.
class VantorEffectTest : public testing::CardFixture {
 protected:
  void SetUp() override {
    // The template's own root name differs: the entry's name must win.
    AddText("Prefabs/Card/Sorin", R"({"name": "SorinTemplate", "components": [
      {"type": "SpriteRenderer"}, {"type": "VantorCard", "cardType": "ATTACKRIDE"}]})");
  }
  CardIniter* Entry(const std::string& name) {
    GameObject* o = world.Find("UI/Panel/" + name);
    return o ? o->GetComponent<CardIniter>() : nullptr;
  }
  GameObject* panel() { return world.Find("UI/Panel"); }
};

// ---------------------------------------------------------------- card chooser

TEST_F(VantorEffectTest, ChoosingCreatesTheNamedCardUnlessTheDeviceHoldsTheBelt) {
  struct Case {
    const char* what;
    bool deviceActive;
    const char* state;
    bool creates;
  };
  // A card is refused only when the device is active and its state is not AfterHenshin. The two
  // inactive rows use different states to show that a hidden device's state does not matter.
  const Case cases[] = {
      {"no device on screen", false, "BeforeInsert", true},
      {"device hidden after its transformation", false, "AfterHenshin", true},
      {"device shown, before its card", true, "BeforeInsert", false},
      {"device shown, before its transformation", true, "BeforeHenshin", false},
      {"device shown, waiting", true, "Wait", false},
      {"device shown, transformed", true, "AfterHenshin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an empty world and an empty sound record, so the counts of one sound
    // and one child below belong to this row alone.
    world.Clear();
    sounds.clear();
    BuildBelt({.deviceActive = c.deviceActive, .deviceState = c.state, .entries = {"Sorin"}});
    ASSERT_TRUE(panel()->activeSelf());
    CardIniter* entry = Entry("Sorin");
    ASSERT_NE(entry, nullptr);
    entry->InitCard();
    EXPECT_FALSE(panel()->activeSelf());  // closed in every case
    GameObject* cardPos = belt()->CardPos.get();
    if (!c.creates) {
      EXPECT_TRUE(sounds.empty());
      EXPECT_TRUE(cardPos->children().empty());
      continue;
    }
    EXPECT_EQ(SoundTimes("Audio/VantorDriver/choose").size(), 1u);
    ASSERT_EQ(cardPos->children().size(), 1u);
    GameObject* card = cardPos->children()[0];
    EXPECT_EQ(card->name(), "Sorin");
    EXPECT_EQ(card->templatePath(), "Prefabs/Card/Sorin");
    // The object exists as soon as InitCard returns, but curCard and audioName are read only after
    // a frame has run.
    world.Frame();
    // The card starts under the entry's name: it is its resources' key.
    VantorCard* vc = card->GetComponent<VantorCard>();
    EXPECT_EQ(belt()->curCard.get(), vc);
    EXPECT_EQ(vc->audioName, "Sorin");
  }
}

TEST_F(VantorEffectTest, AnEntryWithoutATemplateOnlySaysSoAndClosesTheCase) {
  BuildBelt({.entries = {"Ghost"}});
  Entry("Ghost")->InitCard();
  EXPECT_TRUE(belt()->CardPos->children().empty());
  EXPECT_TRUE(log.Contains("Prefabs/Card/Ghost"));
  EXPECT_FALSE(panel()->activeSelf());
}

TEST_F(VantorEffectTest, ChoosingAgainReplacesTheCard) {
  BuildBelt({.entries = {"Sorin"}});
  Entry("Sorin")->InitCard();
  world.Frame();
  // Held as a Ref and not as a raw pointer, because a Ref tests false once its object is
  // destroyed. That makes the check after the second choice possible without touching a dead card.
  Ref<VantorCard> first = belt()->curCard;
  ASSERT_TRUE(first);
  Entry("Sorin")->InitCard();
  world.Frame();
  EXPECT_FALSE(first);
  EXPECT_TRUE(belt()->curCard);
  EXPECT_EQ(belt()->CardPos->children().size(), 1u);
}

// ---------------------------------------------------------------- overlay

TEST_F(VantorEffectTest, AnOverlayWithoutAFinalNameLabelIsFilledQuietly) {
  BuildBelt({.redHasFinalName = false});
  // The card fills both the label the red overlay lacks and one it has, so skipping finalFormname
  // must not stop r42Text from being set.
  AddCard("Plain", {{"finalFormname", "F"},
                    {"r42Text", "SECOND"},
                    {"conditionsList", {{{"target", "who"}, {"content", "People"}, {"_finalFormname", "G"}}}}});
  log.Clear();
  ASSERT_NE(NewCard("Plain"), nullptr);
  EXPECT_EQ(red()->finalFormname.get(), nullptr);
  EXPECT_EQ(red()->r42Text->text, "SECOND");
  EXPECT_EQ(yellow()->finalFormname->text, "");  // the other overlay's label is not a stand-in
  EXPECT_EQ(log.Count(vt::LogLevel::Warning) + log.Count(vt::LogLevel::Error), 0);
}

TEST_F(VantorEffectTest, TriggersGoToTheOverlaysOwnAnimator) {
  BuildBelt();
  red()->SetTrigger("InsertRed2");
  EXPECT_EQ(TriggersOn("Canvas/RedHolder/Red"), std::vector<std::string>{"InsertRed2"});
  // The earlier trigger stays in the record, so a total of one afterwards means that close was
  // dropped and not sent to some other animator.
  red()->vantorEffectanimator = nullptr;
  red()->SetTrigger("close");  // no animator: nothing
  EXPECT_EQ(triggers.size(), 1u);
}

TEST_F(VantorEffectTest, CheckPosPutsTheOverlayOverItsWorldObject) {
  BuildBelt();
  GameObject* anchor = world.CreateObject("Anchor");
  anchor->transform().SetPosition({1, 2, 0});
  GameObject* img = world.CreateObject("Img");
  img->transform().SetLocalScale({2, 3, 1});
  GameObject* holder = world.Find("Canvas/RedHolder");
  VantorEffect* e = red();

  // Missing pieces leave it where it is.
  e->CheckPos();
  EXPECT_EQ(holder->transform().localPosition().x, 0.0f);
  // The anchor is now set but the canvas is taken away. With the anchor at x = 1, an x that is
  // still 0 shows that CheckPos gave up before moving the holder.
  e->bottom = Ref<GameObject>(anchor);
  Ref<Canvas> canvas = e->canvas;
  e->canvas = nullptr;
  e->CheckPos();
  EXPECT_EQ(holder->transform().localPosition().x, 0.0f);
  e->canvas = canvas;

  // 100 pixels a unit, the canvas centred on the screen: world (1, 2) is (100, 200).
  ASSERT_TRUE(Registry::Call(*e, "CheckPos"));
  Vec3 p = holder->transform().localPosition();
  EXPECT_NEAR(p.x, 100.0f, 1e-3);
  EXPECT_NEAR(p.y, 200.0f, 1e-3);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(holder->transform().localScale().x, 1.0f);  // no img: the scale stays

  e->img = Ref<GameObject>(img);
  // The z of 5 must not affect the result: x = -2 gives -200 pixels and y = 0 gives 0. The scale
  // is now copied from img, whose y scale is 3.
  anchor->transform().SetPosition({-2, 0, 5});
  e->CheckPos();
  p = holder->transform().localPosition();
  EXPECT_NEAR(p.x, -200.0f, 1e-3);
  EXPECT_NEAR(p.y, 0.0f, 1e-3);
  EXPECT_EQ(holder->transform().localScale().y, 3.0f);
}

}  // namespace
}  // namespace vantor
