// The rider wall on the completed hero: which pictures each card takes, the
// order in which the cards flip, and the logo roll call.
#include "device/vantor_k_animate.h"

#include "belt/vantor_driver.h"
#include "device/timeline_clock.h"
#include "device/zentab.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

void VantorKAnimate::K1() {
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* c = d ? d->curChar.get() : nullptr;
  SpriteRenderer* sr = c ? c->GetComponent<SpriteRenderer>() : nullptr;
  if (sr && sr->color.a != 0) Fire(k1, "trigger");
}

void VantorKAnimate::Ani1() {
  VantorDriver* d = VantorDriver::instance.get();
  Zentab* z = d ? d->zentab.get() : nullptr;
  if (z && z->isSuper)
    StartCoroutine(Ani2s("fan1", cardList2));
  else
    StartCoroutine(Ani1s("fan1"));
}

Routine VantorKAnimate::Ani1s(std::string trigger) { return Wall(std::move(trigger), cardList, -1); }

Routine VantorKAnimate::Ani2s(std::string trigger, std::vector<cardContent> list) {
  return Wall(std::move(trigger), std::move(list), -1);
}

Routine VantorKAnimate::AniSames(int index, std::string trigger, std::vector<cardContent> list) {
  return Wall(std::move(trigger), std::move(list), index);
}

Routine VantorKAnimate::Wall(std::string trigger, std::vector<cardContent> list, int sameIndex) {
  TimelineClock clock;
  for (int visit = 0; visit < 9; ++visit) {
    if (visit > 0) co_await clock.At(visit * kGap);
    int slot = kSlotOrder[visit];
    Fun1(slot, sameIndex >= 0 ? sameIndex : kEntryFor[slot], trigger, list);
  }
}

void VantorKAnimate::Fun1(int target, int index, const std::string& trigger, const std::vector<cardContent>& list) {
  if (target < 0 || target >= static_cast<int>(riderList.size())) {
    Log::Warning("VantorKAnimate '" + name() + "': no wall card " + std::to_string(target) + "; skipped");
    return;
  }
  if (index < 0 || index >= static_cast<int>(list.size())) {
    Log::Warning("VantorKAnimate '" + name() + "': no picture entry " + std::to_string(index) + " for wall card " +
                 std::to_string(target) + "; skipped");
    return;
  }
  VantorKCard* card = riderList[target].get();
  if (!card) return;
  card->zheng = list[index].Zheng;
  card->fan = list[index].Fan;
  Fire(card->animator, trigger);
}

void VantorKAnimate::Fun1(int target, const std::string& trigger, const std::vector<cardContent>& list) {
  Fun1(target, target, trigger, list);
}

Routine VantorKAnimate::ToFlashLogo() {
  TimelineClock clock;
  co_await clock.At(2.617);
  auto flash = [this](int slot) {
    if (slot < static_cast<int>(riderList.size()))
      if (VantorKCard* c = riderList[slot].get()) Fire(c->animator, "flashlogo");
  };
  double t = 2.617;
  for (int slot : kLogoOrder) {
    flash(slot);
    SoundManager::Play("Audio/Zentab/flashlogo1");
    t += kLogoGap;
    co_await clock.At(t);
  }
  flash(8);
  SoundManager::Play("Audio/Zentab/flashlogoEnd");
  Fire(allLogo, "alllogo");
  co_await clock.At(t + 2.785);
  FlashEye();
  FlashLight();
}

void VantorKAnimate::Register(TypeBuilder<VantorKAnimate>& t) {
  t.Base<Character>()
      .Field("cardList", &VantorKAnimate::cardList)
      .Field("cardList1", &VantorKAnimate::cardList1)
      .Field("cardList2", &VantorKAnimate::cardList2)
      .Field("riderList", &VantorKAnimate::riderList)
      .Field("k1", &VantorKAnimate::k1)
      .Field("allLogo", &VantorKAnimate::allLogo)
      .Method("K1", &VantorKAnimate::K1)
      .Method("Ani1", &VantorKAnimate::Ani1)
      .Method("Ani1s", &VantorKAnimate::Ani1s)
      .Method("ToFlashLogo", &VantorKAnimate::ToFlashLogo);
}

VT_REGISTER_COMPONENT(VantorKAnimate);

}  // namespace vantor
