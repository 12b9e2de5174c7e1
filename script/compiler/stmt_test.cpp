// The statement compilers behind the dispatcher: results and flags by node
// kind, which children are compiled, rewrites of assignments and the log lines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "testing/script/compiler/projtest.h"
#include "script/compiler/stmt.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/proctrace.h"
#include "script/core/testkit/treedump.h"

namespace {

// Main: a procedure WORK, variables N (integer) and S (string), a procedure F.
class StmtTest : public ProjTest {
 protected:
  // Builds the names the tests refer to. F has its own name table and a string parameter A, so
  // calls such as F("a") can be compiled; proc_ is the owner of most nodes made later.
  void SetUp() override {
    ProjTest::SetUp();
    proc_ = As<QYPRO>(ConstrOPR(m_, oprPRO, nullptr, true));
    proc_->nam = BslStr(m_, "Work");
    proc_->nms = new TQYNam;
    Entry(m_, m_->nms, "N", PNMT_Var, Decl(m_, nullptr, fbtLint));
    Entry(m_, m_->nms, "S", PNMT_Var, Decl(m_, nullptr, fbtStrn));
    auto* f = As<QYPRO>(ConstrOPR(m_, oprPRO, nullptr, true));
    f->nam = BslStr(m_, "F");
    f->nms = new TQYNam;
    AddParPRO(m_, f, BslStr(m_, "A"), fbtStrn, nullptr)->pro = f;
    Entry(m_, m_->nms, "F", PNMT_Proc, f);
  }

  // A node of kind under owner (the else list when then is false), not compiled.
  QYOPR* Node(int kind, QYOPR* owner, const char* text = nullptr, bool then = true) {
    QYOPR* n = ConstrOPR(m_, kind, owner, then);
    // Clears the compiled flag, so that a later Compiled() shows what the compilation under test
    // did and not how the node was built.
    Excl(n->ste, oprCMP);
    n->inl = 2;
    // Without text cel stays null, which is how the tests make a statement, condition or selector
    // that is missing.
    n->cel = text ? Parse(text, n) : nullptr;
    return n;
  }
  static bool Compiled(const QYOPR* n) { return InSet(n->ste, oprCMP); }

  QYPRO* proc_ = nullptr;
};

// Runs the dispatcher over node kinds and operation codes that give fixed results, then checks the
// one case that must log: a plain statement with no list.
TEST_F(StmtTest, ResultsByKind) {
  struct Row {
    int kind, vop;
    bool hidden, ok;
  };
  const std::vector<Row> rows = {
      {oprSMP, 0, true, false}, {oprBRK, 0, false, false}, {oprSEC, 0, false, false}, {oprREF, 0, false, true},
      {oprSMP, 7, false, false}, {oprSMP, 8, false, false}, {oprSMP, 6, false, true},  {oprSMP, 2, false, true},
      {oprENU, 0, false, true},  {oprSMP, 0, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.vop));
    QYOPR* n = Node(r.kind == oprSEC ? oprSMP : r.kind, proc_, "N+1");
    // The node is built as a plain statement and given its kind afterwards.
    if (r.kind == oprSEC) n->typ = oprSEC;
    n->vop = r.vop;
    // Set beforehand so that the check below can tell clearing from leaving alone: a visible node
    // that fails loses the flag, while a hidden one returns false and keeps it.
    Incl(n->ste, oprCMP);
    if (r.hidden) Incl(n->ste, oprHID);
    EXPECT_EQ(CompileOpr(m_, n), r.ok);
    EXPECT_EQ(Compiled(n), r.ok || r.hidden);  // a switched-off node keeps its flags
  }
  EXPECT_TRUE(Log().empty());
  QYOPR* empty = Node(oprSMP, proc_);
  EXPECT_FALSE(CompileOpr(m_, empty));
  ASSERT_EQ(Log().size(), 1u);
  // The first 45 characters end before the node's address, which differs from run to run.
  EXPECT_EQ(Log()[0].substr(0, 45), "Warning * SimpCmp. [Main].[Work] cel=NIL (PQY");
}

// A bitset size written as a standard type name gives the enumeration that
// type's code and length; a number or no size leaves them 0. Always true.
TEST_F(StmtTest, EnumerationBaseTypes) {
  struct Row {
    const char* size;
    std::uint8_t fbt;
    std::int32_t len;
  };
  // Case matters: "S12" is a string of length 12, while "s12" names no type and gives 0.
  const std::vector<Row> rows = {
      {nullptr, 0, 0}, {"I", fbtIntr, 0}, {"n", fbtByte, 0}, {"S12", fbtStrn, 12}, {"4", 0, 0}, {"s12", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size ? r.size : "none");
    auto* e = As<QYENU>(Node(oprENU, proc_));
    e->btz = r.size ? BslStr(m_, r.size) : nullptr;
    // A marker value that none of the rows expects from a size, so an untouched fbt can be told
    // from one set to 0.
    e->fbt = 99;
    EXPECT_TRUE(CompileOpr(m_, e));
    EXPECT_TRUE(Compiled(e));
    EXPECT_EQ(e->fbt, r.size ? r.fbt : 99) << "no size: nothing is stored";
    if (r.size) {
      EXPECT_EQ(e->zsv, r.len);
    }
  }
  EXPECT_TRUE(Log().empty());
}

