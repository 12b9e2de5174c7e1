// The expression parser: a token-dump table over the language's examples and
// the hostile forms a damaged settings file can hold; defines, implicit
// variables, qualifiers and library calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/names.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/calc.h"
#include "testing/script/parser/parsetest.h"
#include "script/parser/sectline.h"

namespace {

using Mod = ScannedModule;

// What one parse left behind, copied into owned strings because the next Parse on the same node
// resets that node's err and ser.
struct Parsed {
  bool ok;
  std::string dump;
  // Read it together with ok: a refused text can leave 0 here, as "x`y" and an unclosed quote do
  // in the token table.
  std::int32_t err;
  std::string ser;
};

// Gathers the results of one parse from three places: the return value, the list and the node's
// Osd record. With the default base of -1 the elements carry no source offset.
Parsed Parse(QYFRE* m, QYOPR* node, const std::string& text, std::int32_t base = -1) {
  QYVEL* list = nullptr;
  Parsed r;
  // Cleared first, since a parse that fails without setting a code could otherwise show the one an
  // earlier case left on this node.
  TakeOsd(node).err = 0;
  TakeOsd(node).ser = nullptr;
  r.ok = PCalcWyx(m, nullptr, text.data(), node, list, base, static_cast<std::int32_t>(text.size()));
  // The list is dumped after a failure too, so a test can pin how far the parse got: "a)" gives
  // 319 and still leaves the name a.
  r.dump = DumpVELs(list);
  r.err = Osd(node).err;
  r.ser = std::string(PView(Osd(node).ser));
  return r;
}

// The log lines without their numbers.
std::vector<std::string> Texts(const TWyxDiag& diag) {
  std::vector<std::string> out;
  // The number column is ten characters wide: six blanks, the digit, the dot and two blanks. A
  // shorter line is kept whole, so substr never starts past its end.
  for (const std::string& l : diag.lines) out.push_back(l.size() > 10 ? l.substr(10) : l);
  return out;
}

// The dump writes an element's type and quoted text, then a group's contents in parentheses, so
// f(a) reads NAM"f" CPC"("(NAM"a").
struct Case {
  std::string text;
  bool ok;
  std::string dump;
  std::int32_t err;
};

TEST(WyxCalc, TokenTable) {
  TWyxDiag diag;
  Mod mod("x;");
  // A std::string, because two literals cannot be joined with +. The split literals in its row,
  // such as "\x8C" "c", end the hex escape before a letter that is itself a hex digit.
  const std::string pdiv = "\x85";
  // Blanks inside an operator do not split it: "a < = b" gives one MNQ whose text keeps the blank.
  // A leading digit decides for a number: "0FFH" becomes a hex constant with the text 0FF, while
  // "FFH" stays a name. "1..5" must yield three elements, not a real number and a dot.
  const Case cases[] = {
      {"", true, "", 0},
      {"a <= b", true, R"(NAM"a" MNQ"<=" NAM"b")", 0},
      {"a < = b", true, R"(NAM"a" MNQ"< =" NAM"b")", 0},
      {"a >= b", true, R"(NAM"a" BLQ">=" NAM"b")", 0},
      {"x > = y", true, R"(NAM"x" BLQ"> =" NAM"y")", 0},
      {"a<>b", true, R"(NAM"a" NEQ"<>" NAM"b")", 0},
      {"a!=b", true, R"(NAM"a" NEQ"!=" NAM"b")", 0},
      {"a ! = b", true, R"(NAM"a" NEQ"! =" NAM"b")", 0},
      {"a//b", true, R"(NAM"a" DSL"//" NAM"b")", 0},
      {"a := 1", true, R"(NAM"a" DCC":" EQU"=" CNN"1")", 0},
      {"1E+5", true, R"(CRD"1E+5")", 0},
      {"1E +5", true, R"(CRD"1E +5")", 0},
      {"1E", true, R"(CRE"1E")", 0},
      {"1.5", true, R"(CRD"1.5")", 0},
      {"2.5e3", true, R"(CRD"2.5e3")", 0},
      {"1..5", true, R"(DTX"1" DTP".." CNN"5")", 0},
      {"1_000", true, R"(CNN"1_000")", 0},
      {"0FFH", true, R"(CNH"0FF")", 0},
      {"00B8B8B0H", true, R"(CNH"00B8B8B0")", 0},
      {"FFH", true, R"(NAM"FFH")", 0},
      {"f(a, (b))", true, R"(NAM"f" CPC"("(NAM"a" ZAP"," CPC"("(NAM"b")))", 0},
      {"[fsBold,fsItalic]", true, R"(CPQ"["(NAM"fsBold" ZAP"," NAM"fsItalic"))", 0},
      {"[]", true, R"(CPQ"[")", 0},
      {"T", true, R"(BLT"T")", 0},
      {"F", true, R"(BLF"F")", 0},
      {"t", true, R"(NAM"t")", 0},
      {"-10", true, R"(SUB"-" CNN"10")", 0},
      {"a AND not b or c Div 2", true, R"(NAM"a" AND"AND" NOT"not" NAM"b" ORR"or" NAM"c" DCC"Div" CNN"2")", 0},
      {"x IN y IS z AS w", true, R"(NAM"x" WIN"IN" NAM"y" WIS"IS" NAM"z" WAS"AS" NAM"w")", 0},
      {"CASE", true, R"(NAM"CASE")", 0},
      {"a_ b__", true, R"(NAM"a" NAM"b")", 0},
      {"a;b", true, R"(NAM"a;b")", 0},
      {"a\x96" "b", true, "NAM\"a\\x96b\"", 0},
      {"p^.f", true, R"(NAM"p" PNT"^" FLD"." NAM"f")", 0},
      {"a $ b % c & d \\ e ~ f # g", true,
       R"(NAM"a" MOD"$" NAM"b" PERC"%" NAM"c" AND"&" NAM"d" ORR"\x5C" NAM"e" NOT"~" NAM"f" NEQ"#" NAM"g")", 0},
      {"a" + pdiv + "b\x8C" "c\x8E" "d\x8F" "e\x92" "f\x97" "g", true,
       "NAM\"a\" 133\"\\x85\" NAM\"b\" 140\"\\x8C\" NAM\"c\" BLQ\"\\x8E\" NAM\"d\" MNQ\"\\x8F\" NAM\"e\" 146\"\\x92\" NAM\"f\" "
       "QRT\"\\x97\" NAM\"g\"",
       0},
      {"x`y", false, "", 0},
      {"Caption=\"a;b\\c{d}\x94\x95\r\nm|n\"", true,
       R"(NAM"Caption" EQU"=" STR"a;b\x5Cc{d}\x94\x95\x0D\x0Am|n")", 0},
      {"\"" + std::string("Ц"_w) + "\"", true, "STR\"\\xD6\"", 0},
      {"x := 1}", false, R"(NAM"x" DCC":" EQU"=" CNN"1")", 320},
      {std::string("a := Ц"_w), false, R"(NAM"a" DCC":" EQU"=")", 320},
      {"(a]", false, R"(OPC"("(NAM"a"))", 319},
      {"[a)", false, R"(OPQ"["(NAM"a"))", 319},
      {"a)", false, R"(NAM"a")", 319},
      {"(a", false, R"(OPC"("(NAM"a"))", 319},
      {"\"open", false, "", 0},
      {"'x", false, "", 0},
      {"a'", true, "", 0},
  };
  for (const Case& c : cases) {
    const Parsed r = Parse(mod.m, mod.m->fir, c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.dump, c.dump) << c.text;
    EXPECT_EQ(r.err, c.err) << c.text;
  }
}

TEST(WyxCalc, OffsetsAndWidthsFollowTheSource) {
  TWyxDiag diag;
  Mod mod("x;");
  const std::string text = "f(a, \"s t\") + 1";
  QYVEL* list;
  ASSERT_TRUE(PCalcWyx(mod.m, nullptr, text.data(), mod.m->fir, list, 100, static_cast<std::int32_t>(text.size())));
  struct Span { std::int32_t oif, zif; };
  const QYVEL* g = list->nxt;
  // Positions count from zero and the base of 100 is added. The group opens at 1 and closes at 10,
  // hence 101 and a width of 10 with both brackets. The string starts at 5 and is 5 wide with its
  // quotes; two nxt steps reach it past the comma.
  const std::vector<std::pair<const QYVEL*, Span>> spans = {
      {list, {100, 1}}, {g, {101, 10}}, {g->bot, {102, 1}}, {g->bot->nxt->nxt, {105, 5}}, {g->nxt, {112, 1}}, {g->nxt->nxt, {114, 1}}};
  for (const auto& [e, s] : spans) {
    EXPECT_EQ(e->oif, s.oif) << VText(e);
    EXPECT_EQ(e->zif, s.zif) << VText(e);
  }
  // A base of -1 is no number to add to: the nested a at position 2 would come out as 1 if it
  // were.
  ASSERT_TRUE(PCalcWyx(mod.m, nullptr, text.data(), mod.m->fir, list, -1, static_cast<std::int32_t>(text.size())));
  EXPECT_EQ(list->nxt->bot->oif, -1);
}

TEST(WyxCalc, FailureReportMarksTheCharacter) {
  TWyxDiag diag;
  Mod mod("x;", "Orders");
  const std::string text = "Width = 10}";
  const Parsed r = Parse(mod.m, mod.m->fir, text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err, 320);
  // ser holds the whole text, a line break, then the text up to the failure with ~ in place of the
  // bad character, here the brace at position 10.
  EXPECT_EQ(r.ser, "Width = 10}\r\nWidth = 10~" + std::string(" выделено знаком [~]"_w));
  ASSERT_EQ(diag.lines.size(), 2u);
  EXPECT_EQ(diag.lines[0], "      1.  PCalcWyx-error: Orders[Width = 10}]: " + std::string("неизвестная операция (разделитель)"_w));
  EXPECT_EQ(diag.lines[1], "      2.  " + r.ser);
}

TEST(WyxCalc, DefinesExpandAndEnd) {
  TWyxDiag diag;
  Mod mod("DEFINE ONE 1.\r\nDEFINE TWO ONE+ONE.\r\nDEFINE A B.\r\nDEFINE B A.\r\nDEFINE SELF SELF+1.\r\nx;");
  QYOPR* node = mod.m->fir;
  QYOPR* next;
  // A define takes effect once SectLineWyx has run on its line. Five steps leave node on x;, the
  // statement the parses below use.
  for (int k = 0; k < 5; ++k, node = node->nxtO) ASSERT_TRUE(SectLineWyx(mod.m, node, next));
  // The define's elements go in without a group around them, so TWO*2 becomes 1+1*2, which is 3
  // once operators are ordered, not 4.
  EXPECT_EQ(Parse(mod.m, node, "TWO*2").dump, R"(CNN"1" ADD"+" CNN"1" MUL"*" CNN"2")");
  EXPECT_EQ(Parse(mod.m, node, "(TWO)").dump, R"(CPC"("(CNN"1" ADD"+" CNN"1"))");
  // only the items below a define are visible while it expands
  EXPECT_EQ(Parse(mod.m, node, "A").dump, R"(NAM"B")");
  // B expands to A, which lies below it; A's text names B, which lies above A and so stays a plain
  // name. The cycle ends there.
  EXPECT_EQ(Parse(mod.m, node, "B").dump, R"(NAM"B")");
  EXPECT_EQ(Parse(mod.m, node, "SELF").dump, R"(NAM"SELF" ADD"+" CNN"1")");
  EXPECT_EQ(Parse(mod.m, node, "one").dump, R"(NAM"one")");
  EXPECT_TRUE(diag.lines.empty());
}

// D<k> holds two copies of D<k-1>, so D5 yields 32 names and D20 would yield 1048576 from a few
// hundred bytes. D20 nests 21 defines, well under kWyxMaxDefineDepth, so the expansion budget has
// to stop it.
TEST(WyxCalc, DefineGrowthIsBounded) {
  TWyxDiag diag;
  std::string text = "DEFINE D0 x.\r\n";
  for (int k = 1; k <= 20; ++k) text += "DEFINE D" + std::to_string(k) + " D" + std::to_string(k - 1) + "+D" + std::to_string(k - 1) + ".\r\n";
  text += "x;";
  Mod mod(text);
  QYOPR* node = mod.m->fir;
  QYOPR* next;
  for (; node->typ == oprSEC; node = node->nxtO) SectLineWyx(mod.m, node, next);
  EXPECT_TRUE(Parse(mod.m, node, "D5").ok);
  const Parsed r = Parse(mod.m, node, "D20");
  EXPECT_FALSE(r.ok);
  // An empty log must end the test here, because size() - 1 would wrap around in the next check.
  ASSERT_FALSE(diag.lines.empty());
  EXPECT_NE(diag.lines[diag.lines.size() - 1].find("PCalcWyx-error"), std::string::npos);
  // a chain deeper than the nesting bound fails the same way
  std::string chain = "DEFINE C0 x.\r\n";
  for (int k = 1; k <= kWyxMaxDefineDepth + 2; ++k) chain += "DEFINE C" + std::to_string(k) + " C" + std::to_string(k - 1) + ".\r\n";
  chain += "x;";
  // A second module brings its own load and budget; the failed D20 has spent the first one's.
  Mod deep(chain);
  node = deep.m->fir;
  for (; node->typ == oprSEC; node = node->nxtO) SectLineWyx(deep.m, node, next);
  EXPECT_TRUE(Parse(deep.m, node, "C10").ok);
  // C<k> expands k + 1 defines one inside the other (C0 is one): the bound's
  // own number of them parses, one more fails at the innermost, C0
  diag.Clear();
  EXPECT_TRUE(Parse(deep.m, node, "C" + std::to_string(kWyxMaxDefineDepth - 1)).ok);
  EXPECT_TRUE(diag.lines.empty());
  EXPECT_FALSE(Parse(deep.m, node, "C" + std::to_string(kWyxMaxDefineDepth)).ok);
  // The first line names the define that went too deep, the second the text that was passed in. A
  // module created without a name is reported as MAIN.
  EXPECT_EQ(Texts(diag), (std::vector<std::string>{"Error * PCalcWyx. [MAIN] подстановка DEFINE [C0] слишком глубока"_w,
                                                   "PCalcWyx-error: MAIN[C" + std::to_string(kWyxMaxDefineDepth) + "]: 0"}));
}

// Every expansion of a load is paid from one budget that grows with the
// loaded text's length, not made afresh for each expression: the parses of a
// text succeed until the budget is spent, then the load is refused with the
// scanner's report, and every later expansion fails.
TEST(WyxCalc, DefineExpansionsSpendOneBudgetPerLoad) {
  // The define's text is 1000 characters long and one expansion costs that length plus one, the
  // 1001 used as divisor below.
  const std::string define = "DEFINE D " + std::string(1000, 'x') + ".\r\n";
  // The blanks change nothing but the length of the load, so the second pass shows the budget
  // growing with it.
  for (const std::size_t padding : {std::size_t{0}, std::size_t{100000}}) {
    SCOPED_TRACE(padding);
    TWyxDiag diag;
    Mod mod(define + std::string(padding, ' ') + "x;");
    QYOPR* next;
    ASSERT_TRUE(SectLineWyx(mod.m, mod.m->fir, next));
    const std::int64_t afforded = ExpandBudget(static_cast<std::int64_t>(define.size() + padding + 2)) / 1001;
    // The loop makes at most afforded + 1 parses, so a budget that was not enforced would show as
    // a count one too high instead of a long run.
    std::int64_t parsed = 0;
    while (parsed <= afforded && Parse(mod.m, mod.m->lst, "D").ok) ++parsed;
    EXPECT_EQ(parsed, afforded);
    EXPECT_TRUE(InSet(mod.m->frc, frcBADS));
    const std::vector<std::string> report = {"[MAIN] " + std::to_string(mod.m->lst->inl) + ":D",
                                             "   " + std::string("ERROR: слишком много раскрытий макросов ..."_w)};
    ASSERT_GE(diag.lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(diag.lines.begin(), diag.lines.begin() + 2), report);
    EXPECT_FALSE(Parse(mod.m, mod.m->lst, "D").ok);
    EXPECT_TRUE(Parse(mod.m, mod.m->lst, "x").ok);  // what expands nothing still parses
  }
}

TEST(WyxCalc, GroupDepthIsBounded) {
  TWyxDiag diag;
  Mod mod("x;");
  const std::string ok = std::string(kWyxMaxParen, '(') + std::string(kWyxMaxParen, ')');
  EXPECT_TRUE(Parse(mod.m, mod.m->fir, ok).ok);
  // The brackets balance, so the 319 below comes from the depth alone.
  const std::string deep = std::string(kWyxMaxParen + 1, '(') + std::string(kWyxMaxParen + 1, ')');
  const Parsed r = Parse(mod.m, mod.m->fir, deep);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err, 319);
  // groups count through define expansions: a define's groups around another's
  const auto nest = [](int n, const std::string& in) { return std::string(n, '(') + in + std::string(n, ')'); };
  // G1 puts outer groups around the 600 of G0. The first value adds up to exactly kWyxMaxParen and
  // parses; the second makes one group more and must fail.
  for (const int outer : {kWyxMaxParen - 600, kWyxMaxParen - 599}) {
    Mod defs("DEFINE G0 " + nest(600, "x") + ".\r\nDEFINE G1 " + nest(outer, "G0") + ".\r\nx;");
    QYOPR* next;
    for (QYOPR* n = defs.m->fir; n->typ == oprSEC; n = n->nxtO) SectLineWyx(defs.m, n, next);
    EXPECT_EQ(Parse(defs.m, defs.m->lst, "G1").ok, outer == kWyxMaxParen - 600) << outer;
  }
}

// Defines of one name stack; dropping a name drops it and every define above it.
TEST(WyxCalc, DefinesOfOneNameStack) {
  TWyxDiag diag;
  const std::string stack = "DEFINE A 1.\r\nDEFINE A 2.\r\nDEFINE B A.\r\n";
  // From the bottom the stack is A=1, A=2, B=A. After DEFINE A 3 the name A gives 3, but B still
  // gives 2, the nearest A below it. A bare DEFINE A removes A=2 and the B above it; a second one
  // removes A=1 too, and both words stay names.
  const struct {
    std::string drops, dump;
  } rows[] = {
      {"DEFINE A 3.\r\n", R"(CNN"3" CNN"2")"},
      {"DEFINE A.\r\n", R"(CNN"1" NAM"B")"},
      {"DEFINE A.\r\nDEFINE A.\r\n", R"(NAM"A" NAM"B")"},
  };
  for (const auto& r : rows) {
    Mod mod(stack + r.drops + "x;");
    QYOPR* next;
    for (QYOPR* n = mod.m->fir; n->typ == oprSEC; n = n->nxtO) ASSERT_TRUE(SectLineWyx(mod.m, n, next));
    EXPECT_EQ(Parse(mod.m, mod.m->lst, "A B").dump, r.dump) << r.drops;
  }
  EXPECT_TRUE(diag.lines.empty());
}

TEST(WyxCalc, QualifiersAndLibraryCallsWithoutAProgram) {
  TWyxDiag diag;
  Mod mod("x;", "Main");
  // the module naming itself needs no program
  QYVEL* list;
  // The qualifier matches the module Main in spite of its small letter. The length of 6 passed
  // below is that of this text.
  const std::string self = "main`x";
  ASSERT_TRUE(PCalcWyx(mod.m, nullptr, self.data(), mod.m->fir, list, -1, 6));
  EXPECT_EQ(DumpVELs(list), R"(NAM"x")");
  // The qualifier leaves no element of its own; what remains of it is the velUSM bit and the
  // module pointer on x.
  EXPECT_TRUE(InSet(list->ste, velUSM));
  EXPECT_EQ(list->mdu, mod.m);
  // SYSTEM. leaves no element
  EXPECT_EQ(Parse(mod.m, mod.m->fir, "SYSTEM.Beep").dump, R"(NAM"Beep")");
  // other modules, library calls and Str( need a program: refused and logged, never loaded
  diag.Clear();
  // The last text puts the call inside another call's brackets, so library calls have to be
  // noticed in sub-lists as well.
  for (const std::string text : {"Lib`x", "A.B`x", "RDBLK(h)", "MassError(t)", "Str(1)", "SC(x)", "f(CLOSENyr(x))"}) {
    const Parsed r = Parse(mod.m, mod.m->fir, text);
    EXPECT_FALSE(r.ok) << text;
  }
  const std::vector<std::string> log = Texts(diag);
  // With three lines for each text, text i starts at log[3*i]: log[6] belongs to RDBLK, log[12] to
  // Str( and log[18] to the nested CLOSENyr.
  ASSERT_EQ(log.size(), 21u);  // the refusal, the failure report and the marked text of each
  const std::string tail = " не подключить без программы"_w;
  EXPECT_EQ(log[0], "Error * Lunimp. [Main] " + std::string("модуль [Lib]"_w) + tail);
  EXPECT_EQ(log[1], "PCalcWyx-error: Main[Lib`x]: 0");
  EXPECT_EQ(log[2], "Lib`x\r\nLib~x" + std::string(" выделено знаком [~]"_w));
  EXPECT_EQ(log[3], "Error * Lunimp. [Main] " + std::string("модуль [A.B]"_w) + tail);
  EXPECT_EQ(log[6], "Error * UseModWyx. [Main] " + std::string("модуль [UNIKA]"_w) + tail);
  EXPECT_EQ(log[12], "Error * UseModWyx. [Main] " + std::string("модуль [KOUT]"_w) + tail);
  EXPECT_EQ(log[18], "Error * UseModWyx. [Main] " + std::string("модуль [UBINA]"_w) + tail);
  // names that only look like library calls are left alone
  EXPECT_TRUE(Parse(mod.m, mod.m->fir, "cs(x) + Sc(y) + Str (1) + RDBLK").ok);
}

TEST(WyxCalc, ImplicitVariables) {
  TWyxDiag diag;
  Mod mod("p @; x; \\;\r\ny;");
  auto* pro = As<QYPRO>(mod.m->fir);
  ASSERT_EQ(pro->typ, oprPRO);
  // The checks below read the declared names through this table, so it has to exist before the
  // first declaration.
  if (!pro->nms) pro->nms = new TQYNam;
  QYOPR* stmt = pro->fir;
  Parsed r = Parse(mod.m, stmt, "NN'i := 1");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.dump, R"(NAM"i" DCC":" EQU"=" CNN"1")");
  // The variable was written i and is found as I: the table is searched with the upper-case name.
  QYNME* e = pro->nms->GetName("I");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->typ, PNMT_Var);
  auto* d = static_cast<QYDEC*>(static_cast<QYOPR*>(e->adx));
  // The declaration goes in front of the procedure's nodes, so stmt, the first one until now,
  // follows it and pro->fir has changed.
  EXPECT_EQ(d, As<QYDEC>(pro->fir));
  EXPECT_EQ(d->nxtO, stmt);
  EXPECT_EQ(d->fbt, fbtLint);
  EXPECT_EQ(PView(d->tps), "NN");
  EXPECT_EQ(d->owo, pro);
  r = Parse(mod.m, stmt, "BDSK'h");
  ASSERT_TRUE(r.ok);
  d = static_cast<QYDEC*>(static_cast<QYOPR*>(pro->nms->GetName("H")->adx));
  EXPECT_TRUE(InDec(d->kste, decSRD) && InDec(d->kste, decSDA));
  // i is already declared as NN, so a second declaration fails with code 2, even with another
  // type.
  r = Parse(mod.m, stmt, "S'i");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err, 2);
  // a type in front of something that is no name
  diag.Clear();
  // The parse still succeeds; the refusal appears as a message box and not in the result.
  EXPECT_TRUE(Parse(mod.m, stmt, "NN'5").ok);
  ASSERT_EQ(diag.Boxes().size(), 1u);
  EXPECT_EQ(diag.Boxes()[0].text, std::string("элемент выражения 4 не может стать переменной типа [NN]"_w));
  // at module level the variable is not declared
  diag.Clear();
  EXPECT_TRUE(Parse(mod.m, mod.m->lst, "NN'k").ok);
  EXPECT_EQ(Texts(diag), std::vector<std::string>{"Warning. MakVe. На уровень модуля отправить переменную k нельзя. MAIN"_w});
  // The parses above inserted declarations into the tree; an empty answer means its links still
  // agree.
  EXPECT_EQ(CheckTree(mod.m), "");
}

TEST(WyxCalc, SqlStatementsAndCaseBranchMarkers) {
  TWyxDiag diag;
  Mod mod("p @; k ?? 1 -> x; \\\\\\;");
  // Steps down from the procedure through the case and its branch to x;. The next check makes sure
  // the owner is a branch, the setting for the ":I*" text.
  QYOPR* stmt = As<QYOWN>(As<QYOWN>(As<QYOWN>(mod.m->fir)->fir)->fir)->fir;
  ASSERT_EQ(stmt->own->typ, oprCSA);
  // The list ends with the star; the word and the bracket after it give no elements.
  EXPECT_EQ(Parse(mod.m, stmt, ":I* rest ]").dump, R"(DCC":" NAM"I" MUL"*")");
  // With vop set, CASE becomes a CAS element and T stays a name, while the token table has CASE as
  // a name and T as BLT.
  stmt->vop = 1;
  EXPECT_EQ(Parse(mod.m, stmt, "select T, CASE").dump, R"(NAM"select" NAM"T" ZAP"," CAS"CASE")");
  stmt->vop = 0;
  // SAY inside a procedure; at module level it is reported
  diag.Clear();
  EXPECT_EQ(Parse(mod.m, stmt, "SAY x").dump, R"(NAM"SAY" NAM"x")");
  EXPECT_TRUE(diag.lines.empty());
  EXPECT_TRUE(InSet(As<QYPRO>(mod.m->fir)->kste, proSAY));  // the compiler refuses such a procedure
  // A statement outside any procedure needs a module of its own. Its list is the same as above;
  // the difference is the log line.
  Mod top("x;");
  EXPECT_EQ(Parse(top.m, top.m->fir, "SAY x").dump, R"(NAM"SAY" NAM"x")");
  EXPECT_EQ(Texts(diag), std::vector<std::string>{"Error * Say-оператор на уровне модуля [MAIN] ?!"_w});
}

}  // namespace
