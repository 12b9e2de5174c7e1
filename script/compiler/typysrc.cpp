// Data sources of open statements and of loops over data sources: the source's
// record type, the data handle and the connection, and the type of a loop's
// record variables (see typy.h).
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "script/compiler/compile.h"
#include "script/compiler/expr.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/proctrace.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

std::string Str(std::string_view s) { return std::string(s); }
std::string Mod(const QYFRE* m) { return Str(PView(m->nam)); }

// The type name of a source's records: a data alias or a structure source
// names the record its type generated (the first generated declaration of the
// record extension), any other source its type.
PSTR RecordName(const QYOPN* o) {
  // The caller must have checked that o->rct is set, as TyLSrc does. A source that is not a type
  // has no record name and gives null.
  if (o->rct->typ != oprTYP) return nullptr;
  const auto* t = As<QYTYP>(o->rct);
  // The type's own name serves when the source is neither an alias nor a structure source, when
  // the type has no extension, or when it is a class or a settings type. Past this line ctr can be
  // read as a record extension.
  if (!(o->dda || InSet(o->kste, opnCOR)) || !t->ctr || InSet(t->kste, typCLS) || InSet(t->kste, typFOS)) return t->nam;
  const QYOPR* first = static_cast<const QYREX*>(t->ctr)->gdf;
  return first && first->typ == oprDEC ? As<QYDEC>(first)->nam : t->nam;
}

}  // namespace

// Binds the open statement to its source and compiles the record type. An entry of some other kind
// than the three below leaves rct as it was and still gives true; a missing source name is handled
// like a name that was not found.
bool TypsOPN(QYOPR* open) {
  auto* o = As<QYOPN>(open);
  QYFRE* m = o->pam;
  const std::string src = Str(PView(o->src));
  bool top;
  QYNME* e = o->src ? wyxFindO(m, src, o, top, false) : nullptr;
  if (!e) {
    TypyFail(m, o->inl, "Warning * TypsOPN. ", "Нет источника ["_w + src + "]");
    return false;
  }
  switch (e->typ) {
    case PNMT_DAli:
      o->dda = static_cast<QYDDA*>(e->adx);
      o->rct = o->dda ? o->dda->rct : nullptr;
      break;
    case PNMT_Type: o->rct = static_cast<QYOPR*>(e->adx); break;
    case PNMT_TypeS:
      o->rct = static_cast<QYOPR*>(e->adx);
      // Marks a structure source. RecordName reads this bit later to choose the generated record
      // name over the type's own.
      Incl(o->kste, opnCOR);
      break;
    default: break;
  }
  if (o->rct) CompileOprOnce(o->rct);
  return true;
}

