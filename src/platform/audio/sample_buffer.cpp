// Sample storage with pages of its own for large blocks.
#include "platform/audio/sample_buffer.h"

#include <new>

#if defined(__linux__) || defined(__APPLE__)
#include <sys/mman.h>
#define VT_OWN_PAGES 1
#endif

namespace vt::audio {

void* AllocateSampleBytes(size_t bytes) {
#ifdef VT_OWN_PAGES
  if (bytes >= kOwnPagesBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
#endif
  return ::operator new(bytes);
}

void FreeSampleBytes(void* p, size_t bytes) noexcept {
  if (!p) return;
#ifdef VT_OWN_PAGES
  if (bytes >= kOwnPagesBytes) {
    munmap(p, bytes);
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace vt::audio
