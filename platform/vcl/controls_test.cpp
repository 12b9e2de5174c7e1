// Ownership and parenthood, key handling, painting, measuring and timers.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "foundation/cp1251.h"
#include "platform/vcl/forms.h"

namespace {

std::uint64_t LiveComponents() { return MemComponent.BlocksGot - MemComponent.BlocksFreed; }

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    new TApplication();
    base_ = LiveComponents();  // the application and the screen
  }
  void TearDown() override {
    Application->ProcessMessages();
    EXPECT_EQ(LiveComponents(), base_);
    delete Application;
  }
  std::uint64_t base_ = 0;
};

TEST_F(ControlsTest, OwnerAndParentFreeEachOnceWhoeverComesFirst) {
  struct Case {
    const char* what;
    int freeFirst;  // 0 the owner form, 1 the parent form, 2 the label by hand
  } cases[] = {{"owner first", 0}, {"parent first", 1}, {"label by hand", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* owner = new TForm(nullptr);
    auto* parent = new TForm(nullptr);
    auto* panel = new TWinControl(owner);  // owned by one form, shown on the other
    panel->SetParent(parent);
    auto* inner = new TLabel(owner);
    inner->SetParent(panel);
    auto* lbl = new TLabel(owner);
    lbl->SetParent(parent);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(parent->ControlCount(), 2);
    EXPECT_EQ(LiveComponents(), base_ + 5);
    if (c.freeFirst == 0) {
      delete owner;
      EXPECT_EQ(parent->ControlCount(), 0);
      delete parent;
    } else if (c.freeFirst == 1) {
      delete parent;  // takes the panel, its label and the other label along
      EXPECT_EQ(owner->ComponentCount(), 0);
      delete owner;
    } else {
      delete lbl;
      delete inner;
      EXPECT_EQ(owner->ComponentCount(), 1);
      EXPECT_EQ(parent->ControlCount(), 1);
      EXPECT_EQ(panel->ControlCount(), 0);
      delete parent;
      delete owner;
    }
    EXPECT_EQ(LiveComponents(), base_);
  }
}

TEST_F(ControlsTest, NamesAreIdentifiersUniqueIgnoringCase) {
  TForm f(nullptr);
  auto* a = new TLabel(&f);
  auto* b = new TLabel(&f);
  EXPECT_TRUE(a->SetName("Label1"));
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"LABEL1", false}, {"1abel", false}, {"Label 2", false}, {"_x2", true}, {"", true}};
  for (const Case& c : cases) EXPECT_EQ(b->SetName(c.name), c.ok) << c.name;
  EXPECT_FALSE(b->SetName("Метка"_w));
  EXPECT_EQ(f.FindComponent("label1"), a);
  EXPECT_TRUE(a->SetName("Label1"));  // its own name again
  // A name given up, by a rename or with its component, is free again.
  EXPECT_TRUE(a->SetName("Caption"));
  EXPECT_EQ(f.FindComponent("LABEL1"), nullptr);
  EXPECT_TRUE(b->SetName("label1"));
  EXPECT_EQ(f.FindComponent("Label1"), b);
  delete b;
  EXPECT_EQ(f.FindComponent("label1"), nullptr);
  EXPECT_TRUE((new TLabel(&f))->SetName("Label1"));
  EXPECT_EQ(f.FindComponent("caption"), a);
}

