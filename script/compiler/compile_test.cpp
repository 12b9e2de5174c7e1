// The node dispatcher with its hook table, compile-once, name binding and the
// compiler's small support routines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/core/builders.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

// A module with plain statement nodes whose compiler is a test hook.
class CompileTest : public ::testing::Test {
 protected:
  // The hook table outlives a test, so the replaced hook is kept for TearDown; the static switches
  // are reset because the previous test may have changed them.
  void SetUp() override {
    m_ = NewQYFRE("MOD", "");
    old_ = SetCmpHook(oprSMP, Hook);
    calls_ = 0;
    answer_ = true;
    recurse_ = false;
  }
  void TearDown() override {
    SetCmpHook(oprSMP, old_);
    DoneQYFRE(m_);
  }
  QYOPR* Node(int kind = oprSMP) { return AddOPR(m_, kind, &m_->fir, false, &m_->lst); }
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    // Cuts the first 10 characters of a longer line, so that the expectations compare the message
    // alone.
    for (const std::string& l : diag_.lines) out.push_back(l.size() > 10 ? l.substr(10) : l);
    return out;
  }

  // Plays the compiler of oprSMP nodes: it counts its calls, asks for the same node again when
  // recurse_ is set, throws for vop 99 and otherwise returns answer_.
  static bool Hook(QYFRE*, QYOPR* node) {
    ++calls_;
    if (recurse_) {
      EXPECT_TRUE(CompileOprOnce(node));  // a node that refers to itself
    }
    if (node->vop == 99) throw std::runtime_error("fault");
    return answer_;
  }
  // Static because a TCmpHook is a plain function pointer and gets no fixture object.
  static inline int calls_ = 0;
  static inline bool answer_ = true, recurse_ = false;

  TWyxDiag diag_;
  QYFRE* m_ = nullptr;
  TCmpHook old_ = nullptr;
};

// Uses CompileOpr directly, since CompileOprOnce would answer the second request for the same node
// from its stored result.
TEST_F(CompileTest, DispatcherMarksTheResult) {
  QYOPR* n = Node();
  EXPECT_TRUE(CompileOpr(m_, n));
  EXPECT_TRUE(InSet(n->ste, oprCMP));
  EXPECT_TRUE(InSet(m_->frc, frcROUT));
  answer_ = false;
  EXPECT_FALSE(CompileOpr(m_, n));
  EXPECT_FALSE(InSet(n->ste, oprCMP));

  Incl(n->ste, oprHID);  // switched off: untouched, the hook not called
  calls_ = 0;
  EXPECT_FALSE(CompileOpr(m_, n));
  EXPECT_EQ(calls_, 0);

  // No hook is installed for this kind, so the built-in case answers: true without any work.
  EXPECT_TRUE(CompileOpr(m_, Node(oprREF)));
  EXPECT_FALSE(CompileOpr(m_, Node(oprCAS)));  // a case without a selector

  QYOPR* bad = Node();
  bad->vop = 99;
  EXPECT_THROW(CompileOpr(m_, bad), std::runtime_error);
  // The exception is logged before it is raised again; oprSMP is kind 0, hence typ=0.
  EXPECT_EQ(Log(), (std::vector<std::string>{"EXCEPTION in CompileOpr.[MOD] typ=0"}));
}

TEST_F(CompileTest, CompileOnce) {
  QYOPR* n = Node();
  recurse_ = true;
  EXPECT_TRUE(CompileOprOnce(n));
  // The request made inside the hook was answered from the node, so the hook did not run a second
  // time.
  EXPECT_EQ(calls_, 1);
  recurse_ = false;
  QYOPR* failed = Node();
  answer_ = false;
  EXPECT_FALSE(CompileOprOnce(failed));
  EXPECT_FALSE(CompileOprOnce(failed));
  // One call for n and one for failed: a stored false is final too and is not tried again.
  EXPECT_EQ(calls_, 2);
}

TEST_F(CompileTest, CompileNameX) {
  QYOPR* enu = Node(oprENU);
  QYOPR* value = NewOPR(m_, oprDEC);
  value->own = enu;
  QYOPR* type = Node();
  QYNME label{BslStr(m_, "L"), PNMT_Label, nullptr};
  QYNME param{BslStr(m_, "P"), PNMT_Param, type};
  QYNME used{BslStr(m_, "U"), PNMT_UseM, type};
  QYNME bare{BslStr(m_, "T"), PNMT_Type, nullptr};
  // Kind 12 holds the value's node, and the binder goes from there through own to the enumeration.
  QYNME element{BslStr(m_, "E"), 12, value};
  QYNME named{BslStr(m_, "X"), PNMT_Type, type};
  // Both entries carry a node, yet their kinds are silent ones: false, no log line, and type is
  // not compiled.
  EXPECT_FALSE(CompileNameX(&param));
  EXPECT_FALSE(CompileNameX(&used));
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(CompileNameX(&label));
  EXPECT_FALSE(CompileNameX(&bare));
  // The label's kind has no rule, so its number 8 is logged; the type is of a kind that needs a
  // node and has none.
  EXPECT_EQ(Log(), (std::vector<std::string>{".. CompileNameX [L] 8", "!! CompileNameX. [T] np^.adx=NIL"}));
  EXPECT_TRUE(CompileNameX(&element));  // through its enumeration, which needs nothing
  EXPECT_TRUE(InSet(enu->ste, oprCMW));
  EXPECT_TRUE(CompileNameX(&named));
  EXPECT_TRUE(CompileNameX(&named));
  // Two requests for named make one call, which also shows that param and used did not reach the
  // hook.
  EXPECT_EQ(calls_, 1);
}

