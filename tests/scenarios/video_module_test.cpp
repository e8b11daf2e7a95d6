// The codec libraries come with the video module, which the real binary opens
// at its first clip: a run without clips never maps them, a run with one plays
// it through the module, and a program without its module tells so once and
// goes on without clips. What the process maps is read from the dynamic
// loader's own account of the files it opened (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scenarios/run_vantor.h"

namespace {

namespace fs = std::filesystem;
using vt::testing::ReadAll;
using vt::testing::RunVantor;
using vt::testing::TempFolder;

// Sets an environment variable for the children of one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// What the loader reported for the vantor process of a run (one file per process
// of the run; the shell that starts it maps no SDL).
struct LoaderLog {
  TempFolder dir{"vantor-ld"};
  std::string Text() const {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      std::string text = ReadAll(e.path());
      if (text.find("libSDL2-2.0.so") != std::string::npos) return text;
    }
    return {};
  }
};

bool Mentions(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

const std::string kNoClip = "wait 0.5\ntap SetBelt\nwait 0.5\nshot started\n";

TEST(VideoModuleTest, AStartWithoutClipsDrawsAndNeverMapsTheCodecLibraries) {
  LoaderLog ld;
  TempFolder shots("vantor-video-module");
  vt::testing::VantorRun run;
  {
    ScopedEnv debug("LD_DEBUG", "files");
    ScopedEnv out("LD_DEBUG_OUTPUT", (ld.dir.path() / "ld").string());
    run = RunVantor(kNoClip, "--seed 3 --shots '" + shots.str() + "'", "Main");
  }
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(shots.path() / "started.png"));
  const std::string text = ld.Text();
  ASSERT_TRUE(Mentions(text, "libSDL2-2.0.so")) << "no loader account of the run";
  for (const char* lib : {"vantor_video.so", "libavcodec.so", "libavformat.so", "libswscale.so"})
    EXPECT_FALSE(Mentions(text, lib)) << lib << " was mapped by a run without clips";
}

TEST(VideoModuleTest, TheFirstClipOpensTheModuleAndPlays) {
  LoaderLog ld;
  vt::testing::VantorRun run;
  {
    ScopedEnv debug("LD_DEBUG", "files");
    ScopedEnv out("LD_DEBUG_OUTPUT", (ld.dir.path() / "ld").string());
    run = RunVantor(ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/video_road.txt"), "--seed 5", "Main");
  }
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.Find({{"ev", "video"}, {"action", "end"}, {"clip", "Corvaneflame"}}), 0);
  const std::string text = ld.Text();
  EXPECT_TRUE(Mentions(text, "vantor_video.so"));
  EXPECT_TRUE(Mentions(text, "libavcodec.so"));
}

// The program copied alone into a folder of its own finds no module: one line
// says so, the clip is skipped as a clip that cannot be read, and the card's
// transformation goes on without it.
TEST(VideoModuleTest, WithoutTheModuleOneLineSaysSoAndClipsAreSkipped) {
  TempFolder alone("vantor-no-module");
  fs::create_directories(alone.path() / "bin");
  const fs::path bin = alone.path() / "bin" / "vantor";
  fs::copy_file(vt::testing::VantorBinPath(), bin);
  vt::testing::VantorRun run;
  {
    ScopedEnv use("VANTOR_BIN", bin.string());
    run = RunVantor(ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/video_road.txt"), "--seed 5", "Main");
  }
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> problems;
  for (auto& l : run.Of("log"))
    if (l["level"] != "info") problems.push_back(l["text"].get<std::string>());
  ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
  EXPECT_TRUE(Mentions(problems[0], "vantor_video.so")) << problems[0];
  EXPECT_EQ(run.Find({{"ev", "video"}, {"action", "play"}}), -1);
  EXPECT_GE(run.Find({{"ev", "video"}, {"action", "prepare"}, {"clip", "Corvaneflame"}}), 0);
  // The character still changes, and the scene still takes input afterwards.
  EXPECT_GE(run.Find({{"ev", "create"}, {"object", "CharPos/Corvaneflame"}}), 0);
}

}  // namespace