TEST_F(ControlsTest, KeysReachHandlersAndAFormMayFreeItselfInOne) {
  auto* f = new TForm(nullptr);
  f->Show();
  std::vector<std::pair<std::uint16_t, TShiftState>> downs;
  std::string chars;
  f->OnKeyDown = [&](TWinControl*, std::uint16_t& key, TShiftState s) {
    downs.push_back({key, s});
    if (key == VK_F1) key = 0;  // swallowed: no character follows
  };
  f->OnKeyPress = [&](TWinControl*, char& ch) { chars += ch; };
  EXPECT_TRUE(SimulateKey(f->Handle(), 'A'));
  EXPECT_TRUE(SimulateKey(f->Handle(), 'A', ssCtrl));
  EXPECT_TRUE(SimulateKey(f->Handle(), VK_F1));
  EXPECT_TRUE(SimulateKey(f->Handle(), VK_RETURN));
  ASSERT_EQ(downs.size(), 4u);
  EXPECT_EQ(downs[1], (std::pair<std::uint16_t, TShiftState>{'A', ssCtrl}));
  EXPECT_EQ(downs[2].first, VK_F1);
  EXPECT_EQ(chars, std::string("a\x01\r"));

  auto* lbl = new TLabel(f);
  lbl->SetParent(f);
  f->OnKeyPress = nullptr;
  f->OnKeyDown = [&](TWinControl*, std::uint16_t&, TShiftState) { delete f; };
  EXPECT_TRUE(SimulateKey(f->Handle(), VK_ESCAPE));
  EXPECT_EQ(LiveComponents(), base_);

  // Closed with caFree from its key handler: released later, from the loop.
  f = new TForm(nullptr);
  f->OnClose = [](TForm*, TCloseAction& a) { a = caFree; };
  f->OnKeyDown = [&](TWinControl*, std::uint16_t&, TShiftState) { f->Close(); };
  f->Show();
  SimulateKey(f->Handle(), VK_ESCAPE);
  EXPECT_EQ(LiveComponents(), base_ + 1);
  Application->ProcessMessages();
  EXPECT_EQ(LiveComponents(), base_);
}

TEST_F(ControlsTest, GrabbedFormShowsCyrillicLabel) {
  TForm f(nullptr);
  f.SetBorderStyle(bsDialog);
  f.SetBorderIcons(biSystemMenu);
  f.SetColor(clWhite);
  f.SetLeft(100);
  f.SetTop(100);
  f.SetClientWidth(240);
  f.SetClientHeight(60);
  auto* lbl = new TLabel(&f);
  lbl->SetParent(&f);
  lbl->Font().SetName("Arial");
  lbl->Font().SetSize(12);
  lbl->Font().SetColor(clBlack);
  lbl->SetLeft(10);
  lbl->SetTop(20);
  lbl->SetCaption("Привет, мир"_w);
  f.Show();

  // Measured exactly as Qt measures the same text in the substitute face at 16 px.
  QFont ref(QStringLiteral("Liberation Sans"));
  ref.setPixelSize(16);
  const QFontMetrics fm(ref);
  EXPECT_EQ(lbl->Width(), fm.horizontalAdvance(QString::fromUtf8("Привет, мир")));
  EXPECT_EQ(lbl->Height(), fm.height());

  const std::string png = "/tmp/brenmoor_vcl_grab_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(GrabToPng(f.Handle(), png));
  QImage img(QString::fromStdString(png));
  std::remove(png.c_str());
  ASSERT_EQ(img.size(), QSize(240, 60));
  int dark = 0, outside = 0, minX = 1000, maxX = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (qGray(img.pixel(x, y)) > 100) continue;
      const bool in = x >= 10 && x < 10 + lbl->Width() && y >= 20 && y < 20 + lbl->Height();
      (in ? dark : outside)++;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  EXPECT_GT(dark, 100);
  EXPECT_EQ(outside, 0);
  EXPECT_LT(minX, 14);
  EXPECT_GT(maxX, 10 + lbl->Width() - 6);
  EXPECT_EQ(qGray(img.pixel(5, 5)), 255);  // the form's own colour
}

