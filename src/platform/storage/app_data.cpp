// The app data folder: where it is, reads, and atomic writes on a writer thread.
#include "platform/storage/app_data.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/settings_store.h"

namespace vt {

namespace {
// A build without threads (VANTOR_NO_THREADS, the web's) writes where it asks,
// as the synchronous mode does.
#ifdef VANTOR_NO_THREADS
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif

#ifdef __EMSCRIPTEN__
AppData::BrowserHooks& Hooks() {
  static AppData::BrowserHooks hooks;
  return hooks;
}
void Changed() {
  if (Hooks().changed) Hooks().changed();
}
#else
void Changed() {}
#endif
}  // namespace

#ifdef __EMSCRIPTEN__
void AppData::SetBrowserHooks(BrowserHooks hooks) { Hooks() = hooks; }
#endif

AppData& AppData::Get() { return World::Get().Service<StorageService>().appData; }

AppData::~AppData() {
  Flush();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  Unlock();
}

std::string AppData::DefaultFolder() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (std::filesystem::path(xdg) / "vantor").string();
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return (std::filesystem::path(home) / ".local" / "share" / "vantor").string();
  return "";
}

void AppData::SetFolder(std::string dir) {
  Flush();  // writes handed over still go to the folder they were meant for
  Unlock();
  folder_ = std::move(dir);
  resolved_ = !folder_.empty();
  memory_.clear();
  warned_.clear();
  refused_.clear();
}

const std::string& AppData::Folder() {
  if (!resolved_) {
    folder_ = DefaultFolder();
    resolved_ = true;
  }
  return folder_;
}

void AppData::Unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing the file releases its lock
  lockFd_ = -1;
  access_ = Access::Unopened;
}

void AppData::Open() {
  if (access_ != Access::Unopened) return;
  const std::string& dir = Folder();
  if (dir.empty()) {
    access_ = Access::NoFolder;
    failed_ = true;
    Log::Warning(
        "app data: no HOME or XDG_DATA_HOME to keep the stored files in; they are kept in memory for this run");
    return;
  }
  // Without a lock file of its own (the folder cannot be made or written) the
  // instance writes as it always did: the writes fail and say why.
  access_ = Access::Writer;
  // The folder is made now for the lock file; a first launch writes into it at once anyway.
  if (!storage::MakeFolders(dir)) return;
#ifdef __EMSCRIPTEN__
  // The page's file system has no locks between tabs; the browser's lock stands in.
  if (!Hooks().holdsFolder || Hooks().holdsFolder()) {
    storage::RemoveStaleTemporaries(dir);
    return;
  }
  access_ = Access::ReadOnly;
  Log::Warning("app data: another tab holds '" + dir +
               "' (vantor.lock); this one reads the stored files and writes none of them, its changes last for "
               "this visit only");
  return;
#endif
  const std::string path = PathOf(kLockFileName);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  // flock: the lock belongs to this open file, so two stores in one process exclude each other too.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    // No other writer can be at work here: temporary files are what a killed write left.
    storage::RemoveStaleTemporaries(dir);
    return;
  }
  const int err = errno;
  ::close(fd);
  if (err != EWOULDBLOCK) return;  // a file system without locks: writes go on as before
  access_ = Access::ReadOnly;
  Log::Warning("app data: another instance holds '" + dir +
               "' (vantor.lock); this one reads the stored files and writes none of them, its changes last for "
               "this run only");
}

bool AppData::readOnly() {
  Open();
  return access_ == Access::ReadOnly;
}

std::string AppData::KeepAside(const std::string& name, std::string& why) {
  Open();
  if (access_ != Access::Writer) {
    why = "this instance writes no stored file";
    return "";
  }
  if (!storage::KeepAside(PathOf(name), kBadCopies, &why)) return "";
  Changed();
  return name + ".bad";
}

std::string AppData::PathOf(const std::string& name) {
  const std::string& dir = Folder();
  if (dir.empty()) return name;
  return (std::filesystem::path(dir) / name).string();
}

const std::string* AppData::Pending(const std::string& name) const {
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
    if (it->name == name) return &it->bytes;
  if (busy_ && current_.name == name) return &current_.bytes;
  // A finished write not yet reported: the disk has it, unless it failed.
  for (auto it = results_.rbegin(); it != results_.rend(); ++it)
    if (it->name == name) return it->ok ? nullptr : &it->bytes;
  return nullptr;
}

