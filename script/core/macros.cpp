// Macro table and macro records (see macros.h).
#include "script/core/macros.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/shortstr.h"
#include "script/core/chain.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/core/storage.h"

TQYMacro::TQYMacro(QYFRE* payer) : TAIndex(4, sizeof(QYMAR)), payer_(payer) { MonoSize(true); }

int TQYMacro::CompareKeys(const void* a, const void* b) {
  return CmpSS(PView(static_cast<const QYMAR*>(a)->nam), PView(static_cast<const QYMAR*>(b)->nam));
}
int TQYMacro::CompareKeysShort(const void* a, const void* b) { return CompareKeys(a, b); }

// The comparison reads nothing but the name, so a temporary record with just nam set serves as the
// key.
QYMAR* TQYMacro::FindMacro(PSTR name) {
  QYMAR key{name, nullptr, 0};
  return static_cast<QYMAR*>(GFirstKey(&key));
}

// Looking the name up first keeps one entry per name. Until the caller sets vel, Run leaves the
// name unexpanded.
QYMAR* TQYMacro::RegMacro(PSTR name) {
  if (QYMAR* e = FindMacro(name)) return e;
  QYMAR key{name, nullptr, 0};
  return static_cast<QYMAR*>(AddKey(&key));
}

bool TQYMacro::RunQYVEL(QYVEL* list) { return Run(list, 0); }

namespace {

// The elements of a list and of all its sub-lists, counted without recursion.
std::int64_t TreeSize(const QYVEL* list) {
  // Siblings are counted in the inner loop while sub-lists wait on the vector: two elements, one
  // holding a sub-list of three, give 5. A nil list gives 0.
  std::int64_t n = 0;
  std::vector<const QYVEL*> lists{list};
  while (!lists.empty()) {
    const QYVEL* e = lists.back();
    lists.pop_back();
    for (; e; e = e->nxt, ++n)
      if (e->bot) lists.push_back(e->bot);
  }
  return n;
}

}  // namespace

bool TQYMacro::Run(QYVEL* list, std::int32_t depth) {
  if (depth > kWyxMaxParen) {
    LogWyx("Error * RunQYVEL. слишком глубокое раскрытие макросов"_w);
    // True lets the callers carry on with the elements after the deep sub-list; false is kept for
    // a spent budget and stops the whole walk.
    return true;
  }
  for (QYVEL* e = list; e; e = e->nxt) {
    QYMAR* from = nullptr;  // the macro e was expanded from
    if (e->typ == tyvNAM) {
      const std::string name = UpStr(VText(e).substr(0, ShortStr::kMax));
      std::uint8_t key[ShortStr::kMax + 1];
      // The key is a length byte followed by the characters, hence the cut to kMax above and the
      // extra byte in the array.
      key[0] = static_cast<std::uint8_t>(name.size());
      if (!name.empty()) std::memcpy(key + 1, name.data(), name.size());
      QYMAR* mac = name.empty() ? nullptr : FindMacro(key);
      if (const QYVEL* first = mac && mac->act == 0 ? mac->vel : nullptr) {
        // The full size, sub-lists included, is paid before anything is copied, so a refusal
        // leaves e as the plain name.
        if (payer_ && !SpendExpansion(payer_, TreeSize(first), 0, VText(e))) return false;
        from = mac;
        // The first value overwrites e itself, so the element before it needs no relinking; only
        // further values are inserted as new elements.
        CopyVEL(first, e);
        e->typ = first->typ;
        if (first->bot) SubVELsCopy(e, first->bot);
        if (first->nxt) {
          QYVEL* rest = e->nxt;
          QYVEL* last = AppVELsCopy(e, first->nxt);
          // With A X B and X standing for 1 2 3, e has become 1, the copies 2 and 3 follow it, 3
          // is joined to B, and the walk resumes at B.
          last->nxt = rest;
          if (rest) rest->prv = last;
          e = last;  // the inserted copies are not examined again
        }
      }
    }
    if (!e->bot) continue;
    // While act is above zero, the same name inside this sub-list stays as it is, which ends
    // self-reference. It is lowered before ok is tested, so a failed run leaves no macro blocked.
    if (from) ++from->act;
    const bool ok = Run(e->bot, depth + 1);
    if (from) --from->act;
    if (!ok) return false;
  }
  return true;
}

