// Building and freeing field domains.
#include "dbclient/wire/fidoma.h"

#include <algorithm>
#include <cstring>

#include "foundation/shortstr.h"

namespace {

// p must have room for n + 1 bytes. Characters past 255 are dropped, so the length fits its one
// byte.
void PutShort(unsigned char* p, std::string_view s) {
  const std::size_t n = std::min(s.size(), ShortStr::kMax);
  p[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(p + 1, s.data(), n);
}
}  // namespace

FIDOMA* NewDomain(std::string_view name,
                  const std::vector<std::pair<std::string, std::string>>& items) {
  auto* d = new FIDOMA;
  d->nam = std::string(name.substr(0, ShortStr::kMax));
  d->qel = static_cast<std::uint16_t>(std::min<std::size_t>(items.size(), UINT16_MAX));
  // All slots share one size, so the longest key and text are found first: keys of 1 and 2
  // characters give kw 3.
  std::size_t kw = 0, tw = 0;
  for (std::size_t i = 0; i < d->qel; ++i) {
    kw = std::max(kw, std::min(items[i].first.size(), ShortStr::kMax));
    tw = std::max(tw, std::min(items[i].second.size(), ShortStr::kMax));
  }
  d->kw = static_cast<std::uint16_t>(kw + 1);
  d->tw = static_cast<std::uint16_t>(tw + 1);
  // Filled with zeros, so the unused tail of a slot is defined; no items give an empty block.
  d->itm.assign(static_cast<std::size_t>(d->qel) * (d->kw + d->tw), 0);
  for (std::size_t i = 0; i < d->qel; ++i) {
    unsigned char* slot = d->itm.data() + i * (d->kw + d->tw);
    PutShort(slot, items[i].first);
    PutShort(slot + d->kw, items[i].second);
  }
  return d;
}

void FreeFisaDomains(FISA& x) {
  for (FIPRA& f : x.paf) {
    delete f.doma;
    // Cleared so that a second call deletes nothing.
    f.doma = nullptr;
  }
}
