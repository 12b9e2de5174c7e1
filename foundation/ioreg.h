// The I/O register of the database access service: zeroed 48-byte entries and
// a list of limits (1, 4, 16, ... with the last one 0). The service makes one
// with one entry and frees it with itself; nothing reads the entries.
#pragma once

#include <cstdint>

#include "foundation/karray.h"

// The I/O register of the access service: zeroed 48-byte entries and a list of limits.
class TIOReg : public TKArray {
 public:
  static constexpr std::int32_t kEntrySize = 48;
  // q entries (q below 1 counts as 1).
  explicit TIOReg(std::int32_t q);
  ~TIOReg() override;

  TKArray* Flim;  // 32-bit limits, one per entry
};
