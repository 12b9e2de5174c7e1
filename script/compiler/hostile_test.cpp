// Settings texts built to hurt: a user's settings file is outside input, and
// each shape here once crashed the load or made it hang. Each must load, or be
// refused with the system's text, and the module must then be released.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/fostest.h"
#include "script/core/scanopr.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/expshapes.h"
#include "script/core/testkit/treedump.h"

namespace {

const std::string kEnd = "\\;\r\n";

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += piece;
  return out;
}

// Nested with-blocks P0 .. P(depth-1), the innermost holding body.
std::string Nested(int depth, const std::string& body, const std::string& cls = "TWPanel") {
  std::string text;
  for (int k = 0; k < depth; ++k) text += "+ P" + std::to_string(k) + "<" + (k + 1 < depth ? "TWPanel" : cls) + ">;\r\n";
  return text + body + Repeat(kEnd, depth);
}

// The whole load as a window does it: scan, parse, the settings type named
// compiled, the module released. The log keeps every stage's lines; the tree
// is checked unless asked not to.
struct Load {
  enum Tree { kChecked, kUnchecked };
  explicit Load(const std::string& text, std::string_view type = "", Tree check = kChecked) {
    QYFRE* m = NewQYFRE("SETTS", "");
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    scanned = ScanWyx(m);
    if (scanned) {
      QYUSM ctx{};
      ParsWyx(m, &ctx);
      refused = InSet(m->frc, frcBADS);
    }
    if (scanned && !refused) {
      RegisterFixture(m);
      for (QYOPR* n = m->fir; n; n = n->nxtO)
        if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typFOS) && PView(As<QYTYP>(n)->nam) == type)
          CompileFosTYP(As<QYTYP>(n));
      refused = InSet(m->frc, frcBADS);  // the compile pays the same budget
    }
    if (check == kChecked) tree = CheckTree(m);
    DoneQYFRE(m);
  }
  bool Logged(const std::string& text) const {
    return std::any_of(diag.lines.begin(), diag.lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::string Log() const { return ::testing::PrintToString(diag.lines); }

  TWyxDiag diag;
  bool scanned = false, refused = false;
  std::string tree;
};

const std::string kParseTooDeep = "POperWyx. [SETTS] слишком глубокая вложенность"_w;

// «+ a,a,…;» splits into one block per name: the levels it adds count against
// the nesting limit, so a header of many names is refused, not nested.
TEST(HostileSettings, HeaderOfManyNames) {
  for (const int names : {100, 30000}) {
    SCOPED_TRACE(names);
    const Load l("p @;\r\n+ " + Repeat("a,", names - 1) + "a;\r\n  x=1;\r\n" + kEnd + kEnd);
    EXPECT_TRUE(l.scanned);
    EXPECT_EQ(l.tree, "");
    EXPECT_EQ(l.Logged(kParseTooDeep), names > kWyxMaxNest) << l.Log();
  }
}

// The parse walk's own bound: a header of names nested inside blocks is
// split while the levels fit under kWyxMaxNest + 1 with the header's own.
TEST(HostileSettings, HeaderAtTheNestingLimit) {
  const int blocks = kWyxMaxNest - 10;
  int largest = 0;
  for (int names = 8; names <= 14; ++names) {
    const Load l("p @;\r\n" + Repeat("+ W;\r\n", blocks) + "+ " + Repeat("a,", names - 1) + "a;\r\n  x=1;\r\n" +
                 Repeat(kEnd, blocks + 2));
    EXPECT_TRUE(l.scanned);
    EXPECT_EQ(l.tree, "");
    if (!l.Logged(kParseTooDeep)) largest = names;
  }
  // the procedure, the blocks and the header's block take blocks + 2 levels,
  // the statements below them one more: each further name one more again
  EXPECT_EQ(largest, kWyxMaxNest + 1 - (blocks + 2));
}

// The deepest text the scanner accepts is parsed whole: the parse counts its
// levels against the same limit.
TEST(HostileSettings, TheDeepestScannedTextParses) {
  int parsed = 0;
  for (int depth = kWyxMaxNest - 3; depth <= kWyxMaxNest + 1; ++depth) {
    const Load l(FosHead("F") + Nested(depth, "Left=1;\r\n") + kEnd);
    if (!l.scanned) continue;
    EXPECT_FALSE(l.Logged(kParseTooDeep)) << depth;
    parsed = depth;
  }
  EXPECT_EQ(parsed, kWyxMaxNest - 1);
}

// Nested braced member lists lengthen the statement at each level: the list
// ends at the statement limit, before any deeper one is read.
TEST(HostileSettings, NestedBracedLists) {
  const int depth = 15000;
  const std::string text = FosHead("F") + "  " + Repeat("G.{", depth) + "x" + std::string(depth, '}') + ";\r\n" + kEnd;
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("SETTS", "");
  int err;
  ASSERT_TRUE(SetTextFRE(m, text, err));
  EXPECT_FALSE(ScanWyx(m));
  ASSERT_FALSE(diag.lines.empty());
  EXPECT_TRUE(std::any_of(diag.lines.begin(), diag.lines.end(), [](const std::string& l) {
    return l.find("ERROR: слишком длинный оператор ["_w) != std::string::npos;
  })) << ::testing::PrintToString(diag.lines);
  DoneQYFRE(m);
}

// Settings types whose innermost block is of the previous type: one nesting
// count serves all of them, so the chain stops at the limit with a warning.
TEST(HostileSettings, SettingsTypesNestedInEachOther) {
  std::string text;
  for (int k = 0; k < 7; ++k)
    text += FosHead("T" + std::to_string(k)) + Nested(200, "Left=1;\r\n", k ? "T" + std::to_string(k - 1) : "TWPanel") + kEnd;
  const Load l(text, "T6");
  EXPECT_TRUE(l.scanned);
  EXPECT_TRUE(l.Logged("Вложенность больше "_w + std::to_string(kFosMaxNesting))) << l.Log();
  EXPECT_EQ(l.tree, "");
}

// Defines and text macros named by property lines: all the expansions of a
// load are paid from one budget that grows with the text, so a short text can
// no longer build millions of value elements. A text within it loads; past it
// the scan or the parse refuses the load with the scanner's report.
TEST(HostileSettings, ExpansionsSpendOneBudgetPerLoad) {
  const std::string tooMany = "ERROR: слишком много раскрытий макросов ..."_w;
  const struct {
    const char* what;
    std::string text;
    bool scanned, refused;
  } rows[] = {
      {"a long define, a few lines", expshapes::DefineOnEveryLine(1200), true, false},
      // about 50 uses build 7.5 MB of value elements, past what the budget pays for
      {"a long define on every line", expshapes::DefineOnEveryLine(2048), true, true},
      {"three chained defines, one line", expshapes::ChainedDefines(1), true, true},
      {"chained text macros", expshapes::ChainedMacros(1400), false, false},
      {"a long define on more lines", expshapes::DefineOnEveryLine(4096), true, true},
      {"empty calls of a body of references", expshapes::EmptyCalls(64 * 1024), false, false},
      // realistic texts load
      {"a column macro called 1,000 times", expshapes::ColumnMacro(14 * 1024), true, false},
      {"a column macro of 210 bytes called about 3,000 times", expshapes::WideColumnMacro(84 * 1024), true, false},
      // what nested macros build is covered by what their expansions pay
      {"2,000 grids of three columns by nested macros", expshapes::GridMacro(2000), true, false},
      {"a procedure macro of 1.5 KB called 50 times", expshapes::ProcedureMacro(50), true, false},
      {"a hint define on 1,000 buttons", expshapes::HintDefine(45 * 1024), true, false},
      // shapes once slow load
      {"a macro of many parameters", expshapes::ManyParameters(64 * 1024), true, false},
      {"many macros, a name that is none", expshapes::ManyMacros(64 * 1024), true, false},
      {"the last of many parameters", expshapes::LastParameter(32 * 1024), true, false},
      {"defines of one name above the one expanded", expshapes::SameNamedDefines(64 * 1024), true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const Load l(r.text, "F");
    EXPECT_EQ(l.scanned, r.scanned) << l.Log();
    EXPECT_EQ(l.refused, r.refused);
    EXPECT_EQ(l.Logged(tooMany), !r.scanned || r.refused) << l.Log();
    EXPECT_EQ(l.tree, "");
  }
}

// What the settings compile builds pays the load's budget too: a text that
// scanned and parsed within it, compiled with nothing free and nothing left,
// stops at the statement after the compile's first paid block (its newest
// block taken as full) with the scanner's report and is refused, also when
// that block was taken for its last statement; with its free share it
// compiles without a word.
TEST(HostileSettings, TheCompileStopsWhereTheBudgetEnds) {
  const std::string tooMany = "ERROR: слишком много раскрытий макросов ..."_w;
  for (const std::string& text : {expshapes::GridMacro(300), std::string("\x92#F<TWForm> ! *;\r\n  Left=1;\r\n\\;\r\n")}) {
    for (const bool spent : {false, true}) {
      SCOPED_TRACE(text.size());
      SCOPED_TRACE(spent);
      TWyxDiag diag;
      QYFRE* m = NewQYFRE("SETTS", "");
      int err;
      ASSERT_TRUE(SetTextFRE(m, text, err));
      ASSERT_TRUE(ScanWyx(m));
      QYUSM ctx{};
      ParsWyx(m, &ctx);
      ASSERT_FALSE(InSet(m->frc, frcBADS));
      RegisterFixture(m);
      if (spent) {
        m->nbf = m->nbq;
        m->exb = 0;
        m->pnd = kNodePayload;
      }
      for (QYOPR* n = m->fir; n; n = n->nxtO)
        if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typFOS)) CompileFosTYP(As<QYTYP>(n));
      EXPECT_EQ(InSet(m->frc, frcBADS), spent);
      EXPECT_EQ(std::count(diag.lines.begin(), diag.lines.end(), "   " + tooMany), spent ? 1 : 0);
      EXPECT_GT(m->exb, -2 * 4096);  // within a block or two of where it ended
      DoneQYFRE(m);
    }
  }
}

