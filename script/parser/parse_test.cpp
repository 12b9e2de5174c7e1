// The parser driver and the statement parsers on settings texts as the window
// toolkit writes them, on their damaged forms and on plain statement blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/forms.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/lookup.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Runs settings texts and statement blocks through the scanner and the parser and compares the
// outcome with written-out expectations. Parse() does this in a module without a program and
// copies the dumped tree, the log and the message boxes into a Parsed, which outlives the module.
// Facts about live nodes are tested in a callback while the module still exists. The tables of
// rows cover refused and accepted forms, the damage test relies on the tree check inside Parse(),
// and the last test takes a module with a program because its use lines need one.
struct Parsed {
  bool scanned = false, ok = false;
  std::string tree;
  std::vector<std::string> log, boxes;
};

std::vector<std::string> Texts(const TWyxDiag& diag) {
  std::vector<std::string> out;
  // The first ten characters of a log line are cut off, so expected texts start after them; a line
  // of ten characters or fewer is kept whole, which also keeps substr within range.
  for (const std::string& l : diag.lines) out.push_back(l.size() > 10 ? l.substr(10) : l);
  return out;
}

// Scans and parses text in a stand-alone module; check runs on the module.
template <class F>
Parsed Parse(std::string_view text, F check, std::string_view name = "ORDERS") {
  // The collector has to exist before the module is made and filled, so that messages from
  // scanning and parsing land in it.
  TWyxDiag diag;
  QYFRE* m = NewQYFRE(name, "");
  int err;
  Parsed r;
  EXPECT_TRUE(SetTextFRE(m, text, err));
  r.scanned = ScanWyx(m);
  QYUSM ctx{};
  // A text the scanner refuses is not parsed, so ok stays false; the tree is still dumped and
  // checked in that case.
  if (r.scanned) r.ok = ParsWyx(m, &ctx);
  r.tree = DumpTree(m);
  // An empty string means the checker found no broken invariant. It runs on failed parses too, so
  // a refused text must still leave a sound tree.
  EXPECT_EQ(CheckTree(m), "");
  // The callback runs after a failed parse as well, and must run before DoneQYFRE: node pointers
  // it stores outside are not to be followed once Parse returns.
  check(m);
  DoneQYFRE(m);
  r.log = Texts(diag);
  for (const WyxBoxRec& b : diag.Boxes()) r.boxes.push_back(b.text + "|" + b.caption);
  return r;
}
Parsed Parse(std::string_view text) {
  return Parse(text, [](QYFRE*) {});
}


