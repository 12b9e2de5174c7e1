// The picture button: the workstation's two design streams, face sizes and
// the gradient by pixel probes, hover and enabled states, transparency and
// the grey copy, chaining, scaling, settings-made buttons on a scaled window
// and oversized paddings.
#include "toolkit/core/wpicbtn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/toolkit/core/wctltest.h"
#include "toolkit/core/wpanel.h"

namespace {

// A 24-bit BMP file of w x h pixels.
std::string Bmp(int w, int h, const std::function<TColor(int, int)>& px) {
  // BMP rows are padded to a multiple of 4 bytes: width 1 needs 3 and takes 4, width 4 takes 12. A
  // 4 x 4 picture makes 54 + 4 * 12 = 102 bytes.
  const int row = (w * 3 + 3) / 4 * 4, size = 54 + row * h;
  std::string b(static_cast<std::size_t>(size), '\0');
  // Writes the low n bytes of v, lowest first, as the format's header fields require.
  auto put = [&b](int at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = px(x, y);
      // A positive height means the rows are stored bottom up, so y = 0 goes into the last row.
      // The bytes of a pixel run blue, green, red, while TColor has red in its low byte.
      const int at = 54 + (h - 1 - y) * row + x * 3;
      put(at, (c >> 16) & 0xFF, 1), put(at + 1, (c >> 8) & 0xFF, 1), put(at + 2, c & 0xFF, 1);
    }
  return b;
}

constexpr TColor kRed = 0x0000FF, kWhite = 0xFFFFFF, kGreen = 0x00FF00, kBlack = 0;

class WImageTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    std::filesystem::create_directories(P("img"));
    // Bitmap names are looked up in this test's own folder, so it has to be set before a button
    // loads a picture.
    setenv("BRENMOOR_IMAGES", P("img").c_str(), 1);
    form_->SetColor(0x406080);
    // The design screen equals the test screen, so no scaling is due and a caption button makes
    // its faces while loading. Tests that want scaling change the screen size.
    form_->FWidthScreen = 1920;
    form_->FHeightScreen = 1080;
    Screen->SetSizeForTest(1920, 1080);
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise reach later tests.
    unsetenv("BRENMOOR_IMAGES");
    WCtlTest::TearDown();
  }
  TColor At(TWImage* b, int x, int y) { return b->Picture().Canvas().Pixel(x, y); }
  // The whole picture row by row, so that two looks can be compared exactly without naming pixels.
  std::vector<TColor> Dump(TWImage* b) {
    std::vector<TColor> px;
    for (int y = 0; y < b->Picture().Height(); ++y)
      for (int x = 0; x < b->Picture().Width(); ++x) px.push_back(At(b, x, y));
    return px;
  }
  // A caption button with the workstation's look and the given paddings and gradient.
  TWImage* Caption(int padH, int padV, TColor top = 0, TColor bot = 0) {
    auto* b = TWImage::CreateX("CAP", form_.get(), form_.get());
    Stream s;
    s.Num(24).Int(2, 0xFF0000).Str(4, "Arial").Int(6, 12).Byte(8).Byte(3).End();  // non-antialiased
    s.Int(26, 0x808040).Bool(27, true).Int(29, 8).Int(30, 8).Int(31, padH).Int(32, padV).Int(33, top).Int(34, bot);
    // The caption follows the font in the stream because SetCaption measures it in the font the
    // button has at that moment.
    s.Str(25, " Поиск "_w);
    b->LoadProps(s.data(), s.High());
    return b;
  }
};

