// Field values to edit text and typed text back into fields.
#include "toolkit/data/edconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/fieldtext.h"
#include "foundation/msgbox.h"
#include "foundation/textfit.h"
#include "platform/vcl/stdctrls.h"
#include "toolkit/core/drawtext.h"

namespace {

// A 1251 byte that 866 holds: ASCII and the bytes the code-page table moves
// (the Cyrillic letters, Ё, ё, № and the bullet). Every other byte would pass
// unchanged and mean another character in 866.
bool FitsDos(unsigned char b) {
  // The table's answer is the test: a high byte that WinToDosCh gives back unchanged, such as «
  // (0xAB), counts as not held, while ASCII passes although it stays the same too.
  char c = static_cast<char>(b);
  WinToDosCh(c);
  return b < 0x80 || static_cast<unsigned char>(c) != b;
}

// A character of 1251 text that 866 holds too.
bool HoldsDos(char32_t c) {
  // A negative result means the character has no 1251 byte; it has to be ruled out before the
  // cast, which would turn it into some valid-looking byte.
  const int b = cp1251::FromUnicode(c);
  return b >= 0 && FitsDos(static_cast<unsigned char>(b));
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A leading "+" is taken as from_chars takes none; "+-1" stays refused.
std::string_view Unsigned(std::string_view s) {
  // "+12" goes on as "12". In "+-1" the plus stays, so from_chars stops at it; dropping it would
  // store -1. A lone "+" is kept and refused likewise.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  return s;
}

template <class T>
bool ReadNumber(std::string_view text, T& v) {
  // A copy, because the comma is replaced in place and the caller's text is only a view.
  std::string s(Unsigned(Trim(text)));
  if (s.empty()) return false;
  // A Russian keyboard's decimal key gives a comma: a real reads it as the point.
  if constexpr (std::is_floating_point_v<T>) std::replace(s.begin(), s.end(), ',', '.');
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up: for an integer "7,5" stops at the comma with 7 already read,
  // and is refused here. A number too large for T, such as "1e400", comes back as an error code.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  // from_chars also reads "nan" and "inf", which are no field values.
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(v);
  return true;
}

// An integer typed into a field of n bytes: within the type's range.
template <class T>
bool StoreInt(std::string_view text, void* fld) {
  // Read at 64 bits first, so that "300" for a byte arrives as 300 and fails the range check,
  // where a cast alone would store 44.
  std::int64_t v = 0;
  if (!ReadNumber(text, v)) return false;
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    return false;
  const T t = static_cast<T>(v);
  // Copied bytewise, as a field may lie at any offset of a record, aligned for T or not.
  std::memcpy(fld, &t, sizeof t);
  return true;
}

template <class T>
bool StoreReal(std::string_view text, void* fld) {
  T v{};
  if (!ReadNumber(text, v)) return false;
  std::memcpy(fld, &v, sizeof v);
  return true;
}

template <class T, class Parse>
bool StoreParsed(std::string_view text, void* fld, Parse parse) {
  T v{};
  int err = 0;
  // The parser fills a local value, so a refused text leaves the field's bytes as they were.
  if (!parse(text, v, err)) return false;
  std::memcpy(fld, &v, sizeof v);
  return true;
}

}  // namespace

bool EdIsNumber(FINBAT t) {
  switch (t) {
    case fbtByte: case fbtWord: case fbtLint: case fbtInt8: case fbtSing: case fbtDoub: return true;
    default: return false;
  }
}

std::string_view EdFieldBytes(const TEdField& f) {
  // A field without an address gives no bytes, which EdFieldEmpty then reports as empty.
  if (!f.fld) return {};
  if (f.fbt == fbtLStr) return *static_cast<const std::string*>(f.fld);
  const int n = f.fbt == fbtStrn ? f.sst : FbtSize(f.fbt);
  return {static_cast<const char*>(f.fld), static_cast<std::size_t>(n > 0 ? n : 0)};
}

std::string EdFieldText(const TEdField& f, int width, int decimals) {
  return FieldToStr(EdFieldBytes(f), f.fbt, width, decimals);
}

bool EdFieldEmpty(const TEdField& f) {
  const std::string_view b = EdFieldBytes(f);
  // The first byte is the length; characters left behind a zero length do not count.
  if (f.fbt == fbtStrn) return b.empty() || b[0] == 0;
  for (char c : b)
    if (c) return false;
  return true;
}

void EdStoreShort(std::string_view dos, const TEdField& f) {
  // With sst below 1 the size sst - 1 would be negative and turn huge in the casts below.
  if (!f.fld || f.sst < 1) return;
  // Two limits apply: the length byte counts to 255, and the field has sst - 1 places. A size of 6
  // keeps 5 characters, a size of 300 keeps 255.
  std::size_t n = std::min<std::size_t>(dos.size(), 255);
  n = std::min<std::size_t>(n, static_cast<std::size_t>(f.sst - 1));
  auto* p = static_cast<char*>(f.fld);
  p[0] = static_cast<char>(n);
  std::memcpy(p + 1, dos.data(), n);
  // The tail beyond the text is cleared: a record's checksum then depends on its values only.
  std::memset(p + 1 + n, 0, static_cast<std::size_t>(f.sst - 1) - n);
}

std::string EdRealText(const void* value, FINBAT t) {
  char buf[40];
  char* end = buf;
  if (t == fbtSing) {
    float x;
    std::memcpy(&x, value, sizeof x);
    // Adding zero turns -0.0 into 0.0, so the text is "0" and not "-0"; other values do not
    // change.
    end = std::to_chars(buf, buf + sizeof buf, x + 0.0f).ptr;
  } else {
    double x;
    std::memcpy(&x, value, sizeof x);
    end = std::to_chars(buf, buf + sizeof buf, x + 0.0).ptr;
  }
  return std::string(buf, end);
}

std::string EdFieldLiteral(const void* value, FINBAT t) {
  if (t == fbtSing || t == fbtDoub) return EdRealText(value, t);
  std::string s;
  SqlFieldValue(value, t, false, false, s);
  return s;
}

bool EdTextToField(std::string_view text, const TEdField& f) {
  if (!f.fld) return false;
  switch (f.fbt) {
    case fbtByte: return StoreInt<std::uint8_t>(text, f.fld);
    case fbtWord: return StoreInt<std::uint16_t>(text, f.fld);
    case fbtLint: return StoreInt<std::int32_t>(text, f.fld);
    case fbtInt8: return StoreInt<std::int64_t>(text, f.fld);
    case fbtSing: return StoreReal<float>(text, f.fld);
    case fbtDoub: return StoreReal<double>(text, f.fld);
    case fbtStrn:
      // Refused here because EdStoreShort returns without a word, and the caller would be told the
      // text was stored.
      if (f.sst < 1) return false;
      EdStoreShort(WinToDosStr(text), f);
      return true;
    case fbtLStr: *static_cast<std::string*>(f.fld) = WinToDosStr(text); return true;
    case fbtDate: return StoreParsed<BZDATEL>(text, f.fld, StrToDatX);
    case fbtTime: return StoreParsed<BZTIMEL>(text, f.fld, StrToTimX);
    case fbtDaTi: return StoreParsed<BZDATIM>(text, f.fld, StrToMomX);
    default: return false;
  }
}

bool EdTypedToField(std::string_view text, const TEdField& f) {
  // A null field also takes this way, so that EdTextToField refuses it before the memset below
  // could write to it.
  if (!f.fld || !Trim(text).empty()) return EdTextToField(text, f);
  switch (f.fbt) {
    case fbtByte: case fbtWord: case fbtLint: case fbtInt8: case fbtSing: case fbtDoub:
    case fbtDate: case fbtTime: case fbtDaTi:
      std::memset(f.fld, 0, static_cast<std::size_t>(FbtSize(f.fbt)));
      return true;
    // Blanks are a value of their own in a string: two typed spaces are stored as two spaces, not
    // as an empty text.
    default: return EdTextToField(text, f);
  }
}

TEdFit EdFitTo866(std::string_view text, std::size_t maxLen, std::size_t caret) {
  std::u32string chars;
  chars.reserve(text.size());
  // Fitting works on Unicode characters, so each high byte is looked up in the 1251 table, whose
  // first entry is for 0x80.
  for (unsigned char b : text) chars += b < 0x80 ? char32_t{b} : char32_t{cp1251::kHigh[b - 0x80]};
  const TTextFit fit = FitText(chars, HoldsDos, maxLen, caret, true);
  TEdFit r{fit.text, {}, fit.caret};
  // The removed characters were made from 1251 bytes above, so they can be turned back for the
  // message.
  for (char32_t c : fit.removed) r.unfit += static_cast<char>(cp1251::FromUnicode(c));
  return r;
}

bool EdFitTypedText(TCustomEdit& edit) {
  // Must be asked first: SetText below puts in a text of its own, and Modified is what tells
  // typing from text set by code.
  if (!edit.Modified) return false;
  const std::string typed = edit.Text();
  const TEdFit fit = EdFitTo866(typed, static_cast<std::size_t>(edit.MaxLength()),
                                static_cast<std::size_t>(std::max(edit.SelStart(), 0)));
  // Ends the repetition too: a text already fitted comes out the same, so the change set off by
  // SetText finds nothing more to do.
  if (fit.text == typed) return false;
  edit.SetText(fit.text);
  edit.Modified = true;
  // Placed after the new text is in, since the position counts in that text: with "€x" and the
  // caret at 1, "EURx" needs it at 3.
  edit.SetSelStart(static_cast<int>(fit.caret));
  // The edit is already corrected when the box opens. Look-alikes alone bring no box.
  if (!fit.unfit.empty()) {
    std::string named;
    for (char c : fit.unfit) named += (named.empty() ? "" : " ") + std::string(1, c);
    MessageWarning("Поле не хранит эти символы, они убраны из текста: "_w + named, "Ввод текста"_w);
  }
  return true;
}
