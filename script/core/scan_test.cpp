// The structural scanner: a golden table (text in, tree dump and log out) over
// the language's own examples, settings journals with hostile strings and the
// input limits; every tree must also pass the invariant checker.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/shortstr.h"
#include "script/core/macros.h"
#include "script/core/names.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

struct Scanned {
  bool ok;
  std::string tree;
  std::vector<std::string> log;
  std::uint32_t frc;
  std::string cmm;
  std::vector<std::string> boxes;
};

Scanned Scan(std::string_view text, std::string_view name = "MAIN") {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE(name, "");
  int err;
  EXPECT_TRUE(SetTextFRE(m, text, err));
  Scanned r;
  r.ok = ScanWyx(m);
  r.tree = DumpTree(m);
  EXPECT_EQ(CheckTree(m, {.strictLevels = true}), "") << text;
  r.frc = m->frc;
  r.cmm = std::string(PView(m->cmm));
  DoneQYFRE(m);
  r.log = diag.lines;
  for (const auto& b : diag.Boxes()) r.boxes.push_back(b.text + "|" + b.caption);
  return r;
}

struct Golden {
  std::string text;
  bool ok;
  std::string tree;
  std::vector<std::string> log;
};

void Check(const Golden& g) {
  const Scanned r = Scan(g.text);
  EXPECT_EQ(r.ok, g.ok) << g.text;
  EXPECT_EQ(r.tree, g.tree) << g.text;
  EXPECT_EQ(r.log, g.log) << g.text;
}

