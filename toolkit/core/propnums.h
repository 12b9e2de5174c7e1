// The ranges an integer property is held in when a design stream or a
// settings text gives it: every integer property of every streamed class is
// listed by its registered name, with the range the screen and the data can
// use, and the table walks (proptable.h) hold each value there before the
// class's setter sees it.
//
//   HeldNum("Width", -5);            // 0: sizes are never negative
//   HeldNum("Letters", 1 << 30);     // 255: a short string's length
//   HeldNum("Color", 0x80000005);    // any 32-bit value stays
//
// A name has one meaning across classes ("Width" is always a size in pixels,
// "Position" an integer property only where it is a value). Names not listed
// keep their value; the tests hold every integer row of every table to this
// list, so that a new property cannot come in unbounded unnoticed.
#pragma once

#include <cstdint>
#include <string_view>

// The lowest and highest value a numeric property takes.
struct TNumRange {
  std::int32_t lo, hi;
};

// The range of the integer property of that name; null when none is listed.
const TNumRange* NumRangeOf(std::string_view name);

// v held within the range of the property of that name.
std::int32_t HeldNum(std::string_view name, std::int32_t v);
