// Where clips go by default.
#include "platform/video/moment_recorder.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cstdlib>
#include <filesystem>

namespace vt {

namespace {

// What `xdg-user-dir VIDEOS` prints, without its line end; "" when it cannot run
// (a page runs no programs).
std::string AskXdg() {
#ifdef __EMSCRIPTEN__
  return "";
#else
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char name[] = "xdg-user-dir", what[] = "VIDEOS";
  char* argv[] = {name, what, nullptr};
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (err == 0) {
    char buf[512];
    ssize_t n = 0;
    while (text.size() < 4096 && (n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text.clear();
  }
  ::close(out[0]);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
#endif
}

}  // namespace

std::string DefaultClipFolder() {
  namespace fs = std::filesystem;
  const char* home = std::getenv("HOME");
  const fs::path homeDir = home && *home ? fs::path(home) : fs::path("/tmp");
  fs::path videos = AskXdg();
  // The tool answers with the home folder itself when no videos folder is set.
  std::error_code ec;
  if (videos.empty() || !videos.is_absolute() || fs::equivalent(videos, homeDir, ec)) videos = homeDir / "Videos";
  return (videos / "Vantor").string();
}

}  // namespace vt
