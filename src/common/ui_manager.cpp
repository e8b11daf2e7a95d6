// The interface registry.
#include "common/ui_manager.h"
#include "platform/core/registry.h"

namespace vantor {

using namespace vt;

void UIManager::TogglePanel() {
  if (GameObject* p = tessilPanel.get()) p->SetActive(!p->activeSelf());
}

void UIManager::ShowIcon(bool on) {
  if (UIManager* ui = instance.get())
    if (GameObject* icon = ui->tessilIcon.get()) icon->SetActive(on);
}

void UIManager::Register(TypeBuilder<UIManager>& t) {
  t.Field("tessilPanel", &UIManager::tessilPanel)
      .Field("tessilIcon", &UIManager::tessilIcon)
      .Field("isUI", &UIManager::isUI)
      .Method("TogglePanel", &UIManager::TogglePanel);
}

VT_REGISTER_COMPONENT(UIManager);

}  // namespace vantor
