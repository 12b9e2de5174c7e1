// The post-pass of a program's module: the registration procedures of records
// with SQL tables, written out as Pascal text, and the relations the type
// compiler adds for the record's data aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/pastext.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

QYVEL* List(QYFRE* m, std::string_view name) { return NewVELNam(m, PView(BslStr(m, name))); }

std::string Pas(QYFRE* m, const QYOPR* s) {
  std::string text;
  VelToPas(m, s->cel, false, text, 0);
  return text;
}

// A record R with an SQL table T (path P, items A and B keyed by X and Y+Z),
// a table that is not for SQL and a temporary self table S.
struct SqlRecord : ProgramModule {
  explicit SqlRecord(std::string_view text = "\x92#R ! ;\r\n\\;\r\n\x92Q ! ;\r\n\\;") : ProgramModule(text) {
    type = m->fir;
    QYDTB* t = AddQYDDT(type);
    t->flg = 1u << dctSQL;
    t->nam = BslStr(m, "T");
    t->pth = List(m, "P");
    const char* const names[] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
      QYDTI* i = AddQYDTI(type, t);
      i->nam = BslStr(m, names[k]);
      i->kex = List(m, k ? "Y" : "X");
      if (k) AppVELNam(AppVEL(i->kex, tyvADD), PView(BslStr(m, "Z")));
    }
    AddQYDDT(type)->nam = BslStr(m, "NOSQL");
    QYDTB* s = AddQYDDT(type);
    s->flg = (1u << dctSQL) | (1u << dctTMP) | (1u << dctSLF);
    s->nam = BslStr(m, "S");
    s->pth = List(m, "Q");
  }
  QYOPR* type;
};

TEST(WyxPostPars, RegistrationProcedures) {
  TWyxDiag diag;
  SqlRecord pm;
  EXPECT_TRUE(pm.Parse());
  auto* ext = static_cast<QYREX*>(As<QYTYP>(pm.type)->ctr);
  ASSERT_NE(ext->sqp, nullptr);
  auto* proc = As<QYPRO>(ext->sqp);
  EXPECT_EQ(pm.type->nxtO, proc);  // right after the record
  EXPECT_EQ(PView(proc->nam), "SQLObjectsR");
  EXPECT_TRUE(InSet(proc->ste, oprPBL));
  ASSERT_NE(pm.m->nmp->GetName("SQLObjectsR"), nullptr);
  EXPECT_EQ(proc->nms->GetName("SQLObjectsR")->typ, PNMT_SelfP);
  std::string params;
  for (const QYPRA* a = proc->frp; a; a = a->nxt)
    params += std::string(PView(a->nam)) + ":" + std::to_string(a->fbt) + (a->ste & (1u << pabVAR) ? "^ " : " ");
  EXPECT_EQ(params, "hnd:0 dan:9 err:7^ yE:10 ");
  ASSERT_NE(proc->fir, nullptr);
  EXPECT_EQ(Pas(pm.m, proc->fir), "NewBaseRelationSQL(hnd,err,dan,'T',P,ffR,False,False,['A','B'],['X','Y+Z'])");
  EXPECT_EQ(Pas(pm.m, proc->fir->nxtO), "NewBaseRelationSQL(hnd,err,dan,'S',Q,ffR,True,True,[],[])");
  EXPECT_EQ(proc->fir->nxtO->nxtO, nullptr);
  // the module's procedure calls it and comes last
  auto* mod = static_cast<QYPRO*>(pm.m->soj);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(pm.m->lst, mod);
  EXPECT_EQ(PView(mod->nam), "SQLObjectsMain");
  EXPECT_EQ(Pas(pm.m, mod->fir), "SQLObjectsR(hnd,dan,err,yE)");
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"NyrBAS", "OSETR"}));
  EXPECT_EQ(CheckTree(pm.m), "");
}

// The registration call carries each index key as a string copied into a node
// block: a key of thousands of fields longer than a block holds is refused with
// an error of the program, the string left empty.
TEST(WyxPostPars, AnIndexKeyLongerThanANodeBlock) {
  TWyxDiag diag;
  std::string key = "C+C";
  while (key.size() <= std::size_t{kNodeTextMax}) key += "+Code";
  ASSERT_EQ(key.size(), std::size_t{kNodeTextMax} + 1);
  ProgramModule pm("\x92R ! ;\r\n  -NN Code;\r\n  -NN C;\r\n  :DATA SQL Orders = \"ORDERS\" INDEX ixK(" + key + ");\r\n\\;");
  pm.Parse();
  const std::string why = "текст элемента длиннее 65527"_w;
  const auto said = [&](const std::string& line) { return line.ends_with("Error * GenVel. [Main] " + why); };
  EXPECT_TRUE(std::any_of(diag.lines.begin(), diag.lines.end(), said)) << ::testing::PrintToString(diag.lines);
  EXPECT_NE(pm.p->aer.find(why), std::string::npos);
  const auto* ext = static_cast<QYREX*>(As<QYTYP>(pm.m->fir)->ctr);
  ASSERT_NE(ext->sqp, nullptr);
  const std::string call = Pas(pm.m, As<QYPRO>(ext->sqp)->fir);
  EXPECT_EQ(call.find(key), std::string::npos);
  EXPECT_EQ(call.substr(call.find("['IXK']")), "['IXK'],[''])");
}

