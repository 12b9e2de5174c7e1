// The transaction header statement (see special.h): «Transaction T1+, T2-»
// inside a transaction block names tables whose changes the transaction adds
// (+) or takes off (-). The block parser makes such a statement with its names
// already in place; one the text writes gets its lists here.
#include <string>

#include "foundation/cp1251.h"
#include "script/compiler/expr.h"
#include "script/compiler/special.h"
#include "script/core/wyxlog.h"

namespace {

bool Fail(const std::string& text) {
  LogWyx("Warning * TransactionCmp. " + text);
  return false;
}

bool Listed(const QYTRL& list, std::string_view name) {
  for (const QYTRN* n = list.fir; n; n = n->nxt)
    if (PView(n->nam) == name) return true;
  return false;
}

// The items «name+» and «name-» after the first element, separated by commas.
// A name already in its list is not added again, so a statement compiled twice
// keeps one entry per name.
bool ReadNames(QYFRE* m, const QYVEL* e, QYTRX* x) {
  for (; e; e = e->nxt) {
    if (e->typ != tyvNAM) return Fail("не слово ..."_w);
    const std::string_view name = VText(e);
    const QYVEL* sign = e->nxt;
    if (!sign) return Fail("просто слово ["_w + std::string(name) + "] без продолжения"_w);
    if (sign->typ != tyvADD && sign->typ != tyvSUB)
      return Fail("недопустимый разделитель после слова ["_w + std::string(name) + "]");
    QYTRL& list = sign->typ == tyvADD ? x->pls : x->mns;
    if (!Listed(list, name)) AddTrnNam(m, list, BslStr(m, name));
    e = sign->nxt;
    if (!e) break;
    if (e->typ != tyvZAP) return Fail("недопустимый разделитель после атрибута ["_w + std::string(name) + "]");
  }
  return true;
}

}  // namespace

bool TransactionCmp(QYFRE* m, QYOPR* s) {
  auto* x = static_cast<QYTRX*>(Osd(s).cxr);
  if (!x) {
    QYOPR* block = TransactionBlock(s);
    if (!block) return Fail("Не найдена транзакция"_w);
    if (!s->cel) return Fail("Пустой ?!"_w);
    x = NewTrnCxr(m);
    x->trd = static_cast<QYTRD*>(As<QYWTH>(block)->ext);
    TakeOsd(s).cxr = x;
  }
  const bool ok = !s->cel || ReadNames(m, s->cel->nxt, x);
  const QYOPR* errors = x->trd ? x->trd->der : nullptr;
  if (errors && !x->err) {
    x->err = PooledName(m, PView(As<QYDEC>(errors)->nam));
    CompileVEL(m, s, x->err, 0);
  }
  return ok;
}
