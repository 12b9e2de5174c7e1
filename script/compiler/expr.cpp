// The expression compiler (see expr.h).
#include "script/compiler/expr.h"

#include <chrono>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/links.h"
#include "script/core/proctrace.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/parser/genfisa.h"
#include "script/parser/genvel.h"
#include "script/parser/keyname.h"
#include "script/parser/lookup.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

// Record expressions that name record expressions are put in place one inside
// the other at most this deep: each takes a deep stack frame of the binding.
constexpr int kRecordExprChainMax = 32;

// Name kinds of the look-up that the core leaves unnamed.
enum : std::int32_t {
  kTypeQ = 7, kElet = 12, kPrcR = 14, kDTbl = 18, kTypeS = 20, kTPQYS = 22, kStdT = 23, kSelfN = 27,
  kPTFrm = 32, kSysC = 36, kRecGE = 37, kRcoGE = 38, kKnown = 39, kVarSL = 40
};

std::string Str(std::string_view s) { return std::string(s); }
std::string ModName(const QYFRE* m) { return m ? Str(PView(m->nam)) : std::string(); }

// Nil counts as no operand, so callers can pass e->prv directly to tell a prefix mark at the start
// of a list from an infix one.
bool IsOperand(const QYVEL* e) {
  if (!e) return false;
  switch (e->typ) {
    case tyvNAM: case tyvSTR: case tyvSTA: case tyvCNN: case tyvCNH: case tyvCRD: case tyvBLT: case tyvBLF:
    case tyvPNT: case tyvCPC: case tyvCPQ: case tyvSTF:
      return true;
    default: return false;
  }
}

// Elements an address-of or a not-nil test takes along: operands and the
// field and pointer marks between them; the first operator ends the run.
bool TakenAlong(const QYVEL* e) { return IsOperand(e) || e->typ == tyvFLD || e->typ == tyvDTX; }

bool IsType(std::int32_t kind) {
  return kind == PNMT_Type || kind == PNMT_TQYtr || kind == PNMT_SelfT || kind == kSelfN;
}
bool IsStructure(std::int32_t kind) { return kind == kTypeS || kind == PNMT_TQYsr || kind == kTPQYS; }

// ---- list surgery: first is the variable that holds the list's first element

void Unlink(QYVEL*& first, QYVEL* e) {
  // With no predecessor e is the head, so the caller's list variable has to move on. Only the
  // sibling links of e are cleared; its own sub-list goes with it.
  if (e->prv) e->prv->nxt = e->nxt;
  else first = e->nxt;
  if (e->nxt) e->nxt->prv = e->prv;
  e->prv = e->nxt = nullptr;
}

// The list head never changes here because at stays in front. The new element takes over the
// parent of at.
void InsertAfter(QYVEL* at, QYVEL* e) {
  e->top = at->top;
  e->prv = at;
  e->nxt = at->nxt;
  if (at->nxt) at->nxt->prv = e;
  at->nxt = e;
}

// Moves the run from..to (to nil: to the end) of the list under parent.
void MoveUnder(QYVEL*& first, QYVEL* from, QYVEL* to, QYVEL* parent) {
  // Both neighbours are read before anything is relinked, because the run's own links are cut
  // below.
  QYVEL* after = to ? to->nxt : nullptr;
  QYVEL* before = from->prv;
  if (before) before->nxt = after;
  else first = after;
  if (after) after->prv = before;
  from->prv = nullptr;
  QYVEL* last = from;
  // Each element of the run gets the new parent; with to nil the loop runs to the end and last is
  // the final element.
  for (QYVEL* x = from; x; x = x->nxt) {
    x->top = parent;
    last = x;
    if (x == to) break;
  }
  last->nxt = nullptr;
  // The parent's former sub-list is replaced, not extended.
  parent->bot = from;
}

// Appends the chain that starts at run to the list head..tail.
void AppendRun(QYVEL*& head, QYVEL*& tail, QYVEL* run) {
  if (!run) return;
  // The run may be a single element or a whole chain; tail is moved to its real end afterwards so
  // that the next append lands behind it. An empty run changes nothing.
  run->prv = tail;
  if (tail) tail->nxt = run;
  else head = run;
  tail = run;
  while (tail->nxt) tail = tail->nxt;
}

// Makes the list from head the sub-list of parent.
void Adopt(QYVEL* parent, QYVEL* head) {
  // Only the direct children get a new parent. A nil head leaves the parent with an empty
  // sub-list.
  parent->bot = head;
  for (QYVEL* x = head; x; x = x->nxt) x->top = parent;
}

QYVEL* NewKind(QYFRE* m, QYTYV kind) {
  QYVEL* e = NewVEL(m);
  e->typ = kind;
  return e;
}

// A new text for an element: it no longer stands at a place of the module text.
void Retext(QYVEL* e, PSTR text) {
  SetVELText(e, text);
  e->oif = -1;
}

// Compiles one expression of a node into its text.
class VelC {
 public:
  // One object serves one expression: the success flag, the nesting counters and skip_ belong to a
  // single run.
  VelC(QYFRE* m, QYOPR* node, std::uint32_t flags) : m_(m), node_(node), flags_(flags) {}

  bool Run(QYVEL*& list) {
    QYVCX ctx;
    // The record of the declaration matters just when its value starts with a group; otherwise
    // init_ stays empty.
    if ((flags_ & vcfRecInit) && list && list->typ == tyvCPC) InitRecord();
    List(list, ctx, 0);
    return ok_;
  }

 private:
  // Records the failure without stopping the walk, so one run can report several errors.
  void Fail(std::string_view text) {
    VelErr(m_, node_, text);
    ok_ = false;
  }

  // Flag bit 0: a declaration of a record type initialised by a group.
  void InitRecord() {
    if (!node_ || node_->typ != oprDEC) return;
    auto* d = As<QYDEC>(node_);
    // A declaration with a standard type has no fields to look up, so init_ is left empty. A class
    // is excluded below for the same purpose.
    if (!d->tps || d->fbt) return;
    QYFRE* in = m_;
    QYNME* t = nullptr;
    bool top;
    t = wyxFindO(in, PView(d->tps), node_, top, false);
    if (t && IsType(t->typ) && t->adx) {
      auto* type = static_cast<QYTYP*>(t->adx);
      if (!InSet(type->kste, typCLS)) init_.rec = type;
    }
  }

  // depth: the groups around the list and the record expressions put in
  // place of names on the way, as deep as the parser lets groups nest.
  void List(QYVEL*& first, QYVCX ctx, int depth) {
    // Bounds the recursion before any element is touched; a list nested deeper is reported and
    // left as it stands.
    if (depth > kWyxMaxParen) {
      Fail("слишком глубокая вложенность скобок"_w);
      return;
    }
    // The head is passed by reference since a rewrite may put another element in its place.
    // Element returns the last element it dealt with, so a rewrite that swallowed its neighbours
    // is not walked twice.
    for (QYVEL* e = first; e;) {
      e = Element(first, e, ctx, depth);
      if (!e) break;
      e = e->nxt;
    }
  }

