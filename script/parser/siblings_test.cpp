// The look-ups over the statements before a node: a data loop finds the
// nearest open of its handle however many statements stand between, an
// assignment in a record is told by the nearest declaration, and a list of
// n statements is walked once however many of its statements look back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/testkit/diag.h"
#include "script/parser/siblings.h"
#include "testing/script/parser/parsetest.h"

namespace {

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += piece;
  return out;
}

std::vector<QYFOR*> Loops(QYOPR* n) {
  std::vector<QYFOR*> out;
  for (; n; n = n->nxtO) {
    if (n->typ == oprFOR) out.push_back(As<QYFOR>(n));
    if (n->typ == oprPRO)
      for (QYFOR* f : Loops(As<QYPRO>(n)->fir)) out.push_back(f);
  }
  return out;
}

// Data loops of a procedure each find the open of their handle that stands
// nearest before them: one open before all, another of the same handle
// half-way, and none for a handle never opened.
TEST(WyxSiblings, EachDataLoopFindsTheNearestOpenOfItsHandle) {
  const int n = 300;
  const std::string loop = "[hA : TOrder] ! Sum; \\; ";
  TWyxDiag diag;
  ProgramModule pm("p @; -Src:O hA; " + Repeat(loop, n) + "-Src:O hA; " + Repeat(loop, n) +
                   "[hB : TOrder] ! Sum; \\; \\;");
  pm.Parse();  // the second open declares its handle again: refused, its node stays
  const std::vector<QYFOR*> loops = Loops(pm.m->fir);
  ASSERT_EQ(loops.size(), static_cast<std::size_t>(2 * n + 1));
  QYOPR* first = loops[0]->dol->opn;
  QYOPR* second = loops[n]->dol->opn;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->typ, oprOPN);
  for (int k = 0; k < 2 * n; ++k) EXPECT_EQ(loops[static_cast<std::size_t>(k)]->dol->opn, k < n ? first : second) << k;
  EXPECT_EQ(loops.back()->dol->opn, nullptr);
}

// The parse walks each list once: the siblings walked grow with the number
// of statements, never with its square (a walk back from each statement over
// every earlier one took minutes for a text of a few hundred kilobytes).
TEST(WyxSiblings, LookUpsWalkEachListOnce) {
  struct Shape {
    std::string what;
    std::string (*text)(int n);
  };
  const Shape shapes[] = {
      {"data loops in a procedure",
       [](int n) { return "p @; -Src:O hA; " + Repeat("[hA : TOrder] ! Sum; \\; ", n) + "\\;"; }},
      {"assignments in a record", [](int n) { return kTyp + "#R ! ;\r\n" + Repeat("  x=1;\r\n", n) + "\\;\r\n"; }},
  };
  for (const Shape& s : shapes)
    for (const int n : {1, 2000}) {
      SCOPED_TRACE(s.what + ", " + std::to_string(n));
      TWyxDiag diag;
      ProgramModule pm(s.text(n));
      const std::int64_t before = SiblingSteps();
      pm.Parse();
      EXPECT_LE(SiblingSteps() - before, 8 * n);
    }
}

// An assignment in a record is an error unless a declaration stands before
// it, whose interface makes it an interface statement; the nearest counts,
// also when one walk back passes over several declarations.
TEST(WyxSiblings, AnAssignmentInARecordLooksAtTheNearestDeclaration) {
  const struct {
    const char* body;
    std::vector<std::string> refused;
  } cases[] = {
      {"  x=1;\r\n  +NN a\"A\";\r\n  y=2;\r\n  -NN b;\r\n  z=3;\r\n", {"[x=1]", "[z=3]"}},
      {"  +NN a\"A\";\r\n  -NN b;\r\n  z=3;\r\n", {"[z=3]"}},
      {"  -NN b;\r\n  +NN a\"A\";\r\n  z=3;\r\n", {}},
  };
  const std::string text = "присвоение на уровне модуля невозможно "_w;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    TWyxDiag diag;
    ProgramModule pm(kTyp + "#R ! ;\r\n" + c.body + "\\;\r\n");
    pm.Parse();
    std::vector<std::string> refused;
    for (const std::string& l : diag.lines)
      if (const auto at = l.find(text); at != std::string::npos) refused.push_back(l.substr(at + text.size()));
    EXPECT_EQ(refused, c.refused) << ::testing::PrintToString(diag.lines);
  }
}

}  // namespace
