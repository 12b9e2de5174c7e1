// SQL statements (see special.h). «sql SELECT * FROM T WHERE(A=:X)» inside a
// transaction block runs on the block's transaction. Its tokens stay a value
// list that the target-language writer prints as one SQL text: the walk puts
// in the blanks SQL needs between tokens, and each host variable «:v» becomes
// a spliced piece of that text (velSIB .. velSIE) holding a call that turns the
// variable's value into an SQL literal at run time:
//   ValueSQLex(v, fbt identifier, False, after an arithmetic sign)
//   Items<E>[v]                          an enumeration value by its name
//   ValuesBITSET(v, SizeOf(v), Items<E>) a set
// A value never enters the SQL text as written: quoting and escaping are the
// run-time routine's job. The one exception is a variable whose type is the
// alias XQL: it holds SQL text on purpose (a dynamic condition, a column
// list) and is spliced in as it is; whoever fills such a variable must not put
// outside input into it unchecked.
// String constants of the SQL text go to code page 866, which the server side
// reads, once: into a fresh text of the module, so that copies of the list and
// the statement's source text keep their bytes.
#include <string>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/expr.h"
#include "script/compiler/typy.h"
#include "script/compiler/special.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

// The fields of a path through nested structures are followed at most this far.
constexpr int kFieldPathMax = 100;

bool IsWord(const QYVEL* e, std::string_view upWord) {
  return e && e->typ == tyvNAM && SameKWS(VText(e), upWord);
}

template <std::size_t N> bool IsOneOf(const QYVEL* e, const std::string_view (&words)[N]) {
  for (std::string_view w : words)
    if (IsWord(e, w)) return true;
  return false;
}

bool IsNumber(const QYVEL* e) { return e->typ == tyvCNN || e->typ == tyvCNH || e->typ == tyvCRD; }
bool IsString(const QYVEL* e) { return e->typ == tyvSTR || e->typ == tyvSTA; }
bool IsGroup(const QYVEL* e) { return e->typ == tyvCPC || e->typ == tyvCPQ; }

// The blank element that separates SQL tokens: a name whose text is one blank.
bool IsSqlBlank(const QYVEL* e) { return e && e->typ == tyvNAM && e->szt == 1 && e->txt[0] == ' '; }

// A blank element before e (e always has an element before it here).
void SqlBlankVEL(QYVEL* e) {
  QYVEL* b = InsVEL(e->prv, tyvNAM);
  SetVELText(b, BslStr(e->ufr, " "));
}

QYVEL* LastOf(QYVEL* e) {
  while (e && e->nxt) e = e->nxt;
  return e;
}

// The table name of «INSERT INTO T»: before it a blank, INTO, a blank, INSERT.
bool InsertTable(const QYVEL* e) {
  const QYVEL* b1 = e->prv;
  const QYVEL* into = b1 ? b1->prv : nullptr;
  const QYVEL* b2 = into ? into->prv : nullptr;
  return b1 && IsSqlBlank(b1) && IsWord(into, "INTO") && b2 && IsSqlBlank(b2) && IsWord(b2->prv, "INSERT");
}

// The string constant's text in code page 866, as a fresh text of the module;
// velOBR marks a text that has been converted. False, e untouched, for a text
// longer than a node block holds.
bool Recode(QYFRE* m, QYVEL* e) {
  if (InSet(e->ste, velOBR) || e->szt <= 0) return true;
  const std::string dos = WinToDosStr(VText(e));
  char* copy = CopyTextQYFRE(m, dos);
  if (!copy) return false;
  if (InSet(e->ste, velFMT)) {
    QYVEL* owned = e;
    DropVEL(owned);
  }
  e->txt = copy;
  e->szt = static_cast<std::int32_t>(dos.size());
  Incl(e->ste, velOBR);
  return true;
}

bool Fail(QYFRE* m, const QYOPR* s, const std::string& text) {
  LogWyx("Warning * SQLCmp. " + text);
  if (m->prg) ErrModPRG(m->prg, m, s->inl, "Warning * SQLCmp. " + text);
  return false;
}

// c opens a spliced piece of the SQL text; after a name or a round group a
// blank comes before it.
void SpliceStart(QYVEL* c) {
  c->typ = tyvNAM;
  Incl(c->ste, velSIB);
  const QYVEL* before = c->prv;
  if (before && !IsSqlBlank(before) && (before->typ == tyvNAM || before->typ == tyvCPC)) SqlBlankVEL(c);
}

