// The data folder in the browser: the C++ side of web_storage.js.
#include "platform/backend/web/web_storage.h"

#include "platform/core/log.h"
#include "platform/storage/app_data.h"

extern "C" {
// web_storage.js
void vantor_storage_mount(const char* folder, void (*done)(int access, const char* why));
void vantor_storage_save(void (*done)(int ok, const char* why));
int vantor_storage_busy(void);
}

namespace vt::web {

namespace {
// The page's one storage state, reached through S(). The callbacks handed to the script are plain
// C functions with no user pointer, so Saved and Mounted have no other way to find it.
struct State {
  StorageReady ready = nullptr;
  void* user = nullptr;
  // Kept here so that the c_str() passed to the mount call stays valid after MountStorage returns.
  std::string folder;
  StorageAccess access = StorageAccess::kMemory;
  StorageStats stats;
  bool warned = false;  // a failed save has been logged and no save succeeded since
};
State& S() {
  static State s;
  return s;
}

// Without IndexedDB the tab still writes its own in-memory folder.
bool HoldsFolder() { return S().access != StorageAccess::kReadOnly; }

// Failed saves count in both numbers: three finished saves with one failure give saves 3, failures
// 1. Fail, fail, succeed logs one warning and one recovery line.
void Saved(int ok, const char* why) {
  State& s = S();
  ++s.stats.saves;
  if (ok) {
    if (s.warned) Log::Info("app data: saving to the browser's storage works again");
    s.warned = false;
    return;
  }
  ++s.stats.failures;
  if (!s.warned)
    Log::Warning("app data: the browser's storage refused the stored files (" + std::string(why ? why : "unknown") +
                 "); the toy goes on with them in memory and saves again after the next change");
  s.warned = true;
}

// `access` is cast straight to the enum, so the script's numbers must follow its order: 0 writer,
// 1 read-only, 2 memory. The state is set before `ready` runs, so code called from there already
// sees the final access.
void Mounted(int access, const char* why) {
  State& s = S();
  s.access = static_cast<StorageAccess>(access);
  if (s.access == StorageAccess::kMemory)
    Log::Warning("app data: the browser's storage cannot be opened (" + std::string(why ? why : "unknown") +
                 "); the stored files are kept in memory for this visit");
  else if (s.access == StorageAccess::kWriter && why)
    Log::Warning("app data: " + std::string(why) +
                 "; this tab writes the stored files, and a second tab of the page would write them too");
  if (s.ready) s.ready(s.user, s.access);
}
}  // namespace

const char* StorageAccessName(StorageAccess access) {
  switch (access) {
    case StorageAccess::kWriter:
      return "writer";
    case StorageAccess::kReadOnly:
      return "read-only";
    case StorageAccess::kMemory:
      return "memory";
  }
  return "?";
}

void MountStorage(const std::string& folder, StorageReady ready, void* user) {
  State& s = S();
  s.ready = ready;
  s.user = user;
  s.folder = folder;
  // Hooks go in before the mount starts. Until Mounted runs, access is kMemory: HoldsFolder says
  // yes, yet SaveStorage does nothing.
  AppData::SetBrowserHooks({&HoldsFolder, &SaveStorage});
  vantor_storage_mount(s.folder.c_str(), &Mounted);
}

void SaveStorage() {
  if (S().access != StorageAccess::kWriter) return;
  vantor_storage_save(&Saved);
}

// `busy` is asked of the script at each call and set on the copy only.
StorageStats StorageStatsNow() {
  StorageStats st = S().stats;
  st.busy = vantor_storage_busy() != 0;
  return st;
}

}  // namespace vt::web
