// The tween pool and the tween phase: creation, the per-frame pass, sequences'
// timelines, kills and the deferred release of dead records.
#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"

namespace vt {

namespace {

// Frame deltas summed in floats land a hair off exact boundaries (30 × 1/60
// is not 0.5); boundaries are taken this much early so they fall on the frame
// that reaches them.
constexpr float kEps = 1e-5f;

// Generations are unique across managers, so a handle from an earlier world
// never matches a record of a later one.
uint32_t gSerial = 0;
uint32_t NextSerial() {
  if (++gSerial == 0) gSerial = 1;
  return gSerial;
}

Vec3 V3(const float* f) { return {f[0], f[1], f[2]}; }
Quat Q4(const float* f) { return {f[0], f[1], f[2], f[3]}; }
void Put(float* f, Vec3 v) {
  f[0] = v.x;
  f[1] = v.y;
  f[2] = v.z;
}
void Put(float* f, Quat q) {
  f[0] = q.x;
  f[1] = q.y;
  f[2] = q.z;
  f[3] = q.w;
}
float& AxisOf(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

GameObject* AsObject(void* p) { return static_cast<GameObject*>(p); }
SpriteRenderer* AsSprite(void* p) { return static_cast<SpriteRenderer*>(p); }

bool NeedsOwner(TweenKind k) {
  return k != TweenKind::Float && k != TweenKind::Accessor && k != TweenKind::Call && k != TweenKind::Sequence;
}

}  // namespace

// ---------------------------------------------------------------- the service

TweenManager::~TweenManager() = default;

TweenManager* TweenManager::Peek() {
  if (!World::Exists()) return nullptr;
  World& w = World::Get();
  TweenManager& m = w.Service<TweenManager>();
  if (!m.world_) {
    m.world_ = &w;
    m.phaseId_ = w.AddPhase(FramePhase::Tweens, [&m](float dt) { m.Update(dt); });
  }
  return &m;
}

TweenManager* TweenManager::Current() {
  TweenManager* m = Peek();
  if (!m) Log::Error("Tween: there is no world to run the tween in; it is not made");
  return m;
}

// ---------------------------------------------------------------- the pass

void TweenManager::Update(float dt) {
  if (updating_) return;
  if (dirty_) Compact();
  updating_ = true;
  // Tweens made by callbacks during the pass land past n and wait a frame.
  const size_t n = order_.size();
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = order_[k];
    Hot& h = hot_[i];
    if (h.state != State::Running) continue;
    if (!Live(h)) {  // its target was destroyed: no callback, no error
      MarkDead(i);
      continue;
    }
    h.time += dt;
    if (h.time < -kEps) continue;  // still delayed
    float local = std::max(h.time, 0.0f);
    if (h.kind == TweenKind::Sequence) {
      bool done = SeqGoto(i, local);
      Hot& s = hot_[i];
      if (s.loops < 0 && s.duration > 0 && s.time >= s.duration) {  // keep an endless clock small
        int whole = static_cast<int>(s.time / s.duration);
        s.time -= static_cast<float>(whole) * s.duration;
        seqs_[cold_[i].seq].curLoop -= whole;
      }
      if (done && s.state == State::Running) Finish(i);
      continue;
    }
    const float d = h.duration;
    const bool endless = h.loops < 0 && d > 0;
    if (endless && local >= d) {
      local = std::fmod(local, d);
      h.time = local;
    }
    // The bulk of the work, inline: a started float tween inside its loop.
    if (h.kind == TweenKind::Float && (h.flags & kStarted) && (endless || (h.loops == 1 && local < d - kEps))) {
      *static_cast<float*>(h.target) = Lerp(h.from[0], h.to[0], EaseValue(static_cast<Ease>(h.ease), local / d));
      continue;
    }
    if (TweenGoto(i, local) && hot_[i].state == State::Running) Finish(i);
  }
  updating_ = false;
  if (dirty_) Compact();
}

void TweenManager::Finish(uint32_t i) {
  std::function<void()> fn = std::move(cold_[i].onComplete);
  cold_[i].onComplete = nullptr;
  MarkDead(i);
  if (fn) fn();
}

// ---------------------------------------------------------------- pool

uint32_t TweenManager::Alloc(TweenKind kind) {
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<uint32_t>(hot_.size());
    hot_.emplace_back();
    cold_.emplace_back();
  }
  Hot& h = hot_[i];
  h = Hot{};
  h.kind = kind;
  h.state = State::Running;
  cold_[i].gen = NextSerial();
  order_.push_back(i);
  return i;
}

