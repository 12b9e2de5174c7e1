// Catalogue objects over the object tree.
#include "dbclient/nyrcat.h"

#include <gtest/gtest.h>

namespace {

// Checks the catalogue look-ups and the typed views on a small catalogue that counts its calls.
// The two counters show whether a look-up was answered from the tree or fell back to the
// catalogue, and answer is what the fallback test replies.
class Cat : public TCatalogue {
 public:
  Cat() : TCatalogue("CAT") {}
  int made = 0, tested = 0;
  bool answer = false;
  TObjeList* MakeTableObj(std::string_view name) override {
    ++made;
    return TableCat(*this, name);
  }
  bool TestTable(std::string_view) override {
    ++tested;
    return answer;
  }
};

TEST(Catalogue, LookUpsFallBackToTheCatalogueOnlyForMissingTables) {
  Cat cat;
  TObjeList* orders = TableCat(cat, "orders");
  // The entry was made as "orders", so this also shows that names match whatever their case.
  EXPECT_EQ(GetTableCat(cat, "ORDERS"), orders);
  EXPECT_EQ(cat.made, 0);
  EXPECT_EQ(FindTableCat(cat, "GOODS"), nullptr);
  TObjeList* goods = GetTableCat(cat, "GOODS");
  EXPECT_EQ(cat.made, 1);
  EXPECT_EQ(FindTableCat(cat, "goods"), goods);
  EXPECT_TRUE(EsGibtTableCat(cat, "ORDERS"));
  EXPECT_EQ(cat.tested, 0);
  cat.answer = true;
  EXPECT_TRUE(EsGibtTableCat(cat, "BUYERS"));
  cat.answer = false;
  EXPECT_FALSE(EsGibtTableCat(cat, "BUYERS"));
  // Both calls come from BUYERS; ORDERS was found in the tree and asked nothing.
  EXPECT_EQ(cat.tested, 2);
  EXPECT_FALSE(EsGibtStruCat(cat, "ORDERS"));
  StructuresCat(cat)->GetObjek("ORDERS");
  EXPECT_TRUE(EsGibtStruCat(cat, "orders"));
}

TEST(Catalogue, TypedPropertiesAndTheIndexWalk) {
  Cat cat;
  TTableDB t(TableCat(cat, "ORDERS"));
  EXPECT_EQ(t.Tassa(), "");
  t.SetTassa("MAIN");
  EXPECT_EQ(t.Tassa(), "MAIN");
  TIndexeDB first(t.Indexes()->GetObjek("BY_DATE"));
  EXPECT_EQ(first.KeyExpr(), "");
  first.SetKeyExpr("DATE;ID");
  t.Indexes()->GetObjek("BY_BUYER");
  EXPECT_TRUE(t.EsGibtIndex("by_buyer"));
  SLNELES lc;
  std::vector<std::string> keys;
  for (TObjeList* i = t.GFirstIndex(lc); i; i = t.GNextIndex(lc)) keys.push_back(TIndexeDB(i).KeyExpr());
  // BY_BUYER was given no key, so it reads as an empty string, and the walk keeps the order of
  // making.
  EXPECT_EQ(keys, (std::vector<std::string>{"DATE;ID", ""}));
  TObjeList u("USER");
  TUserDB user(&u);
  EXPECT_EQ(user.PriorTra(), 0);
  user.SetPriorTra(7);
  EXPECT_EQ(u.GetValuen("PRI"), 7);
}

}  // namespace
