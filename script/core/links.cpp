// Cross-module links and export lists (see links.h).
#include "script/core/links.h"

#include <new>

#include "script/core/chain.h"
#include "script/core/program.h"

namespace {

// The braces value-initialize the record, so links, flags and texts start nil or zero, and a
// member with a constructor, such as the std::string in QYLPL, is properly built in the raw list
// storage.
template <class T> T* NewItem() { return new (GetMemLst(sizeof(T))) T{}; }
template <class T> void GiveItem(T* item) {
  item->~T();
  FreeMemLst(item, sizeof(T));
}


// Both ends are taken by reference and reset, so a second call finds an empty list and does
// nothing.
template <class T> void FreeChain(T*& fir, T*& lst) {
  for (T* i = fir; i;) {
    T* next = i->nxt;
    GiveItem(i);
    i = next;
  }
  fir = lst = nullptr;
}

// Only the copy in m's pool is upper-cased, so the caller's text keeps its case; a nil result of
// BsmText is passed on.
PSTR UpInBsm(QYFRE* m, std::string_view s) {
  PSTR p = BsmText(m, s.data(), static_cast<std::int32_t>(std::min<std::size_t>(s.size(), 256)));
  if (p) {
    auto* b = const_cast<std::uint8_t*>(p) + 1;
    for (int i = 0; i < p[0]; ++i) b[i] = static_cast<std::uint8_t>(UpChar(static_cast<char>(b[i])));
  }
  return p;
}

QYLPL* NewLink(QYFRE* caller, QYFRE* owner, std::string_view name, std::string_view dbg) {
  if (caller == owner || !caller->prg) return nullptr;
  auto* l = NewItem<QYLPL>();
  l->cam = caller;
  l->sre = owner;
  l->nam = UpInBsm(caller, name);
  l->sDbg = dbg;
  Append(caller->prg->LipsFir, caller->prg->LipsLst, l);
  return l;
}

}  // namespace

// The name is read from the slot now, while adr keeps the slot's address; a nil or empty slot
// gives a link with an empty name.
QYLPL* LipsNME(QYFRE* caller, QYFRE* owner, QYNME** slot, std::string_view dbg, void* value) {
  QYLPL* l = NewLink(caller, owner, slot && *slot ? PView((*slot)->nam) : std::string_view(), dbg);
  if (l) {
    l->adr = slot;
    l->adx = value;
  }
  return l;
}

QYLPL* LipsTYP(QYFRE* caller, QYOPR* type, std::string_view dbg) {
  return NewLink(caller, type->pam, PView(As<QYTYP>(type)->nam), dbg);
}

QYLPL* LipsCLS(QYFRE* caller, QYOPR* classType, PSTR member, std::string_view dbg, void* value) {
  QYLPL* l = NewLink(caller, classType->pam, PView(member), dbg);
  if (l) {
    l->cln = UpInBsm(caller, PView(As<QYTYP>(classType)->nam));
    l->adx = value;
  }
  return l;
}

// p must be the program whose list holds the link, because a link at either end moves p's own end
// pointers.
QYLPL* DropLPL(QYPRG* p, QYLPL* link) {
  QYLPL* next = link->nxt;
  if (link->prv) link->prv->nxt = next;
  else p->LipsFir = next;
  if (next) next->prv = link->prv;
  else p->LipsLst = link->prv;
  GiveItem(link);
  return next;
}

std::int32_t DropLinksOf(QYPRG* p, QYFRE* caller) {
  std::int32_t n = 0;
  for (QYLPL* l = p->LipsFir; l;) {
    if (l->cam == caller) {
      // The link is freed here, so the walk goes on from the returned successor.
      l = DropLPL(p, l);
      ++n;
    } else {
      l = l->nxt;
    }
  }
  return n;
}

// Only the pointer is stored, so the text must outlive the entry.
QYWET* AddExpTblFRE(QYFRE* m, PSTR text) {
  auto* w = NewItem<QYWET>();
  w->txt = text;
  Append(m->ExportTblFir, m->ExportTblLst, w);
  return w;
}

QYWET* AddExpTblTYP(QYOPR* type, PSTR text) {
  auto* w = NewItem<QYWET>();
  w->txt = text;
  Append(As<QYTYP>(type)->ExportTblFir, As<QYTYP>(type)->ExportTblLst, w);
  return w;
}

void FreeExpTblFRE(QYFRE* m) { FreeChain(m->ExportTblFir, m->ExportTblLst); }
void FreeExpTblTYP(QYOPR* type) { FreeChain(As<QYTYP>(type)->ExportTblFir, As<QYTYP>(type)->ExportTblLst); }

QYWEF* AddWEF(QYWLF& list, PSTR text) {
  auto* w = NewItem<QYWEF>();
  w->txt = text;
  Append(list.fir, list.lst, w);
  return w;
}

void DupWLF(QYWLF& list) {
  QYWEF* old = list.fir;
  // The copied ends still point at the original's items; without this reset the new items would be
  // appended to the original's chain. The old items are only read, since the original still owns
  // them.
  list = {};
  for (; old; old = old->nxt) AddWEF(list, old->txt);
}

void FreeWLF(QYWLF& list) { FreeChain(list.fir, list.lst); }

void FreeExportsTYP(QYOPR* type) {
  auto* t = As<QYTYP>(type);
  // The first three lists are released only if their flag marks them as the type's own; the five
  // in the loop have no flag and are always released.
  if (InSet(t->kste, typExportTblSelf)) FreeExpTblTYP(type);
  if (InSet(t->kste, typExportHideWefSelf)) FreeWLF(t->ExportHideWef);
  if (InSet(t->kste, typExportHideWegSelf)) FreeWLF(t->ExportHideWeg);
  for (QYWLF* l : {&t->ExportFindWef, &t->ExportFindGky, &t->ExportAutoWef, &t->ExportReonWef, &t->ExportRequWef})
    FreeWLF(*l);
}
