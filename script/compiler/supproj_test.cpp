// Project-mode support routines: the record type behind a with header, the
// case over command-line parameters, menu-item conditions.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/projtest.h"
#include "script/compiler/support.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/calc.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Adds to the project fixture a module with the record type TRec, which has its own member table,
// the number variable N and the variable R of type TRec. The tests resolve their names against
// these.
class SupTest : public ProjTest {
 protected:
  void SetUp() override {
    ProjTest::SetUp();
    rec_ = As<QYTYP>(AddOPR(m_, oprTYP, &m_->fir, false, &m_->lst));
    rec_->nam = BslStr(m_, "TRec");
    rec_->nms = new TQYNam;
    recName_ = Entry(m_->nms, "TREC", PNMT_Type, rec_);
    Entry(m_->nms, "N", PNMT_Var, Decl(nullptr, fbtLint));
    Entry(m_->nms, "R", PNMT_Var, Decl(recName_, 0));
  }

  using ProjTest::Decl;
  using ProjTest::Entry;
  // The shorter overloads fill in the module. Without the using declarations above they would hide
  // the base class's versions, which they call.
  QYNME* Entry(TQYNam* table, const char* name, std::int32_t kind, void* node) {
    return Entry(m_, table, name, kind, node);
  }
  QYDEC* Decl(QYNME* type, std::uint8_t fbt) { return Decl(m_, nullptr, fbt, type); }

  QYTYP* rec_ = nullptr;
  QYNME* recName_ = nullptr;
};

// One row per name-kind group: what the first name is bound to, and the log.
TEST_F(SupTest, SeanByNameKind) {
  auto* enumType = NewOPR(m_, oprENU);
  QYNME enumName{BslStr(m_, "COLORS"), PNMT_Enum, enumType};
  QYDEC* noType = Decl(nullptr, fbtLint);
  noType->tps = BslStr(m_, "Unknown");
  // Both bits are set, and the expected line reports decVSX.
  noType->kste |= (std::uint64_t{1} << decVSR) | (std::uint64_t{1} << decVSX);
  // Two declared type names that stand for each other, so following them never reaches a record;
  // the row expects the line for a missing type and that the call returns.
  QYDEC* loopA = Decl(nullptr, 0);
  QYDEC* loopB = Decl(nullptr, 0);
  QYNME aliasA{BslStr(m_, "TA"), 7, loopA}, aliasB{BslStr(m_, "TB"), 7, loopB};
  loopA->anm = &aliasB;
  loopB->anm = &aliasA;
  QYPRA param{};
  param.anm = &enumName;
  param.abt = enumType;
  QYPOC prop{};
  // Only the type's name is set and abt stays nil, which is what the property row expects to see
  // reported.
  prop.anm = recName_;
  struct Row {
    std::string text;
    std::int32_t kind;
    void* node;
    bool found;
    std::string log;
  };
  const std::vector<Row> rows = {
      {"X", PNMT_Type, rec_, true, ""},
      {"^X", PNMT_Var, Decl(recName_, 0), true, ""},
      {"X", -1, nullptr, false, "nmd=NIL [X]"},
      {"\"s\"", 0, nullptr, false, "e^.typ=2 [s]"},
      {"X", PNMT_Var, noType, false, "нет декларации [X] [Unknown] decVSX is True"_w},
      {"X", PNMT_Var, loopA, false, "dc^.abt=NIL [X]"},
      {"X", PNMT_Param, &param, false, "неподходящий тип 10 для объекта параметра [X]"_w},
      {"X", PNMT_Proc, nullptr, false, "нет процедуры [.X]"_w},
      {"X", PNMT_Prop, &prop, false, "po^.abt=NIL [X]"},
      {"X", PNMT_Label, nullptr, false, "e^.nmd^.typ=8 [X]"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.log);
    diag_.Clear();
    QYVEL* list = Parse(r.text, nullptr);
    // In "^X" the pointer element comes first, so the binding goes to the element after it.
    QYVEL* name = list->typ == tyvPNT ? list->nxt : list;
    QYNME entry{BslStr(m_, "X"), r.kind, r.node};
    // A row with kind -1 leaves the name unbound, which is the nmd=NIL case.
    if (r.kind >= 0) name->nmd = &entry;
    // Starts out as the right answer, so that a failing row proves Sean sets the type back to nil.
    QYOPR* type = rec_;
    TQYNam* table = Sean(m_, nullptr, list, type);
    EXPECT_EQ(table != nullptr, r.found);
    EXPECT_EQ(type, r.found ? static_cast<QYOPR*>(rec_) : nullptr);
    EXPECT_EQ(Log(), r.log.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Warning * Sean.[Main] " + r.log});
  }
}

// A variable's type reached through declared type names: kTypeNameChainMax names
// are followed, one more ends with the log line of a missing type.
TEST_F(SupTest, SeanFollowsTypeNamesToTheLimit) {
  // One pass at the limit and one just above it, so a limit shifted by one in either direction
  // fails.
  for (const int names : {kTypeNameChainMax, kTypeNameChainMax + 1}) {
    SCOPED_TRACE(names);
    diag_.Clear();
    QYNME* to = recName_;  // the last declared name denotes TRec
    QYDEC* d = nullptr;
    // Builds the chain from its end: T0 stands for TRec, T1 for T0 and so on. X is then declared
    // with the last name made, so exactly that many names lie between X and the record.
    for (int k = 0; k < names; ++k) {
      d = Decl(to, 0);
      to = Entry(m_->nms, ("T" + std::to_string(k)).c_str(), PNMT_TypeQ, d);
    }
    QYVEL* list = Parse("X", nullptr);
    QYNME entry{BslStr(m_, "X"), PNMT_Var, Decl(to, 0)};
    list->nmd = &entry;
    QYOPR* type = nullptr;
    TQYNam* table = Sean(m_, nullptr, list, type);
    const bool within = names <= kTypeNameChainMax;
    EXPECT_EQ(table, within ? rec_->nms : nullptr);
    EXPECT_EQ(type, within ? static_cast<QYOPR*>(rec_) : nullptr);
    EXPECT_EQ(Log(), within ? std::vector<std::string>{} : std::vector<std::string>{"Warning * Sean.[Main] dc^.abt=NIL [X]"});
  }
}

TEST_F(SupTest, WithHeader) {
  // The header compiles in both passes; with wthNOP set, the member table and the record type must
  // stay empty.
  for (bool noBinding : {false, true}) {
    QYOPR* w = AddOPR(m_, oprWTH, &m_->fir, false, &m_->lst);
    w->pam = m_;
    if (noBinding) As<QYWTH>(w)->kste |= 1u << wthNOP;
    w->cel = Parse("R", w);
    EXPECT_TRUE(WithHdrCmp(m_, w));
    EXPECT_EQ(As<QYWTH>(w)->hnm, noBinding ? nullptr : rec_->nms);
    EXPECT_EQ(As<QYWTH>(w)->hty, noBinding ? nullptr : rec_);
  }
  // A with-block that has no header expression is refused.
  QYOPR* bare = AddOPR(m_, oprWTH, &m_->fir, false, &m_->lst);
  EXPECT_FALSE(WithHdrCmp(m_, bare));
}

TEST_F(SupTest, CaseOverParameters) {
  QYOPR* pro = AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst);
  As<QYPRO>(pro)->nam = BslStr(m_, "Main");
  As<QYPRO>(pro)->nms = new TQYNam;
  QYOPR* c = ConstrCAS(m_, pro, true, BslStr(m_, "PROGRAMS"));
  // The default branch stands in the middle on purpose: its statement must still come out after
  // the loop, whatever its place among the branches.
  for (const char* cond : {"\"-a\"", "", "\"-b\""}) {
    QYOPR* b = ConstrCSA(m_, c, true, nullptr);
    // ParamCaseLoop passes over branches marked oprCMP, so the mark is taken off before the call.
    Excl(b->ste, oprCMP);
    if (*cond) As<QYCSA>(b)->cnd = Parse(cond, b);
    ConstrSMP(m_, b, true, BslStr(m_, *cond ? "Run" : "Usage"));
  }
  ParamCaseLoop(m_, c);
  // V00000 is the loop variable and V00001 the label. Usage lies between the loop and the label,
  // so a match skips it, and the hidden case stays in the tree with its branches emptied of
  // statements.
  EXPECT_EQ(DumpNode(pro, VelPrint::Wyx),
            "PRO\n"
            "  DEC[CMP]\n"
            "  FOR[CMP]: 1,ParamCount\n"
            "    IFU: ParamStr(V00000)=\"-a\"\n"
            "      SMP[CMP]: Run\n"
            "      JMP[CMP]: V00001\n"
            "    IFU: ParamStr(V00000)=\"-b\"\n"
            "      SMP[CMP]: Run\n"
            "      JMP[CMP]: V00001\n"
            "  SMP[CMP]: Usage\n"
            "  SMP[CMP]: V00001:\n"
            "  CAS[HID,CMP]: PROGRAMS\n"
            "    CSA: ?\n"
            "    CSA: ?\n"
            "    CSA: ?\n");
  // Both generated names must be found in the procedure's own table.
  EXPECT_NE(As<QYPRO>(pro)->nms->GetName("V00000"), nullptr);
  EXPECT_EQ(As<QYPRO>(pro)->nms->GetName("V00001")->typ, PNMT_Label);
}