TEST(WyxScan, GoldenTable) {
  const std::string L = "[MAIN] 1:";
  const Golden cases[] = {
      {"", true, "", {}},
      {"\xFF\xFE\x41\x00", false, "", {"[MAIN] 1:\xFF", "   " + std::string("текст в UNICODE не обрабатывается"_w)}},
      {"\xEF\xBB\xBFx;", false, "", {"[MAIN] 1:\xEF", "   " + std::string("текст в UTF-8 не обрабатывается"_w)}},
      {"\xEF\xBB\xBF", false, "", {"[MAIN] 1:\xEF", "   " + std::string("текст в UTF-8 не обрабатывается"_w)}},
      {"x := 1;\r\n// note\r\ny := 2;", true, "SMP \"x := 1\"\nSMP \"y := 2\"\n", {}},
      {"x :=\r\n// 1\r\n2;", true, "SMP \"x :=  // 1  2\"\n", {}},
      {"a := {c1 {c2} c1} b;", true, "SMP \"a :=  b\"\n", {}},
      {"DEFINE X.\r\ny;", true, "SEC \"DEFINE X.\"\nSMP \"y\"\n", {}},
      {"DEFINE X.\ny;", true, "SMP \"DEFINE X. y\"\n", {}},
      {"*x;\t*DEFINE Y.\r\n", true, "SMP[ZVZ] \"x\"\nSEC[ZVZ] \"DEFINE Y.\"\n", {}},
      {"p @ (a);\r\n  !! a; \\;\r\n  Items!! b; \\;\r\n  \x92Kinds!! A, B; \\;\r\n  k ?! c; \\;\r\n  r !? d; \\;\r\n  i := 1 ! e; \\\\;", true,
       "PRO \"p \"\n  FOR \"\"\n    SMP \"a\"\n  FOR \"Items\"\n    SMP \"b\"\n  ENU \"Kinds\"\n  FOR \"k \"\n    SMP \"c\"\n"
       "  FOR \"r \"\n    SMP \"d\"\n  FOR \"i := 1 \"\n    SMP \"e\"\n", {}},
      {"!! a; \\;", false, "", {L + "!!", "   " + std::string("ERROR: не вложить цикл ..."_w)}},
      {"? t; | e; \\;", true, "IFU \"\"\n  SMP \"t\"\nelse\n  SMP[ELS] \"e\"\n", {}},
      {"? t; | e; | f; \\;", false, "IFU \"\"\n  SMP \"t\"\nelse\n  SMP[ELS] \"e\"\n",
       {L + "? t; | e; |", "   " + std::string("ERROR: повторное задание else в if ..."_w), L + "? t; | e; | ",
        "   " + std::string("ERROR: не хватает закрывашек ..."_w)}},
      {"x; | y;", false, "SMP \"x\"\n", {L + "x; |", "   " + std::string("ERROR: недопустимая принадлежность else ..."_w)}},
      {"p @; a > 0 ? b; \\; k ?? 1 -> x; \\; 2 ->> y; \\\\\\;", true,
       "PRO \"p \"\n  IFU \"a > 0 \"\n    SMP \"b\"\n  CAS \"k \"\n    CSA \"1 \"\n      SMP \"x\"\n    CSA \"2 \"\n      SMP \"y\"\n", {}},
      {"k ?? x;", false, "", {L + "k ??", "   " + std::string("ERROR: не вложить case ..."_w)}},
      {"\\;", false, "SMP \"\"\n", {L + "\\;", "   " + std::string("ERROR: лишняя закрывашка ..."_w)}},
      {"+ W; a; \\\\\\;", false, "WTH \"W\"\n  SMP \"a\"\n  SMP \"\"\n", {L + "+ W; a; \\\\\\;", "   " + std::string("ERROR: лишняя закрывашка ..."_w)}},
      {"@M\r\n@", false, "", {"[MAIN] 2:@", "   " + std::string("ERROR: некорректный заголовок макроса ..."_w)}},
      {"x @A\r\nline1\r\nline2;\\;", true, "PRO \"x \"\n", {}},
      {"a := (1));", false, "", {L + "a := (1))", "   " + std::string("ERROR: избыток круглых скобок"_w)}},
      {"a := (1;", true, "SMP \"a := (1\"\n", {}},
      {"a := {open", false, "", {L + "a := {open", "   " + std::string("ERROR: незакрытый комментарий ..."_w)}},
      {"a := \"x\r\ny", false, "", {"[MAIN] 2:y", "   " + std::string("ERROR: незакрытая строка (начало на строчке 1) ..."_w)}},
      {"\x94 direct", false, "", {L + "\x94 direct", "   " + std::string("ERROR: незакрытое объявление непосредственно транслируемого текста ..."_w)}},
      {"\x94 direct; \x94\x95pub;", true, "DIR \" direct; \"\nDIR[PBL] \"pub\"\n", {}},
      {"\x92#Form<TWForm> ! *\\;\r\n+ Name<Class>; Prop=Value; \\;", true,
       "TYP \"#Form<TWForm>\"\nWTH \"Name<Class>\"\n  SMP \"Prop=Value\"\n", {}},
      {"PRE Obj.(A := 1, Sub.(B := 2, C := 3));", true,
       "SMP \"PRE Obj\"\nSMP \"Obj.A := 1\"\nSMP \"Obj.Sub.B := 2\"\nSMP \"Obj.Sub.C := 3\"\n", {}},
      {"+ W; PRE Grid.{Left := 1, Font.{Size := 12, Bold := T}}\\;", true,
       "WTH \"W\"\n  SMP \"PRE Grid\"\n  SMP \"Grid.Left := 1\"\n  SMP \"Grid.Font.Size := 12\"\n  SMP \"Grid.Font.Bold := T\"\n", {}},
      {"G.{a, b;", false, "", {L + "G.{a, b;", "   " + std::string("ERROR: %.{%}% [G.{a, b] ..."_w)}},
      {"Obj.(a; b);", true, "SMP \"Obj.(a\"\nSMP \"b)\"\n", {}},
      {"x {note} .(a);", true, "SMP \"x  .(a)\"\n", {}},
  };
  for (const Golden& g : cases) Check(g);
}

