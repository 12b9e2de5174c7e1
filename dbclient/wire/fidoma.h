// A field's domain: the allowed values of a class or bit-set field with their texts.
//
// The domain travels inside FisaText. Its item block holds `qel` slots of
// kw + tw bytes: the key as a short string (length byte and characters) in the
// first kw bytes, the text as a short string in the next tw bytes.
//
//   FIDOMA* d = NewDomain("KINDS", {{"1", "first"}, {"2", "second"}});
//   fld.doma = d;   ...   FreeFisaDomains(fisa);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/fisa.h"

// A domain of a field: the keys and texts its values may take.
struct FIDOMA {
  std::string nam;                 // domain name
  std::uint16_t qel = 0;           // item count
  FIDOMA* child = nullptr;         // child domain, not owned; null when none
  std::uint16_t kw = 0, tw = 0;    // key and text slot widths
  std::vector<unsigned char> itm;  // the item block, qel * (kw + tw) bytes

  std::string_view Key(int i) const { return Slot(i, 0, kw); }
  std::string_view Text(int i) const { return Slot(i, kw, tw); }

 private:
  std::string_view Slot(int i, int at, int width) const {
    const unsigned char* p = itm.data() + static_cast<std::size_t>(i) * (kw + tw) + at;
    const int len = width ? (p[0] < width ? p[0] : width - 1) : 0;
    return {reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(len)};
  }
};

// A new domain whose slots are as wide as its longest key and text plus one;
// keys and texts longer than 255 bytes are cut.
FIDOMA* NewDomain(std::string_view name,
                  const std::vector<std::pair<std::string, std::string>>& items);
// Frees the domains of every field of x (not their children) and clears the pointers.
void FreeFisaDomains(FISA& x);
