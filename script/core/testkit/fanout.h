// Records that fan out, for the tests and the benchmark of the walks over
// nested records: a chain of record types, each holding the one below it
// several times. T0 holds fanOut number fields and each Tk up to Tn fanOut
// fields of T(k-1). A walk from Tn that follows every
// road reaches FanOutReach(n, fanOut) fields, though the text declares only
// (n + 1) * fanOut of them.
//
//   std::string text = FanOutText(2, 3);                 // the Wyx source
//   QYTYP* top = BindFanOut(m, 2);                        // its field types bound
//   QYTYP* top = FanOutRecords(2, 3, makeType, makeField); // the same made by hand
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/module.h"
#include "script/core/names.h"
#include "script/core/nodes.h"

namespace fanout {

inline std::string TypeName(int k) { return "T" + std::to_string(k); }
inline std::string FieldName(int j) { return std::string(1, static_cast<char>('a' + j)); }

// fanOut + fanOut^2 + ... + fanOut^(levels + 1).
constexpr std::int64_t FanOutReach(int levels, int fanOut) {
  std::int64_t sum = 0, power = 1;
  for (int k = 0; k <= levels; ++k) sum += power *= fanOut;
  return sum;
}

// The smallest Wyx source of the shape: every field an interface field (its
// caption in quotes).
inline std::string FanOutText(int levels, int fanOut) {
  std::string text;
  for (int k = 0; k <= levels; ++k) {
    text += "\x92" + TypeName(k) + " ! ;\r\n";
    for (int j = 0; j < fanOut; ++j)
      text += "  +" + (k ? TypeName(k - 1) : std::string("NN")) + " " + FieldName(j) + " \"" + FieldName(j) + "\";\r\n";
    text += "\\;\r\n";
  }
  return text;
}

// The types of the parsed shape's record fields bound as the type compiler
// binds them; the top type Tlevels.
inline QYTYP* BindFanOut(QYFRE* m, int levels) {
  QYTYP* below = nullptr;
  for (int k = 0; k <= levels; ++k) {
    QYNME* e = m->nms->GetName(UpStr(TypeName(k)));
    if (!e) return nullptr;
    auto* t = As<QYTYP>(static_cast<QYOPR*>(e->adx));
    if (below)
      for (QYOPR* c = t->fir; c; c = c->nxtO)
        if (c->typ == oprDEC) {
          As<QYDEC>(c)->anm = m->nms->GetName(UpStr(TypeName(k - 1)));
          As<QYDEC>(c)->abt = below;
        }
    below = t;
  }
  return below;
}

// The shape made by hand: type(name) makes a record type, field(type, name,
// fbt) a field of it.
template <class TypeFn, class FieldFn> QYTYP* FanOutRecords(int levels, int fanOut, TypeFn type, FieldFn field) {
  QYTYP* below = nullptr;
  for (int k = 0; k <= levels; ++k) {
    QYTYP* t = type(TypeName(k));
    for (int j = 0; j < fanOut; ++j) {
      QYDEC* d = field(t, FieldName(j), below ? std::uint8_t{0} : std::uint8_t{fbtLint});
      d->abt = below;
    }
    below = t;
  }
  return below;
}

// The shape made in module m with the tree's builders, each field named and
// typed; dress(field) adds what the caller's walk looks at (kind, size,
// interface information).
inline QYTYP* FanOutIn(QYFRE* m, int levels, int fanOut, const std::function<void(QYDEC*)>& dress = {}) {
  return FanOutRecords(
      levels, fanOut,
      [m](const std::string& name) {
        auto* t = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
        t->nam = BslStr(m, name);
        return t;
      },
      [m, &dress](QYTYP* t, const std::string& name, std::uint8_t fbt) {
        auto* d = As<QYDEC>(AddDEC(m, t, false));
        d->nam = BslStr(m, name);
        d->fbt = fbt;
        if (dress) dress(d);
        return d;
      });
}

// Binds, as the type compiler would, every field of the module's record types
// whose type name bound(name) takes to the type of that name.
inline void BindFieldTypes(QYFRE* m, const std::function<bool(std::string_view)>& bound) {
  for (QYOPR* n = m->fir; n; n = n->nxtO)
    if (n->typ == oprTYP)
      for (QYOPR* c = As<QYTYP>(n)->fir; c; c = c->nxtO)
        if (auto* d = As<QYDEC>(c); c->typ == oprDEC && d->tps && bound(PView(d->tps))) {
          d->anm = m->nms->GetName(PView(d->tps));
          d->abt = static_cast<QYOPR*>(d->anm->adx);
        }
}

}  // namespace fanout
