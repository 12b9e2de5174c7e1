// The layout editor over the data controls: a grid's frame is the box of its
// marks and is never selected itself, and an edit's caption label takes the
// group's label font while keeping its distance from the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/cp1251.h"
#include "toolkit/core/wgructrl.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/data/edtest.h"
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

}  // namespace
