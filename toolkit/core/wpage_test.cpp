// The page control and its pages: quiet grids on hidden pages at load, on a
// click and on a change by code; the focus on show; tab drawing; scaling;
// Esc; what the window's lists and the settings hold.
#include "toolkit/core/wpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

class WPageTest : public WCtlTest {
 protected:
  // Each test starts with three captioned pages. The form owns the page control and the pages, so
  // the raw pointers kept here last only as long as form_ does.
  void SetUp() override {
    WCtlTest::SetUp();
    form_->SetClientWidth(600);
    form_->SetClientHeight(400);
    pc_ = TWPageControl::CreateX("PAGES", form_.get(), form_.get());
    for (const char* name : {"PAGE1", "PAGE2", "PAGE3"}) {
      TWTabSheet* s = TWTabSheet::CreateX(name, form_.get(), pc_);
      Stream st;
      // 14 is the page's Caption row. The tab drawing test measures the resulting text, "Tab
      // PAGE1".
      st.Str(14, std::string("Tab ") + name);
      s->LoadProps(st.data(), st.High());
      sheets_.push_back(s);
    }
  }
  // The form owns the grid whatever its parent is, so a grid inside a panel is made in the same
  // way as one directly on a page.
  FakeGrid* GridOn(TWinControl* parent, const char* name) {
    auto* g = new FakeGrid(form_.get());
    g->SetName(name);
    g->SetParent(parent);
    return g;
  }
  void LoadPages() {
    Stream s;
    // Left, Top, Width, Height, Anchors and Techno, by their row numbers. Reading them also gives
    // each page its active or quiet state, so tests add their grids before calling this.
    s.Int(4, 2).Int(5, 5).Int(6, 500).Int(7, 300).Set(15, akLeft | akTop | akRight | akBottom).Bool(43, true);
    pc_->LoadProps(s.data(), s.High());
  }
  TWPageControl* pc_ = nullptr;
  std::vector<TWTabSheet*> sheets_;
};

TEST_F(WPageTest, HiddenPagesKeepTheirGridsQuiet) {
  FakeGrid* g1 = GridOn(sheets_[0], "G1");
  FakeGrid* g2 = GridOn(sheets_[1], "G2");
  auto* panel = new TPanel(form_.get());
  panel->SetParent(sheets_[2]);
  FakeGrid* g3 = GridOn(panel, "G3");
  std::vector<bool> stood;
  sheets_[2]->OnStandTop = [&stood](bool on) { stood.push_back(on); };
  // The qualified call moves the selection without running StandTop, so the quiet lists are still
  // empty when the load begins.
  pc_->TPageControl::SetActivePage(sheets_[1]);  // as the library chose, without the steps

  EXPECT_TRUE(pc_->MultiLine());
  EXPECT_TRUE(pc_->OwnerDraw());
  LoadPages();
  // One entry per grid shows that the load switches each of them exactly once, the active page's
  // grid included.
  EXPECT_EQ(g1->quiet, std::vector<bool>{true});
  EXPECT_EQ(g2->quiet, std::vector<bool>{false});
  EXPECT_EQ(g3->quiet, std::vector<bool>{true});  // inside a panel of the page

  // A click on the third tab: page two goes quiet before page three wakes.
  form_->ShowRaw();
  // Tab indexes start at 0, so this is the third page's tab.
  const TRect tab = pc_->TabRect(2);
  std::vector<std::string> order;
  // Both handlers write to one list, which is what makes the order across the two pages visible.
  sheets_[1]->OnStandTop = [&order](bool on) { order.push_back(on ? "2 on" : "2 off"); };
  sheets_[2]->OnStandTop = [&order](bool on) { order.push_back(on ? "3 on" : "3 off"); };
  // Press and release fall on the same point, the middle of the tab. The library then raises
  // OnChanging and OnChange, so this goes the way of a user and not through SetActivePage.
  ASSERT_TRUE(SimulateClick(pc_, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2, (tab.Left + tab.Right) / 2,
                            (tab.Top + tab.Bottom) / 2));
  EXPECT_EQ(pc_->ActivePage(), sheets_[2]);
  EXPECT_EQ(order, (std::vector<std::string>{"2 off", "3 on"}));
  EXPECT_EQ(g2->quiet, (std::vector<bool>{false, true}));
  EXPECT_EQ(g3->quiet, (std::vector<bool>{true, false}));
  // The handler that fills this list was replaced before the click, so it holds just the call made
  // by the load.
  EXPECT_EQ(stood, std::vector<bool>{false});

  // A change by code takes the same steps.
  pc_->SetActivePage(sheets_[0]);
  // The first page has no handler and adds no entry; its waking shows in g1's list instead.
  EXPECT_EQ(order, (std::vector<std::string>{"2 off", "3 on", "3 off"}));
  EXPECT_EQ(g1->quiet, (std::vector<bool>{true, false}));
}

