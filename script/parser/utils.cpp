// Parser utilities: standard types, name tests, statement paths, error marks
// and lasting pieces of a statement's body.
#include "script/parser/utils.h"

#include <algorithm>
#include <array>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/module.h"

namespace {

// The compiler checks the count only one way: a surplus row is an error, but a missing one leaves
// an entry with an empty name, which an empty type name would then match. "S" has to stay third,
// because StdTypEntry returns index 2 for sized strings.
constexpr std::array<QYSTT, 28> kStdTypes = {{
    {"NN", fbtLint, lbtNONE, ""},     {"A", fbtAddr, lbtNONE, ""},     {"S", fbtStrn, lbtNONE, ""},
    {"D", fbtDate, lbtNONE, "KWIN"},  {"T", fbtTime, lbtNONE, "KWIN"}, {"UM", fbtDaTi, lbtNONE, "KWIN"},
    {"I8", fbtInt8, lbtNONE, ""},     {"L", fbtBool, lbtNONE, ""},     {"C", fbtChar, lbtNONE, ""},
    {"N", fbtWord, lbtNONE, ""},      {"n", fbtByte, lbtNONE, ""},     {"B", fbtByte, lbtNONE, ""},
    {"i", fbtSint, lbtNONE, ""},      {"I", fbtIntr, lbtNONE, ""},     {"II", fbtLint, lbtNONE, ""},
    {"RD", fbtDoub, lbtNONE, ""},     {"RS", fbtSing, lbtNONE, ""},    {"RE", fbtExtd, lbtNONE, ""},
    {"Me", fbtMemo, lbtNONE, ""},     {"Bl", fbtBlob, lbtNONE, ""},    {"IC", fbtComp, lbtNONE, ""},
    {"G", fbtLint, lbtGDRKEY, ""},    {"GG", fbtInt8, lbtGDRKEY, ""},  {"String", fbtLStr, lbtNONE, ""},
    {"CARDINAL", fbtCard, lbtNONE, ""}, {"DWORD", fbtCard, lbtNONE, ""}, {"SS", fbtLStr, lbtNONE, ""},
    {"R", fbtReal, lbtNONE, ""},
}};

// Shared scan behind NameEnd and NameEndPos, which differ only in whether '.' may belong to the
// name. The blank is tested first, so a text that starts with one gives {0, -1}, an empty name,
// and not a bad character.
NameStop NameStopOf(const char* s, std::int32_t n, bool dots) {
  for (std::int32_t k = 0; k < n; ++k) {
    if (s[k] == ' ') return {k, -1};
    if (!IsNamChar(s[k]) && !(dots && s[k] == '.')) return {-1, k};
  }
  return {-1, -1};
}

}  // namespace

const QYSTT* StdTypEntry(std::string_view name, std::int32_t& len) {
  len = 0;
  for (const QYSTT& t : kStdTypes)
    if (t.nam == name) return &t;
  // The table has been searched by now, so "SS" and "String" never get here although they begin
  // with 'S'. The length test leaves out the bare "S".
  if (name.size() > 1 && name[0] == 'S') {
    std::int32_t digitsAt;
    // Ten characters mean at most nine digits, so the largest length, 999999999, fits an int32.
    // The test stands before the sum, so a refused name leaves len at 0.
    if (!IsDigitsText(name.substr(1), digitsAt) || name.size() > 10) return nullptr;
    // "S20" runs 0*10+2 = 2, then 2*10+0 = 20.
    for (char c : name.substr(1)) len = len * 10 + (c - '0');
    return &kStdTypes[2];
  }
  return nullptr;
}

std::uint8_t StdTypCode(std::string_view name, std::int32_t& len) {
  const QYSTT* t = StdTypEntry(name, len);
  return t ? t->fbt : 0;
}

NameStop NameEnd(const char* s, std::int32_t n) { return NameStopOf(s, n, false); }
NameStop NameEndPos(const char* s, std::int32_t n) { return NameStopOf(s, n, true); }

// Works in two passes: the first rewrites the name without the removed bytes, the second checks
// what is left. The position therefore counts in the cleaned name, not in the text the caller
// passed.
bool CheckNamPos(ShortStr& name, std::int32_t& pos) {
  ShortStr kept;
  bool quoted = false;
  for (char c : name.view()) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"') quoted = !quoted;
    // 0x96 lies inside the removed range and needs its own exception. Bytes from 0xF0 up stay in
    // the name, so the second pass can refuse them.
    if (!quoted && c != '"' && b >= 0x80 && b <= 0xEF && c != kUnderByte) continue;
    kept += c;
  }
  name = kept;
  pos = 0;
  if (name.empty()) return false;
  quoted = false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || ((IsLatin(c) || c == '_' || c == kUnderByte || (IsDigitW(c) && k > 0)))) {
      continue;
    }
    pos = static_cast<std::int32_t>(k) + 1;
    return false;
  }
  return true;
}