bool AppData::Exists(const std::string& name) {
  Open();
  {
    std::lock_guard lock(mutex_);
    if (Pending(name)) return true;
  }
  if (memory_.count(name)) return true;
  if (Folder().empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(PathOf(name), ec);
}

storage::ReadResult AppData::Read(const std::string& name, size_t maxBytes) {
  auto fromMemory = [&](const std::string& bytes) {
    storage::ReadResult r;
    if (bytes.size() > maxBytes) {
      r.status = storage::ReadStatus::TooLarge;
      r.error = "more than " + std::to_string(maxBytes) + " bytes";
    } else {
      r.status = storage::ReadStatus::Ok;
      r.bytes = bytes;
    }
    return r;
  };
  Open();
  {
    std::lock_guard lock(mutex_);
    if (const std::string* p = Pending(name)) return fromMemory(*p);
  }
  if (auto it = memory_.find(name); it != memory_.end()) return fromMemory(it->second);
  if (Folder().empty()) return {storage::ReadStatus::Missing, {}, "does not exist"};
  return storage::ReadFileWhole(PathOf(name), maxBytes);
}

bool AppData::Enqueue(const std::string& name, std::string_view bytes, size_t maxBytes) {
  ++writes_;
  if (bytes.size() > maxBytes) {
    // The next launch would refuse such a file: the one there stays.
    if (refused_.insert(name).second)
      Log::Warning("app data: " + name + " not written: its new content of " + std::to_string(bytes.size()) +
                   " bytes is more than the " + std::to_string(maxBytes) +
                   " it may hold to be read back; the previous file is kept");
    return false;
  }
  Open();
  if (access_ == Access::ReadOnly || access_ == Access::NoFolder) {
    memory_[name] = std::string(bytes);
    return false;
  }
  Job job{name, PathOf(name), Folder(), std::string(bytes)};
  if (synchronous_ || !kWriterThread) {
    Result r = Perform(job);
    {
      std::lock_guard lock(mutex_);
      results_.push_back(std::move(r));
    }
    Pump();
    return true;
  }
  {
    std::lock_guard lock(mutex_);
    if (!writer_.joinable()) writer_ = std::thread([this] { Run(); });
    // Only the newest content of a file matters; an older one not yet started goes.
    std::erase_if(queue_, [&](const Job& j) { return j.name == name; });
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void AppData::WriteSoon(const std::string& name, std::string_view bytes, size_t maxBytes) {
  Enqueue(name, bytes, maxBytes);
}

bool AppData::Write(const std::string& name, std::string_view bytes, size_t maxBytes) {
  if (!Enqueue(name, bytes, maxBytes)) return false;
  Flush();
  return !memory_.count(name);
}

void AppData::SetSynchronous(bool on) {
  Flush();
  synchronous_ = on;
}

void AppData::Flush() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
  }
  Pump();
}

void AppData::Pump() {
  std::vector<Result> done;
  {
    std::lock_guard lock(mutex_);
    if (results_.empty()) return;
    done.swap(results_);
  }
  for (Result& r : done) {
    if (r.ok) {
      memory_.erase(r.name);
      continue;
    }
    failed_ = true;
    if (warned_.insert(r.name).second)
      Log::Warning("app data: " + r.name + " " + r.why + "; its new content is kept in memory for this run");
    memory_[r.name] = std::move(r.bytes);
  }
}

void AppData::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (queue_.empty()) return;  // quitting with nothing left
    current_ = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    Result r = Perform(current_);
    lock.lock();
    results_.push_back(std::move(r));
    busy_ = false;
    current_ = {};
    if (queue_.empty()) idle_.notify_all();
  }
}

AppData::Result AppData::Perform(Job& job) {
  std::string why;
  if (!storage::MakeFolders(job.folder, &why)) {
    why = "cannot be written (its folder cannot be made: " + why + ")";
  } else if (storage::WriteFileAtomic(job.path, job.bytes, &why)) {
    Changed();  // a no-op off the browser, where this may be the writer thread
    return {job.name, {}, {}, true};
  }
  return {job.name, std::move(job.bytes), why, false};
}

}  // namespace vt
