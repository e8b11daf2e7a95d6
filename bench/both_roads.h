// The two roads of the toy as one script: the main road, then the device's
// road in the same run. The device road puts the belt on first; after the main
// road it is on already, so that one tap is tried (skipped, with a log line)
// instead of refused. Everything else runs as written.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vt::bench {

inline std::string RoadScript(const std::string& name) {
  std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/scripts/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Empty when either road cannot be read.
inline std::string BothRoadsScript() {
  std::string road = RoadScript("road.txt"), device = RoadScript("device_road.txt");
  if (road.empty() || device.empty()) return {};
  std::istringstream lines(device);
  std::string out = road, line;
  if (!out.empty() && out.back() != '\n') out += '\n';
  while (std::getline(lines, line)) out += (line == "tap SetBelt" ? "try tap SetBelt" : line) + "\n";
  return out;
}

// Writes `text` to `file`; false when it could not.
inline bool WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  return bool(out.flush());
}

}  // namespace vt::bench
