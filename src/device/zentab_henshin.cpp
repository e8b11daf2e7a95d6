// The completion device's transformations and its seat in the belt: the
// completed forms, docking beside the belt, the push into the belt (by hand or
// while the transformation video plays), the super roll call, and the riders
// summoned beside the hero with the card wall.
#include "belt/character.h"
#include "belt/vantor_driver.h"
#include "common/ui_manager.h"
#include "device/timeline_clock.h"
#include "device/vantor_k_animate.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "input/axis_constrained_dragger.h"
#include "input/linked_dragger_3_objects.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/input/box_collider_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/scene_io.h"
#include "platform/tween/tween.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"
#include "services/video_manager.h"

namespace vantor {

using namespace vt;

namespace {
void Hide(const Ref<GameObject>& o) {
  // An empty or dead reference is skipped, so callers may pass scene fields that were never set.
  if (GameObject* g = o.get()) g->SetActive(false);
}
// These are the two names InitChar gives the completed forms. Both have to be known here, or
// InBelt would build a second form over a super one.
bool IsCompleted(const GameObject* c) { return c && (c->name() == "VantorK" || c->name() == "VantorKSuper"); }
}  // namespace

// ---------------------------------------------------------------- the transformation

Routine Zentab::Henshin() {
  // Starting from BeforeHenshin, as ReadySuper does, selects the super form. Starting from Wait
  // keeps isSuper as it stands. In any other state the call ends with nothing changed, so a second
  // start during a run is harmless.
  if (zentabState == ZentabState::BeforeHenshin)
    isSuper = true;
  else if (zentabState != ZentabState::Wait)
    co_return;
  TimelineClock clock;
  // Stopped before the start sound is played, since the other order would cut that sound off.
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  SoundManager::Play("Audio/Zentab/start");
  StartCoroutine(isSuper ? SuperHenshinAnimate() : HenshinAnimate());
  // From here Press ignores the buttons until the state changes again.
  zentabState = ZentabState::Henshining;
  // Presses made while choosing the form must not count as riders already picked for an attack
  // after it.
  for (ZentabButton* b : Riders()) b->havePress = false;

  VantorDriver* d = VantorDriver::instance.get();
  // Without video only the closing sound, and in the super form the hero's light, follow at 2.4 s.
  // No push into the belt is queued on this path.
  if (!d || !d->VideoOn()) {
    co_await clock.At(2.4);
    if (isSuper) {
      if (ZentabButton* h = vantorButton.get()) h->ButtonAnimate(0.1f);
      SoundManager::Play("Audio/Zentab/henshinsuper");
    } else {
      SoundManager::Play("Audio/Zentab/henshin");
    }
    co_return;
  }
  // Loaded ahead so that the wait below covers the loading time and playback can begin on the
  // beat.
  if (VideoManager* v = VideoManager::instance.get()) v->PreloadVideo(isSuper ? "VantorKSuper" : "VantorK", false);
  co_await clock.At(isSuper ? 2.5 : 1.8);
  // The delay counts from this point, so the push comes 12.8 s after the start, or 13.5 s in the
  // super form. If the device is pushed in by hand before then, VideoInBelt finds isInbelt set and
  // does nothing.
  Invoke("VideoInBelt", 11);
  if (VideoManager* v = VideoManager::instance.get()) v->PlayPreloadedVideo();
}

Routine Zentab::HenshenComplete() {
  TimelineClock clock;
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* pos = d ? d->CharPos.get() : nullptr;
  // The effect needs both a place and a path; lacking either, the form still changes at 1.3 s.
  if (pos && !Keffect1.empty()) Instantiate(Keffect1, &pos->transform());
  co_await clock.At(1.3);
  InitChar("VantorK");
  if (VantorDriver* belt = VantorDriver::instance.get()) Fire(belt->animator, "k");
  Hide(smallBelt);
}

void Zentab::ReadyToPut() {
  // Docking again would pull a device that is already in the belt back out to its seat.
  if (isInbelt) return;
  GameObject* pos = zentabPos.get();
  if (!pos) {
    Log::Warning("Zentab '" + name() + "': no docking place; the device stays where it is");
    return;
  }
  // The parent is changed first, so the move to zero below is measured from the docking place.
  transform().SetParent(&pos->transform());
  GameObject* self = gameObject();
  DOLocalMove(self, {0, 0, 0}, 0.25f);
  Ref<Zentab> me(this);
  // The showing number is kept for the callback. If the device is closed and shown again within
  // the 0.25 s, the numbers differ and the old tween cannot make the new showing grabbable.
  uint32_t showing = showing_;
  DOScale(self, Vec3{1, 1, 1}, 0.25f).OnComplete([me, showing] {
    Zentab* z = me.get();
    if (!z || z->showing_ != showing) return;
    // The grab opens only once the device has arrived, so it cannot be dragged while the tween is
    // still moving it.
    z->SetGrabbable(true);
    if (AxisConstrainedDragger* drag = z->zentabDrag.get()) drag->haveDrag = false;
  });
}

// ---------------------------------------------------------------- into the belt

void Zentab::OpenBelt() {
  VantorDriver* d = VantorDriver::instance.get();
  // A belt in any state but Close is left alone, so halves that have already been pulled apart are
  // not moved again.
  if (!d || d->vantorDriverSState != VantorDriverSState::Close) return;
  GameObject* left = vantorDriverLeft.get();
  GameObject* right = vantorDriverRight.get();
  if (left) DOLocalMoveX(left, -7.15f, 0.1f);
  if (right) DOLocalMoveX(right, 7.15f, 0.1f);
  if (GameObject* c = vantorDriverCenter.get()) DOLocalRotate(c, {0, 0, 0}, 0.1f);
  d->vantorDriverSState = VantorDriverSState::Open;
  // The tweens move the halves without a drag, so the end flags of their draggers are set by hand:
  // the left half at its minimum, the right at its maximum.
  if (left)
    if (auto* l = left->GetComponent<LinkedDragger3Objects>()) l->wasAtMin = true;
  if (right)
    if (auto* r = right->GetComponent<LinkedDragger3Objects>()) r->wasAtMax = true;
}

// Runs when the device is pushed in. The belt, grab and light steps are common to both cases.
// Before a transformation the push starts the super roll call and returns; otherwise it finishes
// the transformation at once, cutting short whatever show is still running.
void Zentab::InBelt() {
  VantorDriver* d = VantorDriver::instance.get();
  if (d) Fire(d->lightAnimator, "flash");
  CameraShake::Request(0.1f, 0.05f);
  if (GameObject* m = vantorDriverMain.get()) DOLocalMoveX(m, -13.37f, 0.1f);
  // Undoes what ReadyToPut opened: the device can no longer be grabbed.
  SetGrabbable(false);
  if (AxisConstrainedDragger* drag = zentabDrag.get()) drag->haveDrag = true;
  // Press accepts buttons in AfterHenshin only while this is set.
  isInbelt = true;
  Fire(InBeltLightAni, "press");
  Fire(InBeltLightAni1, "press");
  OpenBelt();
  UIManager::ShowIcon(true);
  if (zentabState == ZentabState::BeforeHenshin) {
    StartCoroutine(ReadySuper());
    return;
  }
  // Ends a Henshin that is still waiting, so it can no longer queue VideoInBelt or start the
  // video.
  StopAllCoroutines();
  InBeltAnimate();
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  SoundManager::Play("Audio/Zentab/inbelt");
  d = VantorDriver::instance.get();
  // curChar may still be the plain form when the push comes early. InitChar sets vantorK before it
  // returns, so the show below already works on the new form.
  if (d && !IsCompleted(d->curChar.get())) {
    InitChar("VantorK");
    Hide(smallBelt);
  }
  if (VantorKAnimate* k = vantorK.get()) {
    k->FlashEye();
    k->FlashLight();
    k->K1();
    k->StartCoroutine(k->ToFlashLogo());
  }
  if (d) Fire(d->animator, "exit");
  // InitChar may have just opened the background and queued its closing for 10 s later. It is
  // closed now instead, and the queued call is dropped so it cannot close a later opening early.
  CancelInvoke("CloseVKBG");
  CloseVKBG();
}

void Zentab::InBeltAnimate() {
  StopAllCoroutines();
  // The hero is included. All lights end dark, ready to show which riders are picked next.
  for (ZentabButton* b : Riders(true)) b->ButtonAnimate(0.1f, 1, 0.25f);
  zentabState = ZentabState::AfterHenshin;
}

void Zentab::VideoInBelt() {
  // The hand was faster: InBelt has already done all of this.
  if (isInbelt) return;
  VantorDriver* d = VantorDriver::instance.get();
  if (d) Fire(d->animator, "exit");
  StopAllCoroutines();
  // Set even when the video has ended. The device then stays out of the belt, and its buttons
  // remain dead until it is pushed in by hand.
  zentabState = ZentabState::AfterHenshin;
  VideoManager* video = VideoManager::instance.get();
  if (video && video->IsPlaying()) {
    GameObject* self = gameObject();
    DOLocalMove(self, {-12.4f, 0, 0}, 0.25f);
    Ref<Zentab> me(this);
    // As in ReadyToPut, the callback acts only for the showing that started it.
    uint32_t showing = showing_;
    DOScale(self, Vec3{1, 1, 1}, 0.25f).OnComplete([me, showing] {
      Zentab* z = me.get();
      if (!z || z->showing_ != showing) return;
      if (AxisConstrainedDragger* drag = z->zentabDrag.get()) drag->haveDrag = true;
      Hide(z->smallBelt);
    });
    if (GameObject* m = vantorDriverMain.get()) DOLocalMoveX(m, -13.37f, 0.1f);
    SetGrabbable(false);
    if (AxisConstrainedDragger* drag = zentabDrag.get()) drag->haveDrag = true;
    // Set at once and not when the tween ends, so a second push during the 0.25 s is refused.
    isInbelt = true;
    OpenBelt();
    UIManager::ShowIcon(true);
  }
  CancelInvoke("CloseVKBG");
  CloseVKBG();
}

Routine Zentab::ReadySuper() {
  TimelineClock clock;
  // Locks the buttons during the roll call; the state is put back just before Henshin is started.
  zentabState = ZentabState::Henshining;
  SoundManager::Play("Audio/Zentab/starts");
  // The time is summed and waited for as a point on the clock, so small delays do not add up over
  // nine steps.
  double t = 0.75;
  co_await clock.At(t);
  for (int k = 0; k < 9; ++k) {
    // A missing button is passed over in silence, but its beat is still waited out and the rest
    // keep their timing.
    if (ZentabButton* b = Rider(kRollCall[k])) {
      SoundManager::Play("Audio/Zentab/Super/" + b->name());
      SoundManager::Play("Audio/Zentab/superpress");
      b->ButtonAnimate(0.1f);
    }
    // The riders light at 0.75, 1.25 and so on up to 4.75 s; the longer last step lights the hero
    // at 5.95 s.
    t += k < 8 ? 0.5 : 1.2;
    co_await clock.At(t);
  }
  if (ZentabButton* h = vantorButton.get()) h->ButtonAnimate(0.1f);
  // Henshin takes this state as the sign for the super form. Left at Henshining, it would return
  // without doing anything.
  zentabState = ZentabState::BeforeHenshin;
  StartCoroutine(Henshin());
}

// ---------------------------------------------------------------- riders beside the hero

void Zentab::SpawnChar() {
  GameObject* first = PosList.empty() ? nullptr : PosList[0].get();
  // An occupied first seat means riders from an earlier attack are still standing, so they are
  // removed before new ones arrive.
  if (first && !first->children().empty()) ClearChar();
  // Dead references go too, which is why the loop can use each entry without a null test.
  std::erase_if(readyList, [](const Ref<ZentabButton>& b) { return !b || b->name() == "vantor"; });
  for (size_t i = 0; i < readyList.size(); ++i) {
    ZentabButton* b = readyList[i].get();
    // Only these two riders have a separate template for the super form; the others use Chars in
    // both.
    bool super2 = isSuper && (b->name() == "ambrel" || b->name() == "jastro");
    const std::string& tmpl = super2 ? b->Chars2 : b->Chars;
    GameObject* pos = i < PosList.size() ? PosList[i].get() : nullptr;
    if (!pos) {
      Log::Warning("Zentab '" + name() + "': no place " + std::to_string(i) + " for rider '" + b->name() +
                   "'; not summoned");
      continue;
    }
    if (tmpl.empty()) {
      Log::Warning("Zentab '" + name() + "': rider '" + b->name() + "' has no character template");
      continue;
    }
    GameObject* c = Instantiate(tmpl, &pos->transform());
    if (!c) continue;
    if (Character* ch = c->GetComponent<Character>()) ch->flashTime = 1.55f;
    if (SpriteRenderer* sr = c->GetComponent<SpriteRenderer>()) {
      sr->SetFloat("_PixelateFade", 0.5f);
      sr->SetAlpha(0);
      DOFade(sr, 1, 0.5f);
      DOTween::To(sr, &sr->material.pixelateFade, 0, 0.5f);
    }
  }
}

void Zentab::CardAnimation() {
  VantorKAnimate* k = vantorK.get();
  if (!k) {
    Log::Warning("Zentab '" + name() + "': no completed character; no card wall");
    return;
  }
  const std::vector<cardContent>& list = isSuper ? k->cardList2 : k->cardList1;
  // Dead entries are removed before counting, since the size decides which show is played and the
  // first entry is read by name.
  std::erase_if(readyList, [](const Ref<ZentabButton>& b) { return !b; });
  if (readyList.empty())
    k->StartCoroutine(k->AniSames(9, "fan2", k->cardList2));
  else if (readyList.size() == 1)
    k->StartCoroutine(k->AniSames(RiderIndex(readyList[0]->name()), "fan2", list));
  else
    k->StartCoroutine(k->Ani2s("fan2", list));
}

void Zentab::SuperChar() {
  static const std::pair<const char*, int> kNine[9] = {
      {"Prefabs/Character/Corvane", 4}, {"Prefabs/Character/Wrenna", 0}, {"Prefabs/Character/Ulvane", 2},
      {"Prefabs/Character/Noctra", 6},  {"Prefabs/Character/Torrak", 5}, {"Prefabs/Character/Sorin", 1},
      {"Prefabs/Character/Pellix", 3},  {"Prefabs/Character/Ambrel", 7}, {"Prefabs/Character/Jastro", 8}};
  // Seats are filled by the number in the table, so the order of the rows affects only the order
  // of creation.
  for (auto& [tmpl, at] : kNine) {
    GameObject* pos = at < static_cast<int>(PosList.size()) ? PosList[at].get() : nullptr;
    if (!pos) {
      Log::Warning(std::string("Zentab '") + name() + "': no place " + std::to_string(at) + " for " + tmpl);
      continue;
    }
    Instantiate(tmpl, &pos->transform());
  }
}

}  // namespace vantor
