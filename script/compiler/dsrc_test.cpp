// Open statements and loops over data handles become calls of the run time:
// the open routine by source kind, the server query with its parameters
// converted, the close call, and the record-frame loop.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "testing/script/compiler/projtest.h"
#include "script/compiler/stmt.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/pastext.h"
#include "script/core/testkit/treedump.h"

namespace {

// Main uses Rt (the run-time routines). Main: procedure WORK, structure S1
// (records TRecS1), handle H, connection CONN, table name T1, variables N
// (integer), R (double), S (string), the descriptor FFS1.
class DsrcTest : public ProjTest {
 protected:
  // Builds a two-module program by hand, with no source text parsed for it: Rt supplies the
  // routines, m_ uses it through used_, and each name a test mentions needs its entry here.
  void SetUp() override {
    ProjTest::SetUp();
    QYUSM* e;
    rt_ = NewPrgQYFRE(p_, "Rt", e);
    used_ = GetUsmFor(m_, m_->ulp, rt_);
    for (const char* r : {"OpenUbnF", "TempUbnF", "CloseUbn", "SelectNYR", "CloseNYR", "SetParamsUbnNyr",
                          "BZ_StrInt", "BZ_StrRDex", "BZ_StrRDzx", "BZ_StrRD", "ValueSQLex", "TempTableNyr",
                          "OpenSeekFrame", "LoopSeekFrame", "CloseSeekFrame"}) {
      auto* p = As<QYPRO>(AddOPR(rt_, oprPRO, &rt_->fir, false, &rt_->lst));
      p->pam = rt_;
      // The routine keeps its mixed-case spelling here while the name table gets the upper-case
      // key, so OPENUBNF is what a look-up matches and OpenUbnF is what the expected texts show.
      p->nam = BslStr(rt_, r);
      p->nms = new TQYNam;
      Entry(rt_, rt_->nmp, UpStr(r).c_str(), PNMT_Proc, p);
    }
    proc_ = As<QYPRO>(ConstrOPR(m_, oprPRO, nullptr, true));
    proc_->nam = BslStr(m_, "Work");
    proc_->nms = new TQYNam;
    s1_ = Type("S1");
    s1_->npt = BslStr(m_, "TRecS1");
    QYDEC* h = Decl(m_, nullptr, 0);
    // H carries no standard type, just the decSRD bit, which is set by shifting because kste is a
    // 64-bit set.
    h->kste |= std::uint64_t{1} << decSRD;
    Entry(m_, m_->nms, "H", PNMT_Var, h);
    for (const char* v : {"CONN", "T1", "FFS1", "FORM", "SELECTS1"}) Entry(m_, m_->nms, v, PNMT_Var, Decl(m_, nullptr, fbtLint));
    Entry(m_, m_->nms, "N", PNMT_Var, Decl(m_, nullptr, fbtLint));
    Entry(m_, m_->nms, "R", PNMT_Var, Decl(m_, nullptr, fbtDoub));
    Entry(m_, m_->nms, "S", PNMT_Var, Decl(m_, nullptr, fbtLStr));
    Entry(m_, m_->nms, "B", PNMT_Var, Decl(m_, nullptr, fbtBits));
  }

  // Makes an uncompiled open statement in proc_ together with its two companions: the hidden
  // assignment mop, which is to receive the open call, and the operator cls after it, which is to
  // receive the close call. The tests add the table, connection or selection themselves.
  QYOPN* Open(const char* src, std::uint8_t opv, bool server) {
    auto* o = As<QYOPN>(ConstrOPR(m_, oprOPN, proc_, true));
    // With the compiled mark cleared, CompileOpr still has the statement to do.
    Excl(o->ste, oprCMP);
    o->cel = nullptr;
    o->inl = 6;
    o->src = BslStr(m_, src);
    o->hnd = BslStr(m_, "H");
    o->opv = opv;
    o->opm = used_;
    if (server) Incl(o->kste, opnMDZ);
    o->mop = InsMOV(m_, o, false, 0, nullptr, nullptr);
    Incl(o->mop->ste, oprHID);
    auto* x = As<QYOPX>(AftOPR(m_, o->mop, oprOPX));
    x->opn = o;
    o->cls = x;
    return o;
  }
  // Joins target, open call and close call into one text, so a single comparison covers everything
  // an open statement generates.
  std::string Opened(const QYOPN* o) const {
    return WyxVELs(As<QYMOV>(o->mop)->vel) + ":=" + WyxVELs(o->mop->cel) + " / " + WyxVELs(o->cls->cel);
  }

