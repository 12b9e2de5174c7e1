// Bitmaps found by name (resources, then the images folder, plain names only)
// and the window's named bitmaps: the workstation's design stream, settings
// by the current name, transparent drawing, registration.
#include "toolkit/core/wbitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "resources/resources.h"
#include "toolkit/core/namedbmp.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

// Checks how bitmap names are resolved and how a window's named bitmaps behave. Each test gets its
// own images folder, announced through an environment variable that TearDown removes again so that
// later tests do not see it. The tests go from plain name lookup to a streamed bitmap drawn on a
// canvas, and then to settings that rename the bitmap while they are applied.
class WBitmapTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    std::filesystem::create_directories(P("img"));
    setenv("BRENMOOR_IMAGES", P("img").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BRENMOOR_IMAGES");
    WCtlTest::TearDown();
  }
};

TEST_F(WBitmapTest, NamesComeFromResourcesThenFromPlainFilesOfTheImagesFolder) {
  // A built-in picture, 500 pixels wide, serves as the file's content, so the width shows that
  // PIC_BMP came from the folder.
  const std::string_view logo = BitmapResource("LOGO_BMP");
  Spit(P("img/PIC.bmp"), std::string(logo));
  // A header that claims 20000 x 20000 pixels of 24 bits over a few bytes.
  std::string huge(54, '\0');
  // Writes the low n bytes of v from offset at, lowest byte first, as the bitmap header needs: 54
  // in 4 bytes becomes 54, 0, 0, 0.
  auto put = [&huge](int at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) huge[at + i] = static_cast<char>(v >> (8 * i));
  };
  huge[0] = 'B', huge[1] = 'M';
  // The header promises 20000 * 20000 * 3 = 1,200,000,000 bytes of pixels, but the file ends with
  // the header at byte 54, so loading must fail.
  put(2, 54, 4), put(10, 54, 4), put(14, 40, 4), put(18, 20000, 4), put(22, 20000, 4), put(26, 1, 2), put(28, 24, 2);
  Spit(P("img/HUGE.bmp"), huge);

  EXPECT_EQ(ImagesFolder(), P("img") + "/");
  const struct {
    const char* name;
    bool loaded;
    int width;
  } cases[] = {
      {"ACTION_CHECK_BMP", true, 16}, {"PIC_BMP", true, 500},     {"PIC", false, 0},
      {"NONE_BMP", false, 0},         {"HUGE_BMP", false, 0},     {"../img/PIC_BMP", false, 0},
      {"..\\img\\PIC_BMP", false, 0}, {"img/PIC_BMP", false, 0},  {"action_check_bmp", false, 0},
  };
  // A fresh bitmap for each name makes width 0 mean that a failed load left it empty. The names
  // without the _BMP ending, in lower case or with a path must all fail, even where the path leads
  // to the existing PIC.bmp.
  for (const auto& c : cases) {
    TBitmap b;
    EXPECT_EQ(LoadNamedBitmap(b, c.name), c.loaded) << c.name;
    EXPECT_EQ(b.Width(), c.width) << c.name;
  }
  EXPECT_EQ(ImageFileOf("PIC_BMP"), P("img") + "/PIC.bmp");
  // The last name carries its length, 7, because it holds a zero character; built from the plain
  // literal it would end after the x.
  for (std::string_view bad : {std::string_view("..\\x_BMP"), std::string_view("a/b_BMP"), std::string_view(".._BMP"),
                               std::string_view("_BMP"), std::string_view("x\0y_BMP", 7)})
    EXPECT_EQ(ImageFileOf(bad), "") << bad;
}