  // Handles e (which rewrites may replace); gives the element the walk goes on after.
  QYVEL* Element(QYVEL*& first, QYVEL* e, QYVCX& ctx, int depth) {
    // The context lives through names, field and pointer marks and groups. In a.b the record of a
    // is still there when b is bound; in a+b the operator drops it, so b is looked up in the
    // ordinary way.
    const bool keep = e->typ == tyvNAM || e->typ == tyvPNT || e->typ == tyvFLD || e->typ == tyvCPC ||
                      e->typ == tyvCPQ;
    if (!keep) ctx = QYVCX{};
    switch (e->typ) {
      case tyvNAM: e = Name(first, e, ctx, depth); break;
      case tyvSTR:
        if (!InCns(m_, node_, e, ctx)) ok_ = false;
        break;
      case tyvBLT:
        // Directly before a group this element is a type name, not a constant, so it becomes a
        // name that already has its type.
        if (e->nxt && e->nxt->typ == tyvCPC) {
          e->typ = tyvNAM;
          e->fbt = fbtTime;
          Incl(e->ste, velTPR);
        }
        break;
      case tyvADD: case tyvSUB: e = Increment(first, e); break;
      case tyvDCC:
        // In an initialiser the mark after a field name becomes tyvODT, and the next tyvZAP of the
        // same list becomes tyvDTZ. For (A:1,B:2) the comma after 1 changes, and when the walk
        // reaches it the context returns to the record, so B is bound as a field.
        if (flags_ & vcfRecInit) {
          e->typ = tyvODT;
          for (QYVEL* c = e->nxt; c; c = c->nxt)
            if (c->typ == tyvZAP) {
              c->typ = tyvDTZ;
              break;
            }
        }
        break;
      case tyvZAP:
        if (flags_ & vcfRecInit) ctx = init_;
        break;
      case tyvDTZ:
        if (flags_ & vcfRecInit) ctx = init_;
        break;
      case tyvMOD: e = Dollar(first, e, ctx, depth); break;
      case tyvNEQ: e = CharCode(first, e); break;
      case tyvFLD: e = AddressOf(first, e, depth); break;
      case tyvDTP:
        // With no operand in front the mark stands for inherited; AfterInherited recognises it by
        // the code 9.
        if (!IsOperand(e->prv)) {
          e->typ = tyvSTF;
          e->tst = 9;
        }
        break;
      case tyvNOA: e = WholeNot(first, e); break;
      case tyv133:
        if (!e->prv) Fail("PROFILER спереди, модуль ["_w + ModName(m_) + "]");
        else if (e->prv->typ != tyvNAM) Fail("PROFILER не после имени, модуль ["_w + ModName(m_) + "]");
        else {
          // The mark leaves the expression, and its predecessor is returned so that the walk goes
          // on with whatever followed the mark.
          QYVEL* p = e->prv;
          Unlink(first, e);
          return p;
        }
        break;
      case tyvQRT: e = NotNil(first, e); break;
      case tyv140: e = FillChar(first, e); break;
      case tyvFIS: e = FisElement(first, e); break;
      case tyvCPQ:
        if (e->lsd) e = LoopRecord(first, e);
        break;
      default: break;
    }
    if (!e) return nullptr;
    // Rewrites that build a standard function compile its group themselves, and skip_ names a
    // group already handled or not to be bound; going into either again would rewrite it twice.
    if (e->bot && e->typ != tyvSTF && e != skip_) {
      // a group starts from a fresh context; after it the context goes on
      QYVCX sub = (flags_ & vcfRecInit) && e->typ == tyvCPC && !e->prv ? init_ : QYVCX{};
      List(e->bot, sub, depth + 1);
      // The arguments are matched after the group was compiled, so the parameters see rewritten
      // elements.
      if (e->typ == tyvCPC && e->prv && e->prv->typ == tyvNAM) Arguments(e->prv, e);
    }
    return e;
  }

  // ---- names

  // A look-up, its time and count added to the program's statistics.
  template <class F> QYNME* Timed(F find) {
    // A steady clock is used, so a change of the system time cannot distort the sum. A module
    // without a program is looked up all the same but not counted.
    const auto t0 = std::chrono::steady_clock::now();
    QYNME* found = find();
    if (QYPRG* p = m_->prg) {
      p->zcuFindCV += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
      ++p->cntFindCV;
    }
    return found;
  }

  // Accepts both forms: the parser's tyvINH and the mark that Element turned into a standard
  // function with code 9.
  static bool AfterInherited(const QYVEL* e) {
    const QYVEL* p = e->prv;
    return p && ((p->typ == tyvSTF && p->tst == 9) || p->typ == tyvINH);
  }

  QYVEL* Name(QYVEL*& first, QYVEL* e, QYVCX& ctx, int depth) {
    // The depth is checked here as well because Name and Replace call each other without passing
    // through List.
    if (depth > kWyxMaxParen) {
      Fail("слишком глубокая вложенность скобок"_w);
      return e;
    }
    depth_ = depth;
    const std::string name = Str(VText(e));
    const std::string up = UpStr(name);
    const bool call = e->nxt && e->nxt->typ == tyvCPC;
    // 1. pseudo-functions
    if (!e->prv && call) {
      // The pseudo-functions count only at the start of a list and before a group. str, KEY and
      // FISA must be spelled exactly so; the names compared through up match in any case.
      if (name == "str") {
        for (QYVEL* c = e->nxt->bot; c; c = c->nxt)
          if (c->typ == tyvDCC) c->typ = tyvODT;
        return e;
      }
      if (name == "KEY") return KeyGroup(first, e);
      if (name == "FISA") return Fisa(first, e, ctx, depth);
      if (up == "REGXLSPROC") InifArg(e, 3, false, depth);
      if (up == "WRITE_TO_TEXT2_HEAD" || up == "READ_FROM_TEXT2" || up == "TEXT_IMPORT_DIALOG2" ||
          up == "ACCESS_TO_TEXT2_HEAD")
        InifArg(e, 2, true, depth), InifArg(e, 1, false, depth);
      // This covers the plain call; the same routines called as methods have something before them
      // and are handled in Procedure.
      if (up == "ADDRECORDTOOBJECT" || up == "GETRECORDFROMOBJECT") InifArg(e, 2, true, depth);
    }
    if (call && (up == "CLASSITEMNAME")) return ClassItemName(first, e, ctx, depth);
    if (call && (up == "SICLASS" || up == "BZ_SICLASS")) {
      // An empty cast has nothing to bind, so the group is marked as skipped and the walk
      // continues after it.
      if (!e->nxt->bot) {
        Fail("SIClass: приведение типа от пустоты ?!"_w);
        skip_ = e->nxt;
        return e->nxt;
      }
      // The new text no longer matches this branch, so the second call goes on to the ordinary
      // look-up.
      Retext(e, BslStr(m_, "BZWous"));
      return Name(first, e, ctx, depth);
    }
    // The group is compiled and extended there; the name EquRecs itself is still bound by the
    // steps below.
    if (call && up == "EQURECS") EquRecs(e, depth);
    // 2. a standard type already
    if (e->fbt) return e;
    QYNME* found = nullptr;
    QYFRE* owner = m_;
    // 3. the enumeration and record contexts
    if (ctx.enu) {
      // An item of the enumeration is tried first. The context is used up either way, and a name
      // that is no item falls through to the general look-up.
      auto* enu = As<QYENU>(ctx.enu);
      if (enu->nme) found = enu->nme->GetName(up);
      ctx.enu = nullptr;
      if (found) {
        Bind(e, found, enu->pam);
        ctx = QYVCX{};
        return e;
      }
    }
    // After a record the name must be one of its members; bit 2 of flg switches this off.
    if (ctx.rec && !(ctx.flg & 2)) return Member(first, e, ctx, name, up);
    // 4. qualified names, inherited, anywhere
    const bool inh = AfterInherited(e);
    bool viaUsed = false;
    // A name qualified by a module is searched in that module alone: mds is a used module, mdu
    // with velUSM the module's own. Either one excludes inherited.
    if (e->mds || (InSet(e->ste, velUSM) && e->mdu)) {
      QYFRE* in = e->mds ? e->mds->sre : e->mdu;
      if (inh) {
        Fail("[" + name + (e->mds ? "] inherited-определение для конкретного модуля ?!"_w
                                  : "] inherited-определение для конкретного (своего) модуля ?!"_w));
        return e;
      }
      if (in) {
        found = Timed([&] { return wyxFindM(in, up, in != m_); });
        owner = in;
      }
    } else if (inh) {
      QYOPR* cls = nullptr;
      found = wyxFindH(up, node_, cls);
      if (cls) owner = cls->pam;
    } else {
      found = Timed([&] {
        bool top;
        return wyxFindO(m_, up, node_, top, false);
      });
      // When the look-up leaves fno set, the name came through that used module, which then counts
      // as its owner.
      if (found && m_->fno) {
        owner = m_->fno->sre;
        viaUsed = true;
      }
    }
    if (found) {
      // The module of the declaration itself wins over the module the name was reached through. A
      // foreign owner is then linked to this module.
      if (QYFRE* own = NodeModule(found)) owner = own;
      if (owner && owner != m_) LipsNME(m_, owner, &e->nmd, "CompileVEL", nullptr);
      return Found(first, e, found, owner, ctx, viaUsed);
    }
    return NotFound(first, e, name, up);
  }

