// Start-up with card packs: spawn to the first presented frame of the Main
// scene in a window with no pack and with 20 packs the size of the sample
// (copies of examples/packs/Ember under names of their own), started in turn
// so machine load hits both alike; medians, and what the packs add.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vt::bench::Median;
using vt::bench::ToyBin;

constexpr char kFirstFrame[] = "first frame presented after ";
constexpr int kPacks = 20;

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// `count` copies of the sample pack: every card, form and file renamed with the copy's number.
std::string MakePacks(int count) {
  fs::path dir = fs::path(vt::bench::RunFolder()) / ("packs" + std::to_string(count));
  fs::create_directories(dir);
  const fs::path sample = fs::path(VANTOR_SOURCE_DIR) / "examples/packs/Ember";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    auto rename = [&](std::string s) { return Replaced(Replaced(s, "Ember", "Ember" + n), "Cinder", "Cinder" + n); };
    for (auto& e : fs::recursive_directory_iterator(sample)) {
      if (!e.is_regular_file()) continue;
      fs::path to = dir / rename("Ember/" + fs::relative(e.path(), sample).generic_string());
      fs::create_directories(to.parent_path());
      if (e.path().filename() == "pack.json") {
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        std::ofstream(to) << rename(ss.str());
      } else {
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
      }
    }
  }
  return dir.string();
}

double FirstFrameMs(const std::string& packs, std::string& problem) {
  std::vector<std::string> args{
      ToyBin(), "--scene", "Main", "--frames", "1", "--data-dir", vt::bench::RunFolder() + "/data", "--packs", packs};
  std::vector<std::string> env;
  if (!std::getenv("SDL_VIDEODRIVER")) env.emplace_back("SDL_VIDEODRIVER=offscreen");
  if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
  auto child = vt::bench::Spawn(args, env, 60);
  auto at = child.output.find(kFirstFrame);
  if (!child.ok || at == std::string::npos) {
    problem = child.problem.empty() ? "no first frame reported: " + vt::bench::Tail(child.output) : child.problem;
    return -1;
  }
  if (packs.find("packs0") == std::string::npos && child.output.find("loaded (2 cards, 1 forms)") == std::string::npos)
    problem = "the packs did not load: " + vt::bench::Tail(child.output);
  return std::strtod(child.output.c_str() + at + sizeof kFirstFrame - 1, nullptr);
}

void BM_StartupWithPacks(benchmark::State& state) {
  const std::string none = MakePacks(0), twenty = MakePacks(kPacks);
  std::string problem;
  FirstFrameMs(none, problem);  // the cold page cache counts for nothing
  FirstFrameMs(twenty, problem);
  std::vector<double> without, with;
  for (auto _ : state) {
    double a = FirstFrameMs(none, problem), b = FirstFrameMs(twenty, problem);
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
    state.SetIterationTime(b / 1000.0);
    without.push_back(a);
    with.push_back(b);
  }
  if (with.empty()) return;
  const double a = Median(without), b = Median(with);
  state.counters["no_pack_first_frame_ms"] = a;
  state.counters["packs20_first_frame_ms"] = b;
  state.counters["added_ms"] = b - a;
  char label[120];
  std::snprintf(label, sizeof label, "first frame: %.0f ms with no pack, %.0f ms with %d packs (medians)", a, b,
                kPacks);
  state.SetLabel(label);
}

BENCHMARK(BM_StartupWithPacks)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
