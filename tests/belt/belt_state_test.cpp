// The belt's narrow queries: what they answer with no belt, that they follow
// the belt controller's state, and that a removed belt answers "no" at once.
#include "common/belt_state.h"

#include "belt/card_fixture.h"
#include "platform/render/post_volume.h"

namespace vantor {

using namespace vt;
namespace {

// Checks the belt queries against the card fixture's belt. One test asks before a belt exists, one
// changes the controller's fields directly and asks again, and one destroys the belt and asks
// within the same frame, so a query that remembered an earlier answer would fail.
class BeltStateTest : public testing::CardFixture {};

TEST_F(BeltStateTest, WithNoBeltEveryQueryAnswersNo) {
  world.CreateObject("Lonely");
  belt::SetAttackMode(VantorState::Blast);  // nowhere to keep it
  EXPECT_FALSE(belt::IsClosed());
  EXPECT_FALSE(belt::DeviceInBelt());
  EXPECT_EQ(belt::CurChar(), nullptr);
  EXPECT_EQ(belt::Volume(), nullptr);
  EXPECT_EQ(belt::AttackMode(), VantorState::None);
}

TEST_F(BeltStateTest, QueriesFollowTheBeltController) {
  testing::BeltOptions o;
  o.beltState = "Close";
  o.deviceActive = true;
  o.character = "Vantor";
  BuildBelt(o);
  VantorDriver* d = belt();
  EXPECT_TRUE(belt::IsClosed());
  d->vantorDriverSState = VantorDriverSState::Open;
  EXPECT_FALSE(belt::IsClosed());

  EXPECT_EQ(belt::CurChar(), world.Find("Belt/CharPos/Vantor"));
  EXPECT_FALSE(belt::DeviceInBelt());
  d->zentab->isInbelt = true;
  EXPECT_TRUE(belt::DeviceInBelt());

  EXPECT_EQ(belt::Volume(), nullptr);
  PostVolume* v = world.CreateObject("Volume")->AddComponent<PostVolume>();
  d->volume = Ref<PostVolume>(v);
  EXPECT_EQ(belt::Volume(), v);

  // None comes last and is also the no-belt answer, so reading the controller's own field is what
  // shows that the write arrived.
  for (VantorState s : {VantorState::Slash, VantorState::Ys, VantorState::None}) {
    belt::SetAttackMode(s);
    EXPECT_EQ(d->vantorState, s);
    EXPECT_EQ(belt::AttackMode(), s);
  }
}

TEST_F(BeltStateTest, ARemovedBeltAnswersNoAtOnce) {
  testing::BeltOptions o;
  o.beltState = "Close";
  BuildBelt(o);
  // Set to something other than None first, so the None read after the removal cannot be this
  // belt's leftover state.
  belt()->vantorState = VantorState::Fs;
  Destroy(world.Find("Belt"));
  EXPECT_FALSE(belt::IsClosed());
  EXPECT_EQ(belt::CurChar(), nullptr);
  EXPECT_EQ(belt::AttackMode(), VantorState::None);
}

}  // namespace
}  // namespace vantor
