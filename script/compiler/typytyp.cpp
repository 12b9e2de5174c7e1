// Class type compilation (see typytyp.h).
#include "script/compiler/typytyp.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/fos.h"
#include "script/compiler/typy.h"
#include "script/core/datadesc.h"
#include "script/core/links.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

// Starts with null pointers. Form and Finish test a step before calling it, and SetFormSteps
// replaces the whole table at once.
TFormSteps g_form{};
constexpr std::int32_t PNMT_DTbl = 18;  // a data table entry

std::string Str(PSTR s) { return std::string(PView(s)); }

// Compiles one class type.
struct Typy {
  QYFRE* m;
  QYTYP* t;
  // The class extension, null for a type that is not a class. TypyTYP tests it before calling
  // Prepare, while Finish tests it itself.
  QYCLD* x;
  // Result of the preparing phase. Error clears it, and Overrides puts the earlier value back
  // after each method it checks.
  bool ok = true;

  std::string Head() const { return "[" + Str(m->nam) + "].[" + Str(t->nam) + "] "; }
  void Info(const std::string& text) const { LogWyx("Info * TypyTYP." + Head() + text); }
  void Error(const std::string& text) {
    TypyError(m, t, text);
    ok = false;
  }

  // The DFM text property of the settings type switches creation to DoCreate.
  void Dfm(QYFCP* fcp) {
    // A settings type keeps a QYFOS in ctr. Its dat may be read as a TQYAVCL just when fvi.typ is
    // mvcAVCL, so that test has to come before the loop.
    auto* ext = static_cast<QYFOS*>(fcp->fct ? As<QYTYP>(fcp->fct)->ctr : nullptr);
    if (!ext || ext->fvi.typ != mvcAVCL) return;
    for (const TQYPVCL* v = static_cast<TQYAVCL*>(ext->fvi.dat) ? static_cast<TQYAVCL*>(ext->fvi.dat)->fir : nullptr; v;
         v = v->nxt)
      if (v->yvx && v->puc && v->puc->fbt == 18 && v->puc->poc && PView(v->puc->poc->nao) == "DFM") {
        // Finish reads this bit to hand fcr instead of fcn to the body step. The text is taken
        // with its explicit length vaz, and the first matching property ends the search.
        fcp->fcf |= 4u;
        fcp->fcd = BslText(m, v->vax ? v->vax : "", v->vaz);
        return;
      }
  }

  // Builds the form's generated parts before the ancestor is looked up, because the settings chain
  // decides which toolkit class the form descends from. A false result makes Prepare stop at once.
  bool Form() {
    QYFCP* fcp = x->fcp;
    if (!x->ane) {  // sound form: the class cannot be made without its settings
      ErrBoxWyx("Класс формы ["_w + Str(t->nam) + "] без настроек ?!"_w);
      ok = false;
      return false;
    }
    CompileNameX(x->ane);
    // Runs before f is passed on, so Cno and the later steps already find the creation bit and the
    // text in fcp.
    Dfm(fcp);
    QYFRM f{t, fcp};
    if (!Cno(m, f)) {
      ok = false;
      return false;
    }
    QYNME* e = x->ane;
    // Walks from the form's own settings type to its settings ancestors, calling Ruf for each.
    // With settings A based on settings B, and B based on a toolkit class, Ruf runs for A, then
    // for B, and anc becomes B's fan. The counter bounds a chain that loops.
    for (int n = 0; e && e->typ == PNMT_Type && e->adx && n < kFosMaxAncestors; ++n) {  // as far as they compiled
      auto* s = As<QYTYP>(static_cast<QYOPR*>(e->adx));
      if (!InSet(s->kste, typFOS)) break;
      Ruf(m, s, f);
      auto* ext = static_cast<QYFOS*>(s->ctr);
      if (!ext) break;
      // Go on while the ancestor is itself a settings type; otherwise the chain ends here and the
      // toolkit class is taken.
      if (ext->fam && ext->fam->typ == PNMT_Type && ext->fam->adx &&
          InSet(As<QYTYP>(static_cast<QYOPR*>(ext->fam->adx))->kste, typFOS)) {
        e = ext->fam;
        continue;
      }
      x->anc = ext->fan;  // the toolkit class at the end of the chain
      // The qualifier and the earlier binding belonged to the settings type. They are cleared so
      // that Ancestor looks up the new name without a qualifier; Prepare then fills prd and ane
      // again.
      x->anq = nullptr;
      x->prd = nullptr;
      x->ane = nullptr;
      break;
    }
    if (g_form.panels) g_form.panels(m, f);
    // Of the installed steps, this one alone can fail the form. A failure also skips lookups,
    // events and menu.
    if (g_form.sources && !g_form.sources(m, f)) {
      ok = false;
      return false;
    }
    if (g_form.lookups) g_form.lookups(m, f);
    if (g_form.events) g_form.events(m, f);
    if (g_form.menu) g_form.menu(m, f);
    return true;
  }

