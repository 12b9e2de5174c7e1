// Data-description records: newest-first lists of a type, foreign-key trees
// (duplicates, automatic entries, copies of the same shape, a long sorted run),
// FROM lists and the wrong-table warning.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/testkit/diag.h"

namespace {

// Checks the data-description records through their public functions on a real module. Mod gives
// each test a fresh module with one type node and releases the module at the end, so nothing taken
// from it may outlive the test body. Key trees compare names through declarations, so Decl makes a
// bare declaration that carries just a name.
struct Mod {
  QYFRE* m = NewQYFRE("D", "");
  // Members are initialised in the order they are declared, so m has to stand before type, which
  // is built in it.
  QYOPR* type = ConstrOPR(m, oprTYP, nullptr, true);
  ~Mod() { DoneQYFRE(m); }
  QYOPR* Decl(std::string_view name) {
    QYOPR* d = NewDEC(m);
    As<QYDEC>(d)->nam = BslStr(m, name);
    return d;
  }
};

TEST(WyxData, TypeListsKeepTheNewest) {
  Mod t;
  QYDDA* a = AddQYDDA(t.type);
  EXPECT_EQ(a->rct, t.type);
  DropQYDDA(t.type);
  EXPECT_EQ(As<QYTYP>(t.type)->aliL, nullptr);
  QYDTB* t1 = AddQYDDT(t.type);
  QYDTB* t2 = AddQYDDT(t.type);
  EXPECT_EQ(t2->prv, t1);
  EXPECT_EQ(t1->nxt, t2);
  DropQYDDT(t.type);
  EXPECT_EQ(As<QYTYP>(t.type)->tabL, t1);
  // The drop has to clear this link too, or the new head would still point at the dropped table.
  EXPECT_EQ(t1->nxt, nullptr);
  AddQYDTI(t.type, t1);
  // Items of a table are appended in order, unlike the type's own lists, so the second item's prv
  // is the first one.
  EXPECT_EQ(AddQYDTI(t.type, t1)->prv, t1->fri);
  QYDDA* parent = AddQYDDA(t.type);
  parent->tbl = t1;
  parent->ord = BslStr(t.m, "K");
  QYDDA* child = AddQYDDA(t.type);
  child->par = parent;
  InheritDDA(child);
  EXPECT_EQ(child->tbl, t1);
  EXPECT_EQ(child->ord, parent->ord);
  SetWesDDA(child, "A = 1");  // owned; the type's release gives it back
  QYDCL list{};
  AddQYDCE(t.m, list, nullptr, nullptr);
  AddQYDCE(t.m, list, nullptr, nullptr);
  EXPECT_EQ(list.qel, 2);
}

TEST(WyxData, ForeignKeyTrees) {
  Mod t;
  QYDFK* root = nullptr;
  QYDFK* k1 = InsQYDFK(t.m, root, t.Decl("Key"));
  QYDFK* k2 = InsQYDFK(t.m, root, t.Decl("KEY"));  // equal names go right
  QYDFK* k0 = InsQYDFK(t.m, root, t.Decl("alpha"));
  EXPECT_EQ(k1->rgh, k2);
  EXPECT_EQ(k1->lft, k0);
  // The search stops at the first equal name from the root, so it gives k1 and not its duplicate
  // k2.
  EXPECT_EQ(RegQYDFK(t.m, root, t.Decl("key")), k1);
  QYDFK* autoKey = RegQYDFK(t.m, root, t.Decl("zeta"));
  ASSERT_NE(autoKey, nullptr);
  EXPECT_TRUE(InSet(autoKey->ste, dfcAUN));
  EXPECT_EQ(RegQYDFK(t.m, root, t.Decl("Zeta")), nullptr);  // entered automatically before
  QYDFKL head{root};
  QYDFKL* copy = CopyQYDFL(t.m, &head);
  EXPECT_NE(copy->hed, root);
  EXPECT_EQ(copy->hed->rgh->dec, k2->dec);
  EXPECT_EQ(copy->hed->lft->dec, k0->dec);
  // The key was automatic in the source tree; the copy drops that mark.
  EXPECT_FALSE(InSet(FindQYDFK(copy, t.Decl("ZETA"))->ste, dfcAUN));
  EXPECT_EQ(CopyQYDFL(t.m, nullptr), nullptr);
  // A long sorted run makes the tree a list; nothing here recurses.
  QYDFK* run = nullptr;
  // Starting at 10000 keeps all numbers five digits long, so the names K10000 to K11999 arrive in
  // ascending order, each goes right of the last, and K11999 ends up deepest.
  for (int k = 0; k < 2000; ++k) InsQYDFK(t.m, run, t.Decl("K" + std::to_string(10000 + k)));
  QYDFKL longHead{run};
  EXPECT_NE(FindQYDFK(CopyQYDFL(t.m, &longHead), t.Decl("K11999")), nullptr);
}

TEST(WyxData, FromListsAndSelectFields) {
  Mod t;
  TWyxDiag diag;
  QYDTB* ta = AddQYDDT(t.type);
  ta->nam = BslStr(t.m, "TA");
  QYDTB* tb = AddQYDDT(t.type);
  tb->nam = BslStr(t.m, "TB");
  QYDDA* a = AddQYDDA(t.type);
  a->tbl = ta;
  QYDDA* b = AddQYDDA(t.type);
  b->tbl = tb;
  QYDSL* from = NewQYDSL(t.m);
  bool added = false;
  QYDSE* e = RegQYDSET(t.m, from, a, added);
  EXPECT_TRUE(added);
  EXPECT_EQ(RegQYDSET(t.m, from, a, added), e);
  EXPECT_FALSE(added);
  QYDSE* n1 = RegQYDSEN(t.m, e, BslStr(t.m, "N"), added, a);
  EXPECT_TRUE(added);
  EXPECT_EQ(RegQYDSEN(t.m, e, BslStr(t.m, "N"), added, a), n1);
  EXPECT_FALSE(added);
  EXPECT_TRUE(diag.Boxes().empty());
  // The name N is already joined with table TA, while alias b stands on TB, so this call alone
  // raises the box.
  RegQYDSEN(t.m, e, BslStr(t.m, "N"), added, b);
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Warn, "Не та таблица ?!          \r\n"_w, ""}}));
  QYDSH* sel = NewQYDSH(t.m);
  AddQYDSF(t.m, sel, BslStr(t.m, "F"), 3, nullptr);
  EXPECT_EQ(AddQYDSF(t.m, sel, BslStr(t.m, "G"), 4, nullptr)->prv, sel->fir);
}

}  // namespace
