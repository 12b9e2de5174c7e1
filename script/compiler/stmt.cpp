// The statement compilers of the dispatcher (see stmt.h).
#include "script/compiler/stmt.h"

#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/expr.h"
#include "script/compiler/support.h"
#include "script/compiler/typy.h"
#include "script/compiler/vclbind.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/links.h"
#include "script/core/pastext.h"
#include "script/core/proctrace.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"
#include "script/parser/utils.h"

namespace {

// One slot per StmtSeam value; Count serves as the array size and is no seam itself. The table is
// shared by the whole program, so a replaced hook stays in force until the caller puts the old one
// back.
TCmpHook gSeams[static_cast<int>(StmtSeam::Count)] = {};
// Consulted by both SimpCmp and MoveCmp before CompileVEL; while it is null they go straight to
// CompileVEL.
TSimpOpen gSimpOpen = nullptr;

// Branch state bits the parser sets: a menu item, and one whose branches nest
// under it (a submenu).
constexpr std::uint8_t kMenuItem = 1u << 2, kSubmenu = 1u << 3;
// Set by CaseCmp itself, unlike the two bits above, and read back at its end to choose the
// parameter loop.
constexpr std::uint8_t kProgramCase = 1u << 1;

std::string Str(std::string_view s) { return std::string(s); }
std::string Mod(const QYFRE* m) { return Str(PView(m->nam)); }
// Gives an empty string when the module has no program, so log lines built with it simply end
// early.
std::string Stack(const QYFRE* m) { return m->prg ? ProcStackText(m->prg, 5) : std::string(); }

std::string Text(QYFRE* m, const QYVEL* list) {
  std::string t;
  VelToPas(m, list, false, t, 0);
  return t;
}

// An empty slot and a hook that fails both give false, so a caller can't tell them apart.
bool Seam(StmtSeam which, QYFRE* m, QYOPR* node) {
  TCmpHook h = gSeams[static_cast<int>(which)];
  return h && h(m, node);
}

// Every node of a list, whatever each one gives.
void Children(QYFRE* m, QYOPR* first) {
  // Results are dropped, so a failing statement doesn't keep its siblings from being compiled. The
  // next link is read after CompileOpr returns: statements inserted behind c meanwhile, as
  // FormVarMove does, are reached by the same walk.
  for (QYOPR* c = first; c; c = c->nxtO) CompileOpr(m, c);
}

// Without a program nothing is recorded here, which is why callers also write a log line.
void ProgramError(QYFRE* m, const QYOPR* node, std::string_view text) {
  if (m->prg) ErrModPRG(m->prg, m, node->inl, text);
}

}  // namespace

// The old hook, possibly null, is returned so that it can be restored with a second call. The
// value of which is used directly as an index and must be below Count.
TCmpHook SetStmtSeam(StmtSeam which, TCmpHook hook) {
  TCmpHook& slot = gSeams[static_cast<int>(which)];
  TCmpHook old = slot;
  slot = hook;
  return old;
}

TSimpOpen SetSimpOpen(TSimpOpen fn) {
  TSimpOpen old = gSimpOpen;
  gSimpOpen = fn;
  return old;
}

// The search starts at the owner, so for a procedure node it gives the procedure around it, not
// the node itself. A null node gives null.
QYOPR* EnclosingProc(const QYOPR* node) {
  for (QYOPR* o = node ? node->own : nullptr; o; o = o->own)
    if (o->typ == oprPRO) return o;
  return nullptr;
}

bool SimpCmp(QYFRE* m, QYOPR* node) {
  switch (node->vop) {
    case 1: return Seam(StmtSeam::Sql, m, node);
    // Accepted without looking at the list, so a null cel is no error for these codes.
    case 2: case 3: case 4: case 5: case 6: case 13: return true;
    case 7: case 8: return false;
    case 10: return Seam(StmtSeam::Transaction, m, node);
    case 11: return Seam(StmtSeam::Sort, m, node);
    default: break;
  }
  // Code 0 and other codes not listed above need an expression list.
  if (!node->cel) {
    const QYOPR* pro = EnclosingProc(node);
    LogWyx("Warning * SimpCmp. [" + Mod(m) + "]" + (pro ? ".[" + Str(PView(As<QYPRO>(pro)->nam)) + "]" : std::string()) +
           " cel=NIL (PQYOPR=" + PtrHexH(node).str() + ")...");
    return false;
  }
  bool ok = false;
  // The list is passed by reference, so the hook may replace it. When it claims the statement, its
  // ok is final and CompileVEL isn't run.
  if (gSimpOpen && gSimpOpen(m, node, node->cel, ok)) return ok;
  if (CompileVEL(m, node, node->cel, 0)) return true;
  LogWyx("Warning * SimpCmp. [" + Text(m, node->cel) + "] в "_w + Stack(m));
  return false;
}