TEST_F(WImageTest, TheWorkstationStreamsMakeABitmapButtonAndACaptionButton) {
  auto* cross = TWImage::CreateX("CLOSE", form_.get(), form_.get());
  Stream a;
  a.Int(4, 1064).Int(5, 8).Int(6, 20).Int(7, 20).Str(21, "ACTION_DELETE_BMP");
  // Pins the length of the built stream, so a change in the builder's encoding shows here and not
  // as a puzzling load result.
  ASSERT_EQ(a.Bytes().size(), 39u);
  // The bitmap comes after width and height in the stream, so its size replaces the 20 x 20 given
  // there, while FZWidth keeps the design value.
  cross->LoadProps(a.data(), a.High());
  EXPECT_EQ(cross->Left(), 1064);
  EXPECT_EQ(cross->Width(), 16);  // the bitmap's size
  EXPECT_EQ(cross->FZWidth, 20);
  EXPECT_FALSE(cross->HasFaces());

  auto* find = TWImage::CreateX("FIND", form_.get(), form_.get());
  Stream c;
  // The font is given twice. The second block holds a size alone, so Tahoma must remain from the
  // first while 14 becomes 12.
  c.Bool(37, true).Num(24).Int(2, 0xFF0000).Str(4, "Tahoma").Int(6, 14).End().Num(24).Int(6, 12).End();
  c.Int(26, 0x808040).Set(19, akTop).Bool(27, true).Int(29, 8).Int(30, 8).Int(4, 305).Int(5, 75).Str(25, " Поиск "_w);
  ASSERT_EQ(c.Bytes().size(), 68u);
  Screen->SetSizeForTest(1920, 1080);  // no scaling: the faces come with the stream
  find->LoadProps(c.data(), c.High());
  EXPECT_EQ(find->FontW().Name(), "Tahoma");
  EXPECT_EQ(find->FontW().Size(), 12);
  EXPECT_EQ(find->FMPrp.foz, 12);
  EXPECT_TRUE(find->HasFaces());
  EXPECT_EQ(find->Cursor(), crHandPoint);
  EXPECT_EQ(find->Left(), 305);
  EXPECT_EQ(find->FAnchorsLoad, akTop);
}

TEST_F(WImageTest, FacesTakeTheCaptionSizeAndTheHoverFaceItsGradient) {
  Screen->SetSizeForTest(1920, 1080);
  // The 01 in the blue byte keeps the top colour from being 0, which would switch the gradient
  // off. C8 is 200.
  TWImage* b = Caption(10, 2, 0x010000, 0x0100C8);  // red 0 at the top, 200 at the bottom
  TCanvas measure;
  measure.Font.Assign(b->FontW());
  // Two paddings of 10 and one extra pixel make 21; for the height, two of 2 and one make 5.
  EXPECT_EQ(b->Width(), measure.TextWidth(" Поиск "_w) + 21);
  EXPECT_EQ(b->Height(), measure.TextHeight(" Поиск "_w) + 5);
  const int h = b->Height(), mid = h / 2;
  const TColor bg = ColorToRGB(0x406080);

  // The plain face: the background, no frame, no gradient.
  EXPECT_EQ(At(b, 0, mid), bg);
  EXPECT_EQ(At(b, 3, mid), bg);
  b->MouseEnter();
  // x = 3 lies right of the frame and left of the text, which starts at 10, so the probe sees pure
  // gradient. In a face 20 high the middle row 10 would have red 200 * 10 / 20 = 100.
  EXPECT_EQ(At(b, 3, mid) & 0xFF, static_cast<TColor>(200 * mid / h));
  EXPECT_EQ(At(b, 3, 1) & 0xFF, 200u * 1 / h);
  b->MouseLeave();
  EXPECT_EQ(At(b, 3, mid), bg);

  // Without a bottom colour the hover face is the brush's.
  TWImage* flat = Caption(10, 2, 0x010000, 0);
  flat->MouseEnter();
  // 64, 96 and 128 become 70, 105 and 140, the last from 140.8 with the fraction dropped.
  EXPECT_EQ(At(flat, 3, mid), 0x46698Cu);  // each byte x 110 / 100
}

