// The base window: its design stream, snapshot and settings lines, its
// registration, the protocol walks over its controls and its scaling.
#include "toolkit/core/wform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/wyxtext.h"
#include "testing/testpng.h"
#include "toolkit/core/wbutton.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wpanel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The design stream of the supplier's client edit window: 73 bytes, no end byte.
Bytes ExampleStream() {
  Bytes b = {0x19, 0x0E};
  for (char c : std::string("Название формы"_w)) b.push_back(static_cast<std::uint8_t>(c));
  const Bytes rest = {0x04, 0x8B, 0x01, 0x00, 0x00, 0x05, 0x63, 0x00, 0x00, 0x00, 0x1B, 0x4C, 0x04, 0x00, 0x00,
                      0x1A, 0x48, 0x03, 0x00, 0x00, 0x14, 0x00, 0x1C, 0xB0, 0xB8, 0xB8, 0x00, 0x41, 0x80, 0x07,
                      0x00, 0x00, 0x42, 0x38, 0x04, 0x00, 0x00, 0x28, 0x04, 0x0B, 'C',  'o',  'u',  'r',  'i',
                      'e',  'r',  ' ',  'N',  'e',  'w',  0x06, 0x0C, 0x00, 0x00, 0x00, 0xFF};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

class WFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override { new TApplication(); }
  void TearDown() override {
    Screen->SetSizeForTest(0, 0);
    delete Application;
  }

  static TWForm* Example() {
    auto* f = new TWForm(nullptr);
    const Bytes b = ExampleStream();
    f->LoadProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
    return f;
  }
};

TEST_F(WFormTest, TheExampleStreamBuildsTheWindow) {
  ASSERT_EQ(ExampleStream().size(), 73u);
  std::unique_ptr<TWForm> f(Example());
  EXPECT_EQ(f->Caption(), std::string("Название формы"_w));
  EXPECT_EQ(f->Left(), 395);
  EXPECT_EQ(f->Top(), 99);
  EXPECT_EQ(f->ClientWidth(), 1100);
  EXPECT_EQ(f->ClientHeight(), 840);
  EXPECT_FALSE(f->AutoSize());
  EXPECT_EQ(f->Color(), 12105904);
  EXPECT_EQ(f->FWidthScreen, 1920);
  EXPECT_EQ(f->FHeightScreen, 1080);
  EXPECT_EQ(f->Font().Name(), "Courier New");
  EXPECT_EQ(f->Font().Size(), 12);
  EXPECT_EQ(f->FZClientWidth, 1100);
  EXPECT_EQ(f->FZClientHeight, 840);
  f->SetClientWidth(500);  // later sizes are not design values
  EXPECT_EQ(f->FZClientWidth, 1100);

  f->ShowRaw();
  const std::string png = testpng::PngName("wform");
  ASSERT_TRUE(GrabToPng(f->Handle(), png));
  const std::vector<TColor> px = testpng::PngPixels(png, {{100, 100}, {450, 700}});
  std::remove(png.c_str());
  EXPECT_EQ(px, (std::vector<TColor>{12105904, 12105904}));
}

