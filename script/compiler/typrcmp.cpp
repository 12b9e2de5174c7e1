// The type compiler (see typrcmp.h): reserved names, the loader entry, the
// published sections, the member walk by kind of type, and the steps after it.
#include "script/compiler/typrcmp.h"

#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "script/compiler/compile.h"
#include "script/compiler/fos.h"
#include "script/compiler/selctyp.h"
#include "script/compiler/typytyp.h"
#include "script/core/forms.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/genselect.h"
#include "script/parser/lookup.h"
#include "script/parser/parse.h"

namespace {

// Compiles a type node: TyprCmp hands settings types to their own compiler and takes classes and
// records through a binding pass, a walk over the members, a second binding pass and the closing
// steps. For a class, Sections marks the published members and links untyped properties through
// ProvCmp before ClassMember reads those marks. For a record, the walk also gathers the SQL query,
// which SelcFinish completes. The replaceable steps are shared by all calls and start out null, so
// each is tested before it is called.
TTypeSteps g_steps{};

std::string Str(PSTR s) { return std::string(PView(s)); }
QYCLD* Ext(QYTYP* t) { return InSet(t->kste, typCLS) ? static_cast<QYCLD*>(t->ctr) : nullptr; }
QYNME* Own(QYTYP* t, std::string_view upName) { return t->nms ? t->nms->GetName(upName) : nullptr; }

// The entry carries no node, and its kind is not PNMT_Prop, so ProvCmp refuses it if a property
// search meets it.
void Reserve(QYFRE* m, QYTYP* t, std::string_view upName) {
  if (!t->nms) t->nms = new TQYNam;
  QYNME* e = t->nms->RegNameA(BslStr(m, upName));
  if (!e) return;
  e->typ = PNMT_Known;
  e->adx = nullptr;
}

// Names of the generated methods, reserved before the class is compiled.
void ReserveNames(QYFRE* m, QYTYP* t) {
  if (Own(t, "PROPSLOADER")) {
    for (std::string_view n : {"LOADPROPS", "FORANCHORS", "SETPROPERTYVALUE", "ADDPROPERTYLIST", "REGCLASSQYFRE"})
      Reserve(m, t, n);
  } else if (Own(t, "PROPSLOADERSTUB")) {
    for (std::string_view n : {"SETPROPERTYVALUE", "ADDPROPERTYLIST", "REGCLASSQYFRE"}) Reserve(m, t, n);
  }
}

// The loader entry: PROPSLOADER as a property, else PROPSLOADERSTUB as a procedure.
void Loader(QYTYP* t) {
  // PROPSLOADER takes precedence even when it is of the wrong kind: a valid stub beside it is then
  // not considered, and typLPS stays unset.
  const std::string head = "Warning * TyprCmp. [" + Str(t->nam) + "] ";
  if (QYNME* e = Own(t, "PROPSLOADER")) {
    if (e->typ == PNMT_Prop) Incl(t->kste, typLPS);
    else LogWyx(head + "PropsLoader" + " не является свойством ?!"_w);
  } else if (QYNME* s = Own(t, "PROPSLOADERSTUB")) {
    if (s->typ == PNMT_Proc) Incl(t->kste, typLPS);
    else LogWyx(head + "PropsLoaderStub" + " не является процедурой ?!"_w);
  }
}

void Sections(QYFRE* m, QYTYP* t) {
  bool published = false;
  for (QYOPR* n = t->fir; n; n = n->nxtO) {
    // Only vop 3 to 6 switch sections, and 6 is the published one; other simple statements leave
    // the state alone. With 6, A, 4, B only A is marked, and members before the first section line
    // are not marked by this walk.
    if (n->typ == oprSMP && n->vop >= 3 && n->vop <= 6) published = n->vop == 6;
    if (!published) continue;
    if (n->typ == oprPRO) As<QYPRO>(n)->kste |= 1u << proPSH;
    if (n->typ == oprPOC) {
      Incl(As<QYPOC>(n)->kste, pccPSH);
      if (!As<QYPOC>(n)->ktyp) ProvCmp(m, t, n);
    }
  }
}

// Results of CompileOpr are dropped here, so a failing member does not stop the walk of a class as
// it does for a record.
void ClassMember(QYFRE* m, QYTYP* t, QYOPR* n) {
  if (n->typ == oprDEC) {
    CompileOpr(m, n);
  } else if (n->typ == oprPRO) {
    const auto* p = As<QYPRO>(n);
    const bool ext = InSet(m->frc, frcEXTU) && (InSet(p->kste, proVRT) || InSet(p->kste, proDYN));
    if (InSet(p->kste, proPSH) || InSet(p->kste, proMSG) || ext) CompileOpr(m, n);
    // An override is compiled when the method it overrides already has been.
    if (p->ovp && InSet(p->ovp->ste, oprCMP)) CompileOpr(m, n);
  } else if (n->typ == oprPOC) {
    auto* p = As<QYPOC>(n);
    const bool dflt = InSet(p->kste, pccDFU);
    if (!InSet(p->kste, pccPSH) && !InSet(p->kste, pccCMP) && !dflt) return;
    CompileOpr(m, n);
    QYCLD* x = Ext(t);
    if (!x) return;
    if (dflt) x->dfp = p;
    // A property without a type enters the published list only if ProvCmp found it one (tpr).
    if (InSet(p->kste, pccPSH) && (p->ktyp || p->tpr)) {
      // Appends at the tail, keeping member order. ppl must move last, since both links are made
      // from the old tail; for the first property it is null and ppf is set instead.
      p->prv = x->ppl;
      p->nxt = nullptr;
      (x->ppl ? x->ppl->nxt : x->ppf) = p;
      x->ppl = p;
    }
  }
}

}  // namespace