// The largest ordinary text the map names: 2 MB of column-macro calls load
// whole (about 150,000 columns), scanned, parsed and compiled within the budget.
// What it asserts is the load alone: checking its large, ordinary tree took
// about a third of the suite's time.
TEST(HostileSettings, TwoMegabytesOfColumnMacroCallsLoad) {
  const Load l(expshapes::ColumnMacro(2 << 20), "F", Load::kUnchecked);
  EXPECT_TRUE(l.scanned) << l.Log();
  EXPECT_FALSE(l.refused) << l.Log();
}

// An exit statement's value, the items of a jump's value group, the initial
// values of a declaration and the text of a record's «G text.» line become
// assignments and statements made from pieces of its body; a body of the
// statement's own (a comment or a brace pair cut out of it) goes with it, so
// they take copies (a fuzzer's finds).
TEST(HostileSettings, PiecesOfAnOwnBody) {
  TWyxDiag diag;
  for (const std::string text : {"P @;\r\n={c}1\\;", "P @;\r\n={c=1}1\\;", "P @;\r\n={c=}1\\;", "-E O=d{};",
                                 "-E O'P=d,Q=e,R{};", "P @;\r\n-I O=1{c}\\;", "\x92#R ! ;\r\nG {}f(1).\r\n\\;",
                                 "\x92#R ! ;\r\nG {}.\r\n\\;", "\x92R !N{}\\;", "\x92S!!\xA0{}\\;",
                                 "P @;\r\n^L{};\\;", "P @; k ?? 1 -x{}>0-> a; \\\\\\;"}) {
    SCOPED_TRACE(text);
    QYFRE* m = NewQYFRE("FUZZ", "");
    int err;
    ASSERT_TRUE(SetTextFRE(m, text, err));
    if (ScanWyx(m)) {
      QYUSM ctx{};
      ParsWyx(m, &ctx);
    }
    EXPECT_EQ(CheckTree(m), "") << DumpTree(m);
    DoneQYFRE(m);
  }
}

}  // namespace
