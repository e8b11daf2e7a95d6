// The interface registry: the card-case panel and icon, reached by every part.
#pragma once

#include "common/types.h"

namespace vantor {

class UIManager : public Component {
 public:
  static inline Ref<UIManager> instance;
  Ref<GameObject> tessilPanel;
  Ref<GameObject> tessilIcon;
  bool isUI = false;

  void Awake() override { instance = Ref<UIManager>(this); }
  // The card-case icon opens and closes the panel.
  void TogglePanel();

  static void Register(TypeBuilder<UIManager>& t);
};

}  // namespace vantor