bool CheckNam(ShortStr& name) {
  std::int32_t pos;
  return CheckNamPos(name, pos);
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || IsDigitW(name[0]) || name[0] == '.') return false;
  // Unlike CheckNamPos, this test refuses 0x96 and changes nothing in the name.
  return std::all_of(name.begin(), name.end(), [](char c) { return IsLatin(c) || IsDigitW(c) || c == '_' || c == '.'; });
}

bool IsDigitsText(std::string_view s, std::int32_t& pos) {
  pos = 0;
  for (std::size_t k = 0; k < s.size(); ++k)
    if (!IsDigitW(s[k])) {
      pos = static_cast<std::int32_t>(k) + 1;
      return false;
    }
  // An empty text fails with pos still 0, so a caller can tell it from a text with a wrong
  // character.
  return !s.empty();
}

bool IsHexText(std::string_view s) {
  // all_of is true for an empty range, so an empty text passes here, while IsDigitsText refuses
  // one.
  return std::all_of(s.begin(), s.end(), [](char c) {
    return IsDigitW(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

void DropUnderS(ShortStr& name) { name = DropUnder(name.view()); }
ShortStr CopyPasName(std::string_view name) { return ShortStr(DropUnder(name)); }

std::string OperPathWyx(const QYFRE* m, const QYOPR* node) {
  std::string path;
  // The walk starts at the owner, so the node's own name is not part of its path. Owners are met
  // innermost first, hence each name is put in front of the path so far.
  for (const QYOPR* o = node ? node->own : nullptr; o; o = o->own) {
    PSTR name = o->typ == oprPRO ? As<QYPRO>(o)->nam : o->typ == oprTYP ? As<QYTYP>(o)->nam : nullptr;
    if (o->typ == oprPRO || o->typ == oprTYP) path = "." + std::string(PView(name)) + path;
  }
  return std::string(PView(m->nam)) + path;
}

std::string OperTextWyx(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    // The comparison is with the last character kept, not the last one read, so blanks on both
    // sides of a line break still count as one run.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

void ErrMarkWyx(QYFRE* m, QYOPR* node, const char* text, std::int32_t pos, std::int32_t n) {
  if (!node || n <= 0) return;
  pos = std::clamp(pos, 1, n);
  // collapse as OperTextWyx does, moving the position with the text
  std::string line;
  std::int32_t at = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const char c = text[k];
    const bool drop = c == '\r' || c == '\n' || (c == ' ' && !line.empty() && line.back() == ' ');
    // A dropped character hands the mark to the last character kept before it, or to offset 0 when
    // nothing is kept yet. The max keeps the unsigned subtraction from wrapping on an empty line.
    if (k == pos - 1) at = static_cast<std::int32_t>(drop ? std::max<std::size_t>(line.size(), 1) - 1 : line.size());
    if (!drop) line += c;
  }
  if (line.empty()) return;
  at = std::min<std::int32_t>(at, static_cast<std::int32_t>(line.size()) - 1);
  std::string lead, tail;
  std::int32_t from = 0;
  if (line.size() > 60) {
    if (at + 1 >= 41) {
      // Forty characters of context stay in front of the mark. Position 70 has at = 69, so the
      // window starts at offset 29 and the mark falls on its index 40.
      from = at - 40;
      lead = "... ";
    }
    if (from + 60 < static_cast<std::int32_t>(line.size())) tail = " ...";
  }
  const std::string window = line.substr(from, 60);
  std::string marked = window;
  // A '~' already in the text would hide the mark, so '?' takes its place there; the end of the
  // message names the character used.
  const char mark = marked[at - from] == '~' ? '?' : '~';
  marked[at - from] = mark;
  const std::string ser = lead + window + tail + "\r\n" + lead + marked + tail + std::string(" выделено знаком ["_w) + mark + "]";
  TakeOsd(node).ser = BsoStr(m, std::string_view(ser).substr(0, 255));
}

void HoistTypeNode(QYOPR* node, QYOPR* companion) {
  QYOPR* pro = node->own;
  while (pro && pro->typ != oprPRO) pro = pro->own;
  // With no enclosing procedure there is nowhere to move to, and a node directly in its procedure
  // already stands in the right list.
  if (!pro || node->own == pro) return;
  // The climb is sure to end, because pro was found on this same chain of owners.
  QYOPR* outer = node;
  while (outer->own != pro) outer = outer->own;
  MoveOprFor(outer, node);
  if (companion) MoveOprFor(outer, companion);
}

bool Lasting(QYFRE* m, std::string_view piece, const char*& at) {
  at = piece.empty() ? nullptr : piece.data();
  // Only the start of the piece is compared with the module's text. A piece inside it is handed
  // back as a pointer into that text, without a copy.
  if (piece.empty() || (at >= m->tex && at < m->tex + m->ztx)) return true;
  at = CopyTextQYFRE(m, piece);
  // A nil pointer also comes back for an empty piece, which is a success, so callers have to go by
  // the result and not by the pointer.
  if (!at) return false;
  return true;
}
