// Lookup buttons of a form's autonomous record (see formsrc.h): a statement
// «LookupForm Field» gives the field's control button a handler that shows the
// lookup form, copies the picked record's key into the field and reloads.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/compile.h"
#include "script/compiler/formgen.h"
#include "script/compiler/formsrc.h"
#include "script/compiler/formtext.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/names.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

// Turns the two-name statements of a form class body into click handlers on the buttons of its
// autonomous record's fields. Guiders walks the body and passes each pair of names to One, which
// resolves the field, its control, the linked structure and that structure's primary key before it
// generates anything in the class. It relies on fcp->fck, which the autonomous record step in
// formsrc.cpp sets, so that step has to come first.
std::string Str(PSTR s) { return std::string(PView(s)); }

// Builds the lookup buttons of one form's autonomous record.
struct Lookup {
  QYFRE* m;
  QYFRM& f;
  FormText g{m};

  // Returns false so that a check in One can report and leave in a single statement.
  bool Warn(const std::string& text) const {
    WarnBoxWyx(text + std::string(kWyxBoxEnd), FormCaption(m, f.cls) + " - привязка справочников"_w);
    return false;
  }
  static QYDEC* Var(QYNME* e) {
    return e && e->typ == PNMT_Var && e->adx ? As<QYDEC>(static_cast<QYOPR*>(e->adx)) : nullptr;
  }

  bool One(const std::string& form, const std::string& field) {
    const bool fresh = f.fcp->fcf & 2u;
    auto* rec = As<QYTYP>(f.fcp->fck);
    const std::string up = UpStr(field);
    QYNME* e = rec->nms ? rec->nms->GetName(up) : nullptr;
    if (!e) return Warn("Не нашлось поля ["_w + field + "] справочника"_w);
    QYDEC* d = Var(e);
    if (!d) return Warn("Полю ["_w + field + "] соответствует не декларация, а "_w + std::string(PnmtText(e->typ)));
    const std::string dn = Str(d->nam);
    if (!d->itf) return Warn("Декларация ["_w + dn + "] без интерфейса"_w);
    if (!d->itf->lid) return Warn("Декларация ["_w + dn + "] не описывает связей данных"_w);
    if (!d->itf->lid->sru) return Warn("Декларация ["_w + dn + "] не описывает связи со структурой ?!"_w);
    QYNME* ce = f.cls->nms ? f.cls->nms->GetName(up) : nullptr;
    QYDEC* c = Var(ce);
    if (!c) {
      // A form marked fresh may have no control for the field yet, so the statement is dropped
      // without a box; otherwise the missing control is reported.
      if (fresh) return false;
      if (!ce) return Warn("Не нашлось поля ["_w + field + "] в классе"_w);
      return Warn("Полю класса ["_w + field + "] соответствует не декларация, а "_w + std::string(PnmtText(ce->typ)));
    }
    const std::string sn = Str(d->itf->lid->sru);
    bool top;
    QYNME* se = wyxFindO(m, UpStr(sn), f.cls, top, false);
    const bool typed = se && se->adx && (se->typ == PNMT_Type || se->typ == PNMT_TypeS);
    QYOPR* linked = typed ? static_cast<QYOPR*>(se->adx) : nullptr;
    if (!linked || linked->typ != oprTYP) return Warn("Не нашлось структуры ["_w + sn + "] справочника"_w);
    // The structure may stand later in the program than this form, so it is compiled here, before
    // its key and name are read.
    CompileOprOnce(linked);
    auto* s = As<QYTYP>(linked);
    if (!s->epk) return Warn("Не установлен первичный ключ структуры ["_w + Str(s->nam) + "] справочника"_w);
    std::string key;
    VelToPas(m, s->epk, false, key, 0);

    const std::string handler = field + "Guider";
    QYPRO* p = GenMethod(m, f, handler, true);
    g.Move(f.cre, field + ".Button.OnClick", handler);
    // Declarations whose piv points at the field share its handler, so their buttons open the same
    // lookup.
    for (QYOPR* n = rec->fir; n; n = n->nxtO)
      if (n->typ == oprDEC && !IsOprOff(n) && n != d && As<QYDEC>(n)->piv == d)
        g.Move(f.cre, Str(As<QYDEC>(n)->nam) + ".Button.OnClick", handler);
    const std::string v1 = Str(NewVName(m)), v2 = Str(NewVName(m)), v3 = Str(NewVName(m));
    g.Local(p, v3, form);  // each goes first: V1, V2, V3 in the end
    g.Local(p, v2, "Boolean")->fbt = fbtBool;
    g.Local(p, v1, "\x96" + Str(s->nam));
    // The argument order has to match CreateShowGuider as formsrc.cpp declares it: parent form,
    // starting key, address of the record to fill, address of the picked flag.
    g.Move(p, v3, form + ".CreateShowGuider(Self, FRec." + dn + ", Addr(" + v1 + "), Addr(" + v2 + "))");
    g.Stmt(p, v3 + ".ShowModal");
    g.Stmt(p, v3 + ".Destroy");
    // Everything below runs only when the lookup form has set the flag V2. UpdateRecord writes the
    // new key from FKern to the database, then LoaderRecord reads the row back into FRec and
    // FKern.
    QYOPR* picked = g.If(p, v2);
    g.Move(picked, "FKern." + dn, v1 + "." + key);
    g.Stmt(picked, "UpdateRecord");
    g.Stmt(picked, "LoaderRecord");
    // A procedure already attached to the control is emptied into the handler: its declarations
    // become locals of the handler, its statements run in the picked branch after the reload and
    // before RegenFields.
    if (c->fop && c->fop->typ == oprPRO) {
      auto* ev = As<QYPRO>(c->fop);
      for (QYOPR* n = ev->fir; n;) {
        // Read before the move, which relinks the node into another list.
        QYOPR* next = n->nxtO;
        if (n->typ == oprDEC) {
          MoveOPRBef(n, p, p->fir, true, true);
          // A moved declaration has to be entered in the handler's own name table, since the moved
          // statements now look their variables up there.
          if (const QYDEC* x = As<QYDEC>(n); x->nam)
            RegNameIn(m, p->nms, PView(x->nam).data(), static_cast<std::int32_t>(PView(x->nam).size()), n, PNMT_Var);
        } else {
          MoveOPR(n, picked, true, true);
        }
        n = next;
      }
    }
    g.Stmt(picked, "RegenFields");
    return true;
  }
};

}  // namespace

void Guiders(QYFRE* m, QYFRM& f) {
  // Without an autonomous record there is no field to bind.
  if (!f.fcp->fck) return;
  Lookup l{m, f};
  for (QYOPR* n = f.cls->fir; n; n = n->nxtO) {
    if (n->typ != oprSMP || IsOprOff(n)) continue;
    const QYVEL* a = n->cel;
    // Only a statement that starts with two name tokens counts as a lookup; the others are passed
    // over.
    if (!a || a->typ != tyvNAM || !a->nxt || a->nxt->typ != tyvNAM) continue;
    // The result is ignored on purpose: a refused statement does not keep the following ones from
    // being tried.
    l.One(std::string(VText(a)), std::string(VText(a->nxt)));
  }
}
