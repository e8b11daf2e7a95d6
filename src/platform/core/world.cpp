// The frame loop and the one place where the component lifecycle is dispatched.
#include "platform/core/world.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace vt {

namespace {
// The worlds alive, as a stack: the latest made is the current one.
World* gCurrent = nullptr;
// Shared by all worlds, so a service type keeps one index for the whole process. A world's
// services_ may therefore have empty slots for types it never made.
std::atomic<size_t> gServiceTypes{0};  // numbers service types, the same in every world
constexpr double kTimeEps = 1e-9;
}  // namespace

World::World() : previous_(gCurrent) {
  gCurrent = this;  // before the root is made: it takes its handle from this world
  root_ = new GameObject("");
}

World::~World() {
  // Teardown runs while this world is still current, so callbacks and destructors that go through
  // World::Get() reach this world and not the previous one.
  Clear();
  for (auto& r : routines_)
    if (r->root) Routine::DestroyChain(r->root);
  routines_.clear();
  // A service is recorded once its constructor has returned. If A's constructor asks for B, B is
  // recorded first, so the reverse walk ends A while B still exists.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_[*it].reset();
  services_.clear();
  serviceOrder_.clear();
  delete root_;
  assert(handles_.LiveCount() == 0 && "a handled thing outlives its world");
  // Goes back to the world that was current when this one was made, so nested worlds must end
  // newest first.
  gCurrent = previous_;
}

World& World::Get() {
  // Checked in every build: going on without a world would only crash later, further from the cause.
  if (!gCurrent) {
    std::fputs("vantor: World::Get() called with no world; create a World before touching scene objects\n", stderr);
    std::abort();
  }
  return *gCurrent;
}
bool World::Exists() { return gCurrent != nullptr; }

size_t World::NextServiceIndex() { return gServiceTypes++; }

HandleTable* HandleTable::Current() { return gCurrent ? &gCurrent->handles_ : nullptr; }

// ---------------------------------------------------------------- frame

void World::Step(double seconds) {
  // Rounds up to whole frames. The small subtraction keeps rounding noise from adding one: 0.5 s
  // gives 30 frames, 0.51 s (30.6) gives 31, and 0 gives none.
  int n = static_cast<int>(std::ceil(seconds * 60.0 - 1e-6));
  for (int i = 0; i < n; ++i) Frame(1.0f / 60.0f);
}

void World::Frame(float dt) {
  // Counted before any callback, so a routine that starts to wait during this frame records this
  // number and cannot be resumed until the next one.
  ++frame_;
  deltaTime_ = dt;
  time_ += dt;

  RunPhase(FramePhase::Input, dt);

  fixedAccum_ += dt;
  // Runs as many ticks as the accumulated time covers and carries the rest over. With 1/60 s
  // frames and 0.02 s ticks, the first six frames run 0, 1, 1, 1, 1, 1 ticks. The tolerance lets
  // the sixth count as a full tick despite rounding.
  while (fixedAccum_ + kTimeEps >= fixedDeltaTime) {
    fixedAccum_ -= fixedDeltaTime;
    UpdatePass(&Component::FixedUpdate);
  }

  UpdatePass(&Component::Update);
  ResumeRoutines();
  RunScheduled();
  RunPhase(FramePhase::Tweens, dt);
  RunPhase(FramePhase::Animators, dt);
  UpdatePass(&Component::LateUpdate);
  // Destroyed objects keep their memory until here, so raw pointers held by the passes above stay
  // readable for the rest of the frame.
  FreeDestroyed();
  RunPhase(FramePhase::Render, dt);
}

void World::UpdatePass(void (Component::*fn)()) {
  // The count is fixed up front: a component added by a callback waits for the next pass. Access
  // is by index because adding one may move the vector's storage.
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->destroyed_ || !c->enabled_ || !c->awoken_ || !c->object_->activeInHierarchy_) continue;
    // Start comes just before the first tick of whichever pass reaches the component first, which
    // may be FixedUpdate. It may destroy or disable its own component, hence the second check.
    if (!c->started_) {
      c->started_ = true;
      c->Start();
      if (c->destroyed_ || !c->enabled_ || !c->object_->activeInHierarchy_) continue;
    }
    (c->*fn)();
  }
}

void World::RunPhase(FramePhase p, float dt) {
  // Index loop: a phase may add or remove phases while running.
  for (size_t i = 0; i < phases_.size(); ++i)
    if (phases_[i].phase == p) {
      // Copied because the callback may add or remove phases, which can move or destroy the stored
      // function while it runs.
      auto fn = phases_[i].fn;
      fn(dt);
    }
}

