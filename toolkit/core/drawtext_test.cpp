// Colour texts, markup, gradients and font copies, drawn into bitmaps and
// checked at pixel points.
#include "toolkit/core/drawtext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/forms.h"
#include "testing/testpng.h"

namespace {

// Pixel points of a bitmap where the colour is c, at most n of them.
std::vector<std::pair<int, int>> PointsOf(TCanvas& cv, TColor c, int w, int h, std::size_t n) {
  std::vector<std::pair<int, int>> pts;
  // Rows are scanned top to bottom and both loops test the size, so the scan stops at the nth hit.
  // A colour with fewer than n pixels gives a shorter list, which callers notice by checking the
  // total.
  for (int y = 0; y < h && pts.size() < n; ++y)
    for (int x = 0; x < w && pts.size() < n; ++x)
      if (cv.Pixel(x, y) == c) pts.emplace_back(x, y);
  return pts;
}

// Each test gets its own application object, made before the body and deleted through the global
// Application afterwards, because fonts and canvases are used in the body.
class DrawTest : public ::testing::Test {
 protected:
  // Qt picks its platform plugin when the application object is created, so the variable has to be
  // set before the first SetUp. The offscreen plugin needs no display, and the last argument
  // overrides a value already in the environment.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override { new TApplication(); }
  void TearDown() override { delete Application; }

  // A white bitmap whose canvas draws with a large font without smoothing,
  // so that glyph pixels are exactly the text colour.
  static void Prepare(TBitmap& bmp, int w, int h) {
    bmp.SetSize(w, h);
    TCanvas& c = bmp.Canvas();
    c.Font.SetName("Arial");
    c.Font.SetSize(20);
    c.Font.SetColor(clBlack);
    c.Font.SetQuality(fqNonAntialiased);
    c.Brush.Color = clWhite;
  }

