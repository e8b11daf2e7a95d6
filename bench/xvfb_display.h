// A virtual X display of the benchmark's own, so a window run measures the
// window a user gets: a 1280x1024 screen, where the toy opens its portrait
// window at 513x912 (nine tenths of the screen's height in whole sixteenths,
// 9:16). The server is started on a free display number at first use and
// stopped when the process ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace vt::bench {

class XvfbDisplay {
 public:
  // ":N" of the running server; empty when Xvfb could not start (`problem` says why).
  static const XvfbDisplay& Get() {
    static XvfbDisplay d;
    return d;
  }
  const std::string& name() const { return name_; }
  const std::string& problem() const { return problem_; }
  // The environment a child needs to open its window on this display.
  std::vector<std::string> ChildEnv() const {
    return {"DISPLAY=" + name_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
  }
  // Points this process's own SDL at the display (before SDL starts video).
  bool UseHere() const {
    if (name_.empty()) return false;
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
  }

  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

 private:
  XvfbDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      problem_ = "pipe failed";
      return;
    }
    // Xvfb writes the display number it took to -displayfd; the child keeps that end open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
    int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      problem_ = "Xvfb cannot start (install the xvfb package)";
      return;
    }
    std::string number;
    char c = 0;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      problem_ = "Xvfb started but named no display";
      return;
    }
    name_ = ":" + number;
  }

  pid_t pid_ = -1;
  std::string name_;
  std::string problem_;
};

}  // namespace vt::bench
