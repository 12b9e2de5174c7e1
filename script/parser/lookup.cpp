// Name look-up through scopes, the module's tables and, in a program, beyond.
#include "script/parser/lookup.h"

#include <cstdio>
#include <unordered_set>

#include "foundation/cp1251.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"

namespace {

QYNME* Get(TQYNam* table, std::string_view name) {
  // A scope without a table counts as a miss, so callers need no null test of their own.
  return table ? table->GetNameA(name.data(), static_cast<std::int32_t>(name.size())) : nullptr;
}

// A link field of a record or with member table: a variable without base type
// whose type name is "*".
bool IsLinkField(const QYNME* e) {
  if (e->typ != PNMT_Var || !e->adx) return false;
  const auto* d = static_cast<const QYDEC*>(static_cast<const QYOPR*>(e->adx));
  // The node kind is tested before fbt and tps, which belong to declarations.
  return d->typ == oprDEC && d->fbt == 0 && PView(d->tps) == "*";
}

// Hides a link field by reporting a miss, so the walk goes on outward and may find the same name
// in an outer scope.
QYNME* GetMember(TQYNam* table, std::string_view name) {
  QYNME* e = Get(table, name);
  return e && IsLinkField(e) ? nullptr : e;
}

bool IsClass(const QYOPR* o) { return o && o->typ == oprTYP && InSet(As<QYTYP>(o)->kste, typCLS); }

// The kind is checked first because ctr holds a different extension for record types that are not
// classes.
QYCLD* ClassExt(QYTYP* t) { return IsClass(t) ? static_cast<QYCLD*>(t->ctr) : nullptr; }

// One scope of the walk; done is set when the walk ends at this scope.
QYNME* FindInScope(QYFRE* m, QYOPR* o, std::string_view name, bool& done) {
  done = false;
  switch (o->typ) {
    case oprPRO: case oprPRT:
      return Get(As<QYPRO>(o)->nms, name);
    case oprWTH: {
      auto* w = As<QYWTH>(o);
      // With either mark the table is searched in full; otherwise link fields are hidden as for a
      // record.
      const bool own = (w->kste & (1u << 2)) || InSet(w->kste, wthSCR);
      return own ? Get(w->nms, name) : GetMember(w->nms, name);
    }
    case oprTYP: {
      auto* t = As<QYTYP>(o);
      if (!IsClass(t)) return GetMember(t->nms, name);
      QYOPR* cls = nullptr;
      QYNME* e = wyxFindT(t, false, cls, name);
      m->fcl = cls;
      // Set on a miss too: wyxFindT has already covered the ancestors, and scopes outside the
      // class are not searched.
      done = true;
      if (e && e->typ == PNMT_SelfT) {
        // An entry standing for another type is a miss; as done is set, wyxFindU continues with
        // the module tables.
        if (e->adx != t) return nullptr;
        WarnBoxWyx("31.05.2016 PNMT_SelfT ...", "wyxFindU");
      }
      return e;
    }
    default:
      return nullptr;
  }
}

// The first public table of a used module that holds the name; counts the use.
QYNME* FindUsed(QYFRE* m, const QYUML& list, std::string_view name) {
  // List order decides between modules that export the same name; only the one that supplies it is
  // counted and left in fno.
  for (QYUSM* u = list.fir; u; u = u->nxt)
    if (QYNME* e = u->sre ? Get(u->sre->nmp, name) : nullptr) {
      ++u->qus;
      m->fno = u;
      return e;
    }
  return nullptr;
}

// The scope around node: a reference node's target, else its owner.
QYOPR* Enclosing(const QYOPR* node) { return Osd(node).owx ? Osd(node).owx : node->own; }

}  // namespace

QYNME* wyxFindU(QYFRE* m, std::string_view name, QYOPR* node, bool& moduleLevel, bool skipScopes, bool skipOwn) {
  moduleLevel = false;
  m->fcl = nullptr;
  if (!skipScopes && node) {
    // Starts around node, so a table belonging to node itself is not searched.
    for (QYOPR* o = Enclosing(node); o; o = Enclosing(o)) {
      bool done;
      if (QYNME* e = FindInScope(m, o, name, done)) return e;
      if (done) break;
    }
  }
  // Stays true when nothing is found, so callers must test the result before relying on it.
  moduleLevel = true;
  return wyxFindM(m, name, skipOwn);
}

QYNME* wyxFindM(QYFRE* m, std::string_view name, bool skipOwn) {
  // The module's own nms hides an equal name in nmp; skipOwn leaves just nmp.
  QYNME* e = skipOwn ? nullptr : Get(m->nms, name);
  return e ? e : Get(m->nmp, name);
}

