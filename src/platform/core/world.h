// The world: owns every scene object, dispatches the component lifecycle in one
// place and runs the frame in its fixed order (input, fixed ticks, frame ticks,
// routines, scheduled calls, tweens, animators, late ticks, frees, render).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace vt {

// Subsystems plug their per-frame work into these slots of the frame.
enum class FramePhase : int32_t { Input = 0, Tweens, Animators, Render, Count };

// Everything the trace and tests observe of one world, in one place. Each hook
// is optional and sees only what happens in its own world.
struct WorldObserver {
  std::function<void(GameObject*, const std::string& templatePath)> onCreate;
  std::function<void(GameObject*)> onDestroy;
  std::function<void(GameObject*, const std::string& newName)> onRename;  // before the change
  std::function<void(GameObject*, bool)> onActive;
  // A sound started on an audio channel (the resource path as the caller spelled
  // it; a missing clip has length 0), and a channel stopped.
  std::function<void(Component& channel, const std::string& path, double length)> onSound;
  std::function<void(Component& channel)> onSoundStop;
  // Every animator trigger fired, known to the animator or not.
  std::function<void(Component& animator, const std::string& trigger)> onTrigger;
  // Every platform log line written while this world is the current one.
  std::function<void(LogLevel, const std::string& text)> onLog;
  // The video service's steps ("preload", "prepare", "play", "stop", "end") with
  // the clip's resolved name.
  std::function<void(const std::string& action, const std::string& clip)> onVideo;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current world: the latest made of those alive. Engine calls that take
  // no world (Time::, Destroy, Resources::, Ref::get) act on this one.
  static World& Get();
  static bool Exists();

  // Handles of this world's objects and components; a Ref resolves only here.
  const HandleTable& handles() const { return handles_; }

  // ---- time (seconds of platform time) ----
  double time() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  uint64_t frameCount() const { return frame_; }
  float fixedDeltaTime = 0.02f;
  int targetFrameRate = -1;
  bool multiTouchEnabled = true;

  // Runs one frame of dt seconds.
  void Frame(float dt = 1.0f / 60.0f);
  // Runs whole frames of 1/60 s until `seconds` more have passed.
  void Step(double seconds);

  // ---- objects ----
  GameObject* root() const { return root_; }  // the scene root; its children are the scene's roots
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  void Destroy(GameObject* o);
  void Destroy(Component* c);
  GameObject* Find(const std::string& path) const;  // "Belt/Left" from the scene root
  void Clear();                                     // destroys every scene object now (tests, scene reloads)

  // Component lifecycle entry points used by GameObject.
  void OnComponentAdded(Component* c);
  void OnActiveChanged(GameObject* o, bool wasActive);
  void OnComponentEnabledChanged(Component* c);
  void NotifyRename(GameObject* o, const std::string& name);
  void NotifyCreate(GameObject* o, const std::string& templatePath);

  // While building a tree from data, components are attached without their
  // creation steps; EndBuild then wakes the finished tree in one go.
  void BeginBuild() { ++building_; }
  bool building() const { return building_ > 0; }
  void EndBuild(GameObject* top);
  void Awaken(GameObject* o);  // creation steps for a finished, active tree

  // ---- routines ----
  RoutineId StartRoutine(Component* owner, Routine r);
  void StopRoutine(RoutineId id);
  void StopRoutines(Component* owner);
  size_t RunningRoutines() const { return routines_.size(); }

  // ---- calls scheduled by name ----
  void Schedule(Component* owner, const std::string& method, double delay, double repeat);
  void CancelScheduled(Component* owner, const std::string& method);  // "" cancels all
  bool IsScheduled(const Component* owner, const std::string& method) const;

  // ---- frame phases and observers ----
  int AddPhase(FramePhase p, std::function<void(float dt)> fn);
  void RemovePhase(int id);
  WorldObserver observer;

  // Objects the world owns that live as long as it (tween manager, input, audio,
  // caches, ...), one of each type, made on first use and destroyed in the
  // reverse order of their making, after every scene object has gone.
  template <class T>
  T& Service() {
    const size_t i = ServiceIndex<T>();
    if (i < services_.size() && services_[i]) return *static_cast<T*>(services_[i].get());
    T* made = new T();  // its constructor may ask for other services
    if (i >= services_.size()) services_.resize(i + 1);
    services_[i] = std::shared_ptr<void>(made, [](void* p) { delete static_cast<T*>(p); });
    serviceOrder_.push_back(i);
    return *made;
  }
  // The service if it was made, else null (nothing is made).
  template <class T>
  T* FindService() const {
    const size_t i = ServiceIndex<T>();
    return i < services_.size() ? static_cast<T*>(services_[i].get()) : nullptr;
  }

 private:
  friend class HandleTable;  // Current() hands out the current world's table
  struct RoutineRec {
    RoutineId id;
    Ref<Component> owner;
    Routine::Handle root;
    Routine::Handle leaf;
    double resumeAt;
    uint64_t waitFrame;
    bool dead = false;
  };
  struct Scheduled {
    Ref<Component> owner;
    std::string method;
    double due;
    double repeat;  // <= 0: once
    uint64_t seq;
    bool dead = false;
  };

  void DeactivateTree(GameObject* o);
  void DestroyTree(GameObject* o);
  void TearDown(Component* c);
  void RunLifecycleFor(Component* c, bool nowActive);
  void UpdatePass(void (Component::*fn)());
  void ResumeRoutines();
  bool Advance(RoutineRec& r);  // resumes the leaf; false when the routine ended
  void RunScheduled();
  void FreeDestroyed();
  void RunPhase(FramePhase p, float dt);
  // The owner of a routine or a scheduled call, straight from this world's table
  // (the hot path: no lookup of the current world); null once destroyed.
  Component* Owner(const Ref<Component>& r) const {
    return static_cast<Component*>(handles_.Lookup(r.rawIndex(), r.rawGen()));
  }
  // A slot per service type, the same in every world.
  static size_t NextServiceIndex();
  template <class T>
  static size_t ServiceIndex() {
    static const size_t index = NextServiceIndex();
    return index;
  }

  HandleTable handles_;  // declared first: made before and ended after everything holding a handle
  GameObject* root_ = nullptr;
  double time_ = 0;
  float deltaTime_ = 0;
  double fixedAccum_ = 0;
  uint64_t frame_ = 0;

  std::vector<Component*> components_;  // creation order; destroyed ones skipped, compacted at step 9
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  bool componentsDirty_ = false;

  std::vector<std::unique_ptr<RoutineRec>> routines_;
  int building_ = 0;
  RoutineId nextRoutine_ = 1;
  std::vector<Scheduled> scheduled_;
  uint64_t scheduleSeq_ = 0;

  struct PhaseFn {
    int id;
    FramePhase phase;
    std::function<void(float)> fn;
  };
  std::vector<PhaseFn> phases_;
  int nextPhaseId_ = 1;
  std::vector<std::shared_ptr<void>> services_;  // by ServiceIndex
  std::vector<size_t> serviceOrder_;             // indices in the order they were made
  World* previous_ = nullptr;
};

// ---- free helpers the toy's components use ----
namespace Time {
inline double time() { return World::Get().time(); }
inline float deltaTime() { return World::Get().deltaTime(); }
inline uint64_t frameCount() { return World::Get().frameCount(); }
}  // namespace Time

inline void Destroy(GameObject* o) { World::Get().Destroy(o); }
inline void Destroy(Component* c) { World::Get().Destroy(c); }

}  // namespace vt