TEST(WyxParse, SettingsText) {
  const std::string text = kTyp + "#ORDERS<TWForm> ! *\\;\r\n" +
                           kTyp + "#TRANSACTION<ORDERS> ! *14.12.2026 17:05:00;\r\n"
                           "  Left=395;\r\n  Caption=\"" + std::string("Заявки"_w) + " \x92\x96\x94\x95\xB6;|\\{}@\";\r\n"
                           "  + GRID<TWGrid>;\r\n    Color=00B8B8B0H;\r\n    Options=[dgTitles,dgIndicator];\r\n"
                           "    + Font<TWFont>;\r\n      Size=-12;\r\n      Style=[];\r\n    \\;\r\n"
                           "    + COL1<TWColumn>;\r\n      Title=\"x.\";\r\n      Visible=T;\r\n    \\;\r\n"
                           "    + COL1;\r\n      Visible=F;\r\n    \\;\r\n  \\;\r\n\\;\r\n" +
                           kTyp + "#TRANSACTION<ORDERS> ! *14.12.2026 17:06:00;\r\n  + TOOLBAR<TWToolBar>;\r\n    Height=30;\r\n  \\;\r\n\\;\r\n";
  // Set inside the callback and used there only, since the nodes go away with the module before
  // Parse returns.
  QYOPR *form = nullptr, *tr1 = nullptr, *tr2 = nullptr;
  const Parsed r = Parse(text, [&](QYFRE* m) {
    bool top = false;
    QYNME* e = wyxFindU(m, "ORDERS", nullptr, top, true, true);
    // A failed ASSERT leaves just this lambda, not the test: Parse still releases the module, and
    // the tree comparison below still runs.
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(top);
    EXPECT_EQ(e->typ, PNMT_Type);
    auto* f = static_cast<QYTYP*>(static_cast<QYOPR*>(e->adx));
    form = f;
    ASSERT_TRUE(InSet(f->kste, typFOS));
    auto* ext = static_cast<QYFOS*>(f->ctr);
    // The text spells the class TWForm; the form's record holds it in capitals, so the comparison
    // needs TWFORM.
    EXPECT_EQ(PView(ext->fan), "TWFORM");
    ASSERT_NE(ext->ftf, nullptr);
    // The two transactions for ORDERS hang on the form's list, the first at ftf and the last at
    // ftl. They stay separate nodes although both carry the same heading.
    tr1 = ext->ftf->typ;
    tr2 = ext->ftl->typ;
    EXPECT_NE(tr1, tr2);
    EXPECT_TRUE(InSet(As<QYTYP>(tr1)->kste, typFST));
    EXPECT_TRUE(InSet(m->frc, frcROUT));
    // objects are named in the transaction's table; the two COL1 blocks chain
    QYNME* col = As<QYTYP>(tr1)->nms->GetName("COL1");
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->typ, PNMT_FOS);
    // The name leads to the later COL1 block, and prv goes back to the earlier one. Only the
    // earlier block was written with a class, so its prn is TWCOLUMN while the later one's is
    // null.
    auto* second = static_cast<QYWOS*>(col->adx);
    ASSERT_NE(second->prv, nullptr);
    EXPECT_EQ(second->prv->nxt, second);
    EXPECT_EQ(PView(second->prv->prn), "TWCOLUMN");
    EXPECT_EQ(second->prn, nullptr);
    EXPECT_EQ(second->owt, tr1);
  });
  EXPECT_TRUE(r.ok);
  // The streamed r.log[0] is evaluated only when the expectation fails, that is when the log has a
  // line, so an empty log is not indexed.
  EXPECT_TRUE(r.log.empty()) << r.log[0];
  EXPECT_TRUE(r.boxes.empty());
  // An assignment shows up as two nodes, the statement marked NIL and a MOV with its value. Values
  // are split into elements: Size=-12 becomes SUB and CNN 12, Color=00B8B8B0H becomes a CNH
  // without the closing H, and T and F become BLT and BLF. Bytes beyond ASCII are dumped as hex
  // escapes, which keeps the expectation independent of the source encoding.
  EXPECT_EQ(r.tree,
            "TYP[PBL] \"#ORDERS<TWForm>\"\nTYP[PBL] \"#TRANSACTION<ORDERS>\"\n  SMP[NIL] \"Left=395\"\n  MOV \"395\": CNN\"395\"\n"
            "  SMP[NIL] \"Caption=\\x22\\xC7\\xE0\\xFF\\xE2\\xEA\\xE8 \\x92\\x96\\x94\\x95\\xB6;|\\x5C{}@\\x22\"\n"
            "  MOV \"\\x22\\xC7\\xE0\\xFF\\xE2\\xEA\\xE8 \\x92\\x96\\x94\\x95\\xB6;|\\x5C{}@\\x22\": "
            "STR\"\\xC7\\xE0\\xFF\\xE2\\xEA\\xE8 \\x92\\x96\\x94\\x95\\xB6;|\\x5C{}@\"\n"
            "  WTH \"GRID<TWGrid>\": NAM\"GRID\" MEN\"<\" NAM\"TWGrid\" BOL\">\"\n"
            "    SMP[NIL] \"Color=00B8B8B0H\"\n    MOV \"00B8B8B0H\": CNH\"00B8B8B0\"\n"
            "    SMP[NIL] \"Options=[dgTitles,dgIndicator]\"\n"
            "    MOV \"[dgTitles,dgIndicator]\": CPQ\"[\"(NAM\"dgTitles\" ZAP\",\" NAM\"dgIndicator\")\n"
            "    WTH \"Font<TWFont>\": NAM\"Font\" MEN\"<\" NAM\"TWFont\" BOL\">\"\n"
            "      SMP[NIL] \"Size=-12\"\n      MOV \"-12\": SUB\"-\" CNN\"12\"\n      SMP[NIL] \"Style=[]\"\n"
            "      MOV \"[]\": CPQ\"[\"\n    WTH \"COL1<TWColumn>\": NAM\"COL1\" MEN\"<\" NAM\"TWColumn\" BOL\">\"\n"
            "      SMP[NIL] \"Title=\\x22x.\\x22\"\n      MOV \"\\x22x.\\x22\": STR\"x.\"\n      SMP[NIL] \"Visible=T\"\n"
            "      MOV \"T\": BLT\"T\"\n    WTH \"COL1\": NAM\"COL1\"\n      SMP[NIL] \"Visible=F\"\n      MOV \"F\": BLF\"F\"\n"
            "TYP[PBL] \"#TRANSACTION<ORDERS>\"\n"
            "  WTH \"TOOLBAR<TWToolBar>\": NAM\"TOOLBAR\" MEN\"<\" NAM\"TWToolBar\" BOL\">\"\n"
            "    SMP[NIL] \"Height=30\"\n    MOV \"30\": CNN\"30\"\n");
}

