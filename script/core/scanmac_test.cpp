// Text macros of the scanner: definitions, calls and their expansion (with the
// text moved to a larger buffer while node bodies stay intact, and many calls
// costing no more than their own length), the log of every
// refused definition or call, the expansion limit, and INCLUDE of macro modules
// from a source tree of a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/cp1251.h"
#include "foundation/shortstr.h"
#include "script/core/macros.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/expshapes.h"
#include "script/core/testkit/treedump.h"

namespace {

struct Result {
  bool ok;
  std::string tree;
  std::vector<std::string> log;
  std::int32_t laq;
};

Result Scan(std::string_view text) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  int err;
  EXPECT_TRUE(SetTextFRE(m, text, err));
  Result r{ScanWyx(m), DumpTree(m), {}, m->laq};
  EXPECT_EQ(CheckTree(m), "") << text;
  DoneQYFRE(m);
  r.log = diag.lines;
  return r;
}

std::string E(std::string_view s) { return "   " + std::string(s); }

TEST(WyxMacros, Expansion) {
  struct Case {
    std::string text, tree;
  };
  const Case cases[] = {
      {"@Twice(x)x x@\r\nTwice(ab);", "MAC\nSMP \"ab ab\"\n"},
      // a parameter right before a line feed; the line feed becomes a blank when scanned
      {"@Two(a,b)a\nb@\r\nTwo(x,y);", "MAC\nSMP \"x y\"\n"},
      // inside quotes, the argument's quotes become apostrophes
      {"@Q(s)W := \"s\"@\r\nQ(\"hi\");", "MAC\nSMP \"W := \\x22'hi'\\x22\"\n"},
      // fewer arguments: the missing one is empty; 0xB6 joins the argument to its text
      {"@J(a,b)a\xB6z b@\r\nJ(x);", "MAC\nSMP \"xz\"\n"},
      // "\," keeps the comma in the argument
      {"@One(a)[a]@\r\nOne(p\\, q);", "MAC\nSMP \"[p , q]\"\n"},
      // "@@" is a blank and an at sign in the body: here a procedure header
      {"@A(x)x@@1;\\@\r\nA(p);", "MAC\nPRO \"p \"\n"},
      // a redefinition replaces the body; calls inside expansions expand in turn
      {"@M(x)old@\r\n@M(x)<x>@\r\n@N(y)M(y)M(y)@\r\nN(k);", "MAC\nMAC\nSMP \"<k><k>\"\n"},
      // a call inside a statement keeps the statement open
      {"@Z()0@\r\nA := Z() + 1;", "MAC\nSMP \"A := 0 + 1\"\n"},
      // Calls nested in an argument or a body: the outer call is read first,
      // its expansion is scanned from its first character, and the calls in it
      // expand in their turn, whatever macro they name.
      // M(M(1)) -> [M(1)] -> [[1]]
      {"@M(x)[x]@\r\nM(M(1));", "MAC\nSMP \"[[1]]\"\n"},
      // SUM(SUM(1,2),3) -> (SUM(1,2)+3) -> ((1+2)+3)
      {"@SUM(a,b)(a+b)@\r\nSUM(SUM(1,2),3);", "MAC\nSMP \"((1+2)+3)\"\n"},
      // Q(1) -> P(P(1)) -> (P(1)) -> ((1))
      {"@P(x)(x)@\r\n@Q(a)P(P(a))@\r\nQ(1);", "MAC\nMAC\nSMP \"((1))\"\n"},
      // B(A(1)) -> A(A(1)) -> <A(1)> -> <<1>>
      {"@A(x)<x>@\r\n@B(x)A(x)@\r\nB(A(1));", "MAC\nMAC\nSMP \"<<1>>\"\n"},
      // a call that begins inside an expansion and ends after it: A() -> B( ,
      // then B(1) -> <1>
      {"@A()B(@\r\n@B(x)<x>@\r\nA()1);", "MAC\nMAC\nSMP \"<1>\"\n"},
      // after its expansion it is expanded again
      {"@M(x)[x]@\r\nM(1) M(2);", "MAC\nSMP \"[1] [2]\"\n"},
      {"@M(x)[x]@\r\n@N(y)M(y)@\r\nN(1) M(2) N(3);", "MAC\nMAC\nSMP \"[1] [2] [3]\"\n"},
      // names found exactly, whatever their order and prefixes
      {"@AB(x)<x>@\r\n@A(x)(x)@\r\n@ab(x)x!@\r\nA(1) AB(2) ab(3) Ab(4);",
       "MAC\nMAC\nMAC\nSMP \"(1) <2> 3! Ab(4)\"\n"},
      // parameters by name: the first of two of one name takes the reference
      {"@D(p,p)p@\r\nD(1,2);", "MAC\nSMP \"1\"\n"},
  };
  for (const Case& c : cases) {
    Result r = Scan(c.text);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.tree, c.tree) << c.text;
    EXPECT_EQ(r.log, std::vector<std::string>{}) << c.text;
  }
}