TEST_F(WFormTest, SnapshotChangeTestAndSettingsLines) {
  std::unique_ptr<TWForm> f(Example());
  f->FixSettings();
  ASSERT_EQ(f->Snapshot().size(), 512u);
  const Bytes head = {3, 0, 4, 0x8B, 1, 0, 0, 5, 0x63, 0, 0, 0, 20, 0, 23, bsSizeable};
  EXPECT_EQ(Bytes(f->Snapshot().begin(), f->Snapshot().begin() + head.size()), head);
  EXPECT_FALSE(f->NewSettings());
  f->SetCaption("Другое"_w);  // the caption is not saved
  EXPECT_FALSE(f->NewSettings());

  struct Case {
    const char* what;
    void (*change)(TWForm&);
  } cases[] = {
      {"left", [](TWForm& w) { w.SetLeft(10); }},
      {"client height", [](TWForm& w) { w.SetClientHeight(700); }},
      {"border style", [](TWForm& w) { w.SetBorderStyle(bsDialog); }},
      {"colour", [](TWForm& w) { w.SetColor(clRed); }},
      {"font size", [](TWForm& w) { w.Font().SetSize(9); }},
      {"position", [](TWForm& w) { w.SetPosition(poScreenCenter); }},
      {"design width", [](TWForm& w) { w.FZClientWidth = 1; }},
      {"minimized panel", [](TWForm& w) { w.FShowMinimizedPanel = "P"; }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TWForm> g(Example());
    g->FixSettings();
    c.change(*g);
    EXPECT_TRUE(g->NewSettings()) << c.what;
    EXPECT_TRUE(g->AnyNewSettings()) << c.what;
  }

  f->SetLeft(400);
  f->Font().SetSize(10);
  f->SetBorderStyle(bsDialog);
  f->FsUr = 1;
  f->TransSetts();
  EXPECT_EQ(f->SettsTextSoFar(),
            "    Left=400;\r\n"
            "    BorderStyle=bsDialog;\r\n"
            "    + Font<TWFont>;\r\n"
            "      Size=10;\r\n"
            "      \\;\r\n");
  EXPECT_EQ(f->FsUr, 1);
}

TEST_F(WFormTest, TheStreamsFormStyleMakesAnMdiFrameAndChild) {
  const Bytes frameStream = {41, fsMDIForm, 0xFF};
  const Bytes childStream = {41, fsMDIChild, 0xFF};
  auto* frame = new TWForm(nullptr);
  frame->LoadProps(frameStream.data(), static_cast<std::int32_t>(frameStream.size()) - 1);
  EXPECT_EQ(frame->FormStyle(), fsMDIForm);
  Application->SetMainForm(frame);
  {
    std::unique_ptr<TWForm> child(new TWForm(nullptr));
    child->LoadProps(childStream.data(), static_cast<std::int32_t>(childStream.size()) - 1);
    EXPECT_EQ(child->FormStyle(), fsMDIChild);
    ASSERT_EQ(frame->MDIChildCount(), 1);
    EXPECT_EQ(frame->MDIChildren(0), child.get());
  }
  EXPECT_EQ(frame->MDIChildCount(), 0);
  // Without an MDI frame the style is refused and the window stays a window of its own.
  std::unique_ptr<TWForm> lone(new TWForm(nullptr));
  Application->SetMainForm(lone.get());
  lone->LoadProps(childStream.data(), static_cast<std::int32_t>(childStream.size()) - 1);
  EXPECT_EQ(lone->FormStyle(), fsNormal);
  delete frame;
}

TEST_F(WFormTest, RegistersTheWindowClassWithItsFont) {
  QYFRE* m = NewQYFRE("T", "");
  TWForm::RegClassQYFRE(m, true);
  TWForm::RegClassQYFRE(m, true);
  QYRTC* c = FindRtv(m, "TWFORM");
  ASSERT_NE(c, nullptr);
  const int nums[] = {3, 4, 5, 20, 23, 25, 26, 27, 28, 40, 41, 54, 65, 66, 67, 68, 69, 70, 71, 72};
  const int codes[] = {10, 7, 7, 10, 29, 18, 7, 7, 7, 33, 29, 29, 7, 7, 10, 10, 18, 18, 7, 7};
  EXPECT_EQ(c->cnt, 20);
  int i = 0;
  for (QYCLP* p = c->dsc->fir; p && i < 20; p = p->nxt, ++i) {
    EXPECT_EQ(p->nup, nums[i]);
    EXPECT_EQ(p->fbt, codes[i]) << PView(p->poc->nam);
    if (p->nup == 54) {
      const auto* e = As<QYENU>(p->abt);
      EXPECT_EQ(e->qen, 8);
      EXPECT_EQ(PView(As<QYDEC>(e->lst)->namO), "POOWNERFORMCENTER");
    }
  }
  EXPECT_NE(FindRtv(m, "TWFONT"), nullptr);
  EXPECT_NE(FindRtv(m, "TFORMBORDERSTYLE"), nullptr);
  DoneQYFRE(m);
}

// Test controls: one publishes Masht and the settings operations, one
// publishes only ForAnchors, Masht and EnabledA, like the caption label.
struct Probe : TWinControl, IWProtocol {
  Probe(TWForm* f, TWOps ops, std::vector<std::string>& log, std::string name)
      : TWinControl(f), ops_(ops), log_(log), name_(std::move(name)), form_(f) {
    SetParent(f);
    f->AddLCtr(this);
  }
  ~Probe() override { form_->DelLCtr(this); }
  TWOps PublishedOps() const override { return ops_; }
  void ForAnchors() override { log_.push_back(name_ + ".ForAnchors"); }
  void FixSettings() override { log_.push_back(name_ + ".FixSettings"); }
  bool NewSettings() override { log_.push_back(name_ + ".NewSettings"); return changed; }
  void Masht(TMashtMode) override { log_.push_back(name_ + ".Masht"); }
  bool changed = false;
  TWOps ops_;
  std::vector<std::string>& log_;
  std::string name_;
  TWForm* form_;
};

TEST_F(WFormTest, WalksCallOnlyPublishedOperationsInListOrder) {
  std::vector<std::string> log;
  std::unique_ptr<TWForm> f(Example());
  const TWOps full = Ops({TWOp::ForAnchors, TWOp::FixSettings, TWOp::NewSettings, TWOp::Masht});
  const TWOps label = Ops({TWOp::ForAnchors, TWOp::EnabledA, TWOp::Masht});
  auto* a = new Probe(f.get(), full, log, "a");
  new Probe(f.get(), label, log, "lab");
  new Probe(f.get(), Ops({TWOp::FixSettings}), log, "noMasht");
  EXPECT_TRUE(a->Publishes(TWOp::Masht));
  EXPECT_FALSE(a->Publishes(TWOp::EnabledA));
  EXPECT_FALSE(f->Publishes(TWOp::Masht));
  EXPECT_FALSE(f->Publishes(TWOp::ForAnchors));
  EXPECT_TRUE(f->Publishes(TWOp::UseCanvas));

  f->ForAllAnchors();
  f->FixAllSettings();
  EXPECT_FALSE(f->AnyNewSettings());
  a->changed = true;
  EXPECT_TRUE(f->AnyNewSettings());
  EXPECT_EQ(log, (std::vector<std::string>{"a.ForAnchors", "lab.ForAnchors", "a.FixSettings", "noMasht.FixSettings",
                                           "a.NewSettings", "a.NewSettings"}));
  log.clear();
  Screen->SetSizeForTest(1280, 1024);
  f->MashtForm(mshLoad);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Masht", "lab.Masht"}));
}

// A window's close frees its controls newest first, children with their
// container: each leaves the window's lists found at their end, so a close
// of n controls passes over n entries, never n squared.
TEST_F(WFormTest, AClosingWindowFindsEachControlAtTheEndOfItsLists) {
  auto* f = new TWForm(nullptr);
  const int n = 2000;
  for (int k = 0; k < n; ++k) {
    auto* p = TWPanel::CreateX("P" + std::to_string(k), f, f);
    TWButton::CreateX("B" + std::to_string(k), f, p);
  }
  ASSERT_EQ(f->Ctrl().size(), static_cast<std::size_t>(2 * n));
  ASSERT_EQ(f->LCtr().size(), static_cast<std::size_t>(2 * n));
  const std::int64_t before = TWForm::ListSteps();
  delete f;
  EXPECT_LE(TWForm::ListSteps() - before, 2 * (2 * n) * 2);  // two lists, a panel passing over its button
}

TEST_F(WFormTest, TheExampleWindowOnTwoScreensAsPictures) {
  struct Case {
    int w, h, cw, ch;
  } cases[] = {{1920, 1080, 1100, 840}, {1280, 1024, 733, 796}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Screen->SetSizeForTest(c.w, c.h);
    std::unique_ptr<TWForm> f(Example());
    f->MashtForm(mshLoad);
    f->ShowRaw();
    const std::string png = testpng::PngName("wform_screen");
    ASSERT_TRUE(GrabToPng(f->Handle(), png));
    const auto [pw, ph] = testpng::PngSize(png);
    const std::vector<TColor> px = testpng::PngPixels(png, {{pw - 3, ph - 3}, {pw / 2, ph / 2}});
    std::remove(png.c_str());
    EXPECT_EQ(f->ClientWidth(), c.cw);
    EXPECT_EQ(f->ClientHeight(), c.ch);
    EXPECT_EQ(pw, c.cw);  // the picture is the client area
    EXPECT_EQ(ph, c.ch);
    EXPECT_EQ(px, (std::vector<TColor>{12105904, 12105904}));
  }
}

TEST_F(WFormTest, BoxesAreOwnedByTheWindow) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  boxes->Script({IDOK, IDOK, IDOK, IDYES, IDNO});
  std::unique_ptr<TWForm> f(Example());
  f->MassInformX("i", "c1");
  f->MassWarningX("w", "c2");
  f->MassErrorX("e", "c3");
  EXPECT_TRUE(f->MassOKX("q", "c4"));
  EXPECT_FALSE(f->MassOKX("q", "c5"));
  SetMesBoxProvider(nullptr);
  const auto b = boxes->Boxes();
  ASSERT_EQ(b.size(), 5u);
  const std::uint32_t styles[] = {MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_YESNO | MB_ICONQUESTION,
                                  MB_YESNO | MB_ICONQUESTION};
  for (std::size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].owner, f->Handle());
    EXPECT_EQ(b[i].style, styles[i]);
  }
  EXPECT_EQ(b[1].text, "w");
  EXPECT_EQ(b[1].caption, "c2");
}

