// The real window: it opens on the offscreen driver and under an X server, and a
// click sent by xdotool reaches the press handler of the object under it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "scenarios/run_vantor.h"

namespace {

namespace fs = std::filesystem;

std::string Bin() {
  const char* b = vt::testing::VantorBinPath();
  return b ? b : "";
}

// Runs a shell command; returns its exit status and everything it printed.
// The GL driver leaks a little of its own at exit; under AddressSanitizer the
// window runs don't count leaks.
const char* kNoDriverLeaks = "ASAN_OPTIONS=detect_leaks=0 ";

int Shell(const std::string& cmd, std::string* out = nullptr) {
  std::string text;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int st = pclose(p);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool Have(const char* tool) { return Shell(std::string("command -v ") + tool + " >/dev/null") == 0; }

TEST(WindowTest, OpensOnTheOffscreenDriverWithoutErrors) {
  ASSERT_FALSE(Bin().empty());
  std::string out;
  int st = Shell(std::string(kNoDriverLeaks) + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + Bin() + "' --scene Test --frames 3", &out);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("first frame presented"), std::string::npos) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

// Xvfb on a display of its own, the toy in it, one click on the test scene's
// "Button" (world (-2, 3) on a camera of size 9.6 over 1080×1920).
TEST(WindowTest, XdotoolClickUnderXvfbReachesThePressHandler) {
  ASSERT_FALSE(Bin().empty());
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const int display = 90 + (getpid() % 9);
  const std::string disp = ":" + std::to_string(display);
  const fs::path log = fs::temp_directory_path() / ("vantor-window-" + std::to_string(getpid()) + ".log");
  Shell("Xvfb " + disp + " -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & echo $! > " + log.string() + ".xpid");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // About ten seconds of frames at most; the test ends it once the click is seen.
  Shell(std::string(kNoDriverLeaks) + "DISPLAY=" + disp + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '" + Bin() +
        "' --scene Test --frames 600 >" + log.string() + " 2>&1 & echo $! > " + log.string() + ".pid");
  std::string wid;
  for (int i = 0; i < 50 && wid.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Shell("DISPLAY=" + disp + " xdotool search --name '^Vantor$' | head -1", &wid);
    while (!wid.empty() && (wid.back() == '\n' || wid.back() == ' ')) wid.pop_back();
  }
  std::string geometry;
  bool clicked = false;
  if (!wid.empty()) {
    Shell("DISPLAY=" + disp + " xdotool getwindowgeometry --shell " + wid, &geometry);
    int w = 0, h = 0;
    if (auto p = geometry.find("WIDTH="); p != std::string::npos) w = std::atoi(geometry.c_str() + p + 6);
    if (auto p = geometry.find("HEIGHT="); p != std::string::npos) h = std::atoi(geometry.c_str() + p + 7);
    // The picture is letterboxed into the window: fit 1080×1920, centred.
    double s = std::min(w / 1080.0, h / 1920.0);
    double ox = (w - 1080 * s) / 2, oy = (h - 1920 * s) / 2;
    int x = int(ox + (540 - 200) * s), y = int(oy + (960 - 300) * s);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clicked = Shell("DISPLAY=" + disp + " xdotool mousemove --window " + wid + " " + std::to_string(x) + " " +
                    std::to_string(y) + " click 1") == 0;
  }
  std::string out;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    out = vt::testing::ReadAll(log);
    if (out.find("TestProbe Button OnPointerDown") != std::string::npos) break;
  }
  Shell("kill $(cat " + log.string() + ".pid) $(cat " + log.string() + ".xpid) 2>/dev/null; sleep 0.2");
  ASSERT_FALSE(wid.empty()) << "no window appeared\n" << out;
  EXPECT_TRUE(clicked) << geometry;
  EXPECT_NE(out.find("TestProbe Button OnPointerDown"), std::string::npos) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  std::error_code ec;
  fs::remove(log, ec);
  fs::remove(log.string() + ".pid", ec);
  fs::remove(log.string() + ".xpid", ec);
}

}  // namespace
