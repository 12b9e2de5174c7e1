// The run-time class registry and compiled values (see registry.h).
#include "script/core/registry.h"

#include <algorithm>
#include <cstring>

#include "foundation/cp1251.h"
#include "script/core/chain.h"
#include "script/core/wyxlog.h"

namespace {

// Builds and frees a module's list of registered classes and enumerations, and the strings and
// chains of compiled values. Names go through CutUp, then FindRtv looks for them and Entry adds a
// new one, making the registry on first use; a class is registered first, then its properties,
// then what a property refers to. Freeing mirrors this: FreeQYRTV walks the entries and FreeQYRTC
// gives back the records of one.
constexpr std::int32_t kSizes[35] = {0, 0, 1, 1, 2, 1, 2, 4, 6, 0, 1, 4, 8, 10, 8, 8, 4, 8,
                                     4, 4, 0, 0, 0, 0, 0, 0, 4, 4, 4, 1, 0, 8, 8, 4, 4};

template <class T> T* TakeLst() { return new (GetMemLst(sizeof(T))) T{}; }
// Frees by sizeof(T), so the pointer must have the type it was taken with; nil is accepted.
template <class T> void GiveLst(T*& p) {
  if (p) FreeMemLst(p, sizeof(T));
  p = nullptr;
}

std::string CutUp(std::string_view name) { return UpStr(name.substr(0, kRtvNameMax)); }

// up must come from CutUp: nam has 64 bytes, one for the length and 63 for the text, and the copy
// below has no check of its own.
QYRTC* Entry(QYFRE* m, const std::string& up) {
  if (!m->rtv) {
    m->rtv = TakeLst<QYRTV>();
    m->rtv->fre = m;
  }
  auto* e = TakeLst<QYRTC>();
  e->rtv = m->rtv;
  Append(m->rtv->fir, m->rtv->lst, e);
  e->nam[0] = static_cast<std::uint8_t>(up.size());
  std::memcpy(e->nam + 1, up.data(), up.size());
  e->dsc = TakeLst<QYCLD>();
  return e;
}

QYNME* Ref(PSTR name, std::int32_t kind, void* node) {
  auto* r = TakeLst<QYNME>();
  *r = {name, kind, node};
  return r;
}

}  // namespace

std::int32_t RtvPropSize(std::int32_t code) { return code == fbtLStr ? 4 : code >= 0 && code < 35 ? kSizes[code] : 0; }

// Rounds up to whole bytes: 8 values take 1 byte, 9 take 2.
std::int32_t BitSetSize(const QYENU* e) { return e->qen / 8 + (e->qen % 8 > 0 ? 1 : 0); }

QYRTC* FindRtv(const QYFRE* m, std::string_view name) {
  const std::string up = CutUp(name);
  for (QYRTC* e = m->rtv ? m->rtv->fir : nullptr; e; e = e->nxt)
    if (PView(e->nam) == up) return e;
  return nullptr;
}

QYRTC* RegRtvClass(QYFRE* m, std::string_view name) {
  if (FindRtv(m, name)) return nullptr;
  const std::string up = CutUp(name);
  QYRTC* e = Entry(m, up);
  e->tyc = TakeLst<QYTYP>();
  e->tyc->typ = oprTYP;
  e->tyc->nam = BslStr(m, up);
  Incl(e->tyc->kste, typCLS);
  e->tyc->ctr = e->dsc;
  return e;
}

QYCLP* AddRtvProp(QYFRE* m, QYRTC* cls, std::string_view name, std::int32_t code, std::int32_t number) {
  if (number < 0 || number > kRtvPropMax) {
    LogWyx("AddRtvProp: номер свойства ["_w + std::string(name) + "] " + std::to_string(number) + " вне 0.."_w +
           std::to_string(kRtvPropMax));
    return nullptr;
  }
  ++cls->cnt;
  auto* p = new (GetMemClp(sizeof(QYCLP))) QYCLP{};
  Append(cls->dsc->fir, cls->dsc->lst, p);
  p->nup = number;
  p->poc = TakeLst<QYPOC>();
  p->poc->typ = oprPOC;
  p->fbt = static_cast<std::uint8_t>(code);
  p->siz = RtvPropSize(code);
  p->poc->nam = BslStr(m, name);
  p->poc->nao = BslStr(m, UpStr(name));
  return p;
}

void AddRtvEnum(QYFRE* m, QYCLP* prop, std::string_view name, std::int32_t last,
                std::initializer_list<std::string_view> values) {
  AddRtvEnum(m, prop, name, last, std::span<const std::string_view>(values.begin(), values.size()));
}

