// Typed dates and times, picture formats, "%" patterns and line picking on any
// bytes: no read past the input, and every success keeps its promise (a parsed
// value writes back to the same value, a match rebuilds its text).
// The input is split at its first "|": the left side is the format or pattern,
// the right side the text.
// fuzz-deps: foundation
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/dates.h"
#include "foundation/patterns.h"
#include "foundation/strings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Dates(std::string_view in) {
  BZDATIM v;
  int err;
  if (StrToDaTi(in, v, err) && v != 0) {
    Check(err == 0);
    BZDATIM back;
    Check(StrToDaTi(DaTiToStrF(v, 19, 0), back, err) && back == v);
  }
  BZDATEL d;
  StrToDatel(in, d, err);
  BZTIMEL t;
  StrToTimel(in, t, err);
}

void Formats(std::string_view format, std::string_view text) {
  int count = 0;
  FOMEC* items = CompFmt(format, count);
  BZDATIM v;
  if (ParseDaTiC(text, format, items, v, count)) {
    std::string written;
    FmtDaTiC(format, items, count, v, written);
    BZDATIM back;
    Check(ParseDaTiC(written, format, items, back, count) && back == v);
  }
  std::string out;
  std::uint32_t raw = 0;
  if (!text.empty()) std::memcpy(&raw, text.data(), std::min<std::size_t>(text.size(), 4));
  FmtDaTiC(format, items, count, raw, out);
  FreeFmt(items, count);
}

void Patterns(std::string_view pattern, std::string_view text) {
  PBL caps;
  if (!MatchA(text, pattern, caps)) return;
  Check(caps.q >= 0 && caps.q <= 9);
  // With no more runs than captures kept, the captures put back in place of the
  // "%" signs give the text again.
  std::size_t signs = 0;
  for (char c : pattern) signs += c == '%';
  if (signs > 9) return;
  std::string rebuilt;
  int k = 0;
  for (char c : pattern) rebuilt += c == '%' ? caps.v[k++].s : std::string(1, c);
  Check(k == caps.q && rebuilt == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  const std::string_view in(copy.get(), size);
  const std::size_t bar = in.find('|');
  const std::string_view left = in.substr(0, bar);
  const std::string_view right = bar == std::string_view::npos ? std::string_view() : in.substr(bar + 1);
  Dates(in);
  Formats(left, right);
  Patterns(left, right);
  PBL caps;
  SplitTop(in, '.', caps);
  for (int n = 0; n < 4; ++n) GetLineN(in, n);
  return 0;
}
