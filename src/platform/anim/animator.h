// The animation controller component: named triggers bound to clips, an
// optional default clip, and the playback of one clip at a time (its property
// tracks applied and its events called by name on this object each frame).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace vt {

class AnimClip;
struct AnimEvent;

// One entry of an animator's `triggers` list: {"trigger": "flash", "clip": "Anim/VantorDriver/flash"}.
struct AnimTriggerBinding {
  std::string trigger;
  std::string clip;  // resource path of the clip
  static void Fields(RecordFields<AnimTriggerBinding>& f) {
    f.Field("trigger", &AnimTriggerBinding::trigger).Field("clip", &AnimTriggerBinding::clip);
  }
};

class Animator : public Component {
 public:
  std::vector<AnimTriggerBinding> triggers;  // trigger name to the clip it plays
  std::string defaultClip;                   // played whenever the animator becomes active; "" for none
  float speed = 1;                           // clip seconds per second of platform time; below 0 counts as 0

  // Starts the clip bound to `name` from its beginning (also when it is the one
  // playing). Unknown triggers, and triggers on an inactive animator, do nothing.
  void SetTrigger(const std::string& name);
  // Starts the clip at `clipPath` from its beginning; a missing clip changes nothing.
  void Play(const std::string& clipPath);
  // Ends the current clip where it is; its values stay.
  void Stop();

  bool IsPlaying() const { return playing_; }
  // Path of the clip started last ("" for none); it stays after the clip ends.
  const std::string& currentClip() const { return clipPath_; }
  // Seconds into the current clip (within the current loop of a looping clip).
  double clipTime() const { return time_; }
  bool HasTrigger(const std::string& name) const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  // Advances the current clip by one frame; called by AnimatorSystem only.
  void Tick(float dt);

  static void Register(TypeBuilder<Animator>& t);

 private:
  struct TrackTarget {
    Ref<GameObject> object;
    Ref<Component> component;  // the sprite view or the field's component
    bool dead = false;         // gave up on this track for the rest of the play
    bool integral = false;     // the field refused a fraction: samples are rounded
  };

  void StartClip(std::shared_ptr<const AnimClip> clip, const std::string& path);
  bool ApplyTracks(float t);  // false when this animator stopped running meanwhile
  void ApplyTrack(size_t i, float t);
  void FireEvent(const AnimEvent& e);
  bool StillRunning(uint64_t serial) const;
  void WarnOnce(const std::string& key, LogLevel level, const std::string& text);

  std::shared_ptr<const AnimClip> clip_;
  std::string clipPath_;
  std::vector<TrackTarget> targets_;
  double time_ = 0;
  size_t nextEvent_ = 0;    // first event of the current loop not yet fired
  uint64_t holdFrame_ = 0;  // the frame the clip started in: it does not advance then
  uint64_t serial_ = 0;     // bumped by every start and stop: an event that restarts ends the old pass
  bool playing_ = false;
  bool everPlayed_ = false;
  bool registered_ = false;
  std::vector<std::string> warned_;
};

// Fires `trigger` on the animator behind `a`; nothing when it is unset or gone.
inline void Fire(const Ref<Animator>& a, const std::string& trigger) {
  if (Animator* an = a.get()) an->SetTrigger(trigger);
}

}  // namespace vt
