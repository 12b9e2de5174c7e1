// Date edits and intervals: their tables, typed dates through the mask, the
// calendar's place at its parent's edges and the date it takes, the order of
// an interval's parts both ways with the refusal hint's texts and place, the
// nested settings of the end part, the calendar button, and the scaled row.
#include "toolkit/data/wdateedit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "testing/testpng.h"
#include "toolkit/core/wlabel.h"
#include "testing/toolkit/data/edtest.h"

namespace {

using edtest::Stream;

std::int32_t Key(const BZDATEL& d) {
  std::int32_t v;
  std::memcpy(&v, &d, 4);
  return v;
}

class WDateEditTest : public edtest::WindowTest {
 protected:
  TWDateEdit* Date(TWinControl* parent = nullptr, std::string_view name = "DT") {
    auto* d = TWDateEdit::CreateX(name, form_, parent ? parent : form_, "Дата"_w, "");
    d->SetDataPointer(fbtDate, 0, &date_, &key_);
    return d;
  }
  static void Load(TWEdit* e, Stream s) { e->LoadProps(s.b.data(), s.High()); }
  BZDATEL date_{}, key_{};
};

TEST_F(WDateEditTest, TablesAreTheEditsWithHeightSavedAndTheirOwnObjects) {
  TWDateEdit* d = Date();
  std::vector<int> nums;
  for (const auto& r : d->PropTable()) {
    nums.push_back(r.num);
    if (r.num == 7) {
      EXPECT_TRUE(r.saved);
    }
  }
  std::vector<int> want;
  for (const auto& r : TWEdit::Table())
    if (r.num <= 64) want.push_back(r.num);
  want.push_back(65);
  EXPECT_EQ(nums, want);
  EXPECT_EQ(d->PropTable().back().name, "CalendarButton");

  auto* iv = TWDateIntervalEdit::CreateX("IV", form_, form_, "", "");
  nums.clear();
  for (const auto& r : iv->PropTable()) nums.push_back(r.num);
  want.pop_back();
  want.insert(want.end(), {65, 66, 67, 70, 71});
  EXPECT_EQ(nums, want);

  edtest::Values v;
  TWDateIntervalEdit::RegClassQYFRE(v.Module(), true);
  for (const char* cls : {"TWDATEINTERVALEDIT", "TWFONT", "TWLABEL", "TCBUTTON", "TWDATEEDIT"})
    EXPECT_NE(FindRtv(v.Module(), cls), nullptr) << cls;
  std::vector<int> reg;
  for (QYCLP* p = FindRtv(v.Module(), "TWDATEEDIT")->dsc->fir; p; p = p->nxt) reg.push_back(p->nup);
  EXPECT_EQ(reg.back(), 65);
}

TEST_F(WDateEditTest, TypedDatesThroughTheMask) {
  TWDateEdit* d = Date();
  EXPECT_EQ(d->EditMask(), "cc\\.cc\\.cc;1; ");
  EXPECT_EQ(d->FWidthText, "00.00.00");
  struct Case {
    const char* text;
    bool stored;
    BZDATEL date;
  } cases[] = {
      {"05.03.21", true, {5, 3, 2021}}, {"5 .3 .21", true, {5, 3, 2021}}, {"01.02.49", true, {1, 2, 2049}},
      {"01.02.50", true, {1, 2, 1950}}, {"31.04.21", true, {31, 4, 2021}}, {"29.02.21", true, {29, 2, 2021}},
      {"30.02.21", false, {}},          {"00.05.21", false, {}},          {"1x.05.21", false, {}},
      {"  .  .  ", true, {}},
  };
  for (const Case& c : cases) {
    date_ = {9, 9, 1999};
    d->SetText(c.text);
    EXPECT_EQ(Key(date_), Key(c.stored ? c.date : BZDATEL{9, 9, 1999})) << c.text;
    if (c.stored) {
      EXPECT_EQ(Key(key_), Key(c.date)) << c.text;
    }
  }

  // Letters 10: four year places, the date kept; a typed year below 100 maps as two digits do.
  date_ = {5, 3, 2021};
  d->SetLetters(10);
  EXPECT_EQ(d->EditMask(), "cc\\.cc\\.cccc;1; ");
  EXPECT_EQ(Key(date_), Key(BZDATEL{5, 3, 2021}));
  d->RegenSelf();
  EXPECT_EQ(d->Text(), "05.03.2021");
  d->SetText("01.02.0021");
  EXPECT_EQ(Key(date_), Key(BZDATEL{1, 2, 2021}));

  // Bound to another type: Value is 0 and writing it changes nothing.
  std::int32_t n = 7;
  d->SetDataPointer(fbtLint, 0, &n, nullptr);
  EXPECT_EQ(Key(d->Value()), 0);
  d->SetValue({1, 1, 2000});
  EXPECT_EQ(n, 7);
}

TEST_F(WDateEditTest, TheCalendarOpensUnderTheEditAndStaysInsideItsParent) {
  auto* panel = new TWinControl(form_);
  panel->SetParent(form_);
  panel->SetBounds(20, 30, 560, 360);
  TWDateEdit* d = Date(panel);
  Load(d, Stream().Int(4, 100).Int(5, 10).Int(6, 80).Int(7, 21).End());
  date_ = {14, 12, 2026};
  d->RegenSelf();
  form_->ShowRaw();
  EXPECT_EQ(d->CalParent(), form_);  // a plain panel would clip it
  TWMonthCalendar* cal = d->Calendar();
  ASSERT_FALSE(cal->Visible());
  d->CalendarButton()->Click();
  ASSERT_TRUE(cal->Visible());
  EXPECT_EQ(cal->Left(), 20 + 100);
  EXPECT_EQ(cal->Top(), 30 + 10 + 21);
  EXPECT_EQ(cal->Date().d, 14);

  // The day chosen shows highlighted on the grabbed window.
  int x = 0, y = 0, x2 = 0, y2 = 0;
  cal->DayCentre(14, x, y);
  cal->DayCentre(16, x2, y2);
  const std::string png = testpng::PngName("wdate_cal");
  ASSERT_TRUE(GrabToPng(form_->Handle(), png));
  const auto px =
      testpng::PngPixels(png, {{cal->Left() + x - 8, cal->Top() + y}, {cal->Left() + x2 - 8, cal->Top() + y2}});
  std::remove(png.c_str());
  ASSERT_EQ(px.size(), 2u);
  EXPECT_NE(px[0], px[1]);

  // Near the right edge: aligned to it. Near the bottom: above the edit, never above 0.
  d->SetLeft(520);
  d->OpenCalendar();
  EXPECT_EQ(cal->Left(), form_->ClientWidth() - cal->Width());
  d->SetTop(330);
  d->OpenCalendar();
  EXPECT_EQ(cal->Top(), 30 + 330 - cal->Height());
  form_->SetClientHeight(150);
  d->SetTop(80);
  d->OpenCalendar();
  EXPECT_EQ(cal->Top(), 0);

  // A click takes the day; a double click also closes the calendar.
  cal->SetDate({3, 12, 2026});
  cal->DayCentre(20, x, y);
  ASSERT_TRUE(SimulateClick(cal, x, y, x, y));
  EXPECT_EQ(Key(date_), Key(BZDATEL{20, 12, 2026}));
  EXPECT_EQ(Key(key_), Key(BZDATEL{20, 12, 2026}));
  EXPECT_EQ(d->Text(), "20.12.26");
  EXPECT_TRUE(cal->Visible());
  cal->DblClick();
  EXPECT_FALSE(cal->Visible());
}

class IntervalTest : public WDateEditTest {
 protected:
  void SetUp() override {
    WDateEditTest::SetUp();
    iv_ = TWDateIntervalEdit::CreateX("IV", form_, form_, "", "");
    iv_->SetDataPointer(fbtDate, 0, &start_, nullptr);
    iv_->RDate()->SetDataPointer(fbtDate, 0, &end_, nullptr);
    // Each part with its label's place, the end part nested as RDate.
    Stream s;
    s.Int(4, 60).Int(5, 20).Int(6, 70).Int(7, 21).Raw({50}).Int(4, 10).Int(5, 23).End();
    s.Raw({71}).Int(4, 260).Int(5, 20).Int(6, 70).Raw({50}).Int(4, 210).Int(5, 23).End().End().End();
    Load(iv_, s);
    form_->ShowRaw();
  }
  TWDateIntervalEdit* iv_ = nullptr;
  BZDATEL start_{}, end_{};
};

TEST_F(IntervalTest, BothPartsKeepStartNotAfterEnd) {
  TWDateEdit* r = iv_->RDate();
  EXPECT_EQ(iv_->Caption(), "начало"_w);
  EXPECT_EQ(r->Caption(), "конец"_w);
  EXPECT_EQ(r->Name(), "IV_RIGHT");
  EXPECT_EQ(r->CalendarButton()->Name(), "IV_RIGHT_FCalBut");
  EXPECT_EQ(r->Calendar()->Name(), "IV_RIGHT_FCal");

  // With both empty either part takes any date.
  r->SetText("05.03.21");
  iv_->SetText("01.03.21");
  EXPECT_EQ(Key(end_), Key(BZDATEL{5, 3, 2021}));
  EXPECT_EQ(Key(start_), Key(BZDATEL{1, 3, 2021}));

  iv_->SetText("10.03.21");
  EXPECT_EQ(Key(start_), Key(BZDATEL{1, 3, 2021}));
  EXPECT_EQ(iv_->RefusalText(), "нельзя ввести 10.03.21 (оно больше 05.03.21)\r\nосталось значение: 01.03.21"_w);
  iv_->SetText("05.03.21");  // equal: taken, the hint goes
  EXPECT_EQ(Key(start_), Key(BZDATEL{5, 3, 2021}));
  EXPECT_EQ(iv_->RefusalText(), "");

  r->SetText("04.03.21");
  EXPECT_EQ(r->RefusalText(), "нельзя ввести 04.03.21 (оно меньше 05.03.21)\r\nосталось значение: 05.03.21"_w);
  r->SetText("  .  .  ");  // no date is earlier than every date
  EXPECT_EQ(r->RefusalText(), "нельзя ввести  (оно меньше 05.03.21)\r\nосталось значение: 05.03.21"_w);
  r->SetText("3x.03.21");
  EXPECT_EQ(r->RefusalText(), "Ошибка ввода\r\nосталось значение: 05.03.21"_w);
  EXPECT_EQ(Key(end_), Key(BZDATEL{5, 3, 2021}));

  // The hint lies under the part; leaving the part hides it and shows the stored date.
  int found = 0;
  for (int i = 0; i < form_->ControlCount(); ++i)
    if (auto* h = dynamic_cast<TWRefusalHint*>(form_->Controls(i)); h && h->Visible()) {
      ++found;
      EXPECT_EQ(h->Left(), r->Left());
      EXPECT_EQ(h->Top(), r->Top() + r->Height());
    }
  EXPECT_EQ(found, 1);
  r->DoExit();
  EXPECT_EQ(r->RefusalText(), "");
  EXPECT_EQ(r->Text(), "05.03.21");

  // Emptying the start is taken; the start's calendar takes a date after the end.
  iv_->SetText("  .  .  ");
  EXPECT_EQ(Key(start_), 0);
  iv_->Calendar()->SetDate({9, 3, 2021});
  iv_->TakeDate(false);
  EXPECT_EQ(Key(start_), Key(BZDATEL{9, 3, 2021}));
  // The end's calendar refuses one before the start, silently.
  r->Calendar()->SetDate({1, 3, 2021});
  r->TakeDate(false);
  EXPECT_EQ(Key(end_), Key(BZDATEL{5, 3, 2021}));
  EXPECT_EQ(r->RefusalText(), "");
}

TEST_F(IntervalTest, TheEndPartsSettingsTravelInsideTheInterval) {
  form_->FixAllSettings();
  EXPECT_TRUE(iv_->Snapshot().size() > 0);
  EXPECT_TRUE(iv_->RDate()->Snapshot().empty());  // an inline part keeps none
  EXPECT_FALSE(form_->AnyNewSettings());
  iv_->RDate()->SetEmptyTextColor(255);
  EXPECT_TRUE(form_->AnyNewSettings());
  for (IWProtocol* c : form_->LCtr())
    if (c->Publishes(TWOp::TransSetts)) c->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ IV<TWDateIntervalEdit>;\r\n"
            "  + RDate<TWDateEdit>;\r\n"
            "    EmptyTextColor=255;\r\n"
            "    \\;\r\n"
            "  \\;\r\n");
}