  // Just these kinds have a tree node in adx. Others hold different records, such as QYPRA for a
  // parameter or QYVEL for a record expression, and casting those to QYOPR would read wrong
  // memory.
  static QYFRE* NodeModule(const QYNME* n) {
    switch (n->typ) {
      case PNMT_Const: case PNMT_Type: case PNMT_TQYtr: case PNMT_TPQY: case PNMT_Var: case kTypeQ:
      case PNMT_Proc: case PNMT_Enum: case PNMT_Bits: case kTypeS: case PNMT_TQYsr: case kTPQYS: case PNMT_Prop:
        return n->adx ? static_cast<QYOPR*>(n->adx)->pam : nullptr;
      default: return nullptr;
    }
  }

  void Bind(QYVEL* e, QYNME* n, QYFRE* owner) {
    // The name is always the new one, but an owner that is already set is kept.
    e->nmd = n;
    if (!e->nmo) e->nmo = owner;
  }

  QYVEL* Member(QYVEL*& first, QYVEL* e, QYVCX& ctx, const std::string& name, const std::string& up) {
    (void)first;
    QYOPR* cls = nullptr;
    QYTYP* rec = ctx.rec;
    QYNME* found = wyxFindT(rec, false, cls, up);
    // In an initialiser a program-wide name is tried when the record has no such member. The
    // second record comes last, and rec then changes with it so that the owner below is right.
    if (!found && (flags_ & vcfRecInit)) found = FindPrgName(m_->prg, up);
    if (!found && ctx.rec2) found = wyxFindT(rec = ctx.rec2, false, cls, up);
    if (!found) {
      LogWyx("Error. Не найдено поле ["_w + name + "] структуры ["_w + ModName(ctx.rec->pam) + "." +
             Str(PView(ctx.rec->nam)) + "]");
      ok_ = false;
      ctx = QYVCX{};
      return e;
    }
    if (AfterInherited(e))
      ErrBoxWyx("[" + name + "] inherited-определение в ["_w + Str(PView(rec->nam)) + "] ?!", ModName(m_));
    // cls is set when the member was found in a class other than through rec itself; its module is
    // the one to link.
    QYOPR* where = cls ? cls : rec;
    if (where->pam && where->pam != m_) LipsCLS(m_, where, BslStr(m_, up), "CompileVEL", found);
    // The old context is done with; Found sets a new one from the member's own type, which is how
    // a.b.c goes on step by step.
    ctx = QYVCX{};
    return Found(first, e, found, where->pam, ctx, false, true);
  }

  // 6. a found name, by its kind
  QYVEL* Found(QYVEL*& first, QYVEL* e, QYNME* n, QYFRE* owner, QYVCX& ctx, bool viaUsed, bool member = false) {
    Bind(e, n, owner);
    const std::string name = Str(VText(e));
    // A procedure is left out because Procedure compiles it itself and reports a failure.
    if (n->typ != PNMT_Proc) CompileNameX(n);
    if (e->mds) ++e->mds->qus;
    // Each kind below starts from an empty context and sets what the next name may need.
    ctx = QYVCX{};
    switch (n->typ) {
      case PNMT_Param: {
        auto* a = static_cast<QYPRA*>(n->adx);
        if (!a || !a->pro) {
          const std::string t = "Параметр ["_w + name + "] без процедуры ?!"_w;
          LogWyx(t);
          ErrBoxWyx(t, ModName(m_));
          ok_ = false;
          return e;
        }
        e->pro = a->pro;
        TypeContext(ctx, a->anm, a->abt, a->fbt, "pr^.abt=NIL [", name);
        return e;
      }
      case PNMT_Const: {
        auto* d = static_cast<QYDEC*>(n->adx);
        if (!e->nmo && d) e->nmo = d->pam;
        // a DOUS group after a constant of its kind stands in its place
        QYVEL* g = e->nxt;
        // A constant followed by a group that begins with DOUS is replaced by the rest of that
        // group: C(DOUS,5) becomes 5. Any other group leaves the constant as it is.
        if (!d || !InDec(d->kste, decCNS) || !g || g->typ != tyvCPC || !g->bot || g->bot->typ != tyvNAM ||
            UpStr(VText(g->bot)) != "DOUS")
          return e;
        QYVEL* content = g->bot->nxt;
        if (content && content->typ == tyvZAP) content = content->nxt;
        Unlink(first, g);
        if (!content) return e;
        // The new run must not point back to DOUS and its comma, which stay behind in the dropped
        // group.
        content->prv = nullptr;
        return Replace(first, e, content, ctx, 0);
      }
      case PNMT_Type: case PNMT_TQYtr: case PNMT_SelfT: case kSelfN:
        if (!n->adx) return e;
        // After a tyvMOD and with nothing but a comma behind it the type stands for its
        // descriptor. Otherwise it gives the record for the member that follows.
        if (e->prv && e->prv->typ == tyvMOD && (!e->nxt || e->nxt->typ == tyvZAP)) return StructFisa(first, e, n, ctx);
        ctx.rec = static_cast<QYTYP*>(n->adx);
        return e;
      case kVarSL: {
        // Climbs to the nearest loop but not beyond the procedure, so a loop around a nested
        // procedure is not taken.
        QYOPR* loop = node_;
        while (loop && loop->typ != oprFOR && loop->typ != oprPRO) loop = loop->own;
        if (!loop || loop->typ != oprFOR || !As<QYFOR>(loop)->fvr) {
          ErrBoxWyx("ошибка ..."_w, ModName(m_));
          ok_ = false;
          return e;
        }
        Retext(e, As<QYFOR>(loop)->fvr);
        return e;
      }
      case PNMT_Var: case kTypeQ: {
        auto* d = static_cast<QYDEC*>(n->adx);
        if (n->typ == PNMT_Var) {
          Incl(e->ste, velPDC);
          // velPRR is for a variable named directly; a field reached through a record does not get
          // it.
          if (!member && d && InDec(d->kste, decPRR)) Incl(e->ste, velPRR);
        }
        if (d) TypeContext(ctx, d->anm, d->abt, d->fbt, "dc^.abt=NIL [", name);
        return e;
      }
      case PNMT_Proc: return Procedure(first, e, n, ctx, viaUsed);
      case kPrcR: case PNMT_SelfP: {
        auto* p = static_cast<QYPRO*>(n->adx);
        if (p) {
          TypeContext(ctx, p->anm, p->abt, p->fbr, "pp^.abt=NIL [", name);
          if (n->typ == PNMT_SelfP && m_->prg && m_->prg->trac) CallTraceProc(p, node_);
        }
        return e;
      }
      case PNMT_Enum: ctx.enu = static_cast<QYOPR*>(n->adx); return e;
      case PNMT_UseM: {
        auto* u = static_cast<QYUSM*>(n->adx);
        // The name after the module's point is marked as belonging to a module.
        if (e->nxt && e->nxt->typ == tyvFLD && e->nxt->nxt) Incl(e->nxt->nxt->ste, velUMP);
        if (u && u->sre) {
          // The printed module name gets a suffix unless frcEXTU marks the module.
          std::string t = Str(PView(u->sre->nam));
          if (!InSet(u->sre->frc, frcEXTU)) t += "?auto";
          Retext(e, BsoStr(m_, t));
        }
        return e;
      }
      case kDTbl:
        Incl(e->ste, velPDC);
        if (flags_ & vcfDataSrc) Retext(e, BslStr(m_, "FSrcd"));
        return e;
      case PNMT_DAli:
        // Both cases warn without failing the expression.
        if (!(flags_ & vcfDataAlias)) VelWarn(m_, "почему-то встретился ["_w + name + "] типа PNMT_DAli"_w);
        else if (!n->adx || !static_cast<const QYDDA*>(n->adx)->ccn)
          VelWarn(m_, "PNMT_DAli ["_w + name + "] без ссылки на декларацию константы совместимости"_w);
        return e;
      case kTypeS: case PNMT_TQYsr: case kTPQYS:
        // The structure becomes the record context, and bit 1 of flg notes that it came from a
        // structure kind.
        if (n->adx) {
          ctx.rec = static_cast<QYTYP*>(n->adx);
          ctx.flg |= 1;
        }
        return e;
      case PNMT_Prop: {
        auto* p = static_cast<QYPOC*>(n->adx);
        if (p && !p->ktyp && p->tpr) p = p->tpr;  // a redeclaration: the property it redeclares has the type
        if (p) TypeContext(ctx, p->anm, p->abt, p->fbt, "po^.abt=NIL [", name);
        return e;
      }
      case kRecGE: case kRcoGE: {
        auto* expr = static_cast<const QYVEL*>(n->adx);
        if (n->typ == kRcoGE)
          LogWyx(".. coRecord [" + name + "] line " + StrInt(node_ ? node_->inl : 0) + " заменить на Record ..."_w);
        if (!expr) return e;
        // A record expression can begin with the name of another, or of itself; this limit ends
        // such a chain before the stack runs out.
        if (chain_ >= kRecordExprChainMax) {
          Fail("цепочка подстановок выражений записей длиннее "_w + StrInt(kRecordExprChainMax) + " [" + name + "]");
          return e;
        }
        ++chain_;
        // A copy is put in place because the definition serves every use and binding rewrites the
        // elements. The counter covers just the nested replacement and drops again after it.
        e = Replace(first, e, CopyVELs(m_, expr), ctx, depth_ + 1);
        --chain_;
        return e;
      }
      case kPTFrm:
        if (e->nxt && e->nxt->typ == tyvFLD && e->nxt->nxt) Incl(e->nxt->nxt->ste, velUMP);
        return e;
      case PNMT_Bits: case kElet: case kSysC: case kKnown: case PNMT_TPQY: case PNMT_Label: return e;
      case kStdT:
        if (e->nxt && e->nxt->typ == tyvCPC) {
          std::int32_t len = 0;
          e->fbt = StdTypCode(name, len);
          if (e->fbt != fbtLStr) LogWyx("PNMT_StdT: s=[" + name + "] in " + ModName(m_));
        }
        return e;
      default:
        // An unknown kind is an error that names the procedures being compiled, so the place can
        // be found.
        Fail("[" + name + "] t^.nmd^.typ=" + StrInt(n->typ) + " не реализовано, модуль ["_w + ModName(m_) + "], " +
             (m_->prg ? ProcStackText(m_->prg, 5) : std::string()));
        return e;
    }
  }

