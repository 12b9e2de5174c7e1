// Transaction blocks of a program's procedures: the attribute list, the
// variables declared when the text names none, the header statement and the
// faults that switch the block off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// The transaction block of the module's first procedure.
QYWTH* Block(QYFRE* m) {
  // Looks at direct children of the first node, so a block nested inside another one is not found.
  // The length test comes first because the view reads 11 characters of bod; the match is
  // case-sensitive and ignores whatever follows the word.
  for (QYOPR* n = As<QYOWN>(m->fir)->fir; n; n = n->nxtO)
    if (n->typ == oprWTH && n->szo >= 11 && std::string_view(n->bod, 11) == "Transaction") return As<QYWTH>(n);
  return nullptr;
}
// A null variable gives "-", so a missing one shows up as a failed comparison instead of a crash.
std::string Name(const QYOPR* d) { return d ? std::string(PView(As<QYDEC>(d)->nam)) : "-"; }

// A value with "#" refers to a name the program already has: R and L are declared ahead of the
// block. E has no "#" and no earlier declaration, so the block declares it itself.
TEST(WyxTransaction, AttributesAndDefaults) {
  TWyxDiag diag;
  ProgramModule pm("p @; NN'R; :L; + Transaction(errors=E, RetCode=#R, generate, break=#L); x; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  QYWTH* w = Block(pm.m);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(InSet(w->kste, wthTRD));
  auto* trd = static_cast<QYTRD*>(w->ext);
  EXPECT_EQ(trd->flg, trdGEN);
  EXPECT_EQ(trd->pro, pm.m->fir);
  EXPECT_EQ(Name(trd->der), "E");
  EXPECT_EQ(As<QYDEC>(trd->der)->fbt, 7);
  EXPECT_EQ(Name(trd->drc), "R");
  EXPECT_EQ(Name(trd->dbl), "L");
  EXPECT_TRUE(InDec(As<QYDEC>(trd->dbl)->kste, decLBT));
  // the string and count variables get names of their own
  EXPECT_EQ(Name(trd->dst).substr(0, 1), "V");
  EXPECT_EQ(As<QYDEC>(trd->dst)->fbt, 18);
  EXPECT_EQ(As<QYDEC>(trd->dcn)->fbt, 7);
  // The variables made for the block belong to the procedure, not to the block.
  EXPECT_EQ(trd->dcn->own, pm.m->fir);
  EXPECT_EQ(DumpVELs(w->fir->cel), "NAM\"x\"");  // no header statement without plus or minus names
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"VOSKO"}));
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxTransaction, PlusAndMinusListsMakeTheHeaderStatement) {
  TWyxDiag diag;
  ProgramModule pm("p @; + Transaction(T1+, T2-); x; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  QYWTH* w = Block(pm.m);
  ASSERT_NE(w, nullptr);
  auto* trd = static_cast<QYTRD*>(w->ext);
  ASSERT_NE(trd->pls.fir, nullptr);
  EXPECT_EQ(PView(trd->pls.fir->nam), "T1");
  ASSERT_NE(trd->mns.fir, nullptr);
  EXPECT_EQ(PView(trd->mns.fir->nam), "T2");
  EXPECT_EQ(trd->dst, nullptr);  // no string variable without "generate"
  ASSERT_NE(trd->dbl, nullptr);
  // The header statement is put in front of the block's own children, so it is w->fir here and x
  // comes after it.
  QYOPR* s = w->fir;
  EXPECT_EQ(s->vop, 10);
  EXPECT_EQ(DumpVELs(s->cel), "NAM\"Transaction\"");
  auto* x = static_cast<QYTRX*>(Osd(s).cxr);
  EXPECT_EQ(x->trd, trd);
  ASSERT_NE(x->pls.fir, nullptr);
  // The header statement carries its own list nodes, so the two lists have different heads
  // although they hold the same names.
  EXPECT_NE(x->pls.fir, trd->pls.fir);  // a copy
  EXPECT_EQ(PView(x->mns.fir->nam), "T2");
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"VOSKO", "NYRBAS"}));
  EXPECT_EQ(CheckTree(pm.m), "");
}

