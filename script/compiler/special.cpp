// What the special statement compilers share (see special.h): used modules by
// name, data handles and record structures named in a statement, and the
// argument groups of the calls they generate.
#include "script/compiler/special.h"

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/parser/lookup.h"

// The first match wins, so a name present in both lists resolves to its ulp entry; uli is searched
// only when ulp has no match.
QYUSM* UsedModuleNamed(QYFRE* m, std::string_view upName) {
  for (QYUSM* u = m->ulp.fir; u; u = u->nxt)
    if (SameKWS(PView(u->nam), upName)) return u;
  for (QYUSM* u = m->uli.fir; u; u = u->nxt)
    if (SameKWS(PView(u->nam), upName)) return u;
  return nullptr;
}

// Each check comes before the first write to e or out, so a refused name leaves both as they were
// and sets only text.
bool HandleVEL(QYFRE* m, QYOPR* s, QYVEL* e, bool sort, std::string_view missing, QYHND& out, std::string& text) {
  const std::string name(VText(e));
  bool top;
  QYNME* entry = wyxFindO(m, UpStr(name), s, top, false);
  if (!entry) {
    text = std::string(missing) + "[" + name + "]";
    return false;
  }
  switch (entry->typ) {
    case PNMT_Param:
      // A parameter entry without a declaration is still accepted; e is then bound to no
      // procedure.
      e->pro = entry->adx ? static_cast<QYPRA*>(entry->adx)->pro : nullptr;
      break;
    case PNMT_Var: {
      auto* d = static_cast<QYDEC*>(entry->adx);
      if (!d || !InSet(d->ste, oprCMP)) {
        text = "не скомпилена переменная рукоятки ["_w + name + "]";
        return false;
      }
      e->pro = d->pro;
      if (sort) Incl(e->ste, velPDC);
      break;
    }
    case PNMT_HDsrc:
      if (sort) {
        auto* o = static_cast<QYOPN*>(entry->adx);
        if (!o || !InSet(o->ste, oprCMP)) {
          text = "не скомпилена рукоятка ["_w + name + "]";
          return false;
        }
        if (!o->rct) {
          text = "структура рукоятки ["_w + name + "] не определена"_w;
          return false;
        }
        out.record = o->rct;
        e->pro = o->dch ? As<QYDEC>(o->dch)->pro : nullptr;
        Incl(e->ste, velPDC);
        break;
      }
      // Outside SORT an open statement's handle is refused like any other kind, with its type
      // number in the message.
      [[fallthrough]];
    default:
      text = "имя ["_w + name + "] имеет недопустимый тип "_w + StrInt(entry->typ);
      return false;
  }
  out.entry = entry;
  return true;
}

bool StructureVEL(QYFRE* m, QYOPR* s, const QYVEL* e, bool self, QYOPR*& type, std::string& text) {
  const std::string name(VText(e));
  bool top;
  QYNME* entry = wyxFindO(m, UpStr(name), s, top, false);
  if (!entry) {
    text = "не найдена структура ["_w + name + "]";
    return false;
  }
  if (entry->typ != PNMT_Type && !(self && entry->typ == PNMT_SelfT)) {
    text = "имя ["_w + name + "] не принадлежит структуре, а является объектом "_w + StrInt(entry->typ);
    return false;
  }
  // The entry may not have been compiled yet, so this comes before the oprCMP test, which alone
  // decides whether the attempt succeeded.
  CompileNameX(entry);
  auto* t = static_cast<QYOPR*>(entry->adx);
  if (!t || !InSet(t->ste, oprCMP)) {
    text = "не скомпилена структура ["_w + name + "]";
    return false;
  }
  // For a structure named R the descriptor looked up is FFR.
  const std::string ff = "FF" + name;
  QYNME* fisa = wyxFindO(m, UpStr(ff), s, top, false);
  if (!fisa) {
    text = "не найдена FISA структуры ["_w + ff + "]";
    return false;
  }
  CompileNameX(fisa);
  if (!fisa->adx || !InSet(static_cast<QYOPR*>(fisa->adx)->ste, oprCMP)) {
    text = "не скомпилена FISA структуры ["_w + ff + "]";
    return false;
  }
  // Set only once both the structure and its descriptor have passed, so the caller's type is
  // unchanged on failure.
  type = t;
  return true;
}

QYVEL* PooledName(QYFRE* m, std::string_view text) { return NewVELNam(m, PView(BslStr(m, text))); }

TCallVEL::TCallVEL(QYFRE* m, std::string_view routine, QYUSM* from)
    : m_(m), call_(PooledName(m, routine)), group_(AppVEL(call_, tyvCPC)) {
  call_->mds = from;
}

// at_ is nil until the first argument, which goes inside the group; each later one is appended
// after at_ behind a tyvZAP separator. Three calls thus give a, ZAP, b, ZAP, c, with no separator
// at either end.
QYVEL* TCallVEL::Next(QYTYV kind) { return at_ = at_ ? AppVEL(AppVEL(at_, tyvZAP), kind) : SubVEL(group_, kind); }

QYVEL* TCallVEL::Element(QYTYV kind) { return Next(kind); }

QYVEL* TCallVEL::Name(std::string_view text) {
  QYVEL* e = Next(tyvNAM);
  SetVELText(e, BslStr(m_, text));
  return e;
}

QYVEL* TCallVEL::Number(std::string_view text) {
  QYVEL* e = Name(text);
  // Built as a name to get the pooled text, then only the kind is changed.
  e->typ = tyvCNN;
  return e;
}

QYVEL* TCallVEL::EmptyString() { return Next(tyvSTR); }

QYVEL* TCallVEL::Copy(const QYVEL* first, const QYVEL* last) {
  // the copy stops after last: the list is cut there for the copy's time
  auto* end = const_cast<QYVEL*>(last);
  // last must be reachable from first, otherwise the cut does not bound the copy. The saved link
  // is put back below, so the source list ends up unchanged.
  QYVEL* after = end ? end->nxt : nullptr;
  if (end) end->nxt = nullptr;
  at_ = at_ ? AppVELsCopy(AppVEL(at_, tyvZAP), first) : SubVELsCopy(group_, first);
  if (end) end->nxt = after;
  return at_;
}

QYVEL* TCallVEL::CopyOne(const QYVEL* e) { return Copy(e, e); }

// Adds no separator and moves at_ on, so the next argument follows the added element. An argument
// must already have been started, since at_ is nil before that.
QYVEL* TCallVEL::Then(QYTYV kind) { return at_ = AppVEL(at_, kind); }
