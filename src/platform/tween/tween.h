// The tween library: handles to tweens and sequences, the DOTween entry points
// and the transform and sprite tweens (free functions taking their target).
//
// Timing: a tween created before the frame's tween phase advances by that
// frame's full delta in it; one created during the phase (in a completion
// callback, say) first advances in the next frame. A tween captures its start
// value on its first update after its delay. Default easing: OutQuad.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/math.h"
#include "platform/tween/ease.h"

namespace vt {

class GameObject;
class Handled;
class SpriteRenderer;
class Transform;

// A generational handle to a tween. It tests as empty once the tween has
// completed or been killed (or its world is gone); every call on an empty
// handle does nothing, so handles may be kept across frames freely.
class Tween {
 public:
  Tween() = default;

  bool IsActive() const;   // not yet completed or killed
  bool IsPlaying() const;  // active and not paused
  explicit operator bool() const { return IsActive(); }
  bool operator==(const Tween&) const = default;

  // These three only apply before the tween starts (and not once it is in a
  // sequence); later calls are refused with a warning.
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops);  // each loop restarts from the start value; -1 endless
  Tween& SetEase(Ease e);
  // The object this tween belongs to: it dies with it, and DOTween::Kill(target)
  // finds it. Transform and sprite tweens already belong to their target.
  Tween& SetTarget(const Handled* target);
  Tween& OnComplete(std::function<void()> fn);  // runs in the tween phase when the tween ends

  // complete: jump to the end value(s) and run the completion callback now.
  void Kill(bool complete = false);
  void Pause();
  void Play();

  uint32_t rawIndex() const { return index_; }
  uint32_t rawGen() const { return gen_; }

 protected:
  friend class TweenManager;
  Tween(uint32_t index, uint32_t gen) : index_(index), gen_(gen) {}
  uint32_t index_ = 0;
  uint32_t gen_ = 0;  // 0: the empty handle
};

// A timeline of tweens, intervals and callbacks. Tweens put into a sequence
// are driven by it (they start when the timeline reaches them) and can no
// longer be controlled on their own. Items can only be added before it starts.
// Killing with completion puts every tween of the timeline at its end value
// and runs the tweens' and the sequence's completion callbacks; the timeline's
// own callbacks are skipped.
class Sequence : public Tween {
 public:
  Sequence() = default;

  Sequence& Append(Tween t);            // after everything so far
  Sequence& Join(Tween t);              // alongside the item appended last
  Sequence& Insert(float at, Tween t);  // at a time from the start
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);

  Sequence& SetDelay(float seconds) {
    Tween::SetDelay(seconds);
    return *this;
  }
  Sequence& SetLoops(int loops) {
    Tween::SetLoops(loops);
    return *this;
  }
  Sequence& SetTarget(const Handled* target) {
    Tween::SetTarget(target);
    return *this;
  }
  Sequence& OnComplete(std::function<void()> fn) {
    Tween::OnComplete(std::move(fn));
    return *this;
  }

 private:
  friend class TweenManager;
  Sequence(uint32_t index, uint32_t gen) : Tween(index, gen) {}
};

using TweenHandle = Tween;

namespace DOTween {
// A float through a getter and a setter. Give it SetTarget(owner) when the
// accessors reach into an object that may be destroyed.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
// A float field of an object, written directly: the fast path. The tween dies
// with `owner` (null: the float outlives the tween by other means).
Tween To(const Handled* owner, float* target, float end, float duration);
vt::Sequence Sequence();
// A tween with no target that calls fn after `delay` seconds.
Tween DelayedCall(float delay, std::function<void()> fn);
// Kill every running tween whose target is `target`; returns how many.
int Kill(const Handled* target, bool complete = false);
int Kill(const Transform& target, bool complete = false);  // its object's tweens
int KillAll(bool complete = false);
int TotalActiveTweens();  // running or paused, sequences counted once
}  // namespace DOTween

// ---------------------------------------------------------------- transform tweens
// They belong to (and die with) the object.
Tween DOMove(GameObject* obj, Vec3 to, float duration);
Tween DOMoveX(GameObject* obj, float to, float duration);
Tween DOMoveY(GameObject* obj, float to, float duration);
Tween DOMoveZ(GameObject* obj, float to, float duration);
Tween DOLocalMove(GameObject* obj, Vec3 to, float duration);
Tween DOLocalMoveX(GameObject* obj, float to, float duration);
Tween DOLocalMoveY(GameObject* obj, float to, float duration);
Tween DOLocalMoveZ(GameObject* obj, float to, float duration);
// Euler degrees; the shortest way between the start and the end orientation.
Tween DORotate(GameObject* obj, Vec3 euler, float duration);
Tween DOLocalRotate(GameObject* obj, Vec3 euler, float duration);
Tween DOScale(GameObject* obj, Vec3 to, float duration);  // local scale
Tween DOScale(GameObject* obj, float to, float duration);

// Alpha of a sprite view's colour; belongs to the sprite view.
Tween DOFade(SpriteRenderer* sr, float alpha, float duration);

}  // namespace vt
