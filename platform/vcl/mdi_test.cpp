// MDI frames and children: activation order, closing in that order, moving
// between a window of its own and the frame's area, geometry, and a grab.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/forms.h"

namespace {

std::uint64_t LiveComponents() { return MemComponent.BlocksGot - MemComponent.BlocksFreed; }

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    new TApplication();
    frame_ = new TForm(nullptr);
    frame_->SetClientWidth(400);
    frame_->SetClientHeight(300);
    ASSERT_TRUE(frame_->SetFormStyle(fsMDIForm));
    Application->SetMainForm(frame_);
  }
  void TearDown() override {
    delete frame_;
    delete Application;
  }
  TForm* Child(const std::string& caption) {
    auto* f = new TForm(nullptr);
    f->SetCaption(caption);
    EXPECT_TRUE(f->SetFormStyle(fsMDIChild));
    return f;
  }
  TForm* frame_ = nullptr;
};

TEST_F(MdiTest, ChildrenListMostRecentlyActivatedFirstAndCloseInThatOrder) {
  const std::uint64_t base = LiveComponents();
  frame_->ShowRaw();
  TForm* a = Child("a");
  TForm* b = Child("b");
  TForm* c = Child("c");
  for (TForm* f : {a, b, c}) f->ShowRaw();
  auto order = [&] {
    std::string s;
    for (int i = 0; i < frame_->MDIChildCount(); ++i) s += frame_->MDIChildren(i)->Caption();
    return s;
  };
  EXPECT_EQ(order(), "cba");
  a->ShowRaw();  // shown again: to the front
  EXPECT_EQ(order(), "acb");
  EXPECT_EQ(frame_->MDIChildren(3), nullptr);

  std::string closed;
  for (TForm* f : {a, b, c}) {
    f->OnClose = [&closed](TForm* self, TCloseAction& act) {
      closed += self->Caption() + (act == caMinimize ? "m " : "? ");
      act = caFree;
    };
  }
  frame_->OnClose = [&](TForm* self, TCloseAction&) {
    const int n = self->MDIChildCount();  // counted once: a child may leave the list as it closes
    std::vector<TForm*> list;
    for (int i = 0; i < n; ++i) list.push_back(self->MDIChildren(i));
    for (TForm* f : list) f->Close();
  };
  frame_->Close();
  EXPECT_EQ(closed, "am cm bm ");
  EXPECT_EQ(LiveComponents(), base + 3);
  Application->ProcessMessages();  // the releases, then the main form's terminate
  EXPECT_EQ(LiveComponents(), base);
  EXPECT_EQ(frame_->MDIChildCount(), 0);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(MdiTest, ChildGeometryCountsFromTheAreaAndStylesMayChangeBack) {
  auto* panel = new TWinControl(frame_);
  panel->SetParent(frame_);
  panel->SetBounds(0, 0, 10, 30);
  panel->SetAlign(alTop);  // the area takes the rest below it
  TForm* lone = new TForm(nullptr);
  Application->SetMainForm(lone);  // no MDI frame: refused
  EXPECT_FALSE(lone->SetFormStyle(fsMDIChild));
  EXPECT_EQ(lone->FormStyle(), fsNormal);
  Application->SetMainForm(frame_);
  delete lone;

  TForm* red = Child("red");
  red->SetColor(clRed);
  red->SetLeft(10);
  red->SetTop(10);
  red->SetClientWidth(100);
  red->SetClientHeight(80);
  TForm* blue = Child("blue");
  blue->SetColor(clBlue);
  blue->SetBounds(150, 50, 0, 0);
  blue->SetClientWidth(120);
  blue->SetClientHeight(100);
  const TRect rb = red->Borders();
  EXPECT_GT(rb.Top, rb.Left);  // a caption bar above, thin edges elsewhere
  EXPECT_EQ(red->Width(), 100 + rb.Left + rb.Right);
  frame_->ShowRaw();
  red->ShowRaw();
  blue->ShowRaw();
  Application->ProcessMessages();
  EXPECT_EQ(red->ClientWidth(), 100);
  EXPECT_EQ(red->Left(), 10);

  const std::string png = "/tmp/brenmoor_vcl_mdi_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(GrabToPng(frame_->Handle(), png));
  QImage img(QString::fromStdString(png));
  std::remove(png.c_str());
  ASSERT_EQ(img.size(), QSize(400, 300));
  // Client areas inside the children's frames, below the panel's 30 pixels.
  const auto at = [&](const TForm* f, int x, int y) {
    return img.pixel(f->Left() + f->Borders().Left + x, 30 + f->Top() + f->Borders().Top + y);
  };
  EXPECT_EQ(at(red, 2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(at(red, 97, 77), qRgb(255, 0, 0));
  EXPECT_EQ(at(blue, 60, 50), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(390, 290), qRgb(0xAB, 0xAB, 0xAB));  // the area's work-space colour
  EXPECT_EQ(img.pixel(5, 5), qRgb(0xF0, 0xF0, 0xF0));      // the panel

  EXPECT_TRUE(blue->SetFormStyle(fsNormal));  // back to a window of its own
  EXPECT_EQ(frame_->MDIChildCount(), 1);
  EXPECT_EQ(blue->ClientWidth(), 120);
  EXPECT_TRUE(blue->SetFormStyle(fsMDIChild));
  EXPECT_EQ(frame_->MDIChildCount(), 2);
  delete frame_;  // the frame first: its children live on, out of its area
  frame_ = nullptr;
  EXPECT_EQ(red->ClientWidth(), 100);
  delete red;
  delete blue;
}

// The application's icon is every child's in its title bar, where Qt's logo
// would show without one.
TEST_F(MdiTest, ChildrenShowTheApplicationsIconInTheirTitleBars) {
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(qRgb(255, 0, 255));
  QByteArray bmp;
  QBuffer into(&bmp);
  ASSERT_TRUE(icon.save(&into, "BMP"));
  Application->SetIcon(std::string_view(bmp.constData(), static_cast<std::size_t>(bmp.size())));
  TForm* child = Child("child");
  child->SetBounds(10, 10, 200, 150);
  frame_->ShowRaw();
  child->ShowRaw();
  Application->ProcessMessages();
  const std::string png = "/tmp/brenmoor_vcl_mdi_icon_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(GrabToPng(frame_->Handle(), png));
  QImage img(QString::fromStdString(png));
  std::remove(png.c_str());
  int shown = 0;  // the icon's pixels in the child's title bar
  for (int y = child->Top(); y < child->Top() + child->Borders().Top; ++y)
    for (int x = child->Left(); x < child->Left() + child->Width(); ++x) shown += img.pixel(x, y) == qRgb(255, 0, 255);
  EXPECT_GE(shown, 8 * 8);
  Application->SetIcon({});
  delete child;
}

// The window of the one MDI child shown in a frame's area.
QMdiSubWindow* ShownSub() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->isVisible()) return sub;
  return nullptr;
}

// The buttons of a child's title bar reach its form as system commands, as a
// window manager's do a top-level form's: the form holds the state the user
// gave, and a restore place given while the child is maximized or minimized
// is where the restore puts it, not the place the area kept for it.
TEST_F(MdiTest, TitleBarButtonsReachTheChildAndItsRestorePlaceHolds) {
  frame_->SetClientWidth(800);
  frame_->SetClientHeight(600);
  frame_->ShowRaw();
  TForm* child = Child("child");
  child->SetBounds(10, 20, 0, 0);
  child->SetClientWidth(300);
  child->SetClientHeight(200);
  child->ShowRaw();
  Application->ProcessMessages();
  QMdiSubWindow* sub = ShownSub();
  ASSERT_NE(sub, nullptr);
  const struct {
    void (QWidget::*press)();
    TWindowState state;
  } buttons[] = {{&QWidget::showMaximized, wsMaximized}, {&QWidget::showMinimized, wsMinimized}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(static_cast<int>(b.state));
    (sub->*b.press)();
    Application->ProcessMessages();
    EXPECT_EQ(child->WindowState(), b.state);
    child->SetRestorePlace(7, 14, 213, 142);
    sub->showNormal();
    Application->ProcessMessages();
    EXPECT_EQ(child->WindowState(), wsNormal);
    EXPECT_EQ(child->Left(), 7);
    EXPECT_EQ(child->Top(), 14);
    EXPECT_EQ(child->ClientWidth(), 213);
    EXPECT_EQ(child->ClientHeight(), 142);
    EXPECT_EQ(sub->geometry(), QRect(7, 14, child->Width(), child->Height()));
    child->SetLeft(10);
    child->SetTop(20);
  }
  delete child;
}

// A caption given while the form still had a window of its own is shown in
// its title bar inside the frame's area too, as one given after.
TEST_F(MdiTest, ACaptionGivenBeforeTheFormBecameAChildIsShown) {
  frame_->ShowRaw();
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before);
    auto* f = new TForm(nullptr);
    if (before) f->SetCaption("Счета"_w);
    ASSERT_TRUE(f->SetFormStyle(fsMDIChild));
    if (!before) f->SetCaption("Счета"_w);
    f->ShowRaw();
    Application->ProcessMessages();
    QMdiSubWindow* sub = ShownSub();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), QString::fromUtf8("Счета"));
    delete f;
  }
}

}  // namespace