// A clear brush lays no ground under the control: its parent shows through.
TEST_F(ControlsTest, AClearBrushLetsTheParentShowThrough) {
  for (const TBrushStyle style : {bsSolid, bsClear}) {
    TForm f(nullptr);
    f.SetColor(clRed);
    f.SetClientWidth(60);
    f.SetClientHeight(40);
    auto* c = new TWinControl(&f);
    c->SetParent(&f);
    c->SetColor(clBlue);
    c->SetBounds(10, 10, 20, 20);
    c->SetBrushStyle(style);
    f.Show();
    const std::string png = "/tmp/brenmoor_vcl_brush_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(GrabToPng(f.Handle(), png));
    QImage img(QString::fromStdString(png));
    std::remove(png.c_str());
    EXPECT_EQ(img.pixel(20, 20), style == bsSolid ? qRgb(0, 0, 255) : qRgb(255, 0, 0)) << int{style};
    EXPECT_EQ(c->BrushStyle(), style);
  }
}

TEST_F(ControlsTest, CanvasDrawsOnBitmapsAndOnlyInsidePaint) {
  TBitmap bmp;
  bmp.SetSize(20, 10);
  TCanvas& c = bmp.Canvas();
  EXPECT_EQ(c.Pixel(0, 0), clWhite);
  c.Brush.Color = clBlue;
  c.FillRect({0, 0, 5, 5});
  c.Pen.Color = clRed;
  c.MoveTo(10, 0);
  c.LineTo(10, 9);
  c.Brush.Color = clLime;
  c.Rectangle(12, 2, 18, 8);
  EXPECT_EQ(c.Pixel(4, 4), clBlue);
  EXPECT_EQ(c.Pixel(5, 5), clWhite);
  EXPECT_EQ(c.Pixel(10, 5), clRed);
  EXPECT_EQ(c.Pixel(12, 2), clRed);  // outline
  EXPECT_EQ(c.Pixel(15, 5), clLime);
  EXPECT_EQ(c.Pixel(20, 0), clNone);

  TForm f(nullptr);
  EXPECT_FALSE(f.Canvas().CanDraw());
  f.Canvas().LineTo(5, 5);  // outside paint: nothing, no crash
  EXPECT_GT(f.Canvas().TextWidth("Ширина"_w), 0);
  bool painted = false;
  f.OnPaint = [&](TControl* self) {
    painted = self->Canvas().CanDraw();
    self->Canvas().Brush.Color = clRed;
    self->Canvas().FillRect({0, 0, 4, 4});
  };
  f.Show();
  const std::string png = "/tmp/brenmoor_vcl_paint_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(GrabToPng(f.Handle(), png));
  QImage img(QString::fromStdString(png));
  std::remove(png.c_str());
  EXPECT_TRUE(painted);
  EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(6, 6), qRgb(0xF0, 0xF0, 0xF0));  // button face of the fixed palette
  EXPECT_FALSE(f.Canvas().CanDraw());
}

TEST_F(ControlsTest, FontsScreenAndColours) {
  // A size from a settings file may be any integer: it is held within what a
  // person reads, so that no glyph is laid out taller than a screen.
  struct Case {
    int points, held, pixels;
  } cases[] = {{8, 8, 11}, {10, 10, 13},  {12, 12, 16},   {9, 9, 12},     {0, 1, 1},
               {-1, 1, 1}, {INT32_MIN, 1, 1}, {144, 144, 192}, {145, 144, 192}, {INT32_MAX, 144, 192}};
  TFont font;
  for (const Case& c : cases) {
    font.SetSize(c.points);
    EXPECT_EQ(font.Size(), c.held) << c.points;
    EXPECT_EQ(font.PixelSize(), c.pixels) << c.points;
  }
  font.SetName("courier new");
  EXPECT_EQ(font.FaceName(), "Liberation Mono");
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_EQ(Screen->Height(), 1080);
  const struct {
    TColor c, rgb;
  } colours[] = {
      {clBtnFace, 0xF0F0F0},
      {clRed, 0x0000FF},
      {clMenuBar, 0xF0F0F0},                      // the last index, 30
      {static_cast<TColor>(0xFFFFFF00), 0xC8C8C8},  // all 32 bits of red complemented: index 0
      {static_cast<TColor>(0xFF00000C), 0xABABAB},  // button face darkened keeping the top byte
      {static_cast<TColor>(0x80000012), 0x000000},  // any negative value is a system colour
      {SysColor(31), 0},                            // past the table
      {SysColor(25), 0},
  };
  for (const auto& k : colours) EXPECT_EQ(ColorToRGB(k.c), k.rgb) << std::hex << k.c;
}