bool IfCmp(QYFRE* m, QYOPR* node) {
  auto* f = As<QYIFU>(node);
  bool ok = true;
  // A try has no condition: ok stays true and the work starts with the body.
  if (!(f->kste >> ifsTRY & 1u)) {
    // Returns before the children, so neither branch is compiled when the condition is absent.
    if (!node->cel) return false;
    ok = CompileVEL(m, node, node->cel, 0);
    // Read again after CompileVEL. One leading NOT is stepped over, so both SELECTNYR and NOT
    // SELECTNYR leave sma on the name element. It points into the condition's own list and is set
    // even if the condition failed.
    QYVEL* c = node->cel;
    if (c && c->typ == tyvNOT && c->nxt) c = c->nxt;
    if (c && c->typ == tyvNAM && UpStr(VText(c)) == "SELECTNYR") f->sma = c;
  }
  // Cleared before the first branch and raised before the else list, so the bit tells code running
  // below which branch is being compiled. After the call it stays set if there is an else list.
  f->kste &= ~(1u << ifsELSC);
  Children(m, f->fir);
  if (f->fer) {
    f->kste |= 1u << ifsELSC;
    Children(m, f->fer);
  }
  return ok;
}

bool LoopCmp(QYFRE* m, QYOPR* node) {
  auto* f = As<QYFOR>(node);
  const bool source = f->kste >> lopSRC & 1u;
  // A source loop gets its types here; its list is required below but isn't compiled.
  if (source) TypyFOR(f);
  bool ok;
  if (f->ktyp == lopLOP) {
    ok = true;
  } else {
    // The loop variable's declaration comes before the list, and is compiled even when the list
    // turns out to be missing.
    if (f->ktyp == lopFOR && f->fvd) CompileOprOnce(f->fvd);
    if (!node->cel) return false;
    if (source) {
      ok = true;
    } else {
      // FrameLoopCmp sees a loop only after its list compiled; if it rewrites the loop, the
      // children are not compiled here. A failed list is logged, but the children are still
      // compiled and the result is false.
      ok = CompileVEL(m, node, node->cel, 0);
      if (!ok)
        LogWyx("Warning * CompileOpr.LoopCmp.[" + Mod(m) + "] " + "CompileVEL [" + Text(m, node->cel) + "] -> False");
      else if (FrameLoopCmp(m, node))
        return true;
    }
  }
  Children(m, f->fir);
  return ok;
}

bool CaseCmp(QYFRE* m, QYOPR* node) {
  auto* c = As<QYCAS>(node);
  if (!node->cel) return false;
  bool selector = CompileVEL(m, node, node->cel, vcfPrograms);
  // PROGRAMS (also when a first compilation made the element already)
  if (node->cel->typ == tyvSTF && node->cel->tst == 15) {
    // The result of CompileVEL is discarded for PROGRAMS: the selector counts only inside a
    // procedure marked proMIP.
    selector = false;
    const QYOPR* pro = EnclosingProc(node);
    if (!pro) {
      LogWyx("Warning * Case. Programs без родительской процедуры ?!"_w);
    } else if (InSet(As<QYPRO>(pro)->kste, proMIP)) {
      c->kste |= kProgramCase;
      selector = true;
    } else {
      LogWyx("Warning * Case. Programs не вложен в главную процедуру ?!"_w);
    }
  }
  bool branch = false;
  for (QYOPR* b = c->fir; b; b = b->nxtO) {
    CompileOpr(m, b);
    // A branch counts when it compiled and has a value list. Two branches without values leave the
    // case false; adding one with the value 1 makes it true. The loop doesn't stop at the first
    // success, so the others are compiled too.
    branch |= InSet(b->ste, oprCMP) && b->cel;
  }
  const bool ok = selector && branch;
  // Comes last because the rewrite takes a case whose selector and branches have been dealt with.
  if (ok && (c->kste & kProgramCase)) ParamCaseLoop(m, node);
  return ok;
}