// A CR ends a section line when the statement's last character before it,
// past any run of blanks and line breaks, is ".": however long the run, and
// with the "." anywhere after the run's previous CR.
TEST(WyxScan, SectionLinesAfterRunsOfLineBreaks) {
  const Golden cases[] = {
      // the "." right after a CR, and after line feeds alone
      {"x\r.\r\ny;", true, "SEC \"x .\"\nSMP \"y\"\n", {}},
      {"x.\n\n\r\ny;", true, "SEC \"x.  \"\nSMP \"y\"\n", {}},
      // after a run: the run's line breaks are blanks of the section line
      {"Left=1\r\n\r\n.\r\n\r\ny;", true, "SEC \"Left=1    .\"\nSMP \"y\"\n", {}},
      // a section line ends the statement: the CRs after it make no other
      {"A.\r\r\n\r\n \r\nB;", true, "SEC \"A.\"\nSMP \"B\"\n", {}},
      // a run after a statement that does not end in "." leaves it open
      {"\"x\"\r\r\r\r;", true, "SMP \"\\x22x\\x22\"\n", {}},
      // a "." before the statement start ends no section line
      {"a.;\r\n\r\nb;", true, "SMP \"a.\"\nSMP \"b\"\n", {}},
      {"a. {c}\r\n\r\nb;", true, "SMP \"a.     b\"\n", {}},
  };
  for (const Golden& g : cases) Check(g);
}

// A member call's name after "]" reaches back to the nearest "[", in any part
// of the text, within the statement.
TEST(WyxScan, MemberCallNamesReachBackToTheNearestBracket) {
  const Golden cases[] = {
      {"PRE A[1].(x, y);", true, "SMP \"PRE A[1]\"\nSMP \"A[1].x\"\nSMP \"A[1].y\"\n", {}},
      {"x := A[1] + B[2].(p);", true, "SMP \"x := A[1] + B[2]\"\nSMP \"B[2].p\"\n", {}},
      // the nearest "[" stands in a string, after no blank: no member call
      {"x A[1] \"[\" ].(p);", true, "SMP \"x A[1] \\x22[\\x22 ].(p)\"\n", {}},
      // the nearest "[" is in the statement before
      {"a[1; x].(p);", true, "SMP \"a[1\"\nSMP \"x].(p)\"\n", {}},
      // one "[" named again after a call that was none, then another
      {"x =B[1].(p)].(q) C[2].(r);", true, "SMP \"x =B[1].(p)].(q) C[2]\"\nSMP \"C[2].r\"\n", {}},
      {"x B[1] ].(p);", true, "SMP \"x B[1] ]\"\nSMP \"B[1] ].p\"\n", {}},
  };
  for (const Golden& g : cases) Check(g);
}

// Where the backslash that closes a block stood: its offset, its line's start
// and leading blanks, whether only blanks stand before it on the line, and
// whether it began the statement's text; several blocks closed on one line
// each get the line's own figures.
TEST(WyxScan, ClosingBackslashLayout) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("MAIN", "");
  int err;
  // line 3 starts at 12; two blanks, then the closers of B and A
  ASSERT_TRUE(SetTextFRE(m, "+ A;\r\n+ B;\r\n  \\; x \\;\r\n+ C; y \\;", err));
  ASSERT_TRUE(ScanWyx(m));
  // The layout a closed block should record.
  struct Want {
    std::int32_t oic, loi, loq;
    bool scc, dtc;
  };
  const QYOPR* a = m->fir;
  const QYOPR* b = As<QYOWN>(a)->fir;
  const QYOPR* c = a->nxtO;
  const std::pair<const QYOPR*, Want> nodes[] = {
      {b, {14, 12, 2, true, true}}, {a, {19, 12, 2, false, false}}, {c, {30, 23, 0, false, false}}};
  for (const auto& [n, w] : nodes) {
    SCOPED_TRACE(std::string(n->bod, static_cast<std::size_t>(n->szo)));
    const auto* o = As<QYOWN>(n);
    EXPECT_EQ(o->oic, w.oic);
    EXPECT_EQ(o->loi, w.loi);
    EXPECT_EQ(o->loq, w.loq);
    EXPECT_EQ(o->scc, w.scc);
    EXPECT_EQ(o->dtc, w.dtc);
  }
  DoneQYFRE(m);
}

