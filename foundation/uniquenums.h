// Unique numbers: hands out the lowest free positive number and takes numbers back.
//
//   TUniqueNums ids(64);
//   int32_t n = ids.GetUnique();   ...   ids.FreeUnique(n);
//
// One bit per number in 32-bit words of a TKArray (number 32(k-1)+j is bit 32-j
// of word k); safe for concurrent use through the array's lock. Freeing a number
// that is out of range or already free raises std::runtime_error.
#pragma once

#include <cstdint>

#include "foundation/karray.h"

// A set of numbers handed out once each; safe for concurrent use.
class TUniqueNums : public TKArray {
 public:
  // Room for n numbers before the first growth.
  explicit TUniqueNums(std::int32_t n);

  std::int32_t GetUnique();
  void FreeUnique(std::int32_t n);
};
