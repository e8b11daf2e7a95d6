#include "belt/card_initer.h"

#include "belt/vantor_driver.h"
#include "common/device_seat.h"
#include "common/ui_manager.h"
#include "platform/core/component_log.h"
#include "platform/core/registry.h"
#include "platform/resources/scene_io.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

void CardIniter::InitCard() {
  VantorDriver* d = VantorDriver::instance.get();
  // While the device is on screen and not yet transformed it owns the belt.
  if (!d || !OwnsBelt(d->zentab)) {
    if (SoundManager* s = SoundManager::instance.get()) s->PlaySound("Audio/VantorDriver/choose", 1);
    GameObject* pos = d ? d->CardPos.get() : nullptr;
    if (!pos) {
      ComponentLog::Warning(*this, "no belt card position (set VantorDriver.CardPos in the scene); no card created");
    } else if (GameObject* card = Instantiate("Prefabs/Card/" + name(), &pos->transform())) {
      card->SetName(name());
    }
  }
  if (UIManager* ui = UIManager::instance.get())
    if (GameObject* panel = ui->tessilPanel.get()) panel->SetActive(false);
}

void CardIniter::Register(TypeBuilder<CardIniter>& t) { t.Method("InitCard", &CardIniter::InitCard); }

VT_REGISTER_COMPONENT(CardIniter);

}  // namespace vantor