  QYFRE* rt_ = nullptr;
  QYUSM* used_ = nullptr;
  QYPRO* proc_ = nullptr;
  QYTYP* s1_ = nullptr;
};

TEST_F(DsrcTest, LocalSources) {
  struct Row {
    std::uint8_t opv;
    const char* routine;
  };
  // Only opvTMP picks a routine of its own; the other three kinds share OpenUbnF. For opvTMP the
  // text is H:=Rt_auto.TempUbnF(T1,ffS1), closed by Rt_auto.CloseUbn(H).
  for (const Row& r : {Row{opvTMP, "TempUbnF"}, Row{opvOPN, "OpenUbnF"}, Row{opvVIR, "OpenUbnF"}, Row{opvNIL, "OpenUbnF"}}) {
    SCOPED_TRACE(r.routine);
    QYOPN* o = Open("S1", r.opv, false);
    o->hni = Parse("T1", o);
    EXPECT_TRUE(CompileOpr(m_, o));
    EXPECT_EQ(Opened(o), "H:=Rt_auto." + std::string(r.routine) + "(T1,ffS1) / Rt_auto.CloseUbn(H)");
    EXPECT_TRUE(InSet(o->mop->ste, oprCMP));
  }
  // No hni is given here, so the open has no table and must fail with a warning.
  QYOPN* noTable = Open("S1", opvOPN, false);
  EXPECT_FALSE(CompileOpr(m_, noTable));
  EXPECT_EQ(Log().back(), "Warning * OpenCmp. [Main] Таблица невонтельного источника не определена"_w);
  QYOPN* outside = Open("S1", opvOPN, false);
  // The statement is built inside proc_ and cut loose afterwards; the failure is then looked for
  // in the program's error text p_->aer, not in the log.
  outside->own = nullptr;
  EXPECT_FALSE(CompileOpr(m_, outside));
  EXPECT_NE(p_->aer.find("Оператор открытия источника не принадлежит процедуре"_w), std::string::npos);
}

TEST_F(DsrcTest, ServerQueries) {
  QYDDA* alias = NewRec<QYDDA>(m_);
  alias->rct = s1_;
  alias->nam = BslStr(m_, "S1");
  Entry(m_, m_->nms, "ALI", PNMT_DAli, alias);
  // At this point the alias has neither a select expression nor dcaCUR and the statement names no
  // selection, so the message prints sel as zero and dcaCUR as False.
  QYOPN* empty = Open("Ali", opvOPN, true);
  empty->nhd = Parse("Conn", empty);
  EXPECT_FALSE(CompileOpr(m_, empty));
  EXPECT_EQ(Log().back(),
            "Warning * OpenCmp. [Main] У источника [Ali] нет Select-выражения (dda^.sel=0000000000000000H, dcaCUR is False)"_w);
  // The flag goes on the shared alias, so it holds for the later opens of this test as well.
  Incl(alias->flg, dcaCUR);
  QYOPN* o = Open("Ali", opvOPN, true);
  o->nhd = Parse("Conn", o);
  o->vso = BslStr(m_, "SelectS1");
  EXPECT_TRUE(CompileOpr(m_, o));
  EXPECT_EQ(Opened(o), "H:=Rt_auto.SelectNYR(Conn,SelectS1,H,[]) / Rt_auto.CloseNYR(H)");
  // in a window's procedure: the window first, bound to the toolkit module
  proc_->wsf = BslStr(m_, "Form");
  m_->vcm = used_;
  // The use count is remembered to show that binding the window counts as a use of the module set
  // in vcm.
  const std::int32_t uses = used_->qus;
  QYOPN* f = Open("Ali", opvOPN, true);
  f->nhd = Parse("Conn", f);
  f->vso = BslStr(m_, "SelectS1");
  EXPECT_TRUE(CompileOpr(m_, f));
  EXPECT_EQ(Opened(f), "H:=Rt_auto.SelectNYR(Form,Conn,SelectS1,H,[]) / Rt_auto.CloseNYR(H)");
  EXPECT_GT(used_->qus, uses);
  // The procedure still names its window in wsf, but no toolkit module is bound any more; that
  // combination gives the next warning.
  m_->vcm = nullptr;
  diag_.Clear();
  QYOPN* noZeza = Open("Ali", opvOPN, true);
  noZeza->nhd = Parse("Conn", noZeza);
  noZeza->vso = BslStr(m_, "SelectS1");
  CompileOpr(m_, noZeza);
  // The log was cleared just before, and the first entry is compared because compiling may go on
  // and log more after it.
  EXPECT_EQ(Log().front(), "Warning * OpenCmp.[Main] Не подключен ZEZA"_w);
}

// One row per parameter type: its converter; strings go through the server's
// literal form, never between bare apostrophes.
TEST_F(DsrcTest, Parameters) {
  QYDDA* alias = NewRec<QYDDA>(m_);
  alias->rct = s1_;
  Incl(alias->flg, dcaCUR);
  Entry(m_, m_->nms, "ALI", PNMT_DAli, alias);
  struct Row {
    const char* value;
    std::int32_t rln, rdc;
    bool ok;
    std::string set;
  };
  // Length and decimals choose the converter of a double: 10 and 2 give BZ_StrRDex(R,10,2), 10 and
  // 0 give BZ_StrRDzx(R,10), 0 and 0 give BZ_StrRD(R). The failing row must stay last, since the
  // check after the loop reads the last log entry.
  const std::vector<Row> rows = {
      {"N", 0, 0, true, "Rt_auto.BZ_StrInt(N)"},       {"5", 0, 0, true, "Rt_auto.BZ_StrInt(5)"},
      {"R", 10, 2, true, "Rt_auto.BZ_StrRDex(R,10,2)"}, {"R", 10, 0, true, "Rt_auto.BZ_StrRDzx(R,10)"},
      {"R", 0, 0, true, "Rt_auto.BZ_StrRD(R)"},         {"S", 0, 0, true, "Rt_auto.ValueSQLex(S,fbtLStr,F,F)"},
      {"\"a b\"", 0, 0, true, "Rt_auto.ValueSQLex(\"a b\",fbtLStr,F,F)"}, {"B", 0, 0, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    QYOPN* o = Open("Ali", opvOPN, true);
    o->nhd = Parse("Conn", o);
    o->vso = BslStr(m_, "SelectS1");
    // A second hidden assignment next to mop, meant for the SetParamsUbnNyr call; it has to become
    // visible only when the open compiles.
    o->mpp = InsMOV(m_, o->mop, false, 0, nullptr, nullptr);
    Incl(o->mpp->ste, oprHID);
    QYOPP* p = AddQYOPP(o);
    p->vlp = Parse(r.value, o);
    p->rln = r.rln;
    p->rdc = r.rdc;
    EXPECT_EQ(CompileOpr(m_, o), r.ok);
    EXPECT_EQ(InSet(o->mpp->ste, oprHID), !r.ok);  // a failed open hides its parameter assignment
    if (r.ok) {
      EXPECT_EQ(WyxVELs(o->mpp->cel), "Rt_auto.SetParamsUbnNyr(H," + r.set + ")");
      // the literal writer gets the same four arguments as in an SQL statement
      std::string pas;
      // The tree print shortens the flags to F, while the Pascal text must spell them False; the
      // two closing brackets end ValueSQLex and SetParamsUbnNyr.
      VelToPas(m_, o->mpp->cel, false, pas, 0);
      if (r.set.find("ValueSQLex") != std::string::npos) {
        EXPECT_TRUE(pas.ends_with(",fbtLStr,False,False))")) << pas;
      }
    }
  }
  EXPECT_EQ(Log().back(), "Warning * OpenCmp. [Main] Недопустимый тип 30 в выражении параметра [Ali].[1]"_w);
}

TEST_F(DsrcTest, TemporaryTables) {
  // An expression is no table name, even when both of its operands are the same table.
  QYOPN* many = Open("S1", opvTMP, true);
  many->hni = Parse("T1+T1", many);
  many->nhd = Parse("Conn", many);
  EXPECT_FALSE(CompileOpr(m_, many));
  EXPECT_EQ(Log().back(), "Warning * OpenCmp. Таблица должна быть задана единственным именем"_w);
  QYOPN* o = Open("S1", opvTMP, true);
  o->hni = Parse("T1", o);
  o->nhd = Parse("Conn", o);
  EXPECT_TRUE(CompileOpr(m_, o));
  // A temporary table on the server is closed with CloseNYR, unlike the local one, which uses
  // CloseUbn.
  EXPECT_EQ(Opened(o), "H:=Rt_auto.TempTableNyr(Conn,T1,ffS1) / Rt_auto.CloseNYR(H)");
}

TEST_F(DsrcTest, FrameLoops) {
  for (const char* header : {"H:S1", "H:S1,16"}) {
    SCOPED_TRACE(header);
    auto* loop = As<QYFOR>(ConstrOPR(m_, oprFOR, proc_, true));
    Excl(loop->ste, oprCMP);
    loop->ktyp = lopWHL;
    loop->pro = proc_;
    // The loop variable N becomes a counter: the dump shows it as N+ at the start of every pass.
    loop->fvr = BslStr(m_, "N");
    loop->cel = Parse(header, loop);
    QYOPR* body = ConstrOPR(m_, oprSMP, loop, true);
    body->cel = Parse("S", body);
    EXPECT_TRUE(CompileOpr(m_, loop));
    EXPECT_TRUE(InSet(loop->ste, oprHID));
    // The loop stays in the tree but hidden, and the generated block stands directly before it.
    QYOPR* guard = loop->prvO;
    ASSERT_EQ(guard->typ, oprIFU);
    std::string dump = DumpNode(guard, VelPrint::Wyx);
    dump = std::regex_replace(dump, std::regex("V[0-9]+"), "V");  // the generated name
    // A header without a size gets 8; "H:S1" has four characters, so a longer header is the one
    // that says 16.
    const std::string size = std::string(header).size() > 4 ? "16" : "8";
    // One frame is loaded before the loop and another at the end of each pass, so V<>Nil is tested
    // on a fresh pointer each time. The body moves under V^, and the close call stands after the
    // loop but inside the guard, so it runs only if the open succeeded.
    EXPECT_EQ(dump, "IFU[CMP]: Rt_auto.OpenSeekFrame(H," + size +
                        ")\n"
                        "  MOV[CMP]: Rt_auto.LoopSeekFrame(H)\n"
                        "  MOV[CMP]: 0\n"
                        "  FOR[CMP]: V<>Nil\n"
                        "    SMP[CMP]: N+\n"
                        "    WTH[CMP]: V^\n"
                        "      SMP[CMP]: S\n"
                        "    MOV[CMP]: Rt_auto.LoopSeekFrame(H)\n"
                        "  SMP[CMP]: Rt_auto.CloseSeekFrame(H)\n");
  }
  // Without pro the loop is left as it was: CompileOpr still returns true, the body remains its
  // first child and a warning is logged.
  auto* orphan = As<QYFOR>(ConstrOPR(m_, oprFOR, proc_, true));
  orphan->ktyp = lopWHL;
  orphan->cel = Parse("H:S1", orphan);
  QYOPR* kept = ConstrOPR(m_, oprSMP, orphan, true);
  kept->cel = Parse("S", kept);
  EXPECT_TRUE(CompileOpr(m_, orphan));
  EXPECT_EQ(orphan->fir, kept);
  EXPECT_EQ(Log().back(), "Warning * CompileOpr.LoopCmp.[Main] процедура вложения не определена"_w);
}

}  // namespace
