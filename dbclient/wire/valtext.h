// Date, time and date-time value texts typed by a user, and the correction of a
// field's base type by its type letter.
//
//   BZDATEL d;  ParseDateText(d, "29.2.2000", 9);                 // true
//   BZDATIM v;  ParseValText(v, "  1.2.2003 10:20:30", 19);       // true
//
// Each parser reads exactly the n bytes at s; "NULL" in any case is the empty
// value. Two-digit years below 50 are 20xx, the others 19xx.
#pragma once

#include <cstdint>

#include "foundation/dates.h"
#include "foundation/fisa.h"

// Day, month and year separated by points; on failure the date is empty.
bool ParseDateText(BZDATEL& d, const char* s, std::int32_t n);
// Hour, minute and second separated by colons; on failure 0.
bool ParseTimeText(BZTIMEL& t, const char* s, std::int32_t n);
// After leading blanks a date, or a date, a blank and a time. A date outside the
// years the packed value holds (1998 to 2061) fails rather than wrap. On failure 0.
bool ParseValText(BZDATIM& v, const char* s, std::int32_t n);

// "D" gives fbtDate, "T" fbtTime, "M" fbtDaTi, every other letter the base type.
FINBAT FinbatOfTyp(FINBAT base, char typ);
