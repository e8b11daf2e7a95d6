// The real window: it opens on the offscreen driver and under an X server, and a
// click sent by xdotool reaches the press handler of the object under it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scenarios/run_vantor.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"

namespace {

namespace fs = std::filesystem;

std::string Bin() {
  const char* b = vt::testing::VantorBinPath();
  return b ? b : "";
}

// Runs a shell command; returns its exit status and everything it printed.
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

// The state letter of a process ('R', 'S', 'Z'...), or 0 when there is none.
char ProcessState(pid_t pid) {
  const std::string stat = vt::testing::ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

bool Have(const char* tool) { return Shell(std::string("command -v ") + tool + " >/dev/null") == 0; }

// An X server on a display number it picks itself (-displayfd), so parallel
// runs never share one. Ready once it has written that number: it does so only
// when it accepts connections.
class Xvfb {
 public:
  // The display (":N"), or "" with `error` set.
  std::string Start(std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = "pipe failed";
      return "";
    }
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      fcntl(fds[1], F_SETFD, 0);  // the one descriptor Xvfb inherits
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      error = "fork failed";
      return "";
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;  // Xvfb exited without a display
      number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
      error = "Xvfb gave no display number within 20 s";
      return "";
    }
    number.resize(number.find('\n'));
    return ":" + number;
  }

  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

TEST(WindowTest, OpensOnTheOffscreenDriverWithoutErrors) {
  ASSERT_FALSE(Bin().empty());
  std::string out;
  vt::testing::TempFolder data("vantor-window");
  int st = Shell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + Bin() +
                     "' --scene Test --frames 3 --data-dir '" + data.str() + "'",
                 &out);
  EXPECT_EQ(st, 0) << out;
  EXPECT_NE(out.find("first frame presented"), std::string::npos) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

// A script given without --headless plays in the window on the same virtual
// clock: the same trace, the same pictures, the same failures as headless.
TEST(WindowTest, ScriptInTheWindowMatchesTheHeadlessRun) {
  ASSERT_FALSE(Bin().empty());
  struct Case {
    const char* name;
    const char* script;
    int status;
    const char* errorText;  // in standard error when the run fails
  } cases[] = {
      {"tap and shot", "wait 0.2\ntap Button\nframes 3\nshot one\n", 0, ""},
      {"unknown command", "frames 2\nbogus\n", 2, "script.txt: line 2: unknown command 'bogus'"},
  };
  vt::testing::TempFolder folder("vantor-window-script");
  const fs::path dir = folder.path();
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(dir / "script.txt") << c.script; }
    std::string traces[2], errors[2];
    int status[2];
    const char* modes[2] = {"", "--headless "};
    for (int m = 0; m < 2; ++m) {
      const fs::path out = dir / (std::to_string(m) + ".trace"), err = dir / (std::to_string(m) + ".err");
      status[m] =
          Shell("{ SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + Bin() + "' " + modes[m] + "--script '" +
                (dir / "script.txt").string() + "' --scene Test --shots '" + (dir / std::to_string(m)).string() +
                "' --data-dir '" + (dir / ("data" + std::to_string(m))).string() + "' >'" + out.string() + "' 2>'" +
                err.string() + "'; }");
      traces[m] = vt::testing::ReadAll(out);
      errors[m] = vt::testing::ReadAll(err);
    }
    EXPECT_EQ(status[0], c.status) << c.name << "\n" << errors[0];
    EXPECT_EQ(status[1], c.status) << c.name << "\n" << errors[1];
    EXPECT_FALSE(traces[0].empty()) << c.name;
    EXPECT_EQ(traces[0], traces[1]) << c.name;
    for (const std::string& e : errors) EXPECT_NE(e.find(c.errorText), std::string::npos) << c.name << "\n" << e;
    if (c.status == 0) {
      const std::string window = vt::testing::ReadAll(dir / "0" / "one.png");
      EXPECT_GT(window.size(), 1000u) << c.name;
      EXPECT_TRUE(window == vt::testing::ReadAll(dir / "1" / "one.png")) << c.name << ": the pictures differ";
    }
  }
}

