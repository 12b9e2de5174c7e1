// FisaText arrives from the server in reply to command 77: any bytes must be
// refused or parsed into a structure whose fields lie inside its record, and a
// parsed structure that the writer accepts must read back the same.
// fuzz-deps: wire
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"

namespace {

bool Same(const FISA& a, const FISA& b) {
  if (a.tdb != b.tdb || a.tit != b.tit || a.qfl != b.qfl || a.siz != b.siz || a.iem != b.iem ||
      a.paf.size() != b.paf.size())
    return false;
  for (std::size_t i = 0; i < a.paf.size(); ++i) {
    const FIPRA &f = a.paf[i], &g = b.paf[i];
    if (f.tit != g.tit || f.typ != g.typ || f.ofset != g.ofset || f.lenf != g.lenf || f.tfbs != g.tfbs ||
        f.logf != g.logf || f.ordn != g.ordn || (f.doma == nullptr) != (g.doma == nullptr))
      return false;
    if (f.doma && (f.doma->nam != g.doma->nam || f.doma->itm != g.doma->itm)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FISA x;
  std::string msg;
  if (!FisaFromText(text, x, msg)) {
    if (!x.paf.empty() || msg.empty()) std::abort();
    return 0;
  }
  for (const FIPRA& f : x.paf)
    if (f.ofset < 1 || f.lenf < 1 || f.ofset + f.lenf - 1 > x.siz) std::abort();
  if (x.iem > x.paf.size() || (x.iem && x.kem != &x.paf[x.iem - 1])) std::abort();
  std::string again = "v1,";
  std::int32_t err = 0;
  if (FisaToText(again, x, x.tdb, err)) {
    FISA y;
    if (!FisaFromText(again, y, msg) || !Same(x, y)) std::abort();
    FreeFisaDomains(y);
  }
  FreeFisaDomains(x);
  return 0;
}
