// Scene objects and their transforms.
#include "platform/core/object.h"

#include <cassert>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace vt {

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  if (!p || p == World::Get().root()) return nullptr;
  return &p->transform();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 p = localPosition_ + localRotation_ * Vec3::Scale(localScale_, local);
  Transform* par = parent();
  return par ? par->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Transform* par = parent();
  Vec3 p = par ? par->InverseTransformPoint(world) : world;
  p = localRotation_.Inverse() * (p - localPosition_);
  auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  return {p.x * inv(localScale_.x), p.y * inv(localScale_.y), p.z * inv(localScale_.z)};
}

Vec3 Transform::position() const {
  Transform* par = parent();
  return par ? par->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 p) {
  Transform* par = parent();
  localPosition_ = par ? par->InverseTransformPoint(p) : p;
}

Quat Transform::rotation() const {
  Transform* par = parent();
  return par ? par->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
  Transform* par = parent();
  localRotation_ = par ? par->rotation().Inverse() * q : q;
}

Vec3 Transform::lossyScale() const {
  Transform* par = parent();
  return par ? Vec3::Scale(par->lossyScale(), localScale_) : localScale_;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* me = owner_;
  GameObject* target = newParent ? newParent->gameObject() : World::Get().root();
  if (target == me->parent_) return;
  for (GameObject* a = target; a; a = a->parent_)
    if (a == me) return;  // would make a cycle
  Vec3 pos = position();
  Quat rot = rotation();
  Vec3 scale = lossyScale();
  bool wasActive = me->activeInHierarchy_;
  if (me->parent_) {
    auto& sib = me->parent_->children_;
    std::erase(sib, me);
  }
  me->parent_ = target;
  target->children_.push_back(me);
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3::One();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
  }
  me->RefreshActiveInHierarchy();
  if (wasActive != me->activeInHierarchy_) World::Get().OnActiveChanged(me, wasActive);
}

int Transform::childCount() const { return static_cast<int>(owner_->children_.size()); }

Transform* Transform::Find(const std::string& path) const {
  const GameObject* cur = owner_;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      const GameObject* next = nullptr;
      for (GameObject* c : cur->children())
        if (c->name() == part && !c->destroyed()) {
          next = c;
          break;
        }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return &const_cast<GameObject*>(cur)->transform();
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
  components_.clear();
  for (GameObject* c : children_) delete c;
  children_.clear();
}

void GameObject::SetName(const std::string& n) {
  if (n == name_) return;
  // Announced before the change, so observers still see the old path.
  if (World::Exists()) World::Get().NotifyRename(this, n);
  name_ = n;
}

void GameObject::SetActive(bool on) {
  if (destroyed_ || on == activeSelf_) return;
  bool was = activeInHierarchy_;
  activeSelf_ = on;
  RefreshActiveInHierarchy();
  if (World::Exists()) {
    // A tree still being built from data is not announced yet: its flags are its starting state.
    if (World::Get().observer.onActive && !World::Get().building()) World::Get().observer.onActive(this, on);
    if (was != activeInHierarchy_) World::Get().OnActiveChanged(this, was);
  }
}

void GameObject::RefreshActiveInHierarchy() {
  activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  for (GameObject* c : children_) c->RefreshActiveInHierarchy();
}

std::string GameObject::Path() const {
  if (!parent_) return "";  // the scene root has no name in paths
  std::string p = parent_->Path();
  return p.empty() ? name_ : p + "/" + name_;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->type_ = type;
  components_.push_back(std::move(c));
  World::Get().OnComponentAdded(raw);
}

Component* GameObject::AddComponent(const std::string& typeName) {
  const TypeInfo* t = Registry::Find(typeName);
  if (!t || !t->create) return nullptr;
  auto c = t->create();
  Component* raw = c.get();
  AttachComponent(std::move(c), t);
  return raw;
}

Component* GameObject::GetComponent(const std::string& typeName) const {
  const TypeInfo* want = Registry::Find(typeName);
  if (!want) return nullptr;
  for (auto& c : components_)
    if (!c->destroyed() && want->isInstance(c.get())) return c.get();
  return nullptr;
}

}  // namespace vt
