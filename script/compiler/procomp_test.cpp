// The procedure compiler: compile once, recursion, procedures never compiled,
// the statements a call-trace configuration adds, assembler bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/projtest.h"
#include "script/core/builders.h"
#include "script/core/proctrace.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Fixture whose hook takes the place of the compiler for simple statements and records their texts
// in calls_, so a test can see which statements were reached and in which order. The hook is a
// static function without an object, so calls_ and self_ have to be static and are reset in SetUp
// for each test.
class ProcTest : public ProjTest {
 protected:
  void SetUp() override {
    ProjTest::SetUp();
    // The handler returned here is put back in TearDown; otherwise the recording hook would stay
    // installed for tests that follow.
    old_ = SetCmpHook(oprSMP, Hook);
    calls_.clear();
    self_ = nullptr;
  }
  void TearDown() override {
    SetCmpHook(oprSMP, old_);
    ProjTest::TearDown();
  }
  QYPRO* Proc(const char* name) {
    auto* p = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
    p->nam = BslStr(m_, name);
    p->nms = new TQYNam;
    return p;
  }
  static QYOPR* Stmt(QYPRO* p, const char* text) { return ConstrSMP(p->pam, p, true, BslStr(p->pam, text)); }
  static bool Hook(QYFRE*, QYOPR* node) {
    calls_.emplace_back(PView(BslStr(node->pam, std::string(VText(node->cel)))));
    // With self_ set, the hook asks for a procedure while its body is still being compiled, which
    // is how a recursive call is simulated.
    if (self_) {
      EXPECT_TRUE(CompileOprOnce(self_));
    }
    return true;
  }
  static inline std::vector<std::string> calls_;
  static inline QYOPR* self_ = nullptr;

  TCmpHook old_ = nullptr;
};

// The body holds A, a variable, a nested procedure with X, and B. Only A and B may reach the hook,
// because the body loop passes over declarations and nested procedures.
TEST_F(ProcTest, CompiledOnceInListOrder) {
  QYPRO* p = Proc("Work");
  Stmt(p, "A");
  AddVarDEC(m_, p, false, 7, BslStr(m_, "I"));
  QYOPR* inner = AftPRO(m_, p->lst, BslStr(m_, "Inner"));
  ConstrSMP(m_, inner, true, BslStr(m_, "X"));
  Stmt(p, "B");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(CompileOprOnce(p)) << i;
  EXPECT_TRUE(CompilePro(m_, p));  // a direct request sees the first outcome
  EXPECT_EQ(calls_, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(p_->cntCompilePro, 1);
  // Three calls through CompileOprOnce raise the counter only once; the direct CompilePro call is
  // the second request, and it returns the stored outcome.
  EXPECT_EQ(p->cql, 2);
  EXPECT_EQ(p_->pps, nullptr);  // the procedure stack is left as found
}

// The inner request must return true although the outer one has not finished. That works because
// the procedure is marked compiled before its first statement is visited.
TEST_F(ProcTest, RecursiveRequestSeesTheProcedureCompiled) {
  QYPRO* p = Proc("Self");
  Stmt(p, "Self");
  self_ = p;
  EXPECT_TRUE(CompileOprOnce(p));
  self_ = nullptr;
  EXPECT_TRUE(InSet(p->ste, oprCMP));
}

// Win passes through heading binding once and is counted, but its body is not compiled; its second
// request stops at the request counter. Talk is turned away earlier, with a warning and no count,
// so the total is 1.
TEST_F(ProcTest, ProceduresNeverCompiled) {
  QYPRO* w = Proc("Win");
  Incl(w->kste, proWEI);
  Stmt(w, "A");
  QYPRO* say = Proc("Talk");
  Incl(say->kste, proSAY);
  EXPECT_FALSE(CompilePro(m_, w));
  EXPECT_FALSE(CompilePro(m_, w));
  EXPECT_FALSE(CompilePro(m_, say));
  EXPECT_FALSE(InSet(w->ste, oprCMP));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(p_->cntCompilePro, 1);  // the proSAY request is not counted
  EXPECT_EQ(Log(), (std::vector<std::string>{"! Warning * CompilePro. [Talk] proSAY ..."}));
}

TEST_F(ProcTest, AssemblerBodyMarkedWithoutLooking) {
  QYPRO* p = Proc("Fast");
  Incl(p->kste, proASM);
  QYOPR* s = Stmt(p, "mov");
  // The mark is cleared first, so finding it set afterwards shows that CompilePro set it. The
  // empty calls_ shows that the statement did not pass through the dispatcher.
  Excl(s->ste, oprCMP);
  EXPECT_TRUE(CompilePro(m_, p));
  EXPECT_TRUE(InSet(s->ste, oprCMP));
  EXPECT_TRUE(calls_.empty());
}

// The mixed-case names check that the type is matched without regard to case. The binder's
// warnings come first in the log because the heading is bound before the parameters are examined.
TEST_F(ProcTest, InifParametersLogged) {
  QYPRO* p = Proc("Load");
  AddParPRO(m_, p, BslStr(m_, "R"), 0, BslStr(m_, "inIftype"));
  AddParPRO(m_, p, BslStr(m_, "S"), 0, BslStr(m_, "BZ_INIFTYPE"));
  AddParPRO(m_, p, BslStr(m_, "N"), 7, BslStr(m_, "IniFType"));  // a base type: not logged
  EXPECT_TRUE(CompilePro(m_, p));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * TypyPRO.[Load] Не найден тип [inIftype] параметра [R] процедуры Load"_w,
                       "Warning * TypyPRO.[Load] Не найден тип [BZ_INIFTYPE] параметра [S] процедуры Load"_w,
                       "Info * CompilePro. InifType-параметр [R:inIftype] в процедуре [Load] модуля [Main]"_w,
                       "Info * CompilePro. InifType-параметр [S:BZ_INIFTYPE] в процедуре [Load] модуля [Main]"_w}));
}

