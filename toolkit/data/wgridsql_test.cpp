// The record editor's row type.
#include <gtest/gtest.h>

#include "dbclient/wire/fidoma.h"
#include "foundation/fisa.h"
#include "localdata/recutil.h"
#include "toolkit/data/wgridsql.h"

namespace {

TEST(EdiField, RowTypeOfTheRecordEditor) {
  const FISA& f = EdiFieldFisa();
  EXPECT_EQ(f.siz, 1039);
  // Each offset is the previous one plus that field's length, for example SAV at 782 with 256
  // bytes puts NED at 1038. Changing a length shifts all later offsets.
  const std::uint16_t offsets[] = {1, 257, 513, 769, 773, 774, 778, 782, 1038, 1039};
  ASSERT_EQ(f.qfl, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.paf[i].ofset, offsets[i]) << f.paf[i].tit;
  EXPECT_EQ(f.paf[4].logf, lbtCLASS);
  ASSERT_NE(f.paf[4].doma, nullptr);
  EXPECT_EQ(f.paf[4].doma->qel, 35);
  RegisterEdiField();
  // The repeated call checks that registering twice does no harm.
  RegisterEdiField();
  ASSERT_NE(Structures(), nullptr);
}

}  // namespace
