// Fuzz target: the settings store's file reader. Whatever it accepts must
// write back to text that reads as the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/storage/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vt::SettingsStore::Values values, again;
  std::vector<std::string> problems;
  if (!vt::SettingsStore::Parse(text, values, problems)) return 0;
  std::string written = vt::SettingsStore::Serialize(values);
  problems.clear();
  if (!vt::SettingsStore::Parse(written, again, problems) || !problems.empty() || again != values) std::abort();
  if (vt::SettingsStore::Serialize(again) != written) std::abort();
  return 0;
}
