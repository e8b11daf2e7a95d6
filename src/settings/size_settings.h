// The sizes of the two resizable objects as kept in "sizesettings.json":
// a compact JSON object {"sizeA":1.0,"sizeB":2.5}, members in that order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/types.h"
#include "platform/core/codec.h"

namespace vantor {

struct SizeSettings {
  float sizeA = 0;
  float sizeB = 0;

  static void Fields(RecordFields<SizeSettings>& f) {
    f.Field("sizeA", &SizeSettings::sizeA).Field("sizeB", &SizeSettings::sizeB);
  }
};

// The file's text; none when a size is not a finite number (it could not be read back).
std::optional<std::string> WriteSizeSettings(const SizeSettings& s);

// Any JSON object is accepted: a member that is absent, or a number too large
// to be finite, reads as 0; other members are ignored. False with `error` set
// when the text is not a JSON object or a size is not a number.
bool ReadSizeSettings(std::string_view text, SizeSettings& out, std::string& error);

}  // namespace vantor