TEST(WyxScan, SettingsJournalKeepsHostileStringsInside) {
  const std::string text = std::string("\x92#Form<TWForm> ! *\\;\r\n") +
                           "+ Form1<TWForm>;\r\n Left=395;\r\n Color=00B8B8B0H;\r\n Color=0FFFFFFFFH;\r\n AutoSize=F;\r\n"
                           " BorderStyle=bsDialog;\r\n Style=[fsBold,fsItalic];\r\n"
                           " Caption=\"a;b\\c{d}e@f !g ?h->i//j\x94k\x95l\r\nm|n\";\r\n"
                           " + Font<TWFont>;\r\n  Size=12;\r\n  \\;\r\n"
                           " + Col1<TWColumn>;\r\n  Title=\"x.\r\n\";\r\n  \\;\r\n\\;\r\n";
  const Scanned r = Scan(text);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.log, std::vector<std::string>{});
  EXPECT_EQ(r.tree,
            "TYP \"#Form<TWForm>\"\nWTH \"Form1<TWForm>\"\n  SMP \"Left=395\"\n  SMP \"Color=00B8B8B0H\"\n"
            "  SMP \"Color=0FFFFFFFFH\"\n  SMP \"AutoSize=F\"\n  SMP \"BorderStyle=bsDialog\"\n"
            "  SMP \"Style=[fsBold,fsItalic]\"\n  SMP \"Caption=\\x22a;b\\x5Cc{d}e@f !g ?h->i//j\\x94k\\x95l\\x0D\\x0Am|n\\x22\"\n"
            "  WTH \"Font<TWFont>\"\n    SMP \"Size=12\"\n  WTH \"Col1<TWColumn>\"\n    SMP \"Title=\\x22x.\\x0D\\x0A\\x22\"\n");
}

TEST(WyxScan, ModuleHeaderAndDefines) {
  Scanned r = Scan("FOSUNIT Main;", "Main.Form");
  EXPECT_TRUE(InSet(r.frc, frcOVEL) && InSet(r.frc, frcFOSU));
  EXPECT_TRUE(r.boxes.empty());
  r = Scan("FOSUNIT Other;", "MAIN");
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Overlay: [Other] не совпадает с [MAIN]          \r\n|MAIN"_w});
  r = Scan("FOSUNIT Main Orders list;", "MAIN");
  EXPECT_EQ(r.cmm, "Orders list");
  EXPECT_TRUE(r.boxes.empty());
  // defines steer conditional with blocks; a define keeps no leading blank
  r = Scan("EXTUNIT Main/ A\x92, B\x92 note;\r\n+ @B; x; \\;\r\n+ @C; y; \\;", "MAIN");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.cmm, "note");
  EXPECT_EQ(r.tree, "SMP \"EXTUNIT Main/ A\\x92, B\\x92 note\"\nWTH[NIL] \"B\"\nSMP \"x\"\nWTH[NIL] \"C\"\n  SMP \"y\"\n");
  r = Scan("+ @1x; y; \\;");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.log.back(), "   " + std::string("ERROR: [1x] не может служить именем условной компиляции"_w));
}

TEST(WyxScan, TreesFoundByTheFuzzerStaySound) {
  // a conditional block lifted out with a nested block keeps the levels right
  EXPECT_TRUE(Scan("EXTUNIT Main/ A\x92;\r\n+ @A; + X; y; \\; \\;").ok);
  // a comment in raw lines drops the name of a pending member call
  EXPECT_TRUE(Scan("p @A x;\r\n a.(x {c} y);\\;").ok);
}

// A statement of closing backslashes alone makes a node that is dropped at once;
// its pool bytes go back, so that such a text takes no more than the same blocks
// closed inside their last statements.
TEST(WyxScan, ClosingStatementsTakeNoPoolMemory) {
  std::string alone, inside;
  for (int i = 0; i < 3000; ++i) {
    alone += "+ W" + std::to_string(i) + "; x;\r\n  \\;\r\n";
    inside += "+ W" + std::to_string(i) + "; x \\;\r\n";
  }
  std::string trees[2];
  std::int64_t used[2];
  for (int k = 0; k < 2; ++k) {
    TWyxDiag diag;
    QYFRE* m = NewQYFRE("MAIN", "");
    int err;
    ASSERT_TRUE(SetTextFRE(m, k ? inside : alone, err));
    ASSERT_TRUE(ScanWyx(m));
    EXPECT_EQ(CheckTree(m, {.strictLevels = true}), "");
    trees[k] = DumpTree(m);
    used[k] = m->pnd;
    for (QYBSD* b = m->bsd; b && b->prv; b = b->prv) used[k] += kNodePayload;
    DoneQYFRE(m);
  }
  EXPECT_NE(trees[0].find("W2999"), std::string::npos);
  EXPECT_EQ(used[0], used[1]);
}

