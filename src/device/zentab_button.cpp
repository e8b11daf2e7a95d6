// One lit button of the completion device: light operations and press rules.
#include "device/zentab_button.h"

#include "belt/vantor_driver.h"
#include "device/zentab.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/input/pointer_input.h"
#include "platform/render/sprite_renderer.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

// Sliding counts as a press only while the mouse button is down, so plain hovering does nothing.
// Moving off a button and back onto it presses it again.
void ZentabButton::OnPointerEnter(const PointerEventData&) {
  Zentab* z = Zentab::instance.get();
  if (isMouseDown && !(z && z->BodyHeld())) Press();
}

void ZentabButton::Awake() {
  if (SpriteRenderer* own = GetComponent<SpriteRenderer>()) sr = Ref<SpriteRenderer>(own);
}

void ZentabButton::Update() {
  // Each button polls the mouse for itself instead of relying on its own pointer events, because a
  // slide begins with a press somewhere else.
  if (Input::GetMouseButtonDown(0)) isMouseDown = true;
  if (Input::GetMouseButtonUp(0)) isMouseDown = false;
}

float ZentabButton::Level() const {
  SpriteRenderer* s = sr.get();
  return s ? s->color.a : 0;
}

// ---------------------------------------------------------------- lights

void ZentabButton::EndSequence() {
  // Kill(true) completes the sequence first, so the light jumps to where it was heading: a cut-off
  // flash ends dark, a cut-off light-on ends lit. The next animation starts from that end value.
  if (seq.IsActive()) seq.Kill(true);
}

void ZentabButton::ButtonAnimate(float fadeIn) {
  EndSequence();
  SpriteRenderer* s = sr.get();
  if (!s) return;
  // The sequence is kept in seq so that a later light operation can end it. Two sequences on one
  // sprite would fight over its alpha.
  seq = DOTween::Sequence();
  seq.Append(DOFade(s, 1, fadeIn));
}

void ZentabButton::ButtonAnimate(float fadeIn, float wait, float fadeOut) {
  EndSequence();
  SpriteRenderer* s = sr.get();
  if (!s) return;
  seq = DOTween::Sequence();
  // With 0.1, 1 and 0.25, as used on the push into the belt, the whole flash takes 1.35 s and ends
  // dark.
  seq.Append(DOFade(s, 1, fadeIn)).AppendInterval(wait).Append(DOFade(s, 0, fadeOut));
}

void ZentabButton::CloseButton(float interval) {
  // Kill(false) stops the sequence without completing it, unlike EndSequence, so a light caught at
  // 0.4 fades from 0.4 and does not jump first.
  seq.Kill(false);
  SpriteRenderer* s = sr.get();
  if (!s) return;
  // Any other fade still running on the light (the hero button's light-on)
  // would outlast this one and leave the light on.
  DOTween::Kill(s);
  if (interval <= 0)
    s->SetAlpha(0);
  else
    DOFade(s, 0, interval);
}

void ZentabButton::InitAnimate(int cnt) {
  EndSequence();
  SpriteRenderer* s = sr.get();
  // A count of zero or less adds no blinks, but the earlier sequence has already been ended by
  // then.
  if (!s || cnt <= 0) return;
  seq = DOTween::Sequence();
  // Each blink takes 0.2 s, so a count of 3 runs for 0.6 s and leaves the light dark.
  for (int i = 0; i < cnt; ++i) seq.Append(DOFade(s, 1, 0.1f)).Append(DOFade(s, 0, 0.1f));
}

// ---------------------------------------------------------------- press rules

void ZentabButton::Press() {
  Zentab* z = Zentab::instance.get();
  if (!z) return;
  ZentabState st = z->zentabState;
  // Presses are dropped before the card is in, during a transformation, and after it until the
  // device sits in the belt. Not even the press trigger fires then.
  if (st == ZentabState::Henshining || st == ZentabState::BeforeInsert ||
      (st == ZentabState::AfterHenshin && !z->isInbelt))
    return;
  Fire(animator, "press");
  const std::string& me = name();
  Ref<ZentabButton> self(this);
  switch (kbuttonType) {
    case KbuttonType::normal:
      if (st == ZentabState::AfterHenshin) {
        SoundManager::Play("Audio/Zentab/" + me);
        // The sound repeats on every press, but havePress lets a rider into readyList once only.
        // The list therefore has no duplicates and keeps the order of first presses, which later
        // decides the seats.
        if (!havePress) {
          ButtonAnimate(fadeInTime);
          z->readyList.push_back(self);
          havePress = true;
        }
      } else if (st == ZentabState::BeforeHenshin) {
        ButtonAnimate(fadeInTime, waitTime, fadeInTime);
        // Set before Check, so this press already counts when Check looks at the buttons. The
        // sounds are picked after it, from isSuper as it stands then.
        havePress = true;
        z->Check();
        if (z->isSuper) {
          SoundManager::Play("Audio/Zentab/Super/" + me);
          SoundManager::Play("Audio/Zentab/superpress");
        } else {
          SoundManager::Play("Audio/Zentab/c");
          SoundManager::Play("Audio/Zentab/" + me);
        }
      }
      break;
    case KbuttonType::vantor:
      if (st == ZentabState::AfterHenshin) {
        SoundManager::Play("Audio/Zentab/" + me);
        if (SpriteRenderer* s = sr.get()) DOFade(s, 1, fadeInTime);
        if (!havePress) {
          z->readyList.push_back(self);
          havePress = true;
        }
      } else if (st == ZentabState::Wait) {
        // The stop must come before the start, since in the other order it would end the new
        // transformation too.
        z->StopAllCoroutines();
        z->StartCoroutine(z->Henshin());
        Fire(animator1, "press");
      }
      break;
    case KbuttonType::F:
      // F and C have no state test of their own here; they run in each state that passes the guard
      // at the top.
      z->StartCoroutine(z->Fbutton());
      ButtonAnimate(fadeInTime, waitTime, fadeInTime);
      break;
    case KbuttonType::C:
      z->Cbutton();
      ButtonAnimate(fadeInTime, waitTime, fadeInTime);
      break;
  }
}

void ZentabButton::Register(TypeBuilder<ZentabButton>& t) {
  t.Field("sr", &ZentabButton::sr)
      .Field("fadeInTime", &ZentabButton::fadeInTime)
      .Field("waitTime", &ZentabButton::waitTime)
      .Field("fadeOutTime", &ZentabButton::fadeOutTime)
      .Field("animator", &ZentabButton::animator)
      .Field("animator1", &ZentabButton::animator1)
      .Field("kbuttonType", &ZentabButton::kbuttonType)
      .Field("havePress", &ZentabButton::havePress)
      .Field("Chars", &ZentabButton::Chars)
      .Field("Chars2", &ZentabButton::Chars2)
      .Method("Press", &ZentabButton::Press);
}

VT_REGISTER_COMPONENT(ZentabButton);

}  // namespace vantor