bool CsArCmp(QYFRE* m, QYOPR* node) {
  auto* b = As<QYCSA>(node);
  // A branch without a value list is valid. The result depends on this list alone, not on the menu
  // work or the children.
  const bool ok = !node->cel || CompileVEL(m, node, node->cel, 0);
  QYPRG* p = m->prg;
  // The menu under which new items go; null means that no item is made, even with kMenuItem set.
  auto* current = p ? static_cast<TVMEN*>(p->men) : nullptr;
  TVMEN* item = nullptr;
  if ((b->kste & kMenuItem) && current) {
    item = AddMEN(m, current);
    item->nam = NewVName(m);
    item->csa = node;
    if (b->cnd) {
      item->cek = b->cnd;
      // A failed condition only warns; the item stays in the menu and ok is unchanged.
      if (!CompMVI(m, item)) WarnBoxWyx("CsArCmp. Ошибка компиляции выражения условия пункта меню."_w, Mod(m));
    }
    // The caption is taken only if the list starts with a string literal.
    if (node->cel && node->cel->typ == tyvSTR) item->cap = BslTrim(m, node->cel->txt, node->cel->szt);
    else WarnBoxWyx("CsArCmp. m^.cap останется NIL"_w, Mod(m));
  }
  // Nested branches find their parent through p->men. If A is a submenu under M and holds B, B is
  // added under A's item; the restore below makes A's next sibling go under M again.
  if (p && item && (b->kste & kSubmenu)) p->men = item;
  Children(m, b->fir);
  if (p) p->men = current;
  return ok;
}

bool EnumCmp(QYFRE*, QYOPR* node) {
  auto* e = As<QYENU>(node);
  // Without btz both fields keep their values. With it fbt is overwritten even by text that names
  // no type: "4" gives 0.
  if (e->btz) e->fbt = StdTypCode(PView(e->btz), e->zsv);
  return true;
}

bool WithCmp(QYFRE* m, QYOPR* node) {
  auto* w = As<QYWTH>(node);
  const auto bit = [&](QYWTC b) { return (w->kste >> b & 1u) != 0; };
  if (bit(wthPAR) || bit(wthPOS)) {
    // The seam's result is ignored, so the block gives true whatever the hook returns. With both
    // bits set, wthPAR wins.
    Seam(bit(wthPAR) ? StmtSeam::MemBlock : StmtSeam::PosBlock, m, node);
    Children(m, w->fir);
    return true;
  }
  if (!bit(wthTRD)) {
    // An ordinary header must succeed first; otherwise the statements inside stay uncompiled.
    if (!WithHdrCmp(m, node)) return false;
    Children(m, w->fir);
    return true;
  }
  QYOPR* pro = EnclosingProc(node);
  auto* trd = static_cast<QYTRD*>(w->ext);
  // Only logged at this point: the descriptor and the children are still compiled, and the final
  // return gives false.
  if (!pro) LogWyx("Warning * WithCmp. Оператор транзакции не принадлежит процедуре"_w);
  if (trd) {
    // Without a procedure wpn keeps the value it had, and the test below goes by that.
    if (pro) trd->wpn = As<QYPRO>(pro)->wsf;
    for (QYOPR* d : {trd->der, trd->drc, trd->dcn, trd->dst, trd->dbl})
      if (d) CompileOprOnce(d);
    if (trd->wpn) {
      // the window class and its transaction members (also named WithTrnStruCmp)
      CompileFormVCL(m, node);
      CompileFormTraVCL(node);
    }
  }
  Children(m, w->fir);
  return pro != nullptr;
}

