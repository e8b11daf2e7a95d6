// The little the belt asks of the completion device, without the device's
// whole class: whether it sits in the belt, whether the belt's card slot is
// its own, and how the belt's scene reference to it is read and written.
// The device's seat (device/zentab_seat.cpp) answers.
#pragma once

#include "common/types.h"
#include "platform/core/codec.h"

namespace vantor {

class Zentab;

// The device sits in the belt; no device counts as not.
bool IsInBelt(const Ref<Zentab>& device);
// The device is on screen and not yet transformed: the belt's card slot is its own.
bool OwnsBelt(const Ref<Zentab>& device);
// The device stands at full size in front of the hero: shown, neither docked nor in the belt.
bool IsInFront(const Ref<Zentab>& device);

}  // namespace vantor

// The belt's scene reference to the device reads and writes through the
// device's own code, so the belt needs no more of the device than this header.
template <>
struct vt::Codec<vt::Ref<vantor::Zentab>> {
  static void Read(const json& j, Ref<vantor::Zentab>& v, LoadContext& c);
  static void Write(const Ref<vantor::Zentab>& v, json& out, SaveContext& c);
};
