// Declaration types: the type name of a declaration bound to its node, an
// enumeration range, a structure's primary key, display widths and the link
// items of a field (see typy.h).
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/support.h"
#include "script/compiler/typy.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/links.h"
#include "script/core/pastext.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

std::string Str(std::string_view s) { return std::string(s); }
std::string Mod(const QYFRE* m) { return Str(PView(m->nam)); }

// The entry kinds that may serve as a type. Variables (6) and enumeration values (12) are not
// among them. Data aliases are not either, which is why TypyTpxDEC handles them inside its "not
// type-like" branch.
bool TypeLike(std::int32_t kind) {
  switch (kind) {
    case 3: case 4: case 5: case 7: case 9: case 10: case 11: case 20: case 21: case 22: case 23: case 25:
    case 26: case 34:
      return true;
    default: return false;
  }
}

// The failures of one declaration, reported under the routine's name.
struct DecReport {
  QYDEC* d;
  const char* routine;
  // A failure proper: it goes to the log and, if the module belongs to a program, becomes a
  // program error at the declaration's line.
  void operator()(std::string_view text) const {
    TypyFail(d->pam, d->inl, "Warning * " + Str(routine) + ".[" + Mod(d->pam) + "] ", text);
  }
  // Log only, for a finding that may still end in a successful binding.
  void Log(std::string_view text) const {
    LogWyx("Warning * " + Str(routine) + ".[" + Mod(d->pam) + "] " + Str(text));
  }
};

// The record type of a data alias.
QYTYP* AliasRecord(const QYNME* e) {
  const auto* a = static_cast<const QYDDA*>(e->adx);
  // Null when the alias has no record or refers to something other than a structure; callers must
  // check.
  return a && a->rct && a->rct->typ == oprTYP ? As<QYTYP>(a->rct) : nullptr;
}

// Step 5: the entry becomes the declaration's type.
bool Bind(QYDEC* d, QYNME* e, QYFRE* m2, const DecReport& rep) {
  // Shared last step of both look-ups. It sets abt and anm, which Range and the key adoption in
  // TypyDEC read afterwards.
  const std::string tps = Str(PView(d->tps)), nam = Str(PView(d->nam));
  if (e->adx == d) {
    rep("[" + nam + "] ссылка само на себя"_w);
    return false;
  }
  d->abt = static_cast<QYOPR*>(e->adx);
  d->anm = e;
  // For a type from another module LipsNME receives the address of d->anm and may change it, so
  // anm and abt have to be set before this call.
  if (m2 && m2 != d->pam) LipsNME(d->pam, m2, &d->anm, "TypyTpxDEC", d->abt);
  if (!d->abt) {
    rep("Тип ["_w + tps + "] декларации ["_w + nam + "] найден, но не имеет дескриптора"_w);
    return false;
  }
  CompileNameX(e);
  return true;
}

// Step 6: «e1..e2» restricts an enumeration type.
void Range(QYDEC* d, const DecReport& rep) {
  const QYVEL* lo = d->vvc;
  // The expression must be a chain of exactly three elements: name, "..", name. "Red" alone fails
  // because dots is null, and a fourth element fails on hi->nxt.
  const QYVEL* dots = lo ? lo->nxt : nullptr;
  const QYVEL* hi = dots ? dots->nxt : nullptr;
  if (!lo || lo->typ != tyvNAM || !dots || dots->typ != tyvDTP || !hi || hi->typ != tyvNAM || hi->nxt) {
    std::string text;
    VelToPas(d->pam, d->vvc, false, text, 1);
    rep("Ограничение на enum ["_w + Str(PView(d->anm->nam)) + "] можно задать только в виде e1..e2, а не как ["_w + text +
        "]");
    return;
  }
  struct Bound {
    const QYVEL* e;
    QYOPR** slot;
    std::string side;
  };
  // Each bound is checked on its own, and a bad one leaves its slot as it was. For "Red..Big" on
  // COLOR, dvf gets Red, while Big is reported and dvl is not written.
  for (const Bound& b : {Bound{lo, &d->dvf, "снизу"_w}, Bound{hi, &d->dvl, "сверху"_w}}) {
    const std::string x = Str(VText(b.e));
    const std::string& side = b.side;
    bool top;
    QYNME* f = wyxFindO(d->pam, x, d, top, false);
    if (!f) {
      rep("Не найдено имя ["_w + x + "] ограничения enum "_w + side);
      continue;
    }
    if (f->typ != 12 || !f->adx) {
      rep("Имя ["_w + x + "] ограничения "_w + side + " не является элементом enum"_w);
      continue;
    }
    auto* v = static_cast<QYOPR*>(f->adx);
    // Kind 12 only says that the name is a value of some enumeration; its owner tells whether it
    // is a value of this one.
    if (v->own != d->abt) {
      rep("Элемент ["_w + x + "] ограничения enum "_w + side + " принадлежит другому типу"_w);
      continue;
    }
    *b.slot = v;
  }
}

