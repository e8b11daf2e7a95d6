// Animator playback: clip time, property tracks, events called by name.
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/anim_clip.h"
#include "platform/anim/animator_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"

namespace vt {

namespace {
// Frame times are floats summed in doubles; a key or event this close counts as reached.
constexpr double kTimeEps = 1e-6;
// A tiny looping clip under a long frame could wrap many times; events of at most
// this many loops fire in one frame.
constexpr int kMaxLoopsPerFrame = 64;
}  // namespace

// ---------------------------------------------------------------- lifecycle

void Animator::Awake() {
  if (!registered_) {
    registered_ = true;
    World::Get().Service<AnimatorSystem>().Add(this);
  }
}

// Becoming active starts over from the default clip, as a fresh controller would.
void Animator::OnEnable() {
  if (!defaultClip.empty())
    Play(defaultClip);
  else if (playing_)
    Stop();
}

// Covers animators made in code, whose default clip is set after they woke.
void Animator::Start() {
  if (!everPlayed_ && !defaultClip.empty()) Play(defaultClip);
}

// ---------------------------------------------------------------- control

bool Animator::HasTrigger(const std::string& name) const {
  return std::any_of(triggers.begin(), triggers.end(), [&](const AnimTriggerBinding& b) { return b.trigger == name; });
}

void Animator::SetTrigger(const std::string& name) {
  if (destroyed()) return;
  Ref<Animator> self(this);
  if (auto hook = World::Get().observer.onTrigger) hook(*this, name);
  if (!self || !isActiveAndEnabled()) return;
  for (auto& b : triggers)
    if (b.trigger == name) {
      if (b.clip.empty()) return;
      auto clip = AnimClip::Load(b.clip, "trigger '" + name + "' of '" + gameObject()->Path() + "'");
      if (clip) StartClip(std::move(clip), b.clip);
      return;
    }
}

void Animator::Play(const std::string& clipPath) {
  if (clipPath.empty() || !isActiveAndEnabled()) return;
  auto clip = AnimClip::Load(clipPath, "animator of '" + gameObject()->Path() + "'");
  if (clip) StartClip(std::move(clip), clipPath);
}

void Animator::Stop() {
  ++serial_;
  playing_ = false;
}

void Animator::StartClip(std::shared_ptr<const AnimClip> clip, const std::string& path) {
  ++serial_;
  clip_ = std::move(clip);
  clipPath_ = path;
  targets_.assign(clip_->tracks.size(), TrackTarget{});
  time_ = 0;
  nextEvent_ = 0;
  holdFrame_ = World::Get().frameCount();
  playing_ = true;
  everPlayed_ = true;
}

bool Animator::StillRunning(uint64_t serial) const {
  // `this` may be destroyed but its memory lives until the frame's end, so the
  // flags are still readable here.
  return serial == serial_ && isActiveAndEnabled();
}

void Animator::WarnOnce(const std::string& key, LogLevel level, const std::string& text) {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  Log::Write(level, text);
}

// ---------------------------------------------------------------- frame

// Clip time is platform time since the start, times speed: the start frame
// itself samples t = 0 (when the Animators phase has not yet passed in that
// frame) and each later frame adds its deltaTime. An event at t fires on the
// first frame whose clip time reaches t, like a routine's wait of t seconds.
void Animator::Tick(float dt) {
  if (!playing_ || !clip_) return;
  std::shared_ptr<const AnimClip> clip = clip_;  // an event may replace clip_
  const uint64_t serial = serial_;
  if (World::Get().frameCount() != holdFrame_) time_ += static_cast<double>(dt) * std::max(0.0f, speed);

  const double length = clip->length;
  bool ended = false;
  int wraps = 0;
  double t = time_;
  if (clip->loop) {
    if (t + kTimeEps >= length) {
      double n = std::floor((t + kTimeEps) / length);
      t = std::max(0.0, t - n * length);
      wraps = static_cast<int>(std::min<double>(n, kMaxLoopsPerFrame));
    }
  } else if (t + kTimeEps >= length) {
    t = length;
    ended = true;
  }
  time_ = t;

  if (!ApplyTracks(static_cast<float>(t)) || !StillRunning(serial)) return;

  // Events up to the clip's end for each loop completed this frame, then up to t.
  const auto& events = clip->events;
  for (int pass = 0;; ++pass) {
    double limit = pass < wraps ? length : t;
    while (nextEvent_ < events.size() && events[nextEvent_].t <= limit + kTimeEps) {
      const AnimEvent& e = events[nextEvent_++];
      FireEvent(e);
      if (!StillRunning(serial)) return;  // destroyed, deactivated or restarted by the call
    }
    if (pass >= wraps) break;
    nextEvent_ = 0;
  }
  if (ended) playing_ = false;  // final values stay
}

bool Animator::ApplyTracks(float t) {
  const uint64_t serial = serial_;
  for (size_t i = 0; i < clip_->tracks.size(); ++i) {
    ApplyTrack(i, t);
    // Turning objects on or off runs their callbacks, which may stop this animator.
    if (clip_->tracks[i].property == AnimProperty::Active && !StillRunning(serial)) return false;
  }
  return true;
}

void Animator::ApplyTrack(size_t i, float t) {
  const AnimTrack& tr = clip_->tracks[i];
  TrackTarget& tt = targets_[i];
  if (tt.dead) return;
  // Messages are built only on failure: this runs for every track every frame.
  auto where = [&] { return "animation clip " + clipPath_ + " on '" + gameObject()->Path() + "'"; };
  auto key = [&] { return clipPath_ + "#" + std::to_string(i); };

  GameObject* o = tt.object.get();
  if (!o) {
    Transform* found = gameObject()->transform().Find(tr.path);
    if (!found) {
      WarnOnce(key(), LogLevel::Warning, where() + ": no object '" + tr.path + "' to animate");
      return;
    }
    o = found->gameObject();
    tt.object = Ref<GameObject>(o);
    tt.component.reset();
  }
  Transform& tf = o->transform();

  auto spriteView = [&]() -> SpriteRenderer* {
    auto* sr = dynamic_cast<SpriteRenderer*>(tt.component.get());
    if (!sr) {
      sr = o->GetComponent<SpriteRenderer>();
      if (!sr) {
        WarnOnce(key(), LogLevel::Warning,
                 where() + ": '" + o->Path() + "' has no SpriteRenderer for its " + EnumName(tr.property) + " track");
        return nullptr;
      }
      tt.component = Ref<Component>(sr);
    }
    return sr;
  };

  switch (tr.property) {
    case AnimProperty::Position:
    case AnimProperty::LocalPosition: {
      auto v = tr.SampleNumbers(t);
      bool world = tr.property == AnimProperty::Position;
      Vec3 p = world ? tf.position() : tf.localPosition();
      p.x = v[0];
      p.y = v[1];
      if (tr.dims == 3) p.z = v[2];
      world ? tf.SetPosition(p) : tf.SetLocalPosition(p);
      return;
    }
    case AnimProperty::Scale: {
      auto v = tr.SampleNumbers(t);
      Vec3 s = tf.localScale();
      if (tr.dims == 0)
        s = {v[0], v[0], v[0]};
      else
        s = {v[0], v[1], tr.dims == 3 ? v[2] : s.z};
      tf.SetLocalScale(s);
      return;
    }
    case AnimProperty::Rotation: {
      auto v = tr.SampleNumbers(t);
      tf.SetLocalEulerAngles(tr.dims == 0 ? Vec3{0, 0, v[0]} : Vec3{v[0], v[1], v[2]});
      return;
    }
    case AnimProperty::Active:
      o->SetActive(tr.StepKey(t).b);
      return;
    case AnimProperty::Sprite:
      if (auto* sr = spriteView()) sr->sprite = tr.StepKey(t).s;
      return;
    case AnimProperty::Color:
    case AnimProperty::BaseColor:
      if (auto* sr = spriteView()) {
        auto v = tr.SampleNumbers(t);
        (tr.property == AnimProperty::Color ? sr->color : sr->material.baseColor) = Color{v[0], v[1], v[2], v[3]};
      }
      return;
    case AnimProperty::Alpha:
      if (auto* sr = spriteView()) sr->color.a = tr.SampleNumbers(t)[0];
      return;
    case AnimProperty::PixelateFade:
      if (auto* sr = spriteView()) sr->material.pixelateFade = tr.SampleNumbers(t)[0];
      return;
    case AnimProperty::Saturation:
      if (auto* sr = spriteView()) sr->material.saturation = tr.SampleNumbers(t)[0];
      return;
    case AnimProperty::MetalFade:
      if (auto* sr = spriteView()) sr->material.metalFade = tr.SampleNumbers(t)[0];
      return;
    case AnimProperty::Field: {
      const TypeInfo* ti = Registry::Find(tr.component);
      const FieldInfo* fi = ti ? ti->FindField(tr.field) : nullptr;
      if (!fi) {
        Log::Error(where() + ": no field '" + tr.component + "." + tr.field + "' to animate");
        tt.dead = true;
        return;
      }
      Component* c = tt.component.get();
      if (!c) {
        c = o->GetComponent(tr.component);
        if (!c) {
          WarnOnce(key(), LogLevel::Warning, where() + ": '" + o->Path() + "' has no " + tr.component);
          return;
        }
        tt.component = Ref<Component>(c);
      }
      LoadContext ctx;  // references are not animatable: their fix-ups are dropped
      try {
        try {
          fi->read(*c, tr.SampleJson(t, tt.integral), ctx);
        } catch (const DataError&) {
          // Data cannot say whether a field holds whole numbers; its codec can.
          if (!tr.numeric || tt.integral) throw;
          tt.integral = true;
          fi->read(*c, tr.SampleJson(t, true), ctx);
        }
      } catch (const DataError& e) {
        Log::Error(where() + ": " + tr.component + "." + tr.field + ": " + e.what());
        tt.dead = true;
        return;
      }
      return;
    }
  }
}

void Animator::FireEvent(const AnimEvent& e) {
  Component* receiver = nullptr;
  for (auto& c : gameObject()->components())
    if (!c->destroyed() && c->type() && c->type()->FindMethod(e.method)) {
      receiver = c.get();
      break;
    }
  if (!receiver) {
    WarnOnce("event:" + e.method, LogLevel::Error,
             "animation clip " + clipPath_ + ": no component of '" + gameObject()->Path() + "' has a method '" +
                 e.method + "' for its event");
    return;
  }
  Registry::Call(*receiver, e.method, e.arg);
}

// ---------------------------------------------------------------- registration

void Animator::Register(TypeBuilder<Animator>& t) {
  t.Field("triggers", &Animator::triggers)
      .Field("defaultClip", &Animator::defaultClip)
      .Field("speed", &Animator::speed)
      .Method("SetTrigger", &Animator::SetTrigger);
}

VT_REGISTER_COMPONENT(Animator);

}  // namespace vt