TTypeSteps SetTypeSteps(const TTypeSteps& steps) {
  const TTypeSteps prev = g_steps;
  g_steps = steps;
  // The caller gets the former steps back and can restore them later.
  return prev;
}

bool ProvCmp(QYFRE* m, QYOPR* type, QYOPR* property) {
  auto* p = As<QYPOC>(property);
  const std::string name = UpStr(PView(p->nam));
  QYTYP* from = As<QYTYP>(type);
  // Each pass searches above the class in from. For Top < Mid < Base with only Base's Width typed,
  // the first pass finds Mid's and the second Base's; tpr then points straight at Base's. The
  // bound also ends a ring of ancestors.
  for (int level = 0; level < kAncestorMax; ++level) {
    QYOPR* found = nullptr;
    QYNME* e = wyxFindI(from, name, found);
    if (!e) {
      LogWyx("Warning * ProvCmp. Не найдено свойство ["_w + Str(p->nam) + "] в ["_w + Str(from->nam) + "]");
      return false;
    }
    if (e->typ != PNMT_Prop || !e->adx) {
      LogWyx("Warning * ProvCmp. Найдено не свойство ["_w + Str(p->nam) + "] в ["_w + Str(from->nam) + "], а "_w +
             std::to_string(e->typ));
      return false;
    }
    auto* q = static_cast<QYPOC*>(static_cast<QYOPR*>(e->adx));
    // The ancestor's property is compiled before its type is looked at.
    CompileOpr(m, q);
    if (q->ktyp) {
      p->tpr = q;
      return true;
    }
    from = As<QYTYP>(found);  // the type of the class that redeclares it too: one level up
  }
  LogWyx("Warning * ProvCmp. Цепочка предков длиннее "_w + StrInt(kAncestorMax) + " [" + Str(p->nam) + "] в ["_w +
         Str(As<QYTYP>(type)->nam) + "]");
  return false;
}

bool TyprCmp(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  if (!m) m = type->pam;
  if (!m) return false;  // the registry's classes belong to no module: nothing to compile
  if (InSet(t->kste, typFOS)) {
    CompileFosTYP(t);
    return true;
  }
  const bool cls = InSet(t->kste, typCLS);
  if (cls) ReserveNames(m, t);
  if (!TypyTYP(m, type, true)) return false;
  Loader(t);
  if (cls) Sections(m, t);
  bool ok = true;
  const bool webExport = m->prg && InSet(m->prg->fpr, fprExport) && InSet(m->prg->fpr, fprExpWeb);
  for (QYOPR* n = t->fir; n && ok; n = n->nxtO) {
    if (cls) {
      ClassMember(m, t, n);
      continue;
    }
    if (n->typ == oprCAS || n->typ == oprDEC) {
      if (!CompileOpr(m, n)) {
        LogWyx("Warning * TyprCmp. [" + Str(t->nam) + "] ошибка во вложенном операторе"_w);
        ok = false;
        break;
      }
    }
    if (n->typ == oprSMP && (IsFromStatement(n) || !IsOprOff(n))) SelcTYP(m, type, n);
    if (n->typ == oprDEC) {
      // csf is null until a FROM statement has been read, so fields standing before the first FROM
      // do not become columns. The order of members therefore matters.
      if (t->csf) SelcColumn(m, type, n);
      else if (webExport) SelcExportLink(type, n);
    }
  }
  // The second binding pass is skipped after a failed member, and the query, selections and links
  // are then not made either.
  if (ok && !TypyTYP(m, type, false)) return false;
  if (!ok) return false;
  if (t->csf) SelcFinish(m, type);
  if (!InSet(t->kste, typIAD)) {
    GenSelectTYP(m, type);
    // Runs after the whole walk, when the declarations that widths are taken from in this type
    // have been compiled.
    if (!cls && g_steps.fieldDif)
      for (QYOPR* n = t->fir; n; n = n->nxtO)
        if (n->typ == oprDEC) g_steps.fieldDif(m, n);
    LinkStruTYP(type);
  }
  if (cls && !InSet(m->frc, frcEXTU) && g_steps.protocol) g_steps.protocol(m, type);
  return ok;
}