// Step 4's second look-up: from the owner, a declaration that found itself.
bool FromOwner(QYDEC* d, QYFRE* m2, const DecReport& rep) {
  const std::string tps = Str(PView(d->tps)), nam = Str(PView(d->nam));
  bool top;
  // Starting at the owner instead of the declaration is what keeps the declaration from being
  // found again under its own name.
  QYNME* e = wyxFindO(d->pam, tps, d->own, top, false);
  if (!e) {
    rep("B. Не найден тип ["_w + tps + "] для ["_w + nam + "]");
    return false;
  }
  if (!TypeLike(e->typ)) {
    rep("Тип ["_w + tps + "] для ["_w + nam + "] принадлежит недопустимому объекту "_w + Str(PnmtText(e->typ)));
    return false;
  }
  return Bind(d, e, m2, rep);
}

}  // namespace

void TypyFail(QYFRE* m, std::int32_t line, std::string_view head, std::string_view text, std::string_view program) {
  LogWyx(Str(head) + Str(text));
  // The program error omits head, since module and line are passed separately. A null m or a
  // module without a program leaves only the log line.
  if (m && m->prg) ErrModPRG(m->prg, m, line, program.empty() ? text : program);
}

bool TypyTpxDEC(QYOPR* decl) {
  auto* d = As<QYDEC>(decl);
  if (InDec(d->kste, decVSX)) return true;
  const DecReport rep{d, "TypyTpxDEC"};
  QYFRE* m = d->pam;
  const std::string tps = Str(PView(d->tps)), nam = Str(PView(d->nam));
  QYNME* e = nullptr;
  QYFRE* m2 = nullptr;
  auto* used = static_cast<QYUSM*>(d->mts);
  // With mts set the type is searched only in the module it refers to, first in nms and then in
  // nmp; there is no fall-back to the scopes around the declaration. GetName needs the upper-case
  // name, which wyxFindO callers do not have to prepare.
  if (used) {
    m2 = used->sre;
    const std::string up = UpStr(tps);
    if (m2 && m2->nms) e = m2->nms->GetName(up);
    if (!e && m2 && m2->nmp) e = m2->nmp->GetName(up);
  } else {
    bool top;
    e = wyxFindO(m, tps, d, top, false);
    if (m->fno) m2 = m->fno->sre;
  }
  if (!e) {
    rep("A. Не найден тип ["_w + tps + "] для ["_w + nam + "]" +
        (used ? " in " + Str(PView(used->nam)) : std::string()));
    return false;
  }
  if (!TypeLike(e->typ)) {
    if (e->typ == PNMT_DAli) {
      QYTYP* r = AliasRecord(e);
      const std::string rn = r ? Str(PView(r->nam)) : std::string();
      rep("Тип ["_w + tps + "] для ["_w + nam + "] является именем "_w +
          "alias, который заменяется на имя структуры ["_w + rn + "]");
      // The name is replaced but nothing is bound: the result is true while abt and anm are not
      // set here. Code that runs after this call must therefore test both, as TypyDEC does.
      // Without a record the name stays as it was.
      if (r) d->tps = r->nam;
      return true;
    }
    if (e->adx == d) {
      rep.Log("Одноименные тип ["_w + tps + "] и имя объекта ["_w + nam + "]");
      // Only a member of a structure has an owner scope to retry from. Elsewhere the clash ends in
      // false, with the log line as its only trace.
      return d->own && d->own->typ == oprTYP && FromOwner(d, m2, rep);
    }
    rep("Тип ["_w + tps + "] для ["_w + nam + "] принадлежит недопустимому объекту "_w + Str(PnmtText(e->typ)));
    return false;
  }
  if (!Bind(d, e, m2, rep)) return false;
  // Range must follow Bind, because it compares the bounds with abt and quotes the name held in
  // anm.
  if (d->vvc && e->typ == PNMT_Enum) Range(d, rep);
  return true;
}

