// The world: owns every scene object, dispatches the component lifecycle in one
// place and runs the frame in its fixed order (input, fixed ticks, frame ticks,
// routines, scheduled calls, tweens, animators, late ticks, frees, render).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace vt {

// Subsystems plug their per-frame work into these slots of the frame.
enum class FramePhase : int32_t { Input = 0, Tweens, Animators, Render, Count };

// What the trace and tests observe; the headless runner fills these in.
struct WorldObserver {
  std::function<void(GameObject*, const std::string& templatePath)> onCreate;
  std::function<void(GameObject*)> onDestroy;
  std::function<void(GameObject*, const std::string& newName)> onRename;  // before the change
  std::function<void(GameObject*, bool)> onActive;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Get();  // the current world; there is one at a time
  static bool Exists();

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
  void Clear();  // destroys every scene object now (tests, scene reloads)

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

  // Services that live as long as the world (tween manager, input, ...), by key.
  template <class T>
  T& Service() {
    auto& slot = services_[typeid(T).name()];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

 private:
  struct RoutineRec {
    RoutineId id;
    Ref<Component> owner;
    Component* ownerRaw;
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

  GameObject* root_;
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
  std::map<std::string, std::shared_ptr<void>> services_;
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