int World::AddPhase(FramePhase p, std::function<void(float)> fn) {
  int id = nextPhaseId_++;
  phases_.push_back({id, p, std::move(fn)});
  return id;
}

void World::RemovePhase(int id) {
  std::erase_if(phases_, [id](const PhaseFn& f) { return f.id == id; });
}

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
  auto* o = new GameObject(name);
  GameObject* p = parent ? parent : root_;
  // The parent's list holds a plain pointer. A top object gets a unique_ptr only when Destroy or
  // Clear moves it to graveyard_.
  o->parent_ = p;
  p->children_.push_back(o);
  o->RefreshActiveInHierarchy();
  return o;
}

GameObject* World::Find(const std::string& path) const {
  if (path.empty()) return nullptr;
  Transform* t = root_->transform().Find(path);
  return t ? t->gameObject() : nullptr;
}

void World::Clear() {
  // Every root object in one pass, then one sweep of the root's list: taking
  // each out on its own would scan the list once per object.
  auto kids = root_->children_;
  for (GameObject* c : kids) {
    if (c->destroyed_ || c->parent_ != root_) continue;  // a callback got there first
    DestroyTree(c);
    graveyard_.emplace_back(c);
  }
  std::erase_if(root_->children_, [](GameObject* c) {
    if (!c->destroyed_) return false;
    c->parent_ = nullptr;
    return true;
  });
  componentsDirty_ = true;
  FreeDestroyed();
}

void World::NotifyRename(GameObject* o, const std::string& name) {
  if (observer.onRename) observer.onRename(o, name);
}

void World::NotifyCreate(GameObject* o, const std::string& templatePath) {
  if (observer.onCreate) observer.onCreate(o, templatePath);
}

// ---------------------------------------------------------------- lifecycle

void World::OnComponentAdded(Component* c) {
  components_.push_back(c);
  // During a build nothing is woken here; Awaken does it once the tree is finished.
  if (building_ == 0 && c->object_->activeInHierarchy_) RunLifecycleFor(c, true);
}

void World::RunLifecycleFor(Component* c, bool nowActive) {
  if (c->destroyed_) return;
  if (nowActive) {
    // Awake runs once in a component's life, while OnEnable and OnDisable alternate through
    // enabledCalled_. Each flag is set before its callback, so a nested call from inside the
    // callback does not run it twice.
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      // Awake may have destroyed the component or deactivated its object, in which case OnEnable
      // must not follow.
      if (c->destroyed_ || !c->object_->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  } else {
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
}

void World::Awaken(GameObject* o) {
  if (!o->activeInHierarchy_ || o->destroyed_) return;
  // Copies: a callback may add components or children.
  std::vector<Component*> comps;
  for (auto& c : o->components_) comps.push_back(c.get());
  for (Component* c : comps) {
    // A parent's components all wake before its children. If one of them destroys or deactivates
    // the object, the rest of the subtree is left alone.
    RunLifecycleFor(c, true);
    if (o->destroyed_ || !o->activeInHierarchy_) return;
  }
  auto kids = o->children_;
  for (GameObject* k : kids) Awaken(k);
}

void World::EndBuild(GameObject* top) {
  if (building_ <= 0) {
    Log::Error("World::EndBuild without a matching BeginBuild; ignored");
    return;
  }
  // Builds nest, and only the outermost end wakes anything. After two BeginBuild calls the first
  // EndBuild lowers the count to 1 and its top stays asleep, so an inner tree must hang under the
  // outer top to be woken with it.
  if (--building_ == 0 && top) Awaken(top);
}

void World::DeactivateTree(GameObject* o) {
  std::vector<Component*> comps;
  for (auto& c : o->components_) comps.push_back(c.get());
  for (Component* c : comps) {
    RunLifecycleFor(c, false);
    // Deactivating an object ends its components' routines for good, but its scheduled calls stay.
    // Disabling just a component, in OnComponentEnabledChanged, stops neither.
    StopRoutines(c);
  }
  auto kids = o->children_;
  for (GameObject* k : kids)
    if (!k->activeInHierarchy_) DeactivateTree(k);
}

void World::OnActiveChanged(GameObject* o, bool wasActive) {
  if (o->activeInHierarchy_ && !wasActive) {
    if (building_ == 0) Awaken(o);
  } else if (!o->activeInHierarchy_ && wasActive) {
    DeactivateTree(o);
  }
}

void World::OnComponentEnabledChanged(Component* c) {
  // Nothing is lost by returning here: enabled_ is read again when the object becomes active or
  // the build ends.
  if (!c->object_->activeInHierarchy_ || building_ > 0) return;
  if (c->enabled_)
    RunLifecycleFor(c, true);
  else if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
}

// The end of one component: its last callbacks, its routines and scheduled
// calls, and its handle. Its memory stays until the frame ends.
void World::TearDown(Component* c) {
  // Set before the callbacks, so destroying the component again from OnDisable or OnDestroy does
  // nothing, and Schedule and StartRoutine refuse it from now on.
  c->destroyed_ = true;
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  // This and CancelScheduled match entries by the owner's handle, so both come before the handle
  // is invalidated.
  StopRoutines(c);
  CancelScheduled(c, "");
  c->InvalidateHandle();
}

void World::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  TearDown(c);
  auto& v = c->object_->components_;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->get() == c) {
      // Moved and not deleted, because a component may be destroying itself from one of its own
      // methods.
      componentGraveyard_.push_back(std::move(*it));
      v.erase(it);
      break;
    }
  componentsDirty_ = true;
}