TEST_F(CompileTest, ProceduresByName) {
  QYOPR* var = Node(oprDEC);
  QYNME* e = m_->nmp->RegNameA(BslStr(m_, "COUNT"));
  e->typ = PNMT_Var;
  e->adx = var;
  // COUNT exists but is a variable, so it ends in the same box as NONE, which does not exist.
  CompStdProc(m_, "COUNT");
  CompStdProc(m_, "NONE");
  EXPECT_EQ(diag_.Boxes(),
            (std::vector<WyxBoxRec>{{WyxBox::Error, "CompStdProc: не найти процедуры [COUNT] в модуле [MOD]"_w, "CompStdProc"},
                                    {WyxBox::Error, "CompStdProc: не найти процедуры [NONE] в модуле [MOD]"_w, "CompStdProc"}}));
  CompileNameALL(m_, "nowhere");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * CompileNameALL. Не найден объект [nowhere]"_w}));
}

TEST_F(CompileTest, DateAndTimeTypes) {
  // A code that is neither date nor time gives null before any look-up, hence no box.
  EXPECT_EQ(FindBzType(m_, nullptr, fbtLint), nullptr);
  EXPECT_TRUE(diag_.Boxes().empty());
  EXPECT_EQ(FindBzType(m_, nullptr, fbtDate), nullptr);
  QYOPR* t = Node(oprTYP);
  QYNME* e = m_->nms->RegNameA(BslStr(m_, "BZ_TIMEL"));
  e->typ = PNMT_Type;
  e->adx = t;
  EXPECT_EQ(FindBzType(m_, nullptr, fbtTime), t);
  // Only the date look-up, made while its type was not registered, left a box; the time look-up
  // succeeded.
  EXPECT_EQ(diag_.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error, "Не найти [BZ_DATEL] ?!"_w, "MOD"}}));
}

TEST_F(CompileTest, CountedBlocks) {
  // The counters run for the whole program, so the test compares differences and not absolute
  // values.
  const std::uint64_t got = MemWyxCmp.BytesGot, freed = MemWyxCmp.BytesFreed;
  void* p;
  CntGetCmp(p, 40);
  EXPECT_EQ(static_cast<const char*>(p)[39], 0);
  CntFreeCmp(p, 40);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MemWyxCmp.BytesGot - got, 40u);
  EXPECT_EQ(MemWyxCmp.BytesFreed - freed, 40u);
}

// "$" before hexadecimal digits, not after an operand, becomes one constant.
TEST_F(CompileTest, HexConstants) {
  struct Row {
    bool name;  // the element after "$" is a name, else a number
    std::string text;
    bool before;  // a name stands in front of "$"
    bool ok;
    std::string dump;
  };
  // FG is refused because G is no hexadecimal digit, and the last row because "$" follows a name.
  // A refused row must dump the list unchanged.
  const std::vector<Row> rows = {
      {true, "FF", false, true, "CNH\"FF\" ADD\"+\""},
      {false, "10", false, true, "CNH\"10\" ADD\"+\""},
      {true, "FG", false, false, "MOD\"$\" NAM\"FG\" ADD\"+\""},
      {true, "FF", true, false, "NAM\"a\" MOD\"$\" NAM\"FF\" ADD\"+\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    QYVEL* first = NewVELNam(m_, "a");
    QYVEL* dollar = AppVEL(first, tyvMOD);
    dollar->txt = "$";
    dollar->szt = 1;
    QYVEL* next = r.name ? AppVELNam(dollar, r.text) : AppVELCnn(dollar, r.text);
    // An element behind the digits shows that the merged constant is linked to what follows it.
    QYVEL* plus = AppVEL(next, tyvADD);
    plus->txt = "+";
    plus->szt = 1;
    QYVEL* list = first;
    if (!r.before) {
      list = dollar;
      // HexConstVEL looks at prv to find an operand, so the name in front has to be cut off for
      // these rows.
      dollar->prv = nullptr;
    }
    EXPECT_EQ(HexConstVEL(dollar), r.ok);
    EXPECT_EQ(DumpVELs(list), r.dump);
  }
}

}  // namespace
