// The procedure stack and the static call tree: qualified names, the stack text,
// the numbered calls under the caller's object, the initialization and
// finalization parts, calls from nowhere, critical sections, and a stand-alone
// module that touches nothing.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "script/core/nodes.h"
#include "script/core/proctrace.h"
#include "script/core/testkit/diag.h"

namespace {

// Exercises the stack and call tree on nodes built by hand, with no parser involved. The fixture
// makes a program "P" with one module "M" and a class, and its helpers make class, procedure and
// call nodes linked through their owners. Tests call the enter, call and leave functions directly,
// then read back the stack text or the tree objects. A trace state exists only where a test makes
// one.
struct Trace : ::testing::Test {
  QYPRG* p = NewProgram("P", {}, 0);
  QYUSM* entry = nullptr;
  QYFRE* m = NewPrgQYFRE(p, "M", entry);
  // Declared after m, since members are initialised in order and Type allocates in that module.
  QYOPR* cls = Type("TCls");
  // Releases the module along with the program, so m needs no release of its own.
  ~Trace() override { DoneProgram(p); }

  QYOPR* Type(std::string_view name) {
    QYOPR* t = NewOPR(m, oprTYP);
    As<QYTYP>(t)->nam = BslStr(m, name);
    Incl(As<QYTYP>(t)->kste, typCLS);
    return t;
  }
  // The class is set together with proMET, because the name code looks at the class only under
  // that flag.
  QYOPR* Proc(std::string_view name, QYOPR* owner = nullptr, bool method = false) {
    QYOPR* n = NewOPR(m, oprPRO);
    n->pam = m;
    As<QYPRO>(n)->nam = BslStr(m, name);
    n->own = owner;
    if (method) {
      Incl(As<QYPRO>(n)->kste, proMET);
      As<QYPRO>(n)->cls = cls;
    }
    return n;
  }
  // A plain statement node stands in for a call; given an owner, it can also sit between two
  // nested procedures.
  QYOPR* Call(QYOPR* owner = nullptr) {
    QYOPR* n = NewOPR(m, oprSMP);
    n->pam = m;
    n->own = owner;
    return n;
  }
};

TEST_F(Trace, QualifiedNamesAndStackText) {
  QYOPR* meth = Proc("Meth", cls, true);
  QYOPR* inner = Proc("Inner", meth);
  // The statement between Deep and Inner must leave no trace in the qualified name.
  QYOPR* innermost = Proc("Deep", Call(inner));
  QYOPR* plain = Proc("Plain");
  EXPECT_EQ(TraceProcName(plain), "M.Plain");
  EXPECT_EQ(TraceProcName(meth), "M.TCls.Meth");
  EXPECT_EQ(TraceProcName(inner), "M.TCls.Meth.Inner");  // the outermost procedure's class
  EXPECT_EQ(TraceProcName(innermost), "M.TCls.Meth.Inner.Deep");

  EXPECT_EQ(ProcStackText(p, 0), "");
  TraceEnterProc(m, meth);
  TraceEnterProc(m, inner);
  TraceEnterProc(m, innermost);
  EXPECT_EQ(ProcStackText(p, 0), "[Deep].[Inner].[TCls.Meth]");
  EXPECT_EQ(ProcStackText(p, 1), "[Deep]...");
  // A limit equal to the depth must not add the dots.
  EXPECT_EQ(ProcStackText(p, 3), "[Deep].[Inner].[TCls.Meth]");
  TraceLeaveProc(m);
  EXPECT_EQ(ProcStackText(p, 2), "[Inner].[TCls.Meth]");
  // No trace state: the stack works, no tree is touched.
  EXPECT_EQ(p->trac, nullptr);
  // The entries left on the stack go with the program.
}

TEST_F(Trace, CallTree) {
  QYTRR* t = NewTraceState(p);
  // Matches "M.HotA" although the case differs, but not "M.B".
  t->SH.push_back({"M.HOT"});
  // Makes entering a procedure store its node address under "h".
  Incl(p->fpr, fprDocs);
  QYOPR* a = Proc("HotA");
  QYOPR* b = Proc("B");
  TraceEnterProc(m, a);
  // Four calls are numbered "000" to "003", which is why the last one is looked up below.
  for (int i = 0; i < 4; ++i) CallTraceProc(b, Call(a));
  EXPECT_EQ(t->root, "M.HotA");
  TJObjeList* obj = t->trp->GObjek("M.HotA");
  EXPECT_EQ(obj->Count(), 4);
  EXPECT_EQ(obj->GObjek("003")->GValue("call"), "M.B");
  EXPECT_TRUE(obj->GValueL("x"));
  EXPECT_EQ(obj->GValueA("h"), reinterpret_cast<std::uintptr_t>(a));
  // A second procedure: not marked, the root stays the first one entered.
  TraceEnterProc(m, b);
  EXPECT_EQ(t->root, "M.HotA");
  EXPECT_FALSE(t->trp->GObjek("M.B")->GValueL("x"));
  // B is now on top of the stack, so these calls collect under "M.B"; 1001 of them end at number
  // 1000.
  for (int i = 0; i < 1001; ++i) CallTraceProc(a, Call(b));
  TJObjeList* last = t->trp->GObjek("M.B")->GObjek("1000");  // never cut to three digits
  EXPECT_EQ(last->GValue("call"), "M.HotA");
  EXPECT_EQ(t->trp->GObjek("M.B")->Count(), 1001);
  TraceLeaveProc(m);
  TraceLeaveProc(m);
  TraceLeaveProc(m);  // an empty stack stays empty
  EXPECT_EQ(p->pps, nullptr);
}

TEST_F(Trace, CallsOutsideProcedures) {
  TWyxDiag diag;
  QYTRR* t = NewTraceState(p);
  QYOPR* b = Proc("B");
  QYOPR* init = NewOPR(m, oprIFU);
  init->pam = m;
  Incl(As<QYIFU>(init)->kste, ifsInit);
  QYOPR* fin = NewOPR(m, oprIFU);
  fin->pam = m;
  // ifsInit lets the search stop at this node, and ifsELSC then turns the result into the
  // finalization part.
  Incl(As<QYIFU>(fin)->kste, ifsInit);
  Incl(As<QYIFU>(fin)->kste, ifsELSC);
  QYOPR* plainIf = NewOPR(m, oprIFU);
  // Without ifsInit of its own this conditional is climbed past, up to init.
  plainIf->own = init;
  CallTraceProc(b, Call(plainIf));
  CallTraceProc(b, Call(fin));
  // With no owner and an empty stack, the search finds no caller.
  CallTraceProc(b, Call());
  EXPECT_EQ(t->trp->GObjek("M.INITIALIZATION")->GObjek("000")->GValue("call"), "M.B");
  EXPECT_EQ(t->trp->GObjek("M.FINALIZATION")->GObjek("000")->GValue("call"), "M.B");
  // The tree already holds the initialization and finalization objects, so the next number at this
  // level is 2.
  EXPECT_EQ(t->trp->GObjek("002")->GValue("call"), "M.B");  // hung at the root
  EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  Error * CallTraceProc. [M.B] вызвана из ниоткуда ?"_w});
}

TEST_F(Trace, StandAloneModuleTouchesNothing) {
  // The program has a tree on purpose, so an entry made by mistake would show in the count below.
  NewTraceState(p);
  QYFRE* alone = NewQYFRE("S", "");
  QYOPR* proc = NewOPR(alone, oprPRO);
  proc->pam = alone;
  As<QYPRO>(proc)->nam = BslStr(alone, "X");
  TraceEnterProc(alone, proc);
  CallTraceProc(proc, NewOPR(alone, oprSMP));
  TraceLeaveProc(alone);
  EXPECT_EQ(p->pps, nullptr);
  EXPECT_EQ(p->trac->trp->Count(), 0);
  // This module is not in the program's lists, so the fixture's release would not reach it.
  DoneQYFRE(alone);
}

TEST_F(Trace, CriticalSections) {
  bool enter = false, third = true;
  // Without a trace state there are no sections to search.
  EXPECT_EQ(FindTSC(p, "A", enter, third), nullptr);
  QYTRR* t = NewTraceState(p);
  // "E" is the third procedure of section 2 and the entering one of section 3; the list is
  // searched in order, so section 2 must win.
  t->CS = {{1, "A", "B", ""}, {2, "C", "D", "E"}, {3, "E", "F", ""}};
  struct Row {
    std::string name;
    std::int32_t tag;
    bool enter, third;
  };
  for (const Row& r : std::vector<Row>{{"A", 1, true, false}, {"B", 1, false, false}, {"D", 2, false, false},
                                       {"E", 2, true, true}, {"F", 3, false, false}}) {
    const QYTSC* c = FindTSC(p, r.name, enter, third);
    ASSERT_NE(c, nullptr) << r.name;
    EXPECT_EQ(c->tag, r.tag) << r.name;
    EXPECT_EQ(enter, r.enter) << r.name;
    EXPECT_EQ(third, r.third) << r.name;
  }
  EXPECT_EQ(FindTSC(p, "a", enter, third), nullptr);  // names compare exactly
  EXPECT_EQ(FindTSC(p, "", enter, third), nullptr);
}

}  // namespace
