// Panels, bevels, images, radio groups and buttons: layout inside bevels,
// the pixels they draw, choices through CanModify and the dialog keys.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/vcltest.h"

namespace {

class ExtCtrlsTest : public VclTest {};

constexpr QRgb kFace = qRgb(0xF0, 0xF0, 0xF0), kShadow = qRgb(0xA0, 0xA0, 0xA0), kLight = qRgb(255, 255, 255);

TEST_F(ExtCtrlsTest, PanelKeepsChildrenInsideItsBevelsAndDrawsThem) {
  TForm form(nullptr);
  auto* p = OnForm<TPanel>(form, 100, 60);
  auto* child = new TPanel(&form);
  child->SetParent(p);
  child->SetAlign(alClient);
  EXPECT_EQ(child->Left(), 1);  // the outer bevel, 1 wide
  p->SetBevelInner(bvLowered);
  p->SetBevelWidth(2);
  p->SetBorderWidth(3);
  EXPECT_EQ(child->Left(), 2 + 3 + 2);
  EXPECT_EQ(child->Width(), 100 - 2 * 7);
  child->SetVisible(false);
  const QImage img = Grab(form);
  EXPECT_EQ(img.pixel(10, 30), kLight);         // raised outer: highlight left
  EXPECT_EQ(img.pixel(109, 30), kShadow);       // shadow right
  EXPECT_EQ(img.pixel(10 + 5, 30), kShadow);    // lowered inner: shadow left
  EXPECT_EQ(img.pixel(10 + 3, 30), kFace);      // the border between them
  EXPECT_EQ(img.pixel(10 + 50, 10 + 30), kFace);
}

TEST_F(ExtCtrlsTest, BevelDrawsItsShapeInTheThreeDColours) {
  TForm form(nullptr);
  auto* b = OnForm<TBevel>(form, 40, 20);
  const QImage box = Grab(form);
  EXPECT_EQ(box.pixel(10, 20), kShadow);   // lowered box: left
  EXPECT_EQ(box.pixel(49, 20), kLight);    // right
  EXPECT_EQ(box.pixel(30, 29), kLight);    // bottom
  b->SetShape(bsTopLine);
  b->SetStyle(bsRaised);
  const QImage line = Grab(form);
  EXPECT_EQ(line.pixel(30, 10), kLight);
  EXPECT_EQ(line.pixel(30, 11), kShadow);
  EXPECT_EQ(line.pixel(10, 20), kFace);
}

TEST_F(ExtCtrlsTest, ImageLoadsAPictureFileAndPlacesIt) {
  // A 4 x 2 picture written by Qt as BMP: blue, with a green bottom-left pixel.
  QImage src(4, 2, QImage::Format_RGB32);
  src.fill(qRgb(0, 0, 255));
  src.setPixel(0, 1, qRgb(0, 255, 0));
  const std::string bmp = P("pic.bmp");
  ASSERT_TRUE(src.save(QString::fromStdString(bmp), "BMP"));
  TForm form(nullptr);
  auto* img = OnForm<TImage>(form, 40, 30);
  EXPECT_FALSE(img->Picture().LoadFromFile(P("missing.bmp")));
  // A header that claims 100000 x 100000 pixels is refused before any memory is taken.
  std::string huge = Slurp(bmp);
  const std::uint32_t side = 100000;
  huge.replace(18, 4, reinterpret_cast<const char*>(&side), 4);
  huge.replace(22, 4, reinterpret_cast<const char*>(&side), 4);
  EXPECT_FALSE(img->Picture().LoadFromBytes(huge.data(), huge.size()));
  EXPECT_TRUE(img->Picture().Empty());
  ASSERT_TRUE(img->Picture().LoadFromFile(bmp));
  EXPECT_EQ(img->Picture().Canvas().Pixel(3, 0), clBlue);
  struct Case {
    bool stretch, proportional, center;
    TRect want;
  } cases[] = {
      {false, false, false, {0, 0, 4, 2}},
      {false, false, true, {18, 14, 22, 16}},
      {true, false, false, {0, 0, 40, 30}},
      {true, true, true, {0, 5, 40, 25}},
  };
  for (const Case& c : cases) {
    img->SetStretch(c.stretch);
    img->SetProportional(c.proportional);
    img->SetCenter(c.center);
    const TRect r = img->DestRect();
    EXPECT_EQ(r.Left, c.want.Left);
    EXPECT_EQ(r.Top, c.want.Top);
    EXPECT_EQ(r.Right, c.want.Right);
    EXPECT_EQ(r.Bottom, c.want.Bottom);
  }
  img->SetTransparent(true);  // the bottom-left colour is not drawn
  img->SetStretch(false);
  img->SetCenter(false);
  form.SetColor(clRed);
  QImage g = Grab(form);
  EXPECT_EQ(g.pixel(13, 10), qRgb(0, 0, 255));
  EXPECT_EQ(g.pixel(10, 11), qRgb(255, 0, 0));
  // Drawing on the picture shows at once; AutoSize takes its size.
  img->Picture().Canvas().SetPixel(3, 0, clYellow);
  img->SetAutoSize(true);
  EXPECT_EQ(img->Width(), 4);
  g = Grab(form);
  EXPECT_EQ(g.pixel(13, 10), qRgb(255, 255, 0));
}

struct LockedGroup : TRadioGroup {
  using TRadioGroup::TRadioGroup;
  bool locked = false;
  bool CanModify() override { return !locked; }
};

TEST_F(ExtCtrlsTest, RadioGroupChoosesByClickAndKeysOnlyWhenItMayChange) {
  TForm form(nullptr);
  auto* g = OnForm<LockedGroup>(form, 200, 80);
  g->SetItems({"Нет"_w, "Да"_w, "Все"_w, "Иные"_w});
  g->SetColumns(2);
  const TRect r3 = g->ItemRect(3);
  EXPECT_EQ(r3.Left, (200 - 10) / 2 + 8);
  EXPECT_EQ(r3.Top, g->ItemRect(1).Top);
  int clicks = 0;
  g->OnClick = [&](TControl*) { ++clicks; };
  g->SetItemIndex(0);  // by code: the click too
  EXPECT_EQ(clicks, 1);
  g->locked = true;
  SimulateClick(g, r3.Left + 3, r3.Top + 3, r3.Left + 3, r3.Top + 3);
  SimulateKey(g->Handle(), VK_DOWN);
  EXPECT_EQ(g->ItemIndex(), 0);
  g->locked = false;
  SimulateClick(g, r3.Left + 3, r3.Top + 3, r3.Left + 3, r3.Top + 3);
  EXPECT_EQ(g->ItemIndex(), 3);
  SimulateKey(g->Handle(), VK_UP);
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks, 3);
  const QImage img = Grab(form);
  const TRect r2 = g->ItemRect(2);
  const int cy = (r2.Top + r2.Bottom) / 2;
  EXPECT_EQ(img.pixel(10 + r2.Left + kRadioSize / 2, 10 + cy), qRgb(0, 0, 0));  // the chosen dot
  const TRect r0 = g->ItemRect(0);
  EXPECT_EQ(img.pixel(10 + r0.Left + kRadioSize / 2, 10 + (r0.Top + r0.Bottom) / 2), qRgb(255, 255, 255));
}