// Three nodes: an if without a condition compiles nothing below it, a try needs no condition, and
// a failing condition still lets its branch be compiled.
TEST_F(StmtTest, IfAndTry) {
  QYOPR* bare = Node(oprIFU, proc_);
  QYOPR* inBare = Node(oprSMP, bare, "N");
  EXPECT_FALSE(CompileOpr(m_, bare));
  EXPECT_FALSE(Compiled(inBare));
  QYOPR* attempt = Node(oprIFU, proc_);
  As<QYIFU>(attempt)->kste |= 1u << ifsTRY;
  QYOPR* body = Node(oprSMP, attempt, "N");
  // The last argument puts the handler on the else list, which is what raises ifsELSC below.
  QYOPR* handler = Node(oprSMP, attempt, "S", false);
  EXPECT_TRUE(CompileOpr(m_, attempt));
  EXPECT_TRUE(Compiled(body) && Compiled(handler));
  EXPECT_TRUE(As<QYIFU>(attempt)->kste >> ifsELSC & 1u);
  QYOPR* cond = Node(oprIFU, proc_, "`Nope(1)");
  QYOPR* then = Node(oprSMP, cond, "N");
  EXPECT_FALSE(CompileOpr(m_, cond));  // the children are compiled all the same
  EXPECT_TRUE(Compiled(then));
}

// Covers the four ways through LoopCmp that need no data handle: missing list, source loop,
// endless loop and a list that fails.
TEST_F(StmtTest, Loops) {
  auto loop = [&](QYLTY kind, const char* text, bool source) {
    auto* f = As<QYFOR>(Node(oprFOR, proc_, text));
    f->ktyp = kind;
    if (source) f->kste |= 1u << lopSRC;
    return f;
  };
  QYFOR* empty = loop(lopWHL, nullptr, false);
  QYOPR* a = Node(oprSMP, empty, "N");
  EXPECT_FALSE(CompileOpr(m_, empty));
  EXPECT_FALSE(Compiled(a));
  // The same unknown name makes the last loop of this test fail; here it passes because the list
  // isn't compiled.
  QYFOR* source = loop(lopFOR, "Nope", true);
  QYOPR* b = Node(oprSMP, source, "N");
  EXPECT_TRUE(CompileOpr(m_, source));  // the list of a source loop is not compiled here
  EXPECT_TRUE(Compiled(b));
  QYFOR* endless = loop(lopLOP, nullptr, false);
  QYOPR* c = Node(oprSMP, endless, "N");
  EXPECT_TRUE(CompileOpr(m_, endless));
  EXPECT_TRUE(Compiled(c));
  diag_.Clear();
  QYFOR* bad = loop(lopWHL, "Nope", false);
  EXPECT_FALSE(CompileOpr(m_, bad));
  EXPECT_EQ(Log().back(), "Warning * CompileOpr.LoopCmp.[Main] CompileVEL [Nope] -> False");
}

// Checks which constants get decCNS, and which errors a declaration survives: a bad starting value
// is tolerated, an unknown type is not.
TEST_F(StmtTest, Declarations) {
  auto constant = [&](const char* value) {
    auto* d = As<QYDEC>(Node(oprDEC, proc_));
    d->ktyp = pvtCNS;
    d->nam = BslStr(m_, "K");
    d->vvc = Parse(value, d);
    return d;
  };
  QYDEC* top = constant("\"a\"+S");
  EXPECT_TRUE(CompileOpr(m_, top));
  EXPECT_TRUE(InDec(top->kste, decCNS));
  // The string is an argument of the call and not an element of the value's own list, so the flag
  // stays clear.
  QYDEC* inner = constant("F(\"a\")");
  EXPECT_TRUE(CompileOpr(m_, inner));
  EXPECT_FALSE(InDec(inner->kste, decCNS));
  auto* v = As<QYDEC>(Node(oprDEC, proc_));
  v->ktyp = pvtVAR;
  v->fbt = fbtLint;
  v->nam = BslStr(m_, "V");
  // The starting value hangs on an assignment node of its own, and DeclCmp compiles that node's
  // list with the node as context.
  v->mvo = Node(oprMOV, proc_, "Nope");
  diag_.Clear();
  EXPECT_TRUE(CompileOpr(m_, v));
  EXPECT_EQ(Log().back(), "Warning * DeclCmp. [V] Переменная со стартовым значением принимается, несмотря на ошибку"_w);
  auto* typed = As<QYDEC>(Node(oprDEC, proc_));
  typed->ktyp = pvtVAR;
  typed->nam = BslStr(m_, "T");
  // A type name that can't be resolved stops the declaration in TypyDEC, before the value or
  // dimensions are looked at.
  typed->tps = BslStr(m_, "Nope");
  EXPECT_FALSE(CompileOpr(m_, typed));
  EXPECT_EQ(Log().back(), "Warning * DeclCmp. Ошибка обработки декларации T"_w);
}