// Every prefix of a settings text and every text with one byte changed parses
// without a crash into a sound tree (the invariant checker runs in Parse).
TEST(WyxParse, DamagedSettingsTexts) {
  const std::string text = kTyp + "#F<TWForm> ! *\\;\r\n" + kTyp + "#TRANSACTION<F> ! *1;\r\n  + E<TWEdit>;\r\n"
                           "    Left=10;\r\n    Hint=\"a;b\";\r\n    + Font<TWFont>;\r\n      Style=[fsBold];\r\n    \\;\r\n  \\;\r\n\\;\r\n";
  // The bound is inclusive, so the empty text and the undamaged one are parsed too.
  for (std::size_t n = 0; n <= text.size(); ++n) Parse(text.substr(0, n));
  // These bytes open or close something in a settings text, such as a heading, a string, a list or
  // a statement; each is put at each position in turn.
  const std::string bytes = "\x92<>;\\\"[(\r";
  for (std::size_t at = 0; at < text.size(); ++at)
    for (char b : bytes) {
      // A fresh copy keeps the damage to one byte; changes must not pile up from one round to the
      // next.
      std::string damaged = text;
      damaged[at] = b;
      // The result is dropped because a damaged text may parse or fail; what counts are the
      // expectations inside Parse.
      Parse(damaged);
    }
}

