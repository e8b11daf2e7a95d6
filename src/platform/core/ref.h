// Generational handles: a Ref tests as empty the moment its target is destroyed,
// even though the target's memory lives on until the end of the frame.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace vt {

class Handled;

// The one table of live handled things (objects and components).
class HandleTable {
 public:
  struct Slot {
    Handled* ptr = nullptr;
    uint32_t gen = 1;
  };
  static uint32_t Acquire(Handled* p);
  static void Release(uint32_t index);  // bumps the generation: old refs go empty
  static Handled* Lookup(uint32_t index, uint32_t gen) {
    if (index == 0 || index >= slots().size()) return nullptr;
    const Slot& s = slots()[index];
    return s.gen == gen ? s.ptr : nullptr;
  }
  static uint32_t Gen(uint32_t index) { return slots()[index].gen; }

 private:
  static std::vector<Slot>& slots();
  static std::vector<uint32_t>& freeList();
};

// Base of everything a Ref can point to.
class Handled {
 public:
  Handled() : index_(HandleTable::Acquire(this)), gen_(HandleTable::Gen(index_)) {}
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  virtual ~Handled() { InvalidateHandle(); }
  uint32_t handleIndex() const { return index_; }
  uint32_t handleGen() const { return gen_; }
  bool handleAlive() const { return HandleTable::Lookup(index_, gen_) == this; }

 protected:
  void InvalidateHandle() {
    if (index_) {
      HandleTable::Release(index_);
      index_ = 0;
    }
  }

 private:
  uint32_t index_;
  uint32_t gen_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) {
      index_ = p->handleIndex();
      gen_ = p->handleGen();
    }
  }
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& o) : index_(o.rawIndex()), gen_(o.rawGen()) {}

  T* get() const { return static_cast<T*>(HandleTable::Lookup(index_, gen_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return index_ == o.index_ && gen_ == o.gen_; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { index_ = gen_ = 0; }

  uint32_t rawIndex() const { return index_; }
  uint32_t rawGen() const { return gen_; }

  // Downcast with a type check; empty when the target is not a U.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

 private:
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
};

}  // namespace vt