TEST_F(ExtCtrlsTest, ButtonsTakeDialogKeysAndGiveTheirModalResult) {
  TForm form(nullptr);
  auto* edit = OnForm<TEdit>(form);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->SetTop(100);
  ok->Default = true;
  ok->ModalResult = mrOk;
  auto* cancel = new TBitBtn(&form);
  cancel->SetParent(&form);
  cancel->SetTop(140);
  cancel->Cancel = true;
  std::vector<std::string> log;
  ok->OnClick = [&](TControl*) { log.push_back("ok"); };
  cancel->OnClick = [&](TControl*) { log.push_back("cancel"); };
  std::uint16_t seen = 0;
  edit->OnKeyDown = [&](TWinControl*, std::uint16_t& k, TShiftState) { seen = k; };
  ASSERT_TRUE(edit->SetFocus());
  SimulateKey(edit->Handle(), VK_RETURN);
  EXPECT_EQ(form.ModalResult(), mrOk);
  SimulateKey(edit->Handle(), VK_ESCAPE);
  EXPECT_EQ(seen, 0);  // both went to the buttons, not the edit
  ASSERT_TRUE(cancel->SetFocus());
  SimulateKey(cancel->Handle(), VK_RETURN);  // the focused button, not the default
  SimulateKey(cancel->Handle(), VK_SPACE);
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel", "cancel", "cancel"}));
  cancel->Cancel = false;
  ASSERT_TRUE(edit->SetFocus());
  SimulateKey(edit->Handle(), VK_ESCAPE);  // no cancel button: the edit has it
  EXPECT_EQ(seen, VK_ESCAPE);
}

TEST_F(ExtCtrlsTest, BitButtonDrawsItsGlyphBesideTheCaptionWithoutItsTransparentColour) {
  TForm form(nullptr);
  auto* b = OnForm<TBitBtn>(form, 80, 30);
  // Two 10 x 10 pictures side by side: up (red) and disabled (blue), in a
  // white field whose bottom-left pixel makes white transparent.
  TBitmap& g = b->Glyph();
  g.SetSize(20, 10);
  g.Canvas().Brush.Color = clRed;
  g.Canvas().FillRect({2, 2, 8, 8});
  g.Canvas().Brush.Color = clBlue;
  g.Canvas().FillRect({12, 2, 18, 8});
  b->SetNumGlyphs(2);
  b->SetMargin(4);
  QImage img = Grab(form);
  // Edge 2, margin 4: the glyph from x 6, centred in height.
  EXPECT_EQ(img.pixel(10 + 6 + 5, 10 + 15), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10 + 6 + 0, 10 + 15), kFace);  // its white is not drawn
  b->SetEnabled(false);
  img = Grab(form);
  EXPECT_EQ(img.pixel(10 + 6 + 5, 10 + 15), qRgb(0, 0, 255));
  b->SetLayout(blGlyphRight);
  EXPECT_EQ(Grab(form).pixel(10 + 80 - 2 - 4 - 5, 10 + 15), qRgb(0, 0, 255));
}

// A button smaller than its glyph (scaled to a small screen) shows the glyph
// whole inside its edges, smaller, and nothing of it over them.
TEST_F(ExtCtrlsTest, BitButtonSmallerThanItsGlyphShowsItWholeInsideItsEdges) {
  TForm form(nullptr);
  auto* b = OnForm<TBitBtn>(form, 10, 11);
  TBitmap& g = b->Glyph();
  g.SetSize(16, 16);  // red with a white corner: white is transparent
  g.Canvas().Brush.Color = clRed;
  g.Canvas().FillRect({0, 0, 16, 15});
  const QImage img = Grab(form);
  int inside = 0, outside = 0;
  for (int y = 8; y < 10 + 11 + 2; ++y)  // the button at 10, 10 and two pixels around
    for (int x = 8; x < 10 + 10 + 2; ++x) {
      const bool in = x >= 12 && x < 18 && y >= 12 && y < 19;  // inside its 2-pixel edges
      (in ? inside : outside) += img.pixel(x, y) == qRgb(255, 0, 0);
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GE(inside, 5 * 5);
}

}  // namespace
