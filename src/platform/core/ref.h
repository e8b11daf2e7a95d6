// Generational handles: a Ref tests as empty the moment its target is destroyed,
// even though the target's memory lives on until the end of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vt {

class Handled;

// The table of live handled things (objects and components) of one world.
// Each table has a serial of its own, so a handle made in one world never
// resolves in another, not even in a later world that reuses the same slots.
class HandleTable {
 public:
  struct Slot {
    Handled* ptr = nullptr;
    uint32_t gen = 1;
  };
  HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  uint32_t Acquire(Handled* p);
  void Release(uint32_t index);  // bumps the generation: old refs go empty
  Handled* Lookup(uint32_t index, uint32_t gen) const {
    if (index == 0 || index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.gen == gen ? s.ptr : nullptr;
  }
  uint32_t Gen(uint32_t index) const { return slots_[index].gen; }
  uint32_t serial() const { return serial_; }
  size_t LiveCount() const { return slots_.size() - 1 - free_.size(); }

  // The table of the current world; null while there is none.
  static HandleTable* Current();

 private:
  std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 is the null handle
  std::vector<uint32_t> free_;                      // handed back last-in-first-out
  uint32_t serial_;
};

// Base of everything a Ref can point to. It takes its handle from the world
// current at construction; made with no world, it has none (refs to it are empty).
class Handled {
 public:
  Handled() : table_(HandleTable::Current()) {
    if (table_) {
      index_ = table_->Acquire(this);
      gen_ = table_->Gen(index_);
    }
  }
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  virtual ~Handled() { InvalidateHandle(); }
  uint32_t handleIndex() const { return index_; }
  uint32_t handleGen() const { return gen_; }
  uint32_t handleWorld() const { return table_ ? table_->serial() : 0; }
  bool handleAlive() const { return index_ && table_->Lookup(index_, gen_) == this; }

 protected:
  void InvalidateHandle() {
    if (index_) {
      table_->Release(index_);
      index_ = 0;
    }
  }

 private:
  HandleTable* table_;
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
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
      world_ = p->handleWorld();
    }
  }
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& o)
      : index_(o.rawIndex()), gen_(o.rawGen()), world_(o.rawWorld()) {}

  // Resolves in the current world only: a handle kept from another world is empty here.
  T* get() const {
    if (!index_) return nullptr;
    const HandleTable* t = HandleTable::Current();
    return t && t->serial() == world_ ? static_cast<T*>(t->Lookup(index_, gen_)) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return index_ == o.index_ && gen_ == o.gen_ && world_ == o.world_; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { index_ = gen_ = world_ = 0; }

  uint32_t rawIndex() const { return index_; }
  uint32_t rawGen() const { return gen_; }
  uint32_t rawWorld() const { return world_; }

  // Downcast with a type check; empty when the target is not a U.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

 private:
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
  uint32_t world_ = 0;  // serial of the table the handle came from
};

}  // namespace vt