  // The ancestor's entry, class equivalences followed.
  QYNME* Ancestor() {
    std::string name = UpStr(PView(x->anc));
    QYFRE* where = m;
    // Neither loop stops at a match, so a later module of the same name replaces an earlier one,
    // and a match in uli overrides one in ulp. Without a match the search stays in the class's own
    // module.
    if (x->anq) {
      for (QYUSM* u = m->ulp.fir; u; u = u->nxt)
        if (SameKWS(PView(u->nam), UpStr(PView(x->anq)))) where = u->sre;
      for (QYUSM* u = m->uli.fir; u; u = u->nxt)
        if (SameKWS(PView(u->nam), UpStr(PView(x->anq)))) where = u->sre;
    }
    // Each pass resolves one name. For class T whose ancestor X is declared equivalent to Y, the
    // first pass finds X as PNMT_TypeQ and switches to Y, and the second finds Y as PNMT_Type and
    // returns its entry.
    for (int followed = 0;; ++followed) {
      bool top;
      // In the class's own module the search takes the place of t into account; another module is
      // searched by name alone.
      QYNME* e = where && where != m ? wyxFindM(where, name, false) : wyxFindO(m, name, t, top, false);
      if (!e) {
        Error("Не найден класс-предок ["_w + name + "]");
        return nullptr;
      }
      if (e->typ == PNMT_Type) return e;
      if (e->typ != PNMT_TypeQ) {
        Error("Наследование от некласса ["_w + name + "]");
        return nullptr;
      }
      const auto* q = e->adx ? As<QYDEC>(static_cast<QYOPR*>(e->adx)) : nullptr;
      if (!q || !q->tps) {
        Error("Непонятная эквиваленция классов, ["_w + name + "]");
        return nullptr;
      }
      // Allows kTypeNameChainMax equivalences to be followed and reports the next one. Two
      // equivalences that name each other thus end in an error and not in an endless loop.
      if (followed == kTypeNameChainMax) {
        Error("эквиваленция классов длиннее "_w + StrInt(kTypeNameChainMax) + ", [" + name + "]");
        return nullptr;
      }
      where = q->pam ? q->pam : m;
      // An equivalence is resolved in the module that declares it, which may differ from the
      // module of the class.
      Info("эквиваленция классов: ["_w + name + "] -> [" + Str(q->tps) + "], искать в "_w + Str(where->nam));
      name = UpStr(PView(q->tps));
    }
  }

  // Ties the overriding methods of the class to the methods they override. The target may itself
  // be an override: Overridden in typyhead.cpp later climbs the ovp chain to the virtual or
  // dynamic method.
  void Overrides() {
    for (QYOPR* n = t->fir; n; n = n->nxtO) {
      if (n->typ != oprPRO) continue;
      auto* p = As<QYPRO>(n);
      if (!InSet(p->kste, proMET) || !InSet(p->kste, proOVR)) continue;
      const std::string name = UpStr(PView(p->nam));
      QYOPR* found = nullptr;
      QYNME* e = wyxFindI(t, name, found);
      // The old value is put back at the end, not a plain true, so a failure recorded before this
      // method is not lost.
      const bool keep = ok;
      if (!e) Error("Нет перекрываемого метода ["_w + name + "] ни у одного из предков"_w);
      else if (e->typ != PNMT_Proc) Error("Перекрывается не метод ["_w + name + "], а объект типа "_w + std::to_string(e->typ));
      else if (!e->adx) Error("Нет дескриптора перекрываемого метода ["_w + name + "]");
      else if (const auto* q = As<QYPRO>(static_cast<QYOPR*>(e->adx));
               !InSet(q->kste, proOVR) && !InSet(q->kste, proVRT) && !InSet(q->kste, proDYN))
        Error("Перекрывается не виртуальный и не динамический метод ["_w + name + "]");
      else {
        p->ovp = static_cast<QYOPR*>(e->adx);
        // A link is needed just when the overridden method's class lies in another module. ovl
        // stays unset if no link was made, which Overridden allows for.
        if (found && found->pam && found->pam != m) {
          const std::string dbg = "override " + Str(m->nam) + "." + Str(t->nam) + "." + Str(p->nam) + " -> " +
                                  Str(found->pam->nam) + "." + Str(As<QYTYP>(found)->nam);
          if (QYLPL* l = LipsCLS(m, found, p->nam, dbg, p->ovp)) {
            l->ste |= 1u;
            p->ovl = l;
          }
        }
      }
      ok = keep;  // reported, the class still compiles
    }
  }

