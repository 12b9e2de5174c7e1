// The procedure stack and the static call tree (see proctrace.h).
#include "script/core/proctrace.h"

#include <cstdint>

#include "foundation/cp1251.h"
#include "script/core/nodes.h"
#include "script/core/wyxlog.h"

namespace {

// Keeps a linked stack of the procedures being compiled and, when the program has a trace state
// with a tree, records there who calls whom. Entering a procedure pushes an entry and makes its
// tree object; a call is then hung under the object of the procedure on top, so enters and leaves
// must pair up for calls to land under the right caller. Objects are keyed by the qualified name
// from TraceProcName, the same text a call record stores.
const QYPRO* Pro(const QYOPR* n) { return As<QYPRO>(n); }

// The class name of a method, "" otherwise.
std::string_view ClassOf(const QYOPR* procedure) {
  const QYPRO* p = Pro(procedure);
  return InSet(p->kste, proMET) && p->cls ? PView(As<QYTYP>(p->cls)->nam) : std::string_view();
}

// The tree object of a procedure, made on first use.
TJObjeList* ProcObject(QYTRR* t, const QYOPR* procedure) { return t->trp->GObjek(TraceProcName(procedure)); }

// Folds a null module, a missing program, a missing trace state and a missing tree into one null
// result, so callers need a single test.
QYTRR* CallTree(const QYFRE* m) {
  QYTRR* t = m && m->prg ? m->prg->trac : nullptr;
  return t && t->trp ? t : nullptr;
}

// The length test comes first, so the comparison cannot read past the end of a shorter name.
bool HasPrefix(std::string_view name, std::string_view upPrefix) {
  return name.size() >= upPrefix.size() && SameBufI(name.data(), upPrefix.size(), upPrefix.data(), upPrefix.size());
}

}  // namespace

QYTRR* NewTraceState(QYPRG* p) {
  // Any pointer kept from an earlier call dangles from here on.
  delete p->trac;
  p->trac = new QYTRR;
  Incl(p->trac->ste, btrCallsTree);
  p->trac->trp = std::make_unique<TObjeListSO>("");
  return p->trac;
}

void DoneTrace(QYPRG* p) {
  while (QYPPS* e = p->pps) {
    // The top moves on before the entry is freed, because prv lives inside that entry.
    p->pps = e->prv;
    FreeMemFre(e, sizeof(QYPPS));
  }
  delete p->trac;
  // Cleared because NewTraceState deletes whatever trac points to.
  p->trac = nullptr;
}

std::string TraceProcName(const QYOPR* procedure) {
  std::vector<const QYOPR*> outer;
  // Owners of other kinds are walked through but add nothing to the name.
  for (const QYOPR* o = procedure->own; o; o = o->own)
    if (o->typ == oprPRO) outer.push_back(o);
  // The list runs from the innermost owner outwards, so back() is the outermost procedure; a
  // nested procedure takes its class from there.
  const std::string_view cls = ClassOf(outer.empty() ? procedure : outer.back());
  std::string name(procedure->pam ? PView(procedure->pam->nam) : std::string_view());
  name += '.';
  if (!cls.empty()) name += std::string(cls) + ".";
  for (auto it = outer.rbegin(); it != outer.rend(); ++it) name += std::string(PView(Pro(*it)->nam)) + ".";
  name += PView(Pro(procedure)->nam);
  return name;
}

void TraceEnterProc(QYFRE* m, QYOPR* procedure) {
  QYPRG* p = m->prg;
  if (!p) return;
  // Pushed before the tree is looked for, so ProcStackText works without a call trace.
  auto* e = static_cast<QYPPS*>(GetMemFre(sizeof(QYPPS)));
  e->prv = p->pps;
  e->pro = procedure;
  p->pps = e;
  QYTRR* t = CallTree(m);
  if (!t) return;
  const std::string name = TraceProcName(procedure);
  // Must precede GObjek below, which adds an object and would make the count nonzero.
  if (t->trp->Count() == 0) t->root = name;
  TJObjeList* obj = t->trp->GObjek(name);
  for (const QYTHI& h : t->SH) {
    if (HasPrefix(name, h.sha)) {
      obj->SValueL("x", true);
      break;
    }
  }
  // The node's address stays in memory: a writer of the tree must not show it.
  if (InSet(p->fpr, fprDocs)) obj->SValueA("h", reinterpret_cast<std::uintptr_t>(procedure));
}

void TraceLeaveProc(QYFRE* m) {
  QYPRG* p = m->prg;
  if (!p || !p->pps) return;
  QYPPS* e = p->pps;
  p->pps = e->prv;
  FreeMemFre(e, sizeof(QYPPS));
}

void CallTraceProc(QYOPR* called, QYOPR* call) {
  QYTRR* t = CallTree(called->pam);
  if (!t) return;
  const std::string calledName = TraceProcName(called);
  TJObjeList* from = nullptr;
  if (const QYPPS* top = called->pam->prg->pps) {
    from = ProcObject(t, top->pro);
  } else {
    // With an empty stack the caller is sought among the call's owners: ordinary conditionals are
    // passed over until one flagged ifsInit turns up.
    for (const QYOPR* o = call; o && !from; o = o->own) {
      if (o->typ != oprIFU || !InSet(As<QYIFU>(o)->kste, ifsInit)) continue;
      const bool fin = InSet(As<QYIFU>(o)->kste, ifsELSC);
      const QYFRE* owner = o->pam ? o->pam : called->pam;
      from = t->trp->GObjek(std::string(PView(owner->nam)) + (fin ? ".FINALIZATION" : ".INITIALIZATION"));
    }
    if (!from) {
      LogWyx("Error * CallTraceProc. [" + calledName + "] вызвана из ниоткуда ?"_w);
      // The call is kept directly under the tree instead of being lost.
      from = t->trp.get();
    }
  }
  // The count before adding is the next free number: the fourth call gets "003", the 1001st
  // "1000".
  from->GObjek(StrInt64W(-3, from->Count()))->SValue("call", calledName);
}

std::string ProcStackText(const QYPRG* p, std::int32_t n) {
  std::string text;
  std::int32_t shown = 0;
  for (const QYPPS* e = p->pps; e; e = e->prv) {
    // Tested while an entry is still waiting, so a stack of exactly n entries gets no "...".
    if (n > 0 && shown == n) return text + "...";
    if (shown++) text += '.';
    const std::string_view cls = ClassOf(e->pro);
    text += "[" + (cls.empty() ? std::string() : std::string(cls) + ".") + std::string(PView(Pro(e->pro)->nam)) + "]";
  }
  return text;
}

const QYTSC* FindTSC(const QYPRG* p, std::string_view name, bool& enter, bool& third) {
  if (!p->trac) return nullptr;
  for (const QYTSC& c : p->trac->CS) {
    if (c.pin == name || c.pou == name || (!c.pyr.empty() && c.pyr == name)) {
      // A third procedure also reports enter as true; when null is returned, neither flag is
      // touched.
      third = c.pin != name && c.pou != name;
      enter = c.pin == name || third;
      return &c;
    }
  }
  return nullptr;
}
