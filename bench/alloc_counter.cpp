// Global operator new/delete that count allocations for the benchmarks. Every
// form of operator new funnels into CountedAlloc; deletes go straight to free.
#include "bench/AllocCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Both counters are constant-initialized, so allocations made by static constructors in other
// files are counted correctly too.
std::atomic<std::uint64_t> gCount{0};
std::atomic<std::uint64_t> gBytes{0};

// Counts the request before trying it, so failed allocations are included. An align of 0 means
// default alignment, and a null return leaves it to the caller to throw or pass the null on.
void* CountedAlloc(std::size_t size, std::size_t align) {
  gCount.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(size, std::memory_order_relaxed);
  // malloc(0) may return null, which the throwing forms would take for a failure. The byte counter
  // has already added the original 0.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align > alignof(std::max_align_t)) {
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // A request of 100 bytes aligned to 64 is rounded to 128 here, while the byte counter shows
    // 100.
    p = std::aligned_alloc(align, rounded);
  } else {
    p = std::malloc(size);
  }
  return p;
}
}  // namespace

namespace AllocCounter {
// Relaxed loads give an exact difference for work done on the calling thread; allocations by other
// threads in between are counted in as well.
std::uint64_t count() { return gCount.load(std::memory_order_relaxed); }
std::uint64_t bytes() { return gBytes.load(std::memory_order_relaxed); }
}  // namespace AllocCounter

void* operator new(std::size_t size) {
  if (void* p = CountedAlloc(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = CountedAlloc(size, 0)) return p;
  throw std::bad_alloc();
}
// The nothrow forms hand a null straight back, as their callers expect, where the forms above
// throw bad_alloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size, 0); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = CountedAlloc(size, static_cast<std::size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = CountedAlloc(size, static_cast<std::size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return CountedAlloc(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return CountedAlloc(size, static_cast<std::size_t>(align));
}

// free takes memory from both malloc and aligned_alloc, as well as null, so the delete forms can
// ignore size and alignment. If CountedAlloc changes its allocator, all of these must change with
// it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