// Every line number after an expansion, and laq, are those of the written
// text: a stray "\;" (a closer without a block) is refused on its written
// line, and laq counts the written text's line feeds.
TEST(WyxMacros, LineNumbersStayThoseOfTheWrittenText) {
  struct Case {
    std::string text;
    std::int32_t line, laq;
  };
  const Case cases[] = {
      // bodies of two line feeds called three times; "\;" on line 7 of 6 line feeds
      {"@L(x)x\r\nx\r\nx@\r\nL(1);\r\nL(2);\r\nL(3);\r\n\\;", 7, 6},
      // an argument spanning lines, used twice: «a⏎b;a⏎b;» is inserted for the
      // written «M(a⏎b)», whose one line feed counts once; "\;" on line 4 of 3
      {"@M(x)x;x;@\r\nM(a\r\nb)\r\n\\;", 4, 3},
      // the same argument not used: its line feed still counts
      {"@M(x)y;@\r\nM(a\r\nb)\r\n\\;", 4, 3},
      // a redefined macro: the second body's line feeds are the ones inserted
      {"@M()a\r\nb\r\nc;@\r\n@M()d\r\ne;@\r\nM();\r\n\\;", 7, 6},
      // nested calls: N(M(1⏎2)) inserts «M(1⏎2);M(1⏎2);», then each M more
      {"@M(x)[x\r\n]@\r\n@N(y)y;y;@\r\nN(M(1\r\n2))\r\n\\;", 6, 5},
      // a call that begins inside an expansion and ends in written text two
      // lines on: its written line feeds count, the inserted ones do not
      {"@A()B(@\r\n@B(x)<x\r\n>@\r\nA()1\r\n\r\n);\r\n\\;", 7, 6},
      // a call whose argument spans two expansions and written text: B(x is
      // inserted, its ")" written; B's line feed is inserted text
      {"@A()B(x@\r\n@B(x)<x>\r\n@\r\nA())\r\n\\;", 5, 4},
      // a line feed right after an expansion (no CR between) is written text
      {"@M()a;@\nM()\n\\;", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result r = Scan(c.text);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0], "[M] " + std::to_string(c.line) + ":\\;");
    EXPECT_EQ(r.laq, c.laq);
  }
}

