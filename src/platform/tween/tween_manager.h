// The world's tween manager: a pool of tween records reused through a free
// list, advanced once a frame in the world's tween phase, in creation order.
// Changes made while the pass runs (new tweens, kills) are deferred: new
// tweens wait for the next frame, killed ones are released after the pass.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/tween/tween.h"

namespace vt {

class World;

enum class TweenKind : uint8_t {
  Float,     // float* target
  Accessor,  // getter and setter
  Move,      // world position
  LocalMove,
  MoveAxis,  // one axis of the world position
  LocalMoveAxis,
  Rotate,  // world rotation, slerp
  LocalRotate,
  Scale,  // local scale
  Fade,   // SpriteRenderer colour alpha
  Call,   // nothing but time (delayed calls)
  Sequence,
};

// What a builder asks the manager for. `owner` is the liveness target; for the
// transform and sprite kinds it is the object or sprite view being tweened.
struct TweenDef {
  TweenKind kind = TweenKind::Call;
  const Handled* owner = nullptr;
  void* target = nullptr;  // the float, GameObject or SpriteRenderer written to
  float duration = 0;
  float to[4] = {0, 0, 0, 0};
  int axis = 0;  // MoveAxis, LocalMoveAxis
  std::function<float()> getter;
  std::function<void(float)> setter;
  std::function<void()> onComplete;
};

class TweenManager {
 public:
  TweenManager() = default;
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The current world's manager, created (and plugged into the frame) on first
  // use; null, with one error line, when there is no world.
  static TweenManager* Current();
  static TweenManager* Peek();  // the same without the error line (handles)

  // The tween phase: advances every running tween by dt.
  void Update(float dt);

  Tween Create(TweenDef&& def);
  vt::Sequence CreateSequence();
  int KillTarget(const Handled* target, bool complete);
  int KillAll(bool complete);
  int ActiveCount() const;  // top-level tweens running or paused
  size_t PoolSize() const { return hot_.size(); }

 private:
  friend class Tween;
  friend class Sequence;

  enum class State : uint8_t { Free, Running, Paused, Nested, Killed };
  static constexpr uint32_t kNone = 0xffffffffu;
  static constexpr uint8_t kStarted = 1;
  static constexpr int kAxisShift = 4;  // MoveAxis kinds keep the axis in flags

  // What the pass touches for every tween, one cache line each.
  struct Hot {
    float time = 0;      // seconds since the end of the delay; negative while delayed
    float duration = 0;  // a sequence: the length of one loop of its timeline
    int32_t loops = 1;   // -1: endless
    TweenKind kind = TweenKind::Call;
    uint8_t ease = static_cast<uint8_t>(Ease::OutQuad);
    State state = State::Free;
    uint8_t flags = 0;
    uint32_t ownerIndex = 0;  // handle of the liveness target; 0: none
    uint32_t ownerGen = 0;
    void* target = nullptr;  // valid while the owner lives
    float from[4] = {0, 0, 0, 0};
    float to[4] = {0, 0, 0, 0};
  };
  // The fields pack without padding around the one pointer: a cache line a tween
  // with 8-byte pointers, 60 bytes with 4-byte ones (wasm32).
  static_assert(sizeof(Hot) == 56 + sizeof(void*), "Hot packs without padding");
  static_assert(sizeof(void*) != 8 || sizeof(Hot) == 64, "one cache line per tween");

  struct Cold {
    uint32_t gen = 0;
    uint32_t parent = kNone;  // the sequence driving this tween
    uint32_t seq = kNone;     // index into seqs_ for sequences
    std::function<void()> onComplete;
    std::function<float()> getter;
    std::function<void(float)> setter;
  };

  struct SeqItem {
    float at = 0;            // start on the timeline
    float lead = 0;          // the child's own delay
    uint32_t child = kNone;  // kNone: a callback
    bool done = false;       // finished in the current loop
    std::function<void()> fn;
  };
  struct SeqData {
    std::vector<SeqItem> items;
    float lastAt = 0;  // where the last appended item starts (Join)
    int curLoop = 0;
    float curPos = -1;  // timeline position reached in the current loop; -1: none yet
  };

  // ---- handle side ----
  uint32_t Resolve(const Tween& t) const;  // slot index, or kNone when dead
  bool Alive(uint32_t i) const;
  bool Configurable(uint32_t i, const char* what);
  void SetDelay(const Tween& t, float s);
  void SetLoops(const Tween& t, int n);
  void SetEase(const Tween& t, Ease e);
  void SetTarget(const Tween& t, const Handled* target);
  void SetOnComplete(const Tween& t, std::function<void()> fn);
  void Kill(const Tween& t, bool complete);
  void SetPaused(const Tween& t, bool paused);
  bool IsActive(const Tween& t) const;
  bool IsPlaying(const Tween& t) const;
  void SeqAdd(const Tween& seq, float at, int mode, Tween child);  // mode: 0 append, 1 join, 2 insert
  void SeqAddCallback(const Tween& seq, float at, bool append, std::function<void()> fn);
  void SeqAddInterval(const Tween& seq, float seconds);

  // ---- pool ----
  uint32_t Alloc(TweenKind kind);
  void MarkDead(uint32_t i);
  void Release(uint32_t i);
  void Compact();
  void KillNow(uint32_t i, bool complete);
  void Finish(uint32_t i);

  // ---- evaluation ----
  bool Live(const Hot& h) const;
  bool TweenGoto(uint32_t i, float local);  // true when done
  bool SeqGoto(uint32_t i, float local);
  enum class Step { Running, Done, Dead };
  Step ChildGoto(uint32_t i, float local);
  bool SeqRange(uint32_t i, float a, float b);  // false when the sequence died meanwhile
  void SeqRewind(uint32_t i);
  enum class DriveOp { Capture, Mix, End };
  void Drive(uint32_t i, DriveOp op, float e = 0);  // e: the eased fraction, for Mix
  void JumpToEnd(uint32_t i);

  std::vector<Hot> hot_;  // re-indexed after any user code: it may grow meanwhile
  // Deques: their elements stay put while callbacks stored in them run and
  // create more tweens.
  std::deque<Cold> cold_;
  std::deque<SeqData> seqs_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> order_;      // top-level tweens in creation order
  std::vector<uint32_t> killed_;     // released at the next compaction
  std::vector<uint32_t> releasing_;  // the batch being released
  std::vector<uint32_t> seqFree_;
  bool dirty_ = false;
  bool updating_ = false;
  World* world_ = nullptr;
  int phaseId_ = 0;
};

}  // namespace vt
