// Numbering of the published properties of a class (see protsyn.h): the
// ancestors' properties first, so they keep the lower numbers; a redeclared
// property keeps the number of the ancestor's entry; each entry knows its type
// code, size, flags and type.
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/protsyn.h"
#include "script/core/names.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"

namespace {

// The standard-type entry kind of name tables.
constexpr std::int32_t PNMT_StdT = 23;

std::string Str(PSTR s) { return std::string(PView(s)); }
void Warn(const std::string& text) { LogWyx("Warning * PulshTYP. " + text); }

// Numbers the published properties of one class.
struct Numbering {
  QYFRE* m;
  QYCLD* x;       // the chain being filled: the class compiled
  std::string cls;
  std::int32_t counter = 0;
  std::vector<const QYTYP*> path;

  QYCLP* Find(std::string_view up) const {
    for (QYCLP* p = x->fir; p; p = p->nxt)
      if (UpStr(PView(p->poc->nam)) == up) return p;
    return nullptr;
  }

  // The entry of the property's name, reused or new; nil past 254.
  QYCLP* Entry(QYPOC* p, const std::string& type) {
    const std::string up = UpStr(PView(p->nam));
    if (QYCLP* e = Find(up)) return e;
    if (counter + 1 > kRtvPropMax) {
      Warn("Номер свойства ["_w + Str(p->nam) + "] типа ["_w + type + "] больше "_w + std::to_string(kRtvPropMax) +
           ": 255 завершает поток"_w);
      return nullptr;
    }
    auto* e = NewRec<QYCLP>(m);
    e->nup = ++counter;
    e->prv = x->lst;
    (x->lst ? x->lst->nxt : x->fir) = e;
    x->lst = e;
    return e;
  }

  // The type code and node of a type entry by its kind; false (after the log
  // line) when the property gets no entry.
  bool ByKind(QYPOC* p, const std::string& type, QYNME* e, QYOPR*& abt, std::uint8_t& fbt, std::int32_t& siz,
              QYOPR*& dvf, QYOPR*& dvl) {
    abt = static_cast<QYOPR*>(e->adx);
    switch (e->typ) {
      case PNMT_Type: case PNMT_SelfT:
        fbt = fbtObjc;
        siz = RtvPropSize(fbtObjc);
        return true;
      case PNMT_Enum:
        fbt = fbtNums;
        siz = 1;
        return true;
      case PNMT_Bits:
        fbt = fbtBits;
        siz = abt && abt->typ == oprENU ? BitSetSize(As<QYENU>(abt)) : 0;
        return true;
      case PNMT_Proc:
        return false;
      case PNMT_StdT:
        abt = nullptr;  // a descriptor, no node
        if (const auto* d = static_cast<const QYSTD*>(e->adx); d && (d->knd == 32 || d->knd == 15)) {
          fbt = fbtLint;
          siz = RtvPropSize(fbtLint);
          return true;
        }
        LogWyx(".. PulshTYP.      ["_w + Str(p->nam) + "] PNMT_StdT стандартный тип ["_w + type + "] не реализован"_w);
        return false;
      case PNMT_TypeQ: {
        auto* d = abt && abt->typ == oprDEC ? As<QYDEC>(abt) : nullptr;
        for (int names = 1; d && d->anm && d->anm->typ == PNMT_TypeQ; ++names) {  // the property's own type is one
          auto* next = static_cast<QYOPR*>(d->anm->adx);
          if (names == kTypeNameChainMax || !next || next->typ != oprDEC) {
            Warn("["_w + Str(p->nam) + "] PNMT_TypeQ цепочка типов длиннее "_w + StrInt(kTypeNameChainMax) +
                 " или без декларации"_w);
            return false;
          }
          d = As<QYDEC>(next);
        }
        if (d && d->fbt && !d->anm) {
          fbt = d->fbt;
          siz = fbt == fbtLStr ? 4 : RtvPropSize(fbt);
          return true;
        }
        if (d && d->anm && d->anm->typ == PNMT_Proc) {
          Warn("["_w + Str(p->nam) + "] PNMT_TypeQ оконечная декларация - метод (не обрабатывается)"_w);
          return false;
        }
        if (d && d->anm && (d->anm->typ == PNMT_Type || d->anm->typ == PNMT_Enum || d->anm->typ == PNMT_Bits)) {
          if (!ByKind(p, type, d->anm, abt, fbt, siz, dvf, dvl)) return false;
          if (fbt == fbtNums) dvf = d->dvf, dvl = d->dvl;
          return true;
        }
        Warn("["_w + Str(p->nam) + "] PNMT_TypeQ оконечная декларация необрабатываемого типа "_w +
             std::to_string(d && d->anm ? d->anm->typ : 0));
        return false;
      }
      default:
        LogWyx(".. PulshTYP.      ["_w + Str(p->nam) + "] неизвестный вид "_w + std::to_string(e->typ) + " типа ["_w +
               type + "]");
        return false;
    }
  }

