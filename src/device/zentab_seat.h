// The completion device's seat beside and in the belt: docking, the push into
// the belt (by hand or while the transformation video plays), the grab switch
// and the seat's geometry. It also answers the belt's questions of
// common/device_seat.h.
#pragma once

#include <cstdint>

#include "common/device_seat.h"
#include "common/types.h"

namespace vantor {

class Zentab;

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
