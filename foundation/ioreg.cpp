// I/O register; see ioreg.h.
#include "foundation/ioreg.h"

#include <algorithm>

TIOReg::TIOReg(std::int32_t q) : TKArray(std::max(q, 1), kEntrySize), Flim(nullptr) {
  // Clamped again because the base took only a clamped copy; with q = 4 the loop adds limits 1, 4,
  // 16 and 0.
  q = std::max(q, 1);
  Flim = new TKArray(q, sizeof(std::int32_t));
  std::int32_t limit = 1;
  for (std::int32_t i = 1; i <= q; ++i) {
    AddNil();
    std::int32_t value = i == q ? 0 : limit;  // the last limit stays 0
    Flim->Add(&value);
    limit *= 4;
  }
}

TIOReg::~TIOReg() { delete Flim; }
