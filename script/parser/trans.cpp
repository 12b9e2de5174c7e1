// Transaction blocks: the header «Transaction[(attributes)]» of a with-block
// inside a procedure. It gets a transaction descriptor with the variables the
// SQL statements of the block report through (declared when the text names
// none), and, when names are added to or taken off the plus and minus lists,
// a transaction header statement as the block's first statement.
#include <string>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"

namespace {

// Parses one transaction.
class Transaction {
 public:
  Transaction(QYFRE* m, QYUSM* ctx, QYOPR* w) : m_(m), ctx_(ctx), w_(w) {}
  bool Run();

 private:
  bool Fail(const std::string& text);
  bool Source(const char* text, std::int32_t n);
  bool Attributes(QYVEL* group);
  bool Part(QYVEL* first, QYVEL* end);
  bool Value(std::string_view attr, std::string_view v, bool existing);
  QYOPR* Declare(std::string_view v, std::uint8_t baseType, bool label);
  QYOPR* Existing(std::string_view v, std::int32_t kind);
  QYOPR* Container() const;

  QYFRE* m_;
  QYUSM* ctx_;
  QYOPR* w_;
  QYTRD* trd_ = nullptr;
  QYPRO* pro_ = nullptr;
  bool ok_ = true;
};

// Clears ok_ for good and returns false, so a caller may return the result at once or carry on and
// let Run see the failure later.
bool Transaction::Fail(const std::string& text) {
  LogWyx("Warning * TransactionWyx. " + text);
  if (m_->prg) ErrModPRG(m_->prg, m_, w_->inl, "Оператор Транзакция: "_w + text);
  return ok_ = false;
}

bool Transaction::Source(const char* text, std::int32_t n) {
  if (PCalcWyx(m_, ctx_, text, w_, trd_->src, -1, n)) return true;
  // Clearing src drops what a failed parse left there, and the loop in Run may then try an outer
  // source block; the transaction is still refused, since Fail cleared ok_.
  trd_->src = nullptr;
  return Fail("source PCalcWyx -> FALSE");
}

// The statement of the procedure's own list that holds the block.
QYOPR* Transaction::Container() const {
  // pro_ must already be set and be an ancestor of the block, because the climb has no other end.
  // For a block in a loop inside an if of the procedure the result is the if.
  QYOPR* at = w_;
  while (at->own != pro_) at = at->own;
  return at;
}

// Enters the name in the procedure's table and places the declaration at the top-level statement
// that holds the block. Null means that the name is taken, and the failure is already recorded.
QYOPR* Transaction::Declare(std::string_view v, std::uint8_t baseType, bool label) {
  QYNME* entry;
  if (!DeclName(m_, pro_->nms, v.data(), static_cast<std::int32_t>(v.size()), nullptr, label ? PNMT_Label : PNMT_Var,
                entry, false)) {
    Fail(label ? "имя ["_w + std::string(v) + "] уже есть"_w
               : "Имя ["_w + std::string(v) + "] принадлежит другому объекту"_w);
    return nullptr;
  }
  auto* d = As<QYDEC>(AOprDCL(m_, Container()));
  d->ktyp = label ? pvtLAB : pvtVAR;
  d->nam = BsoText(m_, v.data(), static_cast<std::int32_t>(v.size()));
  d->fbt = baseType;
  d->inl = w_->inl;
  if (label) d->kste |= std::uint64_t{1} << decLBT;
  SetOwoDEC(d, w_, entry);
  entry->adx = d;
  return d;
}

// Looks only in the procedure's table and insists on the kind of name, so a variable cannot stand
// in for a label or the other way round.
QYOPR* Transaction::Existing(std::string_view v, std::int32_t kind) {
  QYNME* e = pro_->nms ? pro_->nms->GetName(v) : nullptr;
  if (!e) {
    Fail("имя ["_w + std::string(v) + "] отсутствует"_w);
    return nullptr;
  }
  if (e->typ != kind) {
    Fail("имя ["_w + std::string(v) + "] принадлежит недопустимому объекту типа "_w + std::string(PnmtText(e->typ)));
    return nullptr;
  }
  return static_cast<QYOPR*>(e->adx);
}

// Maps the attribute to its slot in the descriptor. «break» needs a label that exists already; the
// others declare a new variable unless the value was written with «#».
bool Transaction::Value(std::string_view attr, std::string_view v, bool existing) {
  QYOPR** slot = attr == "errors" ? &trd_->der : attr == "RetCode" ? &trd_->drc : attr == "string" ? &trd_->dst
                 : attr == "count" ? &trd_->dcn : attr == "break" ? &trd_->dbl : nullptr;
  if (!slot) return Fail("неузвестный атрибут со значением ["_w + std::string(v) + "]");
  QYOPR* d;
  if (slot == &trd_->dbl) {
    d = Existing(v, PNMT_Label);
    if (d && d->typ == oprDEC) As<QYDEC>(d)->kste |= std::uint64_t{1} << decLBT;
  } else {
    d = existing ? Existing(v, PNMT_Var) : Declare(v, slot == &trd_->dst ? 18 : 7, false);
  }
  if (!d) return false;
  *slot = d;
  return true;
}

// One comma-separated part [first, end) of the attribute group.
bool Transaction::Part(QYVEL* first, QYVEL* end) {
  if (first->nxt == end) {
    // A value that is not a name leaves the word empty, so it matches none of the flags and is
    // refused.
    const std::string_view w = first->typ == tyvNAM ? VText(first) : std::string_view();
    if (w == "external") trd_->flg |= trdEXT;
    else if (w == "include") trd_->flg |= trdINC;
    else if (w == "generate") trd_->flg |= trdGEN;
    else return Fail("Неизвестный унарный атрибут ["_w + std::string(VText(first)) + "]");
    return true;
  }
  // c is the state of the part: 0 nothing read, 1 attribute read, 2 equals sign read, 3 value
  // stored, 11 sign read. «errors=#e» runs 0, 1, 2, notes existing at «#», then 3; «name+» runs 0,
  // 1, 11. A further word in state 1, 3 or 11 is refused.
  int c = 0;
  bool existing = false;
  std::string_view attr;
  for (QYVEL* e = first; e != end; e = e->nxt) {
    switch (e->typ) {
      case tyvNAM:
        if (c == 0) {
          attr = VText(e);
          c = 1;
        } else if (c == 2) {
          const PSTR v = BslText(m_, e->txt, e->szt);
          if (!Value(attr, PView(v), existing)) return false;
          c = 3;
        } else {
          return Fail("лишнее слово ["_w + std::string(VText(e)) + "]");
        }
        break;
      case tyvEQU:
        if (c != 1) return Fail("неверное местоположение ="_w);
        c = 2;
        break;
      case tyvNEQ:
        if (c != 2) return Fail("неверное местоположение #"_w);
        existing = true;
        break;
      case tyvADD:
      case tyvSUB:
        if (c != 1) return Fail(e->typ == tyvADD ? "неверное местоположение знака +"_w : "неверное местоположение знака -"_w);
        // A sign after the name puts it on a list instead of giving it a value: + on the plus
        // list, - on the minus list.
        AddTrnNam(m_, e->typ == tyvADD ? trd_->pls : trd_->mns, BslStr(m_, attr));
        c = 11;
        break;
      default:
        return Fail("неверный разделитель "_w + std::to_string(e->typ));
    }
  }
  return true;
}

bool Transaction::Attributes(QYVEL* group) {
  QYVEL* first = group->bot;
  // Empty brackets are accepted and leave the descriptor to its defaults.
  if (!first) return true;
  if (first->typ == tyvZAP) return Fail("Первая запятая"_w);
  for (QYVEL* start = first; start;) {
    // end is the comma behind the part, or null for the last one; Part treats it as exclusive.
    QYVEL* end = start;
    while (end && end->typ != tyvZAP) end = end->nxt;
    if (!Part(start, end)) return false;
    if (!end) break;
    if (!end->nxt) return Fail("За запятой ничего нет"_w);  // a list ending in a comma
    if (end->nxt->typ == tyvZAP) return Fail("За запятой следует запятая"_w);
    start = end->nxt;
  }
  return true;
}

// The order matters: the descriptor comes first, then the enclosing procedure and its name table,
// then the attributes, and only then the variables the text did not name, so that a named one is
// not declared twice.
bool Transaction::Run() {
  auto* w = As<QYWTH>(w_);
  // DeclContext reads ext as a transaction descriptor wherever this flag is set, so the flag and
  // ext belong together.
  w->kste |= 1u << wthTRD;
  trd_ = NewTrnDesc(m_);
  w->ext = trd_;
  QYUSM* vos;
  if (!UseModWyx(m_, ctx_, "VOSKO", vos, false)) return ok_ = false;
  trd_->vos = vos;
  if (vos) ++vos->qud;
  QYOPR* o = w_->own;
  // The climb serves two ends: it finds the procedure and takes the source text of the nearest
  // enclosing source block that parses. Once src is set, outer blocks are passed over.
  for (; o && o->typ != oprPRO; o = o->own)
    if (!trd_->src && o->typ == oprWTH && InSet(As<QYWTH>(o)->kste, wthSRC) && o->szo > 7)
      Source(o->bod + 7, o->szo - 7);
  if (!o) return Fail("Транзакция не принадлежить процедуре"_w);
  pro_ = As<QYPRO>(o);
  trd_->pro = o;
  if (!pro_->nms) pro_->nms = new TQYNam;
  // Without a source block around it the transaction falls back to the text in the module's nhd.
  if (!trd_->src && m_->nhd) Source(PView(m_->nhd).data(), static_cast<std::int32_t>(PView(m_->nhd).size()));
  QYVEL* group = w_->cel ? w_->cel->nxt : nullptr;
  if (group) {
    // These failures do not return at once; the check of ok_ below stops the run before anything
    // is declared by default.
    if (group->typ != tyvCPC) Fail("Заголовок транзакции содержит какие-то операторы"_w);
    else if (group->nxt) Fail("Заголовок транзакции содержит какие-то операторы после скобок"_w);
    else Attributes(group);
  }
  if (!ok_) return false;
  // Fills only the slots the attributes left empty, under generated names. After a failed
  // declaration ok_ is false and the remaining calls do nothing.
  const auto fill = [&](QYOPR*& slot, std::uint8_t type, bool label) {
    if (!slot && ok_) slot = Declare(PView(NewVName(m_)), type, label);
  };
  fill(trd_->der, 7, false);
  fill(trd_->drc, 7, false);
  // The string variable is needed only with the «generate» attribute.
  if (trd_->flg & trdGEN) fill(trd_->dst, 18, false);
  fill(trd_->dcn, 7, false);
  fill(trd_->dbl, 0, true);
  if (ok_ && (trd_->pls.fir || trd_->mns.fir)) {
    const std::string_view word = PView(BslStr(m_, "Transaction"));
    QYOPR* s = InsFirSMP(w_, word.data(), static_cast<std::int32_t>(word.size()));
    // The same vop that General gives to a statement starting with the word «Transaction».
    s->vop = 10;
    s->cel = NewVELNam(m_, word);
    QYTRX* x = NewTrnCxr(m_);
    x->trd = trd_;
    // The header statement gets its own copies of both lists, while the descriptor keeps the
    // originals.
    CopyTrnNams(m_, trd_->pls, x->pls);
    CopyTrnNams(m_, trd_->mns, x->mns);
    TakeOsd(s).cxr = x;
    QYUSM* nyr;
    if (UseModWyx(m_, ctx_, "NYRBAS", nyr, false) && nyr) ++nyr->qud;
  }
  return ok_;
}

}  // namespace

bool TransactionWyx(QYFRE* m, QYUSM* ctx, QYOPR* w) {
  Transaction t(m, ctx, w);
  if (t.Run()) return true;
  // A block that failed is hidden, but its flag and descriptor stay attached.
  Incl(w->ste, oprHID);
  return false;
}
