// Start-up of the real binary against the floor, a bare SDL2 + GLES window
// built without the engine: the time from spawn to the first presented frame
// (each program reports it against the spawn instant this benchmark hands
// over), wall time to exit and peak memory. The headline is the Main scene.
// Toy and floor start in turn (toy, floor, toy, floor...) so machine load
// hits both alike; each row reports medians and the toy's ratio to the floor.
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

#include "temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kRatioGoal = 1.5;  // toy over floor, spawn to first frame
constexpr double kPeakGoalMb = 100.0;
constexpr int kPairs = 15;  // toy-then-floor starts per row
constexpr char kFirstFrame[] = "first frame presented after ";

fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string ToyBin() {
  if (const char* b = std::getenv("VANTOR_BIN"); b && *b) return b;
  fs::path next = ExeDir() / "vantor";
  return fs::exists(next) ? next.string() : std::string(VANTOR_BIN_DEFAULT);
}

std::string FloorBin() { return (ExeDir() / "bare_gles_window").string(); }

bool MainSceneExists() { return fs::exists(fs::path(VANTOR_SOURCE_DIR) / "content/Scenes/Main.json"); }

// ---------------------------------------------------------------- one child

struct Run {
  bool ok = false;
  double wallMs = 0;
  double firstFrameMs = -1;  // spawn to the first presented frame, as the child reported it; -1: it said nothing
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
  return {ToyBin(), "--scene", scene, "--frames", std::to_string(frames), "--data-dir", vt::bench::RunFolder()};
}

std::vector<std::string> FloorArgs() { return {FloorBin(), "--report"}; }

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
double MedianFrame(const std::vector<Run>& runs) {
  return MedianOf(runs, [](const Run& r) { return r.firstFrameMs; });
}
double MedianWall(const std::vector<Run>& runs) {
  return MedianOf(runs, [](const Run& r) { return r.wallMs; });
}
double MaxRss(const std::vector<Run>& runs) {
  double m = 0;
  for (const auto& r : runs) m = std::max(m, r.peakRssMb);
  return m;
}

// What each row measured, kept for the summary at the end.
struct Row {
  std::string scene;
  std::vector<Run> toy, floor;
};
std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

// The first start of each program pays for a cold page cache; it counts for nothing.
bool WarmUp(std::string& problem) {
  static bool done = false;
  static std::string failure;
  if (!done) {
    done = true;
    for (const auto& args : {ToyArgs("Main", 1), ToyArgs("Test", 1), FloorArgs()}) {
      Run r = Spawn(args, 60);
      if (!r.ok && failure.empty()) failure = r.problem;
    }
  }
  problem = failure;
  return failure.empty();
}

// ---------------------------------------------------------------- rows

// Each iteration starts the toy, then the floor; the row's time is the toy's
// spawn to first frame. Counters are medians over the row's pairs.
void FirstFrameRow(benchmark::State& state, const char* scene) {
  std::string problem;
  if (!WarmUp(problem)) {
    state.SkipWithError(problem.c_str());
    return;
  }
  Row row{scene, {}, {}};
  for (auto _ : state) {
    Run toy = Spawn(ToyArgs(scene, 1), 60);
    Run floor = Spawn(FloorArgs(), 60);
    if (!toy.ok || !floor.ok) {
      state.SkipWithError((!toy.ok ? toy.problem : floor.problem).c_str());
      return;
    }
    state.SetIterationTime(toy.firstFrameMs / 1000.0);
    row.toy.push_back(toy);
    row.floor.push_back(floor);
  }
  if (row.toy.empty()) return;
  double toyMs = MedianFrame(row.toy), floorMs = MedianFrame(row.floor);
  double ratio = toyMs / floorMs, peak = MaxRss(row.toy);
  state.counters["toy_first_frame_ms"] = toyMs;
  state.counters["floor_first_frame_ms"] = floorMs;
  state.counters["toy_over_floor"] = ratio;
  state.counters["toy_wall_ms"] = MedianWall(row.toy);
  state.counters["floor_wall_ms"] = MedianWall(row.floor);
  state.counters["toy_peak_rss_mb"] = peak;
  state.counters["floor_peak_rss_mb"] = MaxRss(row.floor);
  char label[160];
  std::snprintf(label, sizeof label, "medians; first frame %.2fx %s goal %.1fx; peak %.0f MB %s goal %.0f MB", ratio,
                ratio <= kRatioGoal ? "meets" : "MISSES", kRatioGoal, peak, peak <= kPeakGoalMb ? "meets" : "MISSES",
                kPeakGoalMb);
  state.SetLabel(label);
  Rows().push_back(std::move(row));
}

void BM_FirstFrameMain(benchmark::State& state) { FirstFrameRow(state, "Main"); }
void BM_FirstFrameTest(benchmark::State& state) { FirstFrameRow(state, "Test"); }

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
  for (const Row& row : Rows())
    if (row.scene == "Main") state.counters["growth_mb"] = peak - MaxRss(row.toy);
}

// The rows side by side: the floor's figure pools every floor start of the run.
void PrintSummary() {
  if (Rows().empty()) return;
  std::vector<Run> floors;
  for (const Row& row : Rows()) floors.insert(floors.end(), row.floor.begin(), row.floor.end());
  std::printf("\nstart-up, medians (toy and floor started in turn):\n");
  std::printf("  %-10s %7s  %22s  %9s  %12s\n", "", "starts", "spawn to first frame", "to exit", "peak memory");
  for (const Row& row : Rows())
    std::printf("  toy %-6s %7zu  %19.1f ms  %6.1f ms  %9.0f MB   %.2fx the floor's first frame\n", row.scene.c_str(),
                row.toy.size(), MedianFrame(row.toy), MedianWall(row.toy), MaxRss(row.toy),
                MedianFrame(row.toy) / MedianFrame(row.floor));
  std::printf("  %-10s %7zu  %19.1f ms  %6.1f ms  %9.0f MB\n", "floor", floors.size(), MedianFrame(floors),
              MedianWall(floors), MaxRss(floors));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (MainSceneExists())
    benchmark::RegisterBenchmark("BM_FirstFrameMain", BM_FirstFrameMain)
        ->UseManualTime()
        ->Iterations(kPairs)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FirstFrameTest", BM_FirstFrameTest)
      ->UseManualTime()
      ->Iterations(kPairs)
      ->Unit(benchmark::kMillisecond);
  if (MainSceneExists())
    benchmark::RegisterBenchmark("BM_ToyMainAfter600Frames", BM_ToyMainAfter600Frames)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