// What a settings text cannot do: constructs that need a program are refused
// and logged, faults fail their statement, and the rest is parsed.
TEST(WyxParse, SettingsFaultsFailTheirStatement) {
  struct Row {
    std::string text;
    bool ok;
    std::vector<std::string> log, boxes;
  };
  const std::string none = " не подключить без программы"_w;
  // A logged error and a failed parse are separate things: the BDSK row logs the refused KLIB
  // module and still succeeds, while a second form F fails. Case matters as well, since lower-case
  // sql asks for KRTTI and fails but SQL passes silently. For a fault in a nested block the inner
  // statement is logged first, then the block that holds it, as with Left=1 inside E<TWEdit>.
  const Row rows[] = {
      {kTyp + "#F<BDSK> ! *\\;", true, {"Error * UseModWyx. [ORDERS] " + std::string("модуль [KLIB]"_w) + none}, {}},
      {kTyp + "#TRANSACTION<F> ! *1;\\;", true, {}, {"Не найти формы [F] для транзакция|MakFST"_w}},
      {kTyp + "#F<TWForm> ! *\\;\r\n" + kTyp + "#F<TWForm> ! *\\;", false,
       {".. parser-error [ORDERS] in record [F]"}, {}},
      {kTyp + "#F<TWForm> ! *\\;\r\n+ E<TWEdit>; Left=1; \\;", false,
       {"Warning * PWithWyx. Некорректное вложение настройки [E<TWEdit>]"_w,
        "Warning * PSimpWyx. присвоение на уровне модуля невозможно [Left=1]"_w,
        ".. with-parser-error [ORDERS].[E<TWEdit>]] in 0 [Left=1]", ".. parser-error [ORDERS] in 9 [E<TWEdit>]"},
       {"PWithWyx. Некорректное вложение настройки [E<TWEdit>]|ORDERS"_w}},
      {"x = 1;", false,
       {"Warning * PSimpWyx. присвоение на уровне модуля невозможно [x = 1]"_w, ".. parser-error [ORDERS] in 0 [x = 1]"}, {}},
      {kTyp + "#F<TWForm> ! *; Width=(1; \\;", false,
       {"PCalcWyx-error: ORDERS.F[(1]: "_w + std::string("дисбаланс скобок"_w), "(1\r\n(~ выделено знаком [~]"_w,
        ".. record-parser-error [ORDERS].[F] in [Width=(1]", ".. parser-error [ORDERS] in record [F]"}, {}},
      {kTyp + "#F<TWForm> ! *; Width=2 3} \\;", false, {}, {}},
      {"sql select;", false, {"Error * UseModWyx. [ORDERS] " + std::string("модуль [KRTTI]"_w) + none,
                               ".. parser-error [ORDERS] in 0 [sql select]"}, {}},
      {"SQL select;", true, {}, {}},
      {"* anything (;", true, {}, {}},
      {";", true, {}, {}},
      {"i += 1;", true, {}, {}},
      {"^^;", false, {".. parser-error [ORDERS] in 0 [^^]"}, {}},
      {"^;", false, {".. parser-error [ORDERS] in 0 [^]"}, {}},
      {"+ -D x; \\;", false, {"Warning * PWithWyx. nx=NIL ?!", ".. parser-error [ORDERS] in 9 [-D x]"}, {}},
      {"+ Transaction; \\;", false, {}, {}},
  };
  for (const Row& row : rows) {
    const Parsed r = Parse(row.text);
    EXPECT_TRUE(r.scanned) << row.text;
    EXPECT_EQ(r.ok, row.ok) << row.text;
    // A failing row with an empty log column leaves the log unchecked, as for Width=2 3}. A
    // succeeding row is compared in any case, so there an empty column demands an empty log.
    if (!row.log.empty() || row.ok) {
      EXPECT_EQ(r.log, row.log) << row.text;
    }
    EXPECT_EQ(r.boxes, row.boxes) << row.text;
  }
}

}  // namespace

