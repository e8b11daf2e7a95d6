// The card's attack effects, bound to its AfterHenshin event in the card
// templates: the attack modes the final attack reads, clones, invisibility,
// the metal skin, after-image dashes and the clock-up mode with its taps.
// Every visual effect leaves the plain human form alone.
#include <memory>

#include "belt/character.h"
#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/post_volume.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

namespace {

constexpr const char* kPeople = "People";
constexpr const char* kCloneTemplate = "Prefabs/Character/Fs";

constexpr float kCloneTravel = 4;
constexpr float kEffectTime = 0.5f;  // clones and invisibility fade in and out in this time

constexpr float kClockupContrast = 60;
constexpr float kContrastRamp = 0.25f;
constexpr float kClockupHold = 12.5f;
constexpr float kHyperLength = 16;

// When each wave sets off after the call, and which way.
struct WaveStart {
  float at;
  float dir;
};
constexpr WaveStart kMachWaves[] = {{0.3f, -1}, {0.7f, +1}};
constexpr WaveStart kClockupWaves[] = {{0.7f, -1}, {1.7f, +1}, {2.5f, -1}, {3.3f, +1}, {3.9f, -1}};

GameObject* CurChar() {
  VantorDriver* d = VantorDriver::instance.get();
  return d ? d->curChar.get() : nullptr;
}

// The character that a visual effect may act on: anyone on screen but the
// plain human form.
GameObject* TransformedChar() {
  GameObject* c = CurChar();
  return c && c->name() != kPeople ? c : nullptr;
}

void SetMode(VantorState s) {
  if (VantorDriver* d = VantorDriver::instance.get()) d->vantorState = s;
}

// Moves `o` by `dx` along world x from wherever it is when the move starts, so
// a copy that waits for its turn still travels its own distance. Dies with `o`.
Tween MoveWorldXBy(GameObject* o, float dx, float duration) {
  Ref<GameObject> ref(o);
  auto moved = std::make_shared<float>(0.0f);
  return DOTween::To([moved] { return *moved; },
                     [ref, moved](float v) {
                       if (GameObject* g = ref.get()) {
                         Vec3 p = g->transform().position();
                         p.x += v - *moved;
                         g->transform().SetPosition(p);
                       }
                       *moved = v;
                     },
                     dx, duration)
      .SetTarget(o);
}

// A copy of `source`'s picture made from `templatePath` as its child.
GameObject* CopyOf(GameObject* source, const std::string& templatePath) {
  GameObject* copy = Instantiate(templatePath, &source->transform());
  if (!copy) return nullptr;  // the loader has named the missing template
  SpriteRenderer* from = source->GetComponent<SpriteRenderer>();
  SpriteRenderer* to = copy->GetComponent<SpriteRenderer>();
  if (from && to) {
    to->sprite = from->sprite;
    to->flipX = from->flipX;
    to->flipY = from->flipY;
  }
  return copy;
}

void DestroyLater(const Ref<GameObject>& o) {
  if (GameObject* g = o.get()) Destroy(g);
}

// A clone dissolves out of sight and is removed.
void TakeIn(const Ref<GameObject>& clone) {
  GameObject* g = clone.get();
  SpriteRenderer* sr = g ? g->GetComponent<SpriteRenderer>() : nullptr;
  if (!sr) {
    DestroyLater(clone);
    return;
  }
  DOFade(sr, 0, kEffectTime);
  DOTween::To(sr, &sr->material.pixelateFade, 1, kEffectTime).OnComplete([clone] { DestroyLater(clone); });
}

// A clone takes shape while it steps `dx` to the side.
void BringOut(GameObject* clone, float dx) {
  MoveWorldXBy(clone, dx, kEffectTime);
  if (SpriteRenderer* sr = clone->GetComponent<SpriteRenderer>()) {
    DOTween::To(sr, &sr->material.pixelateFade, 0, kEffectTime);
    DOFade(sr, 1, kEffectTime);
  }
}

void ScheduleWaves(GameObject* target, const WaveStart* starts, size_t n, VantorCard::Wave w) {
  Ref<GameObject> ref(target);
  for (size_t i = 0; i < n; ++i) {
    float dir = starts[i].dir;
    DOTween::DelayedCall(starts[i].at, [ref, dir, w] {
      VantorCard::SpawnSide(ref, VantorCard::kAfterImageTemplate, w.countPerSide, w.firstDistance, w.extraDistance,
                            w.interval, w.moveTime, dir);
    });
  }
}

}  // namespace