TEST(WyxMacros, RefusedDefinitionsAndCalls) {
  struct Case {
    std::string text;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"@M( a)x@", {"[M] 1:@M( a)", E("Error: параметр макроса [ a] не является ID"_w),
                    "[M] 1:@M( a)x", E("ERROR: некорректный заголовок макроса ..."_w)}},
      {"@1M(a)x@", {"[M] 1:@1M(", E("Error: имя макроса [1M] не является ID"_w),
                    "[M] 1:@1M(a", E("ERROR: некорректный заголовок макроса ..."_w)}},
      {"A := 1\r\n@M(a)x@", {"[M] 2:@M(", E("Error: имя макроса [A := 1  @M] не является ID"_w),
                             "[M] 2:@M(a", E("ERROR: некорректный заголовок макроса ..."_w)}},
      {"@M(a)x", {"[M] 1:@M(a)x", E("ERROR: макрос не закрыт ..."_w)}},
      {"@M)", {"[M] 1:@M)", E("ERROR: некорректный заголовок макроса ..."_w)}},
      {"@INCLUDE(Lib)@", {"[M] 1:@INCLUDE(Lib)", E("Error: макрос include нельзя использовать вне проекта"_w),
                          "[M] 1:@INCLUDE(Lib)@", E("ERROR: некорректный заголовок макроса ..."_w)}},
      {"@M(a)a@\r\nM(1,2);", {"[M] 2:M(", E("ERROR: лишний фактический параметр макроса M"_w)}},
      {"@M(a)a@\r\nM(1", {"[M] 2:M(1", E("ERROR: макрос не закрыт ..."_w)}},
      // a call the text ends in: reported on its last line, the quote on its own
      {"@M(a)a@\r\nM(1\r\n2", {"[M] 3:2", E("ERROR: макрос не закрыт ..."_w)}},
      {"@M(x)x@\r\nM(a\r\n\"abc);", {"[M] 3:\"abc);", E("ERROR: незакрытая строка (начало на строчке 3) ..."_w)}},
      {"@M(x,y)x@\r\nM(a\r\nb, \"c\r\nd);", {"[M] 4:d);", E("ERROR: незакрытая строка (начало на строчке 3) ..."_w)}},
      // a call begun in an expansion whose own call spanned a line
      {"@A(x)B(@\r\n@B(x)<x>@\r\nA(\r\n)1\r\n\"c);", {"[M] 5:\"c);", E("ERROR: незакрытая строка (начало на строчке 5) ..."_w)}},
      // R() -> R( , and R(1) gives R an argument it has no parameter for
      {"@R()R(@\r\nR()1);", {"[M] 2:R(", E("ERROR: лишний фактический параметр макроса R"_w)}},
  };
  for (const Case& c : cases) {
    Result r = Scan(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.log, c.log) << c.text;
  }
}

// A macro of many parameters: each reference finds its own argument.
TEST(WyxMacros, ManyParameters) {
  const int n = 3000;
  std::string params, args, body, want;
  for (int k = 0; k < n; ++k) {
    params += (k ? ",p" : "p") + std::to_string(k);
    args += (k ? ",a" : "a") + std::to_string(k);
  }
  for (int k = n - 1; k >= 0; k -= 7) {
    body += " p" + std::to_string(k);
    want += " a" + std::to_string(k);
  }
  Result r = Scan("@M(" + params + ")" + body + "@\r\nM(" + args + ");M();");
  EXPECT_TRUE(r.ok);
  // the second call gives no arguments: the first call's are not reused
  EXPECT_EQ(r.tree, "MAC\nSMP \"" + want.substr(1) + "\"\n");
  EXPECT_EQ(r.log, std::vector<std::string>{});
}

// Every expansion pays the load's budget one unit, one per line item of the
// body and one per byte inserted: a call that inserts nothing is not free. A
// text whose calls cost exactly what the budget holds loads; one unit less
// refuses the last call.
TEST(WyxMacros, EveryExpansionPaysTheBudget) {
  struct Case {
    std::string text;
    std::int64_t cost;  // of the whole text's expansions
  };
  const Case cases[] = {
      // items "x ", a, " y"; the call inserts "x ab y"
      {"@M(a)x a y@\r\nM(ab);M(ab);M(ab);", 3 * (1 + 3 + 6)},
      // a body of references to an empty parameter inserts nothing
      {"@M(p)p p p p@\r\nM();M();", 2 * (1 + 7 + 3)},
      {"@E()@\r\nE();E();E();E();", 4 * 1},
      // a call inside an expansion pays in its turn
      {"@A()x@\r\n@B()A() A()@\r\nB();", (1 + 1 + 7) + 2 * (1 + 1 + 1)},
      // so does a call in an argument: M(M(1)) inserts [M(1)], then [1]
      {"@M(x)[x]@\r\nM(M(1));", (1 + 3 + 6) + (1 + 3 + 3)},
      // and a call that begins inside an expansion and ends after it: A()
      // inserts B( , then B(1) inserts <1>
      {"@A()B(@\r\n@B(x)<x>@\r\nA()1);", (1 + 1 + 2) + (1 + 3 + 3)},
  };
  for (const Case& c : cases) {
    for (const std::int64_t budget : {c.cost, c.cost - 1}) {
      SCOPED_TRACE(c.text + " " + std::to_string(budget));
      TWyxDiag diag;
      QYFRE* m = NewQYFRE("M", "");
      int err;
      ASSERT_TRUE(SetTextFRE(m, c.text, err));
      m->exb = budget;
      EXPECT_EQ(ScanWyx(m), budget == c.cost);
      EXPECT_EQ(m->exb, budget - c.cost);
      EXPECT_EQ(diag.lines.empty(), budget == c.cost);
      if (!diag.lines.empty()) {
        EXPECT_EQ(diag.lines.back(), E("ERROR: слишком много раскрытий макросов ..."_w));
      }
      DoneQYFRE(m);
    }
  }
}