// A case succeeds when its selector and at least one branch with a value do. PROGRAMS also needs
// the enclosing procedure to be marked as the main one.
TEST_F(StmtTest, CaseNeedsACompiledBranch) {
  QYOPR* c = Node(oprCAS, proc_, "N");
  // Two branches without values don't count, so the first compilation gives false; the branch with
  // 1 added below turns the same case true.
  Node(oprCSA, c);
  Node(oprCSA, c);
  EXPECT_FALSE(CompileOpr(m_, c));
  Node(oprCSA, c, "1");
  EXPECT_TRUE(CompileOpr(m_, c));
  QYOPR* programs = Node(oprCAS, proc_, "Programs");
  Node(oprCSA, programs, "\"-x\"");
  EXPECT_FALSE(CompileOpr(m_, programs));
  EXPECT_EQ(Log().back(), "Warning * Case. Programs не вложен в главную процедуру ?!"_w);
  // The same node is compiled again after the mark is set, so a selector already converted by the
  // first attempt must still be recognised.
  Incl(proc_->kste, proMIP);
  EXPECT_TRUE(CompileOpr(m_, programs));
  EXPECT_TRUE(InSet(programs->ste, oprHID));  // became the loop over the parameters
}

// An exception is logged once per level on its way out; flags stay.
TEST_F(StmtTest, ExceptionsPassThrough) {
  QYOPR* cond = Node(oprIFU, proc_, "N");
  QYOPR* inner = Node(oprSMP, cond, "N");
  // The throwing hook replaces the compiler of plain statements, so the exception starts at the
  // inner node and passes through the if.
  const TCmpHook old = SetCmpHook(oprSMP, [](QYFRE*, QYOPR*) -> bool { throw std::runtime_error("x"); });
  EXPECT_THROW(CompileOpr(m_, cond), std::runtime_error);
  // Restored before the remaining checks. EXPECT_THROW doesn't leave the test on failure, so this
  // line is reached then too.
  SetCmpHook(oprSMP, old);
  EXPECT_FALSE(Compiled(cond) || Compiled(inner));
  // The inner statement (typ=0) logs first, then the if around it (typ=5).
  EXPECT_EQ(Log(), (std::vector<std::string>{"EXCEPTION in CompileOpr.[Main] typ=0", "EXCEPTION in CompileOpr.[Main] typ=5"}));
}

TEST_F(StmtTest, WithBlocks) {
  // No owner, so EnclosingProc finds nothing: the block gives false and one log line, yet its
  // statement is compiled.
  auto* trn = As<QYWTH>(Node(oprWTH, nullptr));
  trn->kste |= 1u << wthTRD;
  trn->ext = NewTrnDesc(m_);
  QYOPR* inside = Node(oprSMP, trn, "N");
  EXPECT_FALSE(CompileOpr(m_, trn));
  EXPECT_TRUE(Compiled(inside));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * WithCmp. Оператор транзакции не принадлежит процедуре"_w}));
  auto* mem = As<QYWTH>(Node(oprWTH, proc_));
  // A memory block gives true whatever its seam returns.
  mem->kste |= 1u << wthPAR;
  QYOPR* body = Node(oprSMP, mem, "N");
  EXPECT_TRUE(CompileOpr(m_, mem));
  EXPECT_TRUE(Compiled(body));
}