TEST_F(WBitmapTest, TheWorkstationStreamLoadsTheTickUnderItsCreatedName) {
  TWBitmap* tick = TWBitmap::CreateX("BMPTICK", form_.get());
  Stream s;
  s.Str(3, "ACTION_CHECK_BMP");
  // The name takes 16 of the 18 bytes. The stream has no Name property, which is why the name
  // given at creation survives the load.
  ASSERT_EQ(s.Bytes().size(), 18u);
  tick->LoadProps(s.data(), s.High());
  EXPECT_EQ(tick->FName, "BMPTICK");
  EXPECT_EQ(tick->Bitmap(), "ACTION_CHECK_BMP");
  EXPECT_EQ(tick->Bmp().Width(), 16);
  EXPECT_TRUE(tick->Bmp().Transparent);
  // The chain element points back to its bitmap, which is how the window gets from its chain to
  // the picture.
  EXPECT_EQ(tick->Fpnt->bmp, tick);
  EXPECT_FALSE(tick->Publishes(TWOp::Masht));

  // Drawn over blue, the pixels of its transparent colour stay blue.
  TBitmap target;
  target.SetSize(16, 16);
  target.Canvas().Brush.Color = clBlue;
  target.Canvas().FillRect({0, 0, 16, 16});
  target.Canvas().Draw(0, 0, tick->Bmp());
  int kept = 0, drawn = 0;
  // The transparent colour is asked from the bitmap rather than written down here, so the loop
  // works for whatever colour the picture uses.
  const TColor clear = tick->Bmp().TransparentColor();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TColor src = tick->Bmp().Canvas().Pixel(x, y);
      if (src == clear) {
        kept += target.Canvas().Pixel(x, y) == clBlue;
      } else {
        drawn += target.Canvas().Pixel(x, y) == src;
        EXPECT_EQ(target.Canvas().Pixel(x, y), src) << x << "," << y;
      }
    }
  // Both counts must be above zero, or the loop would prove nothing: a picture with no transparent
  // pixels, or with nothing else, would slip through.
  EXPECT_GT(kept, 0);
  EXPECT_GT(drawn, 0);

  // A name found nowhere leaves a new bitmap empty and is still kept.
  TWBitmap* cross = TWBitmap::CreateX("BMPCROSS", form_.get());
  cross->SetBitmap("MISSING_BMP");
  EXPECT_EQ(cross->Bmp().Width(), 0);
  EXPECT_EQ(cross->Bmp().Height(), 0);
  delete cross;  // leaves the chain; the window frees the other with itself
}

TEST_F(WBitmapTest, SettingsReachTheBitmapByItsCurrentName) {
  TWBitmap* b = TWBitmap::CreateX("BMPTICK", form_.get());
  b->SetBitmap("ACTION_CHECK_BMP");
  b->FixSettings();
  EXPECT_FALSE(b->NewSettings());
  b->TransSetts();
  // Nothing has changed since the snapshot, so not even the heading line is written.
  EXPECT_EQ(form_->SettsTextSoFar(), "");

  b->RegClass(m_, true);
  Value(Prop("TWBITMAP", "Name"), "BMPOK");
  Value(Prop("TWBITMAP", "Bitmap"), "ACTION_DELETE_BMP");
  QYRTC* other = RegRtvClass(m_, "TOTHER");
  // Same property name, but an integer code instead of a string one, so this value must not reach
  // the bitmap; Bitmap below still shows the string value.
  Value(AddRtvProp(m_, other, "Bitmap", pcInt, 3), 1);  // another type code
  const TQYAVCL values = Chain();
  b->ForwSettsIn(&values);
  EXPECT_EQ(b->FName, "BMPOK");
  EXPECT_EQ(b->Bitmap(), "ACTION_DELETE_BMP");
  EXPECT_TRUE(b->NewSettings());
  b->TransSetts();
  // The heading already carries the new name, because the text is written after the applied
  // settings changed FName.
  EXPECT_EQ(form_->SettsTextSoFar(), "+ BMPOK<TWBitmap>;\r\n"
                                     "  Name=\"BMPOK\";\r\n"
                                     "  Bitmap=\"ACTION_DELETE_BMP\";\r\n"
                                     "  \\;\r\n");

  QYRTC* c = FindRtv(m_, "TWBITMAP");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->cnt, 2);
  EXPECT_EQ(c->dsc->fir->nup, 2);
  EXPECT_EQ(c->dsc->fir->fbt, pcStr);
  EXPECT_EQ(c->dsc->fir->nxt->nup, 3);
}

}  // namespace