void SetDeiWidth(QYOPR* decl, std::uint8_t fbt, std::int32_t size) {
  QYDEI* i = As<QYDEC>(decl)->itf;
  // A declaration without interface data has nowhere to keep widths, so the call does nothing.
  if (!i) return;
  switch (fbt) {
    case 7: i->lts = 8; i->dcs = 0; break;
    case 9: i->lts = size; break;
    case 12: i->lts = 10; i->dcs = 2; break;
    case 26: case 27: i->lts = 8; i->dcs = 8; break;
    case 28: i->lts = 14; i->dcs = 14; break;
    default: break;
  }
}

void DeiWidthDSP(QYOPR* decl) {
  auto* d = As<QYDEC>(decl);
  // An explicit format takes precedence over derived widths, and only a declaration marked decDIF
  // takes them from its source. The type code and size are both the source's.
  if (d->itf && !d->itf->fom && InDec(d->kste, decDIF) && d->dsp)
    SetDeiWidth(d, As<QYDEC>(d->dsp)->fbt, As<QYDEC>(d->dsp)->zsv);
}

namespace {

// The link items of a field: each names a structure (or a data alias) and an
// alias or field of it; o is marked typBDS for a bad one.
bool TypyLID(QYDEC* d, bool restricted, QYTYP* o) {
  QYDEI* info = d->itf;
  if (!info) return true;
  const DecReport rep{d, "TypyDEC"};
  if (!info->fom) {
    // Without a format the widths come from the field's own base type, or else from the type of
    // piv combined with the field's own size. The second case also sets decDIF, the flag
    // DeiWidthDSP asks for.
    if (d->fbt) SetDeiWidth(d, d->fbt, d->zsv);
    else if (d->piv) {
      SetDeiWidth(d, As<QYDEC>(d->piv)->fbt, d->zsv);
      d->kste |= std::uint64_t{1} << decDIF;
    }
  }
  const std::string on = Str(PView(o->nam));
  bool ok = true;
  // Marks the record and clears ok but does not leave the loop. Each caller decides whether to
  // return at once or go on to the next item.
  auto mark = [&](std::string_view text) {
    Incl(o->kste, typBDS);
    rep(text);
    ok = false;
  };
  for (QYLID* l = info->lid; l; l = l->nxt) {
    if (!l->sru) {
      mark("lid-sru: нет структуры в цепочке поля ["_w + Str(PView(d->nam)) + "] " + on);
      return false;
    }
    const std::string sru = Str(PView(l->sru));
    bool top;
    QYNME* s = wyxFindO(d->pam, sru, o, top, restricted);
    if (!s) {
      mark("lid-sru: нет объекта ["_w + sru + "] структуры ["_w + on + "]");
      return false;
    }
    if (s->typ == PNMT_DAli) {
      QYTYP* r = AliasRecord(s);
      l->srh = r;
      // Only the first link item fills in the alias name of d's entries, both in the record's own
      // list and in those of its data aliases. A name already present in k->ali is kept.
      if (l == info->lid) {
        auto take = [&](QYDFKL* head) {
          QYDFK* k = head ? FindQYDFK(head, d) : nullptr;
          if (k && !k->ali) k->ali = l->sru;
        };
        QYDFKL own{o->dfl};
        take(&own);
        for (QYDDA* a = o->aliL; a; a = a->nxt) take(a->dfl);
      }
      if (!CompileOprOnce(l->srh)) {
        rep("Ошибка компиляции структуры "_w + (r ? Str(PView(r->nam)) : std::string()));
        return false;
      }
    } else if (s->typ == PNMT_Type) {
      l->srh = static_cast<QYOPR*>(s->adx);
      if (!CompileNameX(s)) {
        rep("Ошибка компиляции структуры "_w + sru);
        return false;
      }
    } else {
      mark("lid-sru: не структура ["_w + sru + "] " + on + ", typ=" + StrInt(s->typ));
      return false;
    }
    // An item that names only a structure is complete at this point.
    if (!l->ali) continue;
    const std::string ali = Str(PView(l->ali));
    // With lidALI the name is a data alias searched from the field d; the structure in srh plays
    // no part in this look-up.
    if (InSet(l->ste, lidALI)) {
      QYNME* a = wyxFindO(d->pam, ali, d, top, restricted);
      if (!a) {
        mark("lid-ali: нет алиаса ["_w + ali + "] " + on);
        return false;
      }
      if (a->typ != PNMT_DAli) {
        mark("lid-ali: не алиас ["_w + ali + "] " + on);
        return false;
      }
      auto* alias = static_cast<QYDDA*>(a->adx);
      l->hil = alias;
      // The field's decWAF and decWUF are passed on to the alias, so one field having them is
      // enough to set them there.
      if (alias && InDec(d->kste, decWAF)) Incl(alias->flg, dcaWAF);
      if (alias && InDec(d->kste, decWUF)) Incl(alias->flg, dcaWUF);
      continue;
    }
    if (!l->srh || l->srh->typ != oprTYP) continue;
    auto* sh = As<QYTYP>(l->srh);
    const std::string shn = Str(PView(sh->nam));
    // Only the structure's own names are searched. This comes before the KYY test, so a real field
    // called KYY wins over the meaning "key field".
    QYNME* f = sh->nms ? sh->nms->GetName(UpStr(ali)) : nullptr;
    if (f) {
      if (f->typ == PNMT_Var) l->hil = f->adx;
      else mark("lid-ali: не поле ["_w + ali + "] " + on);
      continue;
    }
    if (InSet(l->ste, lidKYY) || UpStr(ali) == "KYY") {
      if (!sh->pmk) {
        mark("lid-ali: нет ключевого поля в ["_w + shn + "] " + on);
      } else if (sh->pkn) {
        // For "Kyy" on a structure with key field ID, ali becomes "ID" and hil the declaration in
        // pme. lidKYY is kept so that the item is still known as a key reference after its name
        // has changed.
        Incl(l->ste, lidKYY);
        l->ali = sh->pkn;
        l->hil = sh->pme;
      } else {
        mark("lid-ali: не установлено имя ключевого поля в ["_w + shn + "] " + on);
      }
      continue;
    }
    mark("lid-ali: нет поля ["_w + ali + "] в ["_w + shn + "] " + on);
    return false;
  }
  return ok;
}

}  // namespace

