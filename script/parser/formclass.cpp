// Form classes of a program: a class whose ancestor is «Base.FORM[.Source]» or
// «Base.GUIDER[.Source]» (a selection form over a grid). The form module
// «Base.FORM» holds the settings type Base; the class is bound to it, and a
// class over a data source opens that source in its first statements.
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"

namespace {

// A statement of the type's body made from text kept in module storage: the
// first one when after is nil, else right after it. Nil (with a warning) for a
// text longer than a node block holds, which names of at most 255 bytes never make.
QYOPR* BodyLine(QYFRE* m, QYTYP* t, const std::string& text) {
  const char* copy = CopyTextQYFRE(m, text);
  if (!copy) {
    WarnBoxWyx(TooLongForNode("строка тела формы"_w), std::string(PView(m->nam)) + "." + std::string(PView(t->nam)));
    return nullptr;
  }
  const auto n = static_cast<std::int32_t>(text.size());
  return t->loo ? AddTxtTYP(t, copy, n) : (t->loo = InsFirSMP(t, copy, n));
}

// The foreign-key fields of an alias in key order (the tree walked without
// recursion).
std::vector<const QYDFK*> KeyFields(const QYDDA* alias) {
  std::vector<const QYDFK*> out, stack;
  const QYDFK* k = alias->dfl ? alias->dfl->hed : nullptr;
  while (k || !stack.empty()) {
    for (; k; k = k->lft) stack.push_back(k);
    k = stack.back();
    stack.pop_back();
    out.push_back(k);
    k = k->rgh;
  }
  return out;
}

// «-Source:L(M) Self» (grid forms: «-Source:G(M) FGrid») when no data type is
// bound, and a «-Link:L(M) Field» line for each lookup field of a bound alias.
void SourceLines(QYFRE* m, QYTYP* t, QYFCP* fcp) {
  const std::string source(PView(fcp->fco));
  const std::string caption = std::string(PView(m->nam)) + "." + std::string(PView(t->nam));
  const bool grid = fcp->fcf & 1u;
  const QYDDA* alias = nullptr;
  if (!grid) {
    bool top;
    QYNME* e = wyxFindO(m, source, nullptr, top, false);
    if (!e) WarnBoxWyx("Не найдено dur-имя ["_w + source + "]", caption);
    else if (e->typ == PNMT_Type) fcp->fcs = static_cast<QYOPR*>(e->adx);
    else if (e->typ == PNMT_DAli) alias = static_cast<const QYDDA*>(e->adx);
    else WarnBoxWyx("Не подходящий тип dur-имени ["_w + source + "] " + std::string(PnmtText(e->typ)), caption);
  }
  if (fcp->fcs) return;
  BodyLine(m, t, grid ? "-" + source + ":G(M) FGrid" : "-" + source + ":L(M) Self");
  if (grid) fcp->fco = nullptr;
  if (!alias) return;
  for (const QYDFK* k : KeyFields(alias)) {
    const auto* d = As<QYDEC>(k->dec);
    if (!d || !d->itf || d->itf->vct != 4) continue;
    std::string_view link = PView(k->ali);
    if (link.empty() && d->itf->lid) link = PView(d->itf->lid->sru);
    BodyLine(m, t, "-" + std::string(link) + ":L(M) " + std::string(PView(d->nam)));
  }
}

}  // namespace

bool FormClassAncestor(QYFRE* m, QYUSM* ctx, QYTYP* t, QYCLD* cls, std::string_view anc) {
  const std::size_t dot1 = anc.find('.');
  if (dot1 == std::string_view::npos || !m->prg) return false;
  const std::size_t dot2 = anc.find('.', dot1 + 1);
  const std::string_view base = anc.substr(0, dot1);
  const std::string_view word = anc.substr(dot1 + 1, dot2 == std::string_view::npos ? std::string_view::npos : dot2 - dot1 - 1);
  const std::string_view source = dot2 == std::string_view::npos ? std::string_view() : anc.substr(dot2 + 1);
  const bool grid = SameKWS(word, "GUIDER");
  if (!grid && !SameKWS(word, "FORM")) return false;
  const std::string modName = std::string(base) + "." + std::string(word);
  std::string path = FindSrcMod(m, BslStr(m, modName));
  bool made = false;
  if (path.empty()) {
    if (!NewFormModule(m, modName)) return false;
    made = true;
    path = FindSrcMod(m, BslStr(m, modName));
  }
  const bool pub = InSet(t->ste, oprPBL);
  QYUSM* used;
  if (!UseModWyx(m, ctx, modName, used, pub)) return false;
  bool top;
  QYNME* e = wyxFindO(m, base, nullptr, top, false);
  if (!e || e->typ != PNMT_Type || !InSet(As<QYTYP>(static_cast<QYOPR*>(e->adx))->kste, typFOS)) return false;
  auto* form = As<QYTYP>(static_cast<QYOPR*>(e->adx));
  auto* settings = static_cast<QYFOS*>(form->ctr);
  if (settings->fcu) {
    ErrModPRG(m->prg, m, t->inl, "Повтороное использование настроек формы ["_w + std::string(base) + "] классом ["_w +
                                     std::string(PView(t->nam)) + "]");
    return false;
  }
  settings->fcu = t;
  Incl(t->kste, typCLF);
  QYFCP* fcp = NewRec<QYFCP>(m);
  cls->fcp = fcp;
  fcp->fct = form;
  fcp->fcf = static_cast<std::uint8_t>((grid ? 1u : 0u) | (made ? 2u : 0u));
  fcp->fcc = NewRec<QYCTB>(m);
  fcp->fcc->ctp = BslStr(m, path);
  fcp->fcc->ctn = e;
  cls->ane = e;
  if (!source.empty()) fcp->fco = BslStr(m, source);
  UseToolkitMods(m, ctx);
  if (fcp->fco) SourceLines(m, t, fcp);
  return true;
}
