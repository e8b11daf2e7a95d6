// The characters the completion device puts on screen: the swap into the
// completed forms, the background behind them, the riders summoned beside the
// hero for a final attack and the card wall that goes with them.
#include "device/zentab_characters.h"

#include "belt/character.h"
#include "belt/vantor_driver.h"
#include "device/timeline_clock.h"
#include "device/vantor_k_animate.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"

namespace vantor {

using namespace vt;

namespace {
void DestroyAllChildren(GameObject* parent) {
  // The list is copied because destroying children may change the parent's own list during the
  // walk. Children already marked as destroyed are skipped.
  std::vector<GameObject*> kids = parent->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (!(*it)->destroyed()) Destroy(*it);
}
}  // namespace

// ---------------------------------------------------------------- the completed form

Routine ZentabCharacters::HenshinComplete() {
  // Times given to the clock count from here, not from the previous wait.
  TimelineClock clock;
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* pos = d ? d->CharPos.get() : nullptr;
  if (pos && !z_.Keffect1.empty()) Instantiate(z_.Keffect1, &pos->transform());
  co_await clock.At(1.3);
  z_.InitChar("VantorK");
  // The driver is fetched again because it may have gone during the 1.3 s wait; the pointer taken
  // before the wait must not be used here.
  if (VantorDriver* belt = VantorDriver::instance.get()) Fire(belt->animator, "k");
  z_.seat().HideSmallBelt();
}

void ZentabCharacters::InitChar(std::string names) {
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* pos = d ? d->CharPos.get() : nullptr;
  if (!pos) {
    Log::Warning("Zentab '" + z_.name() + "': the belt has no CharPos; no character " + names);
    return;
  }
  GameObject* created = Instantiate("Prefabs/Character/" + names, &pos->transform());
  if (!created) return;  // the loader has named the missing template
  if (names == "VantorK") {
    z_.vantorK = Ref<VantorKAnimate>(created->GetComponent<VantorKAnimate>());
    Fire(z_.vkbg, "open");
    z_.isVkbg = true;
    // The background closes 10 s after its latest opening.
    z_.CancelInvoke("CloseVKBG");
    z_.Invoke("CloseVKBG", 10);
    // The super form shares the VantorK template, so only the object's name tells them apart. The
    // change comes after loading for that reason.
    if (z_.isSuper) names = "VantorKSuper";
  }
  created->SetName(names);

  // References, not pointers, go into the callback: the new form may be destroyed before the fade
  // ends, and the handover then does nothing.
  Ref<GameObject> newChar(created);
  Ref<SpriteRenderer> newView(created->GetComponent<SpriteRenderer>());
  GameObject* cur = d->curChar.get();
  SpriteRenderer* oldView = cur ? cur->GetComponent<SpriteRenderer>() : nullptr;
  if (Character* ch = cur ? cur->GetComponent<Character>() : nullptr)
    for (auto& o : ch->SetActiveBeforeFlash)
      if (GameObject* g = o.get()) g->SetActive(false);
  // Puts the old form behind the new one while both exist.
  if (oldView) oldView->sortingOrder = -1;

  // The plain form takes no part in the handover below: PlayHenshin is started on it and curChar
  // is not changed here.
  if (names == "Vantor") {
    if (Character* ch = created->GetComponent<Character>()) ch->PlayHenshin();
    return;
  }
  if (SpriteRenderer* nv = newView.get()) {
    // Hidden and already half pixelated, so that it appears at the same blur the old form has
    // reached.
    nv->SetEnabled(false);
    nv->SetFloat("_PixelateFade", 0.5f);
  }
  auto handOver = [newChar, newView] {
    GameObject* n = newChar.get();
    VantorDriver* belt = VantorDriver::instance.get();
    if (!n || !belt) return;
    SpriteRenderer* nv = newView.get();
    if (nv) nv->SetEnabled(true);
    // curChar is read when the callback runs, not when the swap began. If two swaps overlap, the
    // later one removes whatever form is current by then.
    if (GameObject* old = belt->curChar.get(); old && old != n) Destroy(old);
    belt->curChar = newChar;
    if (nv) DOTween::To(nv, &nv->material.pixelateFade, 0, 0.1f);
  };
  // Without an old picture there is no fade to wait for, so the handover happens at once.
  if (!oldView) {
    handOver();
    return;
  }
  DOTween::To(oldView, &oldView->material.pixelateFade, 0.5f, 0.1f).OnComplete(handOver);
}

void ZentabCharacters::CloseVKBG() {
  // The direct calls and the queued one may both arrive; the flag lets only the first after an
  // opening fire the trigger.
  if (!z_.isVkbg) return;
  Fire(z_.vkbg, "close");
  z_.isVkbg = false;
}

// ---------------------------------------------------------------- riders beside the hero

void ZentabCharacters::ClearChar() {
  // Empties the seats but keeps the seat objects, then plays the fan on the completed form if
  // there is one, choosing it by isSuper.
  for (auto& p : z_.PosList)
    if (GameObject* g = p.get()) DestroyAllChildren(g);
  if (VantorKAnimate* k = z_.vantorK.get()) {
    if (z_.isSuper)
      k->StartCoroutine(k->Ani2s("fan2", k->cardList2));
    else
      k->StartCoroutine(k->Ani1s("fan2"));
  }
}

void ZentabCharacters::SpawnChar() {
  GameObject* first = z_.PosList.empty() ? nullptr : z_.PosList[0].get();
  if (first && !first->children().empty()) z_.ClearChar();
  // The hero is already on screen and gets no seat, so his button is taken out. Doing it before
  // the loop keeps the seat numbers without gaps: sorin, vantor, pellix puts sorin in seat 0 and
  // pellix in seat 1.
  std::erase_if(z_.readyList, [](const Ref<ZentabButton>& b) { return !b || b->name() == "vantor"; });
  for (size_t i = 0; i < z_.readyList.size(); ++i) {
    ZentabButton* b = z_.readyList[i].get();
    bool super2 = z_.isSuper && (b->name() == "ambrel" || b->name() == "jastro");
    const std::string& tmpl = super2 ? b->Chars2 : b->Chars;
    GameObject* pos = i < z_.PosList.size() ? z_.PosList[i].get() : nullptr;
    if (!pos) {
      Log::Warning("Zentab '" + z_.name() + "': no place " + std::to_string(i) + " for rider '" + b->name() +
                   "'; not summoned");
      // A skipped rider does not shift the others; each keeps the seat of its place in the list.
      continue;
    }
    if (tmpl.empty()) {
      Log::Warning("Zentab '" + z_.name() + "': rider '" + b->name() + "' has no character template");
      continue;
    }
    GameObject* c = Instantiate(tmpl, &pos->transform());
    if (!c) continue;
    if (Character* ch = c->GetComponent<Character>()) ch->flashTime = 1.55f;
    if (SpriteRenderer* sr = c->GetComponent<SpriteRenderer>()) {
      sr->SetFloat("_PixelateFade", 0.5f);
      // Starts invisible and half pixelated, then fades in and sharpens over the same 0.5 s.
      sr->SetAlpha(0);
      DOFade(sr, 1, 0.5f);
      DOTween::To(sr, &sr->material.pixelateFade, 0, 0.5f);
    }
  }
}

void ZentabCharacters::CardAnimation() {
  VantorKAnimate* k = z_.vantorK.get();
  if (!k) {
    Log::Warning("Zentab '" + z_.name() + "': no completed character; no card wall");
    return;
  }
  const std::vector<cardContent>& list = z_.isSuper ? k->cardList2 : k->cardList1;
  std::erase_if(z_.readyList, [](const Ref<ZentabButton>& b) { return !b; });
  // No rider shows set 9 from cardList2 in either form, one rider shows that rider's own cards,
  // and more show the mixed fan. SpawnChar removes the hero from the list, so running it first
  // matters: a lone "vantor" entry would count as one rider and get number 0.
  if (z_.readyList.empty())
    k->StartCoroutine(k->AniSames(9, "fan2", k->cardList2));
  else if (z_.readyList.size() == 1)
    k->StartCoroutine(k->AniSames(Zentab::RiderIndex(z_.readyList[0]->name()), "fan2", list));
  else
    k->StartCoroutine(k->Ani2s("fan2", list));
}

void ZentabCharacters::SuperChar() {
  // The numbers are places in PosList, not rider indices. Each of 0 to 8 occurs once, so no two
  // riders share a seat.
  static const std::pair<const char*, int> kNine[9] = {
      {"Prefabs/Character/Corvane", 4}, {"Prefabs/Character/Wrenna", 0}, {"Prefabs/Character/Ulvane", 2},
      {"Prefabs/Character/Noctra", 6},  {"Prefabs/Character/Torrak", 5}, {"Prefabs/Character/Sorin", 1},
      {"Prefabs/Character/Pellix", 3},  {"Prefabs/Character/Ambrel", 7}, {"Prefabs/Character/Jastro", 8}};
  for (auto& [tmpl, at] : kNine) {
    // With fewer than nine seats the riders whose number is too high are reported and left out;
    // the rest still appear.
    GameObject* pos = at < static_cast<int>(z_.PosList.size()) ? z_.PosList[at].get() : nullptr;
    if (!pos) {
      Log::Warning(std::string("Zentab '") + z_.name() + "': no place " + std::to_string(at) + " for " + tmpl);
      continue;
    }
    Instantiate(tmpl, &pos->transform());
  }
}

}  // namespace vantor