TEST_F(IntervalTest, TheCalendarButtonFollowsItsEdit) {
  TCButton* b = iv_->CalendarButton();
  EXPECT_EQ(b->Caption(), "C");
  EXPECT_EQ(b->Height(), iv_->Height());
  EXPECT_EQ(b->Left(), iv_->Left() + iv_->Width());
  EXPECT_EQ(b->FZWidth, b->Width());
  iv_->SetLeft(40);
  EXPECT_EQ(b->Left(), 40 + iv_->Width());
  iv_->SetWidth(90);
  EXPECT_EQ(b->Left(), 40 + 70);  // follows at the next layout
  b->SetWidthE(30);
  EXPECT_EQ(iv_->Width(), 90);
  iv_->SetHeight(25);
  b->SetHeight(10);
  b->Perform(WM_WRESCALED, 0, 0);
  EXPECT_EQ(b->Height(), 25);

  // Visible from settings: not taken by a calendar button, taken and saved by a lookup button.
  edtest::Values v;
  TCButton::RegClassQYFRE(v.Module(), true);
  TGButton::RegClassQYFRE(v.Module(), true);
  v.Value(v.Prop("TCBUTTON", "Visible"), 0);
  TQYAVCL c = v.Chain();
  b->ForwSettsIn(&c);
  EXPECT_TRUE(b->Visible());
  auto* g = TGButton::CreateX("G1", iv_, form_, form_);
  EXPECT_EQ(g->PopupMenu()->Name(), "pupMenu");
  g->FPar->PropsFixer()->BegFix();
  g->FixSettingsIn(*form_);
  std::vector<std::uint8_t> snap;
  form_->EndFix(snap);
  edtest::Values w;
  TGButton::RegClassQYFRE(w.Module(), true);
  w.Value(w.Prop("TGBUTTON", "Visible"), 0);
  TQYAVCL gv = w.Chain();
  g->ForwSettsIn(&gv);
  EXPECT_FALSE(g->Visible());
  form_->BegCmp(snap);
  g->TransSettsIn(*form_, *form_, "SelectButton");
  form_->EndCmp();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ SelectButton<TGButton>;\r\n  Visible=F;\r\n  \\;\r\n");

  // A lookup edit's second button scales to the edit's right edge plus the first's width.
  g->AfterLoad();
  g->FAWidth = 17;
  g->SetHeight(5);
  g->Masht(mshLoad);
  EXPECT_EQ(g->Left(), iv_->Left() + iv_->Width() + 17);
  EXPECT_EQ(g->Height(), iv_->Height());

  // A bitmap that names no resource leaves an empty glyph.
  b->SetBitmap("NO_SUCH_BMP");
  EXPECT_TRUE(b->Glyph().Empty());
  b->SetBitmap("../x");
  EXPECT_TRUE(b->Glyph().Empty());
}

