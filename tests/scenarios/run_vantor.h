// Runs the real vantor binary headless on a script and collects its trace.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vt::testing {

// The vantor binary under test: $VANTOR_BIN, else the one this build made.
inline const char* VantorBinPath() {
  if (const char* b = std::getenv("VANTOR_BIN")) return b;
#ifdef VANTOR_BIN_DEFAULT
  return VANTOR_BIN_DEFAULT;
#else
  return nullptr;
#endif
}

struct VantorRun {
  int status = -1;
  std::vector<std::string> lines;      // trace lines as written
  std::vector<nlohmann::json> events;  // the same, parsed
  std::string err;

  // Events of one kind, in order.
  std::vector<nlohmann::json> Of(const std::string& ev) const {
    std::vector<nlohmann::json> v;
    for (auto& e : events)
      if (e.value("ev", "") == ev) v.push_back(e);
    return v;
  }
  // Index of the first event matching all of `fields`, at or after `from`; -1 when none.
  int Find(const nlohmann::json& fields, int from = 0) const {
    for (int i = from; i < int(events.size()); ++i) {
      bool all = true;
      for (auto it = fields.begin(); it != fields.end(); ++it)
        all &= events[i].contains(it.key()) && events[i][it.key()] == it.value();
      if (all) return i;
    }
    return -1;
  }
};

// Runs the binary on a script file as it stands (which may be missing, a
// folder or a device); `extra` is appended to the command line as is.
inline VantorRun RunVantorFile(const std::filesystem::path& script, const std::string& extra = "",
                               const std::string& scene = "Test") {
  const char* bin = VantorBinPath();
  VantorRun r;
  if (!bin) {
    ADD_FAILURE() << "VANTOR_BIN is not set (run through ctest)";
    return r;
  }
  TempFolder dir("vantor-out");
  // Each run keeps its stored settings to itself unless the caller names a data folder.
  std::string data =
      extra.find("--data-dir") == std::string::npos ? " --data-dir '" + (dir / "data").string() + "'" : "";
  std::string cmd = "'" + std::string(bin) + "' --headless --script '" + script.string() + "' --scene " + scene +
                    " --content '" VANTOR_SOURCE_DIR "/content'" + data + " " + extra + " >'" + (dir / "out").string() +
                    "' 2>'" + (dir / "err").string() + "'";
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadAll(dir / "err");
  std::istringstream out(ReadAll(dir / "out"));
  for (std::string line; std::getline(out, line);) {
    r.lines.push_back(line);
    auto j = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
    r.events.push_back(j);
  }
  return r;
}

// Runs the binary on a script given as text.
inline VantorRun RunVantor(const std::string& script, const std::string& extra = "",
                           const std::string& scene = "Test") {
  TempFolder dir("vantor-run");
  dir.Put("script.txt", script);
  return RunVantorFile(dir / "script.txt", extra, scene);
}

}  // namespace vt::testing
