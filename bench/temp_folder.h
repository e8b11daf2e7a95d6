// The benchmarks' temporary folders: the tests' own TempFolder, and one folder
// for the whole run of the process (stored settings of the scenes they load).
#pragma once

#include <string>

#include "support/temp_folder.h"

namespace vt::bench {

using vt::testing::TempFolder;

// Made at first use, removed with everything in it when the process ends.
inline const std::string& RunFolder() {
  static const TempFolder folder("vantor-bench");
  static const std::string path = folder.str();
  return path;
}

}  // namespace vt::bench
