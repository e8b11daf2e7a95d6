// The engine's name for a JSON value, without the whole JSON library: for
// headers that only pass values along (the full one is load_context.h).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace vt {

using json = nlohmann::json;

}  // namespace vt
