// Run-time windows: placement and colours from the description, the window
// mode, the label list, nested windows closed in either order, box ownership
// and closing from the window's own key handler.
#include "toolkit/core/wokno.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "foundation/msgbox.h"

namespace {

std::uint64_t Live(const MEMSTAT& m) { return m.BlocksGot - m.BlocksFreed; }

class OknoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    new TApplication();
    SetMesBoxProvider(boxes_);
    forms_ = Live(MemMForm);
    labels_ = Live(MemKLabel);
  }
  void TearDown() override {
    EXPECT_EQ(Live(MemMForm), forms_);
    EXPECT_EQ(Live(MemKLabel), labels_);
    EXPECT_EQ(OknoCount(), 0);
    SetMesBoxProvider(nullptr);
    delete Application;
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  std::uint64_t forms_ = 0, labels_ = 0;
};

TEST_F(OknoTest, OpenPlacesByCellsAndColoursByIndex) {
  OKNO o;
  o.column = 10;
  o.row = 3;
  o.backColor = 4;
  o.textColor = 14;
  OknoOpen(o);
  ASSERT_NE(o.form, nullptr);
  EXPECT_EQ(o.form->mem, &o);
  EXPECT_EQ(o.form->Left(), 80);
  EXPECT_EQ(o.form->Top(), 60);
  EXPECT_EQ(o.form->Color(), ColorOfIndex(4));
  EXPECT_EQ(Application->HintHidePause, 3600000);
  EXPECT_EQ(OknoCount(), 1);
  OknoAddLabel(o, 8, 20, "Первая"_w);
  ASSERT_NE(o.labels, nullptr);
  EXPECT_EQ(o.labels->label->Left(), 8);
  EXPECT_EQ(o.labels->label->Top(), 20);
  EXPECT_TRUE(o.labels->label->AutoSize());
  EXPECT_EQ(o.labels->label->Font().Color(), ColorOfIndex(14));
  EXPECT_EQ(o.labels->label->Parent(), o.form);
  OknoClose(o);
  EXPECT_EQ(o.form, nullptr);
  EXPECT_EQ(o.labels, nullptr);
  EXPECT_EQ(Application->HintHidePause, 3600000);  // stays after the window
}

TEST_F(OknoTest, ModeFollowsTheFlagsThreadWindowFirst) {
  struct Case {
    bool thr, own;
    bool yThr, yNoMod;
  } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, false, true},
               {true, true, true, false}};
  for (const Case& c : cases) {
    OKNO o;
    o.threadWindow = c.thr;
    o.ownButton = c.own;
    OknoOpen(o);
    EXPECT_EQ(o.form->yThr, c.yThr) << c.thr << c.own;
    EXPECT_EQ(o.form->yNoMod, c.yNoMod) << c.thr << c.own;
    OknoClose(o);
  }
}

TEST_F(OknoTest, LabelsAreListedNewestFirstAndFreedOnce) {
  OKNO o;
  OknoOpen(o);
  OknoAddLabel(o, 0, 0, "a");
  OknoAddLabel(o, 0, 20, "b");
  OknoAddLabel(o, 0, 40, "c");
  std::string order;
  for (OKNOLabel* n = o.labels; n; n = n->next) order += n->label->Caption();
  EXPECT_EQ(order, "cba");
  EXPECT_EQ(Live(MemKLabel), labels_ + 3);
  // An object handed to the window record goes with it.
  o.objects[1] = new TQbject();
  OknoClose(o);
  EXPECT_EQ(o.objects[1], nullptr);
}

TEST_F(OknoTest, NestedWindowsCloseInEitherOrder) {
  auto* main = new TForm(nullptr);
  Application->SetMainForm(main);
  for (bool firstGoesFirst : {true, false}) {
    OKNO a, b;
    OknoOpen(a);
    EXPECT_EQ(a.form->WindowOwner(), main);  // the application's main form when none is open
    OknoAddLabel(a, 0, 0, "a");
    a.form->Show();
    OknoOpen(b);
    OknoAddLabel(b, 0, 0, "b");
    b.form->Show();
    EXPECT_EQ(b.form->WindowOwner(), a.form);
    EXPECT_EQ(TMForm::Newest(), b.form);
    EXPECT_EQ(OknoCount(), 2);
    OKNO& first = firstGoesFirst ? a : b;
    OKNO& second = firstGoesFirst ? b : a;
    OknoClose(first);
    // The other window stays open and usable.
    ASSERT_NE(second.form, nullptr);
    EXPECT_TRUE(second.form->Visible());
    OknoAddLabel(second, 0, 20, "more");
    second.form->Hide();
    second.form->Show();
    if (firstGoesFirst) {
      EXPECT_EQ(second.form->WindowOwner(), main);  // its owner went: the main form
    }
    OknoClose(second);
    EXPECT_EQ(TMForm::Newest(), nullptr);
  }
  delete main;
}

TEST_F(OknoTest, ABoxBelongsToTheNewestRunTimeWindow) {
  MessageInform("before", "");
  OKNO a, b;
  OknoOpen(a);
  MessageInform("in a", "");
  OknoOpen(b);
  MessageWarning("in b", "");
  const HWND ha = a.form->Handle(), hb = b.form->Handle();
  OknoClose(b);
  MessageInform("a again", "");
  OknoClose(a);
  MessageInform("after", "");
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(boxes[1].owner, ha);
  EXPECT_EQ(boxes[2].owner, hb);
  EXPECT_EQ(boxes[3].owner, ha);
  EXPECT_EQ(boxes[4].owner, 0u);
}

TEST_F(OknoTest, ClosingFromTheWindowsOwnKeyHandlerIsSafe) {
  OKNO o;
  OknoOpen(o);
  OknoAddLabel(o, 0, 0, "x");
  o.form->OnKeyDown = [&o](TWinControl*, std::uint16_t&, TShiftState) { OknoClose(o); };
  // The modal show asks for the focus first (1543 with 1546), then a key closes the window.
  struct Poster : TForm {
    using TForm::TForm;
    HWND target = 0;
    void WndProc(TMessage& m) override {
      if (m.Msg != 2100) return TForm::WndProc(m);
      EXPECT_TRUE(SimulateKey(target, 'Q'));
      if (auto* f = dynamic_cast<TForm*>(Application->FindControl(target))) f->Close();  // never hang
    }
  } poster(nullptr);
  poster.target = o.form->Handle();
  Application->PostMessage(poster.Handle(), 2100, 0, 0);
  EXPECT_EQ(o.form->ShowModal(), mrCancel);
  EXPECT_EQ(o.form, nullptr);
  EXPECT_EQ(OknoCount(), 0);
}

TEST_F(OknoTest, ClosingIsRefusedOnlyWhenTheWindowSaysSo) {
  OKNO o;
  OknoOpen(o);
  o.form->Show();
  o.form->yCClose = false;
  o.form->Close();
  EXPECT_TRUE(o.form->Visible());
  o.form->yCClose = true;
  o.form->Close();
  EXPECT_FALSE(o.form->Visible());
  OknoClose(o);
}

}  // namespace