// Critical sections and thread procedures of a call-trace configuration.
TEST_F(ProcTest, TraceStatements) {
  struct Row {
    std::string name;
    bool runtime, thread;
    std::string dump;
  };
  // The procedure name selects the role: Leave gets its statement at the start, Enter at the end,
  // Maybe at the end under a condition. The first row is also a thread procedure, so its thread
  // statements enclose the LeaveCS. The last row leaves btrCSruntime off, and then neither the
  // section nor the thread flag adds anything.
  const std::vector<Row> rows = {
      {"Leave", true, true,
       "PRO[CMP]\n  SMP[CMP]: NAM\"InThrCS\" CPC(STR\"Leave\")\n  SMP[CMP]: NAM\"LeaveCS\" CPC(STR\"3\")\n"
       "  SMP[CMP]: NAM\"Body\"\n  SMP[CMP]: NAM\"OutThrCS\"\n"},
      {"Enter", true, false, "PRO[CMP]\n  SMP[CMP]: NAM\"Body\"\n  SMP[CMP]: NAM\"EnterCS\" CPC(STR\"3\")\n"},
      {"Maybe", true, false,
       "PRO[CMP]\n  SMP[CMP]: NAM\"Body\"\n  IFU: NAM\"Result\"\n    SMP[CMP]: NAM\"EnterCS\" CPC(STR\"3\")\n"},
      {"Maybe", false, true, "PRO[CMP]\n  SMP[CMP]: NAM\"Body\"\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QYTRR* t = NewTraceState(p_);
    if (r.runtime) Incl(t->ste, btrCSruntime);
    // One section with tag 3 serves all the rows; its names carry the module prefix Main.
    t->CS.push_back({3, "Main.Enter", "Main.Leave", "Main.Maybe"});
    QYPRO* p = Proc(r.name.c_str());
    if (r.thread) Incl(p->kste, proTHR);
    Stmt(p, "Body");
    EXPECT_TRUE(CompilePro(m_, p));
    std::string dump = DumpNode(p);
    // Keeps "PRO" and everything from the first bracket on, so the expected dumps need not repeat
    // the heading.
    dump = dump.substr(0, 3) + dump.substr(dump.find('['));  // drop the heading text
    EXPECT_EQ(dump, r.dump);
  }
  // The log collects the lines of all four rows; the last row adds none. The closing warning
  // arises because the generated condition names Result, which is not found in Maybe; this also
  // fits the IFU having no CMP mark in its dump.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "! добавить выход из кр.секции [3] в начало [Main.Leave]"_w,
                       "  компилится функция потока [Main.Leave]"_w,
                       "! добавить вход в кр.секцию [3] в конец [Main.Enter]"_w,
                       "! добавить вход в кр.секцию [3] в конец [Main.Maybe]"_w,
                       "Warning * CompileVEL.[Main]  line 0. Не найдено имя [Result], модуль [Main], процедура [Maybe]"_w}));
}

}  // namespace