struct Counted : TWForm {
  using TWForm::TWForm;
  void AfterMasht() override { ++after; }
  int after = 0;
};

TEST_F(WFormTest, ScalesOnceToTheScreenAndBackWithoutDrift) {
  struct Case {
    int w, h, cw, ch, left, top, font;
  } cases[] = {
      {1280, 1024, 733, 796, 263, 93, 11},
      {1920, 1080, 1100, 840, 395, 99, 12},
      {2560, 1440, 1466, 1120, 526, 132, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Screen->SetSizeForTest(c.w, c.h);
    std::unique_ptr<TWForm> f(Example());
    EXPECT_EQ(f->NeedMasht(), c.w != 1920);
    f->MashtForm(mshLoad);
    EXPECT_EQ(f->ClientWidth(), c.cw);
    EXPECT_EQ(f->ClientHeight(), c.ch);
    EXPECT_EQ(f->Left(), c.left);
    EXPECT_EQ(f->Top(), c.top);
    EXPECT_EQ(f->Font().Size(), c.font);
    EXPECT_EQ(f->FMPrp.wid, 1100);
    EXPECT_EQ(f->FMPrp.foz, 12);
    EXPECT_EQ(f->FyMasht, c.w != 1920);
    // A second show does not scale again, even on another screen.
    Screen->SetSizeForTest(1600, 900);
    f->MashtForm(mshLoad);
    EXPECT_EQ(f->ClientWidth(), c.cw);
  }

  // Display changes go from the recorded values each time.
  Screen->SetSizeForTest(1280, 1024);
  std::unique_ptr<TWForm> f(Example());
  f->MashtForm(mshLoad);
  const std::pair<int, int> screens[] = {{1600, 900}, {1280, 1024}, {1920, 1080}};
  for (auto [w, h] : screens) {
    Screen->SetSizeForTest(w, h);
    f->MashtForm(mshDisp);
  }
  EXPECT_EQ(f->ClientWidth(), 1100);
  EXPECT_EQ(f->ClientHeight(), 840);
  EXPECT_EQ(f->Left(), 395);
  EXPECT_EQ(f->Top(), 99);
  EXPECT_EQ(f->Font().Size(), 12);
  EXPECT_EQ(f->FXClientWidth, 1100);

  // Never scaled: no scaling mark, no design screen, or a display change
  // before the first show; the hook runs and a maximized window stays so.
  Counted never(nullptr);
  never.FNoMashtab = true;
  never.FWidthScreen = 1920;
  never.FHeightScreen = 1080;
  never.SetClientWidth(300);
  never.SetWindowState(wsMaximized);
  never.MashtForm(mshLoad);
  EXPECT_EQ(never.ClientWidth(), 300);
  EXPECT_EQ(never.after, 1);
  EXPECT_EQ(never.WindowState(), wsMaximized);
  Counted unshown(nullptr);
  unshown.FWidthScreen = 1920;
  unshown.FHeightScreen = 1080;
  unshown.SetClientWidth(300);
  unshown.MashtForm(mshDisp);
  EXPECT_EQ(unshown.ClientWidth(), 300);
  EXPECT_EQ(unshown.Font().Size(), TFont().Size());
  EXPECT_EQ(unshown.after, 0);
}

// After a change of the screen either way, a maximized window is left to the
// window system, which sizes it for the new screen: it keeps its state and
// the bounds it was given, and the next paint does not take them back.
// Before, it took its design place and size scaled while it still counted as
// maximized: 1366 x 768 from 1920 x 1080 left the desktop beside and below it.
TEST_F(WFormTest, AMaximizedWindowStaysMaximizedAfterAScreenChange) {
  const struct { int w, h; } screens[] = {{1920, 1080}, {1366, 768}, {1920, 1080}, {1280, 800}};
  Screen->SetSizeForTest(screens[0].w, screens[0].h);
  std::unique_ptr<TWForm> f(Example());
  f->MashtForm(mshLoad);
  f->SetWindowState(wsMaximized);
  for (const auto& s : screens) {
    SCOPED_TRACE(s.w);
    Screen->SetSizeForTest(s.w, s.h);
    f->SetBounds(0, 0, s.w, s.h);  // the window system's maximized frame
    f->MashtForm(mshDisp);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    EXPECT_EQ(f->Left(), 0);
    EXPECT_EQ(f->Top(), 0);
    EXPECT_EQ(f->Width(), s.w);
    EXPECT_EQ(f->Height(), s.h);
    EXPECT_EQ(f->FXClientWidth, 0) << "the next paint would size it again";
    EXPECT_EQ(f->Font().Size(), MashtInt(12, static_cast<double>(s.h) / 1080));
  }
}

// A window placed after it was scaled (centred at its show, or moved) keeps
// that place, scaled, after a change of the screen, and comes back to it
// exactly; before, it went to its design place, the corner for a card.
TEST_F(WFormTest, APlaceGivenAfterScalingIsKeptScaledAcrossScreenChanges) {
  Screen->SetSizeForTest(1366, 768);
  std::unique_ptr<TWForm> f(Example());
  f->MashtForm(mshLoad);
  f->SetLeft(300);
  f->SetTop(200);
  Screen->SetSizeForTest(1600, 1000);
  f->MashtForm(mshDisp);
  // The place is taken at the factors it was given at: 300 x 1600 / 1366
  // and 200 x 1000 / 768.
  EXPECT_EQ(f->Left(), 351);
  EXPECT_EQ(f->Top(), 260);
  for (int round = 0; round < 3; ++round) {
    Screen->SetSizeForTest(1366, 768);
    f->MashtForm(mshDisp);
    EXPECT_EQ(f->Left(), 300);
    EXPECT_EQ(f->Top(), 200);
    Screen->SetSizeForTest(1600, 1000);
    f->MashtForm(mshDisp);
    EXPECT_EQ(f->Left(), 351);
    EXPECT_EQ(f->Top(), 260);
  }
}

// A place and a client size the user gives a window shown on a screen larger
// than its design's come back exact after a round trip of screens, those no
// design value scales to included. Before, each was taken as the smallest
// design value at or above it: a width 1310 came back 1311, and at the factor
// 1.5 one value in three (5, 605) could not come back at all.
TEST_F(WFormTest, APlaceAndSizeGivenOnALargerScreenComeBackExact) {
  struct Row {
    int designWidth, designHeight, width, height, value;
  };
  const Row rows[] = {{1366, 768, 1920, 1080, 710}, {1280, 720, 1920, 1080, 5}, {1280, 1024, 2560, 1440, 122}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.designWidth) + " to " + std::to_string(r.width) + ", " + std::to_string(r.value));
    Screen->SetSizeForTest(r.width, r.height);
    std::unique_ptr<TWForm> f(Example());
    f->FWidthScreen = r.designWidth;
    f->FHeightScreen = r.designHeight;
    f->MashtForm(mshLoad);
    f->SetLeft(r.value);
    f->SetTop(r.value + 1);
    f->SetClientWidth(r.value + 600);
    f->SetClientHeight(r.value + 300);
    for (int round = 0; round < 2; ++round) {
      Screen->SetSizeForTest(r.designWidth, r.designHeight);
      f->MashtForm(mshDisp);
      Screen->SetSizeForTest(r.width, r.height);
      f->MashtForm(mshDisp);
      EXPECT_EQ(f->Left(), r.value);
      EXPECT_EQ(f->Top(), r.value + 1);
      EXPECT_EQ(f->ClientWidth(), r.value + 600);
      EXPECT_EQ(f->ClientHeight(), r.value + 300);
    }
  }
}

