// Storage for decoded sound. A sound of a few seconds is megabytes of samples, and
// clips are decoded and let go all the time (a music track on each choice, a voice
// line on each tip); kept in the general heap, such blocks leave holes there that
// small long-lived allocations pin, so the process keeps growing though the live data
// does not. A block of kOwnPagesBytes or more therefore gets pages of its own, which
// go back to the system the moment the block is freed.
#pragma once

#include <cstddef>
#include <vector>

namespace vt::audio {

inline constexpr size_t kOwnPagesBytes = size_t(256) << 10;

// Throws std::bad_alloc when the memory cannot be had, as operator new does.
void* AllocateSampleBytes(size_t bytes);
void FreeSampleBytes(void* p, size_t bytes) noexcept;

template <class T>
struct SampleAllocator {
  using value_type = T;
  SampleAllocator() = default;
  template <class U>
  SampleAllocator(const SampleAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateSampleBytes(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeSampleBytes(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const SampleAllocator<U>&) const noexcept {
    return true;
  }
};

using SampleVector = std::vector<float, SampleAllocator<float>>;

}  // namespace vt::audio
