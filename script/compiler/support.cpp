// Support routines of the type compiler (see support.h).
#include "script/compiler/support.h"

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"

namespace {

// A deep copy of the elements first .. last (and their sub-lists) as a new list.
QYVEL* CopyPart(QYFRE* m, const QYVEL* first, const QYVEL* last) {
  // The head is copied on its own with its sub-list, then the elements after it up to last. For "x
  // + 2" the head is x and the rest "+ 2"; with first == last there is no rest.
  QYVEL* head = NewVEL(m);
  CopyVEL(first, head);
  head->typ = first->typ;
  head->oif = first->oif;
  head->zif = first->zif;
  if (first->bot) SubVELsCopy(head, first->bot);
  if (first != last) AppVELsPart(head, first->nxt, last);
  return head;
}

}  // namespace

TQYMacro* BindMacroArgs(QYOPR* procedure, const QYVEL* args, std::string& message, QYFRE* payer) {
  QYFRE* m = procedure->pam;
  auto* table = new TQYMacro(payer ? payer : m);
  if (!m) return table;
  QYPRA* par = As<QYPRO>(procedure)->frp;
  const QYVEL* part = args;
  if (part && part->typ == tyvZAP) {
    message += "f=NIL в цепочке фактического значения"_w;
    return table;
  }
  // Parts and formal parameters advance in step. Only commas on this level separate parts, as the
  // search follows nxt and does not enter sub-lists. Each early return hands back the table with
  // the parameters bound so far.
  while (part) {
    const QYVEL* last = part;
    while (last->nxt && last->nxt->typ != tyvZAP) last = last->nxt;
    // More parts than parameters: with two parameters "1 , 2 , 3" binds the first two and stops at
    // 3.
    if (!par) {
      message += "Больше нет формальных параметров"_w;
      return table;
    }
    QYMAR* mac = table->RegMacro(BslStr(m, UpStr(PView(par->nam))));
    mac->vel = CopyPart(m, part, last);
    par = par->nxt;
    const QYVEL* comma = last->nxt;
    if (!comma) break;
    // A trailing comma has to be caught before the next test reads the type of the element after
    // it.
    if (!comma->nxt) {
      message += "l=NIL в цепочке фактического значения"_w;
      return table;
    }
    if (comma->nxt->typ == tyvZAP) {
      message += "[,]после[,] ?!";
      return table;
    }
    part = comma->nxt;
  }
  // Empty args skip the loop altogether, so every parameter is listed here; for parameters a and
  // b, "1" lists only b.
  if (par) {
    message += "Остались неустановленные формальные параметры:"_w + " ";
    for (const QYPRA* p = par; p; p = p->nxt) message += std::string(PView(p->nam)) + (p->nxt ? "," : "");
  }
  return table;
}

void PrimaryKeyPath(QYOPR* type) {
  auto* t = As<QYTYP>(type);
  auto* d = t->pmk && t->pmk->typ == oprDEC ? As<QYDEC>(t->pmk) : nullptr;
  if (!d) return;
  QYFRE* m = type->pam;
  if (!m) return;
  std::vector<QYDEC*> path{d};
  // A base type code of 0 means the key is itself of a record type, whose own key comes next. The
  // limit also ends a chain that leads back to itself.
  while (!path.back()->fbt && static_cast<int>(path.size()) < kKeyPathMax) {
    const QYNME* e = path.back()->anm;
    const QYOPR* rec = e && e->typ == PNMT_Type ? static_cast<const QYOPR*>(e->adx) : nullptr;
    const QYOPR* key = rec && rec->typ == oprTYP ? As<QYTYP>(rec)->pmk : nullptr;
    if (!key || key->typ != oprDEC) break;
    path.push_back(As<QYDEC>(const_cast<QYOPR*>(key)));
  }
  std::string under, dotted;
  for (const QYDEC* p : path) {
    const std::string_view name = PView(p->nam);
    under += (under.empty() ? "" : "_") + std::string(name);
    dotted += (dotted.empty() ? "" : ".") + std::string(name);
  }
  // The walk may have stopped at a broken link or at the limit, so the last code is tested again.
  // Both names have the same length, one separator byte per step, so testing one covers both. On
  // failure pme and epk are not touched.
  if (!path.back()->fbt || under.size() > kKeyNameMax) {
    t->pkn = t->pkp = nullptr;
    LogWyx("?! primary key from " + std::string(PView(d->nam)));
    return;
  }
  QYVEL* list = nullptr;
  QYVEL* tail = nullptr;
  for (const QYDEC* p : path) {
    const std::string_view name = PView(p->nam);
    // The first name opens the list and each later one is preceded by a point: keys ORD and ID
    // give ORD . ID.
    if (!list) {
      list = tail = NewVELNam(m, name);
    } else {
      tail = AppVEL(tail, tyvFLD);
      tail->txt = ".";
      tail->szt = 1;
      tail = AppVELNam(tail, name);
    }
  }
  t->pkn = BslStr(m, under);
  t->pkp = BslStr(m, dotted);
  t->pme = path.back();
  t->epk = list;
}