// A record without a name joins the module's list but gets no table entry, so FindMacRec cannot
// reach it.
QYMAC* AddMacFRE(QYFRE* m, PSTR name) {
  auto* r = NewRec<QYMAC>(m);
  r->nam = name;
  Append(m->fim, m->lcm, r);
  if (name) {
    QYNME* e = m->mcn->RegNameA(name);
    if (!e->adx) e->adx = r;  // a macro module may define a name twice: the first is found
  }
  return r;
}

QYMAC* FindMacRec(QYFRE* m, PSTR name) {
  const QYNME* e = name ? m->mcn->GetNameO(name) : nullptr;
  return e ? static_cast<QYMAC*>(e->adx) : nullptr;
}

QYMAC* FindMacRec(QYFRE* m, std::string_view name) {
  // A longer name would not fit the key buffer, so it counts as not found.
  if (name.empty() || name.size() > ShortStr::kMax) return nullptr;
  std::uint8_t key[ShortStr::kMax + 1];
  key[0] = static_cast<std::uint8_t>(name.size());
  std::memcpy(key + 1, name.data(), name.size());
  return FindMacRec(m, key);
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
  // The first byte of the text is its length: pieces of 3 and 5 characters bring tot to 8, and nil
  // adds nothing.
  r->tot += text ? text[0] : 0;
  return l;
}

void ClearMacRec(QYMAC* r) {
  // The buffer is given back with the size in siz, so this must come before siz is zeroed. The
  // name and list links stay, so the record can be found and filled again.
  if (r->txt) FreeMemMac(r->txt, static_cast<std::size_t>(r->siz));
  r->txt = nullptr;
  r->siz = 0;
  r->frp = r->lsp = nullptr;
  r->frl = r->lsl = nullptr;
  r->tot = 0;
}

void DropMacRec(QYFRE* m, QYMAC* r) {
  // The table entry changes only if it leads to r; dropping a second definition leaves the first
  // one found.
  if (QYNME* e = r->nam ? m->mcn->GetNameO(r->nam) : nullptr; e && e->adx == r) {
    QYMAC* later = r->nxt;  // the next record of the name, if any (a dropped record is the newest)
    while (later && PView(later->nam) != PView(r->nam)) later = later->nxt;
    if (later) e->adx = later;
    else m->mcn->DropName(r->nam);
  }
  if (r->prv) r->prv->nxt = r->nxt;
  else m->fim = r->nxt;
  if (r->nxt) r->nxt->prv = r->prv;
  else m->lcm = r->prv;
  // A loop that drops records must read nxt beforehand, as it is nil afterwards.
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
    // An existing record is emptied and refilled, keeping its place in the list and its table
    // entry.
    if (r) ClearMacRec(r);
    else r = AddMacFRE(target, BslPStr(target, s->nam));
    std::vector<QYMPA*> pars;
    for (const QYMPA* p = s->frp; p; p = p->nxt) pars.push_back(AddMacPar(target, r, BslPStr(target, p->nam)));
    for (const QYMLN* l = s->frl; l; l = l->nxt) {
      QYMLN* c = AddMacLine(target, r, BslPStr(target, l->txt));
      c->wrd = l->wrd;
      // The source's par points at the source's own parameter, so the copy is resolved by number
      // instead: wrd 2 takes pars[1], the second parameter just added to target.
      c->par = l->wrd > 0 ? pars[static_cast<std::size_t>(l->wrd - 1)] : nullptr;
    }
  }
}
