// The steps of a record frame. See framestep.h.
#include "dbclient/wire/framestep.h"

#include <algorithm>
#include <cassert>

bool FrameStepFirst(FRACUC step, std::int64_t ron, std::int32_t qal, std::int64_t count, std::int64_t& first) {
  assert(ron >= 1);
  assert(qal >= 0);
  assert(count >= 0);
  // First row of a frame that ends at the last row, or at the last row a frame may hold.
  const std::int64_t lastFirst = std::min(count, kMaxFrameRow) - qal + 1;
  std::int64_t to = 0;
  switch (step) {
    case frcuTOP: to = 1; break;
    case frcuBOT: to = lastFirst; break;
    case frcuARD: to = ron - 1; break;
    case frcuARU: to = lastFirst < ron + 1 ? ron : ron + 1; break;
    case frcuPGD: to = ron - qal + 1; break;
    case frcuPGU: to = std::min(ron + qal - 1, lastFirst); break;
    default: return false;
  }
  first = std::max<std::int64_t>(to, 1);
  // A step never leaves the rows a frame may cover: it lands no further on
  // than where it stood or the last frame, so a 32-bit first row stays one.
  assert(first <= std::max(ron, std::max<std::int64_t>(lastFirst, 1)));
  return true;
}
