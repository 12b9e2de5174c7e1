// The bytes the process holds from its allocator now, for tests that show a
// step takes no memory it was only told about (a length announced and never
// sent): the sanitizer's own count under AddressSanitizer, the C library's
// otherwise (its arenas and its mapped blocks together). Both count every
// thread's allocations.
//   const std::size_t before = HeapBytes();  ...  EXPECT_LT(HeapBytes() - before, 1u << 20);
// The most bytes held at once since the last ResetHeapPeak, for a step that
// takes memory and gives it back before anyone could look: under
// AddressSanitizer the allocator tells of every allocation and release, and
// the bytes it gives are summed; elsewhere no allocator tells, and the peak
// is the bytes held when asked (a test of a peak holds under the sanitizer).
//   ResetHeapPeak();  ...  EXPECT_LT(HeapPeakBytes() - HeapBytes(), 1u << 20);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define BRENMOOR_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENMOOR_HEAP_ASAN 1
#endif
#endif

#ifdef BRENMOOR_HEAP_ASAN
#include <sanitizer/allocator_interface.h>

inline std::size_t HeapBytes() { return __sanitizer_get_current_allocated_bytes(); }

namespace heapbytes {
// The bytes allocated since the hooks went in, less those released, and the most of it.
inline std::atomic<std::int64_t> held{0}, most{0};
inline void Allocated(const volatile void*, std::size_t size) {
  const std::int64_t now = held += static_cast<std::int64_t>(size);
  for (std::int64_t was = most.load(); now > was && !most.compare_exchange_weak(was, now);) {
  }
}
inline void Released(const volatile void* p) {
  held -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}
}  // namespace heapbytes

inline void ResetHeapPeak() {
  static const int installed = __sanitizer_install_malloc_and_free_hooks(heapbytes::Allocated, heapbytes::Released);
  (void)installed;
  heapbytes::most = heapbytes::held.load();
}
// The peak above what was held at the reset, in the same units as HeapBytes.
inline std::size_t HeapPeakBytes() {
  return HeapBytes() + static_cast<std::size_t>(heapbytes::most.load() - heapbytes::held.load());
}
#else
#include <malloc.h>

inline std::size_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

inline void ResetHeapPeak() {}
inline std::size_t HeapPeakBytes() { return HeapBytes(); }
#endif
