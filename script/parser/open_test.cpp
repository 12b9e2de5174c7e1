// Open statements of a program's procedures: the open node with its mode,
// options, cursor parameters, handle parts and connection, the declarations
// it makes, and the faults that switch it off.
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

QYOPN* FirstOpen(QYOPR* n) { return As<QYOPN>(FirstNode(n, [](const QYOPR* x) { return x->typ == oprOPN; })); }

std::string Flags(const QYOPN* o) {
  static constexpr const char* kNames[] = {"MDZ", "ADH", "CDO", "KEY", "GDR", "VIP", "MPS", "IFU", "CLX", "NCU", "NDH", "SOF"};
  std::string out;
  for (unsigned b = 0; b < std::size(kNames); ++b)
    if ((o->kste >> b) & 1u) out += (out.empty() ? "" : ",") + std::string(kNames[b]);
  return out;
}

TEST(WyxOpen, SelectOpenDeclaresHandleAndState) {
  TWyxDiag diag;
  ProgramModule pm("p @; -Src:O H select * from T; x; \\;");
  EXPECT_TRUE(pm.Parse());
  QYOPN* o = FirstOpen(pm.m->fir);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(PView(o->src), "Src");
  EXPECT_EQ(o->opv, opvOPN);
  EXPECT_EQ(PView(o->hnd), "H");
  EXPECT_EQ(WyxVELs(o->osi), "select*fromT");
  EXPECT_EQ(o->tag, 1);
  ASSERT_NE(o->dch, nullptr);
  EXPECT_EQ(PView(As<QYDEC>(o->dch)->tps), "BDSK");
  EXPECT_TRUE(InDec(As<QYDEC>(o->dch)->kste, decSRD));
  EXPECT_EQ(As<QYDEC>(o->dco)->fbt, fbtBool);
  EXPECT_EQ(o->dcp, nullptr);
  EXPECT_EQ(As<QYPRO>(pm.m->fir)->nms->GetName("H")->typ, PNMT_HDsrc);
  // the open and its hidden assignment, the state and handle declarations,
  // the switched-off statement and the closing node at the procedure's end
  EXPECT_EQ(DumpTree(pm.m), "PRO \"p \"\n  OPN[CMP]\n  MOV[HID]\n  DEC\n  DEC\n  SMP[NIL] \"-Src:O H select * from T\"\n"
                            "  SMP \"x\": NAM\"x\"\n  OPX\n");
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"KLIB", "SRUB", "ZEZA", "UBINA"}));
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxOpen, CursorParametersAndModes) {
  TWyxDiag diag;
  ProgramModule pm("p @; -Src(NN'5, R'X%10%2, \"a,b)\"):LC(M*P) #H^(a, b)=f(1, 2) rest; \\;");
  EXPECT_TRUE(pm.Parse());
  QYOPN* o = FirstOpen(pm.m->fir);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->opv, opvLCE);
  EXPECT_EQ(Flags(o), "MDZ,ADH,VIP,CLX,NCU,NDH");
  ASSERT_NE(o->frp, nullptr);
  EXPECT_EQ(o->frp->typ, fbtLint);
  EXPECT_EQ(WyxVELs(o->frp->vlp), "5");
  QYOPP* r = o->frp->nxt;
  EXPECT_EQ(r->typ, fbtReal);
  EXPECT_EQ(WyxVELs(r->vlp), "X");
  EXPECT_EQ(r->rln, 10);
  EXPECT_EQ(r->rdc, 2);
  EXPECT_EQ(r->nxt->typ, fbtLint);
  EXPECT_EQ(DumpVELs(r->nxt->vlp), "STR\"a,b)\"");
  EXPECT_EQ(DumpVELs(o->zub), "NAM\"a\"");
  EXPECT_EQ(WyxVELs(o->hni), "f(1,2)");
  EXPECT_EQ(WyxVELs(o->osi), "rest");
  EXPECT_EQ(WyxVELs(o->ssfL), "doplNoCounter");
  EXPECT_EQ(o->cls, o->nxtO);  // closed at once
  EXPECT_EQ(o->dch, nullptr);
  EXPECT_NE(o->mpp, nullptr);
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxOpen, ModeTable) {
  const std::pair<std::string, QYCOP> modes[] = {{"C", opvCRE}, {"G", opvLCE}, {"L", opvLOK}, {"LC", opvLCE},
                                                 {"N", opvNIM}, {"O", opvOPN}, {"T", opvTMP}, {"V", opvVIR}};
  for (const auto& [letter, mode] : modes) {
    TWyxDiag diag;
    ProgramModule pm("p @; -Src:" + letter + " H; \\;");
    EXPECT_TRUE(pm.Parse()) << letter;
    QYOPN* o = FirstOpen(pm.m->fir);
    EXPECT_EQ(o->opv, mode) << letter;
    EXPECT_EQ(InSet(o->kste, opnGDR), letter == "G") << letter;
  }
}

