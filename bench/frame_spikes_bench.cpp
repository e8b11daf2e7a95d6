// Frame spikes through both roads (the main road, then the device's road) in
// the toy's window on the benchmark's virtual display: the real window
// backend plays the script in this process, every frame drawn and presented,
// and each frame's start is stamped. A frame is the time to the next frame's
// start. The roads run twice and each frame counts at the faster of its two
// runs: what the toy does at a frame happens there in both runs, while a
// neighbour's burst on the shared machine seldom hits the same frame twice.
// Frames that carry a `shot` line (the picture read back and written)
// are set aside, and so is the first frame (start-up, measured by the start-up
// benchmark); the goal holds every other frame within twice the median. The
// worst moments are printed: for each script line its worst frame (with the
// line's place in its road and the virtual time) and how many of its frames
// pass twice the median, worst first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "both_roads.h"
#include "child_process.h"
#include "goal_line.h"
#include "temp_folder.h"
#include "window_frames.h"
#include "xvfb_display.h"

namespace {

using namespace vt;
using namespace vt::bench;

constexpr double kSpikeGoal = 2.0;  // the worst frame over the median, shots aside
constexpr int kWorstShown = 8;

struct Moment {
  uint64_t frame = 0;  // the frame of the line's last frame
  std::string line;    // as written
  std::string where;   // "road line N" / "device road line N"
};

// The script's lines as the trace reports them (each carried out line, at the
// frame it finished), with their place in the roads.
std::vector<Moment> Moments(const fs::path& trace, const std::string& script) {
  // The lines that are commands, in order: the trace has one input event for each.
  std::vector<std::string> where;
  {
    int roadLines = 0;
    for (char c : RoadScript("road.txt")) roadLines += c == '\n';
    std::istringstream in(script);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      where.push_back(n <= roadLines ? "road line " + std::to_string(n)
                                     : "device road line " + std::to_string(n - roadLines));
    }
  }
  std::vector<Moment> out;
  std::ifstream in(trace);
  std::string text;
  while (std::getline(in, text)) {
    if (text.find("\"ev\":\"input\"") == std::string::npos) continue;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) continue;
    Moment m;
    m.frame = j.value("frame", uint64_t(0));
    m.line = j.value("line", std::string());
    m.where = out.size() < where.size() ? where[out.size()] : "?";
    out.push_back(std::move(m));
  }
  return out;
}

struct Frame {
  uint64_t frame;
  double ms;
  const Moment* moment;
  bool shot;
};

