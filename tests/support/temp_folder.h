// A fresh folder of the test's own under the system's temporary folder (a
// unique name, so tests running in parallel never share one), removed with its
// contents when the test is done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt::testing {

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TempFolder {
 public:
  // `prefix` starts the folder's name, to tell whose a left-over folder was.
  explicit TempFolder(const std::string& prefix = "vantor-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT: a folder is used as its path
  std::string str() const { return path_.string(); }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const { return ReadAll(path_ / name); }
  bool Has(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  // The names of the entries whose name contains `part` (what a write left behind).
  std::vector<std::string> NamesContaining(const std::string& part) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(path_, ec))
      if (e.path().filename().string().find(part) != std::string::npos) names.push_back(e.path().filename());
    return names;
  }
  // Empties the folder and keeps it.
  void Clear() const {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(path_, ec)) std::filesystem::remove_all(e.path(), ec);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vt::testing