  // e takes the place of the run's first element (its content and sub-list,
  // its links kept), the rest of the run follows e; a name is bound anew.
  QYVEL* Replace(QYVEL*& first, QYVEL* e, QYVEL* run, QYVCX& ctx, int depth) {
    // e itself is kept and only its content changes, because callers and neighbours hold pointers
    // to it. With x+1 put for e in e*2, e turns into x and +1 is linked between it and *2.
    QYVEL* after = e->nxt;
    QYVEL* rest = run->nxt;
    CopyVEL(run, e);
    e->oif = run->oif;
    // The sub-list now hangs under e, so the parent links of its elements must change too.
    Adopt(e, run->bot);
    e->nxt = rest;
    QYVEL* last = e;
    for (QYVEL* x = rest; x; x = x->nxt) {
      x->top = e->top;
      last = x;
    }
    if (rest) rest->prv = e;
    last->nxt = after;
    if (after) after->prv = last;
    if (e->typ != tyvNAM) return e;
    // Dropping the copied binding makes Name bind the new text from this module's point of view.
    // The rest of the run is reached by the caller's own walk.
    e->nmd = nullptr;
    return Name(first, e, ctx, depth);
  }

  // The record or enumeration context a named type gives, following declared
  // type aliases (at most kTypeNameChainMax of them); a date or time base type gives
  // its record type.
  void TypeContext(QYVCX& ctx, QYNME* tn, QYOPR* type, std::uint8_t fbt, const char* missing, const std::string& name) {
    // For a type declared as another type the loop takes over name, node and standard type from
    // each declaration in turn. The limit also ends declarations that name each other in a circle.
    for (int i = 0; tn && tn->typ == kTypeQ; ++i) {
      auto* d = static_cast<QYDEC*>(tn->adx);
      if (!d || i >= kTypeNameChainMax) {
        VelWarn(m_, std::string(missing) + name + "]");
        return;
      }
      tn = d->anm;
      type = d->abt;
      fbt = d->fbt;
    }
    if (tn) {
      if (!type) {
        VelWarn(m_, std::string(missing) + name + "]");
        return;
      }
      // An enumeration makes the next name an item, a type node makes it a member.
      if (tn->typ == PNMT_Enum) ctx.enu = type;
      else if (type->typ == oprTYP) ctx.rec = As<QYTYP>(type);
      if (IsStructure(tn->typ)) ctx.flg |= 1;
      return;
    }
    if (fbt == fbtDate || fbt == fbtTime)
      if (QYOPR* t = FindBzType(m_, node_, fbt)) ctx.rec = As<QYTYP>(t);
  }

  QYVEL* Procedure(QYVEL*& first, QYVEL* e, QYNME* n, QYVCX& ctx, bool viaUsed) {
    (void)first;
    auto* p = static_cast<QYPRO*>(n->adx);
    if (!p) return e;
    // Such a procedure is only registered with the module; it is not compiled here and gives no
    // context.
    if (InSet(p->kste, proAVL)) {
      AddAVL(m_, p);
      return e;
    }
    const std::string name = Str(PView(p->nam));
    QYTRR* trace = m_->prg ? m_->prg->trac : nullptr;
    if (trace && UpStr(name).starts_with("CTHREAD") && e->nxt && e->nxt->typ == tyvCPC) {
      LogWyx("+!+ " + ModName(m_) + " вызов "_w + name + " ...");
      for (QYVEL* a = e->nxt->bot; a; a = a->nxt) {
        // Plain names among the arguments that turn out to be procedures are marked as thread
        // functions; anything else in the group is passed over.
        if (a->typ != tyvNAM) continue;
        bool top;
        QYNME* f = wyxFindO(m_, VText(a), node_, top, false);
        if (f && f->typ == PNMT_Proc && f->adx) {
          auto* t = static_cast<QYPRO*>(f->adx);
          Incl(t->kste, proTHR);
          LogWyx("+++ " + ModName(m_) + " функция потока "_w + Str(PView(t->nam)));
        }
      }
    }
    const std::string upName = UpStr(name);
    if (e->prv && e->nxt && e->nxt->typ == tyvCPC && InSet(p->kste, proMET) && p->pam &&
        UpStr(PView(p->pam->nam)) == "RJBS" && (upName == "ADDRECORDTOOBJECT" || upName == "GETRECORDFROMOBJECT"))
      InifArg(e, 2, true, depth_);
    if (e->mds && e->mds->sre && UpStr(PView(e->mds->sre->nam)) == "VISIR" && upName == "GETFIELDLBLK")
      ErrBoxWyx("Встретился вызов процедуры VISIR.GetFieldLBLK ..."_w, ModName(m_));
    // The called procedure is compiled before the call is accepted, so its error also fails this
    // expression.
    if (!CompileOprOnce(p)) {
      Fail("CompilePro (" + name + ") из модуля ["_w + ModName(p->pam) + "], модуль ["_w + ModName(m_) + "]");
    } else if (p->typ != oprPRT && viaUsed && !e->mds) {
      // Notes the used module an unqualified name came through; a name with its own qualifier does
      // not need it.
      e->mdp = m_->fno;
    }
    if (trace) CallTraceProc(p, node_);
    // The result type gives the context, so a member may follow the call: the group keeps the
    // context.
    TypeContext(ctx, p->anm, p->abt, p->fbr, "pp^.abt=NIL [", Str(VText(e)));
    return e;
  }

