// Component-prefixed log lines.
#include "platform/core/component_log.h"

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace vt {

std::string ComponentLog::Who(const Component& c) {
  std::string type = c.type() ? c.type()->name : std::string("Component");
  const GameObject* o = c.gameObject();
  if (!o) return type + " (not in the scene)";
  std::string path = o->Path();
  return type + " '" + (path.empty() ? o->name() : path) + "'";
}

void ComponentLog::Write(LogLevel level, const Component& c, const std::string& text) {
  Log::Write(level, Who(c) + ": " + text);
}

bool ComponentLog::Check(const Component& c, bool ok, const std::string& text) {
  if (!ok) Warning(c, text);
  return ok;
}

}  // namespace vt
