// The belt's narrow queries, answered from the belt controller.
#include "common/belt_state.h"

#include "belt/vantor_driver.h"
#include "common/device_seat.h"
#include "platform/render/post_volume.h"

namespace vantor::belt {

namespace {
VantorDriver* Driver() { return VantorDriver::instance.get(); }
}  // namespace

bool IsClosed() {
  VantorDriver* d = Driver();
  return d && d->vantorDriverSState == VantorDriverSState::Close;
}

bool DeviceInBelt() {
  VantorDriver* d = Driver();
  return d && d->DeviceInBelt();
}

bool DeviceInFront() {
  VantorDriver* d = Driver();
  return d && IsInFront(d->zentab);
}

GameObject* CurChar() {
  VantorDriver* d = Driver();
  return d ? d->curChar.get() : nullptr;
}

PostVolume* Volume() {
  VantorDriver* d = Driver();
  return d ? d->volume.get() : nullptr;
}

VantorState AttackMode() {
  VantorDriver* d = Driver();
  return d ? d->vantorState : VantorState::None;
}

void SetAttackMode(VantorState s) {
  if (VantorDriver* d = Driver()) d->vantorState = s;
}

}  // namespace vantor::belt