void TweenManager::MarkDead(uint32_t i) {
  Hot& h = hot_[i];
  if (h.state == State::Free || h.state == State::Killed) return;
  h.state = State::Killed;
  killed_.push_back(i);
  dirty_ = true;
  if (h.kind == TweenKind::Sequence)
    for (const SeqItem& it : seqs_[cold_[i].seq].items)
      if (it.child != kNone) MarkDead(it.child);
}

void TweenManager::Release(uint32_t i) {
  Cold& c = cold_[i];
  c.gen = 0;
  c.parent = kNone;
  c.onComplete = nullptr;
  c.getter = nullptr;
  c.setter = nullptr;
  if (c.seq != kNone) {
    seqs_[c.seq].items.clear();  // keeps its capacity for the next sequence
    seqFree_.push_back(c.seq);
    c.seq = kNone;
  }
  hot_[i] = Hot{};
  free_.push_back(i);
}

void TweenManager::Compact() {
  std::erase_if(order_, [this](uint32_t i) {
    State s = hot_[i].state;
    return s != State::Running && s != State::Paused;
  });
  // Released callbacks' captures are destroyed here and may kill more tweens:
  // those go to the other list, whose entries are still in order_.
  releasing_.swap(killed_);
  for (uint32_t i : releasing_) Release(i);
  releasing_.clear();
  dirty_ = !killed_.empty();
}

Tween TweenManager::Create(TweenDef&& d) {
  if (d.owner && !d.owner->handleAlive()) return {};  // a destroyed target: nothing to tween
  uint32_t i = Alloc(d.kind);
  Hot& h = hot_[i];
  h.duration = std::max(0.0f, d.duration);
  if (d.owner) {
    h.ownerIndex = d.owner->handleIndex();
    h.ownerGen = d.owner->handleGen();
  }
  h.target = d.target;
  std::copy(d.to, d.to + 4, h.to);
  h.flags = static_cast<uint8_t>((d.axis & 3) << kAxisShift);
  Cold& c = cold_[i];
  c.getter = std::move(d.getter);
  c.setter = std::move(d.setter);
  c.onComplete = std::move(d.onComplete);
  return Tween(i, c.gen);
}

vt::Sequence TweenManager::CreateSequence() {
  uint32_t i = Alloc(TweenKind::Sequence);
  uint32_t s;
  if (!seqFree_.empty()) {
    s = seqFree_.back();
    seqFree_.pop_back();
  } else {
    s = static_cast<uint32_t>(seqs_.size());
    seqs_.emplace_back();
  }
  SeqData& sd = seqs_[s];
  sd.items.clear();
  sd.lastAt = 0;
  sd.curLoop = 0;
  sd.curPos = -1;
  cold_[i].seq = s;
  return vt::Sequence(i, cold_[i].gen);
}

// ---------------------------------------------------------------- kills

void TweenManager::KillNow(uint32_t i, bool complete) {
  if (!complete) {
    MarkDead(i);
    return;
  }
  std::function<void()> fn = std::move(cold_[i].onComplete);
  cold_[i].onComplete = nullptr;
  MarkDead(i);  // first: the callbacks below may try to kill it again
  JumpToEnd(i);
  if (fn) fn();
}