void World::DestroyTree(GameObject* o) {
  o->destroyed_ = true;
  if (observer.onDestroy) observer.onDestroy(o);
  for (auto& c : o->components_)
    if (!c->destroyed_) TearDown(c.get());
  auto kids = o->children_;
  for (GameObject* k : kids) DestroyTree(k);
  // Invalidated last, after the callbacks of the whole subtree have run.
  o->InvalidateHandle();
}

void World::Destroy(GameObject* o) {
  if (!o || o->destroyed_ || o == root_) return;
  DestroyTree(o);
  if (o->parent_) {
    // From the back: the newest child, the common case, goes in constant time.
    auto& sib = o->parent_->children_;
    auto it = std::find(sib.rbegin(), sib.rend(), o);
    // A reverse iterator's base() is one element past it, so next(it).base() is the forward
    // iterator to the same child. For A, B, C with C found at rbegin, it points to C.
    if (it != sib.rend()) sib.erase(std::next(it).base());
  }
  o->parent_ = nullptr;
  graveyard_.emplace_back(o);
  componentsDirty_ = true;
}

void World::FreeDestroyed() {
  // Despite its name, the flag also covers dead routines and scheduled calls. Whoever marks one
  // dead must set it, or the entry is not swept.
  if (!componentsDirty_) return;
  componentsDirty_ = false;
  std::erase_if(components_, [](Component* c) { return c->destroyed_; });
  // Dead routine records may still point into these objects' frames.
  std::erase_if(routines_, [](const std::unique_ptr<RoutineRec>& r) {
    if (!r->dead) return false;
    if (r->root) Routine::DestroyChain(r->root);
    return true;
  });
  std::erase_if(scheduled_, [](const Scheduled& s) { return s.dead; });
  graveyard_.clear();
  componentGraveyard_.clear();
}

// ---------------------------------------------------------------- routines

RoutineId World::StartRoutine(Component* owner, Routine r) {
  if (!r.valid()) return 0;
  // On refusal the unused frame is freed by r's destructor, and the caller gets 0, an id that is
  // not handed out since numbering starts at 1.
  if (!owner || owner->destroyed_ || !owner->object_->activeInHierarchy_) {
    Log::Warning("Coroutine couldn't be started because the game object '" +
                 (owner && owner->object_ ? owner->object_->name() : std::string("?")) + "' is inactive!");
    return 0;
  }
  auto rec = std::make_unique<RoutineRec>();
  rec->id = nextRoutine_++;
  rec->owner = Ref<Component>(owner);
  rec->root = r.release();
  rec->leaf = rec->root;
  RoutineRec* raw = rec.get();
  // Stored before the first step runs, so that step can already stop its own routine. The record
  // sits behind a unique_ptr, so raw stays valid if the step starts more routines and the vector
  // grows.
  routines_.push_back(std::move(rec));
  RoutineId id = raw->id;
  if (!Advance(*raw)) raw->dead = true;
  componentsDirty_ |= raw->dead;
  return id;
}