TEST_F(WPageTest, APageFocusesItsStandTopControlEachTimeItComesIntoView) {
  auto* panel = new TPanel(form_.get());
  panel->SetParent(sheets_[1]);
  auto* nested = new TEdit(form_.get());
  nested->SetName("EDNAME");
  nested->SetParent(panel);
  auto* mixed = new TEdit(form_.get());
  mixed->SetName("EdOther");
  mixed->SetParent(sheets_[2]);
  auto* other = new TEdit(form_.get());
  other->SetParent(form_.get());
  pc_->SetTop(40);
  sheets_[1]->SetStandTopControl("EdName");
  sheets_[2]->SetStandTopControl("EdOther");
  EXPECT_EQ(sheets_[1]->StandTopControl(), "EDNAME");
  LoadPages();
  form_->ShowRaw();
  // The focus starts outside the page control, so finding it in the edit afterwards can only come
  // from the page change.
  ASSERT_TRUE(other->SetFocus());

  pc_->SetActivePage(sheets_[1]);
  // The focus request is a posted message and takes effect once the queue is run.
  Application->ProcessMessages();
  EXPECT_TRUE(nested->Focused());

  pc_->SetActivePage(sheets_[2]);  // "EdOther" folds to EDOTHER: no match
  // The focus is taken off the page before the queue runs, so a request for the mixed-case edit
  // would show up as a change.
  ASSERT_TRUE(other->SetFocus());
  Application->ProcessMessages();
  EXPECT_FALSE(mixed->Focused());

  // A direct control of that name goes before a nested one.
  auto* direct = new TEdit(sheets_[1]);  // another owner: the same name may come again
  ASSERT_TRUE(direct->SetName("EDNAME"));
  direct->SetParent(sheets_[1]);
  // Page three is active at this point, so page two is shown anew and searches for its control
  // again.
  pc_->SetActivePage(sheets_[1]);
  Application->ProcessMessages();
  EXPECT_TRUE(direct->Focused());
}

TEST_F(WPageTest, TabCaptionsAreCentredAndClippedToTheirTabs) {
  std::vector<TCanvasCall> calls;
  // The recorder keeps the canvas calls in the order they were made, which the last check relies
  // on.
  pc_->Canvas().Recorder = [&calls](const TCanvasCall& c) { calls.push_back(c); };
  const int w = pc_->Canvas().TextWidth("Tab PAGE1"), h = pc_->Canvas().TextHeight("Tab PAGE1");
  // The tab is 30 wider and 7 higher than its text. Half of that, in whole numbers, puts the text
  // 15 from the left and 3 from the top.
  const TRect tab{10, 5, 10 + w + 30, 5 + h + 7};
  pc_->DrawTab(0, tab, false);
  // A tab 10 narrower than its text: the offset is -10 / 2, so the text starts at -5 and has to be
  // clipped.
  const TRect narrow{0, 0, w - 10, h + 7};
  pc_->DrawTab(0, narrow, true);
  std::vector<TCanvasCall> texts;
  for (const TCanvasCall& c : calls)
    if (c.op == TCanvasCall::Text) texts.push_back(c);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Tab PAGE1");
  EXPECT_EQ(texts[0].r.Left, 10 + 15);
  EXPECT_EQ(texts[0].r.Top, 5 + 3);
  EXPECT_EQ(texts[1].r.Left, -5);
  EXPECT_EQ(texts[1].clip.Right, narrow.Right);
  ASSERT_FALSE(calls.empty());
  // The background must be filled first, or it would cover the caption.
  EXPECT_EQ(calls[0].op, TCanvasCall::Fill);

  // Without OwnerDraw the library draws the tabs.
  Stream s;
  s.Bool(27, false);
  pc_->LoadProps(s.data(), s.High());
  EXPECT_FALSE(pc_->OwnerDraw());
}