void TweenManager::JumpToEnd(uint32_t i) {
  if (hot_[i].kind != TweenKind::Sequence) {
    if (Live(hot_[i])) Drive(i, DriveOp::End);
    return;
  }
  const uint32_t s = cold_[i].seq;
  for (size_t k = 0; k < seqs_[s].items.size(); ++k) {
    SeqItem& it = seqs_[s].items[k];
    if (it.child == kNone || it.done) continue;  // the timeline's own callbacks are skipped
    it.done = true;
    const uint32_t c = it.child;
    JumpToEnd(c);
    std::function<void()> fn = std::move(cold_[c].onComplete);
    cold_[c].onComplete = nullptr;
    if (fn) fn();
  }
}

int TweenManager::KillTarget(const Handled* target, bool complete) {
  if (!target || !target->handleAlive()) return 0;
  const uint32_t idx = target->handleIndex(), gen = target->handleGen();
  int count = 0;
  const size_t n = order_.size();  // tweens started by completion callbacks are spared
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = order_[k];
    const Hot& h = hot_[i];
    if ((h.state == State::Running || h.state == State::Paused) && h.ownerIndex == idx && h.ownerGen == gen) {
      KillNow(i, complete);
      ++count;
    }
  }
  return count;
}

int TweenManager::KillAll(bool complete) {
  int count = 0;
  const size_t n = order_.size();
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = order_[k];
    State s = hot_[i].state;
    if (s == State::Running || s == State::Paused) {
      KillNow(i, complete);
      ++count;
    }
  }
  return count;
}

int TweenManager::ActiveCount() const {
  int count = 0;
  for (uint32_t i : order_) count += hot_[i].state == State::Running || hot_[i].state == State::Paused;
  return count;
}

// ---------------------------------------------------------------- evaluation

// A handle's slot gets a new generation when its holder is destroyed; the
// slot table never shrinks, so the index stays in range.
bool TweenManager::Live(const Hot& h) const {
  return !h.ownerIndex || world_->handles().Gen(h.ownerIndex) == h.ownerGen;
}

bool TweenManager::TweenGoto(uint32_t i, float local) {
  if (!(hot_[i].flags & kStarted)) Drive(i, DriveOp::Capture);
  const Hot& h = hot_[i];
  const float d = h.duration;
  const int loops = h.loops;
  if (d <= 0) {
    Drive(i, DriveOp::End);
    return loops >= 0;
  }
  float pos = local;  // endless tweens: the pass keeps it inside one loop
  if (loops == 1) {
    if (local >= d - kEps) {
      Drive(i, DriveOp::End);
      return true;
    }
  } else if (loops > 1) {
    if (local >= d * static_cast<float>(loops) - kEps) {
      Drive(i, DriveOp::End);
      return true;
    }
    pos = local - std::floor(local / d) * d;  // each loop restarts from the start value
  }
  Drive(i, DriveOp::Mix, EaseValue(static_cast<Ease>(h.ease), std::min(pos / d, 1.0f)));
  return false;
}