TEST_F(ControlsTest, TimerTicksOnGuiThreadUntilStopped) {
  TForm f(nullptr);
  auto* t = new TTimer(&f);
  int ticks = 0;
  t->SetInterval(2);
  t->OnTimer = [&](TTimer* self) {
    if (++ticks == 3) {
      self->SetInterval(0);
      Application->Terminate();
    }
  };
  Application->Run();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(t->Enabled());
  // Freed inside its own tick.
  auto* t2 = new TTimer(nullptr);
  t2->SetInterval(1);
  t2->OnTimer = [&](TTimer* self) {
    delete self;
    Application->Terminate();
  };
  Application->Run();  // already terminated: returns at once
  while (LiveComponents() != base_ + 2) Application->ProcessMessages();
}

}  // namespace

namespace {

std::string Describe(const TCanvasCall& c) {
  static const char* const kOps[] = {"line", "rect", "fill", "round", "text"};
  std::string s = std::string(kOps[c.op]) + " " + std::to_string(c.r.Left) + "," + std::to_string(c.r.Top) + "," +
                  std::to_string(c.r.Right) + "," + std::to_string(c.r.Bottom);
  if (c.op == TCanvasCall::Text) s += " '" + c.text + "'" + (c.clearBrush ? " clear" : "");
  if (c.clip.Right) s += " clip " + std::to_string(c.clip.Right);
  return s;
}

TEST_F(ControlsTest, RecordingCanvasReportsEveryCallOfAPaint) {
  TForm f(nullptr);
  f.SetClientWidth(100);
  f.SetClientHeight(40);
  auto* lbl = new TLabel(&f);
  lbl->SetParent(&f);
  lbl->SetCaption("Итого"_w);
  lbl->SetLeft(60);
  std::vector<std::string> calls;
  auto record = [&](const TCanvasCall& c) { calls.push_back(Describe(c)); };
  f.Canvas().Recorder = record;
  lbl->Canvas().Recorder = record;
  f.OnPaint = [&](TControl* self) {
    TCanvas& c = self->Canvas();
    c.Brush.Color = clRed;
    c.FillRect({0, 0, 10, 10});
    c.MoveTo(0, 20);
    c.LineTo(30, 20);
    c.RoundRect(12, 0, 24, 10, 4, 4);
    c.Brush.Color = clBlue;
    c.TextRect({30, 0, 40, 30}, 30, 0, "WWWWWW");  // clipped at x 40
  };
  f.Show();
  const std::string png = "/tmp/brenmoor_vcl_rec_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(GrabToPng(f.Handle(), png));
  QImage img(QString::fromStdString(png));
  std::remove(png.c_str());
  // The form paints first, then its label on top.
  EXPECT_EQ(calls, (std::vector<std::string>{"fill 0,0,10,10", "line 0,20,30,20", "round 12,0,24,10",
                                             "text 30,0,30,0 'WWWWWW' clip 40", "text 0,0,0,0 '" + "Итого"_w + "' clear"}));
  EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(35, 25), qRgb(0, 0, 255));   // the clip filled with the brush
  EXPECT_EQ(img.pixel(45, 5), qRgb(0xF0, 0xF0, 0xF0));  // nothing past the clip
  calls.clear();
  f.Canvas().TextOut(1, 2, "x");  // outside the paint: drawn nowhere, still reported
  EXPECT_EQ(calls, (std::vector<std::string>{"text 1,2,1,2 'x'"}));
}

