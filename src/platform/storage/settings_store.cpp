// The settings store: values in memory, the JSON file behind them, and when it is written.
#include "platform/storage/settings_store.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace vt {

// Keeps named integers and floats in memory and mirrors them in a JSON file. The getters, setters
// and DeleteKey() first run Load(), which reads the file once; edits then go through Touch(),
// which marks the store dirty and notes real changes. Tick() writes after a delay, Save() at once.
// keepFile_ and changed_ together hold back the timed and quit writes, so defaults alone do not
// replace a file that could not be read.
SettingsStore& SettingsStore::Get() { return World::Get().Service<StorageService>().store; }

// ---------------------------------------------------------------- format

std::string SettingsStore::Serialize(const Values& values) {
  // Written by hand so that the number's kind survives: int 1 and float 2 under a and b give
  // {"a":1,"b":2.0}.
  std::string out = "{";
  bool first = true;
  for (auto& [key, v] : values) {
    if (!first) out += ',';
    first = false;
    // The replace handler swaps invalid UTF-8 in a key for the replacement character; the default
    // handler would throw.
    out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ':';
    // An int32_t needs at most 11 characters, so to_chars cannot run out of room and its error
    // code is not checked.
    char buf[32];
    if (auto* i = std::get_if<int32_t>(&v)) {
      auto r = std::to_chars(buf, buf + sizeof buf, *i);
      out.append(buf, r.ptr);
    } else {
      const std::string num = FloatText(std::get<float>(v));
      out += num;
      // Shortest digits round-trip the float; the point keeps it a float on reading.
      if (num.find_first_of(".e") == std::string::npos) out += ".0";
    }
  }
  out += '}';
  return out;
}

bool SettingsStore::Parse(std::string_view text, Values& out, std::vector<std::string>& problems) {
  out.clear();
  // With exceptions off, malformed or empty text comes back as a discarded value, tested on the
  // next line.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    // Unsigned values are compared as uint64_t, since 2^63 read as int64_t would turn negative.
    // 2147483647 is kept, 2147483648 is reported.
    if (v.is_number_integer()) {
      // Both signed and unsigned JSON integers land here.
      bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                                         : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                               v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
      if (fits) {
        out[it.key()] = static_cast<int32_t>(v.get<int64_t>());
        continue;
      }
      problems.push_back("'" + it.key() + "' is an integer out of range");
    } else if (v.is_number_float()) {
      // Below this a double rounds to a finite float (FLT_MAX plus half its last step).
      constexpr double kFloatLimit = double(std::numeric_limits<float>::max()) + 0x1p103;
      double d = v.get<double>();
      // Checked while still a double, because narrowing a value outside the float range is
      // undefined. 1e39 is reported.
      if (std::isfinite(d) && std::fabs(d) < kFloatLimit) {
        out[it.key()] = static_cast<float>(d);
        continue;
      }
      problems.push_back("'" + it.key() + "' is not a finite float");
    } else {
      problems.push_back("'" + it.key() + "' is not a number");
    }
  }
  // True even if entries were dropped: the text was an object, and `problems` holds the rest.
  return true;
}

// ---------------------------------------------------------------- values

void SettingsStore::Load() {
  if (loaded_) return;
  // Set before the read, so a failed read is not repeated, or logged again, by the next access.
  loaded_ = true;
  auto r = data_.Read(kFileName, kMaxFileBytes);
  // keepFile_ stays false here: with no file to protect, defaults may be written.
  if (r.status == storage::ReadStatus::Missing) return;
  const std::string name = kFileName;
  std::vector<std::string> problems;
  if (r.status != storage::ReadStatus::Ok) {
    keepFile_ = true;
    Log::Warning("settings store: " + name + " " + r.error +
                 "; starting with no stored values, the file is left as it is until a setting changes");
    return;
  }
  if (!Parse(r.bytes, values_, problems)) {
    values_.clear();
    // Read and found damaged: kept aside rather than overwritten by the next save.
    std::string why;
    const std::string keptAs = data_.KeepAside(name, why);
    // An empty name means the damaged file is still in place and needs guarding; once it is moved,
    // the name is free for new writes.
    keepFile_ = keptAs.empty();
    Log::Warning("settings store: " + name + " is not a JSON object; starting with no stored values, " +
                 (keptAs.empty()
                      ? "the file is left as it is until a setting changes (it cannot be kept aside: " + why + ")"
                      : "the old file is kept as " + keptAs));
    return;
  }
  if (!problems.empty()) {
    std::string all;
    for (auto& p : problems) all += (all.empty() ? "" : "; ") + p;
    Log::Warning("settings store: " + name + ": ignored " + all);
  }
}