  void Property(QYPOC* p) {
    const QYPOC* q = p->ktyp ? p : p->tpr;  // a redeclaration stands for the inherited property
    const std::string type = q && q->ktyp ? Str(q->ktyp) : std::string();
    if (!q || !q->ktyp) {
      Warn("Нет типа свойства ["_w + Str(p->nam) + "]");
      return;
    }
    std::uint8_t fbt = q->fbt;
    std::int32_t siz = 0;
    QYOPR* abt = q->abt;
    QYOPR *dvf = nullptr, *dvl = nullptr;
    if (fbt) {
      siz = fbt == fbtLStr ? 4 : RtvPropSize(fbt);
    } else if (q->anm) {
      if (!ByKind(p, type, q->anm, abt, fbt, siz, dvf, dvl)) return;
    } else {
      Warn("Свойство ["_w + Str(p->nam) + "] типа ["_w + type + "] без дескриптора"_w);
      return;
    }
    QYCLP* e = Entry(p, type);
    if (!e) return;
    e->poc = p;
    e->fbt = fbt;
    e->siz = siz;
    e->abt = abt;
    e->anm = q->anm;
    e->dvf = dvf;
    e->dvl = dvl;
    e->wth = p->wth;
    e->ste = p->kste & (1u << pccHID | 1u << pccNTS | 1u << pccNOB | 1u << pccLRV | 1u << pccLST);
    if (InSet(p->kste, pccNAM)) {
      if (!x->nam) x->nam = e;
      else if (x->nam != e)
        Warn("Повторно задано идентификационное свойство ["_w + Str(p->nam) + "] вместо ["_w + Str(x->nam->poc->nam) +
             "]");
    }
    if (InSet(p->kste, pccINH) || InSet(p->kste, pccHID)) Incl(p->ste, oprHID);
  }

  bool Class(const QYTYP* t) {
    for (const QYTYP* on : path)
      if (on == t) {
        Warn("["_w + cls + "] предок ["_w + Str(t->nam) + "] повторяется в цепочке предков"_w);
        return false;
      }
    if (path.size() > kAncestorMax) {  // the class itself and kAncestorMax ancestors
      Warn("["_w + cls + "] цепочка предков длиннее "_w + StrInt(kAncestorMax));
      return false;
    }
    path.push_back(t);
    const auto* c = static_cast<const QYCLD*>(t->ctr);
    if (c && c->prd && InSet(c->prd->kste, typCLS) && !Class(c->prd)) return false;
    for (QYPOC* p = c ? c->ppf : nullptr; p; p = p->nxt) Property(p);
    return true;
  }
};

}  // namespace

bool PulshTYP(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  auto* x = static_cast<QYCLD*>(t->ctr);
  if (!x) return false;
  x->fir = x->lst = nullptr;
  x->nam = nullptr;
  Numbering n{m, x, Str(t->nam), 0, {}};
  return n.Class(t);
}