TEST(WyxOpen, ConnectionFromSourceBlockOrModuleDefault) {
  TWyxDiag diag;
  ProgramModule pm("p @; + Source H1; -Src:O H; \\; \\;");
  pm.m->nhd = BslStr(pm.m, "H0");
  EXPECT_TRUE(pm.Parse());
  EXPECT_EQ(WyxVELs(FirstOpen(pm.m->fir)->nhd), "H1");
  ProgramModule plain("p @; -Src:O H; \\;");
  plain.m->nhd = BslStr(plain.m, "H0");
  EXPECT_TRUE(plain.Parse());
  EXPECT_EQ(WyxVELs(FirstOpen(plain.m->fir)->nhd), "H0");
}

TEST(WyxOpen, FaultsSwitchTheOpenOff) {
  struct Row {
    std::string text;
    std::string warning;  // the first log line; "" when the closing line comes first
  };
  const std::string w = "Warning * POpenWyx. ";
  const std::string mod = ", модуль [Main]"_w;
  const Row rows[] = {
      {"p @; -Src:O H,x; \\;", w + "рукоятка BDSK имеет неверный разделитель [,]"_w + mod},
      {"p @; -Src:O H; -Src:O H; \\;", w + "Повторное объявление рукоятки [H]"_w + mod},
      {"-Src:O H;", "Warning.Open. На уровне модуля ?! Main"_w},
      {"p @; -Src:X H; \\;", ""},
      {"p @; -Src: H; \\;", ""},
      {"p @; -Src:OH; \\;", ""},
      {"p @; -Src(R'X%10%2%3):O H; \\;", ""},
      {"p @; -Src(Q'x):O H; \\;", w + "Не найден стандартный тип [Q] при передаче параметра курсора"_w + mod},
      {"p @; -Src(a,):O H; \\;", w + "Пустой параметр курсора"_w + mod},
      {"p @; -Src:O H(); \\;", w + "Пустой набор параметров"_w + mod},
  };
  for (const Row& row : rows) {
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_FALSE(pm.Parse()) << row.text;
    QYOPN* o = FirstOpen(pm.m->fir);
    while (o && !InSet(o->ste, oprNIL)) o = FirstOpen(o->nxtO);
    ASSERT_NE(o, nullptr) << row.text;
    ASSERT_FALSE(diag.lines.empty()) << row.text;
    const std::string statement = row.text.substr(row.text.find('-'), row.text.find(';', row.text.find('-')) - row.text.find('-'));
    const std::string closingLine = "Warning.Open. [" + statement + "] Main";
    EXPECT_EQ(diag.lines[0].substr(10), row.warning.empty() ? closingLine : row.warning) << row.text;
    bool closing = false;
    for (const std::string& line : diag.lines) closing = closing || line.substr(10) == closingLine;
    EXPECT_TRUE(closing) << row.text;
    EXPECT_EQ(CheckTree(pm.m), "") << row.text;
  }
}

}  // namespace

