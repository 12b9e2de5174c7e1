// Field values to and from text by the field's one-letter type code.
//
//   ShortStr s;  TextOfTyp('l', 12, 113, s, &value);   // "   1'234'567"
//   if (!ValOfTyp("  12 34", 'l', &field, 4)) ...       // field = 12
//
// Letters: b i (bytes), w g I (16-bit), l G (32-bit), n (64-bit), k (comp),
// q r y z (4-, 6-, 8- and 10-byte reals), c (character), s (short string),
// D T M (BZDATEL, BZTIMEL, BZDATIM), j h f (DOS date, time, date-time).
// Values are read and written with memcpy, so fields may sit at any offset.
// Every routine is pure and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/shortstr.h"

// Bytes of a value of the letter ('s' and unknown letters: 0).
std::size_t TypSize(char letter);

// width and fmt as the fixed-width number forms take them; see the .cpp for the
// letters that are not numbers.
void TextOfTyp(char letter, std::uint8_t width, std::uint8_t fmt, ShortStr& text, const void* value);
// Reads the value into the size bytes at value; false zeroes the value's bytes.
// A field smaller than the letter's value, or an unknown letter, is false and
// touched not at all; a short string is cut to size - 1 characters.
bool ValOfTyp(std::string_view text, char letter, void* value, std::size_t size);

void DateText(const BZDATEL& d, std::uint8_t width, ShortStr& text);
void TimeText(const BZTIMEL& t, std::uint8_t width, ShortStr& text);

// err: 0, 1000 (no shape), 1 day / hour, 2 month / minute, 3 February day /
// second, 1001 a year the packed form cannot hold, or the 1-based position of a
// bad character inside a part.
bool DateOfText(std::string_view text, BZDATEL& d, std::int32_t& err);
bool TimeOfText(std::string_view text, BZTIMEL& t, std::int32_t& err);
bool MomOfText(std::string_view text, BZDATIM& m, std::int32_t& err);
bool DosDateOfText(std::string_view text, std::uint16_t& d, std::int32_t& err);
bool DosTimeOfText(std::string_view text, std::uint16_t& t, std::int32_t& err);
bool DosMomOfText(std::string_view text, std::uint32_t& m, std::int32_t& err);

// mode 0 unpacks m into parts, 1 packs parts into m.
void MomParts(BZDATIM& m, BZTIDAT& parts, std::uint8_t mode);

// The 6-byte and 10-byte reals of the records.
double Real48ToDouble(const std::uint8_t* r);
bool DoubleToReal48(double x, std::uint8_t* r);  // false when too large
double ExtendedToDouble(const std::uint8_t* r);
void DoubleToExtended(double x, std::uint8_t* r);
