// The expression text writer: its table in both notations, the options, names
// with their qualification, line breaking (a Wyx line never ends in "."), and
// that printing leaves the elements alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/pastext.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

// One element of a list to build: kind, text, code and sub-list.
struct It {
  // Takes a view of the text without copying it, so the characters must outlive the item. The
  // literals in the tables do; Chain needs a vector of its own for them.
  It(QYTYV k, std::string_view s = {}, std::int32_t code = 0) : typ(k), txt(s), tst(code) {}
  // For bracket kinds, whose contents become the sub-list.
  It(QYTYV k, std::initializer_list<It> list) : typ(k), sub(list) {}
  QYTYV typ;
  std::string_view txt;
  std::int32_t tst = 0;
  std::vector<It> sub;
};

// Each test gets a fresh module "F" with empty text. The destructor releases it, also after a
// failed ASSERT.
struct PasText : ::testing::Test {
  QYFRE* m = NewQYFRE("F", "");
  ~PasText() override { DoneQYFRE(m); }

  // Turns the items into linked elements and returns the first, or null for an empty list. Items
  // with contents are built recursively, with their element passed as top.
  QYVEL* Build(const std::vector<It>& items, QYVEL* top = nullptr) {
    QYVEL *first = nullptr, *prev = nullptr;
    for (const It& it : items) {
      QYVEL* e = NewVEL(m);
      e->typ = it.typ;
      // The element points at the characters of the item, so those must stay alive as long as the
      // list is printed. The length goes into szt because a view needs no terminating zero.
      e->txt = it.txt.empty() ? nullptr : it.txt.data();
      e->szt = static_cast<std::int32_t>(it.txt.size());
      e->tst = it.tst;
      e->top = top;
      // Kind looks at prv to decide on the blank in front of "not", so the backward links have to
      // be right as well.
      e->prv = prev;
      (prev ? prev->nxt : first) = e;
      prev = e;
      if (!it.sub.empty()) e->bot = Build(it.sub, e);
    }
    return first;
  }
  std::string Print(const QYVEL* list, std::uint32_t options = 0, bool result = true) {
    // Starts with text in it, so each call also checks that VelToPas clears the string.
    std::string s = "junk";
    VelToPas(m, list, result, s, options);
    return s;
  }
};

constexpr std::uint32_t kWyx = 1u << ptoWYX;