TEST_F(WPageTest, ScalesByTheDesignValuesTruncated) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  Stream s;
  s.Int(4, 2).Int(5, 5).Int(6, 916).Int(7, 780);
  pc_->LoadProps(s.data(), s.High());
  // This control's stream leaves Left out, so its design value stays at -1, which shows how
  // negative values are cut.
  auto* loose = TWPageControl::CreateX("LOOSE", form_.get(), form_.get());
  Stream t;
  t.Int(5, 5).Int(6, 100).Int(7, 100);
  loose->LoadProps(t.data(), t.High());
  // The first case scales by 1.5 and 1.25, the second by 2/3 and about 0.948: 916 becomes 610.67
  // and then 610, 780 becomes 739.55 and then 739. The loose Left of -1 gives -1.5 and -0.67, cut
  // towards zero to -1 and 0; rounding down would give -2 and -1.
  const struct {
    int sw, sh;
    std::vector<int> want;
    int looseLeft;
  } cases[] = {{2880, 1350, {3, 6, 1374, 975}, -1}, {1280, 1024, {1, 4, 610, 739}, 0}};
  for (const auto& c : cases) {
    form_->FQMasht = 0;
    Screen->SetSizeForTest(c.sw, c.sh);
    form_->FWidthDisp = 0;
    form_->MashtForm(mshLoad);
    EXPECT_EQ((std::vector<int>{pc_->Left(), pc_->Top(), pc_->Width(), pc_->Height()}), c.want) << c.sw;
    EXPECT_EQ(loose->Left(), c.looseLeft) << c.sw;
  }

  // A display change gives the fonts their design size first; the pages' fonts are not scaled.
  pc_->Font().SetSize(10);
  pc_->FMPrp.foz = 10;
  sheets_[0]->Font().SetSize(9);
  sheets_[0]->FMPrp.foz = 12;
  // The design screen again, so the factors are 1 and the sizes checked below are the plain design
  // sizes.
  Screen->SetSizeForTest(1920, 1080);
  form_->MashtForm(mshDisp);
  EXPECT_EQ(pc_->Font().Size(), 10);
  EXPECT_EQ(sheets_[0]->Font().Size(), 12);
}

TEST_F(WPageTest, EscOnThePageControlClosesTheWindow) {
  LoadPages();
  form_->ShowRaw();
  ASSERT_TRUE(pc_->SetFocus());
  // An ordinary key first, to show that the window stays open for it.
  SimulateKey(pc_->Handle(), 'X');
  Application->ProcessMessages();
  ASSERT_TRUE(form_);
  SimulateKey(pc_->Handle(), VK_ESCAPE);
  Application->ProcessMessages();
  // form_ turns empty once the window is gone. The page control went with it, so pc_ must not be
  // used from here on.
  EXPECT_FALSE(form_);
}

TEST_F(WPageTest, PagesStayOutOfTheWindowsControlListAndHaveNoBoundsInSettings) {
  LoadPages();
  const auto& all = form_->Ctrl();
  const auto& ordered = form_->LCtr();
  EXPECT_NE(std::find(all.begin(), all.end(), pc_), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), sheets_[0]), all.end());
  EXPECT_NE(std::find(ordered.begin(), ordered.end(), sheets_[0]), ordered.end());
  EXPECT_EQ(sheets_[0]->PopupMenu()->Name(), "pupMenu");

  // Records the present values as the starting point, so that TransSetts later writes just what
  // was changed after this.
  for (IWProtocol* c : {static_cast<IWProtocol*>(pc_), static_cast<IWProtocol*>(sheets_[0])}) c->FixSettings();
  TWPageControl::RegClassQYFRE(m_, true);
  TWTabSheet::RegClassQYFRE(m_, true);
  // Numbers 4 to 7 are Left, Top, Width and Height in the page control's table; a page must not
  // register them.
  for (QYCLP* p = FindRtv(m_, "TWTABSHEET")->dsc->fir; p; p = p->nxt) EXPECT_FALSE(p->nup >= 4 && p->nup <= 7);
  Value(Prop("TWTABSHEET", "Caption"), "Новая"_w);
  const TQYAVCL sheetValues = Chain();
  sheets_[0]->ForwSettsIn(&sheetValues);
  Value(Prop("TWPAGECONTROL", "Width"), 444);
  Value(Prop("TWPAGECONTROL", "Visible"), 0);
  const TQYAVCL pcValues = Chain();
  pc_->ForwSettsIn(&pcValues);
  EXPECT_EQ(pc_->Width(), 444);
  EXPECT_FALSE(pc_->Visible());
  pc_->TransSetts();
  sheets_[0]->TransSetts();
  // The blocks follow the order of the two TransSetts calls, and each holds only the values
  // applied above.
  EXPECT_EQ(form_->SettsTextSoFar(), "+ PAGES<TWPageControl>;\r\n"
                                     "  Width=444;\r\n"
                                     "  Visible=F;\r\n"
                                     "  \\;\r\n"
                                     "+ PAGE1<TWTabSheet>;\r\n"
                                     "  Caption=\"" + "Новая"_w + "\";\r\n"
                                     "  \\;\r\n");
}

}  // namespace