void AddRtvEnum(QYFRE* m, QYCLP* prop, std::string_view name, std::int32_t last,
                std::span<const std::string_view> values) {
  if (!prop) return;
  const std::string up = CutUp(name);
  QYRTC* e = FindRtv(m, up);
  if (e && !e->enu) {
    LogWyx("AddRtvEnum: ["_w + up + "] - имя класса, свойство ["_w + std::string(PView(prop->poc->nam)) + "] без типа"_w);
    return;
  }
  if (!e) {
    e = Entry(m, up);
    e->enu = TakeLst<QYENU>();
    e->enu->typ = oprENU;
    e->enu->nam = BslStr(m, up);
    QYOPR** tail = &e->enu->fir;
    std::int32_t k = 0;
    for (std::string_view v : values) {
      // last is the highest index, not a count: with last 2 the values 0, 1 and 2 pass and the
      // fourth stops the loop.
      if (k++ > last) break;
      auto* d = As<QYDEC>(NewOPR(m, oprDEC));
      d->namO = BslStr(m, UpStr(v));
      d->prvO = e->enu->lst;
      *tail = d;
      tail = &d->nxtO;
      e->enu->lst = d;
      ++e->enu->qen;
    }
  }
  std::int32_t kind = 0;
  if (prop->fbt == fbtNums) kind = PNMT_Enum, prop->siz = 1;
  if (prop->fbt == fbtBits) kind = PNMT_Bits, prop->siz = BitSetSize(e->enu);
  // A second call for the property drops its earlier name entry first. The new one is shared by
  // poc->anm and anm, so it is freed through anr alone.
  GiveLst(prop->anr);
  prop->anr = Ref(BslStr(m, up), kind, e->enu);
  prop->poc->anm = prop->anm = prop->anr;
  prop->poc->abt = prop->abt = e->enu;
}

void SetRtvPropClass(QYCLP* prop, QYRTC* item) {
  if (!prop || !item) return;
  Incl(prop->poc->kste, pccLST);
  prop->poc->anm = Ref(nullptr, PNMT_Type, item->tyc);
  prop->poc->abt = item->tyc;
}

void SetRtvNameProp(QYRTC* cls, QYCLP* prop) {
  if (!prop) return;
  Incl(prop->poc->kste, pccNAM);
  cls->dsc->nam = prop;
}

void FreeQYRTC(QYRTC* e) {
  for (QYCLP* p = e->dsc->fir; p;) {
    QYCLP* pn = p->nxt;
    // Only with pccLST does poc->anm own its entry; otherwise it may be the one in anr, freed
    // below. It must go before poc, which holds the pointer.
    if (InSet(p->poc->kste, pccLST)) GiveLst(p->poc->anm);
    GiveLst(p->poc);
    GiveLst(p->anr);
    FreeMemClp(p, sizeof(QYCLP));
    p = pn;
  }
  GiveLst(e->dsc);
  GiveLst(e->tyc);
  GiveLst(e->enu);
  GiveLst(e);
}

void FreeQYRTV(QYRTV*& rtv) {
  if (!rtv) return;
  for (QYRTC* e = rtv->fir; e;) {
    QYRTC* next = e->nxt;
    FreeQYRTC(e);
    e = next;
  }
  GiveLst(rtv);
}

void SetPVCLString(TQYPVCL* v, std::string_view text) {
  // The old string goes before the copy, so text must not point into this value's own bytes.
  FreePVCL(v);
  v->vty = vtyString;
  v->vaz = static_cast<std::int32_t>(text.size());
  // An empty text still gets one byte, and FreePVCL rounds vaz up the same way to give back the
  // size taken.
  v->vax = static_cast<char*>(GetMemTxt(std::max<std::size_t>(text.size(), 1)));
  if (!text.empty()) std::memcpy(v->vax, text.data(), text.size());
  Incl(v->ste, cpvclString);
}

// Strings are given back here; chain items stay linked and only those marked own are followed,
// through FreeAVCL, which calls back for each value of the sub-object.
void FreePVCL(TQYPVCL* v) {
  if (InSet(v->ste, cpvclString) && v->vax) FreeMemTxt(v->vax, std::max<std::size_t>(static_cast<std::size_t>(v->vaz), 1));
  if (InSet(v->ste, cpvclString)) v->vax = nullptr, v->vaz = 0;
  Excl(v->ste, cpvclString);
  if (InSet(v->ste, cpvclFAVCL))
    for (TQYVCLItem* it = v->vch; it; it = it->nxt)
      if (it->own) FreeAVCL(it->obj);
}

void FreeAVCL(TQYAVCL* obj) {
  for (TQYPVCL* v = obj ? obj->fir : nullptr; v; v = v->nxt) FreePVCL(v);
}
