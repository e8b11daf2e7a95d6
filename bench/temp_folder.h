// A folder of its own under the temporary folder for one benchmark's files
// (stored settings, scripts), removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vt::bench {

struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& prefix = "vantor-bench") {
    std::string t = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(t.data())) path = t;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Empties the folder and keeps it.
  void Clear() const {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(e.path(), ec);
  }
};

// One such folder for the whole run of the process, made at first use.
inline const std::string& RunFolder() {
  static const TempFolder folder;
  static const std::string path = folder.path.string();
  return path;
}

}  // namespace vt::bench