  // 7. a name found nowhere
  QYVEL* NotFound(QYVEL*& first, QYVEL* e, const std::string& name, const std::string& up) {
    std::int32_t len = 0;
    // Standard type names are tried only after the look-up failed, so a declaration of the same
    // name takes precedence.
    const std::uint8_t std = StdTypCode(name, len);
    const bool group = e->nxt && e->nxt->typ == tyvCPC;
    // 5. standard types and casts
    if (std && !e->prv && !e->nxt) {
      e->fbt = std;
      e->zsv = len;
      return e;
    }
    if (group) {
      // The spelling decides: z and Z are both taken, but HG, LW and zS only in exactly this form.
      std::int32_t code = 0;
      if (name == "Z" || name == "z") code = 5;
      else if (name == "HG") code = 10;
      else if (name == "LW") code = 11;
      else if (name == "zS") code = 14;
      if (code) return Cast(first, e, code, name);
      if (std) {
        e->fbt = std;
        e->zsv = len;
        // A standard type before a group is a cast, marked by velTPR; the group stays in the list
        // and the walk compiles it.
        Incl(e->ste, velTPR);
        return e;
      }
    }
    // From here on the name counts as an error, unless one of the rewrites below sets ok_ again.
    ok_ = false;
    if ((flags_ & vcfPrograms) && up == "PROGRAMS" && !e->prv && !e->nxt) {
      e->typ = tyvSTF;
      e->tst = 15;
      return e;
    }
    if ((up == "PASSIV" || up == "AKTIV") && !e->prv && FormMethod()) return AktivInForm(e, up == "AKTIV");
    if (up == "EVENT" && !e->prv && FormMethod()) return Event(e);
    if (up == "PROJWYX_" && m_->prg && e->nxt && e->nxt->typ == tyvNAM) {
      const bool images = UpStr(VText(e->nxt)) == "SYSTEMIMAGES";
      // The second name is consumed: the pair becomes one string with a path text of the program,
      // dmg after SYSTEMIMAGES and dpr otherwise.
      Unlink(first, e->nxt);
      e->typ = tyvSTR;
      Retext(e, images ? m_->prg->dmg : m_->prg->dpr);
      ok_ = true;
      return e;
    }
    if (up == UpStr(PView(m_->nam))) {
      Fail("Свой модуль ["_w + name + "] требуется отделять знаком [`]"_w);
      return e;
    }
    const std::string stack = m_->prg ? ProcStackText(m_->prg, 5) : std::string();
    // A qualified name is reported with the module it was searched in, so the message shows where
    // it was expected.
    QYFRE* in = e->mds ? e->mds->sre : (InSet(e->ste, velUSM) ? e->mdu : nullptr);
    if (in)
      Fail("Не найдено имя ["_w + name + "] в среде ["_w + ModName(in) + "], модуль ["_w + ModName(m_) + "], процедура "_w +
           stack);
    else
      Fail("Не найдено имя ["_w + name + "], модуль ["_w + ModName(m_) + "], процедура "_w + stack);
    return e;
  }

  // «$Structure»: the structure's descriptor declarations, named "ff" + structure.
  QYVEL* StructFisa(QYVEL*& first, QYVEL* e, QYNME* n, QYVCX& ctx) {
    // The descriptor must exist before the look-up below can find its name; for structure S1 that
    // name is ffS1.
    GenFisaOnce(m_, static_cast<QYOPR*>(n->adx));
    // The mark before the name has done its work and is neutralised instead of unlinked, so no
    // link changes during the walk.
    e->prv->typ = tyvNOP;
    const std::string ff = "ff" + Str(PView(As<QYTYP>(static_cast<QYOPR*>(n->adx))->nam));
    bool top;
    QYNME* f = wyxFindO(m_, ff, node_, top, false);
    if (!f) {
      VelWarn(m_, "Не найдена FISA структуры ["_w + ff.substr(2) + "]");
      ok_ = false;
      return e;
    }
    Retext(e, BsoStr(m_, ff));
    ctx = QYVCX{};
    return Found(first, e, f, NodeModule(f) ? NodeModule(f) : m_, ctx, false);
  }

  // tyvFIS: "ff" + a structure's name, its descriptor declarations made once.
  QYVEL* FisElement(QYVEL*& first, QYVEL* e) {
    const std::string text(VText(e));
    // The element's text carries the two-letter prefix, so ffS1 is looked up first as S1 and, once
    // generated, as ffS1.
    const std::string name = text.size() > 2 ? text.substr(2) : std::string();
    bool top;
    QYNME* s = wyxFindO(m_, name, node_, top, false);
    if (!s) {
      LogWyx("Warning.tyvFIS. Не найдена структура ["_w + name + "]");
      ok_ = false;
      return e;
    }
    if (!(IsType(s->typ) || IsStructure(s->typ)) || !s->adx) {
      LogWyx("Warning.tyvFIS. Имя ["_w + name + "] принадлежит не структуре"_w);
      ok_ = false;
      return e;
    }
    GenFisaOnce(m_, static_cast<QYOPR*>(s->adx));
    QYNME* f = wyxFindO(m_, "ff" + name, node_, top, false);
    if (!f) {
      LogWyx("Warning.tyvFIS. Не найдена FISA структуры ["_w + name + "]");
      ok_ = false;
      return e;
    }
    // From here the element is an ordinary name and gets bound like one.
    e->typ = tyvNAM;
    QYVCX ctx;
    return Found(first, e, f, NodeModule(f) ? NodeModule(f) : m_, ctx, false);
  }

  // Z(x), HG(x), LW(x), zS(x): a standard function of one identifier.
  QYVEL* Cast(QYVEL*& first, QYVEL* e, std::int32_t code, const std::string& name) {
    QYVEL* group = e->nxt;
    const QYVEL* in = group->bot;
    // Exactly one plain name is allowed, so Z(a) passes while Z(a+b) and Z() fail.
    if (!in || in->nxt || in->typ != tyvNAM) {
      Fail("внутри скобок "_w + name + "() нет единственного идентификатора, а есть ["_w + GroupText(group) + "] типа "_w +
           StrInt(in ? in->typ : 0));
      return e;
    }
    e->typ = tyvSTF;
    e->tst = code;
    MoveUnder(first, group, group, e);
    // The walk does not enter standard functions, so the group is compiled at once.
    List(group->bot, QYVCX{}, 1);
    return e;
  }

  std::string GroupText(const QYVEL* group) const {
    std::string t;
    for (const QYVEL* x = group->bot; x; x = x->nxt) t += VText(x);
    return t;
  }

  // The key-command code of a key group «(ALT+F5)», «(SHIFT+F1)», «(^S)»;
  // false after the error, the group then left unbound.
  bool KeyOf(QYVEL* group, std::int32_t& code) {
    bool ctrl = false, alt = false, shift = false;
    QYVEL* key = nullptr;
    for (QYVEL* x = group->bot; x; x = x->nxt) {
      const std::string t = UpStr(VText(x));
      // ALT or SHIFT counts as a modifier only when a plus follows, and both are passed over. For
      // (ALT+F5) alt is set and F5 becomes the key; a second key in the group is an error.
      if (x->typ == tyvNAM && (t == "ALT" || t == "SHIFT") && x->nxt && x->nxt->typ == tyvADD) {
        (t == "ALT" ? alt : shift) = true;
        x = x->nxt;
      } else if (x->typ == tyvPNT) {
        ctrl = true;
      } else if (!key && (x->typ == tyvNAM || x->typ == tyvCNN || x->typ == tyvBLT || x->typ == tyvBLF)) {
        key = x;
      } else {
        Fail("недопустимый элемент в выражении Event <...> table ..."_w);
        skip_ = group;
        return false;
      }
    }
    if (!key || !KeyNameVEL(m_, key, ctrl, alt, shift)) {
      Fail("ошибка KlaC"_w);
      skip_ = group;  // its names are key names, not to be bound
      return false;
    }
    code = key->tst;
    return true;
  }

  // KEY(ALT+F5): the group becomes the key-command code.
  QYVEL* KeyGroup(QYVEL*& first, QYVEL* e) {
    QYVEL* group = e->nxt;
    std::int32_t code;
    // On failure the group is returned, so the walk goes on behind it with its names unbound.
    if (!KeyOf(group, code)) return group;
    Unlink(first, group);
    e->typ = tyvCNN;
    e->tst = 0;
    // The name itself becomes the number, as decimal text; the group is already out of the list.
    Retext(e, BsoStr(m_, StrInt(code)));
    return e;
  }

