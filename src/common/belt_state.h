// What the rest of the toy asks of the belt, without the belt controller's
// header: its closed and device-locked states, the character on screen, the
// post-processing volume and the attack mode the final-attack video reads.
// With no belt in the scene every query answers "no" (or none).
#pragma once

#include "common/types.h"

namespace vantor::belt {

// The belt is closed (false with no belt).
bool IsClosed();
// The device sits in the belt, so the belt's sides hold still.
bool DeviceInBelt();
// The device stands at full size in front of the hero, covering him.
bool DeviceInFront();
// The character on screen; its object name is its identity.
GameObject* CurChar();
// The scene's post-processing volume the belt holds.
PostVolume* Volume();
// The attack mode left by the last attack card (None with no belt).
VantorState AttackMode();
void SetAttackMode(VantorState s);

}  // namespace vantor::belt
