// What every fuzz target of the engine and toy shares: headless drivers, a log
// that stays quiet (a line that reports a fault no type check foresaw is a
// finding and stops the run), and a private content folder to write inputs to.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/resources/resources.h"

namespace vantor_fuzz {

namespace fs = std::filesystem;

// The loaders' last-resort line opens with the file the target handed them,
// then the marker: an input that merely contains the marker's words (echoed
// in an ordinary message) is no finding.
inline const char* const kTargetFiles[] = {"Scenes/Fuzz.json", "Prefabs/Fuzz/A.json", "Prefabs/Fuzz/B.json",
                                           "animation clip Anim/Fuzz/Clip"};

inline bool IsUnforeseenFault(const std::string& text) {
  for (const char* f : kTargetFiles)
    if (text.rfind(std::string(f) + ": " + vt::kUnreadableData + " (", 0) == 0) return true;
  return false;
}

inline void QuietLog() {
  vt::Log::ClearSinks();
  vt::Log::AddSink([](vt::LogLevel, const std::string& text) {
    if (IsUnforeseenFault(text)) {
      std::fprintf(stderr, "fuzz: a loader met a fault no check foresaw: %s\n", text.c_str());
      std::abort();
    }
  });
}

// This process's own folder under the temporary folder, removed at exit.
inline fs::path RunFolderPath() { return fs::temp_directory_path() / ("vantor_fuzz_" + std::to_string(getpid())); }
inline const fs::path& RunFolder() {
  static const fs::path dir = [] {
    fs::remove_all(RunFolderPath());
    // Made afresh: by the time this runs, the static itself is destroyed.
    std::atexit([] {
      std::error_code e;
      fs::remove_all(RunFolderPath(), e);
    });
    return RunFolderPath();
  }();
  return dir;
}

// A content folder in the run's folder, holding a copy of the repository's
// data files (JSON only: pictures and sounds stay out and are reported
// missing, which costs nothing). Made once.
inline const fs::path& ContentCopy() {
  static const fs::path dir = [] {
    fs::path d = RunFolder() / "content";
    fs::path src = fs::path(VANTOR_SOURCE_DIR) / "content";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file() || it->path().extension() != ".json") continue;
      fs::path to = d / fs::relative(it->path(), src);
      fs::create_directories(to.parent_path());
      fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing);
    }
    fs::create_directories(d / "Prefabs/Fuzz");
    fs::create_directories(d / "Anim/Fuzz");
    fs::create_directories(d / "Scenes");
    return d;
  }();
  return dir;
}

// Points the current world at the copy: every world starts at the content
// beside the program, and the root cannot be set before a world exists.
inline void UseContentCopy() { vt::Resources::SetRoot(ContentCopy().string()); }

inline void WriteFile(const fs::path& p, const uint8_t* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void Init() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // What fuzzed scenes store (sizes, volume, the background) goes to the run's
  // folder: every world's default data folder is $XDG_DATA_HOME/vantor.
  setenv("XDG_DATA_HOME", (RunFolder() / "data").c_str(), 1);
  QuietLog();
  ContentCopy();
}

}  // namespace vantor_fuzz
