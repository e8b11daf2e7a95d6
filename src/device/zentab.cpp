// The completion device: its buttons as the helpers read them, showing and
// closing the device, the registered operations handed to the helper that does
// each, and the names the scene uses.
#include "device/zentab.h"

#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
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

namespace vantor {

using namespace vt;

// ---------------------------------------------------------------- the buttons

std::vector<ZentabButton*> Zentab::Riders(bool withHero) const {
  // Empty slots are dropped, so a position in this list is not a rider's index once a button is
  // missing. Use Rider(i) when the index matters.
  std::vector<ZentabButton*> out;
  for (auto& b : zentabbuttons)
    if (ZentabButton* z = b.get()) out.push_back(z);
  // The hero goes last, and only on request. Loops over Riders() alone therefore leave the hero's
  // light and havePress as they are.
  if (withHero)
    if (ZentabButton* h = vantorButton.get()) out.push_back(h);
  return out;
}

std::vector<ZentabButton*> Zentab::Pick(std::initializer_list<int> indices) const {
  // The result follows the order of the indices given, not device order: Pick({8, 0}) yields entry
  // 8 and then entry 0. It is shorter than the request when a button is missing, and a repeated
  // index gives the same button twice.
  std::vector<ZentabButton*> out;
  for (int i : indices)
    if (ZentabButton* b = Rider(i)) out.push_back(b);
  return out;
}

ZentabButton* Zentab::Rider(int i) const {
  // An index outside the list and an empty slot both give null, so callers need one test only. The
  // size is cast to int to keep the comparison signed.
  return i >= 0 && i < static_cast<int>(zentabbuttons.size()) ? zentabbuttons[i].get() : nullptr;
}

int Zentab::RiderIndex(const std::string& name) {
  // The position in this table is the number returned: "sorin" gives 3 and "noctra" gives 8.
  // Reordering the names changes the card chosen for a lone rider, and the loop bound must change
  // with the table's length.
  static const char* const kNames[9] = {"ambrel", "corvane", "pellix", "sorin", "ulvane",
                                        "wrenna", "torrak",  "jastro", "noctra"};
  for (int i = 0; i < 9; ++i)
    if (name == kNames[i]) return i;
  // The result 0 stands for "ambrel" as well as for no match, so a caller cannot tell the two
  // apart from the number.
  return 0;
}

// ---------------------------------------------------------------- showing and closing

void Zentab::Awake() { instance = Ref<Zentab>(this); }

void Zentab::OnEnable() {
  // A new showing: nothing an earlier one left pending may act on this one.
  seat_.NewShowing();
  // A hold left over from an earlier showing would make BodyHeld() stay true, and buttons would
  // then ignore a finger that slides onto them.
  seat_.Hold(false);
  StopAllCoroutines();
  // VideoInBelt is queued by name with Invoke and is not a coroutine, so stopping the coroutines
  // does not cover it and it needs its own cancel.
  CancelInvoke("VideoInBelt");

  if (GameObject* old = zentabCard.get()) Destroy(old);
  // The reference is emptied at once because the new card may fail to be made. Otherwise it would
  // go on naming the card just destroyed.
  zentabCard.reset();
  isInbelt = false;
  VantorDriver* d = VantorDriver::instance.get();
  if (d) d->isShowingZentab = true;
  // In BeforeInsert every button press is dropped by ZentabButton::Press, so the buttons stay dead
  // until the state moves on.
  zentabState = ZentabState::BeforeInsert;

  // Emptied before the template is tried: with no template, or one that fails to load, both card
  // references end up empty.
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
    // The flag and readyList are reset together. A rider whose flag stayed set while the list was
    // emptied would be refused by Press and could not join the list again.
    b->havePress = false;
    // An interval of 0 kills the running fades and darkens the light at once, so nothing from the
    // last showing is seen fading out.
    b->CloseButton(0);
  }
  if (ZentabButton* h = vantorButton.get()) h->CloseButton(0);
  readyList.clear();