// Only what the parser and the compiler fill lives in a node's side record, so
// that a large settings text's nodes carry none; a body the scanner joins from
// pieces around a comment is the one thing it keeps there.
TEST(WyxScan, OnlyJoinedBodiesTakeASideRecord) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("MAIN", "");
  int err;
  ASSERT_TRUE(SetTextFRE(m, "+ Edit1<TWEdit>;\r\n  Left=1; Caption=\"a;b\";\r\n  Grid.{Left := 1, Top := 2};\r\n"
                            "  Top {c} =2;\r\nSECTION.\r\n\\;\r\n", err));
  ASSERT_TRUE(ScanWyx(m));
  EXPECT_EQ(CheckTree(m, {.strictLevels = true}), "");
  std::vector<std::string> joined;
  int nodes = 0;
  const std::function<void(QYOPR*)> walk = [&](QYOPR* n) {
    for (; n; n = n->nxtO, ++nodes) {
      if (n->osd) {
        EXPECT_EQ(n->bod, n->osd->abd);
        joined.emplace_back(n->bod, static_cast<std::size_t>(n->szo));
      }
      QYOPR **fir, **lst;
      if (ChildAnchors(n, true, fir, lst)) walk(*fir);
    }
  };
  walk(m->fir);
  EXPECT_EQ(nodes, 7);
  EXPECT_EQ(joined, std::vector<std::string>{"Top  =2"});
  DoneQYFRE(m);
}

TEST(WyxScan, InputLimits) {
  Scanned r;
  for (const int levels : {kWyxMaxNest, kWyxMaxNest + 1}) {
    std::string deep;
    for (int i = 0; i < levels; ++i) deep += "+ W; ";
    for (int i = 0; i < levels; ++i) deep += "\\;";
    r = Scan(deep);
    EXPECT_EQ(r.ok, levels <= kWyxMaxNest) << levels;
    if (levels <= kWyxMaxNest) continue;
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_EQ(r.log[1], "   " + std::string("ERROR: слишком глубокая вложенность блоков ..."_w));
  }
  for (const int depth : {kWyxMaxParen, kWyxMaxParen + 1}) {
    r = Scan("x := " + std::string(depth, '(') + std::string(depth, ')') + ";");
    EXPECT_EQ(r.ok, depth == kWyxMaxParen);
    if (depth > kWyxMaxParen) {
      EXPECT_EQ(r.log[1], "   " + std::string("ERROR: слишком глубокая вложенность скобок ..."_w));
    }
  }
  // Each level of a braced list lengthens the name its elements get: "A.B.B.x"
  // for two levels of "B". The name leaves room for ".x" in a short string, and
  // that bounds the levels however deeply the text nests.
  const std::size_t most = (ShortStr::kMax - 3) / 2;  // levels whose name (1 + 2 * levels) leaves room
  for (const std::size_t levels : {most, most + 1, std::size_t{30000}}) {
    std::string text = "A.{", name = "A.";
    for (std::size_t i = 0; i < levels; ++i) text += "B.{", name += "B.";
    text += "x" + std::string(levels + 1, '}') + ";";
    r = Scan(text);
    EXPECT_EQ(r.ok, levels <= most) << levels;
    if (levels <= most) {
      EXPECT_EQ(r.tree, "SMP \"" + name + "x\"\n") << levels;
      continue;
    }
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_TRUE(r.log[1].starts_with("   " + std::string("ERROR: слишком длинный оператор ["_w))) << r.log[1];
  }
  r = Scan("Obj.(" + std::string(260, 'a') + ");");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.log[1].starts_with("   " + std::string("ERROR: слишком длинный оператор ["_w)));
  r = Scan("Obj.(" + std::string(200, 'a') + ");");
  EXPECT_TRUE(r.ok);
}

}  // namespace
