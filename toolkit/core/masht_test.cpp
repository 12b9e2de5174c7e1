// Scaled sizes and fonts.
#include "toolkit/core/masht.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "foundation/cp1251.h"
#include "platform/vcl/forms.h"

namespace {

TEST(Masht, TheWindowExampleAt1280By1024) {
  const double kw = 1280.0 / 1920, kh = 1024.0 / 1080;
  EXPECT_EQ(MashtInt(1100, kw), 733);
  EXPECT_EQ(MashtInt(840, kh), 796);
  EXPECT_EQ(MashtInt(395, kw), 263);
  EXPECT_EQ(MashtInt(99, kh), 93);
  EXPECT_EQ(MashtInt(12, kw), 8);  // an exact multiple stays whole
  // Truncation goes toward zero, so -0.67 becomes 0 and not -1.
  EXPECT_EQ(MashtInt(-1, kw), 0);
  TFont f;
  f.SetSize(12);
  MashtFont(f, kh);
  EXPECT_EQ(f.Size(), 11);
}

TEST(Masht, FontSizeRules) {
  // Here kw and min are the sizes expected from MashtFontKw and MashtFontMin. For 10 x 0.54 = 5.4
  // the first rounds to 5 and the second is raised to 8.
  struct Case {
    int size;
    double k;
    int kw, min;
  } cases[] = {
      {10, 0.55, 6, 8}, {10, 0.54, 5, 8}, {12, 0.9481, 11, 11}, {20, 0.5, 10, 10}, {7, 2.0, 14, 14}, {9, 0.3, 3, 8},
  };
  for (const Case& c : cases) {
    TFont a, b;
    a.SetSize(c.size);
    b.SetSize(c.size);
    MashtFontKw(a, c.k);
    MashtFontMin(b, c.k);
    EXPECT_EQ(a.Size(), c.kw) << c.size << " x " << c.k;
    EXPECT_EQ(b.Size(), c.min) << c.size << " x " << c.k;
  }
}

// A window designed for a screen a pixel wide scales by the whole screen:
// products stay within an int and fonts within what a person reads.
TEST(Masht, ATinyDesignScreenKeepsProductsAndFontsWithinLimits) {
  // 2000000 x 1920 is 3.84 billion, beyond an int, so the product stops at the limit, while 300 x
  // 1920 = 576000 passes through.
  const double k = 1920.0;
  EXPECT_EQ(MashtInt(2000000, k), INT32_MAX);
  EXPECT_EQ(MashtInt(-2000000, k), INT32_MIN);
  EXPECT_EQ(MashtInt(INT32_MAX, k), INT32_MAX);
  EXPECT_EQ(MashtInt(300, k), 576000);
  TFont a, b;
  a.SetSize(100);
  b.SetSize(100);
  MashtFont(a, k);
  MashtFontKw(b, k);
  EXPECT_EQ(a.Size(), kFontSizeMax);
  EXPECT_EQ(b.Size(), kFontSizeMax);
}

class MashtText : public ::testing::Test {
 protected:
  // Qt picks its platform plugin when the application is created, so the variable must be set
  // before SetUp runs. The offscreen plugin needs no display.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override { new TApplication(); }
  void TearDown() override { delete Application; }
};

TEST_F(MashtText, TakesTheNearestSizeThatFitsOrOneLarger) {
  TBitmap bmp;
  TCanvas& cv = bmp.Canvas();
  const std::string text = "Поставщик: все заявки"_w;
  for (double kw : {0.9, 0.75, 0.6, 0.5, 0.3, 0.05}) {
    TFont f;
    f.SetName("Arial");
    f.SetSize(14);
    const double target = TextWidthOn(cv, text, f) * kw;
    // The expectation from the canvas's own widths.
    int want = 3;
    // When no size from 13 down to 3 fits, want stays at 3, the floor of the fitting.
    for (int s = 13; s >= 3; --s) {
      TFont g(f);
      g.SetSize(s);
      const int w = TextWidthOn(cv, text, g);
      if (w <= target) {
        g.SetSize(s + 1);
        const int above = TextWidthOn(cv, text, g);
        want = above - target < target - w ? s + 1 : s;
        break;
      }
    }
    // The height factor 2.0 must have no effect while kw is below 1; if it were used, the size
    // would grow instead of shrinking.
    MashtFontText(f, text, cv, kw, 2.0);
    EXPECT_EQ(f.Size(), want) << kw;
    EXPECT_GE(f.Size(), 3);
  }
  TFont wide;
  wide.SetSize(10);
  MashtFontText(wide, text, cv, 1.0, 0.5);  // no narrowing: the height factor
  EXPECT_EQ(wide.Size(), 5);
  TFont bold;
  bold.SetStyle(fsBold);
  bold.SetSize(9);
  const int w = TextWidthOn(cv, "W", bold);
  // The canvas is measured again without setting a font, so the widths agree only if it kept the
  // bold one.
  EXPECT_EQ(w, cv.TextWidth("W"));
  EXPECT_EQ(cv.Font.Style(), fsBold);  // the canvas keeps the font
  EXPECT_GT(TextHeightOn(cv, "W", bold), 0);
}

}  // namespace
