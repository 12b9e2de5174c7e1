// SORT statements (see special.h): «Sort H^ : S GROUP BY A, B WITH SUM(C)»
// sorts the records of an open data handle by key fields. The clauses go into
// the statement's SORT extension; the statement becomes the call
// SortBlkX(H^, ffS, '', [1, 2], NIL, NIL) of the module SORTX, the keys as
// field numbers of the flattened record. GROUP and the aggregates stay in the
// extension; INTO, TIMER and EVENT are recognised and reported as not done.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/special.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"
#include "script/parser/genfisa.h"
#include "script/parser/lookup.h"

namespace {

// The number of the field in the record flattened as its descriptor is: a
// chain of kFisaNestMax record types, the sorted one included, is searched,
// and at most kFisaFieldMax declarations (visits counts them).
std::int32_t FieldNum(QYOPR* structure, std::string_view upName, std::int32_t& counter, std::int32_t& visits, int depth) {
  if (depth >= kFisaNestMax || !structure || structure->typ != oprTYP) return 0;
  for (QYOPR* n = As<QYTYP>(structure)->fir; n; n = n->nxtO) {
    if (n->typ != oprDEC) continue;
    const auto* d = As<QYDEC>(n);
    if (!d->fbt && !d->abt) continue;
    if (++visits > kFisaFieldMax) return 0;
    if (!d->fbt && d->abt->typ == oprTYP) {
      if (std::int32_t k = FieldNum(d->abt, upName, counter, visits, depth + 1)) return k;
      continue;
    }
    ++counter;
    if (UpStr(PView(d->nam)) == upName) return counter;
  }
  return 0;
}

// Compiles one SORT statement.
class SortRun {
 public:
  SortRun(QYFRE* m, QYOPR* s, QYSRX* x) : m_(m), s_(s), x_(x) {}

  bool Parse(QYVEL* first) {
    for (QYVEL* e = first; e; e = e->nxt) {
      if (e->typ == tyvDCC) {
        if (state_ != 1) return Fail("[:] не вовремя"_w);
        state_ = 2;
        continue;
      }
      if (e->typ == tyvZAP) {
        if (state_ != 5 && state_ != 6) return Fail("[,] не вовремя"_w);
        continue;
      }
      if (e->typ != tyvNAM) return Fail("не слово, а "_w + StrInt(e->typ) + " ...");
      if (!Word(e)) return false;
    }
    return true;
  }

  bool Rewrite(QYVEL* first) {
    if (!x_->hnd || !handle_) return Fail("Не определена рукоятка сортируемого источника"_w);
    if (!x_->rst) return Fail("Не определена структура записей источника"_w);
    if (!x_->kfr) return Fail("Не определено ни одно поле сортировки"_w);
    TCallVEL call(m_, "SortBlkX", x_->usm);
    call.CopyOne(handle_);
    if (x_->flg & 1) call.Then(tyvPNT);
    call.Name("ff" + std::string(PView(As<QYTYP>(x_->rst)->nam)));
    call.EmptyString();
    QYVEL* keys = call.Element(tyvCPQ);
    QYVEL* at = nullptr;
    for (const QYSRK* k = x_->kfr; k; k = k->nxt) {
      at = at ? AppVEL(AppVEL(at, tyvZAP), tyvCNN) : SubVEL(keys, tyvCNN);
      SetVELText(at, BslStr(m_, StrInt(k->fld)));
    }
    call.Name("NIL");
    call.Name("NIL");
    // the new call takes the first element's place
    QYVEL* made = call.call();
    first->typ = made->typ;
    CopyVEL(made, first);
    QYVEL* old = first->nxt;
    first->nxt = made->nxt;
    first->nxt->prv = first;
    FreeVELs(old);
    return true;
  }

 private:
  bool Fail(const std::string& text) const {
    LogWyx("Warning * SortCmp.[" + std::string(PView(m_->nam)) + "] " + text);
    return false;
  }
  void Note(std::string_view clause) const {
    std::string text;
    VelToPas(m_, s_->cel, false, text, 0);
    Fail(std::string(clause) + " не реализовано, ["_w + text + "]");
  }
  std::string StructureName() const { return std::string(PView(As<QYTYP>(x_->rst)->nam)); }

