// Typed text fitted to a code page by look-alikes; see textfit.h.
#include "foundation/textfit.h"

#include <cstdio>
#include <unordered_set>

#include "foundation/cp1251.h"

namespace {

// The Latin letters with marks, U+00C0..U+00FF and U+0100..U+017F, by their
// plain letter; '*' marks those that take more than one (in the table below).
constexpr std::string_view kLatin1 =
    "AAAAAA*CEEEEIIII"
    "DNOOOOO*OUUUUY**"
    "aaaaaa*ceeeeiiii"
    "dnooooo*ouuuuy*y";
// Indexed by c - 0x100, sixteen to a row: U+0151 is row 5, column 1, an "o".
constexpr std::string_view kLatinA =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii**JjKkkLlLlLlL"
    "lLlNnNnNn*NnOoOo"
    "Oo**RrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

// Letter indexes by code without further checks, and a letter missing or added would shift all
// that follow it.
static_assert(kLatin1.size() == 0x40 && kLatinA.size() == 0x80);

// Gives a view into the static tables, so it stays valid. U+00E9 is entry 0x29 of kLatin1, "e".
std::string_view Letter(char32_t c) {
  std::string_view l;
  if (c >= 0xC0 && c <= 0xFF) l = kLatin1.substr(c - 0xC0, 1);
  else if (c >= 0x100 && c <= 0x17F) l = kLatinA.substr(c - 0x100, 1);
  // A character outside both ranges leaves l empty as well, so empty means no single plain letter.
  return l == "*" ? std::string_view() : l;
}

}  // namespace

// The cases come before the tables and cover each character marked '*' there; a new '*' needs its
// own case here, or the character has no look-alike. The results are literals or table views, so
// callers may keep them.
std::string_view LookAlike(char32_t c) {
  switch (c) {
    // Some characters here, such as these quotes, exist in 1251. FitTo1251 keeps them, and their
    // look-alikes serve only when a narrower holds refuses them.
    case 0x00AB: case 0x00BB: case 0x201E: case 0x201C: case 0x201D:  // « » „ “ ”
    case 0x201F: case 0x2033: return "\"";                             // ‟ ″
    case 0x2018: case 0x2019: case 0x201A: case 0x201B:                // ‘ ’ ‚ ‛
    case 0x2032: case 0x00B4: case 0x02BC: return "'";                 // ′ ´ ʼ
    case 0x2013: case 0x2014: case 0x00AD: case 0x2010: case 0x2011:   // – — soft hyphen ‐ ‑
    case 0x2012: case 0x2015: case 0x2212: return "-";                 // ‒ ― −
    case 0x2039: return "<";                                           // ‹
    case 0x203A: return ">";                                           // ›
    case 0x00A0: case 0x2002: case 0x2003: case 0x2004: case 0x2005:   // no-break and wide spaces
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x202F: case 0x205F: case 0x3000: return " ";
    case 0x20AC: return "EUR";                                         // €
    case 0x20BD: return "RUB";                                         // ₽
    case 0x00A3: return "GBP";                                         // £
    case 0x2026: return "...";                                         // …
    case 0x2122: return "TM";                                          // ™
    case 0x00A9: return "(C)";                                         // ©
    case 0x00AE: return "(R)";                                         // ®
    case 0x00B1: return "+-";                                          // ±
    case 0x2248: case 0x02DC: return "~";                              // ≈ ˜
    case 0x2260: return "!=";                                          // ≠
    case 0x2264: return "<=";                                          // ≤
    case 0x2265: return ">=";                                          // ≥
    case 0x2192: return "->";                                          // →
    case 0x2190: return "<-";                                          // ←
    case 0x2194: return "<->";                                         // ↔
    case 0x21D2: return "=>";                                          // ⇒
    case 0x00D7: return "x";                                           // ×
    case 0x00F7: case 0x2044: return "/";                              // ÷ ⁄
    case 0x02C6: return "^";                                           // ˆ
    case 0x00B9: return "1";                                           // ¹
    case 0x00B2: return "2";                                           // ²
    case 0x00B3: return "3";                                           // ³
    case 0x00BC: return "1/4";                                         // ¼
    case 0x00BD: return "1/2";                                         // ½
    case 0x00BE: return "3/4";                                         // ¾
    case 0x00C6: return "AE";                                          // Æ
    case 0x00E6: return "ae";                                          // æ
    case 0x00DE: return "TH";                                          // Þ
    case 0x00FE: return "th";                                          // þ
    case 0x00DF: return "ss";                                          // ß
    case 0x0132: return "IJ";                                          // Ĳ
    case 0x0133: return "ij";                                          // ĳ
    case 0x0149: return "'n";                                          // ŉ
    case 0x0152: return "OE";                                          // Œ
    case 0x0153: return "oe";                                          // œ
    default: return Letter(c);
  }
}