  // «EVENT (ALT+F5) TABLE G» in a window's method: the grid G runs that key
  // command as if the key had been pressed in it, «G.DoKeyCommand(code)», a
  // statement before this one, which is hidden.
  QYVEL* Event(QYVEL* e) {
    // The last element is what gets returned, so the walk ends here and does not try to bind TABLE
    // or the grid name.
    QYVEL* last = e;
    while (last->nxt) last = last->nxt;
    QYVEL* group = e->nxt;
    QYVEL* word = group ? group->nxt : nullptr;
    QYVEL* table = word ? word->nxt : nullptr;
    if (!group || group->typ != tyvCPC || !word || word->typ != tyvNAM || UpStr(VText(word)) != "TABLE" || !table ||
        table->typ != tyvNAM || table->nxt) {
      Fail("недопустимый элемент в выражении Event <...> table ..."_w);
      skip_ = e;
      return last;
    }
    std::int32_t code;
    if (!KeyOf(group, code)) {
      skip_ = e;
      return last;
    }
    bool ok = true;
    // A new statement can be placed only next to a node that has a parent; without one nothing is
    // generated.
    if (node_ && node_->own) {
      // The call is built as a statement of its own and compiled in full, so the grid name and
      // DoKeyCommand are bound there and errors show in ok.
      QYOPR* s = ForSMP(m_, node_, nullptr);
      s->inl = node_->inl;
      s->cel = NewVELNam(m_, VText(table));
      QYVEL* call = GvAdd(m_, GvAdd(m_, s->cel, tyvFLD, "."), tyvNAM, "DoKeyCommand");
      GvNext(m_, GvAdd(m_, call, tyvCPC, "("), nullptr, tyvCNN, StrInt(code));
      ok = CompileOpr(m_, s);
      Incl(node_->ste, oprHID);
    }
    ok_ = ok;
    skip_ = e;
    return last;
  }

  // FISA(Structure): the structure's descriptor declarations, named "ff" + structure.
  QYVEL* Fisa(QYVEL*& first, QYVEL* e, QYVCX& ctx, int depth) {
    QYVEL* group = e->nxt;
    const QYVEL* arg = group->bot;
    bool top;
    // The argument must be a single name that leads to a type or structure; anything else leaves s
    // nil and ends in the warning.
    QYNME* s = arg && !arg->nxt && arg->typ == tyvNAM ? wyxFindO(m_, VText(arg), node_, top, false) : nullptr;
    if (!s || !s->adx || !(IsType(s->typ) || IsStructure(s->typ))) {
      LogWyx("Warning.tyvFIS. Не найдена структура ["_w + (arg ? Str(VText(arg)) : std::string()) + "]");
      ok_ = false;
      return e;
    }
    GenFisaOnce(m_, static_cast<QYOPR*>(s->adx));
    // The group goes and the name turns into the descriptor's: FISA(S1) becomes ffS1, which Name
    // then binds.
    Unlink(first, group);
    Retext(e, BsoStr(m_, "ff" + Str(VText(arg))));
    return Name(first, e, ctx, depth);
  }

  // The argument number index (from 1) of the call group after e, nil when
  // the group has fewer.
  static QYVEL* Argument(QYVEL* e, int index) {
    // Steps over index-1 separators at the top level of the group, so commas inside nested
    // brackets do not count. An argument left empty gives nil, just like a missing one.
    QYVEL* a = e->nxt->bot;
    for (int i = 1; a && i < index; ++i) {
      while (a && a->typ != tyvZAP) a = a->nxt;
      a = a ? a->nxt : nullptr;
    }
    return a && a->typ != tyvZAP ? a : nullptr;
  }

  // The structure named by a record's descriptor name «Inif–Name», or by a name.
  QYOPR* Structure(std::string_view name) {
    bool top;
    QYNME* s = wyxFindO(m_, UpStr(name), node_, top, false);
    return s && s->adx && (IsType(s->typ) || IsStructure(s->typ)) ? static_cast<QYOPR*>(s->adx) : nullptr;
  }

  // An argument «Inif–Name» of a text or object routine becomes the address of
  // the structure's descriptor, Addr(ffName), made once; required: a missing
  // argument shows a box.
  void InifArg(QYVEL* e, int index, bool required, int depth) {
    QYVEL* a = Argument(e, index);
    if (!a) {
      if (required)
        ErrBoxWyx("Нет второго параметра в ["_w + Str(VText(e)) + "(" + GroupText(e->nxt) + ")]", ModName(m_));
      return;
    }
    const std::string text(VText(a));
    // The argument must be one name: four letters, the dash byte and at least one more character,
    // hence the minimum of six. Any other argument is left untouched, since the routine may be
    // given a descriptor directly.
    if (a->typ != tyvNAM || (a->nxt && a->nxt->typ != tyvZAP) || text.size() < 6 || UpStr(text.substr(0, 4)) != "INIF" ||
        text[4] != '\x96')
      return;
    const std::string rest = text.substr(5);
    QYOPR* type = Structure(rest);
    if (!type) {
      LogWyx("Warning.tyvFIS. Не найдена структура ["_w + rest + "]");
      ok_ = false;
      return;
    }
    GenFisaOnce(m_, type);
    GenFisaCoTYP(m_, type);
    // The argument element itself becomes the standard function with code 1, the one AddressOf
    // uses, so Inif–S1 turns into Addr(ffS1).
    a->typ = tyvSTF;
    a->tst = 1;
    Retext(a, nullptr);
    QYVEL* group = SubVEL(a, tyvCPC);
    SubVELNam(group, PView(BsoStr(m_, "ff" + Str(PView(As<QYTYP>(type)->nam)))));
    List(group->bot, QYVCX{}, depth + 1);
  }

  // ClassItemName(x): the caption of an enumeration item, CaptsE[x].
  QYVEL* ClassItemName(QYVEL*& first, QYVEL* e, QYVCX& ctx, int depth) {
    QYVEL* group = e->nxt;
    // The group is compiled in this method, so Element must not go into it a second time.
    skip_ = group;
    if (!group->bot) {
      Fail("ClassItemName: приведение типа от пустоты ?!"_w);
      return group;
    }
    List(group->bot, QYVCX{}, depth + 1);
    std::string item;
    // The last name in the group decides, as in a.b, where b has the type that matters.
    for (const QYVEL* x = group->bot; x; x = x->nxt)
      if (x->typ == tyvNAM) item = EnumOf(x);
    // An enumeration szColor has its captions in CaptsColor; the prefix is recognised only in
    // lower case.
    if (item.starts_with("sz")) item.erase(0, 2);
    const std::string capts = "Capts" + item;
    bool top;
    QYNME* f = Timed([&] { return wyxFindO(m_, UpStr(capts), node_, top, false); });
    if (!f) {
      Fail("Не найдено имя Capts-дескриптора ["_w + capts + "]");
      return group;
    }
    // The round group becomes an index group: ClassItemName(x) with x of type szColor turns into
    // CaptsColor[x].
    group->typ = tyvCPQ;
    Retext(e, BsoStr(m_, capts));
    QYFRE* owner = NodeModule(f) ? NodeModule(f) : m_;
    if (owner != m_) LipsNME(m_, owner, &e->nmd, "CompileVEL", nullptr);
    Found(first, e, f, owner, ctx, false);
    return group;
  }

  // The name of the enumeration a bound name is of, else the name's own text.
  static std::string EnumOf(const QYVEL* x) {
    // The type is taken from the declaration of a variable, field or parameter. Without an
    // enumeration there, the text is used, so a type name inside the brackets works too.
    const QYNME* n = x->nmd;
    const QYNME* tn = nullptr;
    if (n && n->adx && (n->typ == PNMT_Var || n->typ == kTypeQ)) tn = static_cast<const QYDEC*>(n->adx)->anm;
    else if (n && n->adx && n->typ == PNMT_Param) tn = static_cast<const QYPRA*>(n->adx)->anm;
    if (tn && tn->typ == PNMT_Enum) {
      const auto* enu = static_cast<const QYENU*>(tn->adx);
      return Str(PView(enu && enu->nam ? enu->nam : tn->nam));
    }
    return Str(VText(x));
  }

