// The completion device's seat beside and in the belt: docking, the push into
// the belt (by hand or while the transformation video plays), the grab switch
// and the seat's geometry; and the little the belt asks of the device, without
// the device's whole class.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "platform/core/codec.h"

namespace vantor {

class Zentab;

// The device sits in the belt; no device counts as not.
bool IsInBelt(const Ref<Zentab>& device);
// The device is on screen and not yet transformed: the belt's card slot is its own.
bool OwnsBelt(const Ref<Zentab>& device);

class ZentabSeat {
 public:
  explicit ZentabSeat(Zentab& z) : z_(z) {}
  ZentabSeat(const ZentabSeat&) = delete;
  ZentabSeat& operator=(const ZentabSeat&) = delete;

  // A showing begins or ends: a tween callback left by an earlier one finds a
  // newer number and does nothing.
  void NewShowing() { ++showing_; }
  // Undocked, in front of the hero at its own size, with no move under way.
  void Rest();
  // Out of the belt on closing: the belt's body back in place, no grab.
  void LeaveBelt();

  void ChangeSize();
  void ReadyToPut();
  void InBelt();
  void InBeltAnimate();
  void VideoInBelt();

  // The device's own body is held (taken to be pushed into the belt).
  void Hold(bool held) { held_ = held; }
  bool Held() const { return held_; }
  bool Docked() const;
  void SetGrabbable(bool on);
  // The small belt picture gives way to the device and the completed form.
  void HideSmallBelt();

 private:
  Zentab& z_;
  uint32_t showing_ = 0;
  bool held_ = false;

  void OpenBelt();
};

}  // namespace vantor

// The belt's scene reference to the device reads and writes through the
// device's own code, so the belt needs no more of the device than this header.
template <>
struct vt::Codec<vt::Ref<vantor::Zentab>> {
  static void Read(const json& j, Ref<vantor::Zentab>& v, LoadContext& c);
  static json Write(const Ref<vantor::Zentab>& v, SaveContext& c);
};