TEST_F(WImageTest, HoverAndEnabledStates) {
  Screen->SetSizeForTest(1920, 1080);
  TWImage* b = Caption(10, 2);
  // The plain look is the reference: leaving and enabling must both bring back exactly these
  // pixels.
  const std::vector<TColor> plain = Dump(b);
  b->MouseEnter();
  const std::vector<TColor> hover = Dump(b);
  EXPECT_NE(hover, plain);
  b->MouseLeave();
  EXPECT_EQ(Dump(b), plain);

  b->SetEnabled(false);
  const std::vector<TColor> disabled = Dump(b);
  EXPECT_NE(disabled, plain);
  b->MouseEnter();  // disabled: no hover
  EXPECT_EQ(Dump(b), disabled);
  // One pixel in the grey text colour is enough to show that the disabled caption was drawn; its
  // place depends on the font.
  bool grey = false;
  for (TColor c : disabled) grey |= c == ColorToRGB(clGrayText);
  EXPECT_TRUE(grey);
  b->SetEnabled(true);
  EXPECT_EQ(Dump(b), plain);
  b->FDoMouseEnterLeave = false;
  b->MouseEnter();
  EXPECT_EQ(Dump(b), plain);

  auto* other = TWImage::CreateX("PLAIN", form_.get(), form_.get(), "Abc");
  other->FDoMouseEnterLeave = true;
  // This button is not loaded from a stream, so nothing has drawn its faces yet.
  other->BuildFaces();
  const std::vector<TColor> before = Dump(other);
  other->MouseEnter();  // MouseEnterColor never given: nothing new
  EXPECT_EQ(Dump(other), before);
}

TEST_F(WImageTest, BitmapButtonsLeaveOutPixelOneOneAndGreyWhenDisabled) {
  // Left half red, right half white above green, and pixel (1, 1) white inside the red. White thus
  // becomes the transparent colour, and the white corner shows whether it is replaced away from
  // (1, 1) too.
  Spit(P("img/PIC.bmp"), Bmp(4, 4, [](int x, int y) { return x == 1 && y == 1 ? kWhite : x < 2 ? kRed : y < 2 ? kWhite : kGreen; }));
  Spit(P("img/THIN.bmp"), Bmp(1, 3, [](int, int) { return kBlack; }));
  auto* b = TWImage::CreateX("PIC", form_.get(), form_.get());
  b->SetBitmap("PIC_BMP");
  const TColor window = ColorToRGB(0x406080);
  EXPECT_EQ(At(b, 1, 1), window);
  EXPECT_EQ(At(b, 3, 0), window);  // every white pixel
  EXPECT_EQ(At(b, 0, 3), kRed);
  EXPECT_EQ(At(b, 3, 3), kGreen);

  b->SetEnabled(false);
  // 0.299 * 255 = 76.2 gives 76, hex 4C; 0.587 * 255 = 149.7 gives 149, hex 95, so the fraction is
  // dropped, not rounded.
  EXPECT_EQ(At(b, 0, 3), 0x4C4C4Cu);  // red 255 -> 76
  EXPECT_EQ(At(b, 3, 3), 0x959595u);  // green 255 -> 149
  b->SetEnabled(true);
  // The colour returns because enabling loads the bitmap again by its name.
  EXPECT_EQ(At(b, 0, 3), kRed);

  // Under the mouse: BitmapA, and with none the bitmap stays.
  b->FDoMouseEnterLeave = true;
  b->MouseEnter();
  EXPECT_EQ(At(b, 0, 3), kRed);
  b->FBitmapA = "THIN_BMP";
  b->MouseEnter();
  EXPECT_EQ(b->Width(), 1);
  EXPECT_EQ(At(b, 0, 1), kBlack);  // smaller than 2 x 2: no transparent colour
  b->MouseLeave();
  // Leaving loads the first bitmap again, and the button takes back its size along with its
  // pixels.
  EXPECT_EQ(b->Width(), 4);
}

TEST_F(WImageTest, PrevZazorChainsAfterAPictureButtonWithAGap) {
  auto* first = TWImage::CreateX("A", form_.get(), form_.get());
  first->SetBounds(100, 7, 40, 20);
  auto* second = TWImage::CreateX("B", form_.get(), form_.get());
  second->SetLeft(3);
  second->SetPrevZazor(5);
  EXPECT_EQ(second->Left(), 3);  // the first has no gap of its own
  // No picture button comes before the first one, so its gap marks it as part of the row and
  // leaves it at 100.
  first->SetPrevZazor(1);
  // Given again because a gap takes effect when it is set: the change to the first button did not
  // move the second.
  second->SetPrevZazor(5);
  // 100 + 40 + 5. The top follows as well, since a button not loaded from a stream still has FZTop
  // at -1.
  EXPECT_EQ(second->Left(), 145);
  EXPECT_EQ(second->Top(), 7);
  first->SetPrevTopZazor(2);
  second->SetPrevTopZazor(4);
  // 7 + 20 + 4: the first button's top, its height and the gap.
  EXPECT_EQ(second->Top(), 31);
}