// A text of 16,384 bytes may spend 524,288 + 8 x 16,384 = 655,360 units: one
// call of M, whose body is 390 references to its parameter, with an argument
// of 1,650 bytes costs 1 + 390 + 643,500 = 643,891, and one call of Z (a body
// of one reference) with an argument of r bytes 1 + 1 + r. With r = 11,467 the
// text spends its budget exactly and loads; one byte more is refused. (Both
// texts are padded with blanks to the same length.)
TEST(WyxMacros, TheBudgetGrowsEightUnitsAByte) {
  for (const std::size_t r : {std::size_t{11467}, std::size_t{11468}}) {
    SCOPED_TRACE(r);
    std::string text = "@M(a)" + std::string(390 * 2, '\0') + "@\r\n@Z(a)a@\r\nM(" + std::string(1650, '1') + ");Z(" +
                       std::string(r, '2') + ");";
    for (std::size_t k = 0; k < 390; ++k) text.replace(5 + 2 * k, 2, "a\xB6");  // joined references
    ASSERT_LE(text.size(), 16384u);
    text.resize(16384, ' ');
    TWyxDiag diag;
    QYFRE* m = NewQYFRE("M", "");
    int err;
    ASSERT_TRUE(SetTextFRE(m, text, err));
    EXPECT_EQ(ScanWyx(m), r == 11467);
    EXPECT_EQ(m->exb, r == 11467 ? 0 : -1);
    DoneQYFRE(m);
  }
}

// The text grows into a buffer that at least doubles: 250 calls that each
// insert 1,003 bytes for 5 grow a text of 2,260 bytes to 251,760, moving it
// three times: to 64 KB (the first multiple of 64 KB above twice 2,260), to
// 192 KB (above twice 64 KB) and to 448 KB (above twice 192 KB). Grown to the
// next multiple of 64 KB each time, it would move four times.
TEST(WyxMacros, TheTextMovesAFewTimesAsItGrows) {
  std::string text = "@B(x)" + std::string(1000, 'y') + " x@\r\n";
  for (int k = 0; k < 250; ++k) text += "B(1);";
  ASSERT_EQ(text.size(), 2260u);
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  int err;
  ASSERT_TRUE(SetTextFRE(m, text, err));
  ASSERT_TRUE(ScanWyx(m)) << (diag.lines.empty() ? "" : diag.lines.back());
  EXPECT_EQ(m->ztx, 2260 + 250 * (1003 - 5));
  EXPECT_EQ(m->txm, 3);
  EXPECT_EQ(m->zbx, 448 * 1024);
  DoneQYFRE(m);
}