TEST_F(PasText, TableInBothNotations) {
  struct Row {
    std::vector<It> list;
    std::string pascal, wyx;
  };
  // Some rows sit on the edges of the tables: standard function 12 has no name, 20033 is the last
  // structure field and 20034 lies past it, and tyvCRE has no fixed text and prints "?".
  const std::vector<Row> rows = {
      {{{tyvNAM, "a"}, {tyvEQU}, {tyvCNN, "1"}}, "a=1", "a=1"},
      {{{tyvNAM, "x"}, {tyvMOV}, {tyvCNH, "FF"}}, "x:=$FF", "x:=0FFH"},
      {{{tyvCNH, "0FF"}}, "$0FF", "0FFH"},  // as the parser keeps «0FFH»: no second zero
      {{{tyvDTX, "1"}, {tyvDTP}, {tyvCNN, "5"}}, "1..5", "1..5"},
      {{{tyvBLT}, {tyvORR}, {tyvBLF}}, "True or False", "T or F"},
      {{{tyvNAM, "a"}, {tyvMOD}, {tyvCNN, "1_000"}}, "a mod 1000", "a$1000"},
      {{{tyvNAM, "A_B"}, {tyvADD}, {tyvNAM, "C\x96" "D"}}, "AB+C_D", "A_B+C\x96" "D"},
      {{{tyvSTR, "it's"}, {tyvADD}, {tyvSTR, "say \"x\""}}, "'it''s'+'say \"x\"'", "\"it's\"+\"say  x \""},
      {{{tyvSTA, "raw"}}, "'raw'", "'raw'"},
      {{{tyvSTR, "one\r\ntwo"}}, "'one'+\r\n'two'", "\"one\"+\r\n\"two\""},
      {{{tyvNAM, "f"}, {tyvCPC, {{tyvNAM, "a"}, {tyvZAP}, {tyvCNN, "2"}}}, {tyvCPQ, {{tyvCNN, "1"}, {tyvDTP}, {tyvCNN, "5"}}}},
       "f(a,2)[1..5]", "f(a,2)[1..5]"},
      {{{tyvNAM, "a"}, {tyvNOT}, {tyvNAM, "b"}}, "a not b", "a not b"},
      {{{tyvNOT}, {tyvNAM, "b"}, {tyvAND}, {tyvNAM, "c"}}, "not b and c", "not b and c"},
      {{{tyvRAI}, {tyvNAM, "E"}}, "raise E", "raise E"},
      {{{tyvCON}}, "continue", "continue"},
      {{{tyvSTF, {}, 5}, {tyvSTF, {}, 8}, {tyvSTF, {}, 12}}, "SizeOfCHARUnknown{STF}", "SizeOfCHARUnknown{STF}"},
      {{{tyvSKP, {}, 20001}, {tyvFLD}, {tyvSKP, {}, 20033}, {tyvSKP, {}, 20034}}, "tit.fldUnknown{SKP}",
       "tit.fldUnknown{SKP}"},
      {{{tyvCRE, "1E5"}, {tyvNOP}, {tyvDCC}, {tyvCRD, "2.5"}}, "? div 2.5", "? div 2.5"},
      {{{tyvINH}, {tyvNAM, "P"}, {tyvCAS}, {tyvDSL}, {tyvODT}, {tyvDTZ}, {tyvPNT}, {tyvBAP}, {tyvWIS}},
       "inherited P CASE //:;^' is ", "inherited P CASE //:;^' is "},
      {{{tyvNAM, "a"}, {tyvCRL}, {tyvNAM, "b"}}, "a\r\nb", "a\r\nb"},
  };
  for (const Row& r : rows) {
    QYVEL* list = Build(r.list);
    // One list is printed in both notations, so the second result also depends on the first print
    // leaving the elements as they were.
    EXPECT_EQ(Print(list), r.pascal) << r.pascal;
    EXPECT_EQ(Print(list, kWyx), r.wyx) << r.wyx;
  }
  EXPECT_EQ(Print(nullptr), "");
}

TEST_F(PasText, Options) {
  QYVEL* list = Build({{tyvNAM, "a"}, {tyvEQU}, {tyvSTR, "x"}});
  // Framed: the expression as one Pascal literal, each string quote an #39 piece.
  EXPECT_EQ(Print(list, 1u << ptoAPO), "'a='+#39+'x'+#39+''");
  // A framed text is Pascal source: run, it must give the unframed text, whose
  // SQL string keeps its apostrophe doubled.
  const auto run = [](std::string_view pascal) {
    // A small reader for the framed form: it joins literals and #39 pieces and skips whatever
    // stands between them. It knows no other Pascal.
    std::string out;
    for (std::size_t i = 0; i < pascal.size();) {
      // Tested only outside a literal, because the inner loop below consumes a literal completely.
      if (pascal.substr(i, 3) == "#39") out += '\'', i += 3;
      else if (pascal[i] != '\'') ++i;  // the + between pieces
      else
        for (++i; i < pascal.size(); ++i) {
          // An apostrophe not followed by another one ends the literal, as does one that is the
          // last character of the text.
          if (pascal[i] == '\'' && (i + 1 >= pascal.size() || pascal[i + 1] != '\'')) { ++i; break; }
          // The first apostrophe of a pair is skipped and the second one is added, so a pair
          // yields a single character.
          if (pascal[i] == '\'') ++i;
          out += pascal[i];
        }
    }
    return out;
  };
  QYVEL* sql = Build({{tyvNAM, "B"}, {tyvEQU}, {tyvSTR, "O'Brien"}});
  EXPECT_EQ(Print(sql), "B='O''Brien'");
  // The frame holds four apostrophes between O and Brien. Reading the literal halves them to two,
  // which is the notation of the unframed text.
  EXPECT_EQ(run(Print(sql, 1u << ptoAPO)), "B='O''Brien'");
  EXPECT_EQ(run(Print(list, 1u << ptoAPO)), "a='x'");
  // The backquote stands in front of each element, operators included, and outside the quotes of a
  // string.
  EXPECT_EQ(Print(list, 1u << ptoBQT), "`a`=`'x'");
  // 866 to 1251 for string constants only.
  QYVEL* dos = Build({{tyvSTR, "\xA0\xE0"}, {tyvSTA, "\xA0"}});
  // The two bytes of the tyvSTR become 0xE0 and 0xF0, while the tyvSTA keeps its 0xA0. The two
  // apostrophes in the middle are the end of one constant and the start of the next.
  EXPECT_EQ(Print(dos, 1u << ptoDOS), "'\xE0\xF0''\xA0'");
  // The blanks of the source text, and no breaking.
  int err;
  ASSERT_TRUE(SetTextFRE(m, "a  = 1", err));
  QYVEL* src = Build({{tyvNAM, "a"}, {tyvEQU}, {tyvCNN, "1"}});
  // Offsets count from 0 in "a  = 1": a at 0, = at 3 and 1 at 5. Set by hand, because Build
  // doesn't fill them in.
  src->oif = 0;
  src->nxt->oif = 3;
  src->nxt->nxt->oif = 5;
  // Two source blanks in front of = come out as one. With both options set ptoBLK wins, so no
  // backquote appears.
  EXPECT_EQ(Print(src, (1u << ptoBLK) | (1u << ptoBQT)), "a = 1");
  // Comments and string pieces.
  QYVEL* marks = Build({{tyvNAM, "c"}, {tyvSTR, "s"}});
  Incl(marks->ste, velCOM);
  // velSIB puts an apostrophe, a line break and "+" in front of the element and velSIE puts "+"
  // and an apostrophe behind it. The constant's own quotes stand between them.
  Incl(marks->nxt->ste, velSIB);
  Incl(marks->nxt->ste, velSIE);
  EXPECT_EQ(Print(marks), "{c}'\r\n+'s'+'");
}