// A centred window the user moved keeps the place the user gave it, scaled,
// at every change of the screen, and has it back exactly where it was moved;
// it is not centred anew as one the user left alone is (the centre at
// 1600 x 1000 is 340, 109).
TEST_F(WFormTest, ACentredWindowTheUserMovedKeepsItsPlaceAcrossScreenChanges) {
  Screen->SetSizeForTest(1366, 768);
  std::unique_ptr<TWForm> f(Example());
  f->SetPosition(poScreenCenter);
  f->Show();
  Application->ProcessMessages();
  f->UserFrame(300, 200, f->Width(), f->Height());  // dragged by its title bar
  for (int round = 0; round < 2; ++round) {
    Screen->SetSizeForTest(1600, 1000);
    f->MashtForm(mshDisp);
    EXPECT_EQ(f->Left(), 351);
    EXPECT_EQ(f->Top(), 260);
    Screen->SetSizeForTest(1366, 768);
    f->MashtForm(mshDisp);
    EXPECT_EQ(f->Left(), 300);
    EXPECT_EQ(f->Top(), 200);
  }
}

// An MDI frame designed for 1920 x 1080 with a client area of 1000 x 800 at
// 22, 28, and a list window inside it, 600 x 400 at 10, 20; both shown.
struct Designed {
  static TWForm* Make(TFormStyle style, int left, int top, int width, int height) {
    auto* f = new TWForm(nullptr);
    f->SetCaption(style == fsMDIForm ? "frame" : "list");
    if (style == fsMDIForm) Application->SetMainForm(f);
    EXPECT_TRUE(f->SetFormStyle(style));
    f->SetBounds(left, top, 0, 0);
    f->SetClientWidth(width);
    f->SetClientHeight(height);
    f->FWidthScreen = 1920;
    f->FHeightScreen = 1080;
    f->Show();
    return f;
  }
  Designed() { Application->ProcessMessages(); }
  ~Designed() {
    delete list;
    delete frame;
  }
  TWForm* frame = Make(fsMDIForm, 22, 28, 1000, 800);
  TWForm* list = Make(fsMDIChild, 10, 20, 600, 400);
};

