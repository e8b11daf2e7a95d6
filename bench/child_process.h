// Running a program as a benchmark's child: spawned with its output in one
// pipe, the spawn instant handed over on the monotonic clock
// (VANTOR_SPAWN_MONO_NS), reaped with its peak memory, killed past a deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vt::bench {

namespace fs = std::filesystem;

inline fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The toy built beside this benchmark, or the one VANTOR_BIN names.
inline std::string ToyBin() {
  if (const char* b = std::getenv("VANTOR_BIN"); b && *b) return b;
  fs::path next = ExeDir() / "vantor";
  return fs::exists(next) ? next.string() : std::string(VANTOR_BIN_DEFAULT);
}

struct ChildRun {
  bool ok = false;
  int status = 0;  // the wait status
  double wallMs = 0;
  double peakRssMb = 0;  // the kernel's high-water mark of the child (VmHWM)
  std::string output;    // standard output and standard error, interleaved
  std::string problem;   // why it is not ok, with the tail of the output
};

inline std::string Tail(const std::string& s, size_t n = 400) {
  return s.size() > n ? "..." + s.substr(s.size() - n) : s;
}

// This process's environment with `extra` (NAME=VALUE) put over it.
inline std::vector<std::string> ChildEnv(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
      size_t eq = x.find('=');
      return s.compare(0, eq + 1, x, 0, eq + 1) == 0;
    });
    if (!replaced) env.push_back(std::move(s));
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Spawns argv and reads its output to the end. `whileRunning` (when set) is
// called with the child's pid every `tickMs` until it exits. A child that
// outlives `timeoutS` is killed. ok: it exited with status 0.
inline ChildRun Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, double timeoutS,
                      const std::function<void(pid_t)>& whileRunning = {}, int tickMs = 50) {
  ChildRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    run.problem = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);

  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  timespec mono{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  std::vector<std::string> extra = extraEnv;
  extra.push_back("VANTOR_SPAWN_MONO_NS=" +
                  std::to_string(static_cast<unsigned long long>(mono.tv_sec) * 1000000000ull +
                                 static_cast<unsigned long long>(mono.tv_nsec)));
  std::vector<std::string> envStore = ChildEnv(extra);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    run.problem = "cannot start " + args[0] + ": " + std::strerror(rc);
    return run;
  }

  const auto deadline = t0 + std::chrono::duration<double>(timeoutS);
  bool killed = false;
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    int wait = static_cast<int>(left.count());
    if (whileRunning) wait = std::min(wait, tickMs);
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, wait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (whileRunning) whileRunning(pid);
      continue;  // the deadline check above handles the timeout
    }
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file: the child has closed its output, i.e. exited
    run.output.append(buf, static_cast<size_t>(got));
  }
  close(fds[0]);

  rusage ru{};
  while (wait4(pid, &run.status, 0, &ru) < 0 && errno == EINTR) {}
  run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.peakRssMb = double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux

  if (killed) {
    run.problem = args[0] + " did not exit within " + std::to_string(int(timeoutS)) + " s";
  } else if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    run.problem =
        args[0] + (WIFSIGNALED(run.status) ? " died of signal " + std::to_string(WTERMSIG(run.status))
                                           : " exited with status " + std::to_string(WEXITSTATUS(run.status)));
  }
  if (!run.problem.empty()) {
    run.problem += "; output: " + Tail(run.output);
    return run;
  }
  run.ok = true;
  return run;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace vt::bench
