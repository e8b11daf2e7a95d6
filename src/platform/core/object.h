// Scene objects: a name, an active flag, a place in the tree, a transform and
// the components that give the object its behaviour.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace vt {

class GameObject;

// Position, rotation (Euler degrees outside, a quaternion inside) and scale,
// local to the parent; world values are derived through the parent chain.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q; }
  Vec3 localEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e); }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 position() const;
  void SetPosition(Vec3 p);
  Quat rotation() const;
  void SetRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().ToEuler(); }
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  Vec3 lossyScale() const;

  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }

  // Points between this transform's local space and world space.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return rotation().Inverse() * d; }

  // Reparents; keeps the world pose when worldPositionStays.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  int childCount() const;
  Transform* Find(const std::string& path) const;  // "A/B" below this transform

 private:
  GameObject* owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
};

class GameObject : public Handled {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(const std::string& n);                     // traced as a rename
  void InitName(std::string n) { name_ = std::move(n); }  // before the object is announced

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  // This object is `root` or lies anywhere below it.
  bool IsWithin(const GameObject* root) const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (o == root) return true;
    return false;
  }
  std::string Path() const;  // full path from the scene root, "Belt/Left"

  // The template this object was created from ("" for scene objects).
  const std::string& templatePath() const { return templatePath_; }
  void SetTemplatePath(std::string p) { templatePath_ = std::move(p); }

  bool destroyed() const { return destroyed_; }

  // Components.
  template <class T>
  T* AddComponent();
  Component* AddComponent(const std::string& typeName);  // by registered name; null if unknown
  template <class T>
  T* GetComponent() const;
  Component* GetComponent(const std::string& typeName) const;  // by registered name, base types too
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Transform;
  friend class World;
  void AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type);
  void RefreshActiveInHierarchy();

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;  // owned by the world
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
  std::string templatePath_;
};

const TypeInfo* TypeInfoOf(std::type_index t);  // registry.cpp

// ---------------------------------------------------------------- templates

template <class T>
T* GameObject::AddComponent() {
  auto c = std::make_unique<T>();
  T* raw = c.get();
  AttachComponent(std::move(c), TypeInfoOf(typeid(T)));
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (GameObject* ch : children_)
    if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (GameObject* ch : children_)
    for (T* t : ch->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

inline Transform& Component::transform() const { return object_->transform(); }
inline const std::string& Component::name() const { return object_->name(); }

}  // namespace vt