  // EquRecs(a, b): compared through the descriptor of a's structure, which
  // becomes the third argument «ffStructure».
  void EquRecs(QYVEL* e, int depth) {
    QYVEL* group = e->nxt;
    skip_ = group;
    QYVEL* a = group->bot;
    if (!a) return;
    // Compiling comes first because the record type is read from the binding of the names.
    List(group->bot, QYVCX{}, depth + 1);
    const QYVEL* last = a;
    // Looks at the first argument only and keeps its last name, so for a.b the type of b counts.
    for (const QYVEL* x = group->bot; x && x->typ != tyvZAP; x = x->nxt)
      if (x->typ == tyvNAM) last = x;
    QYOPR* type = RecordTypeOf(last->nmd);
    if (!type) {
      LogWyx("Warning.tyvFIS. Не найдена структура ["_w + Str(VText(last)) + "]");
      ok_ = false;
      return;
    }
    GenFisaOnce(m_, type);
    QYVEL* tail = group->bot;
    while (tail->nxt) tail = tail->nxt;
    // The descriptor is appended after a comma: EquRecs(a,b) with a of type S1 becomes
    // EquRecs(a,b,ffS1).
    QYVEL* ff = AppVELNam(AppVEL(tail, tyvZAP), PView(BsoStr(m_, "ff" + Str(PView(As<QYTYP>(type)->nam)))));
    bool top;
    QYNME* f = wyxFindO(m_, UpStr(VText(ff)), node_, top, false);
    if (!f) {
      VelWarn(m_, "Не найдена FISA структуры ["_w + Str(VText(ff)).substr(2) + "]");
      ok_ = false;
      return;
    }
    QYVEL* list = group->bot;
    QYVCX none;
    // The group is skipped by the walk, so the new name has to be bound right here.
    Found(list, ff, f, NodeModule(f) ? NodeModule(f) : m_, none, false);
  }

  // The record type of a variable or parameter, nil for anything else.
  static QYOPR* RecordTypeOf(const QYNME* n) {
    QYOPR* t = nullptr;
    if (n && n->adx && n->typ == PNMT_Var) t = static_cast<const QYDEC*>(n->adx)->abt;
    else if (n && n->adx && n->typ == PNMT_Param) t = static_cast<const QYPRA*>(n->adx)->abt;
    // A class is refused: only a plain record has its descriptor compared here.
    return t && t->typ == oprTYP && !InSet(As<QYTYP>(t)->kste, typCLS) ? t : nullptr;
  }

  // The procedure being compiled is a window's method.
  bool FormMethod() const {
    // Looks at the procedure on top of the compile stack, not at the node; with an empty stack the
    // answer is no.
    const QYPRG* p = m_->prg;
    const QYOPR* top = p && p->pps ? p->pps->pro : nullptr;
    return top && (top->typ == oprPRO || top->typ == oprPRT) && InSet(As<QYPRO>(top)->kste, proMEF);
  }

  // «AKTIV A, B» / «PASSIV A, B» in a window's method: each control's Enabled
  // := True / False, as statements before this one, which is hidden.
  QYVEL* AktivInForm(QYVEL* e, bool on) {
    bool ok = true;
    for (QYVEL* x = e->nxt; x; x = x->nxt) {
      if (x->typ == tyvZAP) continue;
      if (x->typ != tyvNAM) {
        LogWyx("Warning * AktivInForm. недопустимый элемент выражения "_w + StrInt(x->typ));
        ok = false;
        // A wrong element fails the expression, but the remaining controls still get their
        // statements.
        continue;
      }
      if (!node_ || !node_->own) continue;
      // Each name gives an assignment of its own, compiled at once: AKTIV A, B yields
      // A.Enabled:=True and B.Enabled:=True.
      QYOPR* mv = ForMOV(m_, node_, BsoStr(m_, VText(x)), nullptr);
      AppVELNam(AppVEL(As<QYMOV>(mv)->vel, tyvFLD), "Enabled");
      mv->cel->typ = on ? tyvBLT : tyvBLF;
      ok = CompileOpr(m_, mv) && ok;
    }
    // The original statement has been replaced by the generated ones and must not appear as well.
    if (node_ && node_->own) Incl(node_->ste, oprHID);
    ok_ = ok;
    skip_ = e;
    QYVEL* last = e;
    while (last->nxt) last = last->nxt;
    return last;
  }

  // ---- rewritten elements

  // «x += v» / «x -= v»: Inc(x,v) / Dec(x,v); the whole list becomes the call.
  QYVEL* Increment(QYVEL*& first, QYVEL* e) {
    // Without an equals sign directly behind it the plus or minus is an ordinary operator.
    if (!e->nxt || e->nxt->typ != tyvEQU) return e;
    const bool add = e->typ == tyvADD;
    if (!e->prv) {
      Fail(add ? "Не определен результат +="_w : "Не определен результат -="_w);
      return e;
    }
    // A target that is a single unqualified name is checked before the rewrite, so the message can
    // say that the result is undefined. A longer target is checked when its parts are bound.
    if (first == e->prv && first->typ == tyvNAM && !first->mds && !InSet(first->ste, velUSM)) {
      bool top;
      if (!wyxFindO(m_, VText(first), node_, top, false)) {
        Fail(add ? "Не определен результат +="_w : "Не определен результат -="_w);
        return e;
      }
    }
    // The parent is saved first, because the old head becomes an argument and gets a new one.
    QYVEL* top = first->top;
    QYVEL* target = first;
    QYVEL* value = e->nxt->nxt;
    // Cutting on both sides of the two marks drops them: from a += 5 the lists a and 5 remain, and
    // with a comma between them they become Inc(a,5).
    e->prv->nxt = nullptr;
    if (value) value->prv = nullptr;
    QYVEL *head = nullptr, *tail = nullptr;
    AppendRun(head, tail, target);
    AppendRun(head, tail, NewKind(m_, tyvZAP));
    AppendRun(head, tail, value);
    return Call(first, top, add ? 2 : 3, head);
  }

  // The list becomes one standard-function call whose group holds args.
  QYVEL* Call(QYVEL*& first, QYVEL* top, std::int32_t code, QYVEL* args) {
    QYVEL* call = NewKind(m_, tyvSTF);
    call->tst = code;
    call->top = top;
    QYVEL* group = NewKind(m_, tyvCPC);
    group->top = call;
    call->bot = group;
    Adopt(group, args);
    // The caller's list variable now points to the call, so the rewritten expression is a single
    // element.
    first = call;
    // Compiled here because Element does not descend into a standard function.
    List(group->bot, QYVCX{}, 1);
    return call;
  }

  // "$": a hexadecimal constant, $COUNT of a table, or the transaction key.
  QYVEL* Dollar(QYVEL*& first, QYVEL* e, QYVCX& ctx, int depth) {
    // A hexadecimal constant is tried first, since it may stand anywhere; the other two forms need
    // the mark at the start of the list.
    if (HexConstVEL(e)) return e;
    QYVEL* next = e->nxt;
    if (!e->prv && next && next->typ == tyvNAM && UpStr(VText(next)) == "COUNT" && next->nxt &&
        next->nxt->typ == tyvNAM) {
      // The routine is compiled by name since the text written here did not mention it.
      CompileNameALL(m_, "COUNTUBNNYR");
      QYVEL* table = next->nxt;
      Unlink(first, next);
      e->typ = tyvNAM;
      Retext(e, BslStr(m_, "CountUbnNyr"));
      QYVEL* group = NewKind(m_, tyvCPC);
      InsertAfter(e, group);
      MoveUnder(first, table, table, group);
      // $COUNT T is now CountUbnNyr(T); returning the group lets Element go on to bind the table
      // name in it.
      return group;
    }
    if (!e->prv && !next) {
      // A mark standing alone is turned into a name by SQLkey and must then be bound.
      if (!SQLkey(m_, node_, e)) {
        ok_ = false;
        return e;
      }
      return Name(first, e, ctx, depth);
    }
    return e;
  }

  // "#" before a name or number at the start or after an operator: CHAR(x).
  QYVEL* CharCode(QYVEL*& first, QYVEL* e) {
    // After an operand the mark keeps its meaning of not equal, as in a#b.
    if (IsOperand(e->prv)) return e;
    QYVEL* next = e->nxt;
    if (next && next->typ == tyvMOD) {
      QYVCX none;
      // In #$41 the hexadecimal part has to become one constant before it can be moved into the
      // group; next is read again because the list may have changed.
      Dollar(first, next, none, 0);
      next = e->nxt;
    }
    if (!next || (next->typ != tyvNAM && next->typ != tyvCNN && next->typ != tyvCNH)) return e;
    e->typ = tyvSTF;
    e->tst = 8;
    QYVEL* group = NewKind(m_, tyvCPC);
    InsertAfter(e, group);
    MoveUnder(first, next, next, group);
    // Returning the group lets the walk compile its content and continue behind it.
    return group;
  }

