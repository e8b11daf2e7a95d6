// Fuzz target: the reader of "sizesettings.json". Accepted sizes are finite
// and write back to a file that reads as the same two floats.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/size_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vantor::SizeSettings s, again;
  std::string error;
  if (!vantor::ReadSizeSettings(text, s, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!std::isfinite(s.sizeA) || !std::isfinite(s.sizeB)) std::abort();
  auto written = vantor::WriteSizeSettings(s);
  if (!written || !vantor::ReadSizeSettings(*written, again, error)) std::abort();
  if (again.sizeA != s.sizeA || again.sizeB != s.sizeB) std::abort();
  return 0;
}
