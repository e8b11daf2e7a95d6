// An on/off switch: a click flips it, a checkmark object is shown while it is
// on, and onValueChanged hears the new state (a JSON boolean).
#pragma once

#include "platform/ui/selectable.h"

namespace vt {

class Toggle : public Selectable {
 public:
  bool isOn = false;         // the switch's state
  Ref<GameObject> graphic;   // the checkmark, shown while on
  EventList onValueChanged;  // called with the new state on each change

  // Both do nothing when the state is unchanged; only SetIsOn notifies.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Awake() override { ShowGraphic(); }
  void OnEnable() override { ShowGraphic(); }
  void OnPointerClick(const PointerEventData&) override;

  static void Register(TypeBuilder<Toggle>& t);

 private:
  void Set(bool on, bool notify);
  void ShowGraphic();
};

}  // namespace vt