// The one place that knows where each kind keeps its value: Capture reads the
// start value, Mix writes the eased blend of start and end, End writes the end
// as given (not eased to: it must come out exact).
void TweenManager::Drive(uint32_t i, DriveOp op, float e) {
  Hot& h = hot_[i];
  const bool read = op == DriveOp::Capture;
  if (read) h.flags |= kStarted;
  const int axis = (h.flags >> kAxisShift) & 3;
  const bool local =
      h.kind == TweenKind::LocalMove || h.kind == TweenKind::LocalMoveAxis || h.kind == TweenKind::LocalRotate;
  const auto scalar = [&] { return op == DriveOp::End ? h.to[0] : Lerp(h.from[0], h.to[0], e); };
  const auto vec = [&] { return op == DriveOp::End ? V3(h.to) : Vec3::Lerp(V3(h.from), V3(h.to), e); };
  const auto quat = [&] { return op == DriveOp::End ? Q4(h.to) : Quat::Slerp(Q4(h.from), Q4(h.to), e); };
  switch (h.kind) {
    case TweenKind::Float:
    case TweenKind::Fade: {
      float& f = h.kind == TweenKind::Float ? *static_cast<float*>(h.target) : AsSprite(h.target)->color.a;
      if (read) {
        h.from[0] = f;
      } else {
        f = scalar();
      }
      break;
    }
    case TweenKind::Accessor:
      if (read) {
        float v = cold_[i].getter();
        hot_[i].from[0] = v;  // the getter may have grown the pool
      } else {
        cold_[i].setter(scalar());
      }
      break;
    case TweenKind::Move:
    case TweenKind::LocalMove:
    case TweenKind::MoveAxis:
    case TweenKind::LocalMoveAxis: {
      Transform& t = AsObject(h.target)->transform();
      const bool whole = h.kind == TweenKind::Move || h.kind == TweenKind::LocalMove;
      Vec3 p = local ? t.localPosition() : t.position();
      if (read) {
        if (whole) {
          Put(h.from, p);
        } else {
          h.from[0] = AxisOf(p, axis);
        }
        break;
      }
      if (whole) {
        p = vec();
      } else {
        AxisOf(p, axis) = scalar();
      }
      if (local) {
        t.SetLocalPosition(p);
      } else {
        t.SetPosition(p);
      }
      break;
    }
    case TweenKind::Rotate:
    case TweenKind::LocalRotate: {
      Transform& t = AsObject(h.target)->transform();
      if (read) {
        Put(h.from, local ? t.localRotation() : t.rotation());
      } else if (local) {
        t.SetLocalRotation(quat());
      } else {
        t.SetRotation(quat());
      }
      break;
    }
    case TweenKind::Scale: {
      Transform& t = AsObject(h.target)->transform();
      if (read) {
        Put(h.from, t.localScale());
      } else {
        t.SetLocalScale(vec());
      }
      break;
    }
    case TweenKind::Call:
    case TweenKind::Sequence:
      break;
  }
}

// ---------------------------------------------------------------- sequences

bool TweenManager::SeqGoto(uint32_t i, float local) {
  const uint32_t s = cold_[i].seq;
  if (!(hot_[i].flags & kStarted)) {
    hot_[i].flags |= kStarted;
    seqs_[s].curLoop = 0;
    seqs_[s].curPos = -1;
  }
  const float d = hot_[i].duration;
  const int loops = hot_[i].loops;
  int newLoop;
  float newPos;
  bool finished = false;
  if (loops > 0 && local + kEps >= d * static_cast<float>(loops)) {
    newLoop = loops - 1;
    newPos = d;
    finished = true;
  } else if (d <= 0) {  // an endless empty timeline: one pass per frame
    if (SeqRange(i, -1, 0)) SeqRewind(i);
    return false;
  } else {
    newLoop = static_cast<int>(std::floor((local + kEps) / d));
    newPos = std::clamp(local - static_cast<float>(newLoop) * d, 0.0f, d);
  }
  while (seqs_[s].curLoop < newLoop) {
    if (!SeqRange(i, seqs_[s].curPos, d)) return false;
    SeqRewind(i);
    seqs_[s].curLoop++;
    seqs_[s].curPos = -1;
  }
  if (!SeqRange(i, seqs_[s].curPos, newPos)) return false;
  seqs_[s].curPos = newPos;
  return finished;
}

// Plays the timeline from a (exclusive) to b: callbacks in between fire, the
// tweens reached are put at their time.
bool TweenManager::SeqRange(uint32_t i, float a, float b) {
  const uint32_t s = cold_[i].seq;
  const size_t n = seqs_[s].items.size();  // a started sequence's items never change
  for (size_t k = 0; k < n; ++k) {
    SeqItem& it = seqs_[s].items[k];
    if (it.child == kNone) {
      if (a + kEps < it.at && it.at <= b + kEps && it.fn) {
        it.fn();  // in place: seqs_ is a deque, and this item list stays as it is
        if (hot_[i].state == State::Killed) return false;
      }
      continue;
    }
    if (it.done || b + kEps < it.at) continue;
    const uint32_t c = it.child;
    Step r = ChildGoto(c, b - it.at - it.lead);
    if (r == Step::Running) {
      if (hot_[i].state == State::Killed) return false;
      continue;
    }
    seqs_[s].items[k].done = true;
    if (r == Step::Done) {
      // Moved out while it runs (it may set a new one), put back for the next loop.
      std::function<void()> fn = std::move(cold_[c].onComplete);
      cold_[c].onComplete = nullptr;
      if (fn) {
        fn();
        if (!cold_[c].onComplete) cold_[c].onComplete = std::move(fn);
      }
    }
    if (hot_[i].state == State::Killed) return false;
  }
  return true;
}

