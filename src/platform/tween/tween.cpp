// The builder side of the tween library: handle calls and the DOTween,
// transform and sprite entry points, all forwarding to the world's manager.
#include "platform/tween/tween.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tween_manager.h"

namespace vt {

namespace {

// Handles that were never set skip the manager lookup altogether.
TweenManager* ManagerFor(const Tween& t) { return t.rawGen() ? TweenManager::Peek() : nullptr; }

// Turns the public tween calls into work for the world's TweenManager. Calls that make a tween
// fill a TweenDef and pass it to Create(); a missing target or accessor is logged and gives an
// empty handle, and a missing manager gives one without a log. Builder calls find the manager
// through ManagerFor() and do nothing without one, yet still return the handle so that chains go
// on. Making goes through Current(), while handle calls, kills and counts go through Peek().
Tween MakeTransform(const char* verb, GameObject* obj, TweenKind kind, Vec3 to, float duration, int axis = 0) {
  if (!obj) {
    Log::Error(std::string(verb) + ": no target object; no tween made");
    return {};
  }
  TweenManager* m = TweenManager::Current();
  if (!m) return {};
  TweenDef d;
  d.kind = kind;
  d.owner = obj;
  d.target = obj;
  d.duration = duration;
  d.to[0] = to.x;
  d.to[1] = to.y;
  d.to[2] = to.z;
  d.axis = axis;
  return m->Create(std::move(d));
}

Tween MakeRotate(const char* verb, GameObject* obj, TweenKind kind, Vec3 euler, float duration) {
  if (!obj) {
    Log::Error(std::string(verb) + ": no target object; no tween made");
    return {};
  }
  TweenManager* m = TweenManager::Current();
  if (!m) return {};
  // The end is stored as an orientation, not as angles, so all four parts of `to` are used and
  // whole turns are lost: a full turn ends in the same orientation as none.
  Quat q = Quat::Euler(euler);
  TweenDef d;
  d.kind = kind;
  d.owner = obj;
  d.target = obj;
  d.duration = duration;
  d.to[0] = q.x;
  d.to[1] = q.y;
  d.to[2] = q.z;
  d.to[3] = q.w;
  return m->Create(std::move(d));
}

}  // namespace

// ---------------------------------------------------------------- Tween

bool Tween::IsActive() const {
  TweenManager* m = ManagerFor(*this);
  // An empty handle, or a world without a manager, reads as not active instead of being an error.
  return m && m->IsActive(*this);
}

bool Tween::IsPlaying() const {
  TweenManager* m = ManagerFor(*this);
  return m && m->IsPlaying(*this);
}

Tween& Tween::SetDelay(float seconds) {
  if (TweenManager* m = ManagerFor(*this)) m->SetDelay(*this, seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops) {
  if (TweenManager* m = ManagerFor(*this)) m->SetLoops(*this, loops);
  return *this;
}

Tween& Tween::SetEase(Ease e) {
  if (TweenManager* m = ManagerFor(*this)) m->SetEase(*this, e);
  return *this;
}

Tween& Tween::SetTarget(const Handled* target) {
  if (TweenManager* m = ManagerFor(*this)) m->SetTarget(*this, target);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  // Without a manager the callback is dropped here and not called.
  if (TweenManager* m = ManagerFor(*this)) m->SetOnComplete(*this, std::move(fn));
  return *this;
}

void Tween::Kill(bool complete) {
  // Does nothing on an empty handle, so callers need not check whether a tween was ever made.
  if (TweenManager* m = ManagerFor(*this)) m->Kill(*this, complete);
}

void Tween::Pause() {
  // Pause() and Play() set one flag to a fixed value rather than flipping it, so repeating either
  // call asks for the same state.
  if (TweenManager* m = ManagerFor(*this)) m->SetPaused(*this, true);
}

void Tween::Play() {
  if (TweenManager* m = ManagerFor(*this)) m->SetPaused(*this, false);
}

// ---------------------------------------------------------------- Sequence

Sequence& Sequence::Append(Tween t) {
  // Append(), Join() and Insert() share SeqAdd() and differ in the mode number: 0, 1 and 2 in that
  // order. Only Insert() has a time of its own; the other two pass 0 as a filler.
  if (TweenManager* m = ManagerFor(*this)) m->SeqAdd(*this, 0, 0, t);
  return *this;
}

Sequence& Sequence::Join(Tween t) {
  if (TweenManager* m = ManagerFor(*this)) m->SeqAdd(*this, 0, 1, t);
  return *this;
}

Sequence& Sequence::Insert(float at, Tween t) {
  if (TweenManager* m = ManagerFor(*this)) m->SeqAdd(*this, at, 2, t);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (TweenManager* m = ManagerFor(*this)) m->SeqAddInterval(*this, seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  // The `true` marks an appended callback and the 0 before it is a filler; InsertCallback() passes
  // its own time with `false`.
  if (TweenManager* m = ManagerFor(*this)) m->SeqAddCallback(*this, 0, true, std::move(fn));
  return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  if (TweenManager* m = ManagerFor(*this)) m->SeqAddCallback(*this, at, false, std::move(fn));
  return *this;
}

// ---------------------------------------------------------------- DOTween

namespace DOTween {

Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  // Calling an empty std::function throws, so both are refused here, before a tween exists that
  // would need them.
  if (!getter || !setter) {
    Log::Error("DOTween.To: a getter and a setter are needed; no tween made");
    return {};
  }
  TweenManager* m = TweenManager::Current();
  if (!m) return {};
  TweenDef d;
  d.kind = TweenKind::Accessor;
  d.duration = duration;
  d.to[0] = end;
  // The getter and setter are the only link to the value, so owner and target keep their defaults.
  // Whatever the two functions capture must stay valid as long as they can be called.
  d.getter = std::move(getter);
  d.setter = std::move(setter);
  return m->Create(std::move(d));
}

Tween To(const Handled* owner, float* target, float end, float duration) {
  // Only the float is checked; the owner is passed on as given.
  if (!target) {
    Log::Error("DOTween.To: no float to tween; no tween made");
    return {};
  }
  TweenManager* m = TweenManager::Current();
  if (!m) return {};
  TweenDef d;
  d.kind = TweenKind::Float;
  d.owner = owner;
  // A raw address goes into the definition, so the float must stay in place for as long as the
  // tween uses it.
  d.target = target;
  d.duration = duration;
  d.to[0] = end;
  return m->Create(std::move(d));
}

// The return type is written vt::Sequence because inside this namespace the function's own name
// hides the class. Without a manager the result is an empty handle, on which the builder calls do
// nothing.
vt::Sequence Sequence() {
  TweenManager* m = TweenManager::Current();
  return m ? m->CreateSequence() : vt::Sequence();
}

Tween DelayedCall(float delay, std::function<void()> fn) {
  TweenManager* m = TweenManager::Current();
  if (!m) return {};
  TweenDef d;
  d.kind = TweenKind::Call;
  // The delay travels as the duration and the function as the completion callback, so
  // DelayedCall(2, fn) is a two second tween with nothing to animate, only an end.
  d.duration = delay;
  d.onComplete = std::move(fn);
  return m->Create(std::move(d));
}

int Kill(const Handled* target, bool complete) {
  TweenManager* m = TweenManager::Peek();
  // No manager means no tweens to kill, hence 0.
  return m ? m->KillTarget(target, complete) : 0;
}

// Goes by the GameObject because the transform tweens below record that object as their owner and
// target.
int Kill(const Transform& target, bool complete) { return Kill(target.gameObject(), complete); }

int KillAll(bool complete) {
  TweenManager* m = TweenManager::Peek();
  return m ? m->KillAll(complete) : 0;
}

int TotalActiveTweens() {
  TweenManager* m = TweenManager::Peek();
  return m ? m->ActiveCount() : 0;
}

}  // namespace DOTween

// ---------------------------------------------------------------- transform and sprite tweens

Tween DOMove(GameObject* obj, Vec3 to, float duration) {
  return MakeTransform("DOMove", obj, TweenKind::Move, to, duration);
}
// For the single-axis kinds the end coordinate is in to.x whatever the axis, and the last argument
// picks x, y or z as 0, 1 or 2. DOMoveY(obj, 3, 1) passes {3, 0, 0} with axis 1; the zeros are
// fillers.
Tween DOMoveX(GameObject* obj, float to, float duration) {
  return MakeTransform("DOMoveX", obj, TweenKind::MoveAxis, {to, 0, 0}, duration, 0);
}
Tween DOMoveY(GameObject* obj, float to, float duration) {
  return MakeTransform("DOMoveY", obj, TweenKind::MoveAxis, {to, 0, 0}, duration, 1);
}
Tween DOMoveZ(GameObject* obj, float to, float duration) {
  return MakeTransform("DOMoveZ", obj, TweenKind::MoveAxis, {to, 0, 0}, duration, 2);
}
// Takes the same path as DOMove(); the kind alone tells the manager that the end is a local
// position.
Tween DOLocalMove(GameObject* obj, Vec3 to, float duration) {
  return MakeTransform("DOLocalMove", obj, TweenKind::LocalMove, to, duration);
}
Tween DOLocalMoveX(GameObject* obj, float to, float duration) {
  return MakeTransform("DOLocalMoveX", obj, TweenKind::LocalMoveAxis, {to, 0, 0}, duration, 0);
}
Tween DOLocalMoveY(GameObject* obj, float to, float duration) {
  return MakeTransform("DOLocalMoveY", obj, TweenKind::LocalMoveAxis, {to, 0, 0}, duration, 1);
}
Tween DOLocalMoveZ(GameObject* obj, float to, float duration) {
  return MakeTransform("DOLocalMoveZ", obj, TweenKind::LocalMoveAxis, {to, 0, 0}, duration, 2);
}
Tween DORotate(GameObject* obj, Vec3 euler, float duration) {
  return MakeRotate("DORotate", obj, TweenKind::Rotate, euler, duration);
}
Tween DOLocalRotate(GameObject* obj, Vec3 euler, float duration) {
  return MakeRotate("DOLocalRotate", obj, TweenKind::LocalRotate, euler, duration);
}
Tween DOScale(GameObject* obj, Vec3 to, float duration) {
  return MakeTransform("DOScale", obj, TweenKind::Scale, to, duration);
}
// One number serves all three axes: 2 becomes {2, 2, 2}, so the end scale is uniform whatever the
// start was.
Tween DOScale(GameObject* obj, float to, float duration) {
  return MakeTransform("DOScale", obj, TweenKind::Scale, {to, to, to}, duration);
}

Tween DOFade(SpriteRenderer* sr, float alpha, float duration) {
  if (!sr) {
    Log::Error("DOFade: no sprite view; no tween made");
    return {};
  }
  TweenManager* m = TweenManager::Current();
  if (!m) return {};
  TweenDef d;
  d.kind = TweenKind::Fade;
  // Owner and target are the sprite renderer, not its GameObject, unlike in the transform tweens.
  // Code that kills by target needs to pass the matching object.
  d.owner = sr;
  d.target = sr;
  d.duration = duration;
  d.to[0] = alpha;
  return m->Create(std::move(d));
}

}  // namespace vt
