// Speed of the headless runner on the main road with its five shots: virtual
// seconds of the road per wall second of the real binary's whole run (start,
// scene load, the road, the trace and the pictures). The same road without its
// shot lines runs in turn beside it, to show what the pictures cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "both_roads.h"
#include "child_process.h"
#include "goal_line.h"
#include "temp_folder.h"

namespace {

using namespace vt::bench;

constexpr double kSpeedGoal = 20.0;  // virtual seconds per wall second
constexpr double kFrameSeconds = 1.0 / 60.0;

std::string WithoutShots(const std::string& script) {
  std::istringstream in(script);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("shot ", 0) != 0) out += line + "\n";
  return out;
}

// The frame of the trace's last line: how long the road ran on the virtual clock.
long long LastFrame(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  auto at = last.find("\"frame\":");
  return at == std::string::npos ? -1 : std::atoll(last.c_str() + at + 8);
}

void BM_HeadlessRoadWithShots(benchmark::State& state) {
  TempFolder dir("vantor-headless-road");
  std::string road = RoadScript("road.txt");
  if (road.empty() || !WriteText(dir.path() / "road.txt", road) ||
      !WriteText(dir.path() / "road_no_shots.txt", WithoutShots(road))) {
    state.SkipWithError("the road script cannot be read");
    return;
  }
  auto args = [&](const char* script, const char* tag) {
    fs::create_directories(dir.path() / tag);  // the trace's folder
    return std::vector<std::string>{ToyBin(),     "--headless",
                                    "--script",   (dir.path() / script).string(),
                                    "--scene",    "Main",
                                    "--seed",     "3",
                                    "--data-dir", (dir.path() / tag).string(),
                                    "--shots",    (dir.path() / tag / "shots").string(),
                                    "--trace",    (dir.path() / tag / "trace.jsonl").string()};
  };
  const std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  // A first run warms the page cache; it counts for nothing.
  Spawn(args("road.txt", "warm"), env, 300);
  std::vector<double> withShots, withoutShots;
  double virtualS = 0;
  for (auto _ : state) {
    ChildRun shots = Spawn(args("road.txt", "shots"), env, 300);
    ChildRun plain = Spawn(args("road_no_shots.txt", "plain"), env, 300);
    if (!shots.ok || !plain.ok) {
      state.SkipWithError((!shots.ok ? shots.problem : plain.problem).c_str());
      return;
    }
    long long frames = LastFrame(dir.path() / "shots" / "trace.jsonl");
    if (frames <= 0) {
      state.SkipWithError("the run wrote no trace");
      return;
    }
    virtualS = double(frames) * kFrameSeconds;
    state.SetIterationTime(shots.wallMs / 1000.0);
    withShots.push_back(shots.wallMs);
    withoutShots.push_back(plain.wallMs);
  }
  double wall = Median(withShots), plainWall = Median(withoutShots);
  double speed = virtualS / (wall / 1000.0), plainSpeed = virtualS / (plainWall / 1000.0);
  bool pass = speed >= kSpeedGoal;
  state.counters["virtual_s"] = virtualS;
  state.counters["wall_ms"] = wall;
  state.counters["realtime_x"] = speed;
  state.counters["no_shots_wall_ms"] = plainWall;
  state.counters["no_shots_realtime_x"] = plainSpeed;
  state.counters["goal_x"] = kSpeedGoal;
  char label[160];
  std::snprintf(label, sizeof label, "%s: %.1fx real time with shots, goal >= %.0fx (%.1fx without shots); medians",
                Verdict(pass), speed, kSpeedGoal, plainSpeed);
  state.SetLabel(label);
  PrintGoal({"headless road with its 5 shots, virtual s per wall s (" + Fixed(plainSpeed, 1, "x") + " without shots)",
             Fixed(speed, 1, "x"), "-", "-", ">= 20x", pass});
}

}  // namespace

BENCHMARK(BM_HeadlessRoadWithShots)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