  // The order matters: Form may replace the ancestor's name, Ancestor resolves it, and the class
  // is bound to it before Overrides searches the ancestors. A class without an ancestor ends
  // early, with no overrides checked.
  bool Prepare() {
    if (x->fcp && !Form()) return false;
    if (!x->anc) return ok;
    QYNME* e = Ancestor();
    if (!e || !e->adx) return false;
    auto* anc = As<QYTYP>(static_cast<QYOPR*>(e->adx));
    x->prd = anc;
    x->ane = e;
    LinkSubTYP(anc, t);
    // The link gets the address of x->ane, so that field must be set first.
    if (anc->pam && anc->pam != m)
      LipsNME(m, anc->pam, &x->ane, "parent " + Str(m->nam) + "." + Str(t->nam) + "." + Str(anc->nam) + " -> " +
                                        Str(anc->pam->nam), anc);
    CompileNameX(e);
    Overrides();
    // ctr is read as a class extension just for a typCLS type. An ancestor without dfp leaves the
    // class's own value in place.
    if (auto* ax = InSet(anc->kste, typCLS) ? static_cast<QYCLD*>(anc->ctr) : nullptr; ax && ax->dfp) x->dfp = ax->dfp;
    AddQYCCL(m, t);
    return ok;
  }

  // Binds one key node to the data alias it names. Faults are logged and, where the source is
  // missing, mostly marked on alias a with dcaBDS; they do not affect the result of TypyTYP.
  void KeyNode(QYDDA* a, QYDFK* k) {
    auto* d = k->dec ? As<QYDEC>(k->dec) : nullptr;
    const std::string where = Str(t->nam) + "." + Str(a->nam) + "." + (d ? Str(d->nam) : "");
    const bool table = InSet(k->ste, dfcTBL);
    if (!k->ali) {
      // A node without an alias name is in order when its field's link supplies one.
      if (d && d->itf && d->itf->lid && d->itf->lid->ali) return;
      Incl(a->flg, dcaBDS);
      LogWyx("warning dfk-ali: нет источника "_w + where);
      return;
    }
    bool top;
    QYNME* e = wyxFindO(m, PView(k->ali), nullptr, top, false);
    const std::string name = Str(k->ali);
    if (!e) {
      // An unknown name is passed over in silence for a table node.
      if (table) return;
      const bool web = m->prg && (InSet(m->prg->fpr, fprExPali) || InSet(m->prg->fpr, fprExpWeb));
      // In a program with one of the two export bits, a field with vct 4 is spared the dcaBDS
      // mark, though the warning is still logged.
      if (!(web && d && d->itf && d->itf->vct == 4)) Incl(a->flg, dcaBDS);
      LogWyx("warning dfk-ali: нет источника ["_w + name + "] " + where);
      return;
    }
    if (e->typ == PNMT_DAli && e->adx) {
      auto* found = static_cast<QYDDA*>(e->adx);
      k->ald = found;
      if (found->rct) CompileOprOnce(found->rct);
      // These flags go to the alias that was found, not to alias a whose keys are being checked:
      // they carry the field's property over to its source.
      if (d && InDec(d->kste, decWAF)) Incl(found->flg, dcaWAF);
      if (d && InDec(d->kste, decWUF)) Incl(found->flg, dcaWUF);
      return;
    }
    if (!table) LogWyx("warning dfk-ali: не алиас ["_w + name + "] " + where);
    else if (e->typ == PNMT_DTbl) {
      // A table entry suits a field with fbt set and lbt clear. Other cases are logged without
      // marking the alias.
      if (!d || !d->fbt || d->lbt) LogWyx("warning dfk-ali: таблица ["_w + name + "] должна быть связана с обычным физическим полем "_w + where);
    } else {
      LogWyx("warning dfk-ali: не таблица ["_w + name + "] " + where);
    }
  }
  void Keys(QYDDA* a, QYDFK* root) {
    // depth first, left, right, then the node, without recursion
    struct Step { QYDFK* k; bool done; };
    std::vector<Step> stack;
    if (root) stack.push_back({root, false});
    while (!stack.empty()) {
      Step s = stack.back();
      stack.pop_back();
      if (s.done) {
        KeyNode(a, s.k);
        continue;
      }
      // A node goes back on the stack as done, beneath its children. For root R with left L and
      // right G the stack becomes R done, G, L, so the nodes are handled as L, G, R.
      stack.push_back({s.k, true});
      if (s.k->rgh) stack.push_back({s.k->rgh, false});
      if (s.k->lft) stack.push_back({s.k->lft, false});
    }
  }
  void Aliases() {
    for (QYDDA* a = t->aliL; a; a = a->prv) {
      // Cleared first, so the mark reflects the checks of this run and not those of an earlier
      // one.
      Excl(a->flg, dcaBDS);
      if (a->dfl) Keys(a, a->dfl->hed);
      if (!a->uis || a->uiz <= 0) continue;
      // The union cursor's name is taken by its length uiz, without relying on a terminator.
      const std::string name(a->uis, static_cast<std::size_t>(a->uiz));
      const std::string where = "Warning. " + Str(t->nam) + "." + Str(a->nam) + ": ";
      bool top;
      QYNME* e = wyxFindO(m, name, nullptr, top, false);
      if (!e) {
        Incl(a->flg, dcaBDS);
        LogWyx(where + "не найден union-курсор ["_w + name + "]");
      } else if (e->typ == PNMT_DAli && e->adx && InSet(static_cast<QYDDA*>(e->adx)->flg, dcaCUR)) {
        // Bound just when the alias found is itself marked dcaCUR; an alias without the mark and
        // an entry of another kind both set dcaBDS.
        a->uic = static_cast<QYDDA*>(e->adx);
      } else if (e->typ == PNMT_DAli) {
        Incl(a->flg, dcaBDS);
        LogWyx(where + "[" + name + "] не является union-курсором"_w);
      } else {
        Incl(a->flg, dcaBDS);
        LogWyx(where + "[" + name + "] не является union-источником"_w);
      }
    }
  }
  void Finish() {
    if (x && x->fcp && g_form.body) {
      // With the bit set by Dfm the body goes to fcr, otherwise to fcn; fcn is also passed
      // separately in both cases.
      QYFRM f{t, x->fcp, (x->fcp->fcf & 4u) ? x->fcp->fcr : x->fcp->fcn, x->fcp->fcn};
      g_form.body(m, f);
    }
    Excl(t->kste, typBDS);
    Aliases();
    // For a type owned by a WITH node, the first declaration there with exactly the type's name is
    // compiled too.
    if (t->own && t->own->typ == oprWTH)
      for (QYOPR* n = As<QYWTH>(t->own)->fir; n; n = n->nxtO)
        if (n->typ == oprDEC && PView(As<QYDEC>(n)->nam) == PView(t->nam)) {
          CompileOprOnce(n);
          break;
        }
  }
};

}  // namespace

void TypyError(QYFRE* m, const QYTYP* t, const std::string& text) {
  LogWyx("Error * TypyTYP.[" + Str(m->nam) + "].[" + Str(t->nam) + "] " + text);
  if (m->prg) ErrNamPRG(m->prg, Str(t->nam), t->inl, text);
}

// Returns the table that was in force, so a caller can restore it. As the whole table is replaced,
// installing a single step means starting from a copy of the current values.
TFormSteps SetFormSteps(const TFormSteps& steps) {
  const TFormSteps prev = g_form;
  g_form = steps;
  return prev;
}

// A settings type is left out here; its content is worked in through Form of the classes that use
// it. The finishing phase gives true whatever it logged, and a type that is not a class has
// nothing to prepare.
bool TypyTYP(QYFRE* m, QYOPR* type, bool preparing) {
  auto* t = As<QYTYP>(type);
  if (InSet(t->kste, typFOS) || !m || !m->prg) return true;  // project mode only
  Typy y{m, t, InSet(t->kste, typCLS) ? static_cast<QYCLD*>(t->ctr) : nullptr};
  if (!preparing) {
    y.Finish();
    return true;
  }
  return !y.x || y.Prepare();
}
