// A case over the program's command-line parameters (ParamCaseLoop) and the
// conditions of menu items (CompMVI); see support.h.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/expr.h"
#include "script/compiler/support.h"
#include "script/compiler/vclbind.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/names.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"

namespace {

// The walk starts at the owner of n, so n itself is never the answer; nullptr means no procedure
// encloses it.
QYOPR* EnclosingProc(QYOPR* n) {
  for (QYOPR* o = n ? n->own : nullptr; o; o = o->own)
    if (o->typ == oprPRO) return o;
  return nullptr;
}

void Declare(QYFRE* m, TQYNam* table, PSTR name, void* node, std::int32_t kind) {
  const std::string_view s = PView(name);
  RegNameIn(m, table, s.data(), static_cast<std::int32_t>(s.size()), node, kind);
}

// The loop «for v := 1 to ParamCount» in front of the case, v a new integer.
QYOPR* ParamLoop(QYFRE* m, QYOPR* c, QYOPR* pro, TQYNam* table) {
  // The new nodes are placed relative to c, so the order in which they are made decides the order
  // in which they run. The counter's declaration is built here as well, and loop node, declaration
  // and name table share one generated name.
  QYOPR* loop = ForOpr(m, c, oprFOR);
  auto* f = As<QYFOR>(loop);
  f->ktyp = lopFOR;
  f->sti = 1;
  f->pro = pro;
  f->fvr = NewVName(m);
  auto* d = As<QYDEC>(AOprDCL(m, loop));
  d->ktyp = pvtVAR;
  d->kste |= std::uint64_t{1} << decLOP;
  d->nam = f->fvr;
  d->fbt = fbtLint;
  Incl(d->ste, oprCMP);
  f->fvd = d;
  Declare(m, table, f->fvr, d, PNMT_Var);
  QYVEL* from = NewVEL(m);
  from->typ = tyvCNN;
  SetVELText(from, BslStr(m, "1"));
  // Both bounds sit in one list, "1 , ParamCount"; elf keeps the separator, which is where the
  // upper bound begins.
  QYVEL* sep = AppVEL(from, tyvZAP);
  Incl(sep->ste, velELF);
  f->elf = sep;
  AppVELNam(sep, "ParamCount");
  loop->cel = from;
  Incl(loop->ste, oprCMP);
  return loop;
}

}  // namespace

void ParamCaseLoop(QYFRE* m, QYOPR* c) {
  // The oprHID set at the end makes a second call on the same case do nothing.
  if (!c || c->typ != oprCAS || InSet(c->ste, oprHID)) return;
  QYOPR* pro = EnclosingProc(c);
  // The generated names go into the enclosing procedure's table, or into the module's when the
  // case stands outside procedures.
  TQYNam* table = pro ? As<QYPRO>(pro)->nms : m->nms;
  QYOPR* loop = ParamLoop(m, c, pro, table);
  // Made after the loop, the label lands between loop and case, so a jump to it leaves the loop.
  QYOPR* label = ForOpr(m, c, oprSMP);
  const PSTR name = NewVName(m);
  label->cel = NewVELNam(m, PView(name));
  AppVEL(label->cel, tyvODT);
  Incl(label->ste, oprCMP);
  Declare(m, table, name, label, PNMT_Label);
  QYOPR* next;
  for (QYOPR* b = As<QYCAS>(c)->fir; b; b = next) {
    next = b->nxtO;
    if (b->typ != oprCSA || InSet(b->ste, oprCMP)) continue;
    auto* branch = As<QYCSA>(b);
    // A branch without a condition is the default. Its statements go between loop and label: they
    // run when the loop ends without a match, and a match jumps past them.
    if (!branch->cnd) {
      while (branch->fir) MoveOprFor(label, branch->fir);
      continue;
    }
    // if ParamStr(v) = condition then ...; goto label
    QYOPR* cond = ConstrIFU(m, loop, true, BslStr(m, "ParamStr"));
    Excl(cond->ste, oprCMP);  // its condition is bound like any other
    // Extends the bare name to ParamStr(v) = condition; "=" is appended to the group, not inside
    // it. The condition is copied, so the branch keeps its own list.
    QYVEL* group = AppVEL(cond->cel, tyvCPC);
    SubVELNam(group, PView(As<QYFOR>(loop)->fvr));
    AppVELsCopy(AppVEL(group, tyvEQU), branch->cnd);
    while (branch->fir) MoveOPR(branch->fir, cond, true, true);
    // The jump must come after the moved statements, since it ends the branch. The first parameter
    // that matches a branch therefore ends the whole loop.
    QYOPR* jump = ConstrOPR(m, oprJMP, cond, true);
    As<QYJMP>(jump)->tgt = label;
    SetVELText(jump->cel, name);
    jump->cel->typ = tyvNAM;
  }
  Incl(c->ste, oprHID);
}

bool CompMVI(QYFRE* m, TVMEN* item) {
  QYVEL* c = item->cek;
  std::string cond;
  // The text is taken before cek is replaced, so that a later message still shows the full
  // condition, as in "E(Nope)".
  VelToPas(m, c, false, cond, 1u << ptoWYX);
  const std::string prefix = "Error * CompMVI. [" + cond + "] ";
  // Accepted is a one-character name followed by one bracket group and nothing else: "E(N)"
  // passes, "N" fails for want of a group.
  if (!c || c->typ != tyvNAM || c->szt != 1 || !c->nxt || c->nxt->typ != tyvCPC || c->nxt->nxt) {
    LogWyx(prefix + "Неверный формат"_w);
    return false;
  }
  const char letter = c->txt[0];
  if (letter != 'E' && letter != 'V') {
    LogWyx(prefix + "Неизвестный флажок ["_w + letter + "]");
    return false;
  }
  item->yvi = letter == 'V';
  CompileFormObjVCL(m, "MENUITEMONNAME");
  QYVEL* inner = c->nxt->bot;
  // The group's elements become a list of their own, so they must stop pointing to the group they
  // came from.
  for (QYVEL* x = inner; x; x = x->nxt) x->top = nullptr;
  item->cek = inner;
  // A condition that fails to compile is shown in a box, but the result stays true: false is kept
  // for a wrong form.
  if (!CompileVEL(m, item->csa, item->cek, 0))
    ErrBoxWyx("CompMVI. Ошибка компиляции выражения условия пункта меню."_w + std::string(kWyxBoxEnd) + "[" + cond + "]",
              std::string(PView(m->nam)));
  return true;
}
