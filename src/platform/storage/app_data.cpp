// The app data folder: where it is, and reads and atomic writes of its files.
#include "platform/storage/app_data.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/settings_store.h"

namespace vt {

AppData& AppData::Get() { return World::Get().Service<StorageService>().appData; }

std::string AppData::DefaultFolder() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (std::filesystem::path(xdg) / "vantor").string();
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return (std::filesystem::path(home) / ".local" / "share" / "vantor").string();
  return "";
}

void AppData::SetFolder(std::string dir) {
  folder_ = std::move(dir);
  resolved_ = !folder_.empty();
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

bool AppData::Exists(const std::string& name) {
  if (memory_.count(name)) return true;
  if (Folder().empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(PathOf(name), ec);
}

storage::ReadResult AppData::Read(const std::string& name, size_t maxBytes) {
  if (auto it = memory_.find(name); it != memory_.end()) {
    storage::ReadResult r;
    r.status = storage::ReadStatus::Ok;
    r.bytes = it->second;
    return r;
  }
  if (Folder().empty()) return {storage::ReadStatus::Missing, {}, "no app data folder"};
  return storage::ReadFileWhole(PathOf(name), maxBytes);
}

bool AppData::Write(const std::string& name, std::string_view bytes) {
  ++writes_;
  std::string why;
  const std::string& dir = Folder();
  bool ok = !dir.empty() && storage::MakeFolders(dir, &why) && storage::WriteFileAtomic(PathOf(name), bytes, &why);
  if (ok) {
    memory_.erase(name);
    return true;
  }
  if (!dir.empty()) WarnOnce(why);
  memory_[name] = std::string(bytes);
  return false;
}

void AppData::WarnOnce(const std::string& why) {
  if (warned_) return;
  warned_ = true;
  Log::Warning("app data folder '" + folder_ + "' cannot be written (" + why +
               "): settings are kept in memory for this run");
}

}  // namespace vt
