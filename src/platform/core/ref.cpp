// The handle table behind Ref.
#include "platform/core/ref.h"

namespace vt {

namespace {
// Serials tell tables apart for the life of the process; 0 is "no world".
uint32_t gLastSerial = 0;
}  // namespace

HandleTable::HandleTable() : serial_(++gLastSerial) {
  if (serial_ == 0) serial_ = ++gLastSerial;
}

uint32_t HandleTable::Acquire(Handled* p) {
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[i].ptr = p;
  return i;
}

void HandleTable::Release(uint32_t index) {
  Slot& s = slots_[index];
  s.ptr = nullptr;
  ++s.gen;
  if (s.gen == 0) s.gen = 1;
  free_.push_back(index);
}

}  // namespace vt