void ChangeScreen(TWForm& frame, int width, int height) {
  Screen->SetSizeForTest(width, height);
  frame.DisplayChanged();  // the frame passes it on to its list windows
  Application->ProcessMessages();
}

// A window maximized or minimized while the screen changes, once or more,
// and then restored by the window system (which gives back the place it had
// before, as the offscreen platform and a window manager do) takes the place
// and size the same window never maximized has on the new screen, inside the
// screen or its frame's area; back on the design screen it is at its design
// place. Before, it came back at the old screen's size: the frame 1000 x 800
// at 22, 28 on a screen of 1366 x 768, the list window 600 x 400 past its
// frame's area.
TEST_F(WFormTest, AWindowRestoredAfterScreenChangesHasTheSizeItWouldHaveHadNeverMaximized) {
  struct Size {
    int w, h;
  };
  const struct Case {
    bool list;
    TWindowState state;
    std::vector<Size> screens;
    int left, top, width, height;  // never maximized, on the last screen
  } cases[] = {
      {false, wsMaximized, {{1366, 768}}, 15, 19, 711, 568},
      {false, wsMaximized, {{1366, 768}, {1600, 1000}}, 18, 25, 833, 740},
      {false, wsMaximized, {{1600, 1000}, {1366, 768}}, 15, 19, 711, 568},
      {false, wsMinimized, {{1366, 768}}, 15, 19, 711, 568},
      {false, wsMinimized, {{1366, 768}, {1600, 1000}}, 18, 25, 833, 740},
      {true, wsMaximized, {{1366, 768}}, 7, 14, 426, 284},
      {true, wsMaximized, {{1366, 768}, {1600, 1000}}, 8, 18, 500, 370},
      {true, wsMinimized, {{1366, 768}}, 7, 14, 426, 284},
      {true, wsMinimized, {{1600, 1000}, {1366, 768}}, 7, 14, 426, 284},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list ? "list " : "frame ") + (c.state == wsMaximized ? "maximized " : "minimized ") +
                 std::to_string(c.screens.size()));
    Screen->SetSizeForTest(1920, 1080);
    Designed d;
    TWForm& f = c.list ? *d.list : *d.frame;
    f.SetWindowState(c.state);
    Application->ProcessMessages();
    for (const Size& s : c.screens) ChangeScreen(*d.frame, s.w, s.h);
    EXPECT_EQ(f.WindowState(), c.state);
    f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);  // the window system's restore
    Application->ProcessMessages();
    EXPECT_EQ(f.WindowState(), wsNormal);
    EXPECT_EQ(f.Left(), c.left);
    EXPECT_EQ(f.Top(), c.top);
    EXPECT_EQ(f.ClientWidth(), c.width);
    EXPECT_EQ(f.ClientHeight(), c.height);
    const TRect area = c.list ? d.frame->MDIArea() : TRect{0, 0, Screen->Width(), Screen->Height()};
    EXPECT_LE(f.Left() + f.Width(), area.Right - area.Left);
    EXPECT_LE(f.Top() + f.Height(), area.Bottom - area.Top);

    ChangeScreen(*d.frame, 1920, 1080);
    EXPECT_EQ(f.Left(), c.list ? 10 : 22);
    EXPECT_EQ(f.Top(), c.list ? 20 : 28);
    EXPECT_EQ(f.ClientWidth(), c.list ? 600 : 1000);
    EXPECT_EQ(f.ClientHeight(), c.list ? 400 : 800);
  }
}

