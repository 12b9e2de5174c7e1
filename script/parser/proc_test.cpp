// Procedure declarations of a program's module: name parts, attribute letters,
// parameter groups, result types, heading tails, constructors, with-parameters,
// key parameters of form methods and the faults with their codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// «name [flags] (param:type/fbt[flags]=default ...) :result» and the body.
std::string Proc(const QYOPR* n) {
  // The index is the bit number in kste, so the order must follow the flag enumeration; bits
  // without a name here print as their number.
  static constexpr const char* kFlags[] = {"FUN", "MET", "MEF", "AVL", "4",   "WEI", "WEE", "7",   "OVR", "VRT", "DYN",
                                           "STC", "SAC", "EXP", "OFO", "CLS", "ABS", "OVL", "RIN", "LCK", "CON", "DES",
                                           "22",  "ITY", "PRF", "25",  "ASM", "27",  "MSG", "29",  "MOVI"};
  // Indexed by bit number as well, for the flags of a single parameter.
  static constexpr const char* kPab[] = {"VAR", "WHT", "PNT", "DES", "ARO", "CNS", "OUT", "KBE", "GEN", "MSG"};
  const auto* p = As<QYPRO>(n);
  std::string out = std::string(PView(p->nam)) + (InSet(n->ste, oprPBL) ? " pub" : "") + (InSet(n->ste, oprHID) ? " hid" : "");
  std::string flags;
  for (unsigned b = 0; b < std::size(kFlags); ++b)
    if ((p->kste >> b) & 1u) flags += (flags.empty() ? "" : ",") + std::string(kFlags[b]);
  if (!flags.empty()) out += " [" + flags + "]";
  out += " (";
  for (const QYPRA* a = p->frp; a; a = a->nxt) {
    if (a != p->frp) out += " ";
    out += std::string(PView(a->nam)) + ":" + std::string(PView(a->typ)) + "/" + std::to_string(a->fbt);
    std::string pf;
    for (unsigned b = 0; b < std::size(kPab); ++b)
      if ((a->ste >> b) & 1u) pf += (pf.empty() ? "" : ",") + std::string(kPab[b]);
    if (!pf.empty()) out += "[" + pf + "]";
    // din holds either the default value or, for a key parameter, the key, so both print after
    // "=".
    if (a->din) out += "=" + DumpVELs(a->din);
  }
  out += ")";
  if (p->tyr) out += " :" + std::string(PView(p->tyr)) + "/" + std::to_string(p->fbr);
  if (p->wsf) out += " FORM " + std::string(PView(p->wsf));
  out += "\n";
  for (const QYOPR* c = p->fir; c; c = c->nxtO) {
    const std::string d = DumpNode(c, VelPrint::Wyx);
    // Indents each line of the child's dump. The dump has to end in a line break, since the loop
    // steps to just past the one it finds.
    for (std::size_t at = 0; at < d.size();) {
      const std::size_t end = d.find('\n', at);
      out += "  " + d.substr(at, end - at + 1);
      at = end + 1;
    }
  }
  return out;
}

// Returns the first procedure or prototype from n onwards, or null, which the callers assert
// against.
QYOPR* FindProc(QYOPR* n) {
  return FirstNode(n, [](const QYOPR* x) { return x->typ == oprPRO || x->typ == oprPRT; });
}

struct Row {
  std::string text;
  bool ok;
  // Compared for failing rows too, so it pins down how much of the procedure exists when parsing
  // stops.
  std::string proc;
};

