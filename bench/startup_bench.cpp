// Start-up of the real binary against a bare SDL2 + GLES window: wall time
// from spawn to exit, the toy's own first-frame figure and peak memory of each.
// The two programs run alternately in the same run so machine load hits both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kRatioGoal = 1.5;
constexpr double kPeakGoalMb = 100.0;
constexpr char kFirstFrame[] = "first frame presented after ";

fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string ToyBin() {
  if (const char* b = std::getenv("VANTOR_BIN"); b && *b) return b;
  fs::path next = ExeDir() / "vantor";
  return fs::exists(next) ? next.string() : std::string(VANTOR_BIN_DEFAULT);
}

std::string BareBin() { return (ExeDir() / "bare_gles_window").string(); }

bool MainSceneExists() { return fs::exists(fs::path(VANTOR_SOURCE_DIR) / "content/Scenes/Main.json"); }

// ---------------------------------------------------------------- one child

struct Run {
  bool ok = false;
  double wallMs = 0;
  double firstFrameMs = -1;  // as the child reported it; -1 when it said nothing
  double lineSeenMs = -1;    // spawn to the report's arrival on the pipe
  double peakRssMb = 0;
  std::string problem;  // why it is not ok, with the tail of the child's output
};

std::vector<std::string> ChildEnv() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // Headless machines have no display; a silent device keeps audio out of the figure.
  if (!std::getenv("SDL_VIDEODRIVER")) env.emplace_back("SDL_VIDEODRIVER=offscreen");
  if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
  return env;
}

std::string Tail(const std::string& s) { return s.size() > 400 ? "..." + s.substr(s.size() - 400) : s; }

