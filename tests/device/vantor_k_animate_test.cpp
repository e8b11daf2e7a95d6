// The completed hero's card wall: the slot order and gaps of its flips, which
// pictures each card takes, the logo roll call, and the effect that needs a
// visible hero.
#include "device/vantor_k_animate.h"

#include "device/zentab_fixture.h"

namespace vantor {

using namespace vt;
namespace {

using testing::kFrame;

// Runs the routines of the completed hero's wall and compares when each card is triggered and
// which pictures it holds. SetUp builds the scene, shows the device, has InitChar make VantorK the
// belt's current character, and clears the records so that setup leaves no triggers behind. The
// tests start coroutines on that character, step the world past the last expected flip, and read
// trigger times through On and pictures through WallCard.
class VantorKAnimateTest : public testing::ZentabFixture {
 protected:
  void SetUp() override {
    Build();
    device()->SetActive(true);
    world.Frame();
    z()->InitChar("VantorK");
    world.Step(0.3);
    k = z()->vantorK.get();
    // A fatal failure in SetUp makes the framework skip the test body, so the tests use k without
    // checking it for null.
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(curChar(), k->gameObject());
    Forget();
  }
  // Times of `trigger` on wall card `slot`, from t0.
  std::vector<double> On(int slot, const std::string& trigger, double t0) const {
    std::vector<double> out;
    for (double t : TriggerTimes("Card" + std::to_string(slot), trigger)) out.push_back(t - t0);
    return out;
  }
  VantorKAnimate* k = nullptr;
};

TEST_F(VantorKAnimateTest, WallSequencesVisitTheSlotsInOrderAndPairTheirPictures) {
  struct Case {
    const char* what;
    int sameIndex;     // -1: the plain pairing
    const char* list;  // "d" default, "a" completed, "b" super
    std::vector<int> entryBySlot;
  };
  const std::vector<Case> cases = {
      {"Ani1s", -1, "d", {0, 1, 2, 3, 4, 8, 7, 6, 5}},
      {"Ani2s", -1, "b", {0, 1, 2, 3, 4, 8, 7, 6, 5}},
      {"AniSames 3", 3, "a", {3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {"AniSames 9", 9, "b", {9, 9, 9, 9, 9, 9, 9, 9, 9}},
  };
  // Slots are visited 0, 1, 3, 2, 5, 4, 7, 6, 8, one every 0.1 s. Slot 2 is the fourth visited and
  // flips at 0.3 s; slot 8 is last at 0.8 s, inside the 1 s step.
  const int visitOfSlot[9] = {0, 1, 3, 2, 5, 4, 7, 6, 8};  // slot -> visit number
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // On returns all recorded times of a trigger, so without this the second case would find two
    // fan2 entries for a slot.
    triggers.clear();
    double t0 = world.time();
    std::string list = c.list;
    if (std::string(c.what) == "Ani1s")
      k->StartCoroutine(k->Ani1s("fan2"));
    else if (c.sameIndex < 0)
      k->StartCoroutine(k->Ani2s("fan2", k->cardList2));
    else
      k->StartCoroutine(k->AniSames(c.sameIndex, "fan2", list == "a" ? k->cardList1 : k->cardList2));
    world.Step(1);
    for (int slot = 0; slot < 9; ++slot) {
      auto at = On(slot, "fan2", t0);
      ASSERT_EQ(at.size(), 1u) << "slot " << slot;
      EXPECT_NEAR(at[0], 0.1 * visitOfSlot[slot], kFrame) << "slot " << slot;
      EXPECT_EQ(WallCard(slot)->zheng, "Image/K/" + list + std::to_string(c.entryBySlot[slot]) + "Zheng");
      EXPECT_EQ(WallCard(slot)->fan, "Image/K/" + list + std::to_string(c.entryBySlot[slot]) + "Fan");
    }
  }
}

TEST_F(VantorKAnimateTest, TheCardsShowTheirPicturesWhenTheirFlipSaysSo) {
  VantorKCard* card = WallCard(4);
  // The first number is the wall slot and the second the picture entry: Card4 gets entry 2 of
  // cardList1. The shorter call further down uses the slot as the entry too.
  k->Fun1(4, 2, "fan1", k->cardList1);
  EXPECT_EQ(TriggerCount("Card4", "fan1"), 1);
  auto* sr = card->spriteRenderer.get();
  ASSERT_NE(sr, nullptr);
  EXPECT_EQ(sr->sprite, "") << "the picture waits for the flip's frame";
  card->ChangeFan();
  EXPECT_EQ(sr->sprite, "Image/K/a2Fan");
  card->ChangeZheng();
  EXPECT_EQ(sr->sprite, "Image/K/a2Zheng");
  k->Fun1(6, "fan2", k->cardList);
  EXPECT_EQ(WallCard(6)->zheng, "Image/K/d6Zheng");
}

TEST_F(VantorKAnimateTest, Ani1ChoosesTheListByTheForm) {
  for (bool super : {false, true}) {
    z()->isSuper = super;
    triggers.clear();
    k->Ani1();
    world.Step(1);
    EXPECT_EQ(TriggerCount("Card8", "fan1"), 1);
    // Slot 8 takes entry 5 because the pictures of slots 5 to 8 run backwards.
    EXPECT_EQ(WallCard(8)->zheng, std::string("Image/K/") + (super ? "b" : "d") + "5Zheng");
  }
}

TEST_F(VantorKAnimateTest, TheLogoRollCallKeepsItsOrderAndTimes) {
  double t0 = world.time();
  k->StartCoroutine(k->ToFlashLogo());
  world.Step(9);
  const int order[9] = {4, 3, 2, 1, 0, 5, 6, 7, 8};
  // The last flash comes at 2.617 + 0.35 * 8 = 5.417 s, the time at which the end sound is
  // expected. The other eight flashes match the count of eight flashlogo1 sounds.
  for (int i = 0; i < 9; ++i) {
    auto at = On(order[i], "flashlogo", t0);
    ASSERT_EQ(at.size(), 1u) << order[i];
    EXPECT_NEAR(at[0], 2.617 + 0.35 * i, kFrame) << order[i];
  }
  auto ones = SoundTimes("Audio/Zentab/flashlogo1");
  ASSERT_EQ(ones.size(), 8u);
  auto end = SoundTimes("Audio/Zentab/flashlogoEnd");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_GT(end[0], ones.back());
  EXPECT_NEAR(end[0] - t0, 5.417, kFrame);
  EXPECT_EQ(TriggerCount("AllLogo", "alllogo"), 1);
  auto eye = TriggerTimes("Eye", "eye");
  ASSERT_EQ(eye.size(), 1u);
  EXPECT_NEAR(eye[0] - t0, 8.202, kFrame);
}

TEST_F(VantorKAnimateTest, K1NeedsAVisibleHero) {
  struct Case {
    float alpha;
    int fired;
  };
  // The alpha of 0.01 pins the limit: any visibility above zero is enough, and only a fully
  // transparent hero keeps K1 from firing.
  for (Case c : {Case{0, 0}, Case{0.01f, 1}, Case{1, 1}}) {
    SCOPED_TRACE(c.alpha);
    triggers.clear();
    curChar()->GetComponent<SpriteRenderer>()->SetAlpha(c.alpha);
    k->K1();
    EXPECT_EQ(TriggerCount("K1", "trigger"), c.fired);
  }
}

TEST_F(VantorKAnimateTest, TheWallRoutinesEndWithTheCharacter) {
  k->StartCoroutine(k->ToFlashLogo());
  k->StartCoroutine(k->Ani1s("fan2"));
  // By 0.15 s the flips of slots 0 and 1 are done, while slot 8 (0.8 s) and the first logo flash
  // (2.617 s) are still to come. Destroying the character here catches both routines midway.
  world.Step(0.15);
  Destroy(k->gameObject());
  world.Step(9);
  EXPECT_EQ(SoundCount("Audio/Zentab/flashlogo1"), 0);
  EXPECT_EQ(TriggerCount("Card8", "fan2"), 0);
}

}  // namespace
}  // namespace vantor