TEST(WyxPostPars, SettingsTextsAndOtherRecordsGetNothing) {
  TWyxDiag diag;
  ProgramModule pm("\x92#F<TWForm> ! *\\;\r\n\x92R ! ;\r\n\\;\r\n\x92" "C(B) ! ;\r\n\\;");
  AddQYDDT(pm.m->lst)->flg = 1u << dctSQL;  // a class with a table
  EXPECT_TRUE(pm.Parse());
  EXPECT_EQ(DumpTree(pm.m), "TYP[PBL] \"#F<TWForm>\"\nTYP \"R\"\nTYP \"C(B)\"\n");
  EXPECT_EQ(pm.m->soj, nullptr);
}

// An enumeration exported to SQL in a module with a connection handle gets a
// procedure that creates its domain; without the handle or the mark, nothing.
TEST(WyxPostPars, EnumerationDomains) {
  TWyxDiag diag;
  for (const bool handle : {true, false}) {
    ProgramModule pm("\x92" "Color`Colors[1] !! -E a, b, c;\r\n\\;\r\n\x92Plain !! -E x;\r\n\\;\r\n");
    if (handle) pm.m->nhd = BslStr(pm.m, "H");
    As<QYENU>(pm.m->fir)->kste |= kEnuSQL;
    EXPECT_TRUE(pm.Parse());
    QYNME* e = pm.m->nms->GetName("SQLObjectsColor");
    EXPECT_EQ(pm.m->nms->GetName("SQLObjectsPlain"), nullptr);
    if (!handle) {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(pm.m->soj, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    auto* proc = static_cast<QYPRO*>(e->adx);
    EXPECT_EQ(pm.m->fir->nxtO, proc);  // right after the enumeration
    EXPECT_EQ(PView(proc->nam), "SQLObjectsColor");
    ASSERT_NE(proc->fir, nullptr);
    EXPECT_EQ(Pas(pm.m, proc->fir), "CreateDomainClab(hnd,err,dan,'Color','Colors',1,HdrColor)");
    EXPECT_EQ(Pas(pm.m, static_cast<QYPRO*>(pm.m->soj)->fir), "SQLObjectsColor(hnd,dan,err,yE)");
    EXPECT_EQ(CheckTree(pm.m), "");
  }
}

// An enumeration without values has no header record: its domain call passes
// Nil where the header goes, so the call stays a whole one.
TEST(WyxPostPars, AnEnumerationWithoutValuesPassesNilForItsHeader) {
  TWyxDiag diag;
  ProgramModule pm("\x92" "E !! ;\r\n\\;");
  pm.m->nhd = BslStr(pm.m, "H");
  As<QYENU>(pm.m->fir)->kste |= kEnuSQL;
  EXPECT_TRUE(pm.Parse());
  QYNME* e = pm.m->nms->GetName("SQLObjectsE");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Pas(pm.m, static_cast<QYPRO*>(e->adx)->fir), "CreateDomainClab(hnd,err,dan,'E','',0,Nil)");
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxPostPars, RelationsOfTheDataAliases) {
  TWyxDiag diag;
  SqlRecord pm;
  // alias V over T joins W (over S) and keys by U (over S); a second alias over
  // the same table adds nothing
  QYDDA* w = AddQYDDA(pm.type);
  w->tbl = As<QYTYP>(pm.type)->tabL;
  for (int k = 0; k < 2; ++k) {
    QYDDA* v = AddQYDDA(pm.type);
    v->tbl = As<QYTYP>(pm.type)->tabL->prv->prv;
    v->fro = NewQYDSL(pm.m);
    AddQYDSE(pm.m, v->fro, BslStr(pm.m, "W"), w);
    v->fro->pkf = NewQYDSL(pm.m);
    AddQYDSE(pm.m, v->fro->pkf, BslStr(pm.m, "U"), w);
  }
  EXPECT_TRUE(pm.Parse());
  LinkStruTYP(pm.type);
  QYOPR* s = static_cast<QYREX*>(As<QYTYP>(pm.type)->ctr)->sqp;
  std::string calls;
  for (QYOPR* c = As<QYPRO>(s)->fir; c; c = c->nxtO) calls += Pas(pm.m, c) + "\n";
  EXPECT_EQ(calls,
            "NewBaseRelationSQL(hnd,err,dan,'T',P,ffR,False,False,['A','B'],['X','Y+Z'])\n"
            "NewBaseRelationSQL(hnd,err,dan,'S',Q,ffR,True,True,[],[])\n"
            "NewRelationSQL(hnd,err,dan,'R','T.W.S')\nNewRelationSQL(hnd,err,dan,'R','T.!KEY.S')\n");
  EXPECT_EQ(CheckTree(pm.m), "");
}

}  // namespace