  // "." not after an operand: Addr(...) of the group or of the operand run that follows.
  QYVEL* AddressOf(QYVEL*& first, QYVEL* e, int depth) {
    // After an operand the point selects a field and nothing is rewritten.
    if (IsOperand(e->prv)) return e;
    QYVEL* next = e->nxt;
    QYVEL* group;
    if (next && next->typ == tyvCPC) {
      group = next;
    } else {
      QYVEL* last = nullptr;
      // In .a.b+1 the run is a.b and stops at the plus, so the result is Addr(a.b)+1.
      for (QYVEL* x = next; x && TakenAlong(x); x = x->nxt) last = x;
      if (!last) {
        Fail("брать адрес не от чего: "_w + Str(VText(e)));
        return e;
      }
      group = NewKind(m_, tyvCPC);
      InsertAfter(e, group);
      MoveUnder(first, next, last, group);
    }
    e->typ = tyvSTF;
    e->tst = 1;
    // The group moves from beside the mark to below it, where a standard function keeps its
    // arguments.
    MoveUnder(first, group, group, e);
    List(group->bot, QYVCX{}, depth + 1);
    return e;
  }

  // "`" first: not (the rest).
  QYVEL* WholeNot(QYVEL*& first, QYVEL* e) {
    const std::string mod = ", модуль ["_w + ModName(m_) + "]";
    if (e->prv) {
      Fail("Отрицание всего выражения должно стоять первым"_w + mod);
      ErrBoxWyx("Отрицание всего выражения должно быть первым"_w, ModName(m_));
      return e;
    }
    if (!e->nxt) {
      Fail("Отрицание всего выражения без аргументов"_w + mod);
      ErrBoxWyx("Отрицание всего выражения должно быть первым"_w, ModName(m_));
      return e;
    }
    e->typ = tyvNOT;
    QYVEL* group = NewKind(m_, tyvCPC);
    QYVEL* rest = e->nxt;
    InsertAfter(e, group);
    // Everything after the mark goes into the group, so the negation covers a=b as a whole and not
    // just a. The returned group is compiled by Element.
    MoveUnder(first, rest, nullptr, group);
    return group;
  }

  // The not-nil test: (x<>Nil).
  QYVEL* NotNil(QYVEL*& first, QYVEL* e) {
    QYVEL* last = nullptr;
    for (QYVEL* x = e->nxt; x && TakenAlong(x); x = x->nxt) last = x;
    QYVEL* next = e->nxt;
    // The mark itself becomes the bracket group and takes the operand run in, so its place among
    // the neighbours stays the same. For a.b the result is (a.b<>Nil), compiled by Element
    // afterwards.
    e->typ = tyvCPC;
    if (last) MoveUnder(first, next, last, e);
    QYVEL* tail = e->bot;
    QYVEL* neq = NewKind(m_, tyvNEQ);
    QYVEL* nil = NewKind(m_, tyvSTF);
    // Code 7 is the standard function printed as Nil.
    nil->tst = 7;
    if (tail) {
      while (tail->nxt) tail = tail->nxt;
      InsertAfter(tail, neq);
    } else {
      e->bot = neq;
      neq->top = e;
    }
    InsertAfter(neq, nil);
    return e;
  }

  // «x FILL (v)»: FillChar(x, SizeOf(x), v); the whole list becomes the call.
  QYVEL* FillChar(QYVEL*& first, QYVEL* e) {
    if (!IsOperand(e->prv)) {
      Fail("FillChar от НИЧЕГО, модуль ["_w + ModName(m_) + "]");
      return e;
    }
    QYVEL* top = first->top;
    QYVEL* target = first;
    // Target and value are detached from the mark between them, which is dropped.
    e->prv->nxt = nullptr;
    QYVEL* rest = e->nxt;
    if (rest && rest->typ == tyvCPC && !rest->nxt) rest = rest->bot;  // FILL(v) or FILL v
    if (rest) rest->prv = nullptr;
    QYVEL* size = NewKind(m_, tyvSTF);
    size->tst = 5;
    QYVEL* sizeGroup = NewKind(m_, tyvCPC);
    sizeGroup->top = size;
    size->bot = sizeGroup;
    // The target appears twice in the call and an element can hang in one list only, so SizeOf
    // gets a copy, taken before binding rewrites the original.
    Adopt(sizeGroup, CopyVELs(m_, target));
    QYVEL *head = nullptr, *tail = nullptr;
    AppendRun(head, tail, target);
    AppendRun(head, tail, NewKind(m_, tyvZAP));
    AppendRun(head, tail, size);
    if (rest) {
      AppendRun(head, tail, NewKind(m_, tyvZAP));
      AppendRun(head, tail, rest);
    }
    QYVEL* call = Call(first, top, 4, head);
    // Call compiled the outer arguments, but the walk passes over standard functions, so the copy
    // inside SizeOf is still unbound and needs its own pass.
    List(sizeGroup->bot, QYVCX{}, 1);
    return call;
  }

  // A bracket group that names a loop: the loop's current-record variable.
  QYVEL* LoopRecord(QYVEL*& first, QYVEL* e) {
    auto* loop = As<QYFOR>(e->lsd);
    // A loop without a record variable has nothing to offer, so the group stays as it is.
    if (!loop->fvr) return e;
    e->typ = tyvNAM;
    e->bot = nullptr;
    Retext(e, loop->fvr);
    // The variable is a pointer to the record unless lopSRD is set, so a pointer mark is added
    // behind it.
    if (!(loop->kste >> lopSRD & 1u)) InsertAfter(e, NewKind(m_, tyvPNT));
    QYVCX ctx;
    return Name(first, e, ctx, 0);
  }

  // The arguments of a call matched to the procedure's parameters in order.
  void Arguments(QYVEL* name, QYVEL* group) {
    const QYNME* n = name->nmd;
    if (!n || n->typ != PNMT_Proc || !n->adx) return;
    auto* p = static_cast<QYPRO*>(n->adx);
    const QYVEL* arg = group->bot;
    bool more = arg != nullptr;
    // Walks parameters and arguments side by side. For three parameters and P(1,2) the third has
    // no argument left, which is an error unless din gives it a default.
    for (QYPRA* a = p->frp; a; a = a->nxt) {
      const std::string where = "[" + Str(PView(p->nam)) + "].[" + Str(PView(a->nam)) + "]";
      if (!more) {
        if (!a->din) Fail("нет значения параметра "_w + where);
        continue;
      }
      const QYVEL* end = arg;
      std::int32_t count = 0;
      // Counts the elements up to the next comma: none is an empty value, and exactly one is
      // remembered in fak. A longer expression passes but is not recorded.
      for (; end && end->typ != tyvZAP; end = end->nxt) ++count;
      if (count == 0) Fail("пустое значение параметра "_w + where);
      else if (count == 1) a->fak = const_cast<QYVEL*>(arg);
      // A comma promises another argument, so P(1,) reports an empty second value, not a missing
      // one.
      more = end != nullptr;
      arg = end ? end->nxt : nullptr;
    }
  }

  QYFRE* m_;
  QYOPR* node_;
  std::uint32_t flags_;
  // Starts true, so an empty expression succeeds.
  bool ok_ = true;
  // The record context of an initialiser, restored at each separator; empty for any other
  // expression.
  QYVCX init_;
  // The one element whose sub-list Element leaves alone; a later rewrite may replace it.
  const QYVEL* skip_ = nullptr;
  int depth_ = 0;  // of the name being bound
  int chain_ = 0;  // record expressions being put in place of names, one inside the other
};

}  // namespace

// Writes to the log alone; whether the expression fails is up to the caller.
void VelWarn(QYFRE* m, std::string_view text) {
  LogWyx("Warning * CompileVEL.[" + ModName(m) + "]  " + Str(text));
}

// The error goes to the log and, when the module belongs to a program, into that program's error
// list as well. Without a node the line is 0.
void VelErr(QYFRE* m, QYOPR* node, std::string_view text) {
  const std::int32_t line = node ? node->inl : 0;
  VelWarn(m, "line " + StrInt(line) + ". " + Str(text));
  if (m->prg) ErrModPRG(m->prg, m, line, text);
}

// Rewrites the list in place; since a rewrite may replace the first element, callers must use list
// as it is after the call. On failure it may be partly rewritten. A nil module gives false, an
// empty list true.
bool CompileVEL(QYFRE* m, QYOPR* node, QYVEL*& list, std::uint32_t flags) {
  if (!m) return false;
  VelC c(m, node, flags);
  return c.Run(list);
}
