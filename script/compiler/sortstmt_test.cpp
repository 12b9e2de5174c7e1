// SORT statements: the call they become, key numbers in the flattened record,
// the clauses kept in the extension or only reported, and the parse faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/spectest.h"
#include "script/compiler/special.h"
#include "script/core/testkit/checker.h"
#include "script/parser/genfisa.h"

namespace {

class SortTest : public SpecTest {
 protected:
  QYOPR* Sort(const std::string& text) { return Stmt(text, 11, proc_); }
};

TEST_F(SortTest, Calls) {
  struct Row {
    const char *text, *call;
  };
  // R: A 1, B 2, G (R2: C 3, D 4), E 5; the routine's unit is qualified as used
  const Row rows[] = {
      {"Sort H^ : R BY A, B", "SORTX_auto.SortBlkX(H^,ffR,'',[1,2],NIL,NIL)"},
      {"Sort H : R by D, E", "SORTX_auto.SortBlkX(H,ffR,'',[4,5],NIL,NIL)"},
      {"Sort H : R GROUP BY C WITH SUM(E), QNT(A)", "SORTX_auto.SortBlkX(H,ffR,'',[3],NIL,NIL)"},
      // the handle of an open statement brings its record type
      {"Sort OH BY B", "SORTX_auto.SortBlkX(OH,ffR,'',[2],NIL,NIL)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    QYOPR* s = Sort(r.text);
    EXPECT_TRUE(CompileOpr(m_, s));
    EXPECT_EQ(Pas(s->cel), r.call);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{});
  // GROUP and the aggregates stay in the extension, newest aggregate first
  QYOPR* s = Sort("Sort H : R GROUP BY C WITH SUM(E), QNT(A)");
  ASSERT_TRUE(CompileOpr(m_, s));
  const auto* x = static_cast<QYSRX*>(Osd(s).cxr);
  EXPECT_EQ(x->flg, 2);
  ASSERT_TRUE(x->agf && x->agf->nxt);
  EXPECT_EQ(std::vector<int>({x->agf->fnc, x->agf->fld, x->agf->nxt->fnc, x->agf->nxt->fld}),
            std::vector<int>({srfQNT, 1, srfSUM, 5}));
  // compiled again, the call stays as it is
  const std::string once = Pas(s->cel);
  EXPECT_TRUE(CompileOpr(m_, s));
  EXPECT_EQ(Pas(s->cel), once);
  EXPECT_EQ(CheckTree(m_), "");
}

TEST_F(SortTest, ClausesNotDone) {
  QYOPR* into = Sort("Sort H : R BY A INTO X");
  EXPECT_TRUE(CompileOpr(m_, into));
  EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SortCmp.[Main] INTO не реализовано, [SortH div RBYAINTOX]"_w});
  diag_.Clear();
  EXPECT_TRUE(CompileOpr(m_, Sort("Sort H : R BY A INTO X EVENT Y")));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * SortCmp.[Main] INTO не реализовано, [SortH div RBYAINTOXEVENTY]"_w,
                                            "Warning * SortCmp.[Main] EVENT не реализовано, [SortH div RBYAINTOXEVENTY]"_w}));
}

TEST_F(SortTest, Faults) {
  struct Row {
    const char* text;
    std::string log;
  };
  const Row rows[] = {
      {"Sort H : : R BY A", "[:] не вовремя"_w},
      {"Sort H : R BY Z", "не найдено поле [Z] в структуре [R]"_w},
      {"Sort H : R WITH SUM(A)", "нет ключевого слова [group] или [by]"_w},
      {"Sort H : R GROUP A", "нет ключевого слова [by]"_w},
      {"Sort H : R BY A WITH AVG(A)", "неизвестная агрегирующая функция [AVG] ?"_w},
      {"Sort H : R BY A WITH SUM(A, B)", "не имя внутри скобок [(A,B)]"_w},
      {"Sort H : R BY A WITH SUM A", "нет скобок после [SUM]"_w},
      {"Sort H : R", "Не определено ни одно поле сортировки"_w},
      {"Sort H BY A", "структура не установлена"_w},
      {"Sort Nope : R BY A", "не найдена сортируемая рукоятка [Nope]"_w},
      {"Sort N : R BY A", "не скомпилена переменная рукоятки [N]"_w},
      {"Sort Work : R BY A", "имя [Work] имеет недопустимый тип 9"_w},
      {"Sort H : X BY A", "имя [X] не принадлежит структуре, а является объектом 6"_w},
      {"Sort H : R BY A, 5", "не слово, а 4 ..."_w},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    diag_.Clear();
    QYOPR* s = Sort(r.text);
    const std::string before = Pas(s->cel);
    EXPECT_FALSE(CompileOpr(m_, s));
    EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SortCmp.[Main] " + r.log});
    EXPECT_EQ(Pas(s->cel), before);
  }
}

