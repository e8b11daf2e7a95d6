// Writing and reading "sizesettings.json".
#include "settings/size_settings.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/float_text.h"

namespace vantor {

using namespace vt;

namespace {

// Shortest digits that read back as the same float, always with a point.
void PutFloat(std::string& out, float v) {
  const std::string s = FloatText(v);
  out += s;
  if (s.find_first_of(".e") == std::string::npos) out += ".0";
}

}  // namespace

std::optional<std::string> WriteSizeSettings(const SizeSettings& s) {
  if (!std::isfinite(s.sizeA) || !std::isfinite(s.sizeB)) return std::nullopt;
  std::string out = "{\"sizeA\":";
  PutFloat(out, s.sizeA);
  out += ",\"sizeB\":";
  PutFloat(out, s.sizeB);
  out += '}';
  return out;
}

bool ReadSizeSettings(std::string_view text, SizeSettings& out, std::string& error) {
  out = {};
  auto j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "not JSON";
    return false;
  }
  if (!j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  for (auto [name, field] : {std::pair{"sizeA", &SizeSettings::sizeA}, std::pair{"sizeB", &SizeSettings::sizeB}}) {
    auto it = j.find(name);
    if (it == j.end()) continue;
    if (!it->is_number()) {
      error = std::string("\"") + name + "\" is not a number";
      return false;
    }
    double d = it->get<double>();
    if (!std::isfinite(d)) continue;  // reads as absent
    // A finite number beyond the float range keeps its sign and clamps later.
    constexpr double kMax = std::numeric_limits<float>::max();
    out.*field = static_cast<float>(d > kMax ? kMax : d < -kMax ? -kMax : d);
  }
  return true;
}

}  // namespace vantor
