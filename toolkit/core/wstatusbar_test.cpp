// The status bar: the workstation's 96-byte design stream, panels by name,
// the snapshot and its settings block, what is never saved, registration, the
// mouse, and the position text of the browse code.
#include "toolkit/core/wstatusbar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "testing/testpng.h"
#include "toolkit/core/tremult.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, const std::string& s) {
  // Strings are stored as one length byte and then their characters, so s may hold at most 255.
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// The main window's bar: TEXT, STS, RAZDEL, METOD; no final end byte.
Bytes BarStream() {
  // 0x26 is 38, the bar's Panel entry, and 0x01 is the panel's Name, which has to come first.
  Bytes b = {0x26, 0x01};
  Put(b, "TEXT");
  b.push_back(0x07);
  Put(b, "Ход выполнения операции: "_w);
  // Width (8) takes four bytes, lowest first: 0xD2 is 210. 0xFF ends this panel, and 0x26, 0x01
  // open the next one.
  b.insert(b.end(), {0x08, 0xD2, 0, 0, 0, 0xFF, 0x26, 0x01});
  Put(b, "STS");
  // 0x07, 0x00 is an empty text, and 0x32 is a width of 50.
  b.insert(b.end(), {0x07, 0x00, 0x08, 0x32, 0, 0, 0, 0xFF, 0x26, 0x01});
  Put(b, "RAZDEL");
  b.push_back(0x07);
  Put(b, "РАЗДЕЛ"_w);
  b.insert(b.end(), {0x08, 0xC8, 0, 0, 0, 0xFF, 0x26, 0x01});
  Put(b, "METOD");
  b.push_back(0x07);
  Put(b, "ОПЕРАЦИЯ"_w);
  // Ends METOD only. No width was given for it, so the panel keeps the one it was created with.
  b.push_back(0xFF);
  return b;
}

class WStatusBarTest : public FormTest {
 protected:
  WStatusBarTest() : FormTest(600, 200) {}
  void SetUp() override {
    FormTest::SetUp();
    bar_ = TWStatusBar::CreateX("STATUSBAR", form_, form_);
    const Bytes b = BarStream();
    bar_->LoadProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
  }
  TWStatusBar* bar_ = nullptr;
};

TEST_F(WStatusBarTest, TheDesignStreamMakesFourNamedPanelsShownOnTheWindow) {
  // By panel: TEXT 40, STS 14, RAZDEL 23 and METOD 19 bytes. The sum holds because _w yields one
  // byte per Cyrillic letter.
  ASSERT_EQ(BarStream().size(), 96u);
  struct Want {
    const char* name;
    std::string text;
    int width;
  } want[] = {{"TEXT", "Ход выполнения операции: "_w, 210}, {"STS", "", 50}, {"RAZDEL", "РАЗДЕЛ"_w, 200},
              {"METOD", "ОПЕРАЦИЯ"_w, 50}};
  ASSERT_EQ(bar_->PanelCount(), 4);
  ASSERT_EQ(bar_->Panels().Count(), 4);
  int i = 0;
  for (TWStatusPanel* p = bar_->FirstPanel(); p; p = bar_->NextPanel(), ++i) {
    EXPECT_EQ(p->Name(), want[i].name);
    EXPECT_EQ(p->Text(), want[i].text);
    EXPECT_EQ(p->Width(), want[i].width);
    // Named panel and library panel must share an index, since the position text is written
    // through the library's list.
    EXPECT_EQ(&p->Data(), bar_->Panels().Items(i));
    EXPECT_EQ(form_->FindStatPanel(want[i].name), p);
  }
  EXPECT_EQ(i, 4);
  // The lookup is case-sensitive and makes nothing on a miss.
  EXPECT_EQ(form_->FindStatPanel("text"), nullptr);
  EXPECT_EQ(form_->HeightStatBars(), bar_->Height());
  EXPECT_EQ(bar_->PopupMenu()->Name(), "pupMenu");

  // Panel 0 shows its text: dark pixels in its part of the bar, none in the empty STS.
  form_->FindStatPanel("STS")->SetText("");
  form_->ShowRaw();
  const std::string png = testpng::PngName("wstatusbar");
  ASSERT_TRUE(GrabToPng(form_->Handle(), png));
  std::vector<std::pair<int, int>> text, empty;
  const int y0 = form_->ClientHeight() - bar_->Height();
  // Leaves out 4 rows at the top and bottom, so the bar's edges do not count as text.
  for (int y = y0 + 4; y < y0 + bar_->Height() - 4; ++y) {
    for (int x = 4; x < 200; ++x) text.emplace_back(x, y);
    // TEXT is 210 wide and STS 50, so STS spans about 210 to 260; 216 to 255 stays clear of its
    // borders.
    for (int x = 216; x < 256; ++x) empty.emplace_back(x, y);
  }
  // A pixel is dark when all three colour bytes are below 0x60 (96).
  auto dark = [](TColor c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60; };
  int darkText = 0, darkEmpty = 0;
  for (TColor c : testpng::PngPixels(png, text)) darkText += dark(c);
  for (TColor c : testpng::PngPixels(png, empty)) darkEmpty += dark(c);
  std::remove(png.c_str());
  EXPECT_GT(darkText, 20);
  EXPECT_EQ(darkEmpty, 0);
}

