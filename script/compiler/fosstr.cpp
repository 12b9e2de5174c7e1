// Project-mode string values of settings (see fosstr.h).
#include "script/compiler/fosstr.h"

#include <cstdlib>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "script/compiler/bind.h"
#include "script/compiler/expr.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

const std::string kWhat = " строкового значения свойства"_w;

std::string Text(QYFRE* m, const QYVEL* list) {
  std::string s;
  VelToPas(m, list, false, s, 1u << ptoWYX);
  return s;
}

// Cuts a settings string value into its pieces and writes them.
class Pieces {
 public:
  Pieces(QYFRE* m, QYOPR* node, const TFosWarn& warn) : m_(m), node_(node), warn_(warn) {}

  // Appends the list's value; the short warnings name the fault: 1 a constant
  // without declaration, 2 a chain of constants too long, 3 a constant without
  // initial value, 4 a character cast of something else than a decimal constant.
  bool Add(const QYVEL* e, std::string& out, int depth) {
    for (; e; e = e->nxt) {
      switch (e->typ) {
        case tyvSTR: case tyvSTA: out += VText(e); break;
        case tyvADD: break;
        case tyvNAM:
          if (e->fbt == fbtChar && InSet(e->ste, velTPR) && e->nxt && e->nxt->typ == tyvCPC) {
            const QYVEL* a = e->nxt->bot;
            if (!a || a->typ != tyvCNN || a->nxt) return Fail("4 ...");
            out += static_cast<char>(std::atoi(std::string(VText(a)).c_str()));
            e = e->nxt;
            break;
          }
          if (!Constant(e, out, depth)) return false;
          break;
        default: return Fail("недопустимый элемент выражения"_w + kWhat);
      }
    }
    return true;
  }

 private:
  bool Fail(const std::string& text) {
    warn_(text);
    return false;
  }

  bool Constant(const QYVEL* e, std::string& out, int depth) {
    QYNME* n = e->nmd;
    if (!n) {
      bool top;
      n = wyxFindO(m_, VText(e), node_, top, false);
    }
    if (!n || n->typ != PNMT_Const) return Fail("недопустимый элемент выражения"_w + kWhat);
    const auto* d = static_cast<const QYDEC*>(n->adx);
    if (!d) return Fail("1 ...");
    if (depth > kConstChainMax) return Fail("2 ...");  // as many steps as a string output follows
    if (!d->vvc) return Fail("3 ...");
    return Add(d->vvc, out, depth + 1);
  }

  QYFRE* m_;
  QYOPR* node_;
  const TFosWarn& warn_;
};

// A name alone: a string constant seen from the class that uses the settings.
bool StrConst(QYFRE* m, QYTYP* type, const QYVEL* e, const TFosWarn& warn, std::string& out) {
  const auto* fos = static_cast<const QYFOS*>(type->ctr);
  QYOPR* user = fos ? fos->fcu : nullptr;
  if (!user) return true;  // without a using class a name is an empty text
  const std::string name(VText(e));
  bool top;
  QYNME* n = wyxFindO(m, name, user, top, false);
  if (!n) {
    warn("Не найден объект ["_w + name + "] (константа строкового свойства)"_w);
    return false;
  }
  if (n->typ != PNMT_Const) {
    warn("Объект ["_w + name + "] не является константой, а типом "_w + StrInt(n->typ));
    return false;
  }
  if (!CompileNameX(n)) {
    warn("Константа ["_w + name + "] скомпилена с ошибкой"_w);
    return false;
  }
  const auto* d = static_cast<const QYDEC*>(n->adx);
  if (!d || !d->vvc) {
    warn("Константа ["_w + name + "] без выражения инициализации ?!"_w);
    return false;
  }
  if (d->vvc->typ != tyvSTR && d->vvc->typ != tyvSTA) {
    warn("Константа ["_w + name + "] не строковая ?!"_w);
    return false;
  }
  return Pieces(m, user, warn).Add(d->vvc, out, 1);
}

}  // namespace

bool FosStrProject(QYFRE* m, QYTYP* type, QYMOV* mv, const TFosWarn& warn, std::string& out) {
  out.clear();
  QYVEL* e = mv->cel;
  if (!e) return true;
  if (e->typ == tyvNAM && !e->nxt) {
    if (StrConst(m, type, e, warn, out)) return true;
    out.clear();
    return false;
  }
  if (e->typ != tyvSTR && e->typ != tyvSTA) {
    warn("свойство ["_w + std::string(PView(mv->vrn)) + "] должно задаваться строковой константой"_w);
    return false;
  }
  const std::string text = Text(m, mv->cel);
  const std::string caption(PView(m->nam));
  if (e->nxt && !CompileVEL(m, mv, mv->cel, 0)) {
    warn("неудача компиляции ["_w + text + "]" + kWhat);
    WarnBoxWyx("Неудача компиляции ["_w + text + "]" + kWhat, caption);
    return false;
  }
  if (!Pieces(m, mv, warn).Add(mv->cel, out, 0)) {
    out.clear();
    WarnBoxWyx("Неудача формирования ["_w + text + "]" + kWhat, caption);
    return false;
  }
  return true;
}
