// The persistent settings store: named integers and floats kept in
// "settings.json" in the app data folder. Changes are written at the store's
// own time (within a second, never every frame) or at once with Save(), and
// always at a clean quit.
//
// A file that was read and is not a JSON object is kept aside (settings.json.bad)
// and the store starts empty. One that exists but could not be read at all (a
// directory, too large, no permission) is not known to be bad: the store starts
// empty and leaves it as it is until a setting changes. Values the toy stores
// at start for keys it did not find are its defaults, not changes; a new value
// for a key already in the store, a deleted key or a Save() is one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/storage/app_data.h"

namespace vt {

class SettingsStore {
 public:
  using Value = std::variant<int32_t, float>;
  using Values = std::map<std::string, Value>;

  static constexpr const char* kFileName = "settings.json";
  static constexpr size_t kMaxFileBytes = 1 << 20;
  // A change is written at the first tick at least this long after it.
  static constexpr double kWriteDelay = 0.5;

  // The current world's store (see StorageService).
  static SettingsStore& Get();

  explicit SettingsStore(AppData& data) : data_(data) {}

  bool HasKey(const std::string& key);
  // The stored value, or `fallback` when the key is absent or holds the other kind
  // (an integer read as a float is converted).
  int32_t GetInt(const std::string& key, int32_t fallback = 0);
  float GetFloat(const std::string& key, float fallback = 0);
  void SetInt(const std::string& key, int32_t v);
  // A non-finite value is refused with one log line: it could not be stored.
  void SetFloat(const std::string& key, float v);
  void DeleteKey(const std::string& key);

  // Writes now if anything changed since the last write.
  void Save();
  // The clean quit's write: as Save(), except that a file left as it is (see
  // above) stays so unless a setting changed.
  void SaveAtQuit();
  // Called once a frame with the platform time: writes changes kWriteDelay old.
  void Tick(double now);
  bool dirty() const { return dirty_; }

  // The file's text for a set of values: a compact JSON object, keys sorted,
  // floats always with a decimal point or exponent so they read back as floats.
  static std::string Serialize(const Values& v);
  // Parses the file's text. False when it is not a JSON object; entries that
  // are not finite numbers in range are dropped, each with a line in `problems`.
  static bool Parse(std::string_view text, Values& out, std::vector<std::string>& problems);

 private:
  void Load();
  // `change`: a value the user changed (see above), not a default stored at start.
  void Touch(bool change);
  // May the store's own time (or the quit) write now?
  bool MayWrite() const { return !keepFile_ || changed_; }
  void MarkWritten();

  AppData& data_;
  Values values_;
  bool loaded_ = false;
  bool dirty_ = false;
  double dirtySince_ = -1;
  bool keepFile_ = false;  // the file could not be read: written only after a change
  bool changed_ = false;
};

// Owns the app data folder and the store for one world, and ticks the store.
struct StorageService {
  StorageService();
  ~StorageService();  // the clean-quit write
  AppData appData;
  SettingsStore store{appData};
};

}  // namespace vt