TEST_F(PasText, NamesAndQualification) {
  QYVEL* r = Build({{tyvNAM, "my_res"}});
  // The mark alone isn't enough: the name turns into "Result" only if the caller also passes
  // result as true.
  Incl(r->ste, velPRR);
  EXPECT_EQ(Print(r), "Result");
  EXPECT_EQ(Print(r, 0, false), "myres");
  // Stays set on m for the rest of the test. The names used further down have no underscore, so it
  // doesn't affect them.
  Incl(m->frc, frcNONU);
  EXPECT_EQ(Print(r, 0, false), "my_res");

  QYVEL* typed = Build({{tyvNAM, "T"}});
  // A type code takes precedence over the text, so the "T" is never printed.
  typed->fbt = 9;
  typed->zsv = 20;
  EXPECT_EQ(Print(typed), "String[20]");

  QYVEL* own = Build({{tyvNAM, "x"}});
  // mdu is null here, so the qualifier is the name of the printed module itself, "F".
  Incl(own->ste, velUSM);
  EXPECT_EQ(Print(own), "F_auto.x");

  QYFRE* lib = NewQYFRE("LIB", "");
  // Both usage counters start at 0, which makes this an entry that was never used. It borrows its
  // name and module from lib, so lib is released only after the last print.
  QYUSM use{};
  use.nam = lib->nam;
  use.sre = lib;
  QYVEL* q = Build({{tyvNAM, "y"}});
  q->mds = &use;
  EXPECT_EQ(Print(q), "LIB.y");  // never used: no unit suffix
  EXPECT_FALSE(InSet(lib->frc, frcASUF));
  // The entry now counts as used. Nothing but printing the name sets frcASUF on lib, as the checks
  // before and after show.
  use.qud = 1;
  EXPECT_EQ(Print(q), "LIB_auto.y");
  EXPECT_TRUE(InSet(lib->frc, frcASUF));

  QYVEL* p = Build({{tyvNAM, "z"}});
  p->pre = BslStr(m, "Obj");
  EXPECT_EQ(Print(p), "Objz");
  Incl(p->ste, velPRT);
  EXPECT_EQ(Print(p), "Obj.z");
  // pre takes precedence over mdp, so it has to be cleared before the qualification through mdp
  // can show.
  p->pre = nullptr;
  p->mdp = &use;
  EXPECT_EQ(Print(p), "LIB_auto.z");
  DoneQYFRE(lib);
}