bool World::Advance(RoutineRec& r) {
  Routine::Handle h = r.leaf;
  h.resume();
  for (;;) {
    // The step may have stopped its own routine. The frames are left for FreeDestroyed, which
    // destroys them from the root down.
    if (r.dead) return false;
    if (h.done()) {
      Routine::Handle parent = h.promise().parent;
      if (!parent) return false;
      // The parent's link is cleared before the child frame is destroyed, so DestroyChain cannot
      // follow it to freed memory. The parent then continues in the same frame, without waiting
      // for the next.
      parent.promise().wait = Routine::WaitKind::None;
      parent.promise().child = {};
      h.destroy();
      h = parent;
      r.leaf = h;
      h.resume();
      continue;
    }
    while (h.promise().wait == Routine::WaitKind::Child) h = h.promise().child;
    r.leaf = h;
    r.waitFrame = frame_;
    // Both conditions must hold to resume: a later frame and the time reached. WaitSeconds(0) in
    // frame 10 therefore resumes in frame 11.
    r.resumeAt = h.promise().wait == Routine::WaitKind::Seconds ? time_ + h.promise().seconds : time_;
    return true;
  }
}

void World::ResumeRoutines() {
  // Routines started during this loop have already run their first step, so they are not visited
  // until the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineRec* r = routines_[i].get();
    if (r->dead || frame_ <= r->waitFrame || time_ + kTimeEps < r->resumeAt) continue;
    if (!Owner(r->owner)) {
      r->dead = true;
      continue;
    }
    if (!Advance(*r)) r->dead = true;
  }
  bool anyDead = false;
  for (auto& r : routines_) anyDead |= r->dead;
  if (anyDead) componentsDirty_ = true;
}

void World::StopRoutine(RoutineId id) {
  for (auto& r : routines_)
    if (r->id == id) {
      r->dead = true;
      componentsDirty_ = true;
    }
}

namespace {
// Owners are matched by handle, never by address: a freed component's address
// may be reused by a new one, its handle never is.
bool SameOwner(const Ref<Component>& r, const Component* c) {
  return c && c->handleIndex() != 0 && r.rawIndex() == c->handleIndex() && r.rawGen() == c->handleGen();
}
}  // namespace

void World::StopRoutines(Component* owner) {
  for (auto& r : routines_)
    if (!r->dead && SameOwner(r->owner, owner)) {
      r->dead = true;
      componentsDirty_ = true;
    }
}

// ---------------------------------------------------------------- scheduled calls

void World::Schedule(Component* owner, const std::string& method, double delay, double repeat) {
  if (!owner || owner->destroyed_) return;
  // A negative delay counts as zero. A call scheduled from Update with no delay runs later in the
  // same frame; one scheduled from inside RunScheduled waits for the next.
  scheduled_.push_back({Ref<Component>(owner), method, time_ + std::max(0.0, delay), repeat, scheduleSeq_++});
}

void World::CancelScheduled(Component* owner, const std::string& method) {
  for (auto& s : scheduled_)
    if (!s.dead && SameOwner(s.owner, owner) && (method.empty() || s.method == method)) {
      // Only marked, because RunScheduled may be walking the list by index; erasing would shift
      // the entries under it.
      s.dead = true;
      componentsDirty_ = true;
    }
}

bool World::IsScheduled(const Component* owner, const std::string& method) const {
  for (auto& s : scheduled_)
    if (!s.dead && SameOwner(s.owner, owner) && (method.empty() || s.method == method)) return true;
  return false;
}

void World::RunScheduled() {
  size_t n = scheduled_.size();
  for (size_t i = 0; i < n; ++i) {
    if (scheduled_[i].dead || scheduled_[i].due > time_ + kTimeEps) continue;
    Component* c = Owner(scheduled_[i].owner);
    if (!c) {
      scheduled_[i].dead = true;
      componentsDirty_ = true;
      continue;
    }
    // Copied because the call may schedule others and move the vector's storage, which would leave
    // a reference dangling.
    std::string method = scheduled_[i].method;
    // The next time counts from the due time, not from now, so lateness does not add up: due 1.0
    // with repeat 0.25, run at 1.01, is next due at 1.25. An entry runs at most once per frame.
    // This is settled before the call, so the method can cancel its own repeat or schedule itself
    // anew.
    if (scheduled_[i].repeat > 0)
      scheduled_[i].due += scheduled_[i].repeat;
    else {
      scheduled_[i].dead = true;
      componentsDirty_ = true;
    }
    Registry::Call(*c, method);  // may push more calls: index access only
  }
}

}  // namespace vt