TEST_F(SupTest, MenuConditions) {
  struct Row {
    std::string text;
    bool ok, visible;
    std::string cek, log;
    bool box;
  };
  // The last row has the right form but an unknown name: the call still succeeds and the failure
  // appears only as a message box.
  const std::vector<Row> rows = {
      {"V(N=1)", true, true, "N=1", "", false},
      {"E(N)", true, false, "N", "", false},
      {"X(N)", false, false, "X(N)", "Error * CompMVI. [X(N)] Неизвестный флажок [X]"_w, false},
      {"N", false, false, "N", "Error * CompMVI. [N] Неверный формат"_w, false},
      {"E(Nope)", true, false, "Nope", "", true},
  };
  QYOPR* node = AddOPR(m_, oprCSA, &m_->fir, false, &m_->lst);
  node->pam = m_;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    diag_.Clear();
    TVMEN item{};
    item.csa = node;
    item.cek = Parse(r.text, node);
    EXPECT_EQ(CompMVI(m_, &item), r.ok);
    EXPECT_EQ(item.yvi, r.visible);
    // An accepted condition leaves only the expression inside the brackets; a refused one leaves
    // the list as it was parsed.
    EXPECT_EQ(WyxVELs(item.cek), r.cek);
    std::vector<std::string> log = Log();
    // Compiling the form object may put a warning of its own first; it is dropped so that only the
    // line from CompMVI is compared.
    if (!log.empty() && log[0].starts_with("Warning * CompileFormObjVCL")) log.erase(log.begin());
    if (r.box) {
      // An assertion rather than an expectation, because the next check reads the first box. The
      // log is not compared for this row.
      ASSERT_EQ(diag_.Boxes().size(), 1u);
      EXPECT_EQ(diag_.Boxes()[0].text,
                "CompMVI. Ошибка компиляции выражения условия пункта меню.          \r\n[E(Nope)]"_w);
    } else {
      EXPECT_TRUE(diag_.Boxes().empty());
      EXPECT_EQ(log, r.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.log});
    }
  }
}

}  // namespace