// The module's default handle is set by hand before each parse. With a Source block around the
// transaction H1 wins over H0; without one, H0 is used.
TEST(WyxTransaction, SourceBlockBeforeDefaultHandle) {
  TWyxDiag diag;
  ProgramModule pm("p @; + Source H1; + Transaction; x; \\; \\; \\;");
  pm.m->nhd = BslStr(pm.m, "H0");
  EXPECT_TRUE(pm.Parse());
  QYWTH* w = Block(pm.m);  // the source block hands its children on
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DumpVELs(static_cast<QYTRD*>(w->ext)->src), "NAM\"H1\"");

  ProgramModule plain("p @; + Transaction; x; \\; \\;");
  plain.m->nhd = BslStr(plain.m, "H0");
  EXPECT_TRUE(plain.Parse());
  EXPECT_EQ(DumpVELs(static_cast<QYTRD*>(Block(plain.m)->ext)->src), "NAM\"H0\"");
}

// Each row gives a program and the first log line expected from it. Attribute names are
// case-sensitive, so "Errors=E" is unknown while "errors=E" is accepted, and one name cannot serve
// two attributes, as the last row shows.
TEST(WyxTransaction, FaultsSwitchTheBlockOff) {
  struct Row {
    std::string text;
    std::string log;
  };
  const std::string w = "Warning * TransactionWyx. ";
  const Row rows[] = {
      {"+ Transaction; x; \\;", w + "Транзакция не принадлежить процедуре"_w},
      {"p @; + Transaction(Errors=E); \\; \\;", w + "неузвестный атрибут со значением [E]"_w},
      {"p @; + Transaction(errors=#E); \\; \\;", w + "имя [E] отсутствует"_w},
      {"p @; :E; + Transaction(errors=#E); \\; \\;", w + "имя [E] принадлежит недопустимому объекту типа "_w +
                                                          std::string(PnmtText(PNMT_Label))},
      {"p @; + Transaction(extern); \\; \\;", w + "Неизвестный унарный атрибут [extern]"_w},
      {"p @; + Transaction(, include); \\; \\;", w + "Первая запятая"_w},
      {"p @; + Transaction(include,, generate); \\; \\;", w + "За запятой следует запятая"_w},
      {"p @; + Transaction(include,); \\; \\;", w + "За запятой ничего нет"_w},
      {"p @; + Transaction(include) x; \\; \\;", w + "Заголовок транзакции содержит какие-то операторы после скобок"_w},
      {"p @; + Transaction(errors=b c); \\; \\;", w + "лишнее слово [c]"_w},
      {"p @; + Transaction(a*b); \\; \\;", w + "неверный разделитель 12"_w},
      {"p @; + Transaction(errors=E=F); \\; \\;", w + "неверное местоположение ="_w},
      {"p @; + Transaction(a#b); \\; \\;", w + "неверное местоположение #"_w},
      {"p @; + Transaction(errors=E, RetCode=E); \\; \\;", w + "Имя [E] принадлежит другому объекту"_w},
  };
  for (const Row& row : rows) {
    // Log and program are built anew for each row, so lines[0] belongs to this row's parse.
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_FALSE(pm.Parse()) << row.text;
    ASSERT_FALSE(diag.lines.empty()) << row.text;
    // The first ten characters of a log line are its running number, such as "      1.  ", and are
    // cut off before the comparison.
    EXPECT_EQ(diag.lines[0].substr(10), row.log) << row.text;
    // The first row has no procedure, so its block is the module's first node; Block would look
    // among that node's children instead.
    QYOPR* block = pm.m->fir->typ == oprWTH ? pm.m->fir : Block(pm.m);
    EXPECT_TRUE(InSet(block->ste, oprHID)) << row.text;
    EXPECT_NE(pm.p->aer.find("Оператор Транзакция: "_w), std::string::npos) << row.text;
  }
}

}  // namespace