void BM_FrameSpikesBothRoadsWindow(benchmark::State& state) {
  const XvfbDisplay& display = XvfbDisplay::Get();
  if (!display.UseHere()) {
    state.SkipWithError(display.problem().c_str());
    return;
  }
  TempFolder dir("vantor-frame-spikes");
  std::string script = BothRoadsScript();
  fs::path scriptFile = dir.path() / "both_roads.txt", trace = dir.path() / "trace.jsonl";
  std::string logFile = (dir.path() / "toy.log").string();
  if (script.empty() || !WriteText(scriptFile, script)) {
    state.SkipWithError("the road scripts cannot be read");
    return;
  }
  std::vector<Frame> frames;
  std::vector<Moment> moments;
  double firstMs = 0;
  int runs = 0;
  for (auto _ : state) {
    std::vector<FrameStamp> stamps;
    // Each run starts from no stored settings, as the first did.
    std::string data = (dir.path() / ("data" + std::to_string(++runs))).string();
    int status =
        RunWindowScript(scriptFile.string(), data, (dir.path() / "shots").string(), trace.string(), logFile, stamps);
    if (status != 0 || stamps.size() < 2) {
      state.SkipWithError(("the window script run failed: " + Tail(vt::testing::ReadAll(logFile))).c_str());
      return;
    }
    state.SetIterationTime((stamps.back().ms - stamps.front().ms) / 1000.0);
    // The virtual clock makes every run the same frames with the same lines.
    if (moments.empty()) moments = Moments(trace, script);
    std::set<uint64_t> shotFrames;
    for (const Moment& m : moments)
      if (m.line.rfind("shot ", 0) == 0) shotFrames.insert(m.frame);
    std::vector<Frame> run;
    size_t next = 0;  // the first line still under way at this frame
    for (size_t i = 0; i + 1 < stamps.size(); ++i) {
      uint64_t f = stamps[i].frame;
      while (next < moments.size() && moments[next].frame < f) ++next;
      run.push_back({f, stamps[i + 1].ms - stamps[i].ms, next < moments.size() ? &moments[next] : nullptr,
                     shotFrames.count(f) > 0});
    }
    if (frames.empty()) {
      frames = std::move(run);
    } else if (run.size() != frames.size()) {
      state.SkipWithError("the runs did not run the same frames");
      return;
    } else {
      for (size_t i = 0; i < run.size(); ++i) frames[i].ms = std::min(frames[i].ms, run[i].ms);
    }
    if (!frames.empty()) firstMs = frames.front().ms;
  }
  if (frames.size() < 2) {
    state.SkipWithError("too few frames");
    return;
  }
  std::vector<double> plain, shots;
  std::vector<const Frame*> ranked;
  for (size_t i = 1; i < frames.size(); ++i) {
    (frames[i].shot ? shots : plain).push_back(frames[i].ms);
    if (!frames[i].shot) ranked.push_back(&frames[i]);
  }
  std::sort(ranked.begin(), ranked.end(), [](const Frame* a, const Frame* b) { return a->ms > b->ms; });
  double median = Median(plain), worst = ranked.empty() ? 0 : ranked.front()->ms, ratio = worst / median;
  size_t over = size_t(std::count_if(plain.begin(), plain.end(), [&](double ms) { return ms > kSpikeGoal * median; }));
  bool pass = ratio <= kSpikeGoal;

  std::printf(
      "\nframes through both roads in the window: %zu, median %.1f ms; first frame %.1f ms; %zu shot frames, "
      "median %.1f ms; %zu frames over %.0fx the median\nthe worst frame of each script line, worst first (shots "
      "aside):\n",
      frames.size(), median, firstMs, shots.size(), Median(shots), over, kSpikeGoal);
  // One row a moment: a script line's worst frame, and how many of its frames pass twice the median.
  std::map<const Moment*, std::pair<const Frame*, int>> byMoment;
  for (const Frame* f : ranked) {
    auto& [worstOfLine, overOfLine] = byMoment[f->moment];
    if (!worstOfLine) worstOfLine = f;
    overOfLine += f->ms > kSpikeGoal * median;
  }
  std::vector<std::pair<const Frame*, int>> rows;
  for (const auto& [moment, row] : byMoment) rows.push_back(row);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first->ms > b.first->ms; });
  for (size_t i = 0; i < rows.size() && i < size_t(kWorstShown); ++i) {
    const Frame& f = *rows[i].first;
    std::printf("  %7.1f ms  %4.1fx  frame %5llu  t=%7.3f s  %3d over 2x  %s: %s\n", f.ms, f.ms / median,
                static_cast<unsigned long long>(f.frame), double(f.frame) / 60.0, rows[i].second,
                f.moment ? f.moment->where.c_str() : "after the last line", f.moment ? f.moment->line.c_str() : "");
  }
  state.counters["median_frame_ms"] = median;
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_over_median"] = ratio;
  state.counters["frames_over_goal"] = double(over);
  state.counters["first_frame_ms"] = firstMs;
  state.counters["median_shot_frame_ms"] = Median(shots);
  state.counters["goal_ratio"] = kSpikeGoal;
  char label[200];
  std::snprintf(label, sizeof label,
                "%s: worst frame %.1fx the median (%.1f ms), goal <= %.0fx, shots aside, faster of 2 runs; %s: %s",
                Verdict(pass), ratio, median, kSpikeGoal,
                ranked.empty()           ? "-"
                : ranked.front()->moment ? ranked.front()->moment->where.c_str()
                                         : "end",
                ranked.empty() || !ranked.front()->moment ? "" : ranked.front()->moment->line.c_str());
  state.SetLabel(label);
  PrintGoal({"window script run through both roads, worst frame over the median (median " + Fixed(median, 1, " ms") +
                 ", " + std::to_string(over) + " frames over 2x)",
             Fixed(worst, 1, " ms"), "-", Fixed(ratio, 2, "x"), "<= 2x, shots aside", pass});
}

}  // namespace

BENCHMARK(BM_FrameSpikesBothRoadsWindow)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
