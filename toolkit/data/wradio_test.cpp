// The bound radio group: its table, the byte written before the user's click
// handler, read only, RegenSelf without the handler, buttons added once per
// enumeration the grid sends, the last choice kept when the grid empties,
// and scaling without a recorded design size.
#include "toolkit/data/wradio.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "testing/toolkit/data/boundtest.h"

namespace {

using boundtest::Want;

class WRadioGroupTest : public boundtest::GridWindowTest {
 protected:
  TWRadioGroup* Group() {
    auto* g = TWRadioGroup::CreateX("KIND", form_, form_, "Вид"_w, "");
    g->SetBounds(100, 10, 150, 90);
    return g;
  }
  static void Choose(TWRadioGroup* g, int i) {
    const TRect r = g->ItemRect(i);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    SimulateClick(g, x, y, x, y);
  }
};

TEST_F(WRadioGroupTest, PropertyTableAndRegistration) {
  const Want want[] = {
      {2, "Tag", 7, 1},          {3, "AlignWithMargins", 10, 1}, {4, "Left", 7, 1},          {5, "Top", 7, 1},
      {6, "Width", 7, 1},        {7, "Height", 7, 1},            {8, "Cursor", 7, 1},        {9, "Hint", 18, 1},
      {11, "HelpContext", 7, 1}, {13, "Align", 29, 1},           {14, "Anchors", 30, 1},     {15, "BiDiMode", 29, 1},
      {16, "Caption", 18, 1},    {17, "Color", 7, 1},            {18, "Columns", 7, 1},      {19, "Ctl3D", 10, 1},
      {20, "DragCursor", 7, 1},  {21, "DragKind", 29, 1},        {22, "DragMode", 29, 1},    {23, "Enabled", 10, 0},
      {24, "Font", 33, 1},       {28, "ParentBiDiMode", 10, 1},  {29, "ParentColor", 10, 1}, {30, "ParentCtl3D", 10, 1},
      {31, "ParentFont", 10, 1}, {32, "ParentShowHint", 10, 1},  {34, "ShowHint", 10, 1},    {35, "TabOrder", 7, 1},
      {36, "TabStop", 10, 1},    {37, "Visible", 10, 0},         {38, "Comment", 33, 1},     {40, "ReadOnly", 10, 1},
      {41, "Techno", 10, 1},     {42, "IncludeIn", 18, 1},       {43, "SourceField", 18, 1}, {44, "GridSource", 18, 1},
      {45, "GridSourceField", 18, 1},
  };
  boundtest::CheckTable(TWRadioGroup::Table(), std::span<const Want>(want), &TWRadioGroup::RegClassQYFRE,
                        "TWRADIOGROUP");
}

TEST_F(WRadioGroupTest, TheChoiceReachesTheByteBeforeTheUsersHandler) {
  boundtest::Enum e(3);
  TWRadioGroup* g = Group();
  form_->ShowRaw();
  std::uint8_t value = 1, key = 0;
  g->SetDataPointer(&value, &key, &e);
  EXPECT_EQ(g->Items(), (std::vector<std::string>{"v0", "v1", "v2"}));
  EXPECT_EQ(g->ItemIndex(), -1);  // binding alone shows nothing
  std::vector<int> seen;
  g->SetOnClick([&](TControl* s) {
    EXPECT_EQ(s, g);
    seen.push_back(value * 10 + key);
  });
  g->RegenSelf();
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_TRUE(seen.empty());  // RegenSelf calls no handler
  Choose(g, 2);
  EXPECT_EQ(seen, std::vector<int>{22});

  g->SetReadOnly(true);
  Choose(g, 0);
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(seen.size(), 1u);

  // Binding twice lists the captions twice.
  g->SetDataPointer(&value, nullptr, &e);
  EXPECT_EQ(g->Items().size(), 6u);
}

TEST_F(WRadioGroupTest, AGridLinkedGroupAddsTheButtonsOnceAndKeepsItsLastChoice) {
  boundtest::Enum e(3), other(2);
  BindColumn(&e);
  TWRadioGroup* g = Group();
  g->SetGridSourceField("Grid1.kind");
  EXPECT_TRUE(g->ReadOnly());
  EXPECT_TRUE(g->ParentColor());
  EXPECT_EQ(g->Items().size(), 3u);
  col_->SetField(nullptr);
  col_->SetHndEnum(&e);  // the grid sends the same enumeration again
  col_->SetField(&kind_);
  EXPECT_EQ(g->Items().size(), 3u);

  std::vector<std::uint8_t> rec = {0, 0, 0, 2, 0};
  g->SetEppPointer(rec.data());
  EXPECT_EQ(g->ItemIndex(), 2);
  grid_->NotifyLinked("test");  // no record
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(g->Ffld, nullptr);

  col_->SetHndEnum(&other);  // another enumeration replaces the buttons
  EXPECT_EQ(g->Items(), (std::vector<std::string>{"v0", "v1"}));

  // A field the grid has no column for: read only, never fed.
  TWRadioGroup* h = TWRadioGroup::CreateX("H", form_, form_, "", "");
  h->SetGridSourceField("GRID1.NONE");
  EXPECT_TRUE(h->ReadOnly());
  EXPECT_TRUE(h->Items().empty());
  // No grid of that name: unlinked, the field still kept.
  TWRadioGroup* k = TWRadioGroup::CreateX("K", form_, form_, "", "");
  k->SetGridSourceField("NOGRID.KIND");
  EXPECT_FALSE(k->ReadOnly());
  EXPECT_EQ(k->GridSourceField(), "KIND");
}

TEST_F(WRadioGroupTest, ScalingTakesTheCurrentSizeWhenNoDesignSizeWasRecorded) {
  TWRadioGroup* g = Group();  // placed outside a stream: nothing recorded
  g->FZLeft = 100;
  g->FZTop = 10;
  form_->Fkw = 0.5;
  form_->Fkh = 2;
  g->Masht(mshLoad);
  EXPECT_EQ(g->Left(), 50);
  EXPECT_EQ(g->Top(), 20);
  EXPECT_EQ(g->Width(), 75);
  EXPECT_EQ(g->Height(), 180);
}

TEST_F(WRadioGroupTest, TheLabelStaysWhileAStreamIsReadAndFollowsAfterwards) {
  TWRadioGroup* g = Group();
  edtest::Stream s;
  s.Int(4, 200).Int(5, 30).Raw({38}).Int(4, 10).Int(5, 33).End().End();
  g->LoadProps(s.b.data(), s.High());
  EXPECT_EQ(g->FZLeft, 200);
  EXPECT_EQ(g->Comment()->Left(), 10);
  g->SetLeft(210);
  g->SetTop(40);
  EXPECT_EQ(g->Comment()->Left(), 20);
  EXPECT_EQ(g->Comment()->Top(), 43);
  g->SetAnchors(akLeft | akTop | akRight | akBottom);
  EXPECT_EQ(g->Comment()->Anchors(), akLeft | akTop);
  g->PopAnchors();
  EXPECT_EQ(g->Comment()->Anchors(), akLeft | akTop | akRight | akBottom);
}

}  // namespace