// A window of 600 x 400 designed for 1920 x 1080 whose panel fills it but
// for 10 pixels on every side, anchored to every side.
struct Filled {
  explicit Filled(int screenWidth, int screenHeight) {
    Screen->SetSizeForTest(screenWidth, screenHeight);
    f->SetBounds(22, 28, 0, 0);
    f->SetClientWidth(600);
    f->SetClientHeight(400);
    f->FWidthScreen = 1920;
    f->FHeightScreen = 1080;
    panel->SetBounds(10, 10, 580, 380);
    panel->FZLeft = panel->FZTop = 10;
    panel->FZWidth = 580;
    panel->FZHeight = 380;
    panel->SetAnchors(akLeft | akTop | akRight | akBottom);
    f->Show();
    Application->ProcessMessages();
  }
  // Maximized by the window system (to its one screen, whatever size the
  // program is told the screen has).
  void Maximize() {
    f->SetWindowState(wsMaximized);
    Application->ProcessMessages();
  }
  // The panel's bounds, and its gaps to the client area's right and bottom edges.
  std::string Panel() const {
    return std::to_string(panel->Left()) + "," + std::to_string(panel->Top()) + " " + std::to_string(panel->Width()) +
           "x" + std::to_string(panel->Height()) + " gaps " +
           std::to_string(f->ClientWidth() - panel->Left() - panel->Width()) + "," +
           std::to_string(f->ClientHeight() - panel->Top() - panel->Height());
  }
  std::unique_ptr<TWForm> f = std::make_unique<TWForm>(nullptr);
  TWPanel* panel = TWPanel::CreateX("PnlAll", f.get(), f.get());
};

