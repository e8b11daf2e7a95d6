// The start-up dial and the tips button through the real binary on the bundled
// scene: the dial that comes with the rider-4 form, presses with the belt open
// and closed, taps inside and outside the attack window, the form swapped away
// mid-run, the caption of a tip for as long as its line.
#include <gtest/gtest.h>

#include "scenarios/run_vantor.h"

namespace {

using vt::testing::RunVantor;

double T(const nlohmann::json& e) { return e["t"].get<double>(); }

// With the belt open: the card `card` from the case, flipped, pushed into the
// belt, and the belt closed on it; then time for its transformation.
std::string TransformInto(const std::string& card) {
  return "tap Canvas/TessilIcon\n"
         "wait 0.3\n"
         "tap @CardIniter:" +
         card +
         "\n"
         "wait 0.3\n"
         "tap Belt/Rig/Main/CardPos/" +
         card +
         "\n"
         "wait 0.4\n"
         "drag Belt/Rig/Main/CardPos/" +
         card +
         " 0 -3 0.4\n"
         "wait 2.0\n"
         "drag @LinkedDragger3Objects:Left 3 0 0.4\n"
         "wait 3.0\n";
}
const std::string kPutOnAndOpen =
    "tap SetBelt\n"
    "wait 0.5\n"
    "drag @LinkedDragger3Objects:Left -3 0 0.4\n"
    "wait 0.3\n";
const std::string kOpen = "drag @LinkedDragger3Objects:Left -3 0 0.4\nwait 0.3\n";

TEST(StartUpScenario, TheDialComesWithTheRiderFourFormAndRunsOnlyWithTheBeltClosed) {
  auto run = RunVantor(kPutOnAndOpen + TransformInto("Sorin") + kOpen +
                           "tap @StartUp\n"  // the belt is open: nothing
                           "wait 0.3\n"
                           "drag @LinkedDragger3Objects:Left 3 0 0.4\n"  // closed on the card: Sorin anew
                           "wait 3.0\n"
                           "watch @StartUp StartUp.canAttack\n"
                           "tap @StartUp\n"  // closed: the sequence starts here
                           "wait 1.5\n"
                           "tap-screen 540 1700\n"  // before the window
                           "wait 3.0\n"
                           "tap-screen 540 1700\n"  // inside
                           "wait 9.0\n"
                           "tap-screen 540 1700\n"  // after
                           "wait 5.0\n",
                       "", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<double> startUp, moves, strikes;
  for (auto& e : run.Of("sound")) {
    if (e["path"] == "Audio/StartUp") startUp.push_back(T(e));
    if (e["path"] == "Audio/move") moves.push_back(T(e));
    if (e["path"] == "Audio/attack1") strikes.push_back(T(e));
  }
  ASSERT_EQ(startUp.size(), 1u);
  const double t0 = startUp[0];
  const int press = run.Find({{"ev", "input"}, {"line", "tap @StartUp"}});
  const int second = run.Find({{"ev", "input"}, {"line", "tap @StartUp"}}, press + 1);
  ASSERT_GT(second, 0);
  // The tap line is traced once its release frame has run, a frame after the press.
  EXPECT_NEAR(t0, T(run.events[second]) - 1.0 / 60, 0.002);  // the second press, not the first

  ASSERT_EQ(moves.size(), 3u);
  const double moveAt[] = {3.324, 5.0, 6.8};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(moves[i] - t0, moveAt[i], 1.0 / 60 + 0.002) << i;
  ASSERT_EQ(strikes.size(), 1u);  // the tap inside the window only
  EXPECT_GT(strikes[0] - t0, 3.324);
  EXPECT_LT(strikes[0] - t0, 12.454);

  // The window opens and closes once; the dial of the form on screen becomes "Sorin" (the form
  // already is); the dial's "back" follows the dissolve.
  auto fields = run.Of("field");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]["value"], true);
  EXPECT_NEAR(T(fields[0]) - t0, 3.324, 1.0 / 60 + 0.002);
  EXPECT_EQ(fields[1]["value"], false);
  EXPECT_NEAR(T(fields[1]) - t0, 12.454, 1.0 / 60 + 0.002);
  auto renames = run.Of("rename");
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0]["object"], "CharPos/Sorin/StartUp");
  EXPECT_EQ(renames[0]["name"], "Sorin");
  int back = run.Find({{"ev", "trigger"}, {"object", "CharPos/Sorin/Sorin"}, {"trigger", "back"}});
  ASSERT_GE(back, 0);
  EXPECT_NEAR(T(run.events[back]) - t0, 17.2, 2.0 / 60);

  // Six rows of eight after-images on the form, every one removed again.
  int made = 0, gone = 0;
  for (auto& e : run.Of("create")) made += e["object"] == "CharPos/Sorin/Clock";
  for (auto& e : run.Of("destroy")) gone += e["object"] == "CharPos/Sorin/Clock";
  EXPECT_EQ(made, 48);
  EXPECT_EQ(gone, 48);
}