// A key is searched through a chain of kFisaNestMax record types, the sorted
// one included, as its descriptor flattens them; deeper it is not found.
TEST_F(SortTest, NestedRecordLimit) {
  for (const int types : {kFisaNestMax, kFisaNestMax + 1}) {
    SCOPED_TRACE(types);
    // S<types>x0 .. : each a field A and a field N of the next, the last only Z
    const std::string pre = "S" + std::to_string(types) + "x";
    QYTYP* next = Record((pre + std::to_string(types - 1)).c_str(), {"Z"});
    for (int k = types - 2; k >= 0; --k) {
      QYTYP* t = Record((pre + std::to_string(k)).c_str(), {"A"});
      QYDEC* n = Field(t, "N", 0);
      n->abt = next;
      n->anm = m_->nms->GetName(UpStr(pre + std::to_string(k + 1)));
      next = t;
    }
    Var(("FF" + pre + "0").c_str(), fbtLint);  // its descriptor
    diag_.Clear();
    QYOPR* s = Sort("Sort H : " + pre + "0 BY Z");
    EXPECT_EQ(CompileOpr(m_, s), types == kFisaNestMax);
    if (types == kFisaNestMax)
      EXPECT_EQ(Pas(s->cel), "SORTX_auto.SortBlkX(H,ff" + pre + "0,'',[" + std::to_string(types) + "],NIL,NIL)");
    else
      EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SortCmp.[Main] не найдено поле [Z] в структуре ["_w + pre + "0]"});
  }
}

// Records that hold another record twice over: the search for a key takes at
// most kFisaFieldMax declarations, so that it stays as long as the record's
// descriptor; a key past them is not found.
TEST_F(SortTest, KeySearchLimit) {
  // D0 (V, W), Dk (A, B of D(k-1)); D13 takes 32766 declarations with 2^14 fields
  QYTYP* prev = Record("D0", {"V", "W"});
  for (int k = 1; k <= 13; ++k) {
    QYTYP* t = Record(("D" + std::to_string(k)).c_str(), {});
    for (const char* f : {"A", "B"}) {
      QYDEC* d = Field(t, f, 0);
      d->abt = prev;
      d->anm = m_->nms->GetName("D" + std::to_string(k - 1));
    }
    prev = t;
  }
  for (const bool onePast : {false, true}) {
    SCOPED_TRACE(onePast);
    // A and B of D13, then Z as the 65535th declaration, or Y before it
    const std::string name = onePast ? "KPAST" : "KLIMIT";
    QYTYP* t = Record(name.c_str(), {});
    for (const char* f : {"A", "B"}) {
      QYDEC* d = Field(t, f, 0);
      d->abt = prev;
      d->anm = m_->nms->GetName("D13");
    }
    if (onePast) Field(t, "Y", fbtLint);
    Field(t, "Z", fbtLint);
    Var(("FF" + name).c_str(), fbtLint);
    diag_.Clear();
    QYOPR* s = Sort("Sort H : " + name + " BY Z");
    EXPECT_EQ(CompileOpr(m_, s), !onePast);
    if (!onePast)
      EXPECT_EQ(Pas(s->cel), "SORTX_auto.SortBlkX(H,ffKLIMIT,'',[32769],NIL,NIL)");
    else
      EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SortCmp.[Main] не найдено поле [Z] в структуре [KPAST]"_w});
  }
}

TEST_F(SortTest, NeedsTheSortModule) {
  QYOPR* s = Sort("Sort H : R BY A");
  const QYUML used = m_->ulp;
  m_->ulp = QYUML{};
  EXPECT_FALSE(CompileOpr(m_, s));
  m_->ulp = used;
  EXPECT_EQ(Log(), std::vector<std::string>{"Warning * SortCmp.[Main] Модуль [SORTX] с процедурой сортировки [SortBlkX] не подключен"_w});
}

}  // namespace
