// The design property streams of the programs' windows, written entry by
// entry in code (toolkit/core/propstream.h gives the format) instead of being
// read from a window description.
//
//   const TDesign d = TDesign().Int(4, 773).Int(5, 375).Str(25, "").Bool(57, true);
//   ApplyDesign(panel, d);                     // panel->LoadProps(d.Data(), d.High())
//
// Nested objects (a caption label, a font, a status panel) go between Obj(n)
// and End(); the stream itself needs no end byte, since it ends at its length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/lebytes.h"

// Builds a control's design values as a property stream, property by property.
class TDesign {
 public:
  TDesign& Int(std::uint8_t n, std::int32_t v) {
    b_.push_back(n);
    AppendI32(b_, v);
    return *this;
  }
  TDesign& Bool(std::uint8_t n, bool v) { return Byte(n, v ? 1 : 0); }
  // A character, or an enumeration's ordinal.
  TDesign& Byte(std::uint8_t n, std::uint8_t v) {
    b_.insert(b_.end(), {n, v});
    return *this;
  }
  // Members 0..7 of a set, as one byte.
  TDesign& Set(std::uint8_t n, std::uint8_t bits) {
    b_.insert(b_.end(), {n, 1, bits});
    return *this;
  }
  // A text of at most 255 bytes (code page 1251).
  TDesign& Str(std::uint8_t n, std::string_view s) {
    if (s.size() > 255) s = s.substr(0, 255);
    b_.push_back(n);
    b_.push_back(static_cast<std::uint8_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  // Opens a nested object; End closes it.
  TDesign& Obj(std::uint8_t n) {
    b_.push_back(n);
    return *this;
  }
  TDesign& End() {
    b_.push_back(255);
    return *this;
  }
  // A font object: face name, size and style bits.
  TDesign& Font(std::uint8_t n, std::string_view name, std::int32_t size, std::uint8_t style = 0) {
    Obj(n).Str(4, name).Int(6, size);
    if (style) Set(7, style);
    return End();
  }

  const std::uint8_t* Data() const { return b_.data(); }
  std::int32_t High() const { return static_cast<std::int32_t>(b_.size()) - 1; }

 private:
  std::vector<std::uint8_t> b_;
};

// Loads the design values into a control or window.
template <class C>
void ApplyDesign(C* c, const TDesign& d) {
  c->LoadProps(d.Data(), d.High());
}
