// The completion device's states and buttons: the card's entry, the count of
// the nine riders, the start of the transformation, and the F and C operations.
#include "device/zentab_states.h"

#include "belt/vantor_driver.h"
#include "common/moment_marks.h"
#include "device/timeline_clock.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "input/axis_constrained_dragger.h"
#include "platform/anim/animator.h"
#include "platform/input/box_collider_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tween.h"
#include "services/sound_manager.h"
#include "services/video_manager.h"

namespace vantor {

using namespace vt;

// ---------------------------------------------------------------- the card and the nine riders

void ZentabStates::Enter() {
  SoundManager::Play("Audio/Zentab/enter");
  SoundManager::Play("Audio/Zentab/insertcard");
  Fire(z_.EnterLight, "enter");
  if (SpriteRenderer* z0 = z_.zentab0.get()) DOFade(z0, 1, 0.5f);
  Fire(z_.sss, "sss");
  z_.StartCoroutine(z_.EnterAnimate());
  if (AxisConstrainedDragger* c = z_.card.get()) {
    if (BoxCollider2D* hit = c->gameObject()->GetComponent<BoxCollider2D>()) hit->SetEnabled(false);
    // ChangeSize reads this flag to learn that the card is in, as the state changes only later.
    c->haveDrag = true;
    // Called from the push's end event: a locked dragger leaves the card in the slot.
    c->canDrag = false;
  }
  // A device docked before the card went in got no grab from ChangeSize, so it receives it here.
  if (z_.seat().Docked()) z_.seat().SetGrabbable(true);
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* cur = d ? d->curChar.get() : nullptr;
  // No driver or no current character gives false. Henshin can still raise this to true when it is
  // started from BeforeHenshin.
  z_.isSuper = cur && cur->name() == "VantorVe";
}

void ZentabStates::Check() {
  std::vector<ZentabButton*> riders = z_.Riders();
  // With no riders the loop below would find nothing unpressed and the wait would start, so an
  // empty list leaves early.
  if (riders.empty()) return;
  for (ZentabButton* b : riders)
    if (!b->havePress) return;
  z_.StartCoroutine(z_.WaitAnimate());
}

// ---------------------------------------------------------------- the transformation's start

Routine ZentabStates::Henshin() {
  // Two states may start the transformation. BeforeHenshin is what ReadySuper leaves behind and
  // forces the super version; Wait keeps the choice made in Enter. In other states the call ends
  // without effect, so a second press during Henshining does not restart it.
  if (z_.zentabState == ZentabState::BeforeHenshin)
    z_.isSuper = true;
  else if (z_.zentabState != ZentabState::Wait)
    co_return;
  TimelineClock clock;
  moment::Begins(true);
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  SoundManager::Play("Audio/Zentab/start");
  z_.StartCoroutine(z_.isSuper ? z_.SuperHenshinAnimate() : z_.HenshinAnimate());
  // Leaving Wait also ends WaitAnimate, which checks the state at the start of each cycle. A cycle
  // lasts 8 * 0.125 + 0.216 = 1.216 s, and a sweep already under way still runs to its end.
  z_.zentabState = ZentabState::Henshining;
  for (ZentabButton* b : z_.Riders()) b->havePress = false;

  VantorDriver* d = VantorDriver::instance.get();
  // Without the belt driver or with videos off, the voice at 2.4 s takes the video's place, and
  // VideoInBelt is not scheduled: the device then waits to be pushed in by hand.
  if (!d || !d->VideoOn()) {
    co_await clock.At(2.4);
    if (z_.isSuper) {
      if (ZentabButton* h = z_.vantorButton.get()) h->ButtonAnimate(0.1f);
      SoundManager::Play("Audio/Zentab/henshinsuper");
    } else {
      SoundManager::Play("Audio/Zentab/henshin");
    }
    co_return;
  }
  if (VideoManager* v = VideoManager::instance.get()) v->PreloadVideo(z_.isSuper ? "VantorKSuper" : "VantorK", false);
  co_await clock.At(z_.isSuper ? 2.5 : 1.8);
  // Counted from the moment the video starts: 1.8 + 11 = 12.8 s into the plain transformation, 2.5
  // + 11 = 13.5 s into the super one.
  z_.Invoke("VideoInBelt", 11);
  if (VideoManager* v = VideoManager::instance.get()) v->PlayPreloadedVideo();
}

// ---------------------------------------------------------------- C and F

void ZentabStates::Cbutton() {
  SoundManager::Play("Audio/Zentab/c");
  // Once the nine are complete, C cancels the wait: its routine is stopped and the presses are
  // cleared, while the current form is left alone.
  if (z_.zentabState == ZentabState::Wait) {
    z_.StopAllCoroutines();
    z_.zentabState = ZentabState::BeforeHenshin;
    for (ZentabButton* b : z_.Riders()) {
      b->havePress = false;
      b->CloseButton(0.1f);
    }
    return;
  }
  bool cancelled = false;
  for (ZentabButton* b : z_.Riders()) {
    if (!b->havePress) continue;
    b->havePress = false;
    b->CloseButton(0.1f);
    if (ZentabButton* h = z_.vantorButton.get()) h->CloseButton(0.1f);
    cancelled = true;
  }
  // The final-attack choice is dropped on each of the remaining paths, before any of them returns.
  z_.readyList.clear();
  GameObject* first = z_.PosList.empty() ? nullptr : z_.PosList[0].get();
  // Characters standing in the first place are removed first, and the press ends there with the
  // state unchanged.
  if (first && !first->children().empty()) {
    z_.ClearChar();
    return;
  }
  // A press that cancelled chosen riders does no more than that. Releasing the form takes another
  // press, so one touch does not undo both.
  if (cancelled) return;
  if (z_.zentabState != ZentabState::BeforeHenshin && z_.zentabState != ZentabState::BeforeInsert) {
    z_.InitChar("Vantor");
    SoundManager::Play("Audio/VantorDriver/jiechu");
  }
  z_.zentabState = ZentabState::BeforeHenshin;
}

Routine ZentabStates::Fbutton() {
  std::vector<Ref<ZentabButton>>& readyList = z_.readyList;
  // Buttons gone since they were chosen are left out.
  std::erase_if(readyList, [](const Ref<ZentabButton>& b) { return !b; });
  if (readyList.empty()) co_return;
  TimelineClock clock;
  moment::Begins(true);
  VantorDriver* d = VantorDriver::instance.get();
  bool videoOn = d && d->VideoOn();
  size_t n = readyList.size();
  std::string only = n == 1 ? readyList[0]->name() : "";
  // A single rider gets a video, except ambrel, which has a sound instead. Two or more riders use
  // sounds too.
  bool videoRule = videoOn && n == 1 && only != "ambrel";

  z_.zentabState = ZentabState::Henshining;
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
    // In the super form jastro is the exception: its video was preloaded above, but the Super
    // sound is played in its place.
    if (videoRule && !(z_.isSuper && only == "jastro")) {
      if (VideoManager* v = VideoManager::instance.get()) v->PlayPreloadedVideo();
    } else if (z_.isSuper && (only == "ambrel" || only == "jastro")) {
      SoundManager::Play("Audio/Zentab/Super/" + only);
    } else {
      SoundManager::Play("Audio/Zentab/Final/" + only);
    }
    t += SoundManager::LastLength();
    co_await clock.At(t);
  } else {
    // The loop waits between riders, and Cbutton can clear readyList during a wait. Iterating over
    // a copy keeps the loop valid.
    std::vector<Ref<ZentabButton>> chosen = readyList;
    for (auto& ref : chosen) {
      ZentabButton* b = ref.get();
      if (!b) continue;
      SoundManager::Play((z_.isSuper ? "Audio/Zentab/Super/" : "Audio/Zentab/Final/") + b->name());
      b->InitAnimate(4);
      b->havePress = false;
      // The times add up from the start of the attack. With clips of 2 s and 3 s, the riders are
      // called at 1.5 s and 3.5 s, and the closing show starts at 6.5 s.
      t += SoundManager::LastLength();
      co_await clock.At(t);
    }
    if (ZentabButton* h = z_.vantorButton.get()) h->havePress = false;
  }

  Fire(z_.InitLight, "init");
  z_.StartCoroutine(z_.InitAnimates());
  // With videos on, a single rider closes without this sound, apart from ambrel and jastro.
  if (!videoOn || n >= 2 || only == "ambrel" || only == "jastro") SoundManager::Play("Audio/Zentab/init");
  z_.SpawnChar();
  z_.CardAnimation();
  readyList.clear();
  moment::Settles();
}

}  // namespace vantor