// Works in two passes: the first counts the places that are certainly needed, the second builds
// the text and spends what remains on longer look-alikes from left to right. With "→→" and maxLen
// 3, the first arrow becomes "->" and leaves 1, so the second is removed; the arrow is then in
// both lists.
TTextFit FitText(std::u32string_view text, bool (*holds)(char32_t), std::size_t maxLen, std::size_t caret,
                 bool lookAlikes) {
  // Both tests are needed: the result is stored as 1251 bytes, so a character that holds accepts
  // but 1251 lacks cannot stay.
  auto held = [holds](char32_t c) { return holds(c) && cp1251::FromUnicode(c) >= 0; };
  // Without look-alikes this is empty for every character, so whatever is not held ends up
  // removed.
  auto like = [lookAlikes](char32_t c) { return lookAlikes ? LookAlike(c) : std::string_view(); };
  // What is left for the look-alikes longer than one character once every
  // other character that stays has its place.
  std::size_t base = 0;
  // A one-character look-alike takes the same single place as a kept character, so it counts here
  // and never competes for the spare room.
  for (char32_t c : text)
    if (held(c) || like(c).size() == 1) ++base;
  // npos stands for no limit. When base already reaches maxLen the result is 0, which also avoids
  // an unsigned wrap. "ab→" has base 2: a limit of 3 leaves 1, too little for "->", and a limit of
  // 4 leaves 2, just enough.
  std::size_t spare = maxLen == 0 ? std::string::npos : (maxLen > base ? maxLen - base : 0);
  TTextFit r;
  r.text.reserve(text.size());
  // Each list names a character once; the sets keep that check constant
  // whatever the number of different characters the text brings.
  std::unordered_set<char32_t> inReplaced, inRemoved;
  auto once = [](std::u32string& list, std::unordered_set<char32_t>& in, char32_t c) {
    // insert reports true only the first time, so the list keeps the order of first appearance.
    if (in.insert(c).second) list += c;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Taken before character i is written, so the caret follows all that came before it: in "a🙂b"
    // caret 2 becomes 1, as the emoji left nothing.
    if (i == caret) r.caret = r.text.size();
    const char32_t c = text[i];
    const std::string_view l = like(c);
    if (held(c)) {
      r.text += static_cast<char>(cp1251::FromUnicode(c));
    } else if (l.size() == 1 || (!l.empty() && l.size() <= spare)) {
      r.text += l;
      // npos must stay untouched, or the unlimited case would turn into a limit.
      if (l.size() > 1 && spare != std::string::npos) spare -= l.size();
      once(r.replaced, inReplaced, c);
    } else {
      once(r.removed, inRemoved, c);
    }
  }
  // The loop never reaches a caret at or past the end; it goes to the end of the result, so "→"
  // with caret 1 gives 2. This also covers empty text.
  if (caret >= text.size()) r.caret = r.text.size();
  return r;
}

// The holds given here accepts everything, leaving 1251 as the only test. maxLen and caret count
// characters, not UTF-8 bytes.
TTextFit FitTo1251(std::string_view utf8, std::size_t maxLen, std::size_t caret, bool lookAlikes) {
  std::u32string chars;
  chars.reserve(utf8.size());
  // NextCodePoint moves i on itself; malformed bytes come out as U+FFFD, which is then removed and
  // named like any other character.
  for (std::size_t i = 0; i < utf8.size();) chars += cp1251::NextCodePoint(utf8, i);
  return FitText(chars, [](char32_t) { return true; }, maxLen, caret, lookAlikes);
}

std::string NameChars(std::u32string_view chars) {
  std::string s;
  for (char32_t c : chars) {
    if (!s.empty()) s += ' ';
    const int b = cp1251::FromUnicode(c);
    // Control characters, 0x7F and 0x98 are in the code page but show nothing useful in a box, so
    // they are named by number: a tab gives "U+0009". The -1 for a character 1251 lacks fails the
    // first comparison too.
    if (b >= 0x20 && b != 0x7F && b != 0x98) {
      s += static_cast<char>(b);
    } else {
      // Large enough for "U+", the eight hex digits of any 32-bit value and the terminating zero.
      char n[16];
      std::snprintf(n, sizeof n, "U+%04X", static_cast<unsigned>(c));
      s += n;
    }
  }
  return s;
}

std::string FitNotice(const TTextFit& fit, bool secret) {
  std::string s = "В кодировке 1251 нет этих символов."_w;
  // Returns before either list is read, so no character of a password gets into the text.
  if (secret) return s + "\r\n" + "Они убраны из пароля."_w;
  if (!fit.replaced.empty()) {
    s += "\r\n" + "Заменены похожими:"_w;
    // Taken one at a time to pair each name with its look-alike, which is looked up again in the
    // same fixed table FitText used. A blank precedes the first pair and a comma the others.
    for (std::size_t i = 0; i < fit.replaced.size(); ++i)
      s += (i ? ", " : " ") + NameChars(fit.replaced.substr(i, 1)) + " " + "на"_w + " \"" +
           std::string(LookAlike(fit.replaced[i])) + "\"";
  }
  if (!fit.removed.empty()) s += "\r\n" + "Убраны из текста: "_w + NameChars(fit.removed);
  return s;
}