// An if's condition that is an open statement: the open goes in front of the
// if, its state variable becomes the condition, and it is closed at the end of
// the branch that runs when the source opened (the else-branch for «~ -»),
// after the closes of the branch's own opens; an empty branch gives it none.
TEST(WyxOpen, OpenConditionsOfIfs) {
  struct Row {
    std::string text;
    std::string tree;
  };
  const std::string head = "PRO \"p \"\n  OPN[CMP]\n  MOV[HID]\n  DEC\n  DEC\n";
  const Row rows[] = {
      {"p @; -Src:O H select * from T ? a; \\; \\;",
       head + "  IFU \"-Src:O H select * from T \": NAM\"V00000\"\n    SMP \"a\": NAM\"a\"\n    OPX\n"},
      {"p @; ~ -Src(NN'1):O H ? a; | b; \\; \\;",
       "PRO \"p \"\n  OPN[CMP]\n  MOV[HID]\n  MOV[HID]\n  DEC\n  DEC\n  DEC\n  IFU \"~ -Src(NN'1):O H \": NAM\"V00000\"\n    SMP \"a\": NAM\"a\"\n  else\n"
              "    SMP[ELS] \"b\": NAM\"b\"\n    OPX[ELS]\n"},
      {"p @; -Src:O H ? | b; \\; \\;", head + "  IFU \"-Src:O H \": NAM\"V00000\"\n  else\n    SMP[ELS] \"b\": NAM\"b\"\n"},
      {"p @; ~ -Src:O H ? a; \\; \\;", head + "  IFU \"~ -Src:O H \": NAM\"V00000\"\n    SMP \"a\": NAM\"a\"\n"},
      {"p @; -Src:O H ? -In:O G; -Two:O K; \\; \\;",
       // the branch's opens declare their variables in the procedure, in front of the if
       head + "  DEC\n  DEC\n  DEC\n  DEC\n  IFU \"-Src:O H \": NAM\"V00000\"\n    OPN[CMP]\n    MOV[HID]\n"
              "    SMP[NIL] \"-In:O G\"\n    OPN[CMP]\n    MOV[HID]\n    SMP[NIL] \"-Two:O K\"\n    OPX\n    OPX\n    OPX\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_TRUE(pm.Parse());
    EXPECT_EQ(DumpTree(pm.m), row.tree);
    auto* f = As<QYIFU>(FirstNode(pm.m->fir, [](const QYOPR* x) { return x->typ == oprIFU; }));
    QYOPN* o = FirstOpen(pm.m->fir);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(f->opn, o);
    EXPECT_EQ(o->ifo, f);
    const QYOPR* n = o->nxtO;  // the open, its assignments and declarations, then the if
    while (n && (n->typ == oprMOV || n->typ == oprDEC)) n = n->nxtO;
    EXPECT_EQ(n, f);
    EXPECT_TRUE(InSet(o->kste, opnIFU));
    EXPECT_EQ(InSet(f->kste, ifsNOPN), row.text.find('~') != std::string::npos);
    QYOPR* guarded = InSet(f->kste, ifsNOPN) ? f->lse : f->lst;
    EXPECT_EQ(o->cls, guarded && guarded->typ == oprOPX ? guarded : nullptr);
    EXPECT_EQ(PView(As<QYDEC>(o->dco)->nam), VText(f->cel));
    EXPECT_EQ(CheckTree(pm.m), "");
  }
}

// Texts that only look like an open: a blank or nothing after the minus, a
// name ended by another character, a negation of three bytes alone.
TEST(WyxOpen, ConditionsThatAreNoOpen) {
  for (const std::string cond : {"- x", "-x", "-x>0", "-(x)", "~ -x", "- Src:O H"}) {
    SCOPED_TRACE(cond);
    TWyxDiag diag;
    ProgramModule pm("p @; " + cond + " ? a; \\; \\;");
    pm.Parse();
    EXPECT_EQ(FirstOpen(pm.m->fir), nullptr);
    auto* f = As<QYIFU>(FirstNode(pm.m->fir, [](const QYOPR* x) { return x->typ == oprIFU; }));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->opn, nullptr);
    EXPECT_NE(f->cel, nullptr);
    EXPECT_FALSE(InSet(f->kste, ifsNOPN));
  }
}

// An open condition that fails switches the open off and makes the if's parse
// false; the close it still gets is switched off with it.
TEST(WyxOpen, AFailingOpenCondition) {
  TWyxDiag diag;
  ProgramModule pm("p @; -Src:X H ? a; \\; \\;");
  EXPECT_FALSE(pm.Parse());
  QYOPN* o = FirstOpen(pm.m->fir);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(InSet(o->ste, oprNIL));
  ASSERT_NE(o->cls, nullptr);
  EXPECT_TRUE(InSet(o->cls->ste, oprNIL));
  EXPECT_EQ(o->ifo, nullptr);
  EXPECT_EQ(CheckTree(pm.m), "");
}