  // Pixels of colour c inside [x0, x1) x [y0, y1).
  static int Count(TCanvas& c, TColor colour, int x0, int y0, int x1, int y1) {
    // The right and bottom bounds are excluded, so neighbouring ranges such as [x0, xB) and [xB,
    // xA2) share no column and a pixel is never counted for two pieces.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += c.Pixel(x, y) == colour;
    return n;
  }
};

// Red sits in the low byte, so RED is 0x0000FF and navy 0x800000. Only a capital H marks
// hexadecimal: "ffh" falls through to the names and ends as white. After "#", reading stops at the
// first unfit character, so "#12ab" is 12 and "#abc" is 0. The long number wraps: 99999999999 less
// 23 times 2^32 is 1215752191.
TEST(ColorOfText, NamesNumbersAndHex) {
  struct Case {
    const char* text;
    TColor want;
  } cases[] = {
      {"", 0xFFFFFF},          {"red", 0x0000FF},      {"Red", 0x0000FF},     {"RED", 0x0000FF},
      {"navy", 0x800000},      {"LtGray", 0xC0C0C0},   {"DKGRAY", 0x808080},  {"GRAY", 0x808080},
      {"MAGENTA", 0x800080},   {"FUCHSIA", 0xFF00FF},  {"ORANGE", 0xFFFFFF},  {"#255", 255},
      {"#$FF", 255},           {"#xff", 255},          {"#0x10", 16},         {"#  -1", -1},
      {"#12ab", 12},           {"#abc", 0},            {"#", 0},              {"FFH", 255},
      {"FF0000H", 0xFF0000},   {"ffH", 255},           {"ffh", 0xFFFFFF},     {"H", 0},
      {"#99999999999", static_cast<TColor>(99999999999ULL & 0xFFFFFFFF)},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorOfText(c.text), c.want) << c.text;
}

// The length must be exactly two, so "B+ " with its trailing blank changes nothing, and the
// letters are case-sensitive. "B*" has a known letter but an unknown sign, and it too leaves the
// style as it was.
TEST(StyleSwitchC, TwoCharacterSwitchesOnly) {
  struct Case {
    const char* sw;
    TFontStyles from, want;
  } cases[] = {
      {"B+", 0, fsBold},           {"B-", fsBold | fsItalic, fsItalic}, {"B~", fsBold, 0},
      {"B~", 0, fsBold},           {"I+", fsBold, fsBold | fsItalic},   {"I~", fsItalic, 0},
      {"b+", 0, 0},                {"B+ ", 0, 0},                       {"B", 0, 0},
      {"U+", 0, 0},                {"B*", fsBold, fsBold},
  };
  for (const Case& c : cases) {
    TFontStyles s = c.from;
    StyleSwitchC(c.sw, s);
    EXPECT_EQ(s, c.want) << c.sw << " from " << int(c.from);
  }
}

TEST(ParseAttrC, ColoursAndSwitches) {
  // These two start colours occur nowhere among the expected parsed colours, so a value the
  // attribute should leave alone can be told from one that was set. With ":" the text colour stays
  // and the empty background side becomes white; with ",I+,B+" the colour part is empty and both
  // stay.
  const TColor fc0 = 0x123456, bc0 = 0x654321;
  struct Case {
    const char* attr;
    TColor fc, bc;
    TFontStyles style;
  } cases[] = {
      {":YELLOW,B+", fc0, 0x00FFFF, fsBold},
      {"RED:RED", 0x0000FF, 0x0000FF, 0},
      {"RED", 0x0000FF, bc0, 0},
      {"", fc0, bc0, 0},
      {"RED:", 0x0000FF, 0xFFFFFF, 0},
      {":", fc0, 0xFFFFFF, 0},
      {",I+,B+", fc0, bc0, fsBold | fsItalic},
      {"NAVY,b+,I~", 0x800000, bc0, fsItalic},
      {"#255:FFH,B+,B-", 255, 255, 0},
  };
  for (const Case& c : cases) {
    TColor fc = fc0, bc = bc0;
    TFontStyles st = 0;
    ParseAttrC(c.attr, fc, bc, st);
    EXPECT_EQ(fc, c.fc) << c.attr;
    EXPECT_EQ(bc, c.bc) << c.attr;
    EXPECT_EQ(st, c.style) << c.attr;
  }
}

TEST_F(DrawTest, WidthTextCGivesPlainTextAndSummedWidths) {
  TBitmap bmp;
  Prepare(bmp, 10, 10);
  TCanvas& c = bmp.Canvas();
  const int wA = c.TextWidth("A"), wB = c.TextWidth("B");
  // Bold is switched on just to measure the expected width and off again before the table is
  // built, since the table's other widths are measured in the plain style.
  c.Font.SetStyle(fsBold);
  const int wBoldA = c.TextWidth("A");
  c.Font.SetStyle(0);
  // Longer than the 255 characters OutTextC draws of a marked piece: WidthTextC measures and
  // returns such a piece uncut.
  const std::string long300(300, 'x');
  struct Case {
    std::string text, plain;
    int width;
  } cases[] = {
      {"<C=RED>A</C>B", "AB", wA + wB},
      {"<C=:YELLOW,B+>A</C>B", "AB", wBoldA + wB},
      {"<c=RED>A</c>B", "<c=RED>A</c>B", c.TextWidth("<c=RED>A</c>B")},
      {"a<C=RED>b<C=BLUE>c</C>d</C>", "ab<C=BLUE>cd</C>",
       c.TextWidth("a") + c.TextWidth("b<C=BLUE>c") + c.TextWidth("d</C>")},
      {"<C=RED>" + long300 + "</C>", long300, c.TextWidth(long300)},
      // Cell texts come in code page 866.
      {"\x8f\xe0\xa8<C=RED>\xa2\xa5\xe2</C>", "Привет"_w, c.TextWidth("При"_w) + c.TextWidth("вет"_w)},
  };
  // The cases share one canvas, so a look left behind by one marked piece would also disturb the
  // widths of the next case. In the nested case the first "</C>" closes the first marker, which
  // leaves "d</C>" as plain trailing text.
  for (const Case& k : cases) {
    int w = -1;
    std::string plain = "old";
    WidthTextC(c, k.text, w, plain);
    EXPECT_EQ(plain, k.plain) << k.text;
    EXPECT_EQ(w, k.width) << k.text;
  }
  EXPECT_EQ(c.Font.Style(), 0);  // the marked piece's style is restored
  EXPECT_EQ(c.Font.Color(), clBlack);
}

TEST_F(DrawTest, OutTextCColoursPiecesAndClipsToTheCell) {
  TBitmap bmp;
  Prepare(bmp, 400, 40);
  TCanvas& c = bmp.Canvas();
  const int wA = c.TextWidth("A"), wB = c.TextWidth("B");
  const TRect cell{10, 5, 390, 35};
  OutTextC(c, cell, 2, "<C=RED>A</C>B<C=RED:RED>A</C>", 1);
  // The text starts at Left + dx = 10 + 2 = 12, and its top is 5 + 1 = 6. Each later piece starts
  // where the summed widths of the earlier ones end; the empty pieces around the markers add
  // nothing.
  const int x0 = 12, xB = x0 + wA, xA2 = xB + wB;
  EXPECT_GT(Count(c, clRed, x0, 6, xB, 35), 10);
  EXPECT_EQ(Count(c, clBlack, x0, 6, xB, 35), 0);
  EXPECT_GT(Count(c, clBlack, xB, 6, xA2, 35), 10);
  EXPECT_EQ(Count(c, clRed, xB, 6, xA2, 35), 0);
  // Red on red is drawn in the complement of red's 24 bits, aqua.
  EXPECT_GT(Count(c, clAqua, xA2, 6, xA2 + wA, 35), 10);
  EXPECT_EQ(Count(c, clRed, xA2, 0, 400, 40), 0);
  // Nothing outside the cell, and the canvas's own look is back.
  EXPECT_EQ(Count(c, clWhite, 0, 0, 400, 5) + Count(c, clWhite, 0, 35, 400, 40), 400 * 10);
  EXPECT_EQ(c.Font.Color(), clBlack);
  EXPECT_EQ(c.Brush.Style, bsClear);

  // The PNG file shows the same pixels.
  const std::string png = testpng::PngName("markup");
  ASSERT_TRUE(bmp.SaveToPng(png));
  // Three points per colour, then one corner outside the cell, make ten: indexes 0 to 2 are red, 3
  // to 5 aqua, 6 to 8 black and 9 white. The size check below must come before the indexing, as a
  // missing colour would shift the rest.
  std::vector<std::pair<int, int>> pts = PointsOf(c, clRed, 400, 40, 3);
  for (auto p : PointsOf(c, clAqua, 400, 40, 3)) pts.push_back(p);
  for (auto p : PointsOf(c, clBlack, 400, 40, 3)) pts.push_back(p);
  pts.emplace_back(0, 0);
  const std::vector<TColor> fromPng = testpng::PngPixels(png, pts);
  // Removed as soon as it is read, so that a failed check below leaves no file behind.
  std::remove(png.c_str());
  ASSERT_EQ(fromPng.size(), 10u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(fromPng[i], clRed);
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(fromPng[i], clAqua);
  for (std::size_t i = 6; i < 9; ++i) EXPECT_EQ(fromPng[i], clBlack);
  EXPECT_EQ(fromPng[9], clWhite);

  // A text running past the cell is cut at its right side.
  TBitmap narrow;
  Prepare(narrow, 100, 40);
  // The eight plain letters already end beyond the right side at 30, so the marked piece starts
  // with its clip's left edge past the right one and must leave no pixel.
  OutTextC(narrow.Canvas(), {0, 0, 30, 40}, 0, "WWWWWWWW<C=RED>WWWW</C>", 0);
  EXPECT_GT(Count(narrow.Canvas(), clBlack, 0, 0, 30, 40), 10);
  EXPECT_EQ(Count(narrow.Canvas(), clWhite, 30, 0, 100, 40), 70 * 40);
}

TEST_F(DrawTest, OutTextCDrawsAtMost255CharactersOfAMarkedPiece) {
  TBitmap bmp;
  Prepare(bmp, 4000, 40);
  TCanvas& c = bmp.Canvas();
  c.Font.SetSize(8);
  const std::string dots(255, 'I');
  const int cut = c.TextWidth(dots);
  // All 300 characters would fit into the bitmap, so missing pixels further right come from the
  // cut at 255 and not from clipping.
  ASSERT_LT(cut + c.TextWidth(std::string(45, 'M')), 4000);
  OutTextC(c, {0, 0, 4000, 40}, 0, "<C=RED>" + dots + std::string(45, 'M') + "</C>", 0);
  EXPECT_GT(Count(c, clRed, 0, 0, cut, 40), 255);
  EXPECT_GT(Count(c, clRed, c.TextWidth(std::string(254, 'I')), 0, cut, 40), 0);  // the 255th is drawn
  EXPECT_EQ(Count(c, clRed, cut + 1, 0, 4000, 40), 0);                              // the 256th is not
  // The trailing plain text is drawn whole.
  TBitmap whole;
  Prepare(whole, 4000, 40);
  whole.Canvas().Font.SetSize(8);
  OutTextC(whole.Canvas(), {0, 0, 4000, 40}, 0, dots + std::string(45, 'M'), 0);
  EXPECT_GT(Count(whole.Canvas(), clBlack, cut + 1, 0, 4000, 40), 45);
}

TEST_F(DrawTest, GradRectFillsLineByLine) {
  TBitmap bmp;
  bmp.SetSize(20, 30);
  TCanvas& c = bmp.Canvas();
  const TColor top = 200 + (10 << 8) + (100 << 16), bottom = 255 + (0 << 8) + (50 << 16);
  GradRect({2, 5, 18, 15}, c, top, bottom);
  const std::string png = testpng::PngName("gradient");
  ASSERT_TRUE(bmp.SaveToPng(png));
  std::vector<std::pair<int, int>> pts;
  // Rows 4 and 15 lie just outside the rectangle, whose bottom is excluded. They become the first
  // and last points, which is why row y is found at index y - 4.
  for (int y = 4; y <= 15; ++y) pts.emplace_back(10, y);
  const std::vector<TColor> fromPng = testpng::PngPixels(png, pts);
  std::remove(png.c_str());
  ASSERT_EQ(fromPng.size(), pts.size());
  EXPECT_EQ(fromPng.front(), clWhite);
  EXPECT_EQ(fromPng.back(), clWhite);
  for (int y = 5; y < 15; ++y) {
    const int i = y - 5;
    // Integer division drops the fraction as GradRect's cast does: in the second row red is 200 +
    // 55 / 10 = 205, from 5.5. The last row, i = 9, gives 249, 1 and 55, still short of 255, 0 and
    // 50.
    const TColor want = (200 + i * 55 / 10) + ((10 - i * 10 / 10) << 8) + ((100 - i * 50 / 10) << 16);
    EXPECT_EQ(fromPng[static_cast<std::size_t>(y - 4)], want) << y;
    EXPECT_EQ(c.Pixel(2, y), want) << y;
    EXPECT_EQ(c.Pixel(17, y), want) << y;
    EXPECT_EQ(c.Pixel(1, y), clWhite);
    EXPECT_EQ(c.Pixel(18, y), clWhite);
  }
  EXPECT_EQ(c.Pixel(2, 4), clWhite);
  EXPECT_EQ(c.Pixel(2, 15), clWhite);
  EXPECT_EQ(c.Brush.Color, c.Pixel(2, 14));  // the last line, short of the bottom colour
  EXPECT_NE(c.Brush.Color, bottom);

  GradRect({0, 20, 5, 21}, c, clRed, clBlue);  // one line: the top colour
  EXPECT_EQ(c.Pixel(0, 20), clRed);
  // Lime serves as a marker: with no height GradRect returns before it touches the brush, so the
  // colour must still be there afterwards.
  c.Brush.Color = clLime;
  GradRect({0, 22, 5, 22}, c, clRed, clBlue);  // no height: nothing
  EXPECT_EQ(c.Pixel(0, 22), clWhite);
  EXPECT_EQ(c.Brush.Color, clLime);
  GradRect({0, 25, 5, 27}, c, clBtnFace, clBtnFace);  // system colours are resolved first
  EXPECT_EQ(c.Pixel(0, 26), ColorToRGB(clBtnFace));
}

TEST(DateWrappers, GiveTheParsersResultsWithTrueOnlyForNoError) {
  BZDATEL d;
  BZTIMEL t;
  BZDATIM m = 0;
  // Starting at -1 shows that a successful call really sets err to 0.
  int err = -1;
  EXPECT_TRUE(StrToDatX("13.12.2026", d, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(d.d, 13);
  EXPECT_EQ(d.j, 2026);
  EXPECT_FALSE(StrToDatX("13-12", d, err));
  EXPECT_EQ(err, 1000);
  EXPECT_TRUE(StrToTimX("17:05", t, err));
  EXPECT_EQ(t.m, 5);
  EXPECT_FALSE(StrToTimX("25:00", t, err));
  EXPECT_NE(err, 0);
  EXPECT_TRUE(StrToMomX("13.12.2026 17:37", m, err));
  EXPECT_NE(m, 0u);
  EXPECT_FALSE(StrToMomX("x", m, err));
  EXPECT_NE(err, 0);
}

// The values go from the record to a TFont and from there to a TWFont, and the second half
// compares with the first font, so each copy is checked on its own.
TEST(FontCopies, CopyTheSixPropertiesOnly) {
  EFNT rec;
  rec.Name = "Courier New";
  rec.Size = 11;
  rec.Style = fsBold | fsUnderline;
  rec.Charset = 204;
  rec.Color = clNavy;
  rec.Quality = fqNonAntialiased;
  // Differs from Color on purpose, so that the check for navy shows which of the two colours
  // reaches the font.
  rec.ColorBgr = clRed;
  rec.TextHig = 99;
  TFont f;
  SetFontEFNT(rec, f);
  EXPECT_EQ(f.Name(), "Courier New");
  EXPECT_EQ(f.Size(), 11);
  EXPECT_EQ(f.Style(), fsBold | fsUnderline);
  EXPECT_EQ(f.Charset(), 204);
  EXPECT_EQ(f.Color(), clNavy);
  EXPECT_EQ(f.Quality(), fqNonAntialiased);

  TWFont w;
  w.SetPitch(fpFixed);
  int changes = 0;
  // Attached after SetPitch, so the counter sees only the copy's own changes, one for each of
  // name, size, style, charset, colour and quality.
  w.OnChange = [&] { ++changes; };
  CopyFontToW(f, w);
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(w.Name(), f.Name());
  EXPECT_EQ(w.Charset(), 204);
  EXPECT_EQ(w.Quality(), fqNonAntialiased);
  EXPECT_EQ(w.Pitch(), fpFixed);  // not one of the six
}

}  // namespace
