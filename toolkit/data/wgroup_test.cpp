// The layout editor over the data controls: a grid's frame is the box of its
// marks and is never selected itself, and an edit's caption label takes the
// group's label font while keeping its distance from the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/cp1251.h"
#include "toolkit/core/wgructrl.h"
#include "toolkit/core/wlabel.h"
#include "testing/toolkit/data/edtest.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"

namespace {

class GroupTest : public edtest::WindowTest {
 protected:
  void TearDown() override {
    SetFontDialogFace(nullptr);
    WindowTest::TearDown();
  }
  bool IsSelected(const TControl* c) const {
    const std::vector<TControl*> s = form_->FGruCtrl->Selected();
    return std::find(s.begin(), s.end(), c) != s.end();
  }
};

TEST_F(GroupTest, GridFramesAreMarkedButNotSelectedAndLabelsKeepTheirGap) {
  TWEdit* e = TWEdit::CreateX("EdtName", form_, form_, "Имя покупателя"_w, "");
  e->SetBounds(250, 20, 120, 24);
  TWGrid* g = TWGrid::CreateX("GrdBuyers", form_, form_, "", "");
  g->SetBounds(40, 120, 300, 150);
  form_->ShowRaw();
  ASSERT_NE(g->Ram(), nullptr);
  ASSERT_NE(e->Comment(), nullptr);

  StartEditing(*form_);
  form_->FGruCtrl->SetPar(form_, &form_->Canvas());
  form_->FGruCtrl->SelectRect(0, 0, 599, 399);
  EXPECT_TRUE(IsSelected(e));
  EXPECT_TRUE(IsSelected(g));
  EXPECT_FALSE(IsSelected(g->Ram()));
  EXPECT_FALSE(IsSelected(e->Comment()));

  const int gap = e->Left() - e->Comment()->Left() - e->LabLen();
  SetFontDialogFace([](TFont& f, TWinControl*) {
    f.SetSize(20);
    return true;
  });
  Application->SendMessage(form_->Handle(), WM_WEDITFIRST + 12, 0, 0);  // the caption labels' font
  EXPECT_EQ(e->Comment()->Font().Size(), 20);
  EXPECT_NE(e->Font().Size(), 20);
  EXPECT_EQ(e->Left() - e->Comment()->Left() - e->LabLen(), gap);
  EndEditing(*form_);
}

TEST_F(GroupTest, CtrlDragMovesTheGridWithItsLabelOrSizesItNearItsEdges) {
  TWGrid* g = TWGrid::CreateX("GrdBuyers", form_, form_, "Покупатели"_w, "");
  g->SetBounds(140, 120, 300, 150);
  form_->ShowRaw();
  TLabel* lab = g->Lab();
  ASSERT_NE(lab, nullptr);
  const struct {
    bool editing;
    TShiftState shift;
    int x, y, x2, y2;
    int dl, dt, dw, dh;
  } drags[] = {
      {true, ssCtrl, 50, 50, 70, 40, 20, -10, 0, 0},     // moves
      {true, ssCtrl, 290, 50, 310, 60, 0, 0, 20, 0},     // the right edge: wider
      {true, ssCtrl, 50, 140, 40, 170, 0, 0, 0, 30},     // the bottom edge: higher
      {true, ssCtrl, 295, 145, 285, 155, 0, 0, -10, 10}, // the corner: both
      {true, 0, 50, 50, 70, 40, 0, 0, 0, 0},             // without Ctrl: the grid's own handling
      {false, ssCtrl, 50, 50, 70, 40, 0, 0, 0, 0},       // not editing
  };
  for (const auto& d : drags) {
    g->SetBounds(140, 120, 300, 150);
    if (d.editing) StartEditing(*form_);
    const int l = g->Left(), t = g->Top(), w = g->Width(), h = g->Height(), ll = lab->Left(), lt = lab->Top();
    g->MouseDown(mbLeft, d.shift, d.x, d.y);
    g->MouseMove(d.shift, d.x2, d.y2);
    g->MouseUp(mbLeft, d.shift, d.x2, d.y2);
    EXPECT_EQ(g->Left() - l, d.dl) << d.x << "," << d.y;
    EXPECT_EQ(g->Top() - t, d.dt) << d.x << "," << d.y;
    EXPECT_EQ(g->Width() - w, d.dw) << d.x << "," << d.y;
    EXPECT_EQ(g->Height() - h, d.dh) << d.x << "," << d.y;
    EXPECT_EQ(lab->Left() - ll, d.dl);
    EXPECT_EQ(lab->Top() - lt, d.dt);
    // The frame stays around the grid.
    EXPECT_EQ(g->Ram()->Left(), g->Left() - 1);
    EXPECT_EQ(g->Ram()->Top(), g->Top() - 1);
    if (d.editing) EndEditing(*form_);
  }
}

}  // namespace