// A window maximized while the screen changes is filled by its controls as
// one opened on the new screen and maximized there, and restored after it as
// that one restored. Before, the controls took their places for the window's
// normal client area while it kept its maximized one, anchors and all: the
// strip they left empty stayed, and restored they ended short of the right
// and bottom edges by the difference.
TEST_F(WFormTest, AWindowMaximizedAcrossAScreenChangeIsFilledAsOneOpenedThere) {
  const struct { int fromW, fromH, toW, toH; } cases[] = {{1920, 1080, 1280, 800}, {1600, 1000, 1280, 800},
                                                          {1366, 768, 1920, 1080}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromW) + " to " + std::to_string(c.toW));
    Filled fresh(c.toW, c.toH);
    const std::string normal = fresh.Panel();
    const int normalWidth = fresh.f->ClientWidth(), normalHeight = fresh.f->ClientHeight();
    fresh.Maximize();
    const std::string maximized = fresh.Panel();
    ASSERT_NE(normal, maximized);

    Filled changed(c.fromW, c.fromH);
    changed.Maximize();
    Screen->SetSizeForTest(c.toW, c.toH);
    changed.f->DisplayChanged();
    Application->ProcessMessages();
    EXPECT_EQ(changed.Panel(), maximized);
    changed.f->SetWindowState(wsNormal);
    Application->ProcessMessages();
    EXPECT_EQ(changed.f->ClientWidth(), normalWidth);
    EXPECT_EQ(changed.f->ClientHeight(), normalHeight);
    EXPECT_EQ(changed.Panel(), normal);
  }
}

