// The headless run a step at a time, as the web page steps it: each Step carries
// out one line or one frame of a wait, a refused line ends the run with its
// number, and the trace is whole and closed once the last Step has returned.
#include "platform/backend/headless/headless_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace vt {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

AppOptions Options(const testing::TempFolder& dir, const std::string& scene = "Main") {
  AppOptions o;
  o.headless = true;
  o.content = VANTOR_SOURCE_DIR "/content";
  o.scene = scene;
  o.seed = 3;
  o.dataDir = dir.File("data");
  o.shots = dir.File("shots");
  o.trace = dir.File("trace.jsonl");
  return o;
}

TEST(HeadlessAppSteps, OneLineAStepAndARefusedLineEndsTheRun) {
  testing::TempFolder dir("vantor-steps");
  HeadlessApp app(Options(dir));
  ASSERT_EQ(app.Start("wait 0.1\n# only a comment\nframes 2\nfly SetBelt\nwait 1\n"), HeadlessApp::kMore);
  // wait 0.1: the line, then its 6 frames.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(app.Step(), HeadlessApp::kMore) << i;
  EXPECT_EQ(app.Step(), HeadlessApp::kMore);                                   // the comment
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app.Step(), HeadlessApp::kMore) << i;  // frames 2
  const std::string during = ReadAll(dir.File("trace.jsonl"));
  EXPECT_EQ(app.Step(), 2);
  EXPECT_EQ(app.error().rfind("line 4: ", 0), 0u) << app.error();
  const std::string trace = ReadAll(dir.File("trace.jsonl"));
  EXPECT_NE(trace.find("\"line\":\"frames 2\""), std::string::npos) << trace;
  EXPECT_EQ(trace.find("wait 1"), std::string::npos) << "nothing after the refused line runs";
  EXPECT_GT(trace.size(), during.size()) << "the trace is written out when the run ends";
  EXPECT_EQ(app.Step(), 1) << "no run left to step";
}

// A wait runs a frame a step, and a held clock runs nothing: the trace is the
// whole run's all the same.
TEST(HeadlessAppSteps, SteppedAndHeldRunWritesTheSameTraceAsAWholeRun) {
  const std::string script = "wait 0.2\ntap SetBelt\nwait 0.5\n";
  testing::TempFolder whole("vantor-steps"), stepped("vantor-steps");
  HeadlessApp a(Options(whole));
  ASSERT_EQ(a.RunScript(script), 0) << a.error();
  HeadlessApp b(Options(stepped));
  int holds = 5, asked = 0;
  b.holdClock = [&] { return ++asked, holds-- > 0; };
  int status = b.Start(script), steps = 0;
  while (status == HeadlessApp::kMore) status = b.Step(), ++steps;
  ASSERT_EQ(status, 0) << b.error();
  // Held 5 times; then each wait line and each of its frames, and the tap.
  EXPECT_EQ(steps, 5 + (1 + 12) + 1 + (1 + 30));
  EXPECT_EQ(asked, steps);
  const std::string trace = ReadAll(whole.File("trace.jsonl"));
  EXPECT_NE(trace.find("\"ev\":\"sound\""), std::string::npos) << trace;
  EXPECT_EQ(ReadAll(stepped.File("trace.jsonl")), trace);
}

// Before a shot the host is asked once to ready its frame, and the shot waits on
// the held clock as a frame does; the shot is taken once, after the hold.
TEST(HeadlessAppSteps, AShotIsReadiedOnceAndWaitsForTheHeldClock) {
  testing::TempFolder dir("vantor-steps");
  HeadlessApp app(Options(dir));
  int readied = 0, holds = 0, shots = 0, heldAtShot = -1;
  app.readyShot = [&] { ++readied, holds = 3; };
  app.holdClock = [&] { return holds-- > 0; };
  app.shotHook = [&](const std::string&) {
    heldAtShot = holds;
    ++shots;
    return true;
  };
  ASSERT_EQ(app.Start("frames 1\n  shot one\nframes 1\n"), HeadlessApp::kMore);
  int status = HeadlessApp::kMore, steps = 0;
  while (status == HeadlessApp::kMore) status = app.Step(), ++steps;
  ASSERT_EQ(status, 0) << app.error();
  EXPECT_EQ(readied, 1) << "one ready for one shot, an indented line too";
  EXPECT_EQ(shots, 1);
  EXPECT_LT(heldAtShot, 0) << "the shot ran only once the hold had ended";
  // frames 1 (line + frame), the ready, three held steps, the shot, frames 1 again.
  EXPECT_EQ(steps, 2 + 1 + 3 + 1 + 2);
}

TEST(HeadlessAppSteps, ARunThatCannotStartSaysWhyAtStart) {
  testing::TempFolder dir("vantor-steps");
  HeadlessApp missing(Options(dir, "NoSuchScene"));
  EXPECT_EQ(missing.Start("wait 1\n"), 1);
  EXPECT_NE(missing.error().find("cannot load scene 'NoSuchScene'"), std::string::npos) << missing.error();
  AppOptions o = Options(dir);
  o.trace = dir.File("no/such/folder/trace.jsonl");
  HeadlessApp unwritable(o);
  EXPECT_EQ(unwritable.Start("wait 1\n"), 1);
  EXPECT_NE(unwritable.error().find("cannot write trace"), std::string::npos) << unwritable.error();
  HeadlessApp huge(Options(dir));
  EXPECT_EQ(huge.Start(std::string(33 << 20, '#')), 2);
  EXPECT_NE(huge.error().find("larger than"), std::string::npos) << huge.error();
}

}  // namespace
}  // namespace vt