// Xvfb on a display of its own, the toy in it, one click on the test scene's
// "Button" (world (-2, 3) on a camera of size 9.6 over 1080×1920).
TEST(WindowTest, XdotoolClickUnderXvfbReachesThePressHandler) {
  ASSERT_FALSE(Bin().empty());
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  Xvfb xvfb;
  std::string xvfbError;
  const std::string disp = xvfb.Start(xvfbError);
  ASSERT_FALSE(disp.empty()) << xvfbError;
  vt::testing::TempFolder run("vantor-window");
  const fs::path log = run / "toy.log";
  const std::string data = (run / "data").string();
  // A minute of frames at most; the test ends it once the click is seen.
  Shell("DISPLAY=" + disp + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '" + Bin() +
        "' --scene Test --frames 3600 --data-dir '" + data + "' >" + log.string() + " 2>&1 & echo $! > " +
        log.string() + ".pid");
  const pid_t toy = std::atoi(vt::testing::ReadAll(log.string() + ".pid").c_str());
  auto logHas = [&](const char* line) { return vt::testing::ReadAll(log).find(line) != std::string::npos; };
  std::string wid;
  using vt::testing::WaitFor;
  WaitFor(
      [&] {
        Shell("DISPLAY=" + disp + " xdotool search --name '^Vantor$' | head -1", &wid);
        while (!wid.empty() && (wid.back() == '\n' || wid.back() == ' ')) wid.pop_back();
        return !wid.empty();
      },
      std::chrono::seconds(30), std::chrono::milliseconds(50));
  std::string geometry;
  bool clicked = false;
  // The scene is up and taking input once its first frame is on screen.
  if (!wid.empty() && WaitFor([&] { return logHas("first frame presented"); }, std::chrono::seconds(30))) {
    Shell("DISPLAY=" + disp + " xdotool getwindowgeometry --shell " + wid, &geometry);
    int w = 0, h = 0;
    if (auto p = geometry.find("WIDTH="); p != std::string::npos) w = std::atoi(geometry.c_str() + p + 6);
    if (auto p = geometry.find("HEIGHT="); p != std::string::npos) h = std::atoi(geometry.c_str() + p + 7);
    // The picture is letterboxed into the window: fit 1080×1920, centred.
    double s = std::min(w / 1080.0, h / 1920.0);
    double ox = (w - 1080 * s) / 2, oy = (h - 1920 * s) / 2;
    int x = int(ox + (540 - 200) * s), y = int(oy + (960 - 300) * s);
    clicked = Shell("DISPLAY=" + disp + " xdotool mousemove --window " + wid + " " + std::to_string(x) + " " +
                    std::to_string(y) + " click 1") == 0;
  }
  if (clicked) WaitFor([&] { return logHas("TestProbe Button OnPointerDown"); }, std::chrono::seconds(30));
  if (toy > 0) {
    kill(toy, SIGTERM);
    // Gone once it has exited (and been reaped by whoever adopted it).
    WaitFor([&] { return kill(toy, 0) != 0 || ProcessState(toy) == 'Z'; }, std::chrono::seconds(30));
  }
  const std::string out = vt::testing::ReadAll(log);
  ASSERT_FALSE(wid.empty()) << "no window appeared\n" << out;
  EXPECT_TRUE(clicked) << geometry;
  EXPECT_NE(out.find("TestProbe Button OnPointerDown"), std::string::npos) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

// F11 and back, on a bare X server and under a window manager: each time the window
// really takes the new size, and a click on the test scene's "Button", placed by the
// letterbox of that size, reaches its press handler, so the picture and the input
// both follow the window. On a bare server a fullscreen request is never granted;
// the window must still cover the screen.
TEST(WindowTest, F11FillsTheScreenLetterboxedAndComesBack) {
  ASSERT_FALSE(Bin().empty());
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "no window manager");
    if (managed && !Have("openbox")) {
      ADD_FAILURE() << "openbox missing (scripts/install-deps installs it)";
      continue;
    }
    Xvfb xvfb;
    std::string xvfbError;
    const std::string disp = xvfb.Start(xvfbError);
    ASSERT_FALSE(disp.empty()) << xvfbError;
    vt::testing::TempFolder run("vantor-window-f11");
    const fs::path log = run / "toy.log";
    const std::string x = "DISPLAY=" + disp + " ";
    pid_t wm = 0;
    if (managed) {
      Shell(x + "openbox >" + (run / "wm.log").string() + " 2>&1 & echo $! > " + (run / "wm.pid").string());
      wm = std::atoi(vt::testing::ReadAll(run / "wm.pid").c_str());
    }
    Shell(x + "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '" + Bin() + "' --scene Test --frames 3600 --data-dir '" +
          (run / "data").string() + "' >" + log.string() + " 2>&1 & echo $! > " + log.string() + ".pid");
    const pid_t toy = std::atoi(vt::testing::ReadAll(log.string() + ".pid").c_str());
    auto presses = [&] {
      const std::string out = vt::testing::ReadAll(log);
      int n = 0;
      for (size_t p = out.find("TestProbe Button OnPointerDown"); p != std::string::npos;
           p = out.find("TestProbe Button OnPointerDown", p + 1))
        ++n;
      return n;
    };
    using vt::testing::WaitFor;
    std::string wid;
    WaitFor(
        [&] {
          Shell(x + "xdotool search --name '^Vantor$' | head -1", &wid);
          while (!wid.empty() && (wid.back() == '\n' || wid.back() == ' ')) wid.pop_back();
          return !wid.empty();
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50));
    ASSERT_FALSE(wid.empty()) << vt::testing::ReadAll(log);
    ASSERT_TRUE(WaitFor([&] { return vt::testing::ReadAll(log).find("first frame presented") != std::string::npos; },
                        std::chrono::seconds(30)));
    auto size = [&](int& w, int& h) {
      std::string g;
      Shell(x + "xdotool getwindowgeometry --shell " + wid, &g);
      w = h = 0;
      if (auto p = g.find("WIDTH="); p != std::string::npos) w = std::atoi(g.c_str() + p + 6);
      if (auto p = g.find("HEIGHT="); p != std::string::npos) h = std::atoi(g.c_str() + p + 7);
    };
    int w0 = 0, h0 = 0;
    size(w0, h0);
    ASSERT_LT(w0, 1280);
    struct Step {
      const char* name;
      bool full;
    };
    for (const Step& st : {Step{"fullscreen", true}, Step{"windowed again", false}}) {
      SCOPED_TRACE(st.name);
      Shell(x + "xdotool key --window " + wid + " F11");
      int w = 0, h = 0;
      const bool sized = WaitFor(
          [&] {
            size(w, h);
            return st.full ? w == 1280 && h == 1024 : w == w0 && h == h0;
          },
          std::chrono::seconds(20), std::chrono::milliseconds(50));
      EXPECT_TRUE(sized) << w << "x" << h;
      const int before = presses();
      const double k = std::min(w / 1080.0, h / 1920.0);
      const int cx = int((w - 1080 * k) / 2 + (540 - 200) * k), cy = int((h - 1920 * k) / 2 + (960 - 300) * k);
      Shell(x + "xdotool mousemove --window " + wid + " " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
      EXPECT_TRUE(WaitFor([&] { return presses() > before; }, std::chrono::seconds(20))) << cx << "," << cy;
    }
    if (toy > 0) {
      kill(toy, SIGTERM);
      WaitFor([&] { return kill(toy, 0) != 0 || ProcessState(toy) == 'Z'; }, std::chrono::seconds(30));
    }
    if (wm > 0) kill(wm, SIGTERM);
    EXPECT_EQ(vt::testing::ReadAll(log).find("[error]"), std::string::npos) << vt::testing::ReadAll(log);
  }
}

}  // namespace
