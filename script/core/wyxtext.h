// Pooled short strings of the script language.
//
// A pooled string (PSTR) is the address of a length byte followed by that many
// bytes, stored in one of a module's string pools; nil means "no name". Module
// text is outside input and may hold NUL bytes, so pooled strings and module text
// are always handled with their lengths (PView), never as C strings. Folding and
// number texts come from the foundation (strings.h, numtext.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/numtext.h"
#include "foundation/strings.h"

// A pooled short string: a length byte and the bytes; nil for none.
using PSTR = const std::uint8_t*;

inline std::string_view PView(PSTR s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}