QYNME* wyxFindO(QYFRE* m, std::string_view name, QYOPR* node, bool& moduleLevel, bool restricted) {
  m->fno = nullptr;
  m->fcl = nullptr;
  // Cut to 255 characters, so longer names that agree up to there are looked up as the same name.
  const std::string up = UpStr(name.substr(0, 255));
  // Nearest declarations win: scopes and module tables come first, then the used modules, sym and
  // the program's names, each tried only after a miss. With restricted set, nms and the uli list
  // are left out, but the scopes are still walked.
  QYNME* e = wyxFindU(m, up, node, moduleLevel, false, restricted);
  if (!e) {
    moduleLevel = true;
    e = FindUsed(m, m->ulp, up);
    if (!e && !restricted) e = FindUsed(m, m->uli, up);
    if (!e && m->sym && m->sym->sre) e = Get(m->sym->sre->nmp, up);
    if (!e && m->prg) e = Get(m->prg->nmw, up);
    if (!e) e = FindPrgName(m->prg, up);
  }
  if (!e && node) {
    QYOSD& why = TakeOsd(node);
    why.err = 324;
    // Keeps the spelling as passed in, not the upper-case form used for the search.
    why.ser = BslStr(m, name.substr(0, 255));
  }
  return e;
}

// foundClass is written only on a hit in a class, so the caller must initialise it. The second
// flag affects this type's table alone; ancestors are searched through nms either way.
QYNME* wyxFindT(QYTYP* type, bool second, QYOPR*& foundClass, std::string_view name) {
  QYCLD* ext = ClassExt(type);
  TQYNam* table = second ? (ext ? ext->nm2 : nullptr) : type->nms;
  if (QYNME* e = Get(table, name)) {
    if (IsClass(type)) foundClass = type;
    return e;
  }
  return ext ? wyxFindI(type, name, foundClass) : nullptr;
}

// Begins at the parent, not at cls. The set starts with cls so that a circular chain ends: for A
// under B under A, B is searched, then A, whose second insertion fails and is reported.
QYNME* wyxFindI(QYTYP* cls, std::string_view name, QYOPR*& foundClass) {
  std::unordered_set<const QYTYP*> seen{cls};
  for (QYCLD* ext = ClassExt(cls); ext && ext->prd;) {
    QYTYP* anc = ext->prd;
    if (QYNME* e = Get(anc->nms, name)) {
      foundClass = anc;
      return e;
    }
    // This ancestor's own table has been searched, but the chain is not followed above it and no
    // message is given.
    if (InSet(anc->kste, typFOS)) return nullptr;
    QYCLD* next = ClassExt(anc);
    // Reached by an ancestor that is not a class or has no extension, or by one already visited.
    if (!next || !seen.insert(anc).second) {
      char addr[32];
      std::snprintf(addr, sizeof addr, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(ext)));
      ErrBoxWyx("inherited. Внутреннее противоречие wyxFindI при поиске ["_w + std::string(name) + "]" +
                std::string(kWyxBoxEnd) + "v^.prd=" + std::string(PView(anc->nam)) + ": typCLS is " +
                (IsClass(anc) ? "True" : "False") + ", ctr=" + addr);
      return nullptr;
    }
    ext = next;
  }
  return nullptr;
}

// Climbs to the nearest procedure and requires a class as its direct owner. The search then starts
// at the parent, so the class's own declaration of the name is not returned.
QYNME* wyxFindH(std::string_view name, QYOPR* node, QYOPR*& foundClass) {
  QYOPR* pro = node ? node->own : nullptr;
  while (pro && pro->typ != oprPRO) pro = pro->own;
  if (!pro) {
    WarnBoxWyx("Оператор не в методе для поиска inherited-объявления"_w);
    return nullptr;
  }
  if (!IsClass(pro->own)) {
    std::string t = "Нет класса для поиска inherited-объявления, o^.typ="_w;
    if (pro->own) t += StrInt(pro->own->typ);
    WarnBoxWyx(t);
    return nullptr;
  }
  auto* cls = As<QYTYP>(pro->own);
  QYCLD* ext = ClassExt(cls);
  // A class without an ancestor is only logged, whereas the misplaced uses above raise a warning
  // box.
  if (!ext || !ext->prd) {
    LogWyx("Warning * wyxFindH. Нет класса-предка для поиска inherited-объявления, ["_w + std::string(PView(cls->nam)) + "]");
    return nullptr;
  }
  return wyxFindI(cls, name, foundClass);
}