// What the scan builds from inserted text is paid too. A body of 1,000
// references to its parameter, each followed by a blank, called with s
// statements «x;», inserts 1,000 (2s + 1) bytes; its statements fill about 45
// bytes a byte inserted, where a unit paid covers 16. With 100 statements the
// text (2,212 bytes) pays 203,001 units of its 541,984 for the text and about
// 75,000 for the blocks, and loads; with 200 (2,412 bytes) the text takes
// 403,002 of 543,584 and its blocks spend the rest: the load is refused.
// Either way the module holds no more than the text's free bytes and 16 bytes
// for each unit of its budget (and the block that spent it).
TEST(WyxMacros, WhatInsertedTextBuildsIsPaid) {
  for (const int statements : {100, 200}) {
    SCOPED_TRACE(statements);
    const std::string text =
        "@M(a)" + expshapes::Repeat("a ", 1000) + "@\r\nM(" + expshapes::Repeat("x;", statements) + ");";
    TWyxDiag diag;
    QYFRE* m = NewQYFRE("M", "");
    int err;
    ASSERT_TRUE(SetTextFRE(m, text, err));
    const std::int64_t bound = m->nbq + FreeBuilt(static_cast<std::int64_t>(text.size())) +
                               kWyxUnitBytes * ExpandBudget(static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(ScanWyx(m), statements == 100);
    EXPECT_EQ(diag.lines.empty(), statements == 100);
    if (!diag.lines.empty()) {
      EXPECT_EQ(diag.lines.back(), E("ERROR: слишком много раскрытий макросов ..."_w));
    }
    EXPECT_GT(m->nbq, FreeBuilt(static_cast<std::int64_t>(text.size())));  // blocks were paid
    EXPECT_LE(m->nbq, bound + static_cast<std::int64_t>(kNodeBlockSize));
    DoneQYFRE(m);
  }
}

// A macro that calls itself, or two that call each other, expand without end:
// each expansion pays the budget, so the scan stops when it is spent, in time
// in proportion to the budget (the text grows by at most what it pays).
TEST(WyxMacros, EndlessExpansionsStopAtTheBudget) {
  for (const std::string text : {"@R()R()@\r\nR();", "@R()R()R()@\r\nR();", "@M(x)[M(x)]@\r\nM(1);",
                                 "@A()B()@\r\n@B()A()@\r\nA();", "@A(x)B(x)@\r\n@B(x)<A(x)>@\r\nA(1);"}) {
    SCOPED_TRACE(text);
    TWyxDiag diag;
    QYFRE* m = NewQYFRE("M", "");
    int err;
    ASSERT_TRUE(SetTextFRE(m, text, err));
    EXPECT_FALSE(ScanWyx(m));
    EXPECT_TRUE(InSet(m->frc, frcBADS));
    EXPECT_LT(m->exb, 0);  // stopped by the budget, not by anything else
    ASSERT_EQ(diag.lines.size(), 2u);
    const auto line = 1 + std::count(text.begin(), text.end(), '\n');  // of the first call
    EXPECT_EQ(diag.lines[0].substr(0, 6), "[M] " + std::to_string(line) + ":");
    EXPECT_EQ(diag.lines[1], E("ERROR: слишком много раскрытий макросов ..."_w));
    DoneQYFRE(m);
  }
}

// A body of many references to a parameter, called with nothing, inserts
// nothing: each call still pays for the references it walks, so the calls
// stop at the budget.
TEST(WyxMacros, EmptyCallsOfALongBodyAreRefused) {
  std::string text = "@M(p)";
  for (int k = 0; k < 20000; ++k) text += "p\xB6";  // references only: 0xB6 joins them
  text += "@\r\n";
  for (int k = 0; k < 100; ++k) text += "M();";
  Result r = Scan(text);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back(), E("ERROR: слишком много раскрытий макросов ..."_w));
}

// A call costs its own length, not that of the text after it. A grid of 4,000
// columns made by a macro of about 90 bytes, each call with its own arguments,
// gives the tree of the same text with every call written out by hand; and
// 300 KB of short calls load and give every statement.
TEST(WyxMacros, ManyCallsLoad) {
  const std::string body = "    + Columns<TColumn>;\r\n      Name=\"n\";\r\n      Width=w;\r\n      Visible=T;\r\n    \\;\r\n";
  const std::string head = "\x92#F<TWForm> ! *;\r\n", end = "\\;\r\n";
  std::string text = "@Col(n,w)" + body + "@\r\n" + head, written = head;
  for (int k = 0; k < 4000; ++k) {
    const std::string n = "C" + std::to_string(k), w = std::to_string(k % 97);
    text += "  Col(" + n + "," + w + ")\r\n";
    std::string col = body;
    col.replace(col.find("Name=\"n"), 7, "Name=\"" + n);
    col.replace(col.find("Width=w"), 7, "Width=" + w);
    written += "  " + col + "\r\n";
  }
  Result r = Scan(text + end);
  ASSERT_TRUE(r.ok) << (r.log.empty() ? "" : r.log.back());
  EXPECT_EQ(r.tree, "MAC\n" + Scan(written + end).tree);
  EXPECT_NE(r.tree.find("SMP \"Name=\\x22C3999\\x22\""), std::string::npos);

  std::string calls = "@Z(x)x+1@\r\n", tree = "MAC\n";
  for (int k = 0; calls.size() < 300 * 1024; ++k) {
    calls += "A:=Z(" + std::to_string(k) + ");\r\n";
    tree += "SMP \"A:=" + std::to_string(k) + "+1\"\n";
  }
  r = Scan(calls);
  ASSERT_TRUE(r.ok) << (r.log.empty() ? "" : r.log.back());
  EXPECT_EQ(r.tree, tree);
}

