// Image lists filled by name and the record editor's row type.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbclient/fidoma.h"
#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "localdata/recutil.h"
#include "platform/vcl/comctrls.h"
#include "toolkit/core/testpng.h"
#include "toolkit/data/gridtest.h"
#include "toolkit/data/wgridsql.h"

namespace {

TEST_F(GridTest, ImagesAreCentredOnTheirCornerColour) {
  const std::filesystem::path images = dir_ / "images";
  std::filesystem::create_directories(images);
  setenv("BRENMOOR_IMAGES", images.c_str(), 1);
  {
    TBitmap b;
    b.SetSize(4, 2);
    b.Canvas().Brush.Color = 0x0000FF;
    b.Canvas().FillRect({0, 0, 4, 2});
    b.Canvas().SetPixel(1, 1, 0x00FF00);
    ASSERT_TRUE(b.SaveToPng((images / "SMALL.bmp").string()));
    TBitmap f;
    f.SetSize(8, 8);
    ASSERT_TRUE(f.SaveToPng((images / "FULL.bmp").string()));
  }
  TImageList list(nullptr);
  list.SetSize(8, 8);
  AddImageBmp(list, "FULL_BMP");
  AddImageBmp(list, "SMALL_BMP");
  AddImageBmp(list, "NOSUCH_BMP");
  ASSERT_EQ(list.Count(), 3);  // a missing picture still counts
  const TBitmap& small = *list.Image(1);
  EXPECT_EQ(small.Canvas().Pixel(0, 0), TColor(0x0000FF));  // filled with the corner colour
  EXPECT_EQ(small.Canvas().Pixel(7, 7), TColor(0x0000FF));
  EXPECT_EQ(small.Canvas().Pixel(2 + 1, 3 + 1), TColor(0x00FF00));  // drawn at (8-4)/2, (8-2)/2
  EXPECT_EQ(small.TransparentColor(), TColor(0x0000FF));
  unsetenv("BRENMOOR_IMAGES");
}

TEST(EdiField, RowTypeOfTheRecordEditor) {
  const FISA& f = EdiFieldFisa();
  EXPECT_EQ(f.siz, 1039);
  const std::uint16_t offsets[] = {1, 257, 513, 769, 773, 774, 778, 782, 1038, 1039};
  ASSERT_EQ(f.qfl, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.paf[i].ofset, offsets[i]) << f.paf[i].tit;
  EXPECT_EQ(f.paf[4].logf, lbtCLASS);
  ASSERT_NE(f.paf[4].doma, nullptr);
  EXPECT_EQ(f.paf[4].doma->qel, 35);
  RegisterEdiField();
  RegisterEdiField();
  ASSERT_NE(Structures(), nullptr);
}

}  // namespace
