// The handle table behind Ref.
#include "platform/core/ref.h"

namespace vt {

std::vector<HandleTable::Slot>& HandleTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 is the null handle
  return s;
}

std::vector<uint32_t>& HandleTable::freeList() {
  static std::vector<uint32_t> f;
  return f;
}

uint32_t HandleTable::Acquire(Handled* p) {
  auto& s = slots();
  auto& f = freeList();
  uint32_t i;
  if (!f.empty()) {
    i = f.back();
    f.pop_back();
  } else {
    i = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[i].ptr = p;
  return i;
}

void HandleTable::Release(uint32_t index) {
  auto& s = slots()[index];
  s.ptr = nullptr;
  ++s.gen;
  if (s.gen == 0) s.gen = 1;
  freeList().push_back(index);
}

}  // namespace vt