TEST_F(PasText, AnsiStringProgram) {
  // The flag belongs to the program and AnsiS reads it through the module's prg, so this test
  // needs a module created inside a program.
  QYPRG* prg = NewProgram("P", {}, 1u << fprAnsiS);
  QYUSM* entry;
  QYFRE* pm = NewPrgQYFRE(prg, "M", entry);
  std::string s;
  // Mixed case on purpose: PCHAR is recognised in any spelling and replaced by one fixed form.
  QYVEL* e = NewVELNam(pm, "pChar");
  AppVELStf(e, 8);
  VelToPas(pm, e, true, s, 0);
  EXPECT_EQ(s, "PAnsiCharANSICHAR");
  TypToPas(pm, 18, 0, s, "");
  EXPECT_EQ(s, "AnsiString");
  TypToPas(pm, 0, 0, s, "PCHAR");
  EXPECT_EQ(s, "PAnsiChar");
  DoneProgram(prg);
}

TEST_F(PasText, TypeNames) {
  const std::vector<std::pair<int, std::string>> table = {
      {2, "char"},    {3, "byte"},     {4, "word"},     {5, "shortint"}, {6, "SmallInt"}, {7, "longint"},
      {8, "real48"},  {9, "ShortString"}, {10, "boolean"}, {11, "single"}, {12, "double"},  {13, "extended"},
      {14, "Comp"},   {15, "Int64"},   {31, "Int64"},   {32, "Int64"},   {16, "CARDINAL"}, {18, "String"},
      {19, "Pointer"}, {26, "BZDATEL"}, {27, "BZTIMEL"}, {28, "BZUMOMENT"}, {17, "???"},   {1, "???"}};
  std::string s;
  for (const auto& [code, name] : table) {
    TypToPas(m, static_cast<std::uint8_t>(code), 0, s, "N");
    EXPECT_EQ(s, name) << code;
  }
  // Code 0 passes the name through. Without fprAnsiS even PCHAR stays as it was given.
  TypToPas(m, 0, 0, s, "PCHAR");
  EXPECT_EQ(s, "PCHAR");
}

TEST_F(PasText, UnitSuffixRule) {
  struct Row {
    QYFRC flag;
    std::int32_t qus, qud;
    bool result, var;
  };
  // The last two values are the expected answer and the expected flag. frcEXTU and frcBTXT refuse
  // the suffix although the entry is used, and leave the flag true; frcFOSU turns it false. The
  // frcMAIN rows show that either counter is enough.
  const std::vector<Row> rows = {
      {frcEXTU, 1, 1, false, true}, {frcBTXT, 1, 0, false, true}, {frcFOSU, 1, 1, false, false},
      {frcMAIN, 0, 0, false, false}, {frcMAIN, 0, 1, true, true},  {frcMAIN, 2, 0, true, true}};
  for (const Row& r : rows) {
    QYFRE* used = NewQYFRE("U", "");
    Incl(used->frc, r.flag);
    QYUSM e{};
    e.sre = used;
    e.qus = r.qus;
    e.qud = r.qud;
    // Starts as the opposite of the expected value, so a call that doesn't write the flag fails
    // the test.
    bool var = !r.var;
    EXPECT_EQ(UsmAutoSuffix(&e, var), r.result) << int(r.flag);
    EXPECT_EQ(var, r.var) << int(r.flag);
    // The module must be flagged exactly when the answer is true; a refused suffix leaves no mark.
    EXPECT_EQ(InSet(used->frc, frcASUF), r.result);
    DoneQYFRE(used);
  }
}

TEST_F(PasText, PrintingLeavesElementsAlone) {
  QYVEL* list = Build({{tyvCNN, "1_000"}, {tyvADD}, {tyvNAM, "a_b"}, {tyvSTR, "x\r\ny"}});
  std::vector<QYVEL> before;
  // Plain copies of the elements, with pointers and flags, to compare byte by byte afterwards.
  for (QYVEL* e = list; e; e = e->nxt) before.push_back(*e);
  // The five option bits give 32 combinations, 0 to 31, and each is printed once.
  for (std::uint32_t opt = 0; opt < 32; ++opt) Print(list, opt);
  std::size_t i = 0;
  for (QYVEL* e = list; e; e = e->nxt, ++i) EXPECT_EQ(std::memcmp(e, &before[i], sizeof(QYVEL)), 0) << i;
  // The comparison above covers the pointer to the text but not the characters behind it. These
  // are checked here on "1_000", which prints without its underscore.
  EXPECT_EQ(std::string_view(list->txt, list->szt), "1_000");
}

