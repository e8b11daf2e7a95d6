// The completion device controller: showing, docking and closing the device,
// the card's entry, the count of the nine riders, the character swaps, and the
// F (final attack) and C (cancel) operations.
#include "device/zentab.h"

#include "belt/character.h"
#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "device/timeline_clock.h"
#include "device/vantor_k_animate.h"
#include "device/zentab_button.h"
#include "input/axis_constrained_dragger.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/box_collider_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"
#include "services/sound_manager.h"
#include "services/video_manager.h"

namespace vantor {

using namespace vt;

// ---------------------------------------------------------------- helpers

std::vector<ZentabButton*> Zentab::Riders(bool withHero) const {
  std::vector<ZentabButton*> out;
  for (auto& b : zentabbuttons)
    if (ZentabButton* z = b.get()) out.push_back(z);
  if (withHero)
    if (ZentabButton* h = vantorButton.get()) out.push_back(h);
  return out;
}

std::vector<ZentabButton*> Zentab::Pick(std::initializer_list<int> indices) const {
  std::vector<ZentabButton*> out;
  for (int i : indices)
    if (ZentabButton* b = Rider(i)) out.push_back(b);
  return out;
}

ZentabButton* Zentab::Rider(int i) const {
  return i >= 0 && i < static_cast<int>(zentabbuttons.size()) ? zentabbuttons[i].get() : nullptr;
}

// The grab area decides whether the device can be picked up; its dragger follows
// it, so a device that has just been pushed into the belt (which takes the grab
// away inside the push's end event) stays in its seat instead of springing back.
void Zentab::SetGrabbable(bool on) {
  if (BoxCollider2D* b = boxCollider2.get()) b->SetEnabled(on);
  if (AxisConstrainedDragger* drag = zentabDrag.get()) drag->canDrag = on;
}

bool Zentab::Docked() const {
  GameObject* pos = zentabPos.get();
  return pos && gameObject()->parent() == pos;
}

int Zentab::RiderIndex(const std::string& name) {
  static const char* const kNames[9] = {"ambrel", "corvane", "pellix", "sorin", "ulvane",
                                        "wrenna", "torrak",  "jastro", "noctra"};
  for (int i = 0; i < 9; ++i)
    if (name == kNames[i]) return i;
  return 0;
}

// ---------------------------------------------------------------- showing and closing

void Zentab::Awake() { instance = Ref<Zentab>(this); }

void Zentab::OnEnable() {
  // A new showing: nothing an earlier one left pending may act on this one.
  ++showing_;
  bodyHeld_ = false;
  StopAllCoroutines();
  CancelInvoke("VideoInBelt");

  if (GameObject* old = zentabCard.get()) Destroy(old);
  zentabCard.reset();
  isInbelt = false;
  VantorDriver* d = VantorDriver::instance.get();
  if (d) d->isShowingZentab = true;
  zentabState = ZentabState::BeforeInsert;

  card.reset();
  if (!zentabCardPre.empty()) {
    GameObject* parent = cardPos.get();
    if (GameObject* c = Instantiate(zentabCardPre, parent ? &parent->transform() : nullptr)) {
      zentabCard = Ref<GameObject>(c);
      card = Ref<AxisConstrainedDragger>(c->GetComponent<AxisConstrainedDragger>());
    }
  } else {
    Log::Warning("Zentab '" + name() + "': no card template; the device waits without a card");
  }

  for (ZentabButton* b : Riders()) {
    b->havePress = false;
    b->CloseButton(0);
  }
  if (ZentabButton* h = vantorButton.get()) h->CloseButton(0);
  readyList.clear();

  if (SpriteRenderer* z0 = zentab0.get()) {
    DOTween::Kill(z0);
    z0->SetAlpha(0);
  }
  if (Docked()) transform().SetParent(nullptr);
  DOTween::Kill(transform());
  transform().SetLocalPosition({0, 0, 0});
  transform().SetLocalScale({1, 1, 1});

  if (d)
    if (VantorCard* c = d->curCard.get()) c->Fly();
}

void Zentab::CloseZentab() {
  // What this showing left pending must not come back after the close.
  ++showing_;
  StopAllCoroutines();
  CancelInvoke("VideoInBelt");

  VantorDriver* d = VantorDriver::instance.get();
  if (d) d->isShowingZentab = false;
  ClearChar();
  if (isInbelt) {
    if (GameObject* m = vantorDriverMain.get()) {
      DOTween::Kill(m->transform());
      m->transform().SetLocalPosition({0, 3.91f, 0});
    }
    isInbelt = false;
  }
  SetGrabbable(false);
  if (AxisConstrainedDragger* drag = zentabDrag.get()) drag->haveDrag = false;
  if (GameObject* s = smallBelt.get()) s->SetActive(true);
  if (zentabState != ZentabState::BeforeHenshin && zentabState != ZentabState::BeforeInsert) {
    InitChar("Vantor");
    SoundManager::Play("Audio/VantorDriver/jiechu");
  }
}

void Zentab::ChangeSize() {
  AxisConstrainedDragger* c = card.get();
  bool grabbable =
      zentabState == ZentabState::BeforeHenshin || (zentabState == ZentabState::BeforeInsert && c && c->haveDrag);
  GameObject* self = gameObject();
  if (Docked()) {
    transform().SetParent(nullptr);
    DOLocalMove(self, {0, 0, 0}, 0.25f);
    DOScale(self, Vec3{1, 1, 1}, 0.25f);
    if (grabbable) SetGrabbable(false);
    return;
  }
  GameObject* pos = zentabPos.get();
  if (!pos) {
    Log::Warning("Zentab '" + name() + "': no docking place; ChangeSize does nothing");
    return;
  }
  transform().SetParent(&pos->transform());
  if (grabbable) SetGrabbable(true);
  DOLocalMove(self, isInbelt ? Vec3{-12.72f, 0, 0} : Vec3{0, 0, 0}, 0.25f);
  DOScale(self, Vec3{1, 1, 1}, 0.25f);
}

void Zentab::Enter() {
  SoundManager::Play("Audio/Zentab/enter");
  SoundManager::Play("Audio/Zentab/insertcard");
  Fire(EnterLight, "enter");
  if (SpriteRenderer* z0 = zentab0.get()) DOFade(z0, 1, 0.5f);
  Fire(sss, "sss");
  StartCoroutine(EnterAnimate());
  if (AxisConstrainedDragger* c = card.get()) {
    if (BoxCollider2D* hit = c->gameObject()->GetComponent<BoxCollider2D>()) hit->SetEnabled(false);
    c->haveDrag = true;
    // Called from the push's end event: a locked dragger leaves the card in the slot.
    c->canDrag = false;
  }
  if (Docked()) SetGrabbable(true);
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* cur = d ? d->curChar.get() : nullptr;
  isSuper = cur && cur->name() == "VantorVe";
}

void Zentab::Check() {
  std::vector<ZentabButton*> riders = Riders();
  if (riders.empty()) return;
  for (ZentabButton* b : riders)
    if (!b->havePress) return;
  StartCoroutine(WaitAnimate());
}

void Zentab::CloseVKBG() {
  if (!isVkbg) return;
  Fire(vkbg, "close");
  isVkbg = false;
}

// ---------------------------------------------------------------- characters

void Zentab::InitChar(std::string names) {
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* pos = d ? d->CharPos.get() : nullptr;
  if (!pos) {
    Log::Warning("Zentab '" + name() + "': the belt has no CharPos; no character " + names);
    return;
  }
  GameObject* created = Instantiate("Prefabs/Character/" + names, &pos->transform());
  if (!created) return;  // the loader has named the missing template
  if (names == "VantorK") {
    vantorK = Ref<VantorKAnimate>(created->GetComponent<VantorKAnimate>());
    Fire(vkbg, "open");
    isVkbg = true;
    // The background closes 10 s after its latest opening.
    CancelInvoke("CloseVKBG");
    Invoke("CloseVKBG", 10);
    if (isSuper) names = "VantorKSuper";
  }
  created->SetName(names);

  Ref<GameObject> newChar(created);
  Ref<SpriteRenderer> newView(created->GetComponent<SpriteRenderer>());
  GameObject* cur = d->curChar.get();
  SpriteRenderer* oldView = cur ? cur->GetComponent<SpriteRenderer>() : nullptr;
  if (Character* ch = cur ? cur->GetComponent<Character>() : nullptr)
    for (auto& o : ch->SetActiveBeforeFlash)
      if (GameObject* g = o.get()) g->SetActive(false);
  if (oldView) oldView->sortingOrder = -1;

  if (names == "Vantor") {
    if (Character* ch = created->GetComponent<Character>()) ch->PlayHenshin();
    return;
  }
  if (SpriteRenderer* nv = newView.get()) {
    nv->SetEnabled(false);
    nv->SetFloat("_PixelateFade", 0.5f);
  }
  auto handOver = [newChar, newView] {
    GameObject* n = newChar.get();
    VantorDriver* belt = VantorDriver::instance.get();
    if (!n || !belt) return;
    SpriteRenderer* nv = newView.get();
    if (nv) nv->SetEnabled(true);
    if (GameObject* old = belt->curChar.get(); old && old != n) Destroy(old);
    belt->curChar = newChar;
    if (nv) DOTween::To(nv, &nv->material.pixelateFade, 0, 0.1f);
  };
  if (!oldView) {
    handOver();
    return;
  }
  DOTween::To(oldView, &oldView->material.pixelateFade, 0.5f, 0.1f).OnComplete(handOver);
}

void Zentab::ClearChar() {
  for (auto& p : PosList)
    if (GameObject* g = p.get()) DestroyAllChildren(g);
  if (VantorKAnimate* k = vantorK.get()) {
    if (isSuper)
      k->StartCoroutine(k->Ani2s("fan2", k->cardList2));
    else
      k->StartCoroutine(k->Ani1s("fan2"));
  }
}

void Zentab::DestroyAllChildren(GameObject* parent) {
  std::vector<GameObject*> kids = parent->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (!(*it)->destroyed()) Destroy(*it);
}

// ---------------------------------------------------------------- C and F

void Zentab::Cbutton() {
  SoundManager::Play("Audio/Zentab/c");
  if (zentabState == ZentabState::Wait) {
    StopAllCoroutines();
    zentabState = ZentabState::BeforeHenshin;
    for (ZentabButton* b : Riders()) {
      b->havePress = false;
      b->CloseButton(0.1f);
    }
    return;
  }
  bool cancelled = false;
  for (ZentabButton* b : Riders()) {
    if (!b->havePress) continue;
    b->havePress = false;
    b->CloseButton(0.1f);
    if (ZentabButton* h = vantorButton.get()) h->CloseButton(0.1f);
    cancelled = true;
  }
  readyList.clear();
  GameObject* first = PosList.empty() ? nullptr : PosList[0].get();
  if (first && !first->children().empty()) {
    ClearChar();
    return;
  }
  if (cancelled) return;
  if (zentabState != ZentabState::BeforeHenshin && zentabState != ZentabState::BeforeInsert) {
    InitChar("Vantor");
    SoundManager::Play("Audio/VantorDriver/jiechu");
  }
  zentabState = ZentabState::BeforeHenshin;
}

Routine Zentab::Fbutton() {
  // Buttons gone since they were chosen are left out.
  std::erase_if(readyList, [](const Ref<ZentabButton>& b) { return !b; });
  if (readyList.empty()) co_return;
  TimelineClock clock;
  VantorDriver* d = VantorDriver::instance.get();
  bool videoOn = d && d->VideoOn();
  size_t n = readyList.size();
  std::string only = n == 1 ? readyList[0]->name() : "";
  bool videoRule = videoOn && n == 1 && only != "ambrel";

  zentabState = ZentabState::Henshining;
  SoundManager::Play("Audio/Zentab/orvekrider");
  if (videoRule)
    if (VideoManager* v = VideoManager::instance.get()) v->PreloadVideo("K" + only, false);
  double t = 1.5;
  co_await clock.At(t);

  if (n == 1) {
    if (ZentabButton* b = readyList[0].get()) {
      b->InitAnimate(5);
      b->havePress = false;
    }
    if (videoRule && !(isSuper && only == "jastro")) {
      if (VideoManager* v = VideoManager::instance.get()) v->PlayPreloadedVideo();
    } else if (isSuper && (only == "ambrel" || only == "jastro")) {
      SoundManager::Play("Audio/Zentab/Super/" + only);
    } else {
      SoundManager::Play("Audio/Zentab/Final/" + only);
    }
    t += SoundManager::LastLength();
    co_await clock.At(t);
  } else {
    std::vector<Ref<ZentabButton>> chosen = readyList;
    for (auto& ref : chosen) {
      ZentabButton* b = ref.get();
      if (!b) continue;
      SoundManager::Play((isSuper ? "Audio/Zentab/Super/" : "Audio/Zentab/Final/") + b->name());
      b->InitAnimate(4);
      b->havePress = false;
      t += SoundManager::LastLength();
      co_await clock.At(t);
    }
    if (ZentabButton* h = vantorButton.get()) h->havePress = false;
  }

  Fire(InitLight, "init");
  StartCoroutine(InitAnimates());
  if (!videoOn || n >= 2 || only == "ambrel" || only == "jastro") SoundManager::Play("Audio/Zentab/init");
  SpawnChar();
  CardAnimation();
  readyList.clear();
}

// ---------------------------------------------------------------- registration

void Zentab::Register(TypeBuilder<Zentab>& t) {
  t.Field("zentabbuttons", &Zentab::zentabbuttons)
      .Field("readyList", &Zentab::readyList)
      .Field("PosList", &Zentab::PosList)
      .Field("vantorButton", &Zentab::vantorButton)
      .Field("fButton", &Zentab::fButton)
      .Field("cButton", &Zentab::cButton)
      .Field("zentabState", &Zentab::zentabState)
      .Field("zentabCardPre", &Zentab::zentabCardPre)
      .Field("zentabCard", &Zentab::zentabCard)
      .Field("card", &Zentab::card)
      .Field("zentabDrag", &Zentab::zentabDrag)
      .Field("boxCollider2", &Zentab::boxCollider2)
      .Field("cardPos", &Zentab::cardPos)
      .Field("zentab0", &Zentab::zentab0)
      .Field("zentabPos", &Zentab::zentabPos)
      .Field("vantorDriverMain", &Zentab::vantorDriverMain)
      .Field("vantorDriverLeft", &Zentab::vantorDriverLeft)
      .Field("vantorDriverRight", &Zentab::vantorDriverRight)
      .Field("vantorDriverCenter", &Zentab::vantorDriverCenter)
      .Field("isInbelt", &Zentab::isInbelt)
      .Field("smallBelt", &Zentab::smallBelt)
      .Field("InBeltLightAni", &Zentab::InBeltLightAni)
      .Field("InBeltLightAni1", &Zentab::InBeltLightAni1)
      .Field("EnterLight", &Zentab::EnterLight)
      .Field("InitLight", &Zentab::InitLight)
      .Field("sss", &Zentab::sss)
      .Field("Keffect1", &Zentab::Keffect1)
      .Field("vantorK", &Zentab::vantorK)
      .Field("isSuper", &Zentab::isSuper)
      .Field("vkbg", &Zentab::vkbg)
      .Field("isVkbg", &Zentab::isVkbg)
      .Method("CloseZentab", &Zentab::CloseZentab)
      .Method("ChangeSize", &Zentab::ChangeSize)
      .Method("Enter", &Zentab::Enter)
      .Method("Check", &Zentab::Check)
      .Method("CloseVKBG", &Zentab::CloseVKBG)
      .Method("InitChar", &Zentab::InitChar)
      .Method("ClearChar", &Zentab::ClearChar)
      .Method("Cbutton", &Zentab::Cbutton)
      .Method("Fbutton", &Zentab::Fbutton)
      .Method("Henshin", &Zentab::Henshin)
      .Method("VideoInBelt", &Zentab::VideoInBelt)
      .Method("InBelt", &Zentab::InBelt)
      .Method("InBeltAnimate", &Zentab::InBeltAnimate)
      .Method("ReadyToPut", &Zentab::ReadyToPut)
      .Method("HenshenComplete", &Zentab::HenshenComplete)
      .Method("ReadySuper", &Zentab::ReadySuper)
      .Method("SpawnChar", &Zentab::SpawnChar)
      .Method("CardAnimation", &Zentab::CardAnimation)
      .Method("SuperChar", &Zentab::SuperChar)
      .Method("EnterAnimate", &Zentab::EnterAnimate)
      .Method("WaitAnimate", &Zentab::WaitAnimate)
      .Method("HenshinAnimate", &Zentab::HenshinAnimate)
      .Method("SuperHenshinAnimate", &Zentab::SuperHenshinAnimate)
      .Method("InitAnimates", &Zentab::InitAnimates);
}

VT_REGISTER_COMPONENT(Zentab);

}  // namespace vantor