TEST_F(WImageTest, AClickShowsTheToolPanelThatNamedTheButtonAndThePanelFitsItsEdges) {
  form_->SetClientWidth(600);
  form_->SetClientHeight(400);
  auto* b = TWImage::CreateX("BTNTOOLS", form_.get(), form_.get());
  b->SetBounds(100, 30, 20, 20);
  // The design size differs from the present 20 x 20, so the two modes of MashtRG below give
  // different edges.
  b->FZWidth = 24, b->FZHeight = 22;
  auto* tools = TWPanel::CreateX("PNLTOOLS", form_.get(), form_.get());
  tools->SetVisible(false);
  tools->SetActionTools("BTNTOOLS");
  form_->ShowRaw();
  ASSERT_TRUE(SimulateClick(b, 3, 3, 3, 3));
  EXPECT_TRUE(tools->Visible());
  EXPECT_EQ(tools->Left(), 100);
  // The rectangle passed by the click ends at height - 1, so the panel starts on the button's last
  // row.
  EXPECT_EQ(tools->Top(), 30 + 19);

  int right = 0, bottom = 0;
  b->MashtRG(mshrgBefor, right, bottom);
  // The present left 100 plus the design width 24; the bottom is 30 + 22.
  EXPECT_EQ(right, 124);
  EXPECT_EQ(bottom, 52);
  b->MashtRG(mshrgAfter, right, bottom);
  // After scaling the present size counts: 100 + 20 and 30 + 20.
  EXPECT_EQ(right, 120);
  EXPECT_EQ(bottom, 50);

  // A window's own click handler takes the place of the tool panel.
  tools->SetVisible(false);
  b->OnClick = [](TControl*) {};
  ASSERT_TRUE(SimulateClick(b, 3, 3, 3, 3));
  EXPECT_FALSE(tools->Visible());
}

// Each case gives the screen, the design top and corner sizes, then the expected results. At 960 x
// 540 the factor is 0.5: top 1 may fall to 0, while top 3 ends at 2. At width 2400 it is 1.25, so
// a corner of 8 becomes 10 and one of 10, at 12.5, goes to the even 12.
TEST_F(WImageTest, ScalingRoundsTheEllipseHalfToEvenAndKeepsTopsOffTheEdge) {
  struct Case {
    int sw, sh, top, wbr, hbr;
    int wantTop, wantW, wantH;
  } cases[] = {
      {960, 540, 1, 8, 8, 0, 4, 4},
      {960, 540, 3, 8, 8, 2, 4, 4},
      {2400, 1620, 10, 8, 8, 15, 10, 12},
      {2400, 1080, 10, 10, 10, 10, 12, 10},
  };
  for (const Case& c : cases) {
    auto* b = TWImage::CreateX("S", form_.get(), form_.get());
    // Puts the window back to its unscaled state, so that MashtForm scales again in each case.
    form_->FQMasht = 0;
    form_->FWidthDisp = 0;
    // The button is loaded at the design screen size, and the screen changes just before the
    // scaling.
    Screen->SetSizeForTest(1920, 1080);
    Stream s;
    s.Int(4, 10).Int(5, c.top).Int(6, 20).Int(7, 20).Int(29, c.wbr).Int(30, c.hbr);
    b->LoadProps(s.data(), s.High());
    Screen->SetSizeForTest(c.sw, c.sh);
    form_->MashtForm(mshLoad);
    EXPECT_EQ(b->Top(), c.wantTop) << c.sw;
    EXPECT_EQ(b->FWidthBorderRound, c.wantW) << c.sw;
    EXPECT_EQ(b->FHeightBorderRound, c.wantH) << c.sw;
    // The next case uses the same name, and the old button would otherwise be scaled along with
    // it.
    delete b;
  }
}