  if (SpriteRenderer* z0 = zentab0.get()) {
    // The fade must be killed before the alpha is set, or a fade-in still running would bring the
    // face back.
    DOTween::Kill(z0);
    z0->SetAlpha(0);
  }
  seat_.Rest();

  if (d)
    if (VantorCard* c = d->curCard.get()) c->Fly();
}

void Zentab::CloseZentab() {
  // What this showing left pending must not come back after the close.
  seat_.NewShowing();
  // This also ends a transformation still waiting on its clock, which could otherwise queue
  // VideoInBelt after the cancel below.
  StopAllCoroutines();
  CancelInvoke("VideoInBelt");

  VantorDriver* d = VantorDriver::instance.get();
  if (d) d->isShowingZentab = false;
  // The fan that ClearChar starts runs as a coroutine on vantorK, not on the device, so the stop
  // above does not touch it.
  ClearChar();
  seat_.LeaveBelt();
  // In BeforeInsert and BeforeHenshin the hero is left as he is and no sound plays. From any other
  // state the plain form is brought in with the release sound. The state itself is not changed
  // here; OnEnable sets it back on the next showing.
  if (zentabState != ZentabState::BeforeHenshin && zentabState != ZentabState::BeforeInsert) {
    InitChar("Vantor");
    SoundManager::Play("Audio/VantorDriver/jiechu");
  }
}

// ---------------------------------------------------------------- handed to the helpers

void Zentab::Enter() { states_.Enter(); }
void Zentab::Check() { states_.Check(); }
// The routine has to be started on the device itself, as Press does. StopAllCoroutines on the
// device can then end it when the device is closed, shown again or pushed in.
Routine Zentab::Henshin() { return states_.Henshin(); }
void Zentab::Cbutton() { states_.Cbutton(); }
Routine Zentab::Fbutton() { return states_.Fbutton(); }

void Zentab::ChangeSize() { seat_.ChangeSize(); }
void Zentab::ReadyToPut() { seat_.ReadyToPut(); }
void Zentab::InBelt() { seat_.InBelt(); }
void Zentab::InBeltAnimate() { seat_.InBeltAnimate(); }
// Also reached by name through Invoke and CancelInvoke, so the registered string, those calls and
// this method have to keep the same name.
void Zentab::VideoInBelt() { seat_.VideoInBelt(); }

Routine Zentab::EnterAnimate() { return lights_.EnterAnimate(); }
Routine Zentab::WaitAnimate() { return lights_.WaitAnimate(); }
Routine Zentab::HenshinAnimate() { return lights_.HenshinAnimate(); }
Routine Zentab::SuperHenshinAnimate() { return lights_.SuperHenshinAnimate(); }
Routine Zentab::InitAnimates() { return lights_.InitAnimates(); }
Routine Zentab::ReadySuper() { return lights_.ReadySuper(); }

// The name is taken by value and moved on, because the helper changes its own copy for the super
// form.
void Zentab::InitChar(std::string names) { characters_.InitChar(std::move(names)); }
void Zentab::ClearChar() { characters_.ClearChar(); }
Routine Zentab::HenshinComplete() { return characters_.HenshinComplete(); }
void Zentab::SpawnChar() { characters_.SpawnChar(); }
void Zentab::CardAnimation() { characters_.CardAnimation(); }
void Zentab::SuperChar() { characters_.SuperChar(); }
// Queued by name from InitChar, 10 seconds after the background opens, as well as called directly.
void Zentab::CloseVKBG() { characters_.CloseVKBG(); }

// ---------------------------------------------------------------- registration

void Zentab::Register(TypeBuilder<Zentab>& t) {
  // The strings are the outside names and are independent of the members: "HenshenComplete" leads
  // to HenshinComplete. Renaming a member is harmless as long as its string stays, while changing
  // a string breaks whatever looks the member up by it.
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
      .Method("HenshenComplete", &Zentab::HenshinComplete)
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
