// The belt controller: its open/closed state table, the release back to the
// plain form.
#include "belt/vantor_driver.h"

#include "belt/character.h"
#include "belt/vantor_card.h"
#include "belt/vantor_effect.h"
#include "common/device_seat.h"
#include "common/moment_marks.h"
#include "common/ui_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/post_volume.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"
#include "platform/ui/toggle.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

// Publishes this belt as the shared instance that characters look up; their belt operations do
// nothing while it is null. The frame rate and the single-touch setting belong to the World, so
// they reach beyond the belt.
void VantorDriver::Awake() {
  instance = Ref<VantorDriver>(this);
  World::Get().targetFrameRate = 60;
  World::Get().multiTouchEnabled = false;
}

// May return null when the overlay is not assigned, so callers test it.
VantorEffect* VantorDriver::OverlayFor(const VantorCard& card) const {
  return IsYellow(card.cardType) ? vantorEffectYellow.get() : vantorEffectRed.get();
}

// A belt without a toggle counts as video off.
bool VantorDriver::VideoOn() const {
  Toggle* t = toggle.get();
  return t && t->isOn;
}

bool VantorDriver::DeviceInBelt() const { return IsInBelt(zentab); }

bool VantorDriver::isYellow() const {
  VantorCard* c = curCard.get();
  return c && IsYellow(c->cardType);
}

// Stops the card's reading wait, starts its transformation and shows it on its overlay.
static void StartHenshin(VantorDriver& d, VantorCard& card) {
  // The order matters: stopping the coroutines after starting Henshin would stop the
  // transformation too.
  card.StopAllCoroutines();
  card.StartCoroutine(card.Henshin());
  // Both overlays take the same trigger name, whichever colour the card has.
  if (VantorEffect* e = d.OverlayFor(card)) e->SetTrigger("InsertRed2");
}

void VantorDriver::OpenDriver() {
  // Only a closed belt opens, so a repeated call plays no second sound, shake or flash.
  if (vantorDriverSState != VantorDriverSState::Close) return;
  SoundManager::Play("Audio/VantorDriver/open");
  CameraShake::Request(0.1f, 0.05f);
  Fire(lightAnimator, "flash");
  vantorDriverSState = VantorDriverSState::Open;
  UIManager::ShowIcon(true);
  if (isShowingZentab) Fire(openEffectAni, "open");
}

// Closing ends in one of three ways: a card not yet pushed in is destroyed, a pushed-in card
// starts its transformation, and with no card the belt releases a transformed character or just
// plays its sound.
void VantorDriver::CloseDriver() {
  if (vantorDriverSState != VantorDriverSState::Open) return;
  CameraShake::Request(0.1f, 0.05f);
  Fire(animator, "pull");
  // Set before the branches below, since two of them return early and the belt must count as
  // closed in each case.
  vantorDriverSState = VantorDriverSState::Close;
  if (!isShowingZentab) UIManager::ShowIcon(false);
  if (VantorCard* card = curCard.get()) {
    SoundManager::Play("Audio/VantorDriver/open");
    if (!card->isInsert) {
      Destroy(card->gameObject());
      return;
    }
    StartHenshin(*this, *card);
    moment::Begins();
    return;
  }
  // Without a card, closing means release, but not when the plain form is already on screen or the
  // device is showing.
  GameObject* c = curChar.get();
  if (c && c->name() != "People" && !isShowingZentab)
    InitDefaultChar();
  else
    SoundManager::Play("Audio/VantorDriver/open");
}

// Unlike CloseDriver, this neither reads nor changes the open/closed state, and it starts the
// current card without testing isInsert.
void VantorDriver::ZentabDriver() {
  SoundManager::Play("Audio/VantorDriver/open");
  CameraShake::Request(0.1f, 0.05f);
  Fire(animator, "pull");
  if (VantorCard* card = curCard.get()) {
    StartHenshin(*this, *card);
    moment::Begins();
  }
}

