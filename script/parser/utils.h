// Small services every parser routine shares: the standard type names, name
// tests, underscore handling for names written into target-language text, the
// statement path and text of error reports and the error mark that points at
// the failing character, and a lasting copy of a piece of a statement's body.
//
//   std::int32_t len;  if (const QYSTT* t = StdTypEntry("S20", len)) ...;   // t->fbt == fbtStrn, len 20
//   ShortStr name("Имя1"_w);  std::int32_t at;  CheckNamPos(name, at);      // false, at 1
//   ErrMarkWyx(m, node, node->bod, 12, node->szo);                         // Osd(node).ser: the marked text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/shortstr.h"
#include "script/core/nodes.h"
#include "script/core/pastext.h"

// One standard type: its exact-case name, base type (FINBAT), logical kind
// (LOGBAT) and the module that a use of the type needs ("" when none).
struct QYSTT {
  std::string_view nam;
  std::uint8_t fbt;
  std::uint8_t lbt;
  std::string_view mod;
};

// The entry of a standard type name (exact bytes) or nil; len is the number of
// «S<digits>», else 0.
const QYSTT* StdTypEntry(std::string_view name, std::int32_t& len);
// The base type of a standard type name, 0 when the name is none.
std::uint8_t StdTypCode(std::string_view name, std::int32_t& len);

// Characters of names in statement text: Latin letters, digits, '_' and the
// byte 0x96, which stands for '_'.
inline constexpr char kUnderByte = '\x96';
constexpr bool IsLatin(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigitW(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsNamChar(char c) { return IsLatin(c) || IsDigitW(c) || c == '_' || c == kUnderByte; }

// Where a name at the start of a text ends: `blank` is the offset of the blank
// that ends it when every character before that blank is a name character, else
// -1; `stop` is then the offset of the first other character, or -1 when the
// text ends first.
struct NameStop {
  std::int32_t blank;
  std::int32_t stop;
};
NameStop NameEnd(const char* s, std::int32_t n);
NameStop NameEndPos(const char* s, std::int32_t n);  // '.' counts as a name character

// Cleans a name in place and checks it: outside double quotes the bytes
// 0x80..0xEF (but 0x96) are removed; what remains must be letters, '_', 0x96
// and digits (no digit first). False with the 1-based position of the first
// offending character (0 for an empty name).
bool CheckNamPos(ShortStr& name, std::int32_t& pos);
bool CheckNam(ShortStr& name);
// Letters, digits, '_' and '.', no digit or '.' first, not empty.
bool IsPlainName(std::string_view name);
// Non-empty and all decimal digits; pos: 1-based position of the first other
// character, 0 when there is none.
bool IsDigitsText(std::string_view s, std::int32_t& pos);
bool IsHexText(std::string_view s);

// DropUnder (script/core/pastext.h) in place, and into a new short string.
void DropUnderS(ShortStr& name);
ShortStr CopyPasName(std::string_view name);

// «module.Type.Proc»: the module name and the enclosing procedures and record
// types of the node, outermost first.
std::string OperPathWyx(const QYFRE* m, const QYOPR* node);
// The text without CR and LF and with every run of blanks cut to one blank.
std::string OperTextWyx(std::string_view text);
// Leaves in the node's error text (Osd(node).ser) a window of at most 60
// characters of the collapsed text and a copy with the character at pos
// (1-based; clamped into the text) marked by '~' ('?' when it is a '~'); an
// empty text marks nothing.
void ErrMarkWyx(QYFRE* m, QYOPR* node, const char* text, std::int32_t pos, std::int32_t n);

// A piece of a statement's body or heading for a node made from it (nil for an
// empty piece: it has no body). A piece outside the module's text lies in a
// buffer of the statement's own, which goes with the statement: it then gets a
// copy in module storage. False when that copy cannot be had.
bool Lasting(QYFRE* m, std::string_view piece, const char*& at);

// A type node that stands in blocks inside a procedure moves into the
// procedure's own list, in front of the outermost block that holds it, and
// its companion (a declaration it made; nil for none) with it. Nothing moves
// when the node stands directly in its procedure or in none.
void HoistTypeNode(QYOPR* node, QYOPR* companion);

// The parser's trace hook; it does nothing.
inline void TraceWyx(std::string_view, std::int32_t) {}
