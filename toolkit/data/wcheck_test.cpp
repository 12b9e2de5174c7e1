// The bound check box: its table, state changes from the user and from code
// reaching the byte before the click event, read only, its size from the
// caption, the grid link with an empty grid, Esc, and right-anchored scaling.
#include "toolkit/data/wcheck.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "testing/toolkit/data/boundtest.h"

namespace {

using boundtest::Want;

class WCheckBoxTest : public boundtest::GridWindowTest {
 protected:
  TWCheckBox* Box(std::string_view caption = "Активен"_w) {
    return TWCheckBox::CreateX("CHK", form_, form_, caption, "");
  }
};

TEST_F(WCheckBoxTest, PropertyTableAndRegistration) {
  const Want want[] = {
      {2, "Tag", 7, 1},        {3, "AlignWithMargins", 10, 1}, {4, "Left", 7, 1},           {5, "Top", 7, 1},
      {8, "Cursor", 7, 1},     {9, "Hint", 18, 1},             {11, "HelpContext", 7, 1},    {13, "TabStop", 10, 1},
      {15, "Align", 29, 1},    {16, "Alignment", 29, 1},       {17, "AllowGrayed", 10, 1},   {18, "Anchors", 30, 1},
      {19, "BiDiMode", 29, 1}, {20, "Caption", 18, 1},         {22, "Color", 7, 1},          {24, "Ctl3D", 10, 1},
      {25, "DragCursor", 7, 1}, {26, "DragKind", 29, 1},       {27, "DragMode", 29, 1},      {28, "Enabled", 10, 0},
      {29, "Font", 33, 1},     {30, "ParentBiDiMode", 10, 1},  {31, "ParentColor", 10, 1},   {32, "ParentCtl3D", 10, 1},
      {33, "ParentFont", 10, 1}, {34, "ParentShowHint", 10, 1}, {36, "ShowHint", 10, 1},     {38, "TabOrder", 7, 1},
      {39, "Visible", 10, 0},  {41, "ReadOnly", 10, 1},        {42, "Comment", 33, 1},       {44, "IncludeIn", 18, 1},
      {45, "Techno", 10, 1},   {46, "SourceField", 18, 1},     {47, "GridSource", 18, 1},
      {48, "GridSourceField", 18, 1},
  };
  boundtest::CheckTable(TWCheckBox::Table(), std::span<const Want>(want), &TWCheckBox::RegClassQYFRE, "TWCHECKBOX");
}

TEST_F(WCheckBoxTest, EveryStateChangeReachesTheByteBeforeTheClickEvent) {
  TWCheckBox* c = Box();
  form_->ShowRaw();
  std::uint8_t value = 0, key = 0;
  std::vector<int> seen;
  c->OnClick = [&](TControl*) { seen.push_back(value * 10 + key); };
  SimulateClick(c, 5, 5, 5, 5);  // unbound: toggles and clicks
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(seen, std::vector<int>{0});

  c->SetDataPointer(fbtBool, 1, &value, &key);
  c->RegenSelf();
  EXPECT_FALSE(c->Checked());
  SimulateClick(c, 5, 5, 5, 5);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(seen.back(), 11);  // the handler saw the byte and its copy written
  c->SetState(cbGrayed);       // code too
  EXPECT_EQ(value, 2);
  EXPECT_EQ(key, 2);

  seen.clear();
  for (std::uint8_t v : {1, 0, 2}) {
    value = v;
    c->RegenSelf();
    EXPECT_EQ(c->Checked(), v != 0);
  }
  EXPECT_EQ(value, 1);  // a bound 2 comes back as 1
  EXPECT_TRUE(seen.empty());

  c->SetReadOnly(true);
  SimulateClick(c, 5, 5, 5, 5);
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(value, 1);
}

TEST_F(WCheckBoxTest, SizeFollowsTheCaption) {
  TWCheckBox* c = Box("ab");
  const int shortW = c->Width();
  c->SetCaption("a much longer caption");
  EXPECT_EQ(c->Width(), form_->TextWidthF("a much longer caption___", c->Comment()->Font()));
  EXPECT_GT(c->Width(), shortW);
  c->FitCheckBoxSize();
  EXPECT_EQ(c->Width(), 13 + 4 + form_->TextWidthF(" a much longer caption", c->Font()));
  EXPECT_EQ(c->Height(), TextHeightOn(form_->Canvas(), "a much longer caption", c->Font()));
  EXPECT_EQ(c->GetLabLen(), 0);
}

TEST_F(WCheckBoxTest, AGridLinkedBoxIsReadOnlyAndNeverWritesAnOldRecord) {
  BindColumn(nullptr);
  TWCheckBox* c = Box();
  c->SetGridSourceField("grid1.KIND");
  EXPECT_EQ(c->GridObj(), grid_);
  EXPECT_EQ(c->GridSourceField(), "KIND");
  EXPECT_TRUE(c->ReadOnly());
  EXPECT_TRUE(c->ParentColor());
  EXPECT_EQ(c->FEppOfs, 3);

  std::vector<std::uint8_t> rec = {9, 9, 9, 1, 9};
  c->SetEppPointer(rec.data());
  EXPECT_TRUE(c->Checked());
  grid_->NotifyLinked("test");  // the grid has no record
  EXPECT_FALSE(c->Checked());
  EXPECT_EQ(rec[3], 1);  // the uncheck wrote nowhere
  EXPECT_EQ(c->Ffld, nullptr);

  // Without a point the field names a column of the grid named by GridSource.
  TWCheckBox* d = TWCheckBox::CreateX("CHK2", form_, form_, "", "");
  d->SetGridSource("GRID1");
  d->SetGridSourceField("KIND");
  EXPECT_EQ(d->GridObj(), grid_);
  delete d;  // leaves the grid's lists
  grid_->NotifyLinked("test");
  EXPECT_EQ(col_->FXEpp.size(), 1u);
}

TEST_F(WCheckBoxTest, EscClosesTheWindowAfterTheBoxHasSeenIt) { ExpectEscClosesTheWindow(Box()); }

TEST_F(WCheckBoxTest, ARightAnchoredBoxKeepsItsScaledDistanceFromTheRightEdge) {
  TWCheckBox* c = Box("x");
  edtest::Stream s;
  s.Int(4, 500).Int(5, 100).Raw({18, 1, 0x05}).End();  // akLeft, akRight
  form_->FZClientWidth = 600;
  c->LoadProps(s.b.data(), s.High());
  c->ForAnchors();
  const int gap = 600 - 500 - c->Width();
  form_->Fkw = 0.5;
  form_->Fkh = 0.5;
  c->Masht(mshLoad);
  EXPECT_EQ(c->Top(), 50);
  EXPECT_EQ(c->Left(), form_->ClientWidth() - MashtInt(gap, 0.5) - c->Width());
}

}  // namespace