// A macro's name is a short string: one of ShortStr::kMax letters names a
// macro that is called by it; one letter more is no name.
TEST(WyxMacros, NameUpToAShortString) {
  for (const std::size_t len : {ShortStr::kMax, ShortStr::kMax + 1}) {
    SCOPED_TRACE(len);
    const std::string name(len, 'M');
    const Result r = Scan("@" + name + "(x)[x]@\r\n" + name + "(1);");
    EXPECT_EQ(r.ok, len <= ShortStr::kMax);
    if (r.ok) {
      EXPECT_EQ(r.tree, "MAC\nSMP \"[1]\"\n");
      continue;
    }
    const std::string refused = E("Error: имя макроса ["_w + name.substr(0, ShortStr::kMax) + "] не является ID"_w);
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), refused), r.log.end());
  }
}

TEST(WyxMacros, OversizedExpansionIsRefusedBeforeItIsMade) {
  // One call whose body repeats a 16 KB argument 2000 times inside quotes
  // would make 32 MB: the refusal comes once the limit is reached, without
  // first making the whole text.
  std::string body;
  for (int k = 0; k < 2000; ++k) body += "x ";
  const std::string text = "@M(x)\"" + body + "\"@\r\nM(" + std::string(16384, 'y') + ");";
  Result r = Scan(text);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back(), E("ERROR: текст модуля после раскрытия макроса больше 16 МБ ..."_w));
}

// An expansion may grow the text to exactly the largest a module's text may
// be; one byte more is refused with the scanner's text.
TEST(WyxMacros, ExpansionFillsTheTextToTheLimit) {
  const std::string head = "@M(x)x x@\r\nM(abc);";  // the call's 6 bytes become 7
  for (const std::int64_t grown : {std::int64_t{kWyxTextMax}, std::int64_t{kWyxTextMax} + 1}) {
    SCOPED_TRACE(grown);
    const Result r = Scan(head + std::string(static_cast<std::size_t>(grown) - head.size() - 1, ' '));
    EXPECT_EQ(r.ok, grown <= kWyxTextMax);
    if (grown <= kWyxTextMax) {
      EXPECT_EQ(r.tree, "MAC\nSMP \"abc abc\"\n");
      continue;
    }
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), E("ERROR: текст модуля после раскрытия макроса больше 16 МБ ..."_w));
  }
}

TEST(WyxMacros, GrowingTextKeepsEveryBody) {
  // Many statements before the calls, then calls whose expansions pass the
  // buffer's capacity: the text moves, and every body must still read right.
  std::string text = "@Big(x)";
  text += std::string(1000, 'y') + " x@\r\n";
  for (int k = 0; k < 50; ++k) text += "Stmt" + std::to_string(k) + " := 1;\r\n+ Blk" + std::to_string(k) + ";\r\n";
  for (int k = 0; k < 40; ++k) text += "Big(" + std::to_string(k) + ");\r\n";
  for (int k = 0; k < 50; ++k) text += "\\;";
  TWyxDiag diag;
  for (bool take : {false, true}) {  // the text copied in, or its string taken over
    SCOPED_TRACE(take);
    QYFRE* m = NewQYFRE("M", "");
    int err;
    ASSERT_TRUE(take ? TakeTextFRE(m, std::string(text), err) : SetTextFRE(m, text, err));
    const char* before = m->tex;
    ASSERT_TRUE(ScanWyx(m)) << (diag.lines.empty() ? "" : diag.lines.back());
    EXPECT_NE(m->tex, before);  // the text was moved at least once
    EXPECT_GT(m->zbx, m->ztx);
    EXPECT_EQ(CheckTree(m), "");
    const std::string dump = DumpTree(m);
    EXPECT_NE(dump.find("SMP \"Stmt0 := 1\""), std::string::npos);
    EXPECT_NE(dump.find("WTH \"Blk49\""), std::string::npos);
    EXPECT_NE(dump.find(std::string(1000, 'y') + " 39\""), std::string::npos);
    DoneQYFRE(m);
  }
}