TEST(WyxProc, NamePartsHeadingsAndParameters) {
  // Some rows come in pairs that fix a border: "@Q" is a statement while "@Q x" fails on its
  // letters, and "F(a, b)" makes a key of "a" but a typed parameter of " b". In failing rows "(+)"
  // keeps its record because 213 comes before the list is cleared, while "(a:NN,)" adds none for
  // the empty group.
  const Row rows[] = {
      {"p:I @(a:NN); x; \\;", true, " hid ()\n  SMP \"x\"\n"},
      {"#Calc @(a:NN, b:NN):NN Result:=a+b; \\;", true,
       "Calc pub [FUN] (a:NN/7 b:NN/7) :NN/7\n  SMP[NIL,PRR] \"Result:=a+b\"\n  MOV \"a+b\": a+b\n"},
      {"f @:F; \\;", true, "f [FUN] () :F/10\n  SMP[NIL] \"Result=F\"\n  MOV \"F\": F\n"},
      {"f @:T; \\;", true, "f [FUN] () :T/10\n  SMP[NIL] \"Result=T\"\n  MOV \"T\": T\n"},
      {"p @$V; \\;", true, "p [VRT,STC] ()\n"},
      {"p @OV; \\;", true, "p ()\n  SMP \"OV\": OV\n"},
      {"p @(a,b:NN); \\;", true, "p (x:a/0[GEN] b:NN/7)\n"},
      {"p @(a'b:S40); \\;", true, "p (a:S40/9 b:S40/9)\n"},
      {"p @(CONST TList'TStrings); \\;", true, "p (TList:TList/0[CNS] TStrings:TStrings/0[CNS])\n"},
      {"p @(x: NN); \\;", true, "p (x:NN/7)\n"},
      {"p @(MESSAGE TMsg); \\;", true, "p [MSG] (TMsg:TMsg/0[MSG])\n"},
      {"p @(\x97" "a'b:NN); \\;", true, "p (a:NN/7[VAR] b:NN/7[VAR])\n"},
      {"p @(a:NN=5, NN*); \\;", true, "p (a:NN/7=CNN\"5\" n:NN/7[ARO,GEN])\n"},
      {"p @() Show Windows; \\;", true, "p ()\n  SMP \"Show\": Show\n"},
      {"p @() ShowWindows; \\;", true, "p ()\n  SMP \"ShowWindows\": ShowWindows\n"},
      {"p @() Go FORM Main; \\;", true, "p () FORM Main\n  SMP \"Go\": Go\n"},
      {"p\x85 @; \\;", true, "p [PRF] ()\n"},
      {"p:W @; \\;", true, "p [WEI] ()\n"},
      {"p @F(F05,^S); \\;", true, "p [MEF] (:/0[KBE]=CNN\"0063\"#1109 :/0[KBE]=CNH\"1300\"#19)\n"},
      {"p @F(a, b); \\;", true, "p [MEF] (:/0[KBE]=NAM\"a\" x:b/0[GEN])\n"},
      {"p @(+w:TForm, +v:TX); y; \\;", true,
       "p (w:TForm/0[WHT] v:TX/0[WHT])\n  WTH \"w\": w\n    WTH \"v\": v\n      SMP \"y\": y\n"},
      {"p:X @; \\;", false, " ()\n"},
      {"p:W:H @; \\;", false, " ()\n"},
      {"p @(+); \\;", false, "p (:/0[WHT])\n"},
      {"p @(^p:TX); \\;", false, "p (p:TX/0[WHT,PNT])\n"},
      {"p @(a:NN,); \\;", false, "p (a:NN/7)\n"},
      {"p @: NN; \\;", false, "p ()\n"},
      {"p @(a:NN, a:NN); \\;", false, "p (a:NN/7 a:NN/7)\n"},
      {"p @Q; \\;", true, "p ()\n  SMP \"Q\": Q\n"},
      {"p @Q x; \\;", false, "p ()\n"},
  };
  for (const Row& row : rows) {
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_EQ(pm.Parse(), row.ok) << row.text;
    QYOPR* p = FindProc(pm.m->fir);
    ASSERT_NE(p, nullptr) << row.text;
    EXPECT_EQ(Proc(p), row.proc) << row.text;
    // The tree must stay consistent after a failed parse as well.
    EXPECT_EQ(CheckTree(pm.m), "") << row.text;
  }
}

