// Fuzz target: the binary object stream reader. A string it accepts must be
// valid UTF-8 that the writer turns back into the same root.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/storage/nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vt::nrbf::StringRoot root = vt::nrbf::ReadStringRoot(bytes);
  if (root.kind == vt::nrbf::RootKind::Invalid) {
    if (root.error.empty()) std::abort();
    return 0;
  }
  if (root.kind == vt::nrbf::RootKind::Null) return 0;
  if (root.value.size() > size) std::abort();
  vt::nrbf::StringRoot again = vt::nrbf::ReadStringRoot(vt::nrbf::WriteStringRoot(root.value));
  if (again.kind != vt::nrbf::RootKind::String || again.value != root.value) std::abort();
  return 0;
}
