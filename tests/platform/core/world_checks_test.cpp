// Checks on the world that hold in every build, release included.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace vt {
namespace {

TEST(WorldChecksDeathTest, GetWithoutAWorldStopsWithAMessageThatSaysTheFix) {
  ASSERT_FALSE(World::Exists());
  EXPECT_DEATH((void)World::Get(), "World::Get\\(\\) called with no world; create a World");
}

TEST(WorldChecksTest, UnmatchedEndBuildIsRefusedAndLogged) {
  World w;
  LogCapture log;
  w.EndBuild(nullptr);
  EXPECT_FALSE(w.building());
  EXPECT_TRUE(log.Contains("EndBuild without a matching BeginBuild"));
  // The count is not driven below zero: the next build still counts as one.
  w.BeginBuild();
  EXPECT_TRUE(w.building());
  w.EndBuild(nullptr);
  EXPECT_FALSE(w.building());
}

}  // namespace
}  // namespace vt
