// The app data folder: where the toy keeps its few files between launches.
// On Linux $XDG_DATA_HOME/vantor, else ~/.local/share/vantor; the runner's
// --data-dir replaces it. Every write replaces its file atomically, on a
// writer thread: flushing a file to the disk takes milliseconds that a slider
// drag must not wait for (the headless runner, and a build without threads,
// VANTOR_NO_THREADS, write where they ask instead).
// Reads see the newest content, written or not yet.
// When a file cannot be written (read-only folder, disk full, a directory in
// its place) the toy keeps its new content in memory for the rest of the run
// and says so once for that file.
//
// One instance at a time writes a folder: the first to use it (any read or
// write; the folder is made then) holds an advisory lock on "vantor.lock" in
// it until it quits or moves to another folder. Another instance started on the same folder reads every stored file
// but writes none, keeping its changes in memory, and says so in one line.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/storage/atomic_file.h"

namespace vt {

class AppData {
 public:
  static constexpr const char* kLockFileName = "vantor.lock";
  // Damaged files kept aside per stored file (NAME.bad, NAME.bad.1 ... NAME.bad.9).
  static constexpr int kBadCopies = 10;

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
  // could be updated, or when the content is refused: one larger than
  // `maxBytes`, what a later Read of the file accepts, is never written (the
  // log says so once a file and the previous content stays).
  bool Write(const std::string& name, std::string_view bytes, size_t maxBytes);
  // The same, handed to the writer thread; a newer content for the same file
  // replaces one not yet written.
  void WriteSoon(const std::string& name, std::string_view bytes, size_t maxBytes);
  // Writes wait for the disk where they are asked, on the calling thread (the
  // headless runner: a failure is logged in the frame that asked for the write).
  void SetSynchronous(bool on);
  // Moves a stored file that was read and found damaged aside (see
  // storage::KeepAside); the name it now has, or "" when it stays where it is
  // (this instance writes nothing, or the rename failed; `why` says which).
  std::string KeepAside(const std::string& name, std::string& why);
  // Waits for every write handed over, then reports failures.
  void Flush();
  // Main thread, once a frame: reports finished writes (a failure, once, in the log).
  void Pump();

  // True once a write has failed in this run (the log has said so).
  bool inMemoryOnly() const { return failed_; }
  // True when another instance holds the folder: nothing is written to it.
  bool readOnly();
  // Writes asked for (each Write and WriteSoon counts).
  int writes() const { return writes_; }

#ifdef __EMSCRIPTEN__
  // The browser's stand-ins for the lock file and the disk: whether this tab holds
  // the folder (a Web Lock taken before the first read), and what keeps the
  // folder after a file in it changed (see backend/web/web_storage.h).
  struct BrowserHooks {
    bool (*holdsFolder)() = nullptr;
    void (*changed)() = nullptr;
  };
  static void SetBrowserHooks(BrowserHooks hooks);
#endif

 private:
  struct Job {
    std::string name, path, folder, bytes;
  };
  struct Result {
    std::string name, bytes, why;
    bool ok;
  };
  enum class Access { Unopened, Writer, ReadOnly, NoFolder };
  // Takes the folder's lock on first use (main thread).
  void Open();
  void Unlock();
  bool Enqueue(const std::string& name, std::string_view bytes, size_t maxBytes);
  Result Perform(Job& job);
  void Run();
  // The newest content handed over and not yet reported, if any (lock held).
  const std::string* Pending(const std::string& name) const;

  std::string folder_;
  bool resolved_ = false;
  Access access_ = Access::Unopened;
  int lockFd_ = -1;
  bool synchronous_ = false;
  bool failed_ = false;
  int writes_ = 0;
  std::map<std::string, std::string> memory_;  // files whose last write failed or never went to the disk
  std::set<std::string> warned_, refused_;     // files the log has named for a failed or a refused write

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