// A control that notes the mover frame's messages.
struct Moved : TWinControl {
  using TWinControl::TWinControl;
  std::vector<std::string> got;
  void WndProc(TMessage& m) override {
    if (m.Msg >= 1027 && m.Msg <= 1030) got.push_back(std::to_string(m.Msg) + "=" + std::to_string(m.WParam));
    TWinControl::WndProc(m);
  }
};

TEST_F(WDateEditTest, TheMoverFrameTellsItsControlEveryNewPlaceAndSize) {
  auto* c = new Moved(form_);
  c->SetParent(form_);
  c->SetBounds(50, 50, 100, 40);
  c->SetEnabled(false);
  auto* bevel = new TCBevel(form_, c);
  c->SetEnabled(true);
  bevel->SetParent(form_);
  bevel->SetBounds(50, 50, 100, 40);
  form_->ShowRaw();
  ASSERT_TRUE(SimulateClick(bevel, 10, 10, 15, 13));  // no Ctrl: no drag
  Pump();
  EXPECT_TRUE(c->got.empty());
  bevel->MouseDown(mbLeft, ssCtrl, 10, 10);
  bevel->MouseMove(ssCtrl, 15, 13);
  bevel->MouseUp(mbLeft, ssCtrl, 15, 13);
  bevel->MouseDown(mbLeft, ssCtrl, 95, 35);  // the bottom-right corner sizes both ways
  bevel->MouseMove(ssCtrl, 105, 30);
  bevel->MouseUp(mbLeft, ssCtrl, 105, 30);
  Pump();
  EXPECT_EQ(c->got, (std::vector<std::string>{"1027=55", "1028=53", "1029=110", "1030=35"}));
  delete bevel;
  EXPECT_FALSE(c->Enabled());  // as it was when the frame came
}

TEST_F(IntervalTest, ScaledRowFlowsRightwardsAndRightAnchoredLeftwards) {
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  TWDateEdit* r = iv_->RDate();
  const double kw = 1280.0 / 1920;
  const int g = r->Comment()->FZLeft - (60 + 70 + iv_->CalendarButton()->FZWidth);
  ASSERT_GT(g, 0);
  EXPECT_EQ(r->FLeftMost, iv_->Left() + iv_->Width() + iv_->CalendarButton()->Width() + static_cast<int>(g * kw));
  EXPECT_EQ(r->Comment()->Left(), r->FLeftMost);
  EXPECT_EQ(r->CalendarButton()->Left(), r->Left() + r->Width());

  // Anchored right: the end part's label sets where the start part ends.
  iv_->SetAnchors(akRight | akTop);
  Screen->SetSizeForTest(1024, 768);
  form_->MashtForm(mshDisp);
  EXPECT_GT(r->FRightMost, 0);
  EXPECT_EQ(iv_->Left() + iv_->Width() + iv_->CalendarButton()->Width() + r->FRightMost, r->Comment()->Left());
}

}  // namespace
