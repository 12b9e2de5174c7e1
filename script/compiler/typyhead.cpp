// Property and procedure headings: the type and accessor methods of a class
// property, the result and parameter types of a procedure, its window
// parameter and the virtual method it overrides (see typy.h).
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "script/compiler/bind.h"
#include "script/compiler/typy.h"
#include "script/core/datadesc.h"
#include "script/core/links.h"
#include "script/core/proctrace.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

std::string Str(std::string_view s) { return std::string(s); }

// Kinds of name entry accepted as the type of a property. HeadingTypeKind widens the same set by
// 34, so an entry of kind 34 passes for a parameter or a result but is refused for a property.
bool PropertyTypeKind(std::int32_t kind) {
  switch (kind) {
    case 3: case 4: case 5: case 7: case 9: case 10: case 11: case 20: case 21: case 22: case 23: case 26:
      return true;
    default: return false;
  }
}
bool HeadingTypeKind(std::int32_t kind) { return PropertyTypeKind(kind) || kind == 34; }

// Resolves a name as seen from the node, starting in the node's own module. The node's oprPBL bit
// is handed on to the lookup; the top output is required by the call and dropped here.
QYNME* Find(QYOPR* node, PSTR name) {
  bool top;
  return wyxFindO(node->pam, PView(name), node, top, InSet(node->ste, oprPBL));
}

}  // namespace

// A bad type ends the work at once, before the accessors are looked at. A bad accessor just clears
// ok and the loop goes on, so one call reports all faulty accessors of the property.
bool TypyPOC(QYOPR* property) {
  auto* p = As<QYPOC>(property);
  QYFRE* m = p->pam;
  const std::string cls = p->own && p->own->typ == oprTYP ? Str(PView(As<QYTYP>(p->own)->nam)) : "?";
  const std::string nam = Str(PView(p->nam));
  const std::string head = "Warning * TypyPOC. [" + cls + "].[" + nam + "] ";
  auto fail = [&](std::string_view text) { TypyFail(m, p->inl, head, text); };
  // With fbt set or no type name written there is nothing to look up, and control goes straight to
  // the accessors.
  if (!p->fbt && p->ktyp) {
    const std::string type = Str(PView(p->ktyp));
    QYNME* e = Find(p, p->ktyp);
    if (!e) {
      LogWyx("Warning * TypyPOC. Не найден тип "_w + type + " свойства "_w + nam);
      return false;
    }
    if (!PropertyTypeKind(e->typ)) {
      fail("Тип "_w + type + " свойства "_w + nam + " принадлежит объекту "_w + StrInt(e->typ));
      return false;
    }
    p->abt = static_cast<QYOPR*>(e->adx);
    p->anm = e;
    CompileNameX(e);
  }
  bool ok = true;
  for (PSTR accessor : {p->mgt, p->mst, p->aft, p->ffr, p->mrn, p->mrf, p->mrx}) {
    if (!accessor) continue;
    const std::string name = Str(PView(accessor));
    QYNME* e = Find(p, accessor);
    if (!e) {
      fail("Не найден метод ["_w + name + "]");
    } else if (e->typ == PNMT_Var) {
      // A variable is accepted as an accessor as it stands; a procedure must also have a
      // descriptor and compile. Both accepted cases leave by continue, so the line that clears ok
      // is reached from the failing branches alone.
      continue;
    } else if (e->typ != PNMT_Proc) {
      fail("Не метод ["_w + name + "], а объект типа "_w + StrInt(e->typ));
    } else if (!e->adx) {
      fail("Метод ["_w + name + "] без дескриптора в пространстве имен ?!"_w);
    } else if (!CompileOprRef(static_cast<QYOPR*>(e->adx))) {
      fail("Ошибка компиляции метода ["_w + name + "]");
    } else {
      continue;
    }
    ok = false;
  }
  return ok;
}