TEST_F(WImageTest, ACaptionButtonMadeOnAScaledWindowBuildsItsFacesWhenNeeded) {
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);  // the window's only load-time scaling is past
  TWImage* b = Caption(3, 2);
  // The window needs scaling, so loading left the faces to Masht, and that call has already gone
  // by for this button.
  EXPECT_FALSE(b->HasFaces());
  b->MouseEnter();
  b->MouseLeave();
  b->SetEnabled(false);
  b->SetEnabled(true);
  EXPECT_TRUE(b->HasFaces());

  // Paddings from a settings text cannot make faces beyond the limit.
  for (int pad : {100000, -50, 0x7FFFFFFF}) {
    b->FPaddingHorz = pad;
    // The large case keeps a small vertical padding, so just the width meets the limit there.
    b->FPaddingVert = pad == 100000 ? 1 : pad;
    b->BuildFaces();
    EXPECT_GE(b->Width(), 1);
    EXPECT_LE(b->Width(), TWImage::kMaxFaceSide);
    EXPECT_LE(b->Height(), TWImage::kMaxFaceSide);
    if (pad < 0) {
      EXPECT_EQ(b->Height(), 1);
    }
  }
}

// A face may be as wide as the limit; a padding that asks for more gets the limit.
TEST_F(WImageTest, AFaceReachesItsSideLimitAndNoFurther) {
  TWImage* b = Caption(0, 2);
  // The width grows by twice the padding, so an odd start could not land on 4096. Text widths
  // depend on the installed font, hence the search for a caption with an even one.
  int base = 1;  // the face's width without padding: even, so that a padding reaches the limit exactly
  for (const char* caption : {"a", "ab", "abc", "abcd", "W"}) {
    b->SetCaption(caption);
    b->BuildFaces();
    base = b->Width();
    if (base % 2 == 0) break;
  }
  ASSERT_EQ(base % 2, 0);
  for (int more : {0, 1}) {
    SCOPED_TRACE(more);
    // With base 8 the padding 2044 gives 8 + 4088 = 4096 exactly; one more asks for 4098 and is
    // cut to 4096.
    b->FPaddingHorz = (TWImage::kMaxFaceSide - base) / 2 + more;
    b->BuildFaces();
    EXPECT_EQ(b->Width(), TWImage::kMaxFaceSide);
    EXPECT_EQ(b->Picture().Width(), TWImage::kMaxFaceSide);
  }
  b->FPaddingHorz = (TWImage::kMaxFaceSide - base) / 2 - 1;
  b->BuildFaces();
  // One padding step below the limit loses two pixels, which shows that the width is not simply
  // stuck at the limit.
  EXPECT_EQ(b->Width(), TWImage::kMaxFaceSide - 2);
}

TEST_F(WImageTest, SnapshotCoversAllButVisibleAndEnabled) {
  TWImage* b = Caption(3, 2);
  b->FixSettings();
  b->SetEnabled(false);
  b->SetVisible(false);
  // Both properties were changed after the snapshot, yet they are marked as not saved and so do
  // not count as new settings.
  EXPECT_FALSE(b->NewSettings());
  b->SetStandCursor(crsSizeAll);
  EXPECT_EQ(b->Cursor(), crSizeAll);
  b->SetStandCursor(40);
  // 40 lies beyond the cursor table, so the cursor of the previous call stays.
  EXPECT_EQ(b->Cursor(), crSizeAll);
  b->FontW().SetSize(20);
  b->FPaddingHorz = 7;
  b->TransSetts();
  // The text holds the values that differ from the snapshot, with the font's size in a block of
  // its own.
  EXPECT_EQ(form_->SettsTextSoFar(), "+ CAP<TWImage>;\r\n"
                                     "  Cursor=-22;\r\n"
                                     "  + Font<TWFont>;\r\n"
                                     "    Size=20;\r\n"
                                     "    \\;\r\n"
                                     "  PaddingHorz=7;\r\n"
                                     "  \\;\r\n");
  TWImage::RegClassQYFRE(m_, true);
  // Walks the registered list in its own order, so a lost, added or misplaced property number
  // fails the comparison.
  std::vector<int> nums;
  for (QYCLP* p = FindRtv(m_, "TWIMAGE")->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  EXPECT_EQ(nums, (std::vector<int>{2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 14, 15, 16, 17, 18, 19, 21, 22,
                                    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}));
}

}  // namespace