TweenManager::Step TweenManager::ChildGoto(uint32_t c, float local) {
  if (local < -kEps) return Step::Running;  // in its own delay
  if (!Live(hot_[c])) return Step::Dead;
  local = std::max(local, 0.0f);
  bool done = hot_[c].kind == TweenKind::Sequence ? SeqGoto(c, local) : TweenGoto(c, local);
  return done ? Step::Done : Step::Running;
}

// A new loop: every tween of the timeline goes back to its start value, last
// first, so that the first tween's start stands.
void TweenManager::SeqRewind(uint32_t i) {
  const uint32_t s = cold_[i].seq;
  for (size_t k = seqs_[s].items.size(); k-- > 0;) {
    SeqItem& it = seqs_[s].items[k];
    it.done = false;
    const uint32_t c = it.child;
    if (c == kNone || !(hot_[c].flags & kStarted)) continue;
    if (hot_[c].kind == TweenKind::Sequence) {
      SeqRewind(c);
      hot_[c].flags &= static_cast<uint8_t>(~kStarted);
      continue;
    }
    if (Live(hot_[c])) Drive(c, DriveOp::Mix, 0.0f);
  }
}

// ---------------------------------------------------------------- handles

uint32_t TweenManager::Resolve(const Tween& t) const {
  if (t.gen_ == 0 || t.index_ >= cold_.size() || cold_[t.index_].gen != t.gen_) return kNone;
  return t.index_;
}

bool TweenManager::Alive(uint32_t i) const {
  State s = hot_[i].state;
  return s == State::Running || s == State::Paused || s == State::Nested;
}

bool TweenManager::IsActive(const Tween& t) const {
  uint32_t i = Resolve(t);
  return i != kNone && Alive(i);
}

bool TweenManager::IsPlaying(const Tween& t) const {
  uint32_t i = Resolve(t);
  return i != kNone && (hot_[i].state == State::Running || hot_[i].state == State::Nested);
}

bool TweenManager::Configurable(uint32_t i, const char* what) {
  if (hot_[i].state == State::Nested) {
    Log::Warning(std::string("Tween.") + what + ": the tween is part of a sequence; set it before adding it");
    return false;
  }
  if (hot_[i].flags & kStarted) {
    Log::Warning(std::string("Tween.") + what + ": the tween has already started; ignored");
    return false;
  }
  return true;
}

void TweenManager::SetDelay(const Tween& t, float s) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i) || !Configurable(i, "SetDelay")) return;
  hot_[i].time = -std::max(0.0f, s);
}

void TweenManager::SetLoops(const Tween& t, int n) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i) || !Configurable(i, "SetLoops")) return;
  hot_[i].loops = n < 0 ? -1 : std::max(n, 1);
}

void TweenManager::SetEase(const Tween& t, Ease e) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i) || !Configurable(i, "SetEase")) return;
  if (static_cast<uint32_t>(e) > static_cast<uint32_t>(Ease::InOutBack)) {
    Log::Warning("Tween.SetEase: unknown easing " + std::to_string(static_cast<int32_t>(e)) + "; OutQuad kept");
    return;
  }
  hot_[i].ease = static_cast<uint8_t>(e);
}

