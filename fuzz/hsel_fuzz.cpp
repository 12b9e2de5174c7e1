// The SELECT splitter takes the grid's text and every filter a window or a
// settings text gives it. Any bytes: the base text, then after a zero byte
// the filter (a fixed filter when there is none). Nothing may throw or read
// outside the text; every clause lies inside its part; the parts together hold
// no more characters than the statement (so splitting stays linear); a merge
// that fails gives the filter text itself.
// fuzz-deps: foundation
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "toolkit/core/hsel.cpp"

static void CheckParts(const HSEL& first, std::size_t whole) {
  std::size_t held = 0;
  for (const HSEL* p = &first; p; p = p->nxt) {
    const auto size = static_cast<std::int64_t>(p->sel.size());
    held += p->sel.size();
    const std::int32_t clauses[][2] = {{p->pSEL, p->zSEL}, {p->pFRO, p->zFRO}, {p->pWHE, p->zWHE},
                                       {p->pORD, p->zORD}, {p->pGRO, p->zGRO}, {p->pHAV, p->zHAV}};
    for (const auto& c : clauses)
      if (c[0] < 0 || c[1] < 0 || c[0] > size + 1 || (c[0] > 0 && c[0] + c[1] - 1 > size)) std::abort();
    if (p->nxt && p->nxt->prv != p) std::abort();
  }
  if (held > whole) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view base = input.substr(0, cut);
  const std::string_view filter =
      cut == std::string_view::npos ? std::string_view("select * from [$ELECT] where y=2") : input.substr(cut + 1);

  HSEL p;
  p.sel = std::string(base);
  SplitSEL(p);
  CheckParts(p, base.size());
  FromTableSEL(p);
  FreeHSEL(p);

  std::string result;
  if (!MergeSEL(filter, base, result) && result != filter) std::abort();
  ReOrderSEL(base, filter, result);
  bool ascending;
  OrderOfSEL(base, ascending, result);
  return 0;
}