// Compiles one SQL statement.
class SqlRun {
 public:
  SqlRun(QYFRE* m, QYOPR* s, QYTRD* trd) : m_(m), s_(s), trd_(trd), from_(s->cel->mds) {}

  bool ok = true;

  // The list from first on; the element before first (the word "sql") is no
  // SQL token.
  void SqlWalk(QYVEL* first) {
    for (QYVEL* e = first; e; e = e->nxt) {
      if (IsSqlBlank(e)) continue;  // made by the walk
      QYVEL* prev = e == first ? nullptr : e->prv;
      switch (e->typ) {
        case tyvNAM:
          if (prev && prev->typ == tyvDCC && !SameKWS(VText(prev), "DIV")) {  // «:v», not «a DIV v»
            if (!HostVariable(prev, e)) ok = false;
            if (stop_) {
              stop_ = false;
              return;
            }
            continue;  // the spliced value is no SQL text
          }
          if (prev && !IsSqlBlank(prev) && (prev->typ == tyvNAM || IsString(prev) || IsNumber(prev) || IsGroup(prev)))
            SqlBlankVEL(e);
          break;
        case tyvSTR: case tyvSTA: case tyvCNN: case tyvCNH: case tyvCRD: {
          static constexpr std::string_view kBefore[] = {"SELECT", "WHEN", "THEN", "ELSE", "LIKE", "ESCAPE"};
          if (IsOneOf(prev, kBefore)) SqlBlankVEL(e);
          if (e->typ == tyvSTR && !Recode(m_, e)) ok = Fail(TooLongForNode("строковая константа"_w));
          break;
        }
        case tyvMUL:
          if (IsWord(prev, "SELECT")) {
            SqlBlankVEL(e);
            if (e->nxt) SqlBlankVEL(e->nxt);
          }
          break;
        case tyvCPC: {
          static constexpr std::string_view kBefore[] = {"VALUES", "WHERE", "WHEN", "THEN", "ELSE", "HAVING", "OVER"};
          if (prev && prev->typ == tyvNAM && !IsSqlBlank(prev) &&
              (IsOneOf(prev, kBefore) || InSet(prev->ste, velSIE) || InsertTable(prev)))
            SqlBlankVEL(e);
          break;
        }
        case tyvCPQ:
          if (IsWord(prev, "INTO")) SqlBlankVEL(e);
          break;
        default:
          break;
      }
      if (e->bot) SqlWalk(e->bot);
    }
  }

 private:
  bool Fail(const std::string& text) const { return ::Fail(m_, s_, text); }

  // «:v»: c the colon, e the name.
  bool HostVariable(QYVEL* c, QYVEL* e) {
    arith_ = c->prv && (c->prv->typ == tyvADD || c->prv->typ == tyvSUB || c->prv->typ == tyvMUL || c->prv->typ == tyvDIV);
    name_ = std::string(VText(e));
    QYNME* entry = trd_->nms ? trd_->nms->GetName(name_) : nullptr;
    if (!entry) {
      bool top;
      entry = wyxFindO(m_, UpStr(name_), s_, top, false);
    }
    if (!entry) return Fail("Не найдена переменная ["_w + name_ + "]");
    std::uint8_t fbt;
    PSTR type;
    if (entry->typ == PNMT_Var && entry->adx) {
      auto* d = static_cast<QYDEC*>(entry->adx);
      fbt = d->fbt;
      type = d->tps;
      e->pro = d->pro;
    } else if (entry->typ == PNMT_Param && entry->adx) {
      auto* a = static_cast<QYPRA*>(entry->adx);
      fbt = a->fbt;
      type = a->typ;
      e->pro = a->pro;
    } else {
      return Fail("не переменная ["_w + name_ + "], а объект "_w + StrInt(entry->typ));
    }
    Incl(e->ste, velPDC);
    std::string t(PView(type));
    bool raw = false;
    for (int aliases = 0;;) {
      if (fbt) return Standard(c, e, e, fbt, raw);
      if (t.empty()) return Fail("переменная ["_w + name_ + "] с неопределенным нестандартным типом"_w);
      bool top;
      QYNME* te = wyxFindO(m_, UpStr(t), s_, top, false);
      if (!te) return Fail("Не найден нестандартный тип ["_w + t + "] переменной ["_w + name_ + "]");
      switch (te->typ) {
        case PNMT_Type: case PNMT_TQYtr: case PNMT_TypeS: case PNMT_TQYsr:
          return FieldPath(c, e, te);
        case PNMT_TypeQ: {
          const auto* q = static_cast<const QYDEC*>(te->adx);
          if (!q) return Fail("Не найден нестандартный тип ["_w + t + "] переменной ["_w + name_ + "]");
          if (++aliases > kTypeNameChainMax)
            return Fail("цепочка типов переменной ["_w + name_ + "] длиннее "_w + StrInt(kTypeNameChainMax));
          raw = raw || SameKWS(t, "XQL");
          fbt = q->fbt;
          t = std::string(PView(q->tps));
          continue;
        }
        case PNMT_Enum: return Enumeration(c, e, e, static_cast<QYOPR*>(te->adx));
        case PNMT_Bits: return BitSet(c, e, e, static_cast<QYOPR*>(te->adx));
        default:
          return Fail("Нестандартный тип ["_w + t + "] переменной ["_w + name_ + "] принадлежит объекту "_w +
                      StrInt(te->typ));
      }
    }
  }