bool TypyOPN(QYOPR* open) {
  auto* o = As<QYOPN>(open);
  QYFRE* m = o->pam;
  const std::string head = "Warning * TypyOPN.[" + Mod(m) + "] ";
  auto fail = [&](std::string_view text) { TypyFail(m, o->inl, head, text); };
  // A failed source does not stop the work: the handle and the connection are still checked, so
  // their faults are reported in the same pass.
  bool ok = TypsOPN(o);
  // Cleared in one case, a decSDA variable used without opnADH. The connection expression is then
  // not compiled, while ok keeps its value.
  bool connection = true;
  if (o->hnd) {
    const std::string hnd = Str(PView(o->hnd));
    bool top;
    QYNME* e = wyxFindO(m, hnd, o, top, false);
    if (!e) {
      fail("Не нашлось имени рукоятки ["_w + hnd + "] оператора открытия источника данных"_w);
      ok = false;
    } else if (e->typ == PNMT_HDsrc) {
      auto* other = static_cast<QYOPN*>(e->adx);
      // The name is the handle of another open statement, so both share one descriptor. If this
      // statement already holds a different one, the clash is reported and its own descriptor is
      // kept.
      QYOPR* shared = other ? other->dch : nullptr;
      if (o->dch && o->dch != shared) {
        fail("Имя ["_w + hnd + "] ?!");
      } else {
        o->dch = shared;
        CompileOprOnce(o->dch);
      }
    } else if (e->typ == PNMT_Var && e->adx) {
      auto* d = static_cast<QYDEC*>(e->adx);
      // A decSRD variable serves as the handle directly. A decSDA variable does so just when the
      // statement carries opnADH; a variable with neither bit is an error that shows its declared
      // type, if it has one.
      if (InDec(d->kste, decSRD)) {
        o->dch = d;
        CompileOprOnce(d);
      } else if (InDec(d->kste, decSDA)) {
        if (!InSet(o->kste, opnADH)) {
          fail("используется PBDSK без ^"_w);
          connection = false;
        } else {
          o->dch = d;
          CompileOprOnce(d);
        }
      } else {
        fail("Переменная ["_w + hnd + "] не обладает типом BDSK"_w +
             (d->tps ? ", указан тип ["_w + Str(PView(d->tps)) + "]" : std::string()));
        ok = false;
      }
    } else {
      fail("Имя ["_w + hnd + "] не является именем рукоятки оператора открытия источника данных"_w);
      ok = false;
    }
  }
  if (connection && o->nhd && !CompileVEL(m, o, o->nhd, 0)) {
    fail("~CompileVEL рукоятки БД ..."_w);
    ok = false;
  }
  return ok;
}

bool TypyFOR(QYOPR* loop) {
  auto* f = As<QYFOR>(loop);
  // The shift binds tighter than the mask, so this tests the single bit lopSRC. A loop without it
  // has no data source and nothing to type, which counts as success.
  if (!(f->kste >> lopSRC & 1u)) return true;
  return f->dol && TyLSrc(loop, f->dol);
}

// Gives the loop's record variables the record type of the source. It relies on the open
// statement's rct, which TypsOPN fills in; without it the loop ends in the failure branch below.
bool TyLSrc(QYOPR* loop, QYFDL* d) {
  if (d->ls2) return true;
  QYFRE* m = loop->pam;
  auto* o = d->opn ? As<QYOPN>(d->opn) : nullptr;
  bool ok = false;
  if (o && o->rct) {
    const std::string name = Str(PView(RecordName(o)));
    if (!d->rvd) {
      // a loop without its record variable: shown, and nothing to type
      ErrBoxWyx("dda="_w + PtrHexH(o->dda).str() + std::string(10, ' ') + "\r\n[" + name + "]" + std::string(10, ' ') +
                    "\r\n" + (m->prg ? ProcStackText(m->prg, 5) : std::string()),
                Mod(m));
      return false;
    }
    // rvd is known to be set here, so the null test concerns cvd, which may be absent. Both
    // variables get the same record name, and a failure on the first leaves the second untouched.
    for (QYOPR* v : {d->rvd, d->cvd}) {
      if (!v) break;
      auto* dec = As<QYDEC>(v);
      // The type name has to be in place before TypyTpxDEC resolves the declaration.
      dec->tps = BslStr(m, name);
      // The one is widened to 64 bits before the shift, so the mask is right for bit numbers above
      // 31 too.
      dec->kste &= ~(std::uint64_t{1} << decVSX);
      ok = TypyTpxDEC(dec);
      if (!ok) break;
    }
  }
  if (!ok) {
    // The variables are marked oprHID when their type could not be set. The early return for a
    // loop without rvd does not come through here.
    if (d->rvd) Incl(d->rvd->ste, oprHID);
    if (d->cvd) Incl(d->cvd->ste, oprHID);
    TypyFail(m, loop->inl, "Warning * TyLSrc. [" + Mod(m) + "] ",
             "Структура записи-переменной ["_w + Str(PView(d->rvn)) + "] цикла по БД не определена"_w);
  }
  return ok;
}