// A dotted chain of names of the given length, long enough to need breaking.
std::vector<It> Chain(std::vector<std::string>& names, std::size_t len, int count) {
  std::vector<It> items;
  // The items hold views into these strings. Without the reserve a growing vector would move them
  // and leave earlier views dangling. The caller keeps names alive as long as the list.
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    names.push_back(std::string(len, static_cast<char>('A' + i % 26)));
    // A dot goes between names but not before the first one, so 30 names make 59 elements.
    if (i) items.push_back(It(tyvFLD));
    items.push_back(It(tyvNAM, names.back()));
  }
  return items;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // Steps over the two bytes of each break. What follows the last break is added after the loop,
  // even if it is empty.
  for (std::size_t n; (n = s.find("\r\n", at)) != std::string::npos; at = n + 2) out.push_back(s.substr(at, n - at));
  out.push_back(s.substr(at));
  return out;
}

// A line is broken after the element that carries it past kPasLineMax
// characters: a line of exactly that length stays whole.
TEST_F(PasText, LineBreaksOnlyPastTheLimit) {
  // With 80 characters the name still fits and the "+" makes 81, so the break follows the "+".
  // With 81 the name itself is too long and the break comes right after it.
  for (const std::size_t len : {kPasLineMax, kPasLineMax + 1}) {
    const std::string name(len, 'A');
    const std::string want = len <= kPasLineMax ? name + "+\r\nb" : name + "\r\n+b";
    EXPECT_EQ(Print(Build({{tyvNAM, name}, {tyvADD}, {tyvNAM, "b"}})), want) << len;
  }
}

TEST_F(PasText, LongDottedValueScansBackAsOneStatement) {
  // Different name lengths shift the place where the limit falls, so it is reached on names as
  // well as on dots.
  for (std::size_t len = 1; len <= 40; ++len) {
    std::vector<std::string> names;
    QYVEL* list = Build(Chain(names, len, 30));
    const std::string pas = Print(list);
    const std::string wyx = Print(list, kWyx);
    // An element is only added to a line of at most 80 characters, so a Pascal line can pass the
    // limit by no more than one name.
    for (const std::string& line : Lines(pas)) EXPECT_LE(line.size(), kPasLineMax + len) << len;
    for (const std::string& line : Lines(wyx)) {
      EXPECT_LE(line.size(), kPasLineMax + len + 1) << len;
      EXPECT_FALSE(!line.empty() && line.back() == '.') << len;
    }
    // Same text once the breaks are gone.
    std::string flatW, flatP;
    for (const std::string& line : Lines(wyx)) flatW += line;
    for (const std::string& line : Lines(pas)) flatP += line;
    // The names consist of capital letters only, which both notations write alike, so the texts
    // may differ only in where they are broken.
    EXPECT_EQ(flatW, flatP) << len;

    TWyxDiag diag;
    QYFRE* back = NewQYFRE("B", "");
    int err;
    // The broken value becomes the right side of an assignment and is scanned again. A line ending
    // in "." would be taken for a section line and split the statement.
    ASSERT_TRUE(SetTextFRE(back, "X := " + wyx + ";\r\n", err));
    EXPECT_TRUE(ScanWyx(back));
    const std::string tree = DumpTree(back);
    EXPECT_EQ(tree.substr(0, 4), "SMP ") << len;
    // One line in the dump means that the whole value came back as a single statement.
    EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 1) << tree;
    DoneQYFRE(back);
  }
  // A break that would fall right after the dot goes in front of it.
  const std::string first(80, 'N');
  QYVEL* list = Build({{tyvNAM, first}, {tyvFLD}, {tyvNAM, "B"}});
  // The name fills 80 characters and the dot makes 81. Pascal breaks behind the dot, Wyx in front
  // of it.
  EXPECT_EQ(Print(list), first + ".\r\nB");
  EXPECT_EQ(Print(list, kWyx), first + "\r\n.B");
  // The opening apostrophe counts too, so the line reaches 81 with the name and is broken before
  // the dot is written.
  EXPECT_EQ(Print(list, 1u << ptoAPO), "'" + first + "'+\r\n'.B'");
}

}  // namespace
