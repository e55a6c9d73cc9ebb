/*
 * Keeps one running count of heap requests, fed from two sides. C allocation calls from the
 * program's own objects arrive at the __wrap_ functions, which add one and pass the request on to
 * the C library. The operator new forms go through std::malloc or std::aligned_alloc in this same
 * program, so they reach those wrappers and are counted once, not twice. Releases are not counted,
 * so the total only grows and a caller compares two readings.
 */
#include "tests/support/allocation_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Initialised at compile time, so allocations made by constructors of global objects, before main,
// are counted as well.
uint64_t g_allocations = 0;
}

uint64_t HeapAllocationCount() { return g_allocations; }

// The linker sends every call to these functions made from this program's
// own objects here, and __real_* to the C library's.
extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
void* __real_aligned_alloc(size_t alignment, size_t size);
int __real_posix_memalign(void** pointer, size_t alignment, size_t size);

// The count goes up before the request is made, so a request that fails is counted too.
void* __wrap_malloc(size_t size) {
  ++g_allocations;
  return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
  ++g_allocations;
  return __real_calloc(count, size);
}
// Each call counts as one, even if the C library resizes the block where it stands.
void* __wrap_realloc(void* pointer, size_t size) {
  ++g_allocations;
  return __real_realloc(pointer, size);
}
void* __wrap_aligned_alloc(size_t alignment, size_t size) {
  ++g_allocations;
  return __real_aligned_alloc(alignment, size);
}
int __wrap_posix_memalign(void** pointer, size_t alignment, size_t size) {
  ++g_allocations;
  return __real_posix_memalign(pointer, alignment, size);
}
}

// operator new in the C++ runtime calls the runtime's own malloc, which the
// wrap does not reach; these replacements allocate through the wrapped one.
namespace {
void* Allocate(size_t size) {
  // malloc(0) may return null, which the next line would take for a failure, while operator new
  // must return a real pointer even for size 0.
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) std::abort();  // the tests run without exceptions of their own
  return pointer;
}
void* AllocateAligned(size_t size, std::align_val_t alignment) {
  const size_t align = static_cast<size_t>(alignment);
  // aligned_alloc is given a size that is a multiple of the alignment: 20 bytes at 16 become (20 +
  // 15) / 16 * 16 = 32. Size 0 rounds to 0 and is replaced by one full alignment unit below.
  const size_t rounded = (size + align - 1) / align * align;
  void* pointer = std::aligned_alloc(align, rounded == 0 ? align : rounded);
  if (pointer == nullptr) std::abort();
  return pointer;
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// Unlike the plain form, this one hands a null back to the caller instead of aborting.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
// Every delete form can end in free, because the new forms above take their memory from malloc or
// aligned_alloc, and free accepts both. The size and alignment arguments are not needed.
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { std::free(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { std::free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { std::free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(pointer);
}