namespace {

// Text in, tree and log out, for the statement and block forms of a program's
// modules that need no module use.
struct Golden {
  std::string text;
  bool ok;
  std::string tree;
  std::vector<std::string> log;
};

// The log is compared for failing cases too, unlike in the table above, so an empty list here
// means silence. Boxes are not compared.
void CheckGolden(const Golden& g) {
  const Parsed r = Parse(g.text);
  EXPECT_TRUE(r.scanned) << g.text;
  EXPECT_EQ(r.ok, g.ok) << g.text;
  EXPECT_EQ(r.tree, g.tree) << g.text;
  EXPECT_EQ(r.log, g.log) << g.text;
}

TEST(WyxParse, StatementForms) {
  // Several forms are rewritten on the way into the tree. Left=CS(x) becomes the call CS(x,Left),
  // with the target as last argument; ^lbl(a=1, b+=2) puts both assignments before the jump; + a,
  // b nests b inside a under one closing mark. A failed statement keeps its node, like the second
  // :L1, and its neighbours are still parsed: Pos(x) gets its elements although M(1, b) before it
  // failed.
  const Golden cases[] = {
      {"p @; a'b = 0; \\;", true,
       "PRO \"p \"\n  SMP[NIL] \"a'b = 0\"\n  MOV \" 0\": CNN\"0\"\n  MOV \" 0\": CNN\"0\"\n", {}},
      {"p @; x := y + 1; \\;", true, "PRO \"p \"\n  SMP[NIL] \"x := y + 1\"\n  MOV \" y + 1\": NAM\"y\" ADD\"+\" CNN\"1\"\n", {}},
      {"p @; f.g(1) = 2; \\;", true, "PRO \"p \"\n  SMP[NIL] \"f.g(1) = 2\"\n  MOV \" 2\": CNN\"2\"\n", {}},
      {"p @; Left=CS(x); \\;", false, "PRO \"p \"\n  SMP \"CS(x,Left)\": NAM\"CS\" CPC\"(\"(NAM\"x\" ZAP\",\" NAM\"Left\")\n",
       {"Error * UseModWyx. [ORDERS] "_w + std::string("модуль [KLIB] не подключить без программы"_w),
        "PCalcWyx-error: ORDERS.p[CS(x,Left)]: 0", "CS(x,Left)\r\n~S(x,Left)"_w + std::string(" выделено знаком [~]"_w),
        ".. procedure-parser-error [ORDERS].[p] in 0 [CS(x,Left)]", ".. parser-error [ORDERS] in procedure [p]"}},
      {"p @; = a+1; \\;", true, "PRO \"p \"\n  MOV \" a+1\": NAM\"a\" ADD\"+\" CNN\"1\"\n  SMP \"= a+1\"\n", {}},
      {"= 1;", false, "SMP \"= 1\"\n",
       {"Warning * PSimpWyx. Оператор выхода из процедуры вне какой-либо процедуры. ORDERS"_w, ".. parser-error [ORDERS] in 0 [= 1]"}},
      {"p @; :L1; :L1; \\;", false, "PRO \"p \"\n  DEC\n  REF \"L1\"\n  SMP \":L1\"\n",
       {".. procedure-parser-error [ORDERS].[p] in 0 [:L1]", ".. parser-error [ORDERS] in procedure [p]"}},
      {"p @; ^lbl(a=1, b+=2); \\;", true,
       "PRO \"p \"\n  MOV \"1\": CNN\"1\"\n  SMP[CMP] \"b+=2\": NAM\"b\" ADD\"+\" EQU\"=\" CNN\"2\"\n  JMP \"lbl\"\n  SMP[NIL] \"^lbl(a=1, b+=2)\"\n", {}},
      {"p @; ^lbl 5; \\;", false, "PRO \"p \"\n  SMP \"^lbl 5\"\n",
       {".. procedure-parser-error [ORDERS].[p] in 0 [^lbl 5]", ".. parser-error [ORDERS] in procedure [p]"}},
      {"p @; x ? a; | b; \\; \\;", true, "PRO \"p \"\n  IFU \"x \": NAM\"x\"\n    SMP \"a\": NAM\"a\"\n  else\n    SMP[ELS] \"b\": NAM\"b\"\n", {}},
      {"initial   ? a; \\;\r\nINITIAL ? b; \\;", true, "IFU \"initial\"\n  SMP \"a\": NAM\"a\"\nIFU \"INITIAL\"\n  SMP \"b\": NAM\"b\"\n", {}},
      {"p @; ? (a; | b); \\; \\;", false, "PRO \"p \"\n  IFU \"\"\n    SMP \"(a\"\n  else\n    SMP[ELS] \"b)\"\n",
       {".. if-parser-error [ORDERS].[] in 0 [(a]", ".. if(else)-parser-error [ORDERS].[] in 0 [b)]",
        ".. procedure-parser-error [ORDERS].[p] in 5 []", ".. parser-error [ORDERS] in procedure [p]"}},
      {"p @; k ?? 1 -> x; \\\\\\;", true, "PRO \"p \"\n  CAS \"k \": NAM\"k\"\n    CSA \"1 \": CNN\"1\"\n      SMP \"x\": NAM\"x\"\n", {}},
      {"p @; + a, b; x; \\; \\;", true,
       "PRO \"p \"\n  WTH \"a\": NAM\"a\"\n    WTH \"b\": NAM\"b\"\n      SMP \"x\": NAM\"x\"\n", {}},
      {"p @; + -NN i; i; \\; \\;", true, "PRO \"p \"\n  DEC\n  WTH \"-NN i\": NAM\"i\"\n    SMP \"i\": NAM\"i\"\n", {}},
      {"p @; + M(a, b); \\; + M(1, b); \\; + Pos(x); \\; \\;", false,
       "PRO \"p \"\n  WTH \"M(a, b)\": NAM\"M\" CPC\"(\"(NAM\"a\")\n  WTH[HID] \"M(1, b)\": NAM\"M\" CPC\"(\"(CNN\"1\" ZAP\",\" NAM\"b\")\n"
       "  WTH \"Pos(x)\": NAM\"Pos\" CPC\"(\"(NAM\"x\")\n",
       {".. procedure-parser-error [ORDERS].[p] in with [M(1, b)]", ".. parser-error [ORDERS] in procedure [p]"}},
      {"\x92R ! \"Orders\" rest; f; \\;", true, "TYP \"R\"\n  SMP \"rest\": NAM\"rest\"\n  SMP \"f\": NAM\"f\"\n", {}},
      // a field line uses the library modules, which a stand-alone module refuses
      {"\x92R ! KEY(id) \"Orders\"; \\;", false, "TYP \"R\"\n  DEC\n  SMP \"+NN id\\x22\\xCA\\xEB\\xFE\\xF7\\x22 = key \\x22\\xCF\\xE5\\xF0\\xE2\\xE8\\xF7\\xED\\xFB\\xE9 \\xEA\\xEB\\xFE\\xF7 \\xE7\\xE0\\xEF\\xE8\\xF1\\xE8\\x22\"\n",
       {"Error * UseModWyx. [ORDERS] модуль [KLIB] не подключить без программы"_w,
        ".. record-parser-error [ORDERS].[R] in [+NN id\"Ключ\" = key \"Первичный ключ записи\"]"_w,
        ".. parser-error [ORDERS] in record [R]"}},
      {"\x92P^PP^PPP ! ; \\;\r\n\x92I[B]=\"x(y)\" ! ; \\;\r\n\x92" "C(B) L ! ; \\;\r\n\x92#A ! ; \\;", true,
       "TYP \"P^PP^PPP\"\nTYP \"I[B]=\\x22x(y)\\x22\"\nTYP \"C(B) L\"\nTYP[PBL] \"#A\"\n", {}},
      {"\x92" "A<B ! ; \\;\r\n\x92" "A(B ! ; \\;\r\n\x92" "1A ! ; \\;\r\n\x92I[B]=x ! ; \\;", false,
       "TYP \"A<B\"\nTYP \"A(B\"\nTYP \"1A\"\nTYP \"I[B]=x\"\n",
       {".. parser-error [ORDERS] in record [A]", ".. parser-error [ORDERS] in record [A]",
        ".. parser-error [ORDERS] in record []", ".. parser-error [ORDERS] in record [I]"}},
  };
  for (const Golden& g : cases) CheckGolden(g);
}

TEST(WyxParse, UseLinesInAProgram) {
  TWyxDiag diag;
  ProgramModule pm("-USE A , B;\r\n-USE.DEBUG C;\r\n-USE.OTHER D;\r\n-USE_ Main;\r\n-USE A;\r\n-USEx;");
  // DEBUG must be defined before Parse, where the conditional use lines are decided; the
  // constructor has only scanned the text.
  AddDefFRE(pm.m, "DEBUG", 5);
  // This has to follow the constructor, which installs a loader that accepts everything. The
  // earlier loader is put back by the destructor of pm, so nothing needs restoring here.
  SetWyxLuse([](QYFRE*, QYUSM* e) { return PView(e->namO) != "B"; });
  EXPECT_FALSE(pm.Parse());
  // B is listed although its loading was refused, and A once despite its second line. D is missing
  // because OTHER is not defined, and Main because a module does not use itself.
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_NE(pm.m->sym, nullptr);  // every module of a program connects SYSTEM
  EXPECT_NE(pm.m->sym->sre, nullptr);
  // Only the repeated A raises a box, with the module's name as caption; the refused B raises
  // none.
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Warn, "Повторное подключение модуля A"_w, "Main"}}));
  EXPECT_EQ(DumpTree(pm.m), "SMP[NIL] \"-USE A , B\"\nSMP[NIL] \"-USE.DEBUG C\"\nSMP[NIL] \"-USE.OTHER D\"\n"
                            "SMP[NIL] \"-USE_ Main\"\nSMP[NIL] \"-USE A\"\nSMP \"-USEx\"\n");
}

}  // namespace
