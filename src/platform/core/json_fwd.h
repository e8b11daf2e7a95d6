// The engine's name for a JSON value, without the whole JSON library: enough
// to pass values along by reference. Only the .cpp files that look into or
// build a value include <nlohmann/json.hpp>.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace vt {

using json = nlohmann::json;

}  // namespace vt