  // «v[^].f.g»: the fields of a structure variable down to one of a standard,
  // enumeration or set type.
  bool FieldPath(QYVEL* c, QYVEL* e, const QYNME* te) {
    auto* type = static_cast<QYOPR*>(te->adx);
    std::int32_t kind = te->typ;
    QYVEL* at = e;
    if (kind == PNMT_TQYtr || kind == PNMT_TQYsr) {
      if (!at->nxt || at->nxt->typ != tyvPNT) {
        stop_ = true;
        return Fail("после имени указателя структурной переменной ["_w + name_ + "] нет крышки ^"_w);
      }
      at = at->nxt;
    }
    for (int depth = 0; depth < kFieldPathMax; ++depth) {
      if (!at->nxt || at->nxt->typ != tyvFLD)
        return Fail("после имени структурной переменной ["_w + name_ + "] нет точки - разделителя полей"_w);
      at = at->nxt;
      if (!at->nxt || at->nxt->typ != tyvNAM) return Fail("после имени структурной переменной ["_w + name_ + "] нет поля"_w);
      at = at->nxt;
      const std::string field(VText(at));
      QYNME* fe = nullptr;
      if (type && type->typ == oprTYP) {
        auto* t = As<QYTYP>(type);
        if (kind == PNMT_TypeS || kind == PNMT_TQYsr) {
          auto* rex = static_cast<QYREX*>(t->ctr);
          fe = rex && rex->nms ? rex->nms->GetName(field) : nullptr;
        } else {
          QYOPR* found = nullptr;
          fe = wyxFindT(t, false, found, UpStr(field));
        }
      }
      if (!fe) return Fail("не найдено поле "_w + field);
      if (fe->typ != PNMT_Var || !fe->adx) return Fail("не переменная ["_w + field + "], а объект "_w + StrInt(fe->typ));
      const auto* f = static_cast<const QYDEC*>(fe->adx);
      if (f->fbt) return Standard(c, e, at, f->fbt, false);
      if (!f->anm) return Fail("[" + field + "] dc^.anm=NIL");
      switch (f->anm->typ) {
        case PNMT_Type: case PNMT_TypeS:
          if (!f->abt) return Fail("[" + field + "] dc^.abt=NIL");
          type = f->abt;
          kind = f->anm->typ;
          continue;
        case PNMT_Enum: return Enumeration(c, e, at, static_cast<QYOPR*>(f->anm->adx));
        case PNMT_Bits: return BitSet(c, e, at, static_cast<QYOPR*>(f->anm->adx));
        default: return Fail("неструктурный тип ..."_w);
      }
    }
    return Fail("цепочка полей переменной ["_w + name_ + "] длиннее "_w + StrInt(kFieldPathMax));
  }

  // c opens the spliced piece as the name of a routine or array.
  void Opening(QYVEL* c, std::string_view text, QYUSM* from) {
    SetVELText(c, BslStr(m_, text));
    c->mds = from;
    SpliceStart(c);
  }

  // e becomes a group of kind holding a copy of e and the rest of the value
  // path up to last (moved in), compiled; it closes the spliced piece.
  bool Enclose(QYVEL* e, QYVEL* last, QYTYV kind) {
    QYVEL* copy = NewVEL(m_);
    copy->typ = e->typ;
    CopyVEL(e, copy);
    if (InSet(e->ste, velFMT)) Incl(copy->ste, velFMT);  // the owned text passes to the copy
    QYVEL* after = last->nxt;
    if (last != e) {
      copy->nxt = e->nxt;
      copy->nxt->prv = copy;
      last->nxt = nullptr;
    }
    const QYVEL keep = *e;
    *e = QYVEL{};
    e->ufr = keep.ufr;
    e->prv = keep.prv;
    e->top = keep.top;
    e->oif = keep.oif;
    e->nxt = after;
    if (after) after->prv = e;
    e->typ = kind;
    SetVELText(e, BslStr(m_, kind == tyvCPC ? "(" : "["));
    Incl(e->ste, velSIE);
    e->bot = copy;
    for (QYVEL* x = copy; x; x = x->nxt) x->top = e;
    return CompileVEL(m_, s_, e->bot, 0);
  }