TEST_F(WStatusBarTest, PanelsAreFoundByTheirExactName) {
  // STS appears twice, once with width 77 and once with alignment 2 (taCenter). Both objects must
  // reach the existing second panel, so the count stays at four.
  const Bytes twice = {0x26, 0x01, 3, 'S', 'T', 'S', 0x08, 77, 0, 0, 0, 0xFF,
                       0x26, 0x01, 3, 'S', 'T', 'S', 0x02, 2, 0xFF, 0xFF};
  bar_->LoadProps(twice.data(), static_cast<std::int32_t>(twice.size()) - 1);
  ASSERT_EQ(bar_->PanelCount(), 4);
  EXPECT_EQ(bar_->Panel(1)->Width(), 77);
  EXPECT_EQ(bar_->Panel(1)->Alignment(), taCenter);
  // PanelByName makes a panel on a miss: "text" is not "TEXT", so a fifth one appears in both
  // lists.
  TWStatusPanel* lower = bar_->PanelByName("text");
  EXPECT_EQ(bar_->PanelCount(), 5);
  EXPECT_EQ(bar_->Panels().Count(), 5);
  EXPECT_EQ(lower->Name(), "text");
  EXPECT_EQ(bar_->AddPanel()->Name(), "");
}

TEST_F(WStatusBarTest, SnapshotAndSettingsCoverOnlyTheSwitchesAndAlignments) {
  bar_->FixSettings();
  // AlignWithMargins (3) is 0, then each of the four panels gives 38, its Alignment (2) as 0 and
  // an end byte, then Techno (40) is 0 and the whole ends: 2 + 4 x 4 + 2 + 1 = 21 bytes.
  const Bytes head = {3, 0, 38, 2, 0, 0xFF, 38, 2, 0, 0xFF, 38, 2, 0, 0xFF, 38, 2, 0, 0xFF, 40, 0, 0xFF};
  // Checked first because the next line copies that many bytes. The buffer may be longer, so only
  // its beginning is compared.
  ASSERT_GE(bar_->Snapshot().size(), head.size());
  EXPECT_EQ(Bytes(bar_->Snapshot().begin(), bar_->Snapshot().begin() + head.size()), head);
  EXPECT_FALSE(bar_->NewSettings());

  // Never saved: font, colour, visibility, texts and widths.
  bar_->Font().SetSize(14);
  bar_->SetColor(clRed);
  bar_->SetVisible(false);
  bar_->Panel(0)->SetText("x");
  bar_->Panel(0)->SetWidth(3);
  EXPECT_FALSE(bar_->NewSettings());
  form_->TransSetts();
  bar_->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "");

  // Only this panel gets a block in the text below. The block carries no panel name, as the
  // snapshot pairs panels by position.
  bar_->Panel(2)->SetAlignment(taCenter);
  bar_->FTechno = true;
  EXPECT_TRUE(bar_->NewSettings());
  bar_->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ STATUSBAR<TWStatusBar>;\r\n"
            "  + Panel<TWStatusPanel>;\r\n"
            "    Alignment=taCenter;\r\n"
            "    \\;\r\n"
            "  Techno=T;\r\n"
            "  \\;\r\n");
}

TEST_F(WStatusBarTest, RegistersBothClassesWithThePanelsNameAndClass) {
  QYFRE* m = NewQYFRE("T", "");
  // One call on the bar also registers the panel and font classes, which its rows refer to.
  bar_->RegClass(m, true);
  QYRTC* bar = FindRtv(m, "TWSTATUSBAR");
  QYRTC* panel = FindRtv(m, "TWSTATUSPANEL");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(FindRtv(m, "TWFONT"), nullptr);
  std::vector<int> nums;
  for (QYCLP* p = bar->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  EXPECT_EQ(nums, (std::vector<int>{2, 3, 8, 9, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 32,
                                    33, 34, 35, 36, 37, 38, 40}));
  nums.clear();
  for (QYCLP* p = panel->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  EXPECT_EQ(nums, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The module was made by this test, so it is released here, after the last look at its lists.
  DoneQYFRE(m);
}

TEST_F(WStatusBarTest, RaisesNoMouseDownButItsClick) {
  bool down = false, click = false;
  // The handler is there to show it stays silent: the bar overrides MouseDown with an empty body,
  // while the click takes another path.
  bar_->OnMouseDown = [&down](TControl*, TMouseButton, TShiftState, int, int) { down = true; };
  bar_->OnClick = [&click](TControl*) { click = true; };
  form_->ShowRaw();
  ASSERT_TRUE(SimulateClick(bar_, 5, 5, 5, 5));
  EXPECT_FALSE(down);
  EXPECT_TRUE(click);
}

TEST_F(WStatusBarTest, ThePositionTextGoesIntoTheSecondPanel) {
  TPosStatus ctx;
  ctx.first = 1;
  ctx.current = 5;
  ctx.last = 120;
  // Converted to the library's type first, because ShowPosStatus casts the untyped pointer back to
  // TStatusBar.
  ctx.statusBar = static_cast<TStatusBar*>(bar_);
  OutPosStatus(ctx);
  const std::string text = PosStatusText(ctx);
  EXPECT_EQ(bar_->Panel(1)->Text(), text);
  // Measures on a canvas of its own with the bar's font, so the expected width does not come from
  // the bar's canvas. The 8 is the same allowance as in PanelWidthFor.
  TCanvas measure;
  measure.Font.Assign(bar_->Font());
  EXPECT_EQ(bar_->Panel(1)->Width(), measure.TextWidth(text) + 8);

  // A bar of one panel is left alone.
  auto* one = TWStatusBar::CreateX("ONE", form_, form_);
  // With one panel there is no second to write to, so the call returns before touching anything.
  one->AddPanel()->SetText("keep");
  ctx.statusBar = static_cast<TStatusBar*>(one);
  OutPosStatus(ctx);
  EXPECT_EQ(one->Panel(0)->Text(), "keep");
}

}  // namespace