// Goes through the left sides MoveCmp tells apart: a known variable, an unknown name, no target, a
// name that can't be assigned to, and a target expression marked as an address.
TEST_F(StmtTest, Assignments) {
  auto* a = As<QYMOV>(Node(oprMOV, proc_, "1"));
  a->vrn = BslStr(m_, "N");
  EXPECT_TRUE(CompileOpr(m_, a));
  // mvoPDC shows that the target was traced to its declaration.
  EXPECT_TRUE(InSet(a->kste, mvoPDC));
  auto* missing = As<QYMOV>(Node(oprMOV, proc_, "1"));
  missing->vrn = BslStr(m_, "Nope");
  EXPECT_FALSE(CompileOpr(m_, missing));
  auto* none = As<QYMOV>(Node(oprMOV, proc_, "1"));
  EXPECT_FALSE(CompileOpr(m_, none));
  auto* wrong = As<QYMOV>(Node(oprMOV, proc_, "1"));
  // F is a procedure, which the switch in MoveCmp doesn't accept; its kind appears as 9 in the
  // log.
  wrong->vrn = BslStr(m_, "F");
  EXPECT_FALSE(CompileOpr(m_, wrong));
  // The first two lines end in a comma and a blank because no procedure is being traced, so the
  // stack text is empty.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning. CompileOpr.MoveCmp. Не найдено имя [Nope] переменной, модуль [Main], "_w,
                       "! ERROR * MoveCmp. vrn=NIL & vel=NIL, модуль [Main], "_w,
                       "Warning. CompileOpr.MoveCmp. Имя переменной [F] принадлежит недопустимому объекту 9, модуль [Main]"_w}));
  EXPECT_NE(p_->aer.find("Оператор присвоения с пустой левой частью"_w), std::string::npos);
  // a target marked as an address needs "." first on the right
  auto* addr = As<QYMOV>(Node(oprMOV, proc_, "N"));
  addr->vel = Parse("S", addr);
  // The right side is N with no leading field element, so MoveCmp can't strip one and shows a box
  // with the element's kind, 1, and its text.
  Incl(addr->vel->ste, velNAD);
  diag_.Clear();
  CompileOpr(m_, addr);
  ASSERT_EQ(diag_.Boxes().size(), 1u);
  EXPECT_EQ(diag_.Boxes()[0].text, "Ожидается tyvFLD для снятия Addr()          \r\n1 [N]"_w);
}

// In a window's method an assignment to a window object's variable is
// replaced: the value goes to the object's field and the object is regenerated.
TEST_F(StmtTest, WindowObjectAssignments) {
  Incl(proc_->kste, proMEF);
  // FormVarMove takes the method from the trace, so the flag on proc_ alone wouldn't bring the
  // rewrite about.
  TraceEnterProc(m_, proc_);
  QYWOS* obj = NewQYWOS(m_, nullptr);
  QYDEC* d = Decl(m_, nullptr, fbtLint);
  // The link to the window object is what sets this variable apart from an ordinary one.
  d->fos = obj;
  Entry(m_, m_->nms, "EDIT", PNMT_Var, d);
  auto* old = As<QYMOV>(Node(oprMOV, proc_, "1"));
  old->vrn = BslStr(m_, "Edit");
  // The object has no sof yet: the assignment is hidden and two boxes appear, the notice first and
  // then the one about the missing ffo.
  EXPECT_FALSE(CompileOpr(m_, old));
  EXPECT_TRUE(InSet(old->ste, oprHID));
  ASSERT_EQ(diag_.Boxes().size(), 2u);
  EXPECT_EQ(diag_.Boxes()[1].text, "ffo=NIL");
  // With a field expression present, the second assignment takes the other path and gets its
  // replacement statements.
  obj->sof = Parse("S", nullptr);
  auto* mv = As<QYMOV>(Node(oprMOV, proc_, "N+1"));
  mv->vrn = BslStr(m_, "Edit");
  EXPECT_FALSE(CompileOpr(m_, mv));
  EXPECT_TRUE(InSet(mv->ste, oprHID));
  ASSERT_NE(mv->nxtO, nullptr);
  // The copy directly follows the hidden original, and the regeneration call follows the copy.
  EXPECT_EQ(WyxVELs(As<QYMOV>(mv->nxtO)->vel) + ":=" + WyxVELs(mv->nxtO->cel), "S:=N+1");
  ASSERT_NE(mv->nxtO->nxtO, nullptr);
  EXPECT_EQ(WyxVELs(mv->nxtO->nxtO->cel), "Self.Edit.RegenSelf");
  // Balances TraceEnterProc, so the method doesn't remain the current one.
  TraceLeaveProc(m_);
}

// AKTIV/PASSIV in a window's method: each control's Enabled is set before the
// statement, which is hidden.
TEST_F(StmtTest, ActivityOfControls) {
  // The window-method flag and the trace entry are set up as for the assignments to window
  // objects.
  Incl(proc_->kste, proMEF);
  TraceEnterProc(m_, proc_);
  QYOPR* s = Node(oprSMP, proc_, "Aktiv N, S");
  CompileOpr(m_, s);
  EXPECT_TRUE(InSet(s->ste, oprHID));
  std::vector<std::string> made;
  // Walks from the procedure's first statement up to s, which shows that the new assignments stand
  // before it and follow the order of the list.
  for (QYOPR* n = proc_->fir; n != s; n = n->nxtO) made.push_back(WyxVELs(As<QYMOV>(n)->vel) + ":=" + WyxVELs(n->cel));
  EXPECT_EQ(made, (std::vector<std::string>{"N.Enabled:=T", "S.Enabled:=T"}));
  TraceLeaveProc(m_);
}

}  // namespace