namespace {

// An assignment to a variable of a window's object inside a window's method:
// the value goes to the object's field expression too, and the object is
// regenerated (FormVarMove).
bool FormVarMove(QYFRE* m, QYMOV* mv, QYNME* e) {
  const QYPRG* p = m->prg;
  // The procedure comes from the program's trace (p->pps), not from the node's owners.
  const QYOPR* top = p && p->pps ? p->pps->pro : nullptr;
  if (!top || !InSet(As<QYPRO>(top)->kste, proMEF) || e->typ != PNMT_Var || !e->adx) return false;
  auto* d = static_cast<QYDEC*>(e->adx);
  auto* obj = static_cast<QYWOS*>(d->fos);
  if (!obj) return false;
  const std::string name = Str(PView(mv->vrn));
  if (obj->sof) {
    // Both sides are copied, so mv keeps its own lists. The resulting order is mv, copy, regen:
    // the field gets its value before the object is regenerated.
    QYOPR* copy = AftOPR(m, mv, oprMOV);
    As<QYMOV>(copy)->vel = CopyVELs(m, obj->sof);
    copy->cel = CopyVELs(m, mv->cel);
    QYOPR* regen = AftSMP(m, copy, BslStr(m, "Self"));
    // For a variable Edit the list becomes Self.Edit.RegenSelf.
    AppVELNam(AppVEL(AppVELNam(AppVEL(regen->cel, tyvFLD), PView(mv->vrn)), tyvFLD), "RegenSelf");
  } else {
    const auto* method = As<QYPRO>(top);
    WarnBoxWyx("Устаревший способ обработки присвоения через FRec и FKern"_w + Str(kWyxBoxEnd) + "присвоение ["_w +
                   name + "] в методе формы ["_w + Str(PView(method->nam)) + "] " + Str(PnmtText(e->typ)),
               Mod(m));
    if (!method->ffo) ErrBoxWyx("ffo=NIL", Mod(m));
  }
  // Hidden in both cases, with or without sof; MoveCmp then returns false for the original
  // statement.
  Incl(mv->ste, oprHID);
  return true;
}

// The right side of an assignment to a procedure variable is the address of a
// function when its last name is one whose result is an address.
bool AddressResult(const QYVEL* list) {
  // Walks to the last element, then back over trailing tyvCPC elements through prv, to reach the
  // name that decides.
  const QYVEL* last = list;
  while (last && last->nxt) last = last->nxt;
  while (last && last->typ == tyvCPC) last = last->prv;
  if (!last || last->typ != tyvNAM || !last->nmd || last->nmd->typ != PNMT_Proc || !last->nmd->adx) return false;
  return static_cast<const QYPRO*>(last->nmd->adx)->fbr == fbtAddr;
}

// Name kind of a procedure type.
constexpr std::int32_t kProcType = 34;

// Either the base type is a procedure or the named type is of that kind.
bool ProcedureType(const QYDEC* d) { return d->fbt == fbtProc || (d->anm && d->anm->typ == kProcType); }

}  // namespace

