// The bound check-list box: its table, the set's bits shown and rewritten
// before the user's check event, read-only undo, no read or write past the
// set's bytes, items added once per enumeration the grid sends, the label
// above the box and the layout editor's corner sizing.
#include "toolkit/data/wchklist.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/cp1251.h"
#include "testing/toolkit/data/boundtest.h"

namespace {

using boundtest::Want;

// The base fixture supplies the form, the grid and the column that the tests use as form_, grid_
// and col_.
class WCheckListBoxTest : public boundtest::GridWindowTest {
 protected:
  TWCheckListBox* Box(std::string_view name = "DAYS") {
    auto* b = TWCheckListBox::CreateX(name, form_, form_, "Дни"_w, "");
    // Fixed bounds, from which the label and drag tests work out their expected numbers.
    b->SetBounds(100, 40, 150, 200);
    return b;
  }
  // The user toggles item i with the space bar.
  static void UserToggles(TWCheckListBox* b, int i) {
    // The space bar acts on the selected item, so the index is set first. Going through KeyPress
    // runs ClickCheck as a user's toggle does; setting the check directly would not test the write
    // to the set.
    b->SetItemIndex(i);
    char ch = ' ';
    b->KeyPress(ch);
  }
  static std::vector<int> CheckedItems(const TWCheckListBox* b) {
    std::vector<int> out;
    for (int i = 0; i < b->Count(); ++i)
      if (b->Checked(i)) out.push_back(i);
    return out;
  }
};

TEST_F(WCheckListBoxTest, PropertyTableAndRegistration) {
  // The last number in each row is the saved flag, 0 only for Enabled and Visible.
  const Want want[] = {
      {2, "Tag", 7, 1},          {3, "AlignWithMargins", 10, 1}, {4, "Left", 7, 1},          {5, "Top", 7, 1},
      {6, "Width", 7, 1},        {7, "Height", 7, 1},            {8, "Cursor", 7, 1},        {9, "Hint", 18, 1},
      {11, "HelpContext", 7, 1}, {13, "TabStop", 10, 1},         {14, "Align", 29, 1},       {15, "AllowGrayed", 10, 1},
      {16, "Anchors", 30, 1},    {17, "BevelEdges", 30, 1},      {18, "BevelInner", 29, 1},  {19, "BevelOuter", 29, 1},
      {20, "BevelKind", 29, 1},  {21, "BevelWidth", 7, 1},       {22, "BiDiMode", 29, 1},    {23, "BorderStyle", 29, 1},
      {24, "Color", 7, 1},       {25, "Columns", 7, 1},          {27, "Ctl3D", 10, 1},       {28, "DragCursor", 7, 1},
      {29, "DragKind", 29, 1},   {30, "DragMode", 29, 1},        {31, "Enabled", 10, 0},     {32, "Flat", 10, 1},
      {33, "Font", 33, 1},       {34, "ImeMode", 29, 1},         {35, "ImeName", 18, 1},     {36, "IntegralHeight", 10, 1},
      {39, "ParentBiDiMode", 10, 1}, {40, "ParentColor", 10, 1}, {41, "ParentCtl3D", 10, 1}, {42, "ParentFont", 10, 1},
      {43, "ParentShowHint", 10, 1}, {45, "ShowHint", 10, 1},    {46, "Sorted", 10, 1},      {47, "Style", 29, 1},
      {48, "TabOrder", 7, 1},    {49, "TabWidth", 7, 1},         {50, "Visible", 10, 0},     {51, "ReadOnly", 10, 1},
      {52, "Comment", 33, 1},    {54, "Caption", 18, 1},         {55, "Techno", 10, 1},      {56, "IncludeIn", 18, 1},
      {57, "SourceField", 18, 1}, {58, "GridSource", 18, 1},     {59, "GridSourceField", 18, 1},
  };
  boundtest::CheckTable(TWCheckListBox::Table(), std::span<const Want>(want), &TWCheckListBox::RegClassQYFRE,
                        "TWCHECKLISTBOX");
}

TEST_F(WCheckListBoxTest, TheSetsBitsAreTheChecks) {
  boundtest::Enum e(10);
  TWCheckListBox* b = Box();
  // 0x05 is bits 0 and 2 of byte 0, and 0x02 is bit 1 of byte 1, so values 0, 2 and 9 are checked.
  std::uint8_t set[2] = {0x05, 0x02}, key[2] = {0, 0};
  b->SetDataPointer(2, set, key, &e);
  EXPECT_EQ(CheckedItems(b), (std::vector<int>{0, 2, 9}));
  std::vector<int> seen;
  // Set and key go into one number, the set's byte above the key's, so 0x0D0D shows that both were
  // written before the event ran.
  b->OnClickCheck = [&](TControl*) { seen.push_back(set[0] << 8 | key[0]); };
  UserToggles(b, 3);
  // Checking value 3 adds 0x08 to 0x05.
  EXPECT_EQ(set[0], 0x0D);
  EXPECT_EQ(set[1], 0x02);
  // The key copy started at zero and now holds the whole set, not just the toggled bit.
  EXPECT_EQ(key[0], 0x0D);
  EXPECT_EQ(key[1], 0x02);
  EXPECT_EQ(seen, std::vector<int>{0x0D0D});

  b->SetReadOnly(true);
  UserToggles(b, 4);
  EXPECT_EQ(CheckedItems(b), (std::vector<int>{0, 2, 3, 9}));  // undone
  EXPECT_EQ(set[0], 0x0D);
  EXPECT_EQ(seen.size(), 2u);  // the event still runs

  // FillItems appends, so 10 items become 20, and the checks are shown on the first 10 only.
  b->SetDataPointer(2, set, nullptr, &e);  // twice: each caption twice
  EXPECT_EQ(b->Count(), 20);
  EXPECT_EQ(CheckedItems(b), (std::vector<int>{0, 2, 3, 9}));
}

TEST_F(WCheckListBoxTest, NothingPastTheSetsBytesIsReadOrWritten) {
  // Twenty values need three bytes, but the set has two, so values 16 to 19 have no bit.
  boundtest::Enum e(20);
  TWCheckListBox* b = Box();
  auto set = std::make_unique<std::uint8_t[]>(2);  // the sanitizer sees a byte past it
  set[0] = 0xFF;
  set[1] = 0xFF;
  b->SetDataPointer(2, set.get(), nullptr, &e);
  EXPECT_EQ(b->Count(), 20);
  EXPECT_TRUE(b->Checked(15));
  EXPECT_FALSE(b->Checked(16));
  // Item 18 has no bit to write, so the set stays 0xFF, 0xFF; unchecking item 0 then turns the
  // first byte into 0xFE.
  UserToggles(b, 18);
  UserToggles(b, 0);
  EXPECT_EQ(set[0], 0xFE);
  EXPECT_EQ(set[1], 0xFF);
}

TEST_F(WCheckListBoxTest, AGridLinkedBoxAddsTheItemsOnceAndKeepsItsChecks) {
  boundtest::Enum e(3);
  // The column has its enumeration before the box is linked, so the link alone brings the three
  // items.
  BindColumn(&e);
  TWCheckListBox* b = Box();
  b->SetGridSourceField("GRID1.KIND");
  EXPECT_TRUE(b->ReadOnly());
  EXPECT_TRUE(b->ParentColor());
  EXPECT_EQ(b->Count(), 3);
  // The same address again must not append: a second fill would give 6 items.
  col_->SetHndEnum(&e);
  EXPECT_EQ(b->Count(), 3);
  // The field lies at byte 3 of the record; 0x06 is bits 1 and 2.
  std::vector<std::uint8_t> rec = {0, 0, 0, 0x06, 0};
  b->SetEppPointer(rec.data());
  EXPECT_EQ(CheckedItems(b), (std::vector<int>{1, 2}));
  // The box now has no record: its address is gone, and RegenSelf without one leaves the checks as
  // they were.
  grid_->NotifyLinked("test");
  EXPECT_EQ(CheckedItems(b), (std::vector<int>{1, 2}));
  EXPECT_EQ(b->Ffld, nullptr);
  UserToggles(b, 0);  // read only, and no address
  EXPECT_EQ(rec[3], 0x06);
}

TEST_F(WCheckListBoxTest, TheLabelStandsAboveTheBoxInGroups) {
  TWCheckListBox* b = Box();
  b->ComzInGroup(4, true);
  // 40, 100 and 150 are the top, left and width given in Box().
  EXPECT_EQ(b->Comment()->Top(), 40 - b->GetLabHeight() - 4);
  EXPECT_EQ(b->Comment()->Left(), 100 + (150 - b->GetLabLen()) / 2);
}

TEST_F(WCheckListBoxTest, CtrlDragNearTheCornerSizesBothWaysInTheLayoutEditor) {
  TWCheckListBox* b = Box();
  form_->FyEdit = true;
  // Within 32 pixels of both edges, since 140 >= 118 and 190 >= 168. The drag of 20 and 30 pixels
  // then makes 150 by 200 into 170 by 230, and the left edge stays at 100.
  b->MouseDown(mbLeft, ssCtrl, 140, 190);
  b->MouseMove(ssCtrl, 160, 220);
  b->MouseUp(mbLeft, ssCtrl, 160, 220);
  EXPECT_EQ(b->Width(), 170);
  EXPECT_EQ(b->Height(), 230);
  EXPECT_EQ(b->Left(), 100);
  // Far from both edges, so this press moves the box: 5 pixels right and 10 down from (100, 40).
  b->MouseDown(mbLeft, ssCtrl, 10, 10);
  b->MouseMove(ssCtrl, 15, 20);
  EXPECT_EQ(b->Left(), 105);
  EXPECT_EQ(b->Top(), 50);
}

}  // namespace
