// Case folding inside SQLite: UPPER, LOWER and LIKE over Latin and Cyrillic letters.
#include "server/sqlfold.h"

#include <sqlite3.h>

#include <vector>

#include "foundation/cp1251.h"

namespace {

// Turns UTF-8 into code points so that Up, Down and Match handle a Cyrillic letter as one unit. A
// byte that cannot lead a sequence becomes a code point of its own, so malformed text still
// advances.
std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // The mask strips the length bits: for D0 B6, n is 2, D0 & 1F gives 10, and the next byte
    // makes it 0x436.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t Up(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // Cyrillic needs two offsets: 0x430 to 0x44F lie 0x20 above their capitals, 0x450 to 0x45F lie
  // 0x50 above (0x451 gives 0x401). Down mirrors both ranges; other letters stay as they are.
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

char32_t Down(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::string Map(std::string_view s, char32_t (*f)(char32_t)) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : Decode(s)) Encode(f(c), out);
  return out;
}

// Matches p from pi against t from ti, recursing only at a '%'; an esc of 0 means no escape
// character.
bool Match(const std::vector<char32_t>& p, std::size_t pi, const std::vector<char32_t>& t, std::size_t ti,
           char32_t esc) {
  while (pi < p.size()) {
    char32_t c = p[pi];
    if (c == U'%' ) {
      while (pi < p.size() && p[pi] == U'%') ++pi;
      if (pi == p.size()) return true;
      // Tries the rest of the pattern at each remaining position, starting with '%' standing for
      // nothing.
      for (std::size_t k = ti; k <= t.size(); ++k)
        if (Match(p, pi, t, k, esc)) return true;
      return false;
    }
    if (ti == t.size()) return false;
    // The escaped character skips the '_' test and is compared literally; an escape that ends the
    // pattern stands for itself.
    if (esc && c == esc && pi + 1 < p.size()) c = p[++pi];
    else if (c == U'_') {
      ++pi, ++ti;
      continue;
    }
    if (Up(c) != Up(t[ti])) return false;
    ++pi, ++ti;
  }
  return ti == t.size();
}

std::string_view Arg(sqlite3_value* v) {
  // The text call comes before the byte count because it may convert the value, and the count must
  // describe the converted form.
  auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

void CaseFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  bool upper = sqlite3_user_data(ctx) != nullptr;
  std::string s = Map(Arg(argv[0]), upper ? Up : Down);
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since s dies on return.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void LikeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  char32_t esc = 0;
  if (argc == 3) {
    std::vector<char32_t> e = Decode(Arg(argv[2]));
    // Counted in code points, so a Cyrillic letter can be the escape.
    if (e.size() != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
    esc = e[0];
  }
  // SQLite passes the pattern first: X LIKE Y arrives as like(Y, X).
  sqlite3_result_int(ctx, LikeUtf8(Arg(argv[0]), Arg(argv[1]), esc));
}

}  // namespace

std::string FoldUpperUtf8(std::string_view s) { return Map(s, Up); }
// Takes windows-1251 bytes but returns UTF-8.
std::string FoldUpper1251(std::string_view s) { return Map(cp1251::Cp1251ToUtf8(s), Up); }

bool LikeUtf8(std::string_view pattern, std::string_view text, char32_t escape) {
  return Match(Decode(pattern), 0, Decode(text), 0, escape);
}

bool RegisterFolding(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  // Only the address matters: non-null user data tells CaseFunc to fold up, null to fold down.
  static int upperTag = 1;
  return sqlite3_create_function(db, "upper", 1, flags, &upperTag, CaseFunc, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function(db, "lower", 1, flags, nullptr, CaseFunc, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunc, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunc, nullptr, nullptr) == SQLITE_OK;
}
