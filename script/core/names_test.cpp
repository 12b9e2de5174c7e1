// Name tables and declarations: the two senses of ChkName, case handling by
// upper-case entry, the private/public cross-check and the kind texts.
#include <gtest/gtest.h>

#include "script/core/names.h"

namespace {

PSTR P(QYFRE* m, std::string_view s) { return BslStr(m, s); }

struct Mod {
  QYFRE* m = NewQYFRE("M", "");
  ~Mod() { DoneQYFRE(m); }
};

TEST(WyxNames, TableKeepsEntriesAndReportsPresence) {
  Mod t;
  TQYNam tab;
  QYNME* e = nullptr;
  ASSERT_TRUE(tab.RegName(P(t.m, "ABC"), e));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(tab.FEad, e);
  QYNME* again = nullptr;
  EXPECT_FALSE(tab.RegName(P(t.m, "ABC"), again));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(tab.FEch, e);
  EXPECT_FALSE(tab.ChkName(P(t.m, "ABC")));  // true only when absent
  EXPECT_TRUE(tab.ChkName(P(t.m, "abc")));   // keys are case-sensitive
  EXPECT_EQ(tab.GetName("abc"), e);          // look-ups fold first
  EXPECT_EQ(tab.GetNameA("aBcdef", 3), e);
  EXPECT_EQ(tab.GetNameO(P(t.m, "abc")), nullptr);
  // entries never move while others come and go
  for (int i = 0; i < 200; ++i) tab.RegNameA(P(t.m, "N" + std::to_string(i)));
  EXPECT_EQ(tab.GetName("ABC"), e);
  EXPECT_TRUE(tab.DropName(P(t.m, "N5")));
  EXPECT_FALSE(tab.DropName(P(t.m, "N5")));
  EXPECT_EQ(tab.GetName("ABC"), e);
  EXPECT_EQ(tab.RegNameA(P(t.m, "ABC")), e);
}

TEST(WyxNames, DeclarationsRefuseDuplicatesAndCrossCheckModuleTables) {
  Mod t;
  QYFRE* m = t.m;
  int node = 0, other = 0;
  QYNME* e = nullptr;
  ASSERT_TRUE(DeclName(m, m->nms, "width", 5, &node, PNMT_Var, e, false));
  EXPECT_EQ(PView(e->nam), "WIDTH");
  EXPECT_EQ(e->adx, &node);
  QYNME* first = e;
  EXPECT_FALSE(DeclName(m, m->nms, "WIDTH", 5, &other, PNMT_Var, e, false));
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(m->nch, first);
  // a public name clashes with a private one and the other way round
  EXPECT_FALSE(DeclName(m, m->nms, "Width", 5, &other, PNMT_Var, e, true));
  EXPECT_EQ(m->nch, first);
  ASSERT_TRUE(DeclName(m, m->nms, "pub", 3, &other, PNMT_Var, e, true));
  EXPECT_NE(m->nmp->GetName("PUB"), nullptr);
  EXPECT_FALSE(DeclName(m, m->nms, "PUB", 3, &other, PNMT_Var, e, false));
  // a procedure's own table is not checked against the module's
  TQYNam proc;
  EXPECT_TRUE(DeclName(m, &proc, "width", 5, &other, PNMT_Param, e, false));
  EXPECT_TRUE(UndoDeclName(m));
  EXPECT_EQ(proc.GetName("WIDTH"), nullptr);
  // RegNameIn and RegLastName keep the same outcome rules
  EXPECT_TRUE(RegNameIn(m, &proc, "x", 1, &node, PNMT_Param));
  EXPECT_FALSE(RegNameIn(m, &proc, "X", 1, &node, PNMT_Param));
  EXPECT_TRUE(RegLastName(m, m->nms, PNMT_Var, &node));
  EXPECT_FALSE(DeclName(m, m->nms, std::string(256, 'a').data(), 256, &node, PNMT_Var, e, false));
}

TEST(WyxNames, KindTextsAndSortedSearch) {
  const std::pair<int, std::string_view> cases[] = {
      {1, "PNMT_Param"}, {12, "PNMT_Elet"}, {13, "?"}, {14, "PNMT_PrcR"}, {27, "PNMT_SelfN"},
      {28, "?"}, {31, "?"}, {32, "PNMT_PTFrm"}, {40, "PNMT_VarSL"}, {41, "?"}, {0, "?"}, {99, "?"}, {-1, "?"}};
  for (auto [code, text] : cases) EXPECT_EQ(PnmtText(code), text) << code;

  Mod t;
  QYNME a{P(t.m, "ALPHA"), 0, nullptr}, b{P(t.m, "BETA"), 0, nullptr}, g{P(t.m, "GAMMA"), 0, nullptr};
  QYNME* arr[] = {&a, &b, &g};
  EXPECT_EQ(PssFind(arr, 3, "alpha"), &a);
  EXPECT_EQ(PssFind(arr, 3, "Gamma"), &g);
  EXPECT_EQ(PssFind(arr, 3, "BETA"), &b);
  EXPECT_EQ(PssFind(arr, 3, "DELTA"), nullptr);
  EXPECT_EQ(PssFind(arr, 0, "ALPHA"), nullptr);
}

TEST(WyxNames, TypeNameRebindsInsideItsWithBlock) {
  Mod t;
  QYFRE* m = t.m;
  auto* w = As<QYWTH>(ConstrOPR(m, oprWTH, nullptr, true));
  w->nms = new TQYNam;
  auto* ty = As<QYTYP>(ConstrOPR(m, oprTYP, w, true));
  ty->nam = P(m, "Rec");
  ASSERT_TRUE(DeclTypName(m, m->nms, ty));
  EXPECT_EQ(PView(ty->namO), "REC");
  EXPECT_EQ(m->nms->GetName("REC")->typ, PNMT_Type);
  // a second type of that name is refused unless it is an inner type whose
  // with block knows the name; then both entries are rebound to it
  auto* ty2 = As<QYTYP>(ConstrOPR(m, oprTYP, w, true));
  ty2->nam = P(m, "rec");
  EXPECT_FALSE(DeclTypName(m, m->nms, ty2));
  QYNME* inner = w->nms->RegNameA(P(m, "REC"));
  Incl(ty2->kste, typITY);
  ASSERT_TRUE(DeclTypName(m, m->nms, ty2));
  EXPECT_EQ(m->nms->GetName("REC")->adx, ty2);
  EXPECT_EQ(inner->adx, ty2);
  EXPECT_EQ(inner->typ, PNMT_Type);
}

}  // namespace
