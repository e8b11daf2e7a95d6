// The completion device's seat: docking beside the belt, the push into the
// belt by hand or while the transformation video plays, and the grab switch.
#include "device/zentab_seat.h"

#include "belt/vantor_driver.h"
#include "common/ui_manager.h"
#include "device/vantor_k_animate.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "input/axis_constrained_dragger.h"
#include "input/linked_dragger_3_objects.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/input/box_collider_2d.h"
#include "platform/tween/tween.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"
#include "services/video_manager.h"

namespace vantor {

using namespace vt;

namespace {
// Both completed forms count, so a hero who already stands as VantorKSuper is not replaced by the
// plain one in InBelt. A null character counts as not completed.
bool IsCompleted(const GameObject* c) { return c && (c->name() == "VantorK" || c->name() == "VantorKSuper"); }
}  // namespace

// ---------------------------------------------------------------- what the belt asks

bool IsInBelt(const Ref<Zentab>& device) {
  Zentab* z = device.get();
  return z && z->isInbelt;
}

bool IsInFront(const Ref<Zentab>& device) {
  Zentab* z = device.get();
  // In front means shown, out of the belt and not parented to the docking place. With no docking
  // place set, a shown device outside the belt counts as in front.
  if (!z || !z->gameObject()->activeInHierarchy() || z->isInbelt) return false;
  GameObject* dock = z->zentabPos.get();
  return !(dock && z->gameObject()->parent() == dock);
}

bool OwnsBelt(const Ref<Zentab>& device) {
  Zentab* z = device.get();
  // Ownership ends with the state, not with the seat: InBeltAnimate and VideoInBelt set
  // AfterHenshin, and from then on this returns false although the device is still shown.
  return z && z->gameObject()->activeInHierarchy() && z->zentabState != ZentabState::AfterHenshin;
}

// ---------------------------------------------------------------- the grab and the seat

// The grab area decides whether the device can be picked up; its dragger follows
// it, so a device that has just been pushed into the belt (which takes the grab
// away inside the push's end event) stays in its seat instead of springing back.
void ZentabSeat::SetGrabbable(bool on) {
  if (BoxCollider2D* b = z_.boxCollider2.get()) b->SetEnabled(on);
  if (AxisConstrainedDragger* drag = z_.zentabDrag.get()) drag->canDrag = on;
}

bool ZentabSeat::Docked() const {
  GameObject* pos = z_.zentabPos.get();
  // Docking is judged by the parent, so this turns true as soon as ChangeSize or ReadyToPut
  // reparents the device, while the 0.25 s move is still running. Without a docking place it is
  // false.
  return pos && z_.gameObject()->parent() == pos;
}

void ZentabSeat::Rest() {
  Transform& t = z_.transform();
  // The parent goes first, because the zero position below is local and would otherwise mean the
  // docking place. Running tweens are killed before the values are set, or their next step would
  // overwrite them.
  if (Docked()) t.SetParent(nullptr);
  DOTween::Kill(t);
  t.SetLocalPosition({0, 0, 0});
  t.SetLocalScale({1, 1, 1});
}

void ZentabSeat::LeaveBelt() {
  if (z_.isInbelt) {
    if (GameObject* m = z_.vantorDriverMain.get()) {
      // InBelt and VideoInBelt slide the belt's body to x = -13.37 with a tween. That tween must
      // be stopped before the position is reset, or a close during the slide would drag the body
      // away again.
      DOTween::Kill(m->transform());
      m->transform().SetLocalPosition({0, 3.91f, 0});
    }
    z_.isInbelt = false;
  }
  SetGrabbable(false);
  if (AxisConstrainedDragger* drag = z_.zentabDrag.get()) drag->haveDrag = false;
  if (GameObject* s = z_.smallBelt.get()) s->SetActive(true);
}

void ZentabSeat::HideSmallBelt() {
  if (GameObject* s = z_.smallBelt.get()) s->SetActive(false);
}

void ZentabSeat::ChangeSize() {
  AxisConstrainedDragger* c = z_.card.get();
  ZentabState state = z_.zentabState;
  // Enter marks the card as inserted through haveDrag, while EnterAnimate sets BeforeHenshin at
  // 1.1 s. The second half of the test covers that gap, so a device docked in between can already
  // be picked up.
  bool grabbable = state == ZentabState::BeforeHenshin || (state == ZentabState::BeforeInsert && c && c->haveDrag);
  GameObject* self = z_.gameObject();
  // The call is a toggle: a docked device returns to the front and gives up its grab, an undocked
  // one goes to the docking place.
  if (Docked()) {
    z_.transform().SetParent(nullptr);
    DOLocalMove(self, {0, 0, 0}, 0.25f);
    DOScale(self, Vec3{1, 1, 1}, 0.25f);
    if (grabbable) SetGrabbable(false);
    return;
  }
  GameObject* pos = z_.zentabPos.get();
  if (!pos) {
    Log::Warning("Zentab '" + z_.name() + "': no docking place; ChangeSize does nothing");
    return;
  }
  z_.transform().SetParent(&pos->transform());
  if (grabbable) SetGrabbable(true);
  // A device in the belt sits 12.72 units left of the docking place it is parented to; outside the
  // belt it rests exactly on it.
  DOLocalMove(self, z_.isInbelt ? Vec3{-12.72f, 0, 0} : Vec3{0, 0, 0}, 0.25f);
  DOScale(self, Vec3{1, 1, 1}, 0.25f);
}

void ZentabSeat::ReadyToPut() {
  // HenshinOpening calls this at 1.4 s whether or not the device was pushed in before, as
  // ReadySuper's path does. Without this return a seated device would be pulled back out to the
  // docking place.
  if (z_.isInbelt) return;
  GameObject* pos = z_.zentabPos.get();
  if (!pos) {
    Log::Warning("Zentab '" + z_.name() + "': no docking place; the device stays where it is");
    return;
  }
  z_.transform().SetParent(&pos->transform());
  GameObject* self = z_.gameObject();
  DOLocalMove(self, {0, 0, 0}, 0.25f);
  Ref<Zentab> me(&z_);
  // The number is copied now and compared when the tween ends. If NewShowing was called in
  // between, the two differ and the old callback leaves the new showing's grab alone.
  uint32_t showing = showing_;
  DOScale(self, Vec3{1, 1, 1}, 0.25f).OnComplete([me, showing] {
    Zentab* z = me.get();
    if (!z || z->seat().showing_ != showing) return;
    z->seat().SetGrabbable(true);
    if (AxisConstrainedDragger* drag = z->zentabDrag.get()) drag->haveDrag = false;
  });
}

// ---------------------------------------------------------------- into the belt

void ZentabSeat::OpenBelt() {
  VantorDriver* d = VantorDriver::instance.get();
  // A belt that is not closed is left as it is, so callers need not check first.
  if (!d || d->vantorDriverSState != VantorDriverSState::Close) return;
  GameObject* left = z_.vantorDriverLeft.get();
  GameObject* right = z_.vantorDriverRight.get();
  if (left) DOLocalMoveX(left, -7.15f, 0.1f);
  if (right) DOLocalMoveX(right, 7.15f, 0.1f);
  if (GameObject* c = z_.vantorDriverCenter.get()) DOLocalRotate(c, {0, 0, 0}, 0.1f);
  d->vantorDriverSState = VantorDriverSState::Open;
  // The halves were moved by tweens rather than by a hand, so their draggers are told here that
  // the ends have been reached.
  if (left)
    if (auto* l = left->GetComponent<LinkedDragger3Objects>()) l->wasAtMin = true;
  if (right)
    if (auto* r = right->GetComponent<LinkedDragger3Objects>()) r->wasAtMax = true;
}

void ZentabSeat::InBelt() {
  VantorDriver* d = VantorDriver::instance.get();
  if (d) Fire(d->lightAnimator, "flash");
  CameraShake::Request(0.1f, 0.05f);
  if (GameObject* m = z_.vantorDriverMain.get()) DOLocalMoveX(m, -13.37f, 0.1f);
  SetGrabbable(false);
  if (AxisConstrainedDragger* drag = z_.zentabDrag.get()) drag->haveDrag = true;
  z_.isInbelt = true;
  Fire(z_.InBeltLightAni, "press");
  Fire(z_.InBeltLightAni1, "press");
  OpenBelt();
  UIManager::ShowIcon(true);
  // The state picks one of two paths. In BeforeHenshin the push starts the roll call, and
  // ReadySuper then starts the transformation itself, so nothing is completed here. In other
  // states the push finishes a transformation, and the code below completes it at once.
  if (z_.zentabState == ZentabState::BeforeHenshin) {
    z_.StartCoroutine(z_.ReadySuper());
    return;
  }
  // This cuts off the running show. In the plain transformation the device docks at 1.4 s and can
  // be grabbed from about 1.65 s, but HenshinComplete is called at 3.4 s. A push at 2 s stops that
  // call from being reached, which is why the completed form is created below when it is not there
  // yet.
  z_.StopAllCoroutines();
  InBeltAnimate();
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  SoundManager::Play("Audio/Zentab/inbelt");
  d = VantorDriver::instance.get();
  if (d && !IsCompleted(d->curChar.get())) {
    z_.InitChar("VantorK");
    HideSmallBelt();
  }
  if (VantorKAnimate* k = z_.vantorK.get()) {
    k->FlashEye();
    k->FlashLight();
    k->K1();
    k->StartCoroutine(k->ToFlashLogo());
  }
  if (d) Fire(d->animator, "exit");
  // The pending delayed call is dropped because the background is closed right away; otherwise it
  // would be closed a second time later.
  z_.CancelInvoke("CloseVKBG");
  z_.CloseVKBG();
}

void ZentabSeat::InBeltAnimate() {
  z_.StopAllCoroutines();
  for (ZentabButton* b : z_.Riders(true)) b->ButtonAnimate(0.1f, 1, 0.25f);
  z_.zentabState = ZentabState::AfterHenshin;
}

void ZentabSeat::VideoInBelt() {
  // Henshin schedules this 11 s after the video starts. If the device was pushed in by hand
  // meanwhile, InBelt has done the work and nothing may run twice.
  if (z_.isInbelt) return;
  VantorDriver* d = VantorDriver::instance.get();
  if (d) Fire(d->animator, "exit");
  z_.StopAllCoroutines();
  z_.zentabState = ZentabState::AfterHenshin;
  VideoManager* video = VideoManager::instance.get();
  // The device moves into the belt only while the video is still playing. If it has ended, the
  // state still becomes AfterHenshin and the background still closes, but the device keeps its
  // place.
  if (video && video->IsPlaying()) {
    GameObject* self = z_.gameObject();
    DOLocalMove(self, {-12.4f, 0, 0}, 0.25f);
    Ref<Zentab> me(&z_);
    uint32_t showing = showing_;
    DOScale(self, Vec3{1, 1, 1}, 0.25f).OnComplete([me, showing] {
      Zentab* z = me.get();
      if (!z || z->seat().showing_ != showing) return;
      if (AxisConstrainedDragger* drag = z->zentabDrag.get()) drag->haveDrag = true;
      // The small belt stays visible until the device has arrived, so the seat does not look empty
      // during the 0.25 s move.
      z->seat().HideSmallBelt();
    });
    if (GameObject* m = z_.vantorDriverMain.get()) DOLocalMoveX(m, -13.37f, 0.1f);
    SetGrabbable(false);
    if (AxisConstrainedDragger* drag = z_.zentabDrag.get()) drag->haveDrag = true;
    // Set at once rather than in the callback, so that ReadyToPut and the belt's questions treat
    // the device as seated while it is still moving.
    z_.isInbelt = true;
    OpenBelt();
    UIManager::ShowIcon(true);
  }
  z_.CancelInvoke("CloseVKBG");
  z_.CloseVKBG();
}

}  // namespace vantor

// ---------------------------------------------------------------- the belt's reference to the device

namespace vt {

void Codec<Ref<vantor::Zentab>>::Read(const json& j, Ref<vantor::Zentab>& v, LoadContext& c) {
  // Resolve into a base handle, then narrow; as for any component reference.
  auto* slot = &v;
  // The fixup runs after this function has returned, so the temporary handle is shared to stay
  // alive until then. The slot is a plain pointer: the field being read must not move in memory
  // before the fixups have run.
  auto tmp = std::make_shared<Ref<Component>>();
  ReadComponentRef(j, *tmp, typeid(vantor::Zentab), c);
  c.fixups.push_back([slot, tmp] { *slot = tmp->As<vantor::Zentab>(); });
}

void Codec<Ref<vantor::Zentab>>::Write(const Ref<vantor::Zentab>& v, json& out, SaveContext& c) {
  // The reference is saved as the device's game object; an empty handle is written as a null
  // object.
  WriteObjectRef(v ? v->gameObject() : nullptr, out, c);
}

}  // namespace vt