namespace {

// The type name of a result or parameter bound; false when missing or not a type.
struct Heading {
  QYPRO* p;
  std::string nam;
  // Hands TypyFail two wordings of one fault: the text under the log heading, and the same text
  // introduced by the procedure's name.
  void Fail(std::string_view text) const {
    TypyFail(p->pam, p->inl, "Warning * TypyPRO.[" + nam + "] ", text, "Процедура ["_w + nam + "] " + Str(text));
  }
  QYFRE* Used() const { return p->pam->fno ? p->pam->fno->sre : nullptr; }
  // abt and anm are references to fields of the procedure or of a parameter. LipsNME therefore
  // gets the address of the lasting field, not of a local copy. The link is made just when fno
  // names a module other than the procedure's own.
  void Take(QYNME* e, QYOPR*& abt, QYNME*& anm) const {
    abt = static_cast<QYOPR*>(e->adx);
    anm = e;
    if (QYFRE* m2 = Used(); m2 && m2 != p->pam) LipsNME(p->pam, m2, &anm, "TypyPRO", abt);
    CompileNameX(e);
  }
};

// Matches the class named TWFORM itself, whatever the letter case. Ancestors are not examined, so
// a class derived from it gives false.
bool IsWindowClass(const QYNME* e) {
  if (e->typ != PNMT_Type || !e->adx) return false;
  const auto* t = static_cast<const QYOPR*>(e->adx);
  return t->typ == oprTYP && InSet(As<QYTYP>(t)->kste, typCLS) && UpStr(PView(As<QYTYP>(t)->nam)) == "TWFORM";
}

// The first virtual or dynamic method up the override chain is compiled.
void Overridden(QYPRO* p) {
  // link trails one step behind r: it is the ovl of the method whose ovp is r. With p overriding
  // r1 and r1 overriding a virtual r2, the second pass holds r1's link, so lplNoComp is removed
  // from the link that leads to r2, and then r2 is compiled.
  QYLPL* link = p->ovl;
  int steps = 0;
  for (QYOPR* r = p->ovp; r; r = As<QYPRO>(r)->ovp) {
    // Bounds the walk, so a chain that loops back on itself still ends.
    if (++steps > kAncestorMax) {
      LogWyx("Warning * TypyPRO.["_w + Str(PView(p->nam)) + "] цепочка перекрытых методов длиннее "_w +
             StrInt(kAncestorMax));
      return;
    }
    auto* rp = As<QYPRO>(r);
    if (InSet(rp->kste, proVRT) || InSet(rp->kste, proDYN)) {
      // A null link is normal: Overrides in typytyp.cpp sets ovl just for a method found in
      // another module.
      if (link) Excl(link->ste, lplNoComp);
      CompileOprRef(r);
      return;
    }
    link = rp->ovl;
  }
  // Reached when the chain ends without a virtual or dynamic method. This is a warning and does
  // not change the result of TypyPRO.
  WarnBoxWyx("Нет виртуального метода ?!"_w, TraceProcName(p));
}

}  // namespace

// Faults in the result type and in the parameters are gathered in ok, not returned at once, so one
// call checks the whole heading.
bool TypyPRO(QYOPR* procedure) {
  auto* p = As<QYPRO>(procedure);
  const Heading h{p, Str(PView(p->nam))};
  bool ok = true;
  if (!p->fbr && p->tyr) {
    const std::string tyr = Str(PView(p->tyr));
    if (QYNME* e = Find(p, p->tyr); !e) {
      h.Fail("Не найден тип ["_w + tyr + "] результата процедуры "_w + h.nam);
      ok = false;
    } else if (!HeadingTypeKind(e->typ)) {
      h.Fail("Тип ["_w + tyr + "] результата процедуры "_w + h.nam + " принадлежит недопустимому объекту "_w +
             StrInt(e->typ));
      ok = false;
    } else {
      h.Take(e, p->abt, p->anm);
    }
  }
  int count = 0;
  for (QYPRA* a = p->frp; a; a = a->nxt) {
    // Counted before the skips below, so the number in the message is the position in the full
    // list: a faulty third parameter is reported as 3 even when the first two are already bound.
    ++count;
    if (a->fbt) continue;
    // Equal pointers include the case where both are null. That case is reported unless pabMSG is
    // set, but it does not fail the heading.
    if (a->nam == a->typ) {
      if (!a->nam && !InSet(a->ste, pabMSG)) h.Fail("параметр номер "_w + StrInt(count) + " указан неверно"_w);
      continue;
    }
    if (!a->typ) continue;
    const std::string type = Str(PView(a->typ)), name = Str(PView(a->nam));
    QYNME* e = Find(p, a->typ);
    if (!e) {
      h.Fail("Не найден тип ["_w + type + "] параметра ["_w + name + "] процедуры "_w + h.nam);
      ok = false;
    } else if (e->typ == PNMT_DAli) {
      const auto* alias = static_cast<const QYDDA*>(e->adx);
      const QYTYP* r = alias && alias->rct && alias->rct->typ == oprTYP ? As<QYTYP>(alias->rct) : nullptr;
      h.Fail("Тип ["_w + type + "] параметра процедуры "_w + h.nam +
             " является именем alias, который заменяется на имя структуры ["_w +
             (r ? Str(PView(r->nam)) : std::string()) + "]");
      // The alias name is replaced by the name of its structure, sharing the string of the type's
      // descriptor. The message is a notice and ok keeps its value.
      if (r) a->typ = r->nam;
    } else if (!HeadingTypeKind(e->typ)) {
      h.Fail("Тип ["_w + type + "] параметра процедуры "_w + h.nam + " принадлежит недопустимому объекту "_w +
             StrInt(e->typ));
      ok = false;
    } else {
      h.Take(e, a->abt, a->anm);
      // The first parameter of the window class wins: once wsf is set, later ones are passed over.
      // Methods are left out.
      if (!InSet(p->kste, proMET) && !p->wsf && IsWindowClass(e)) {
        LogWyx(Str(PView(p->pam->nam)) + "." + h.nam + ": параметр ["_w + name + "] признан оконным"_w);
        // name is a local string, so what wsf keeps is made through BsoStr for the module and does
        // not point into it.
        p->wsf = BsoStr(p->pam, name);
      }
    }
  }
  if (p->ovp) Overridden(p);
  return ok;
}