bool MoveCmp(QYFRE* m, QYOPR* node) {
  auto* mv = As<QYMOV>(node);
  if (InSet(mv->kste, mvoCNS)) return true;
  bool ok = true;
  if (mv->vel) {
    ok = CompileVEL(m, node, mv->vel, 0);
    // The target is marked as an address, so the leading tyvFLD on the right is cut off and the
    // next element becomes the head, with its prv cleared. If nothing follows, cel becomes null
    // and the check after this block returns ok.
    if (InSet(mv->vel->ste, velNAD)) {
      if (node->cel && node->cel->typ == tyvFLD) {
        QYVEL* rest = node->cel->nxt;
        if (rest) rest->prv = nullptr;
        node->cel = rest;
      } else {
        WarnBoxWyx("Ожидается tyvFLD для снятия Addr()"_w + Str(kWyxBoxEnd) + StrInt(node->cel ? node->cel->typ : 0) +
                       " [" + Text(m, node->cel) + "]",
                   Mod(m));
      }
    }
  } else if (!mv->vrn) {
    LogWyx("! ERROR * MoveCmp. vrn=NIL & vel=NIL, модуль ["_w + Mod(m) + "], " + Stack(m));
    ProgramError(m, node, "Оператор присвоения с пустой левой частью"_w);
    return false;
  } else {
    const std::string name = Str(PView(mv->vrn));
    bool top;
    QYNME* e = wyxFindO(m, name, node, top, false);
    // Stored before the null check, so a failed lookup leaves vra null.
    mv->vra = e;
    if (!e) {
      LogWyx("Warning. CompileOpr.MoveCmp. Не найдено имя ["_w + name + "] переменной, модуль ["_w + Mod(m) + "], " +
             Stack(m));
      ProgramError(m, node, "Не найдено имя ["_w + name + "] переменной оператора присвоения"_w);
      return false;
    }
    if (m->fno && m->fno->sre) LipsNME(m, m->fno->sre, &mv->vra, "MoveCmp", nullptr);
    else if (m->fcl) LipsCLS(m, m->fcl, mv->vrn, "MoveCmp", e);
    // Needs the entry found above, and runs before the right side is compiled, so a replaced
    // assignment leaves its list uncompiled.
    if (FormVarMove(m, mv, e)) return false;
    switch (e->typ) {
      case PNMT_Param:
        mv->pro = e->adx ? static_cast<QYPRA*>(e->adx)->pro : nullptr;
        break;
      case PNMT_Var: {
        auto* d = static_cast<QYDEC*>(e->adx);
        if (d) {
          // The declaration is compiled before its flags and type are read just below.
          CompileOprOnce(d);
          mv->pro = d->pro;
          Incl(mv->kste, mvoPDC);
          if (InDec(d->kste, decPRR)) Incl(mv->kste, mvoPRR);
          if (ProcedureType(d)) Incl(mv->kste, mvoPRC);
        }
        break;
      }
      case PNMT_PrcR: case PNMT_SelfP: case PNMT_SelfT: break;
      case PNMT_Prop:
        if (e->adx) CompileOprOnce(static_cast<QYOPR*>(e->adx));
        break;
      default:
        LogWyx("Warning. CompileOpr.MoveCmp. Имя переменной ["_w + name + "] принадлежит недопустимому объекту "_w +
               StrInt(e->typ) + ", модуль ["_w + Mod(m) + "]");
        return false;
    }
  }
  // A bad left side skips the right one; a missing right side is no error.
  if (!ok || !node->cel) return ok;
  bool opened = false;
  if (gSimpOpen && gSimpOpen(m, node, node->cel, opened)) return opened;
  ok = CompileVEL(m, node, node->cel, 0);
  // mvoPRC is set above for targets given by name. For these mvoAPR records that the right side
  // already yields an address.
  if (ok && InSet(mv->kste, mvoPRC) && AddressResult(node->cel)) Incl(mv->kste, mvoAPR);
  return ok;
}

bool DeclCmp(QYFRE* m, QYOPR* node) {
  auto* d = As<QYDEC>(node);
  const std::string name = Str(PView(d->nam));
  if (!TypyDEC(d)) {
    LogWyx("Warning * DeclCmp. Ошибка обработки декларации "_w + name);
    return false;
  }
  bool ok = true;
  // A bad starting value doesn't fail the declaration; it is only logged.
  if (d->ktyp == pvtVAR && d->mvo && d->mvo->cel && !CompileVEL(m, d->mvo, d->mvo->cel, vcfRecInit))
    LogWyx("Warning * DeclCmp. ["_w + name + "] Переменная "_w + "со стартовым значением принимается, несмотря на ошибку"_w);
  if (d->ktyp == pvtCNS && d->vvc) {
    ok = CompileVEL(m, node, d->vvc, InDec(d->kste, decCOP) ? std::uint32_t{vcfDataAlias} : 0u);
    // Checks the elements of the list itself: "a"+S sets decCNS, while F("a") doesn't, as the
    // string there is an argument. The flag is set even if the value failed to compile.
    for (const QYVEL* x = d->vvc; x; x = x->nxt)
      if (x->typ == tyvSTR) d->kste |= std::uint64_t{1} << decCNS;
  }
  // Skipped once the constant's value has failed.
  if (ok && d->dim) ok = CompileVEL(m, node, d->dim, 0);
  return ok;
}

bool JumpCmp(QYFRE* m, QYOPR* node) {
  if (!node->cel) return true;
  bool top;
  QYNME* e = wyxFindO(m, VText(node->cel), node, top, false);
  // Compiles the label the jump names. An unknown name, or one that isn't a label, is passed over
  // silently and the jump still gives true.
  if (e && e->typ == PNMT_Label && e->adx) CompileOprOnce(static_cast<QYOPR*>(e->adx));
  return true;
}
