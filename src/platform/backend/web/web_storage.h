// The data folder in the browser. Emscripten's in-memory file system holds the
// folder while the page runs; IndexedDB keeps it between visits, one whole file
// an entry, every save one transaction (a closed tab mid-save leaves the save
// before it). A Web Lock stands for the desktop's "vantor.lock": the first tab
// of the origin holds the folder; another tab reads the files and writes none.
// Where the page has no Web Locks (not a secure context) every tab writes, as on
// a file system without locks, and the log says so once.
// The page calls MountStorage once, before anything reads a stored file.
#pragma once

#include <cstdint>
#include <string>

namespace vt::web {

enum class StorageAccess : int32_t {
  kWriter,    // this tab holds the folder: its changes are saved
  kReadOnly,  // another tab holds it: changes last for this visit only
  kMemory,    // IndexedDB cannot be opened here: the folder starts empty and is not kept
};
const char* StorageAccessName(StorageAccess access);  // "writer", "read-only", "memory"

using StorageReady = void (*)(void* user, StorageAccess access);

// Makes `folder` (e.g. /home/web_user/.local/share/vantor), fills it from
// IndexedDB, asks for the folder's lock, then calls `ready` (once, later, from the
// browser's event loop). From then on AppData asks this tab's lock before its
// first write and saves the folder after each change.
void MountStorage(const std::string& folder, StorageReady ready, void* user);

// Saves the folder's changes to IndexedDB (AppData calls it after a write or a
// rename). A save asked for while one is under way follows it. A failed save
// (a full quota among others) logs one line until a save succeeds again; the
// files stay in memory and the toy goes on.
void SaveStorage();

struct StorageStats {
  int saves = 0;      // saves finished
  int failures = 0;   // saves that failed
  bool busy = false;  // a save is under way or waiting
};
StorageStats StorageStatsNow();

}  // namespace vt::web
