// What readers of scene data share: the error a codec raises, the fix-ups that
// resolve object references once the tree exists, and the data limits.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/json_fwd.h"
#include "platform/core/object.h"

namespace vt {

// Thrown by codecs while reading data; the loader turns it into one message
// naming the file, the object and the field.
struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a loader logs a fault that no type check foresaw (a library exception
// caught at its edge). Never expected: the fuzz targets count it as a finding.
inline constexpr const char* kUnreadableData = "unreadable data";

// References in data are object paths; they are resolved once the whole tree
// exists, so the reader queues fix-ups.
struct LoadContext {
  std::function<GameObject*(const std::string& path)> findObject;
  std::vector<std::function<void()>> fixups;
  std::string where;  // "object 'X', field 'y'", for messages raised by fix-ups
  // Where set (the scene loader), a value a field can do without is reported
  // here as a warning and the field keeps what it held: an enumeration's number
  // it has no value for. Unset (a method's argument, an animated field), the
  // same value is a DataError.
  std::function<void(const std::string&)> warn;
};

// Data never nests deeper than this (lists and records, counted together):
// far above any real scene, and low enough that every walk over a value,
// copies and messages included, stays well inside the stack.
constexpr int kMaxDataDepth = 1000;

// True when `j` nests more than `limit` levels; walks without recursion.
bool DataDeeperThan(const json& j, int limit = kMaxDataDepth);

// A value as a message shows it: numbers, booleans and short strings as
// written, long strings cut, lists and records by their size only.
std::string Preview(const json& j);

struct SaveContext {
  std::function<std::string(const GameObject*)> pathOf;  // null-safe
};

}  // namespace vt
