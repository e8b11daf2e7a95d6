// How a goal benchmark says where it stands: a label that starts with PASS or
// MISS, and one "GOAL |" line on standard output that scripts/bench --goals
// gathers into a table. A miss is reported, never a failure of the run.
#pragma once

#include <cstdio>
#include <string>

namespace vt::bench {

inline const char* Verdict(bool pass) { return pass ? "PASS" : "MISS"; }

struct GoalLine {
  std::string figure;  // what was measured
  std::string toy;     // the toy's figure, with its unit
  std::string floor;   // the floor's figure, or "-"
  std::string ratio;   // toy over floor, or "-"
  std::string goal;    // the goal as written, e.g. "<= 1.5x"
  bool pass = false;
};

inline void PrintGoal(const GoalLine& g) {
  std::printf("GOAL | %s | %s | %s | %s | %s | %s\n", g.figure.c_str(), g.toy.c_str(), g.floor.c_str(), g.ratio.c_str(),
              g.goal.c_str(), Verdict(g.pass));
  std::fflush(stdout);
}

inline std::string Fixed(double v, int decimals, const char* unit = "") {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, unit);
  return buf;
}

}  // namespace vt::bench
