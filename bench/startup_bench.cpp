// Start-up of the real binary against the floor, a bare SDL2 + GLES window
// built without the engine: the time from spawn to the first presented frame
// (each program reports it against the spawn instant this benchmark hands
// over), wall time to exit and peak memory. The headline is the Main scene.
// Toy and floor start in turn (toy, floor, toy, floor...) so machine load
// hits both alike; each row reports medians and the toy's ratio to the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "goal_line.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vt::bench::ChildRun;
using vt::bench::Median;
using vt::bench::ToyBin;
using vt::bench::Verdict;

constexpr double kRatioGoal = 1.5;  // toy over floor, spawn to first frame
constexpr double kPeakGoalMb = 100.0;
constexpr int kPairs = 15;  // toy-then-floor starts per row
constexpr char kFirstFrame[] = "first frame presented after ";

std::string FloorBin() { return (vt::bench::ExeDir() / "bare_gles_window").string(); }

bool MainSceneExists() { return fs::exists(fs::path(VANTOR_SOURCE_DIR) / "content/Scenes/Main.json"); }

// ---------------------------------------------------------------- one child

struct Run {
  bool ok = false;
  double wallMs = 0;
  double firstFrameMs = -1;  // spawn to the first presented frame, as the child reported it; -1: it said nothing
  double peakRssMb = 0;
  std::vector<std::pair<std::string, double>> steps;  // the toy's own account: "(scene 6.1, window 60.2, ...)"
  std::string problem;                                // why it is not ok, with the tail of the child's output
};

// The steps the toy lists after its first-frame figure, in their order.
std::vector<std::pair<std::string, double>> ParseSteps(const std::string& output, size_t from) {
  std::vector<std::pair<std::string, double>> steps;
  size_t open = output.find('(', from), end = output.find('\n', from);
  if (open == std::string::npos || open > end) return steps;
  size_t close = output.find(')', open);
  if (close == std::string::npos || close > end) return steps;
  std::string list = output.substr(open + 1, close - open - 1);
  for (size_t at = 0; at < list.size();) {
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t space = item.find_last_of(' ');
    if (space != std::string::npos) {
      std::string name = item.substr(item.find_first_not_of(' '), space - item.find_first_not_of(' '));
      steps.emplace_back(name, std::strtod(item.c_str() + space + 1, nullptr));
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return steps;
}

// Headless machines have no display; a silent device keeps audio out of the figure.
std::vector<std::string> ChildEnv() {
  std::vector<std::string> env;
  if (!std::getenv("SDL_VIDEODRIVER")) env.emplace_back("SDL_VIDEODRIVER=offscreen");
  if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
  return env;
}

// Runs the program to its end and reads the first frame it reports.
Run Spawn(const std::vector<std::string>& args, double timeoutS) {
  ChildRun child = vt::bench::Spawn(args, ChildEnv(), timeoutS);
  Run run;
  run.wallMs = child.wallMs;
  run.peakRssMb = child.peakRssMb;
  run.problem = child.problem;
  if (auto at = child.output.find(kFirstFrame); at != std::string::npos) {
    run.firstFrameMs = std::strtod(child.output.c_str() + at + sizeof kFirstFrame - 1, nullptr);
    run.steps = ParseSteps(child.output, at);
  }
  if (child.ok && run.firstFrameMs < 0)
    run.problem = args[0] + " never reported its first frame; output: " + vt::bench::Tail(child.output);
  run.ok = run.problem.empty();
  return run;
}

// ---------------------------------------------------------------- samples

std::vector<std::string> ToyArgs(const char* scene, int frames) {
  // Stored settings of the runs stay in a folder of their own, never the user's.
  return {ToyBin(), "--scene", scene, "--frames", std::to_string(frames), "--data-dir", vt::bench::RunFolder()};
}

std::vector<std::string> FloorArgs() { return {FloorBin(), "--report"}; }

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
  bool pass = ratio <= kRatioGoal;
  char label[160];
  std::snprintf(label, sizeof label,
                "%s: first frame %.2fx the floor, goal <= %.1fx; peak %.0f MB (%s at <= %.0f MB); medians",
                Verdict(pass), ratio, kRatioGoal, peak, Verdict(peak <= kPeakGoalMb), kPeakGoalMb);
  state.SetLabel(label);
  if (std::strcmp(scene, "Main") == 0)
    vt::bench::PrintGoal({"spawn to first frame, Main scene, window", vt::bench::Fixed(toyMs, 0, " ms"),
                          vt::bench::Fixed(floorMs, 0, " ms"), vt::bench::Fixed(ratio, 2, "x"), "<= 1.5x", pass});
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
  // Where the toy's start goes, by its own account: the median of each step.
  for (const Row& row : Rows()) {
    if (row.toy.empty() || row.toy[0].steps.empty()) continue;
    std::printf("  toy %s steps (medians):", row.scene.c_str());
    const auto& names = row.toy[0].steps;
    for (size_t i = 0; i < names.size(); ++i) {
      std::vector<double> v;
      for (const Run& r : row.toy)
        if (i < r.steps.size() && r.steps[i].first == names[i].first) v.push_back(r.steps[i].second);
      std::printf("%s %s %.1f ms", i ? "," : "", names[i].first.c_str(), Median(v));
    }
    std::printf("\n");
  }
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