// Mid-attack the belt is opened and closed on another card: the run ends with
// the form it came with, and nothing of it reaches the new one.
TEST(StartUpScenario, AnotherFormMidRunEndsTheRunAndKeepsItsOwnName) {
  auto run = RunVantor(kPutOnAndOpen + TransformInto("Sorin") +
                           "watch @PostVolume PostVolume.bloomThreshold\n"
                           "tap @StartUp\n"
                           "wait 4.0\n" +
                           kOpen + TransformInto("Ambrel") +
                           "tap-screen 540 1700\n"  // inside the old window: no strike
                           "wait 20\n",
                       "", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  const int press = run.Find({{"ev", "sound"}, {"path", "Audio/StartUp"}});
  const int arrived = run.Find({{"ev", "create"}, {"object", "CharPos/Ambrel"}});
  ASSERT_GE(press, 0);
  ASSERT_GT(arrived, press);
  const double t0 = T(run.events[press]);
  ASSERT_LT(T(run.events[arrived]) - t0, 12.454) << "the swap comes inside the attack window";
  // The old form (with its dial) goes once the new one has dissolved in.
  const int left = run.Find({{"ev", "destroy"}, {"object", "CharPos/Sorin"}}, arrived);
  ASSERT_GT(left, arrived);
  for (int i = left; i < int(run.events.size()); ++i) {
    const auto& e = run.events[i];
    SCOPED_TRACE(e.dump());
    const std::string ev = e["ev"];
    if (ev == "sound") {
      EXPECT_NE(e["path"], "Audio/move");
      EXPECT_NE(e["path"], "Audio/attack1");
    }
    EXPECT_NE(ev, "rename");
    if (ev == "create") {
      EXPECT_NE(e["template"], "Prefabs/Character/Clock");
    }
    if (ev == "trigger") {
      EXPECT_NE(e["trigger"], "back");
    }
  }
  // The glow it raised is back at rest a quarter second after its form went, and stays there.
  auto glow = run.Of("field");
  ASSERT_FALSE(glow.empty());
  EXPECT_FLOAT_EQ(glow.back()["value"].get<float>(), 0.9f);
  EXPECT_LT(T(glow.back()) - T(run.events[left]), 0.25 + 2.0 / 60);
}

TEST(StartUpScenario, TipsSpeakInTurnWithTheirCaptions) {
  auto run = RunVantor(
      "watch Canvas/CaptionHolder/Caption/Text Text.text\n"
      "tap Canvas/TipsButton\n"
      "wait 6\n"
      "tap Canvas/TipsButton\n"
      "wait 1\n"
      "tap Canvas/CaptionHolder/Caption/Plate/Close\n"
      "wait 1\n",
      "", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<nlohmann::json> lines;
  for (auto& e : run.Of("sound"))
    if (e["channel"] == "Tip") lines.push_back(e);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["path"], "Audio/Tip/t1");
  EXPECT_EQ(lines[1]["path"], "Audio/Tip/t2");
  auto text = run.Of("field");
  ASSERT_EQ(text.size(), 4u);  // shown, timed out, shown, closed
  EXPECT_EQ(text[0]["value"], "Tap the belt button to put the belt on.");
  EXPECT_EQ(text[1]["value"], "");
  EXPECT_NEAR(T(text[1]) - T(text[0]), lines[0]["length"].get<double>(), 1.0 / 60 + 0.002);
  EXPECT_EQ(text[2]["value"], "Pull the two halves of the belt apart to open it.");
  EXPECT_EQ(text[3]["value"], "");
  EXPECT_LT(T(text[3]) - T(text[2]), 1.2);  // the close control, well before the line's end
  EXPECT_GE(run.Find({{"ev", "sound-stop"}, {"channel", "Tip"}}), 0);
}

}  // namespace
