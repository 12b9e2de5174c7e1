// DOS date and time conversions; see dosdate.h.
#include "foundation/dosdate.h"

BZDATEL DosToDatel(std::uint16_t dos) {
  BZDATEL d;
  // Without this, 0 would unpack as year 1980 with month and day 0.
  if (dos == 0) return d;
  d.d = static_cast<std::uint8_t>(dos & 31);
  d.m = static_cast<std::uint8_t>(dos >> 5 & 15);
  // 0x5A21 >> 9 is 45, giving 2025.
  d.j = static_cast<std::uint16_t>((dos >> 9) + 1980);
  return d;
}

std::uint16_t DatelToDos(const BZDATEL& date) {
  if (date.dates() == 0) return 0;
  return static_cast<std::uint16_t>((date.j - 1980) << 9 | date.m << 5 | date.d);
}

BZTIMEL DosToTimel(std::uint16_t dos) {
  BZTIMEL t;
  if (dos == 0) return t;
  // Seconds are kept in steps of two: 29 gives 58.
  t.s = static_cast<std::uint8_t>((dos & 31) * 2);
  t.m = static_cast<std::uint8_t>(dos >> 5 & 63);
  t.h = static_cast<std::uint8_t>(dos >> 11);
  return t;
}

std::uint16_t TimelToDos(const BZTIMEL& time) {
  if (time.times() == 0) return 0;
  // Halving drops an odd second, so 0:00:01 packs to 0, which reads as no time.
  return static_cast<std::uint16_t>(time.h << 11 | time.m << 5 | time.s / 2);
}
