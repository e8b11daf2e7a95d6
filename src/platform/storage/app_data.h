// The app data folder: where the toy keeps its few files between launches.
// On Linux $XDG_DATA_HOME/vantor, else ~/.local/share/vantor; the runner's
// --data-dir replaces it. Every write replaces its file atomically. When the
// folder cannot be written (read-only, missing, disk full) the toy keeps the
// file's new content in memory for the rest of the run and says so once.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/storage/atomic_file.h"

namespace vt {

class AppData {
 public:
  // The current world's folder (see StorageService).
  static AppData& Get();

  // The platform's per-user folder; "" when neither variable gives one.
  static std::string DefaultFolder();

  // Replaces the folder (the runner's --data-dir). "" goes back to the default.
  void SetFolder(std::string dir);
  const std::string& Folder();

  // The folder joined with a file name.
  std::string PathOf(const std::string& name);

  bool Exists(const std::string& name);
  // Whole file, refusing one larger than `maxBytes`; content kept in memory
  // after a failed write wins over the disk.
  storage::ReadResult Read(const std::string& name, size_t maxBytes);
  // Atomic replace; false when only the in-memory copy could be updated.
  bool Write(const std::string& name, std::string_view bytes);

  // True once a write has failed in this run (the log has said so).
  bool inMemoryOnly() const { return warned_; }
  int writes() const { return writes_; }

 private:
  void WarnOnce(const std::string& why);

  std::string folder_;
  bool resolved_ = false;
  bool warned_ = false;
  int writes_ = 0;
  std::map<std::string, std::string> memory_;  // files whose last write failed
};

}  // namespace vt