  // One word; e moves past what the word takes with it ("^", a group).
  bool Word(QYVEL*& e) {
    const std::string name(VText(e));
    const std::string up = UpStr(name);
    switch (state_) {
      case 0: {
        QYHND h;
        std::string text;
        if (!HandleVEL(m_, s_, e, true, "не найдена сортируемая рукоятка "_w, h, text)) return Fail(text);
        x_->hnd = h.entry;
        if (h.record) x_->rst = h.record;
        handle_ = e;
        if (e->nxt && e->nxt->typ == tyvPNT) {
          x_->flg |= 1;
          e = e->nxt;
        }
        state_ = 1;
        return true;
      }
      case 2: {
        QYOPR* type;
        std::string text;
        if (!StructureVEL(m_, s_, e, true, type, text)) return Fail(text);
        x_->rst = type;
        state_ = 3;
        return true;
      }
      case 1: case 3:
        if (up == "GROUP") {
          x_->flg |= 2;
          state_ = 4;
        } else if (up == "BY") {
          state_ = 5;
        } else {
          return Fail("нет ключевого слова [group] или [by]"_w);
        }
        return true;
      case 4:
        if (up != "BY") return Fail("нет ключевого слова [by]"_w);
        state_ = 5;
        return true;
      case 5: case 6:
        if (Clause(up)) return true;
        return state_ == 5 ? Key(name, up) : Aggregate(e, name, up);
      case 7:
        if (Clause(up)) return true;
        Note("INTO");
        state_ = 8;
        return true;
      case 8:
        if (up == "EVENT") {
          state_ = 9;
          return true;
        }
        Note("TIMER");
        state_ = 9;
        return true;
      case 9:
        Note("EVENT");
        state_ = 10;
        return true;
      default:
        return Fail("неизвестное определение ["_w + name + "]");
    }
  }

  // The words that start the next clause: WITH (only after BY), INTO, TIMER, EVENT.
  bool Clause(const std::string& up) {
    const int next = up == "WITH" && state_ == 5 ? 6 : up == "INTO" && state_ < 7 ? 7 : up == "TIMER" ? 8 : up == "EVENT" ? 9 : 0;
    if (next) state_ = next;
    return next != 0;
  }

  bool Key(const std::string& name, const std::string& up) {
    if (!x_->rst) return Fail("структура не установлена"_w);
    const std::int32_t k = SortFieldNum(As<QYTYP>(x_->rst), up);
    if (!k) return Fail("не найдено поле ["_w + name + "] в структуре ["_w + StructureName() + "]");
    AddSortKey(x_, k);
    return true;
  }

  bool Aggregate(QYVEL*& e, const std::string& name, const std::string& up) {
    if (!x_->rst) return Fail("структура не установлена"_w);
    QYVEL* group = e->nxt;
    if (!group || group->typ != tyvCPC) return Fail("нет скобок после ["_w + name + "]");
    const std::uint8_t code = up == "QNT" ? srfQNT : up == "SUM" ? srfSUM : up == "MAX" ? srfMAX : up == "MIN" ? srfMIN : 0;
    if (!code) return Fail("неизвестная агрегирующая функция ["_w + name + "] ?");
    const QYVEL* field = group->bot;
    if (!field || field->typ != tyvNAM || field->nxt) {
      std::string text;
      VelToPas(m_, group->bot, false, text, 0);
      return Fail("не имя внутри скобок [("_w + text + ")]");
    }
    const std::string fieldName(VText(field));
    const std::int32_t k = SortFieldNum(As<QYTYP>(x_->rst), UpStr(fieldName));
    if (!k)
      return Fail("не найдено поле ["_w + fieldName + "] в структуре ["_w + StructureName() + "] для функции ["_w + name + "]");
    AddSortAgg(x_, k, code);
    e = group;
    return true;
  }

  QYFRE* m_;
  QYOPR* s_;
  QYSRX* x_;
  QYVEL* handle_ = nullptr;
  int state_ = 0;
};

}  // namespace

std::int32_t SortFieldNum(QYTYP* structure, std::string_view upName) {
  std::int32_t counter = 0, visits = 0;
  return FieldNum(structure, upName, counter, visits, 0);
}

bool SortCmp(QYFRE* m, QYOPR* s) {
  if (Osd(s).cxr) return InSet(s->ste, oprCMP);  // rewritten before: as it was then
  auto* x = NewSortCxr(s);
  TakeOsd(s).cxr = x;
  const std::string mod(PView(m->nam));
  x->usm = UsedModuleNamed(m, "SORTX");
  if (!x->usm) {
    LogWyx("Warning * SortCmp.[" + mod + "] " + "Модуль [SORTX] с процедурой сортировки [SortBlkX] не подключен"_w);
    return false;
  }
  bool top;
  QYNME* proc = wyxFindO(m, "SORTBLKX", s, top, false);
  if (!proc) {
    LogWyx("Warning * SortCmp.[" + mod + "] " + "Не найдена процедура сортировки [SortBlkX] в модуле [SORTX]"_w);
    return false;
  }
  CompileNameX(proc);
  if (!s->cel) return false;
  SortRun run(m, s, x);
  return run.Parse(s->cel->nxt) && run.Rewrite(s->cel);
}
