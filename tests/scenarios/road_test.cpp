// The main road of the toy through the real binary: pictures at each stage and
// the sounds, creations and destructions in the order and at the times the belt
// and the card give them.
// suite shards: RoadTest 3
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

// Every named picture of a run is there at the full design size.
void ExpectFullSizeShots(const fs::path& shots, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto [w, h] = PngSize(shots / (std::string(name) + ".png"));
    EXPECT_EQ(w, 1080) << name;
    EXPECT_EQ(h, 1920) << name;
  }
}

TEST(RoadTest, PicturesAndSoundsOfOneCard) {
  vt::testing::TempFolder shots("vantor-road");
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/road.txt");
  auto run = RunVantor(script, "--seed 3 --shots '" + shots.string() + "'", "Main");
  ASSERT_EQ(run.status, 0) << run.err;

  ExpectFullSizeShots(
      shots, {"1-belt-off", "2-belt-open-card-case", "3-card-half-way", "4-pixel-dissolve", "5-new-character"});

  // The road in order, each step found after the one before.
  const nlohmann::json steps[] = {
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/set"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/open"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/choose"}},
      {{"ev", "create"}, {"object", "Belt/Rig/Main/CardPos/Ambrel"}, {"template", "Prefabs/Card/Ambrel"}},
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
  EXPECT_NEAR(t[6] - t[5], 0.75, frame);   // the type is read 0.75 s after insertion
  EXPECT_NEAR(t[9] - t[8], 1.2, frame);    // Ambrel's Type1 line, then the swap after its wait
  EXPECT_NEAR(t[11] - t[10], 0.2, frame);  // the old form dissolves to half in 0.2 s
}

// Moments (seconds) at which copies of `templatePath` were made after index
// `from`, one entry per moment with how many were made then.
std::vector<std::pair<double, int>> Waves(const vt::testing::VantorRun& run, const std::string& templatePath, int from,
                                          int to) {
  std::vector<std::pair<double, int>> out;
  for (int i = from; i < to; ++i) {
    const auto& e = run.events[i];
    if (e.value("ev", "") != "create" || e.value("template", "") != templatePath) continue;
    double t = e["t"].get<double>();
    if (out.empty() || out.back().first != t) out.push_back({t, 0});
    ++out.back().second;
  }
  return out;
}

TEST(RoadTest, AttackCardsOnTheRoad) {
  vt::testing::TempFolder shots("vantor-attacks");
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/attacks.txt");
  auto run = RunVantor(script, "--seed 3 --shots '" + shots.string() + "'", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFullSizeShots(shots,
                      {"1-vantor", "2-after-images", "3-clockup", "4-clockup-hits", "5-clockup-over", "6-two-clones"});
  const double frame = 1.0 / 60 + 0.002;  // a frame, and the trace's rounding to milliseconds
  const int end = int(run.events.size());
  // The swap moment of a card: its skill sound, which follows its AfterHenshin listeners.
  auto swapOf = [&](const std::string& card, int from) {
    int i = run.Find({{"ev", "create"}, {"template", "Prefabs/Card/" + card}}, from);
    return i < 0 ? -1 : run.Find({{"ev", "sound"}, {"path", "Audio/skill"}}, i);
  };
  auto at = [&](int i) { return run.events[i]["t"].get<double>(); };

  int streak = swapOf("Streak", 0);
  ASSERT_GE(streak, 0);
  int accel = swapOf("Accel", streak);
  ASSERT_GE(accel, 0);
  int mirage = swapOf("Mirage", accel);
  ASSERT_GE(mirage, 0);

  struct Case {
    const char* what;
    int swap, until;
    std::vector<double> waves;  // seconds after the swap
  };
  const Case cases[] = {
      {"Streak: two waves", streak, accel, {0.3, 0.7}},
      {"Accel: five waves", accel, mirage, {0.7, 1.7, 2.5, 3.3, 3.9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto waves = Waves(run, "Prefabs/Character/Clock", c.swap, c.until);
    ASSERT_EQ(waves.size(), c.waves.size());
    for (size_t k = 0; k < waves.size(); ++k) {
      EXPECT_NEAR(waves[k].first - at(c.swap), c.waves[k], frame) << k;
      EXPECT_EQ(waves[k].second, 8) << k;
    }
  }
  // Three taps during clock-up, three numbered hits.
  std::vector<std::string> hits;
  for (int i = accel; i < mirage; ++i)
    if (run.events[i].value("ev", "") == "sound" && run.events[i].value("path", "").rfind("Audio/ClockUp/", 0) == 0)
      hits.push_back(run.events[i]["path"]);
  EXPECT_EQ(hits, (std::vector<std::string>{"Audio/ClockUp/c1", "Audio/ClockUp/c2", "Audio/ClockUp/c3"}));
  // Two clones beside the hero, made at the swap.
  auto clones = Waves(run, "Prefabs/Character/Fs", mirage - 5, end);
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(clones[0].second, 2);
  EXPECT_NEAR(clones[0].first, at(mirage), frame);
  EXPECT_GE(run.Find({{"ev", "create"}, {"object", "CharPos/Vantor/Fs"}}, mirage - 5), 0);
}

}  // namespace

// The completion device's road through the real binary: its pictures, and its
// states, sounds and creations at the times its timelines give them.
TEST(RoadTest, TheDevicesRoad) {
  vt::testing::TempFolder shots("vantor-device");
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/device_road.txt");
  auto run = RunVantor(script, "--seed 3 --shots '" + shots.string() + "'", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFullSizeShots(shots, {"1-device-with-card", "2-nine-riders-lit", "3-completed-hero-card-wall",
                              "4-device-in-belt", "5-two-riders-summoned"});
  for (auto& e : run.Of("log")) EXPECT_EQ(e["level"], "info") << e.dump();

  auto state = [](const char* s) {
    return nlohmann::json{{"ev", "field"}, {"field", "Zentab.zentabState"}, {"value", s}};
  };
  auto sound = [](const char* p) { return nlohmann::json{{"ev", "sound"}, {"path", p}}; };
  const nlohmann::json steps[] = {
      sound("Audio/Zentab/enter"),                                   // 0
      state("BeforeHenshin"),                                        // 1
      state("Wait"),                                                 // 2
      sound("Audio/Zentab/start"),                                   // 3
      sound("Audio/Zentab/henshin"),                                 // 4
      {{"ev", "create"}, {"template", "Prefabs/Zentab/KEffect"}},    // 5
      {{"ev", "create"}, {"object", "CharPos/VantorK"}},             // 6
      state("AfterHenshin"),                                         // 7
      sound("Audio/Zentab/inbelt"),                                  // 8
      sound("Audio/Zentab/flashlogo1"),                              // 9
      sound("Audio/Zentab/flashlogoEnd"),                            // 10
      sound("Audio/Zentab/orvekrider"),                              // 11
      sound("Audio/Zentab/Final/corvane"),                           // 12
      sound("Audio/Zentab/Final/ambrel"),                            // 13
      sound("Audio/Zentab/init"),                                    // 14
      {{"ev", "create"}, {"object", "RiderPlaces/Place0/Corvane"}},  // 15
      {{"ev", "create"}, {"object", "RiderPlaces/Place1/Ambrel"}},   // 16
      state("AfterHenshin"),                                         // 17
  };
  int at = 0;
  std::vector<double> t;
  for (const auto& s : steps) {
    at = run.Find(s, at);
    ASSERT_GE(at, 0) << "missing after the earlier steps: " << s.dump();
    t.push_back(run.events[at]["t"].get<double>());
  }
  const double frame = 1.0 / 60 + 0.002;
  EXPECT_NEAR(t[1] - t[0], 1.1, frame);  // the entry show
  EXPECT_NEAR(t[4] - t[3], 2.4, frame);  // the transformation's voice
  EXPECT_NEAR(t[5] - t[3], 3.4, frame);  // the burst, then the completed hero 1.3 s later
  EXPECT_NEAR(t[6] - t[5], 1.3, frame);
  EXPECT_NEAR(t[7] - t[3], 9.7, frame);    // the show's end
  EXPECT_NEAR(t[9] - t[8], 2.617, frame);  // the logo roll call
  EXPECT_NEAR(t[10] - t[8], 5.417, frame);
  EXPECT_NEAR(t[12] - t[11], 1.5, frame);  // the first announcement
  EXPECT_NEAR(t[17] - t[14], 3.6, frame);  // the closing show
}