// ---------------------------------------------------------------- attack modes

void VantorCard::SetSlash() { SetMode(VantorState::Slash); }
void VantorCard::SetBlast() { SetMode(VantorState::Blast); }
void VantorCard::SetNone() { SetMode(VantorState::None); }

// ---------------------------------------------------------------- clones

void VantorCard::SetFs() {
  SetMode(VantorState::Fs);
  GameObject* ch = TransformedChar();
  if (!ch) return;
  // Clones go with the character they stood beside: a swap that took them
  // leaves them taken in, and this call brings new ones out.
  if (isFs && !fs1 && !fs2) isFs = false;
  if (isFs) {
    TakeIn(fs1);
    TakeIn(fs2);
    isFs = false;
    return;
  }
  fs1 = Ref<GameObject>(CopyOf(ch, kCloneTemplate));
  fs2 = Ref<GameObject>(CopyOf(ch, kCloneTemplate));
  if (GameObject* c = fs1.get()) BringOut(c, -kCloneTravel);
  if (GameObject* c = fs2.get()) BringOut(c, +kCloneTravel);
  isFs = true;
  if (Character* c = ch->GetComponent<Character>()) {
    if (Animator* eye = c->eyeAnimator.get()) eye->SetTrigger("eye");
    c->FlashLight();
  }
}

// ---------------------------------------------------------------- invisibility

void VantorCard::SetYs() {
  SetMode(VantorState::Ys);
  GameObject* ch = TransformedChar();
  if (!ch) return;
  SpriteRenderer* sr = ch->GetComponent<SpriteRenderer>();
  if (!sr) return;
  Character* c = ch->GetComponent<Character>();
  if (sr->alpha() != 0) {
    if (c) c->SetOtherItem(false);
    DOTween::To(sr, &sr->material.pixelateFade, 1, kEffectTime);
    DOFade(sr, 0, kEffectTime);
    return;
  }
  Ref<Character> back(c);
  DOTween::To(sr, &sr->material.pixelateFade, 0, kEffectTime);
  DOFade(sr, 1, kEffectTime).OnComplete([back] {
    if (Character* ch = back.get()) ch->SetOtherItem(true);
  });
}

// ---------------------------------------------------------------- extra part

void VantorCard::SetAacorvane() {
  GameObject* ch = CurChar();
  if (!ch) return;
  const std::string& n = ch->name();
  if (n != "Corvane" && n != "Corvaneflame" && n != "Corvanestorm" && n != "CorvaneTrinity") return;
  Transform* part = ch->transform().Find("aacorvane");
  if (!part) {
    Log::Warning("VantorCard: character '" + n + "' has no child 'aacorvane'");
    return;
  }
  part->gameObject()->SetActive(true);
  // From now on the part belongs with the character's extra items: it hides
  // while the character is invisible or being replaced, and comes back with it.
  if (Character* c = ch->GetComponent<Character>()) {
    Ref<GameObject> ref(part->gameObject());
    bool listed = false;
    for (const Ref<GameObject>& o : c->SetActiveBeforeFlash) listed = listed || o == ref;
    if (!listed) c->SetActiveBeforeFlash.push_back(ref);
  }
}

// ---------------------------------------------------------------- metal skin

void VantorCard::SetMetal() {
  GameObject* ch = TransformedChar();
  SpriteRenderer* sr = ch ? ch->GetComponent<SpriteRenderer>() : nullptr;
  if (!sr) return;
  Sequence seq = DOTween::Sequence();
  seq.Append(DOTween::To(sr, &sr->material.metalFade, 1, 0.25f));
  seq.AppendInterval(1.0f);
  seq.Append(DOTween::To(sr, &sr->material.metalFade, 0, 0.25f));
  seq.SetTarget(sr);
}

// ---------------------------------------------------------------- hyper mode