// Spawns argv with stdout and stderr into one pipe, reads it to the end and
// reaps the child. A child that outlives `timeoutS` is killed.
Run Spawn(const std::vector<std::string>& args, double timeoutS) {
  Run run;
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
  std::vector<std::string> envStore = ChildEnv();
  timespec mono{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  envStore.push_back("VANTOR_SPAWN_MONO_NS=" +
                     std::to_string(static_cast<unsigned long long>(mono.tv_sec) * 1000000000ull +
                                    static_cast<unsigned long long>(mono.tv_nsec)));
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

  std::string out;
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
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;  // the deadline check above handles the timeout
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file: the child has closed its output, i.e. exited
    out.append(buf, static_cast<size_t>(got));
    if (run.lineSeenMs < 0)
      if (auto at = out.find(kFirstFrame); at != std::string::npos && out.find('\n', at) != std::string::npos)
        run.lineSeenMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  close(fds[0]);

  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
  run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.peakRssMb = double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux

  if (auto at = out.find(kFirstFrame); at != std::string::npos)
    run.firstFrameMs = std::strtod(out.c_str() + at + sizeof kFirstFrame - 1, nullptr);

  if (killed) {
    run.problem = args[0] + " did not exit within " + std::to_string(int(timeoutS)) + " s";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.problem = args[0] + (WIFSIGNALED(status) ? " died of signal " + std::to_string(WTERMSIG(status))
                                                 : " exited with status " + std::to_string(WEXITSTATUS(status)));
  } else if (run.firstFrameMs < 0) {
    run.problem = args[0] + " never reported its first frame";
  }
  if (!run.problem.empty()) {
    run.problem += "; output: " + Tail(out);
    return run;
  }
  run.ok = true;
  return run;
}

// ---------------------------------------------------------------- samples

std::vector<std::string> ToyArgs(const char* scene, int frames) {
  // Stored settings of the runs stay in a folder of their own, never the user's.
  static const std::string data = (fs::temp_directory_path() / ("vantor-startup-" + std::to_string(getpid()))).string();
  return {ToyBin(), "--scene", scene, "--frames", std::to_string(frames), "--data-dir", data};
}

std::vector<std::string> BareArgs() { return {BareBin(), "--report"}; }

// Every run of the process joins these, whichever row started it, so the
// ratio rests on all the alternating pairs.
struct Pool {
  std::vector<Run> bare, test, main;
};
Pool& Samples() {
  static Pool pool;
  return pool;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

template <typename F>
double MedianOf(const std::vector<Run>& runs, F field) {
  std::vector<double> v;
  for (const auto& r : runs) v.push_back(field(r));
  return Median(v);
}

double MedianWall(const std::vector<Run>& runs) {
  return MedianOf(runs, [](const Run& r) { return r.wallMs; });
}

double MaxRss(const std::vector<Run>& runs) {
  double m = 0;
  for (const auto& r : runs) m = std::max(m, r.peakRssMb);
  return m;
}

// The first start of each binary pays for a cold page cache; it counts for nothing.
bool WarmUp(std::string& problem) {
  static bool done = false;
  static std::string failure;
  if (!done) {
    done = true;
    for (const auto& args : {ToyArgs("Test", 1), BareArgs()}) {
      Run r = Spawn(args, 60);
      if (!r.ok && failure.empty()) failure = r.problem;
    }
  }
  problem = failure;
  return failure.empty();
}

// One toy start and one bare start, the order swapped every pair so neither
// always runs right after the other.
bool RunPair(const char* scene, std::vector<Run>& toyPool, Run& toy, Run& bare, std::string& problem) {
  static unsigned pairs = 0;
  bool toyFirst = pairs++ % 2 == 0;
  auto runToy = [&] { toy = Spawn(ToyArgs(scene, 1), 60); };
  auto runBare = [&] { bare = Spawn(BareArgs(), 60); };
  if (toyFirst) {
    runToy();
    runBare();
  } else {
    runBare();
    runToy();
  }
  if (!toy.ok || !bare.ok) {
    problem = !toy.ok ? toy.problem : bare.problem;
    return false;
  }
  toyPool.push_back(toy);
  Samples().bare.push_back(bare);
  return true;
}

// ---------------------------------------------------------------- rows

enum class Timed { Toy, Bare };

// Alternating pairs; the row's time is the chosen program's spawn-to-exit wall time.
void PairRow(benchmark::State& state, const char* scene, std::vector<Run>& toyPool, Timed timed) {
  std::string problem;
  if (!WarmUp(problem)) {
    state.SkipWithError(problem.c_str());
    return;
  }
  double firstFrame = 0, seen = 0, peak = 0;
  int64_t n = 0;
  for (auto _ : state) {
    Run toy, bare;
    if (!RunPair(scene, toyPool, toy, bare, problem)) {
      state.SkipWithError(problem.c_str());
      return;
    }
    const Run& r = timed == Timed::Toy ? toy : bare;
    state.SetIterationTime(r.wallMs / 1000.0);
    firstFrame += r.firstFrameMs;
    seen += r.lineSeenMs;
    peak = std::max(peak, r.peakRssMb);
    ++n;
  }
  if (n == 0) return;
  // The toy times its first frame from the start of its window code; the bare
  // program from its spawn. spawn_to_frame_ms puts the toy on the bare one's footing.
  state.counters["first_frame_ms"] = firstFrame / double(n);
  if (timed == Timed::Toy) state.counters["spawn_to_frame_ms"] = seen / double(n);
  state.counters["peak_rss_mb"] = peak;
}

void BM_ToyFirstFrame(benchmark::State& state) { PairRow(state, "Test", Samples().test, Timed::Toy); }
void BM_BareFirstFrame(benchmark::State& state) { PairRow(state, "Test", Samples().test, Timed::Bare); }

// The goals, over every pair of the run: median toy / median bare wall time
// (spawn to exit), the same for spawn to first frame, and peak memory.
void BM_Ratio(benchmark::State& state) {
  PairRow(state, "Test", Samples().test, Timed::Toy);
  const Pool& s = Samples();
  if (s.test.empty() || s.bare.empty()) return;
  double ratio = MedianWall(s.test) / MedianWall(s.bare);
  double frameRatio = MedianOf(s.test, [](const Run& r) { return r.lineSeenMs; }) /
                      MedianOf(s.bare, [](const Run& r) { return r.firstFrameMs; });
  double toyPeak = MaxRss(s.test), barePeak = MaxRss(s.bare);
  state.counters.clear();
  state.counters["toy_over_bare"] = ratio;
  state.counters["frame_toy_over_bare"] = frameRatio;
  state.counters["toy_peak_rss_mb"] = toyPeak;
  state.counters["bare_peak_rss_mb"] = barePeak;
  state.counters["pairs"] = double(std::min(s.test.size(), s.bare.size()));
  char label[200];
  std::snprintf(label, sizeof label, "wall %.2fx (first frame %.2fx) %s goal %.1fx; toy peak %.0f MB %s goal %.0f MB",
                ratio, frameRatio, ratio <= kRatioGoal ? "meets" : "MISSES", kRatioGoal, toyPeak,
                toyPeak <= kPeakGoalMb ? "meets" : "MISSES", kPeakGoalMb);
  state.SetLabel(label);
}

void BM_ToyFirstFrameMain(benchmark::State& state) {
  PairRow(state, "Main", Samples().main, Timed::Toy);
  const Pool& s = Samples();
  if (!s.main.empty() && !s.bare.empty()) state.counters["toy_over_bare"] = MedianWall(s.main) / MedianWall(s.bare);
}

// Ten seconds of the main scene at its frame rate: what memory settles at once it has run a while.
void BM_ToyMainAfter600Frames(benchmark::State& state) {
  std::string problem;
  if (!WarmUp(problem)) {
    state.SkipWithError(problem.c_str());
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    Run r = Spawn(ToyArgs("Main", 600), 180);
    if (!r.ok) {
      state.SkipWithError(r.problem.c_str());
      return;
    }
    state.SetIterationTime(r.wallMs / 1000.0);
    peak = std::max(peak, r.peakRssMb);
  }
  state.counters["peak_rss_mb"] = peak;
  if (!Samples().main.empty()) state.counters["growth_mb"] = peak - MaxRss(Samples().main);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("BM_ToyFirstFrame", BM_ToyFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_BareFirstFrame", BM_BareFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Ratio", BM_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond);
  if (MainSceneExists()) {
    benchmark::RegisterBenchmark("BM_ToyFirstFrameMain", BM_ToyFirstFrameMain)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ToyMainAfter600Frames", BM_ToyMainAfter600Frames)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