// A wrapped label breaks at blanks within its width, a word too long for it on
// a line of its own; AutoSize fits the height to the lines and keeps the width.
TEST_F(ControlsTest, WordWrapBreaksTheCaptionIntoLinesWithinTheWidth) {
  TForm f(nullptr);
  auto* lbl = new TLabel(&f);
  lbl->SetParent(&f);
  const int one = lbl->Canvas().TextWidth("aa"), blank = lbl->Canvas().TextWidth(" ");
  lbl->SetCaption("aa  aa aa aaaaaaaa aa");
  const int lineHeight = lbl->Height();
  lbl->SetWidth(2 * one + blank);
  lbl->SetWordWrap(true);
  EXPECT_EQ(lbl->ShownLines(), (std::vector<std::string>{"aa aa", "aa", "aaaaaaaa", "aa"}));
  EXPECT_EQ(lbl->Width(), 2 * one + blank);
  EXPECT_EQ(lbl->Height(), 4 * lineHeight);

  lbl->SetAlignment(taRightJustify);
  std::vector<std::string> calls;
  lbl->Canvas().Recorder = [&](const TCanvasCall& c) {
    if (c.op == TCanvasCall::Text) calls.push_back(std::to_string(c.r.Left) + "," + std::to_string(c.r.Top) + " " + c.text);
  };
  lbl->Paint();
  const int longWord = lbl->Canvas().TextWidth("aaaaaaaa");
  lbl->SetWidth(longWord);  // wider: the first two lines join
  EXPECT_EQ(lbl->ShownLines(), (std::vector<std::string>{"aa aa aa", "aaaaaaaa", "aa"}));
  EXPECT_EQ(lbl->Height(), 3 * lineHeight);
  lbl->SetWidth(2 * one + blank);
  EXPECT_EQ(lbl->Height(), 4 * lineHeight);
  EXPECT_EQ(calls, (std::vector<std::string>{"0,0 aa aa", std::to_string(one + blank) + "," +
                                                               std::to_string(lineHeight) + " aa",
                                             std::to_string(2 * one + blank - longWord) + "," +
                                                 std::to_string(2 * lineHeight) + " aaaaaaaa",
                                             std::to_string(one + blank) + "," + std::to_string(3 * lineHeight) +
                                                 " aa"}));
  lbl->SetWordWrap(false);  // one line again, as wide as the caption
  EXPECT_EQ(lbl->ShownLines().size(), 1u);
  EXPECT_EQ(lbl->Height(), lineHeight);
}

}  // namespace

namespace {

TEST_F(ControlsTest, PunctuationAndKeypadKeysByPlaceNotByLayout) {
  TForm f(nullptr);
  f.SetCaption("keys");
  std::vector<std::uint16_t> downs;
  f.OnKeyDown = [&](TWinControl*, std::uint16_t& key, TShiftState) { downs.push_back(key); };
  f.Show();
  for (std::uint16_t vk : {VK_OEM_1, VK_OEM_7, VK_OEM_3, VK_MULTIPLY}) EXPECT_TRUE(SimulateKey(f.Handle(), vk));
  // A Russian layout names other keys; the key code keeps the place.
  QWidget* client = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "keys") client = w->findChild<QWidget*>();
  ASSERT_NE(client, nullptr);
  // Qt names letters by their code points: Ж, Э, Х, Б.
  const struct {
    int qtKey;
    quint32 code;
  } russian[] = {{0x416, 47}, {0x42D, 48}, {0x425, 34}, {0x411, 59}};
  for (const auto& k : russian) {
    QKeyEvent e(QEvent::KeyPress, k.qtKey, Qt::NoModifier, k.code, 0, 0);
    QCoreApplication::sendEvent(client, &e);
  }
  EXPECT_EQ(downs, (std::vector<std::uint16_t>{186, 222, 192, 106, 186, 222, 219, 188}));
}

}  // namespace
