// Wall time of a 60-second headless script on the test scene, run through the
// real binary (start-up and trace writing included), as a multiple of real time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string VantorBin() {
  if (const char* b = std::getenv("VANTOR_BIN")) return b;
  // Built next to this benchmark.
  return (fs::read_symlink("/proc/self/exe").parent_path() / "vantor").string();
}

// One second of script: a tap, a call, then frames up to the full second.
std::string SixtySeconds() {
  std::string s = "watch Button TestProbe.counter\nwatch @TestProbe:Dial TestProbe.counter\n";
  for (int i = 0; i < 60; ++i) {
    s += i % 2 ? "tap Button\n" : "tap Dial\n";
    s += "call Roller TestProbe.Roll\n";
    s += "frames 58\n";
  }
  return s;
}

void BM_SixtySecondScript(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("vantor_runner_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "script.txt", trace = dir / "trace.jsonl";
  std::ofstream(script) << SixtySeconds();
  std::string cmd = "'" + VantorBin() +
                    "' --headless --scene Test --seed 1 --content '" VANTOR_SOURCE_DIR "/content' --script '" +
                    script.string() + "' --trace '" + trace.string() + "' --data-dir '" + (dir / "data").string() + "'";
  double wall = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0) {
      state.SkipWithError("vantor failed");
      break;
    }
  }
  if (state.iterations() > 0 && wall > 0) {
    state.counters["realtime_ratio"] = 60.0 * double(state.iterations()) / wall;
    state.counters["frames_per_s"] = 3600.0 * double(state.iterations()) / wall;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SixtySecondScript)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
