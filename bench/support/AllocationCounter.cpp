#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// NOTE: these replace the global allocation functions of every program this
// object is linked into, so the build links it into frame_bench alone, as an
// object (from a static library the linker would take it for the first
// undefined operator new of any program).
namespace {
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

void* CountedAllocate(size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Entities come from the aligned forms.
void* CountedAllocate(size_t size, std::align_val_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  const size_t align = std::max(static_cast<size_t>(alignment), sizeof(void*));
  const size_t rounded = (std::max<size_t>(size, 1) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void AllocationCounter::Count(bool on) { counting.store(on, std::memory_order_relaxed); }

uint64_t AllocationCounter::Take() { return allocations.exchange(0); }

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t size, std::align_val_t alignment) {
  return CountedAllocate(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return CountedAllocate(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
