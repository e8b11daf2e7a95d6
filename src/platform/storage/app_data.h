// The app data folder: where the toy keeps its few files between launches.
// On Linux $XDG_DATA_HOME/vantor, else ~/.local/share/vantor; the runner's
// --data-dir replaces it. Every write replaces its file atomically, on a
// writer thread: flushing a file to the disk takes milliseconds that a slider
// drag must not wait for. Reads see the newest content, written or not yet.
// When the folder cannot be written (read-only, missing, disk full) the toy
// keeps the file's new content in memory for the rest of the run and says so once.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/storage/atomic_file.h"

namespace vt {

class AppData {
 public:
  AppData() = default;
  ~AppData();  // finishes every write handed over
  AppData(const AppData&) = delete;
  AppData& operator=(const AppData&) = delete;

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
  // Whole file, refusing one larger than `maxBytes`.
  storage::ReadResult Read(const std::string& name, size_t maxBytes);
  // Atomic replace, done when it returns; false when only the in-memory copy
  // could be updated.
  bool Write(const std::string& name, std::string_view bytes);
  // The same, handed to the writer thread; a newer content for the same file
  // replaces one not yet written.
  void WriteSoon(const std::string& name, std::string_view bytes);
  // Waits for every write handed over, then reports failures.
  void Flush();
  // Main thread, once a frame: reports finished writes (a failure, once, in the log).
  void Pump();

  // True once a write has failed in this run (the log has said so).
  bool inMemoryOnly() const { return warned_; }
  // Writes asked for (each Write and WriteSoon counts).
  int writes() const { return writes_; }

 private:
  struct Job {
    std::string name, path, folder, bytes;
  };
  struct Result {
    std::string name, bytes, why;
    bool ok;
  };
  void WarnOnce(const std::string& why);
  void Enqueue(const std::string& name, std::string_view bytes);
  void Run();
  // The newest content handed over and not yet reported, if any (lock held).
  const std::string* Pending(const std::string& name) const;

  std::string folder_;
  bool resolved_ = false;
  bool warned_ = false;
  int writes_ = 0;
  std::map<std::string, std::string> memory_;  // files whose last write failed

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  bool busy_ = false;
  Job current_;
  std::vector<Result> results_;
  bool quit_ = false;
  std::thread writer_;
};

}  // namespace vt