TEST(WyxProc, ErrorCodesAndReports) {
  struct Code {
    std::string text;
    std::int32_t err;
  };
  // Each row reaches one code: "(+)" gives 213 outside a class, while inside one a marker after
  // another group gives 215 or 216.
  const Code codes[] = {
      {"p @(+); \\;", 213},
      {"1p @; \\;", 28},
      {"p @(^p:TX); \\;", 217},
      {"p @(a:NN,); \\;", 212},
      {"p @(a:); \\;", 214},
      {"p @('a:NN); \\;", 211},
      {"p @; \\; p @; \\;", 2},
      {kTyp + "R ! ; p @; \\; \\;", 29},
      {kTyp + "p @;", 210},
      {kTyp + "C(TObject) ! ; p @(a:NN, +); \\; \\;", 215},
      {kTyp + "C(TObject) ! ; p @(a:NN, -); \\; \\;", 216},
  };
  for (const Code& c : codes) {
    TWyxDiag diag;
    ProgramModule pm(c.text);
    EXPECT_FALSE(pm.Parse()) << c.text;
    // Procedures without a code are passed over, because in the row with two procedures p the
    // first is correct and the second carries code 2.
    QYOPR* p = FindProc(pm.m->fir);
    while (p && !Osd(p).err) p = FindProc(p->nxtO);
    ASSERT_NE(p, nullptr) << c.text;
    EXPECT_EQ(Osd(p).err, c.err) << c.text;
    // The text "]: " comes from PProcWyx, which puts the name in brackets before the code's text
    // in the program's error list.
    EXPECT_NE(pm.p->aer.find("]: "), std::string::npos) << c.text;
  }
  // The last two cases report their own text and set no code, so the message itself is compared.
  // The first ten characters of a log line are left out of the comparison.
  TWyxDiag diag;
  ProgramModule pm("p @(a:NN, a:NN); \\;");
  pm.Parse();
  EXPECT_EQ(diag.lines[0].substr(10), "Error * PProcWyx. Повторное использование имени параметра [a] процедуры [p]"_w);
  ProgramModule blank("p @: NN; \\;");
  blank.Parse();
  EXPECT_NE(blank.p->aer.find("Недопустим пробел перед указанием типа результата функции"_w), std::string::npos);
}

TEST(WyxProc, MethodsConstructorsAndOverloads) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "C(TObject) ! ; Make @(+); \\; Done @(-); \\; Bad @(+):NN; \\; \\;");
  // Bad alone makes the parse fail, as a constructor with a result type; Make and Done before it
  // must still be complete.
  EXPECT_FALSE(pm.Parse());
  QYOPR* make = As<QYTYP>(pm.m->fir)->fir;
  // The marker leaves no parameter behind, and the constructor's result type is the name of its
  // class.
  EXPECT_EQ(Proc(make), "Make [MET,CON] () :C/0\n");
  EXPECT_EQ(Proc(make->nxtO), "Done [MET,DES] ()\n");
  EXPECT_EQ(diag.lines[0].substr(10), "Warning * PProcWyx. Конструктор [Bad] наделен типом."_w);

  // only methods of form classes overload; the letter F comes too late for that
  ProgramModule over("p @F(a:NN); \\; p @F(b:S); \\;");
  EXPECT_FALSE(over.Parse());
  // The code sits on the second p, the last node of the module, because its name was already taken
  // when it was declared.
  EXPECT_EQ(Osd(over.m->lst).err, 2);

  ProgramModule typed(kTyp + "R ! ;\r\n\\;\r\np @(Color:(Red, Green)); \\;");
  EXPECT_TRUE(typed.Parse());
  // The inline enumeration is placed directly before the procedure that uses it, so it follows the
  // record R and precedes p.
  QYOPR* e = typed.m->fir->nxtO;
  ASSERT_EQ(e->typ, oprENU);
  // The parameter's type is the name the enumeration was given, so the expected text is built from
  // the node.
  EXPECT_EQ(Proc(e->nxtO), "p (Color:" + std::string(PView(As<QYENU>(e)->nam)) + "/0)\n");
  EXPECT_EQ(As<QYENU>(e)->qen, 2);
  // The elements land in the module's table, and "Green" is found under "GREEN", so the lookup
  // ignores case.
  EXPECT_EQ(typed.m->nms->GetName("GREEN")->typ, PNMT_Elet);
  EXPECT_EQ(CheckTree(typed.m), "");
}

TEST(WyxProc, BodyFailuresAndOpensAreClosed) {
  TWyxDiag diag;
  // The first statement opens a block, and the second one cannot be parsed.
  ProgramModule pm("p @; -Src:O H; -NN 1a; \\;");
  EXPECT_FALSE(pm.Parse());
  // The failed statement stays in the tree as text, and the closing OPX node is there although the
  // body failed.
  EXPECT_EQ(DumpTree(pm.m), "PRO \"p \"\n  OPN[CMP]\n  MOV[HID]\n  DEC\n  DEC\n  SMP[NIL] \"-Src:O H\"\n  SMP \"-NN 1a\"\n"
                            "  OPX\n");
  bool logged = false;
  // The log line names the module, the procedure and the text of the failing statement; it may
  // stand anywhere among the lines.
  for (const std::string& line : diag.lines) logged = logged || line.substr(10) == ".. procedure-parser-error [Main].[p] in 0 [-NN 1a]";
  EXPECT_TRUE(logged);
  EXPECT_EQ(CheckTree(pm.m), "");
}

}  // namespace
