// Macro table and macro records (see macros.h).
#include "script/core/macros.h"

#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/chain.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/core/storage.h"

TQYMacro::TQYMacro() : TAIndex(4, sizeof(QYMAR)) { MonoSize(true); }

int TQYMacro::CompareKeys(const void* a, const void* b) {
  return CmpSS(PView(static_cast<const QYMAR*>(a)->nam), PView(static_cast<const QYMAR*>(b)->nam));
}
int TQYMacro::CompareKeysShort(const void* a, const void* b) { return CompareKeys(a, b); }

QYMAR* TQYMacro::FindMacro(PSTR name) {
  QYMAR key{name, nullptr};
  return static_cast<QYMAR*>(GFirstKey(&key));
}

QYMAR* TQYMacro::RegMacro(PSTR name) {
  if (QYMAR* e = FindMacro(name)) return e;
  QYMAR key{name, nullptr};
  return static_cast<QYMAR*>(AddKey(&key));
}

void TQYMacro::RunQYVEL(QYVEL* list) { Run(list, 0); }

void TQYMacro::Run(QYVEL* list, std::int32_t depth) {
  if (depth > kWyxMaxParen) {
    LogWyx("Error * RunQYVEL. слишком глубокое раскрытие макросов"_w);
    return;
  }
  for (QYVEL* e = list; e; e = e->nxt) {
    if (e->typ == tyvNAM) {
      const std::string name = UpStr(VText(e).substr(0, 255));
      std::uint8_t key[256];
      key[0] = static_cast<std::uint8_t>(name.size());
      if (!name.empty()) std::memcpy(key + 1, name.data(), name.size());
      const QYMAR* mac = name.empty() ? nullptr : FindMacro(key);
      if (const QYVEL* first = mac ? mac->vel : nullptr) {
        CopyVEL(first, e);
        e->typ = first->typ;
        if (first->bot) SubVELsCopy(e, first->bot);
        if (first->nxt) {
          QYVEL* rest = e->nxt;
          QYVEL* last = AppVELsCopy(e, first->nxt);
          last->nxt = rest;
          if (rest) rest->prv = last;
          e = last;  // the inserted copies are not examined again
        }
      }
    }
    if (e->bot) Run(e->bot, depth + 1);
  }
}

QYMAC* AddMacFRE(QYFRE* m, PSTR name) {
  auto* r = NewRec<QYMAC>(m);
  r->nam = name;
  Append(m->fim, m->lcm, r);
  return r;
}

QYMAC* FindMacRec(QYFRE* m, PSTR name) {
  for (QYMAC* r = m->fim; r; r = r->nxt)
    if (PView(r->nam) == PView(name)) return r;
  return nullptr;
}

QYMPA* AddMacPar(QYFRE* m, QYMAC* r, PSTR name) {
  auto* p = NewRec<QYMPA>(m);
  p->nam = name;
  Append(r->frp, r->lsp, p);
  return p;
}

QYMLN* AddMacLine(QYFRE* m, QYMAC* r, PSTR text) {
  auto* l = NewRec<QYMLN>(m);
  l->txt = text;
  Append(r->frl, r->lsl, l);
  r->tot += text ? text[0] : 0;
  return l;
}

void ClearMacRec(QYMAC* r) {
  if (r->txt) FreeMemMac(r->txt, static_cast<std::size_t>(r->siz));
  r->txt = nullptr;
  r->siz = 0;
  r->frp = r->lsp = nullptr;
  r->frl = r->lsl = nullptr;
  r->tot = 0;
}

void DropMacRec(QYFRE* m, QYMAC* r) {
  if (r->prv) r->prv->nxt = r->nxt;
  else m->fim = r->nxt;
  if (r->nxt) r->nxt->prv = r->prv;
  else m->lcm = r->prv;
  r->prv = r->nxt = nullptr;
  ClearMacRec(r);
}

void FreeMacRecs(QYFRE* m) {
  for (QYMAC* r = m->fim; r; r = r->nxt) ClearMacRec(r);
}

void CopyMacFRE(QYFRE* target, QYFRE* source) {
  AddUmcFRE(target, source);
  for (const QYMAC* s = source->fim; s; s = s->nxt) {
    QYMAC* r = FindMacRec(target, s->nam);
    if (r) ClearMacRec(r);
    else r = AddMacFRE(target, BslPStr(target, s->nam));
    for (const QYMPA* p = s->frp; p; p = p->nxt) AddMacPar(target, r, BslPStr(target, p->nam));
    for (const QYMLN* l = s->frl; l; l = l->nxt) AddMacLine(target, r, BslPStr(target, l->txt))->wrd = l->wrd;
    r->lnq = s->lnq;
  }
}
