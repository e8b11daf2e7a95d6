// The base of every behaviour: lifecycle hooks the world calls, pointer hooks
// the input path calls, timed routines and calls scheduled by name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace vt {

class GameObject;
class Transform;
struct TypeInfo;

// What a pointer hook receives. Positions are screen pixels of the design
// screen (render/design_size.h: origin bottom-left) and the matching world point.
struct PointerEventData {
  Vec2 position;       // screen
  Vec2 pressPosition;  // screen, where the press began
  Vec2 delta;          // screen, since the last event
  Vec3 worldPosition;
  int pointerId = 0;
};

using RoutineId = uint64_t;

class Component : public Handled {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return object_; }
  Transform& transform() const;
  const std::string& name() const;  // the object's name
  const TypeInfo* type() const { return type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }

  // Lifecycle, dispatched only by the world.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Pointer hooks, dispatched by the input path to every component of the hit object.
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerEnter(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnMouseDown() {}  // press on the object's 2D hit area

  // Timed routines owned by this component.
  RoutineId StartCoroutine(Routine r);
  RoutineId StartCoroutine(const std::string& method);  // a registered method returning Routine
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Calls of a registered method by name, after a delay (and then every `repeat` s).
  void Invoke(const std::string& method, float delay);
  void InvokeRepeating(const std::string& method, float delay, float repeat);
  void CancelInvoke(const std::string& method);
  void CancelInvoke();
  bool IsInvoking(const std::string& method) const;

  // Component lookup on this object (see GameObject for the rest).
  template <class T>
  T* GetComponent() const;

 private:
  friend class GameObject;
  friend class World;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool destroyed_ = false;
};

}  // namespace vt