void VantorDriver::InitDefaultChar() {
  SoundManager::Play("Audio/VantorDriver/jiechu");
  if (GameObject* b = SetBelt.get()) b->SetActive(true);
  if (GameObject* b = Belt.get()) b->SetActive(false);
  GameObject* cur = curChar.get();
  // The sound and the switch from belt to button have already happened; without a character or a
  // place to put one, the release ends there.
  if (!cur || !CharPos) return;
  const std::string& name = cur->name();
  // These two forms get only a trigger on their own animator; no new character is created here.
  if (name == "Vantor" || name == "VantorVe") {
    Fire(cur->GetComponent<Animator>(), "back");
    return;
  }
  // The K forms step back one stage rather than all the way: VantorKSuper leads to the Vantor
  // prefab, while any other name reaching this line leads to People.
  std::string path =
      (name == "VantorK" || name == "VantorKSuper") ? "Prefabs/Character/Vantor" : "Prefabs/Character/People";
  GameObject* created = Instantiate(path, &CharPos->transform());
  if (!created) return;
  created->SetName(gameObject()->name());
  Ref<GameObject> newChar(created);
  Ref<SpriteRenderer> newCharSr(created->GetComponent<SpriteRenderer>());
  Ref<SpriteRenderer> curCharSr(cur->GetComponent<SpriteRenderer>());
  if (Character* ch = cur->GetComponent<Character>(); ch && !ch->SetActiveBeforeFlash.empty()) ch->SetOtherItem(false);
  // Puts the old sprite behind those with a higher sorting order while it dissolves.
  if (SpriteRenderer* sr = curCharSr.get()) sr->sortingOrder = -1;
  if (SpriteRenderer* sr = newCharSr.get()) {
    // The new character waits fully pixelated and disabled, so it stays unseen during the old
    // one's half second and can then resolve from 1 back to 0.
    sr->material.pixelateFade = 1;
    sr->SetEnabled(false);
  }
  // The dissolve belongs to the belt, not to the old character: the hand-over
  // must still happen if the old one is removed before the dissolve ends.
  Ref<VantorDriver> self(this);
  // If the old sprite is gone, the getter gives 1, already the target, so the tween only serves as
  // the half-second timer for the hand-over.
  DOTween::To([curCharSr] { return curCharSr ? curCharSr->material.pixelateFade : 1.0f; },
              [curCharSr](float v) {
                if (SpriteRenderer* sr = curCharSr.get()) sr->material.pixelateFade = v;
              },
              1, 0.5f)
      .SetTarget(this)
      .OnComplete([self, newChar, newCharSr] {
        VantorDriver* d = self.get();
        if (!d) return;
        if (SpriteRenderer* sr = newCharSr.get()) sr->SetEnabled(true);
        // Removes whichever character is current now, which need not be the one that was
        // dissolving. This must come before the assignment, or the new character would be
        // destroyed.
        if (GameObject* o = d->curChar.get()) Destroy(o);
        d->curChar = newChar;
        if (SpriteRenderer* sr = newCharSr.get()) DOTween::To(sr, &sr->material.pixelateFade, 0, 0.5f);
      });
}

// Destroys the card outright, without going through its own Fly.
void VantorDriver::FlyCurCard() {
  if (VantorCard* c = curCard.get()) Destroy(c->gameObject());
}

// The yellow overlay is registered as "vantorEffectYellpw"; the string has to stay that way for
// data that uses it.
void VantorDriver::Register(TypeBuilder<VantorDriver>& t) {
  t.Field("SetBelt", &VantorDriver::SetBelt)
      .Field("Belt", &VantorDriver::Belt)
      .Field("vantorDriverSState", &VantorDriver::vantorDriverSState)
      .Field("vantorState", &VantorDriver::vantorState)
      .Field("lightAnimator", &VantorDriver::lightAnimator)
      .Field("animator", &VantorDriver::animator)
      .Field("openEffectAni", &VantorDriver::openEffectAni)
      .Field("CardPos", &VantorDriver::CardPos)
      .Field("curCard", &VantorDriver::curCard)
      .Field("vantorEffectRed", &VantorDriver::vantorEffectRed)
      .Field("vantorEffectYellpw", &VantorDriver::vantorEffectYellow)
      .Field("toggle", &VantorDriver::toggle)
      .Field("curChar", &VantorDriver::curChar)
      .Field("CharPos", &VantorDriver::CharPos)
      .Field("circlemask", &VantorDriver::circlemask)
      .Field("isShowingZentab", &VantorDriver::isShowingZentab)
      .Field("zentab", &VantorDriver::zentab)
      .Field("volume", &VantorDriver::volume)
      .Method("OpenDriver", &VantorDriver::OpenDriver)
      .Method("CloseDriver", &VantorDriver::CloseDriver)
      .Method("ZentabDriver", &VantorDriver::ZentabDriver)
      .Method("InitDefaultChar", &VantorDriver::InitDefaultChar)
      .Method("FlyCurCard", &VantorDriver::FlyCurCard)
      .Method("isYellow", &VantorDriver::isYellow);
}

VT_REGISTER_COMPONENT(VantorDriver);

}  // namespace vantor
