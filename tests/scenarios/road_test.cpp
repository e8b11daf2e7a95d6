// The main road of the toy through the real binary: pictures at each stage and
// the sounds, creations and destructions in the order and at the times the belt
// and the card give them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "scenarios/run_vantor.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ReadAll;
using vt::testing::RunVantor;

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& p) {
  std::string d = ReadAll(p);
  if (d.size() < 24 || d.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](int o) {
    return (uint8_t(d[o]) << 24) | (uint8_t(d[o + 1]) << 16) | (uint8_t(d[o + 2]) << 8) | uint8_t(d[o + 3]);
  };
  return {int(be(16)), int(be(20))};
}

TEST(RoadTest, PicturesAndSoundsOfOneCard) {
  fs::path shots = fs::path(::testing::TempDir()) / ("vantor_road_" + std::to_string(getpid()));
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/road.txt");
  auto run = RunVantor(script, "--seed 3 --shots '" + shots.string() + "'", "Main");
  ASSERT_EQ(run.status, 0) << run.err;

  for (const char* name : {"1-belt-off", "2-belt-open-card-case", "3-card-half-way", "4-pixel-dissolve",
                           "5-new-character"}) {
    auto [w, h] = PngSize(shots / (std::string(name) + ".png"));
    EXPECT_EQ(w, 1080) << name;
    EXPECT_EQ(h, 1920) << name;
  }
  fs::remove_all(shots);

  // The road in order, each step found after the one before.
  const nlohmann::json steps[] = {
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/set"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/open"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/choose"}},
      {{"ev", "create"}, {"object", "Belt/Rig/CardPos/Ambrel"}, {"template", "Prefabs/Card/Ambrel"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/fan"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/Insert"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/ORVEKRIDE"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/wait"}},
      {{"ev", "sound"}, {"path", "Audio/Card/Ambrel/type1"}},
      {{"ev", "sound"}, {"path", "Audio/skill"}},
      {{"ev", "create"}, {"object", "CharPos/Ambrel"}, {"template", "Prefabs/Character/Ambrel"}},
      {{"ev", "destroy"}, {"object", "CharPos/People"}},
  };
  int at = 0;
  std::vector<double> t;
  for (const auto& s : steps) {
    at = run.Find(s, at);
    ASSERT_GE(at, 0) << "missing after the earlier steps: " << s.dump();
    t.push_back(run.events[at]["t"].get<double>());
  }
  const double frame = 1.0 / 60;
  EXPECT_NEAR(t[6] - t[5], 0.75, frame);  // the type is read 0.75 s after insertion
  EXPECT_NEAR(t[9] - t[8], 1.2, frame);   // Ambrel's Type1 line, then the swap after its wait
  EXPECT_NEAR(t[11] - t[10], 0.2, frame); // the old form dissolves to half in 0.2 s
}

}  // namespace