bool SettingsStore::HasKey(const std::string& key) {
  Load();
  return values_.count(key) != 0;
}

int32_t SettingsStore::GetInt(const std::string& key, int32_t fallback) {
  Load();
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
  // A stored float is not truncated to an integer; the caller gets the fallback.
  return fallback;
}

float SettingsStore::GetFloat(const std::string& key, float fallback) {
  Load();
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return static_cast<float>(std::get<int32_t>(it->second));
}

void SettingsStore::Touch(bool change) {
  dirty_ = true;  // the next tick stamps the time of the first unsaved change
  // Sticky: a default stored after a real change must not hide that change from MayWrite().
  changed_ |= change;
}

void SettingsStore::SetInt(const std::string& key, int32_t v) {
  Load();
  auto it = values_.find(key);
  // The variant compares kind as well as value, so int 1 over float 1.0 counts as a change.
  // Setting an equal value again causes no write.
  if (it != values_.end() && it->second == Value(v)) return;
  // Taken before the assignment below, after which the key would exist in either case.
  bool change = it != values_.end();
  values_[key] = v;
  Touch(change);
}

void SettingsStore::SetFloat(const std::string& key, float v) {
  Load();
  // JSON has no form for NaN or infinity, and NaN would never equal the stored value in the check
  // below.
  if (!std::isfinite(v)) {
    Log::Warning("settings store: '" + key + "' not stored, the value is not a finite number");
    return;
  }
  auto it = values_.find(key);
  if (it != values_.end() && it->second == Value(v)) return;
  bool change = it != values_.end();
  values_[key] = v;
  Touch(change);
}

void SettingsStore::DeleteKey(const std::string& key) {
  Load();
  if (values_.erase(key)) Touch(true);
}

void SettingsStore::MarkWritten() {
  dirty_ = false;
  // Negative means not stamped, so the next edit starts a fresh delay.
  dirtySince_ = -1;
  keepFile_ = false;  // from now on the file is this store's own
}

void SettingsStore::Save() {
  // MayWrite() is not asked here: an explicit save with unsaved values replaces even a file that
  // was being kept.
  if (!dirty_) return;
  MarkWritten();
  data_.Write(kFileName, Serialize(values_), kMaxFileBytes);
}

void SettingsStore::SaveAtQuit() {
  if (MayWrite()) Save();
}

void SettingsStore::Tick(double now) {
  // Comes before the early returns so that it runs on every tick, also when nothing is dirty.
  data_.Pump();
  if (!dirty_ || !MayWrite()) return;
  // Later edits do not move the stamp, so a value set every frame still gets written. Stamped at
  // 10.0, the write comes at the first tick from 10.5 on.
  if (dirtySince_ < 0) dirtySince_ = now;
  // The small tolerance keeps rounding in the subtraction from delaying a due write by another
  // frame.
  if (now - dirtySince_ + 1e-9 < kWriteDelay) return;
  // The store's own time: handed to the writer, the frame does not wait for the disk.
  MarkWritten();
  data_.WriteSoon(kFileName, Serialize(values_), kMaxFileBytes);
}

// ---------------------------------------------------------------- service

StorageService::StorageService() {
  // The lambda holds a raw `this`, so the service must stay at its address while the phase can
  // run.
  World::Get().AddPhase(FramePhase::Render, [this](float) { store.Tick(World::Get().time()); });
}

// The destructor body runs before the members go, so appData, which the store refers to, is still
// alive for this write.
StorageService::~StorageService() { store.SaveAtQuit(); }

}  // namespace vt