void TweenManager::SetTarget(const Tween& t, const Handled* target) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i)) return;
  Hot& h = hot_[i];
  if (NeedsOwner(h.kind)) {
    Log::Warning("Tween.SetTarget: a transform or sprite tween belongs to the object it moves; ignored");
    return;
  }
  if (!target) {
    h.ownerIndex = h.ownerGen = 0;
    return;
  }
  if (!target->handleAlive()) {  // born dead: goes quietly, like one whose target dies later
    if (h.state != State::Nested) MarkDead(i);
    return;
  }
  h.ownerIndex = target->handleIndex();
  h.ownerGen = target->handleGen();
}

void TweenManager::SetOnComplete(const Tween& t, std::function<void()> fn) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i)) return;
  cold_[i].onComplete = std::move(fn);
}

void TweenManager::Kill(const Tween& t, bool complete) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i)) return;
  if (hot_[i].state == State::Nested) {
    Log::Warning("Tween.Kill: the tween is part of a sequence; kill the sequence instead");
    return;
  }
  KillNow(i, complete);
}

void TweenManager::SetPaused(const Tween& t, bool paused) {
  uint32_t i = Resolve(t);
  if (i == kNone || !Alive(i)) return;
  State& s = hot_[i].state;
  if (s == State::Nested) {
    Log::Warning("Tween.Pause/Play: the tween is part of a sequence; control the sequence instead");
    return;
  }
  s = paused ? State::Paused : State::Running;
}

void TweenManager::SeqAdd(const Tween& seq, float at, int mode, Tween child) {
  uint32_t s = Resolve(seq);
  if (s == kNone || !Alive(s)) return;
  assert(hot_[s].kind == TweenKind::Sequence);
  if (hot_[s].flags & kStarted) {
    Log::Warning("Sequence: items can only be added before the sequence starts; ignored");
    return;
  }
  uint32_t c = Resolve(child);
  if (c == kNone || !Alive(c)) return;  // e.g. a tween whose target was already gone
  Hot& ch = hot_[c];
  if (c == s || ch.state == State::Nested || (ch.flags & kStarted)) {
    Log::Error("Sequence: a tween that has started or is in a sequence can't be added");
    return;
  }
  for (uint32_t p = cold_[s].parent; p != kNone; p = cold_[p].parent)
    if (p == c) {
      Log::Error("Sequence: a sequence can't be added inside itself");
      return;
    }
  if (ch.loops < 0) {
    Log::Warning("Sequence: endless loops inside a sequence play once");
    ch.loops = 1;
  }
  const float lead = ch.time < 0 ? -ch.time : 0;
  const float length = lead + ch.duration * static_cast<float>(ch.loops);
  ch.state = State::Nested;
  cold_[c].parent = s;
  dirty_ = true;  // leaves the top-level list at the next compaction
  SeqData& sd = seqs_[cold_[s].seq];
  const float start = mode == 0 ? hot_[s].duration : mode == 1 ? sd.lastAt : std::max(0.0f, at);
  sd.items.push_back({start, lead, c, false, nullptr});
  sd.lastAt = start;
  hot_[s].duration = std::max(hot_[s].duration, start + length);
}

void TweenManager::SeqAddCallback(const Tween& seq, float at, bool append, std::function<void()> fn) {
  uint32_t s = Resolve(seq);
  if (s == kNone || !Alive(s)) return;
  if (hot_[s].flags & kStarted) {
    Log::Warning("Sequence: items can only be added before the sequence starts; ignored");
    return;
  }
  if (!fn) {
    Log::Warning("Sequence: an empty callback was not added");
    return;
  }
  const float when = append ? hot_[s].duration : std::max(0.0f, at);
  seqs_[cold_[s].seq].items.push_back({when, 0, kNone, false, std::move(fn)});
  hot_[s].duration = std::max(hot_[s].duration, when);
}

void TweenManager::SeqAddInterval(const Tween& seq, float seconds) {
  uint32_t s = Resolve(seq);
  if (s == kNone || !Alive(s)) return;
  if (hot_[s].flags & kStarted) {
    Log::Warning("Sequence: items can only be added before the sequence starts; ignored");
    return;
  }
  hot_[s].duration += std::max(0.0f, seconds);
}

}  // namespace vt
