// Log lines about one component, each opening with the component's type and
// its object's path ("VantorCard 'Belt/CardPos/Card1': ..."), so a reader
// knows where to look; the text after it says what is wrong and what to set.
#pragma once

#include <string>

#include "platform/core/log.h"

namespace vt {

class Component;

class ComponentLog {
 public:
  // "Type 'Path/To/Object'"; "Type (not in the scene)" for a detached component.
  static std::string Who(const Component& c);

  static void Warning(const Component& c, const std::string& text) { Write(LogLevel::Warning, c, text); }
  static void Error(const Component& c, const std::string& text) { Write(LogLevel::Error, c, text); }
  static void Write(LogLevel level, const Component& c, const std::string& text);

  // Returns `ok`; when false, logs "Who: text" as a warning. For checks whose
  // failure the component survives: `text` says what is missing and the fix.
  static bool Check(const Component& c, bool ok, const std::string& text);
};

}  // namespace vt
