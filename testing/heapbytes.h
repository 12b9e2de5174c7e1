// The bytes the process holds from its allocator now, for tests that show a
// step takes no memory it was only told about (a length announced and never
// sent): the sanitizer's own count under AddressSanitizer, the C library's
// otherwise (its arenas and its mapped blocks together). Both count every
// thread's allocations.
//   const std::size_t before = HeapBytes();  ...  EXPECT_LT(HeapBytes() - before, 1u << 20);
#pragma once

#include <cstddef>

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
#else
#include <malloc.h>

inline std::size_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
#endif
