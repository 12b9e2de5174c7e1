// Comparison, trimming, case folding, line picking and pstrng blocks.
#include "foundation/strings.h"

#include <algorithm>
#include <cstring>

#include "foundation/qbject.h"

ShortStr UpStrS(std::string_view s) {
  ShortStr r(s);
  UpStrSP(r);
  return r;
}

std::string UpStr(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpChar(c);
  return r;
}

void UpStrSP(ShortStr& s) {
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = UpChar(s[i]);
}

namespace {

// One comparison serves the three forms: fa and fb say which side is folded.
int Compare(std::string_view a, std::string_view b, bool fa, bool fb) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes are compared as unsigned, since plain char may be signed and would then put 0xC0
    // before 'a'.
    const auto x = static_cast<unsigned char>(fa ? UpChar(a[i]) : a[i]);
    const auto y = static_cast<unsigned char>(fb ? UpChar(b[i]) : b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

int CmpSS(std::string_view a, std::string_view b) { return Compare(a, b, false, false); }
int CmpSSU(std::string_view a, std::string_view b) { return Compare(a, b, false, true); }
int CmpSSI(std::string_view a, std::string_view b) { return Compare(a, b, true, true); }

bool SameKW(const char* buf, std::size_t n, std::string_view kw) {
  return n == kw.size() && Compare(std::string_view(buf, n), kw, true, false) == 0;
}

bool SameKWS(std::string_view s, std::string_view kw) { return SameKW(s.data(), s.size(), kw); }

bool SameBuf(const void* a, std::size_t na, const void* b, std::size_t nb) {
  // memcmp must not get a null pointer even for zero bytes, so two empty buffers are found equal
  // before it is reached.
  return na == nb && (na == 0 || std::memcmp(a, b, na) == 0);
}

bool SameBufI(const void* a, std::size_t na, const void* b, std::size_t nb) {
  return na == nb && (na == 0 || Compare({static_cast<const char*>(a), na}, {static_cast<const char*>(b), nb},
                                         true, true) == 0);
}

std::string CutPrefix(std::string_view s, std::string_view prefix) {
  return std::string(s.starts_with(prefix) ? s.substr(prefix.size()) : s);
}

std::string BufToStr(const void* buf, std::size_t n) {
  return buf && n ? std::string(static_cast<const char*>(buf), n) : std::string();
}

void BufToShort(ShortStr& s, const void* buf, std::size_t n) {
  s = buf ? std::string_view(static_cast<const char*>(buf), std::min(n, ShortStr::kMax)) : std::string_view();
}

std::string_view TrimView(std::string_view s, std::string_view set) {
  const std::size_t b = s.find_first_not_of(set);
  if (b == std::string_view::npos) return {};
  // A byte outside set exists here, so the search from the end finds one too. For " a b " b is 1
  // and the last is 3, which gives 3 bytes.
  return s.substr(b, s.find_last_not_of(set) - b + 1);
}

ShortStr TrimRS(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return ShortStr(e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1));
}

// Trims before the cut to 255, so leading blanks take no room from the text.
ShortStr TrimS(std::string_view s) { return ShortStr(TrimView(s)); }
std::string TrimA(std::string_view s) { return std::string(TrimView(s)); }

ShortStr GetLineN(std::string_view text, int n) {
  ShortStr r;
  if (n < 1) return r;
  std::size_t i = 0;
  for (int line = 1; line < n && i < text.size(); ++i)
    if (text[i] == 13 || text[i] == 1) ++line;
  for (; i < text.size() && text[i] != 13 && text[i] != 1 && r.size() < ShortStr::kMax; ++i)
    if (text[i] != 10) r += text[i];
  return r;
}

// Overwrites p without freeing it, so p must hold no block; SetPstrng is the call for one that
// does. An empty s still gets a block of one byte, its length 0.
void NewPstrng(pstrng& p, std::string_view s) {
  const std::size_t n = std::min(s.size(), ShortStr::kMax);
  GetMemPstr(p, n + 1);
  p[0] = static_cast<std::uint8_t>(n);
  if (n) std::memcpy(p + 1, s.data(), n);
}

void FreePstrng(pstrng& p) {
  // The size is worked out from the length byte, which therefore must not change while the block
  // lives.
  if (p) FreeMemPstr(p, std::size_t{p[0]} + 1);
  p = nullptr;
}

// The old block goes first, so s must not be a view into it.
void SetPstrng(pstrng& p, std::string_view s) {
  FreePstrng(p);
  NewPstrng(p, s);
}

std::string_view PstrView(const std::uint8_t* p) {
  return p ? std::string_view(reinterpret_cast<const char*>(p + 1), p[0]) : std::string_view();
}