void VantorCard::HyperClockUp() {
  GameObject* ch = TransformedChar();
  if (!ch) return;
  if (Animator* a = ch->GetComponent<Animator>()) a->SetTrigger("hyperclockup");
  SoundManager::Play("Audio/HyperClockUp");
  // The end of the mode belongs to whoever is on screen by then.
  DOTween::DelayedCall(kHyperLength, [] {
    SoundManager::Play("Audio/HyperClockOver");
    if (GameObject* cur = CurChar())
      if (Animator* a = cur->GetComponent<Animator>()) a->SetTrigger("hyperclockover");
  });
}

// ---------------------------------------------------------------- dashes

void VantorCard::SetMach() {
  GameObject* ch = TransformedChar();
  if (!ch) return;
  ScheduleWaves(ch, kMachWaves, std::size(kMachWaves), kMachWave);
}

void VantorCard::SetClockup() {
  GameObject* ch = TransformedChar();
  if (!ch) return;
  VantorDriver* d = VantorDriver::instance.get();
  PostVolume* volume = d ? d->volume.get() : nullptr;
  const bool hyper = ch->name() == "TorrakHyper";
  if (hyper) HyperClockUp();
  canAttack = true;
  Ref<VantorCard> self(this);
  auto end = [self] {
    if (VantorCard* c = self.get()) c->canAttack = false;
  };
  if (volume) {
    // The contrast belongs to the volume: it comes back down even when the
    // card has gone meanwhile.
    Sequence seq = DOTween::Sequence();
    seq.Append(DOTween::To(volume, &volume->contrast, kClockupContrast, kContrastRamp));
    seq.AppendInterval(kClockupHold);
    seq.AppendCallback(end);
    seq.Append(DOTween::To(volume, &volume->contrast, 0, kContrastRamp));
    seq.SetTarget(volume);
  } else {
    Log::Warning("VantorCard '" + name() + "': the belt has no post-processing volume; clock-up runs without contrast");
    DOTween::DelayedCall(kContrastRamp + kClockupHold, end);
  }
  if (hyper) return;  // the hyper form shows its own animation instead of after-images
  ScheduleWaves(ch, kClockupWaves, std::size(kClockupWaves), kClockupWave);
}

void VantorCard::ClockupAttack() {
  if (cuCnt > 6) cuCnt = 1;
  CameraShake::Request(0.1f, 0.05f);
  SoundManager::Play("Audio/ClockUp/c" + std::to_string(cuCnt));
  ++cuCnt;
}

// ---------------------------------------------------------------- after-images

void VantorCard::SpawnSide(Ref<GameObject> target, const std::string& copyTemplate, int countPerSide,
                           float firstDistance, float extraDistance, float interval, float moveTime, float dir) {
  GameObject* t = target.get();
  if (!t) return;  // the character went before its wave
  for (int i = 0; i < countPerSide; ++i) {
    GameObject* copy = CopyOf(t, copyTemplate);
    if (!copy) return;  // one line from the loader is enough
    const float distance = firstDistance + static_cast<float>(i) * extraDistance;
    const float delay = static_cast<float>(i) * interval;
    Ref<GameObject> ref(copy);
    Tween move = MoveWorldXBy(copy, dir * distance, moveTime);
    if (delay > 0) move.SetDelay(delay);
    if (SpriteRenderer* sr = copy->GetComponent<SpriteRenderer>()) {
      Tween fade = DOFade(sr, 0, moveTime);
      if (delay > 0) fade.SetDelay(delay);
      fade.OnComplete([ref] { DestroyLater(ref); });
    } else {
      DOTween::DelayedCall(delay + moveTime, [ref] { DestroyLater(ref); });
    }
  }
}

// ---------------------------------------------------------------- registration

void VantorCard::RegisterAttacks(TypeBuilder<VantorCard>& t) {
  t.Method("SetSlash", &VantorCard::SetSlash)
      .Method("SetBlast", &VantorCard::SetBlast)
      .Method("SetNone", &VantorCard::SetNone)
      .Method("SetFs", &VantorCard::SetFs)
      .Method("SetYs", &VantorCard::SetYs)
      .Method("SetAacorvane", &VantorCard::SetAacorvane)
      .Method("SetMetal", &VantorCard::SetMetal)
      .Method("HyperClockUp", &VantorCard::HyperClockUp)
      .Method("SetMach", &VantorCard::SetMach)
      .Method("SetClockup", &VantorCard::SetClockup)
      .Method("ClockupAttack", &VantorCard::ClockupAttack);
}

}  // namespace vantor
