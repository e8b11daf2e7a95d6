// The app data folder: where it is, reads, and atomic writes on a writer thread.
#include "platform/storage/app_data.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/settings_store.h"

namespace vt {

AppData& AppData::Get() { return World::Get().Service<StorageService>().appData; }

AppData::~AppData() {
  Flush();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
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
  folder_ = std::move(dir);
  resolved_ = !folder_.empty();
  memory_.clear();
}

const std::string& AppData::Folder() {
  if (!resolved_) {
    folder_ = DefaultFolder();
    resolved_ = true;
    if (folder_.empty()) WarnOnce("no HOME or XDG_DATA_HOME to put it in");
  }
  return folder_;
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
  {
    std::lock_guard lock(mutex_);
    if (const std::string* p = Pending(name)) return fromMemory(*p);
  }
  if (auto it = memory_.find(name); it != memory_.end()) return fromMemory(it->second);
  if (Folder().empty()) return {storage::ReadStatus::Missing, {}, "no app data folder"};
  return storage::ReadFileWhole(PathOf(name), maxBytes);
}

void AppData::Enqueue(const std::string& name, std::string_view bytes) {
  ++writes_;
  Job job{name, PathOf(name), Folder(), std::string(bytes)};
  {
    std::lock_guard lock(mutex_);
    if (!writer_.joinable()) writer_ = std::thread([this] { Run(); });
    // Only the newest content of a file matters; an older one not yet started goes.
    std::erase_if(queue_, [&](const Job& j) { return j.name == name; });
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void AppData::WriteSoon(const std::string& name, std::string_view bytes) { Enqueue(name, bytes); }

bool AppData::Write(const std::string& name, std::string_view bytes) {
  Enqueue(name, bytes);
  Flush();
  return !memory_.count(name);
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
    } else {
      WarnOnce(r.why);
      memory_[r.name] = std::move(r.bytes);
    }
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
    std::string why;
    bool ok = !current_.folder.empty() && storage::MakeFolders(current_.folder, &why) &&
              storage::WriteFileAtomic(current_.path, current_.bytes, &why);
    if (current_.folder.empty()) why = "no app data folder";
    lock.lock();
    results_.push_back({current_.name, ok ? std::string() : std::move(current_.bytes), why, ok});
    busy_ = false;
    current_ = {};
    if (queue_.empty()) idle_.notify_all();
  }
}

void AppData::WarnOnce(const std::string& why) {
  if (warned_) return;
  warned_ = true;
  Log::Warning("app data folder '" + folder_ + "' cannot be written (" + why +
               "): settings are kept in memory for this run");
}

}  // namespace vt