bool TypyDEC(QYOPR* decl) {
  auto* d = As<QYDEC>(decl);
  bool ok = true;
  switch (d->ktyp) {
    case pvtTYP:
      if (!d->fbt && d->tps) ok = TypyTpxDEC(d);
      break;
    case pvtVAR: case pvtFCS: case pvtFRC:
      // A known base type code, a missing name or "*" means there is nothing to look up, and ok
      // stays true.
      if (d->fbt || !d->tps || PView(d->tps) == "*") break;
      ok = TypyTpxDEC(d);
      // The first field whose type is a structure with a key becomes the key of a record that has
      // none; classes are excluded. The tests of anm and abt matter because a data alias returns
      // true without binding.
      if (ok && d->own && d->own->typ == oprTYP && !InSet(As<QYTYP>(d->own)->kste, typCLS) && d->anm &&
          d->anm->typ == PNMT_Type && d->abt && d->abt->typ == oprTYP) {
        auto* owner = As<QYTYP>(d->own);
        if (!owner->pmk && As<QYTYP>(d->abt)->pmk) owner->pmk = d;
      }
      break;
    default: break;
  }
  if (!ok) return false;
  if (!d->own || d->own->typ != oprTYP) return ok;
  auto* owner = As<QYTYP>(d->own);
  // This comes after the adoption above, so a field that has just become the key gets its path as
  // well.
  if (owner->pmk == d) PrimaryKeyPath(owner);
  return TypyLID(d, InSet(owner->ste, oprPBL), owner);
}