namespace fs = std::filesystem;

class WyxInclude : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("wyxinc-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Wyx");
    prg_ = NewProgram("P", {root_.string() + "/"}, 0);
  }
  void TearDown() override {
    DoneProgram(prg_);
    fs::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "Wyx" / (name + ".wyx"), std::ios::binary) << text;
  }
  QYFRE* Module(const std::string& name, const std::string& text) {
    QYUSM* e;
    QYFRE* m = NewPrgQYFRE(prg_, name, e);
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    return m;
  }
  fs::path root_;
  QYPRG* prg_;
};

TEST_F(WyxInclude, MacroModuleIsLoadedOncePerProgram) {
  Write("LIB", "@Sq(x)x*x@\r\n@Hi()\"hello\"@\r\n");
  TWyxDiag diag;
  QYFRE* a = Module("A", "@include(Lib)@\r\nR := Sq(3);");
  QYFRE* b = Module("B", "@INCLUDE(lib)@\r\nS := Sq(4) + Hi();");
  ASSERT_TRUE(ScanWyx(a)) << (diag.lines.empty() ? "" : diag.lines.back());
  ASSERT_TRUE(ScanWyx(b));
  EXPECT_EQ(DumpTree(a), "MAC\nSMP \"R := 3*3\"\n");
  EXPECT_EQ(DumpTree(b), "MAC\nSMP \"S := 4*4 + \\x22hello\\x22\"\n");
  ASSERT_NE(prg_->muc.fir, nullptr);
  EXPECT_EQ(prg_->muc.fir, prg_->muc.lst);  // one entry, one load
  QYFRE* lib = prg_->muc.fir->sre;
  EXPECT_EQ(PView(a->umc.fir->namO), PView(lib->namO));
  EXPECT_EQ(FindMacRec(a, BslStr(a, "include")), nullptr);  // the INCLUDE record goes
  // The copies live in the modules that use them: the library may go first.
  DoneQYFRE(lib);
  prg_->muc.fir = prg_->muc.lst = nullptr;
  QYFRE* c = Module("C", "@Sq(x)x@\r\nT := Sq(1);");
  EXPECT_TRUE(ScanWyx(c));
  EXPECT_EQ(DumpTree(c), "MAC\nSMP \"T := 1\"\n");
}

TEST_F(WyxInclude, MacroModuleIncludingItself) {
  Write("SELFM", "@INCLUDE(SelfM)@\r\n@A(x)<x>@\r\n");
  TWyxDiag diag;
  QYFRE* a = Module("A", "@INCLUDE(SelfM)@\r\nA(1);");
  ASSERT_TRUE(ScanWyx(a));
  EXPECT_EQ(DumpTree(a), "MAC\nSMP \"<1>\"\n");
}

TEST_F(WyxInclude, MissingOrBrokenMacroModules) {
  Write("BAD", "@X(a)a");
  TWyxDiag diag;
  QYFRE* a = Module("A", "@INCLUDE(None)@");
  EXPECT_FALSE(ScanWyx(a));
  EXPECT_EQ(prg_->aer, "          \r\n" + std::string("Не найден исходник модуля [NONE] с макросами"_w));
  QYFRE* b = Module("B", "@INCLUDE(Bad)@");
  EXPECT_FALSE(ScanWyx(b));
  const std::string path = root_.string() + "/Wyx\\BAD.wyx";
  EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                      E("ERROR: ошибки сканирования текста модуля макросов ["_w + path + "]")),
            diag.lines.end());
  EXPECT_TRUE(InSet(b->frc, frcBADS));
}

}  // namespace