// A window shown a second time scales as at its first show: a place given
// after it (moved, or centred by the show) is taken by the factors the
// window is scaled by. Before, every show set them back to 1: moved to
// 300, 200 at 1366 x 768 it came to 250, 185 at 1600 x 1000, and a centred
// window drifted towards the corner at every round trip.
TEST_F(WFormTest, AWindowShownAgainScalesAsAtItsFirstShow) {
  for (const bool centred : {false, true}) {
    SCOPED_TRACE(centred);
    Screen->SetSizeForTest(1366, 768);
    std::unique_ptr<TWForm> f(Example());
    if (centred) f->SetPosition(poScreenCenter);
    f->Show();
    f->Hide();
    f->Show();
    if (!centred) {
      f->SetLeft(300);
      f->SetTop(200);
    }
    const int left = f->Left(), top = f->Top();
    Screen->SetSizeForTest(1600, 1000);
    f->MashtForm(mshDisp);
    if (!centred) {
      EXPECT_EQ(f->Left(), 351);
      EXPECT_EQ(f->Top(), 260);
    }
    Screen->SetSizeForTest(1366, 768);
    f->MashtForm(mshDisp);
    EXPECT_EQ(f->Left(), left);
    EXPECT_EQ(f->Top(), top);
  }
}

}  // namespace