  bool Standard(QYVEL* c, QYVEL* e, QYVEL* last, std::uint8_t fbt, bool raw) {
    if (raw) {
      c->txt = e->txt;
      c->szt = e->szt;
      c->pre = e->pre;
      SpliceStart(c);
      e->szt = 0;
      Incl(e->ste, velSIE);
      return true;
    }
    Opening(c, "ValueSQLex", from_);
    if (from_ && from_->sre) CompStdProc(from_->sre, "VALUESQLEX");
    const bool ok = Enclose(e, last, tyvCPC);
    std::string id;
    FbtToStr(fbt, id);
    QYVEL* at = AppVEL(LastOf(e->bot), tyvZAP);
    SetVELText(at = AppVEL(at, tyvNAM), BslStr(m_, id));
    at = AppVEL(AppVEL(at, tyvZAP), tyvBLF);
    AppVEL(AppVEL(at, tyvZAP), arith_ ? tyvBLT : tyvBLF);
    return ok;
  }

  // The names array «Items» + the enumeration's name, compiled; nil after a
  // failure line.
  QYDEC* Names(QYOPR* enu) {
    QYOPR* items = enu && enu->typ == oprENU ? As<QYENU>(enu)->dit : nullptr;
    if (!items) {
      Fail("нет массива имен перечисления для переменной ["_w + name_ + "]");
      return nullptr;
    }
    CompileOprOnce(items);
    return As<QYDEC>(items);
  }

  bool Enumeration(QYVEL* c, QYVEL* e, QYVEL* last, QYOPR* enu) {
    QYDEC* items = Names(enu);
    if (!items) return false;
    Opening(c, PView(items->nam), nullptr);
    return Enclose(e, last, tyvCPQ);
  }

  bool BitSet(QYVEL* c, QYVEL* e, QYVEL* last, QYOPR* enu) {
    QYDEC* items = Names(enu);
    if (!items) return false;
    Opening(c, "ValuesBITSET", from_);
    if (from_ && from_->sre) CompStdProc(from_->sre, "VALUESBITSET");
    const bool ok = Enclose(e, last, tyvCPC);
    QYVEL* path = CopyVELs(m_, e->bot);
    QYVEL* size = AppVEL(AppVELStf(AppVEL(LastOf(e->bot), tyvZAP), 5), tyvCPC);
    size->bot = path;
    for (QYVEL* x = path; x; x = x->nxt) x->top = size;
    SetVELText(AppVEL(AppVEL(size, tyvZAP), tyvNAM), items->nam);
    return ok;
  }

  QYFRE* m_;
  QYOPR* s_;
  QYTRD* trd_;
  QYUSM* from_;  // the module of the conversion routines
  std::string name_;
  bool arith_ = false;
  bool stop_ = false;
};

// A name element naming the transaction's variable d, compiled.
QYVEL* Variable(QYFRE* m, QYOPR* s, const QYOPR* d) {
  if (!d) return nullptr;
  QYVEL* v = PooledName(m, PView(As<QYDEC>(d)->nam));
  CompileVEL(m, s, v, 0);
  return v;
}

}  // namespace

bool SQLCmp(QYFRE* m, QYOPR* s) {
  if (Osd(s).cxr) return InSet(s->ste, oprCMP);  // rewritten before: as it was then
  QYOPR* block = TransactionBlock(s);
  if (!block) return Fail(m, s, "Не найдена транзакция"_w);
  if (!s->cel) return Fail(m, s, "Пустой ?!"_w);
  auto* trd = static_cast<QYTRD*>(As<QYWTH>(block)->ext);
  QYTRF* x = NewTrnRef(m);
  x->trd = trd;
  TakeOsd(s).cxr = x;
  SqlRun run(m, s, trd);
  run.SqlWalk(s->cel->nxt);
  x->rcd = Variable(m, s, trd->drc);
  x->cnt = Variable(m, s, trd->dcn);
  x->err = Variable(m, s, trd->der);
  return run.ok;
}
