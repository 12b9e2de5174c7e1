/*
 * Takes one list through registering, finding, refusing, releasing and removing structures. Each
 * step relies on the counts and pointers left by the one before, so their order matters. Message
 * boxes go to a recorder, which is taken out again at the end.
 */
#include "foundation/fisalist.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"

namespace {

TEST(FisaList, RegistersByFoldedNameAndCountsUses) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TFisaList list;
  FISA* a = nullptr;
  ASSERT_TRUE(list.AddFISA(a, "orders", 3));
  EXPECT_EQ(a->tit, "ORDERS");
  EXPECT_EQ(a->use, 1);
  ASSERT_EQ(a->paf.size(), 3u);
  EXPECT_EQ(a->paf[2].ofset, 0);

  FISA* b = nullptr;
  ASSERT_TRUE(list.AddFISA(b, "  Orders ", 3));
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->use, 2);

  FISA* c = nullptr;
  EXPECT_FALSE(list.AddFISA(c, "ORDERS", 4));
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(FisaLastError(), 1);
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, std::string("Разные структуры с одинаковым именем <ORDERS>"_w));
  EXPECT_EQ(boxes->Boxes()[0].caption, "AddFISA");

  list.DelFISA(b);
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->use, 1);
  EXPECT_EQ(list.Count(), 1);

  FISA* d = nullptr;
  // A second entry with no fields shows that FreeFISA removes only "ORDERS", which can then return
  // with 5 fields without clashing with the former 3.
  ASSERT_TRUE(list.AddFISA(d, "lines", 0));
  list.FreeFISA(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(list.Count(), 1);
  ASSERT_TRUE(list.AddFISA(a, "orders", 5));  // made afresh
  EXPECT_EQ(a->use, 1);
  SetMesBoxProvider(nullptr);
}  // the list frees what it still holds

}  // namespace
