// The interface registry: the card-case panel and icon, reached by every part.
#pragma once

#include "common/types.h"

namespace vantor {

class UIManager : public Component {
 public:
  static inline Ref<UIManager> instance;
  Ref<GameObject> tessilPanel;  // the card-case panel; the chooser hides it after a pick
  Ref<GameObject> tessilIcon;   // the card-case icon; shown while the belt is open
  bool isUI = false;            // scene flag kept for data; nothing reads it

  void Awake() override { instance = Ref<UIManager>(this); }
  // The card-case icon opens and closes the panel.
  void TogglePanel();
  // Shows or hides the card-case icon of the live registry, if there is one.
  static void ShowIcon(bool on);

  static void Register(TypeBuilder<UIManager>& t);
};

}  // namespace vantor
