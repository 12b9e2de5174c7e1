// The bound combo box: its table, the sign-in's design stream applied
// exactly, the item's number (255 for none) written before the user's change
// handler, read only, the grid link that only shows, Esc, ComzInGroup and
// scaling with the label's gap.
#include "toolkit/data/wcombo.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "testing/toolkit/data/boundtest.h"

namespace {

using boundtest::Want;

class WComboBoxTest : public boundtest::GridWindowTest {
 protected:
  // Sets no bounds, so a test that depends on the geometry gives its own.
  TWComboBox* Combo(std::string_view name = "CMB") { return TWComboBox::CreateX(name, form_, form_, "Вид"_w, ""); }
};

TEST_F(WComboBoxTest, PropertyTableAndRegistration) {
  // The last number is the saved flag, 0 only for Enabled and Visible.
  const Want want[] = {
      {2, "Tag", 7, 1},           {3, "AlignWithMargins", 10, 1}, {4, "Left", 7, 1},         {5, "Top", 7, 1},
      {6, "Width", 7, 1},         {7, "Height", 7, 1},            {8, "Cursor", 7, 1},       {9, "Hint", 18, 1},
      {11, "HelpContext", 7, 1},  {13, "Align", 29, 1},           {14, "BevelEdges", 30, 1}, {15, "BevelInner", 29, 1},
      {16, "BevelKind", 29, 1},   {17, "BevelOuter", 29, 1},      {18, "Style", 29, 1},      {19, "Anchors", 30, 1},
      {20, "BiDiMode", 29, 1},    {21, "CharCase", 29, 1},        {22, "Color", 7, 1},       {24, "Ctl3D", 10, 1},
      {25, "DragCursor", 7, 1},   {26, "DragKind", 29, 1},        {27, "DragMode", 29, 1},   {28, "DropDownCount", 7, 1},
      {29, "Enabled", 10, 0},     {30, "Font", 33, 1},            {31, "ImeMode", 29, 1},    {32, "ImeName", 18, 1},
      {34, "ItemIndex", 7, 1},    {35, "MaxLength", 7, 1},        {36, "ParentBiDiMode", 10, 1},
      {37, "ParentColor", 10, 1}, {38, "ParentCtl3D", 10, 1},     {39, "ParentFont", 10, 1},
      {40, "ParentShowHint", 10, 1}, {42, "ShowHint", 10, 1},     {43, "Sorted", 10, 1},     {44, "TabOrder", 7, 1},
      {45, "TabStop", 10, 1},     {46, "Text", 18, 1},            {47, "Visible", 10, 0},    {49, "ReadOnly", 10, 1},
      {50, "Comment", 33, 1},     {52, "Caption", 18, 1},         {53, "Techno", 10, 1},     {54, "IncludeIn", 18, 1},
      {55, "SourceField", 18, 1}, {56, "GridSource", 18, 1},      {57, "GridSourceField", 18, 1},
  };
  boundtest::CheckTable(TWComboBox::Table(), std::span<const Want>(want), &TWComboBox::RegClassQYFRE, "TWCOMBOBOX");
}

TEST_F(WComboBoxTest, TheSignInsLoginStreamIsAppliedExactly) {
  // The properties come out of numeric order, 44 before 18 and 6, so the test also shows that
  // values are matched by number. The fonts and the label are nested blocks with numbers of their
  // own: 4 is the box's left at the outer level but the name inside a font.
  edtest::Stream s;
  s.Int(44, 1).Str(52, "Имя регистрации"_w).Byte(18, csDropDown).Int(6, 207).Byte(16, bkFlat).Byte(53, 1);
  s.Int(4, 249).Int(5, 5).Raw({30}).Str(4, "Arial").Int(6, 16).End().Int(7, 30);
  s.Raw({50}).Int(4, 60).Int(5, 8).Raw({24}).Str(4, "Arial").Int(6, 16).Raw({7, 1, 0x01}).End().End();
  // An assertion that stops the test, so that a wrongly built stream is not taken for a loading
  // error.
  ASSERT_EQ(s.b.size(), 91u);
  TWComboBox* c = Combo("CMBLOGIN");
  // The constructor's style, checked before loading so that the csDropDown found later must have
  // come from the stream.
  EXPECT_EQ(c->Style(), csDropDownList);
  c->LoadProps(s.b.data(), s.High());
  EXPECT_EQ(c->TabOrder(), 1);
  EXPECT_EQ(c->Caption(), "Имя регистрации"_w);
  EXPECT_EQ(c->Style(), csDropDown);
  EXPECT_EQ(c->BevelKind, bkFlat);
  EXPECT_TRUE(c->FTechno);
  EXPECT_EQ(c->Left(), 249);
  EXPECT_EQ(c->Top(), 5);
  EXPECT_EQ(c->Width(), 207);
  EXPECT_EQ(c->Height(), 30);
  EXPECT_EQ(c->Font().Name(), "Arial");
  EXPECT_EQ(c->Font().Size(), 16);
  EXPECT_EQ(c->FMPrp.foz, 16);
  TWLabel* l = c->Comment();
  EXPECT_EQ(l->Left(), 60);
  EXPECT_EQ(l->Top(), 8);
  EXPECT_EQ(l->Font().Size(), 16);
  EXPECT_EQ(l->Font().Style(), fsBold);
  EXPECT_EQ(l->Width(), form_->TextWidthF("Имя регистрации"_w, l->Font()));  // fitted at the stream's end
  // The loaded bounds are also kept as the design geometry, from which Masht takes the label's
  // gap.
  EXPECT_EQ((std::vector<int>{c->FZLeft, c->FZTop, c->FZWidth, c->FZHeight}),
            (std::vector<int>{249, 5, 207, 30}));
}

TEST_F(WComboBoxTest, TheItemsNumberReachesTheByteBeforeTheUsersHandler) {
  boundtest::Enum e(3);
  TWComboBox* c = Combo();
  // The byte starts at 1, so the second item must be chosen as soon as the box is bound.
  std::uint8_t value = 1, key = 0;
  c->SetDataPointer(&value, &key, &e);
  EXPECT_EQ(c->ItemIndex(), 1);  // FillItems ends with RegenSelf
  EXPECT_EQ(c->Text(), "v1");
  std::vector<int> seen;
  // Both bytes go into one number: 2002 means value and key were each 2 when the handler ran,
  // where the old pair would give 1000. The single entry also shows that it ran once.
  c->OnChange = [&](TControl*) { seen.push_back(value * 1000 + key); };
  c->ChosenByUser(2);
  EXPECT_EQ(seen, std::vector<int>{2002});
  // The list style takes no free text, so the style is changed before typing.
  c->SetStyle(csDropDown);
  c->SetText("typed");  // no item chosen
  // No item matches the text, so the index of -1 is stored as 255 in both bytes.
  EXPECT_EQ(value, 255);
  EXPECT_EQ(key, 255);

  // The byte is changed behind the box's back, and RegenSelf has to show it without raising a
  // click or a change.
  value = 0;
  seen.clear();
  int clicks = 0;
  c->OnClick = [&](TControl*) { ++clicks; };
  c->RegenSelf();
  EXPECT_EQ(c->Text(), "v0");
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(seen.empty());

  c->SetReadOnly(true);
  EXPECT_FALSE(c->Enabled());
  // Read only disables the box alone, not its label.
  EXPECT_TRUE(c->Comment()->Enabled());
  c->SetReadOnly(false);
  EXPECT_TRUE(c->Enabled());
}

TEST_F(WComboBoxTest, AGridLinkedBoxOnlyShowsTheGridsField) {
  boundtest::Enum e(3);
  BindColumn(&e);
  TWComboBox* c = Combo();
  c->SetGridSourceField("GRID1.KIND");
  EXPECT_EQ(c->Style(), csSimple);
  EXPECT_TRUE(c->ParentColor());
  // The link blocks writing without going through SetReadOnly, so the box is not disabled.
  EXPECT_TRUE(c->Enabled());
  // The field is byte 3 of the record.
  std::vector<std::uint8_t> rec = {0, 0, 0, 1, 0};
  c->SetEppPointer(rec.data());
  EXPECT_EQ(c->Text(), "v1");
  c->ChosenByUser(2);  // the user's choice does not reach the grid's frame
  EXPECT_EQ(rec[3], 1);
  // The same enumeration again must leave three items, not six.
  col_->SetHndEnum(&e);
  EXPECT_EQ(c->Items().size(), 3u);
  // No record now: the text is emptied and the address dropped, unlike the check-list box, whose
  // last checks stay.
  grid_->NotifyLinked("test");
  EXPECT_EQ(c->Text(), "");
  EXPECT_EQ(c->Ffld, nullptr);
}

TEST_F(WComboBoxTest, EscClosesTheWindowAfterTheBoxHasSeenIt) { ExpectEscClosesTheWindow(Combo()); }

TEST_F(WComboBoxTest, TheLabelKeepsItsGapInGroupsAndScaling) {
  TWComboBox* c = Combo();
  c->SetBounds(120, 40, 100, 25);
  c->ComzInGroup(4, true);
  const int textH = TextHeightOn(form_->Canvas(), c->Caption(), c->Comment()->Font());
  // The label's right edge lies 4 pixels left of the box, and its text is centred on the box's
  // height of 25.
  EXPECT_EQ(c->Comment()->Left(), 120 - c->LabLen() - 4);
  EXPECT_EQ(c->Comment()->Top(), 40 + (25 - textH) / 2);

  edtest::Stream s;
  // The label's room (from 60 to the gap) is left for it at half the size.
  s.Int(4, 200).Int(5, 40).Int(6, 200).Int(7, 21).Raw({50}).Int(4, 60).Int(5, 43).End().End();
  TWComboBox* d = Combo("D");
  d->LoadProps(s.b.data(), s.High());
  // The label's right edge is its design left of 60 plus its width, so this is the design distance
  // to the box at 200.
  const int gap = 200 - 60 - d->Comment()->FZWidth;
  // Half scale both ways: left and width go from 200 to 100.
  form_->Fkw = 0.5;
  form_->Fkh = 0.5;
  d->Masht(mshLoad);
  EXPECT_EQ(d->Left(), 100);
  EXPECT_EQ(d->Width(), 100);
  // The gap is halved as a whole and measured back from the box's new left edge, using the label's
  // width after scaling, so rounding in the label's width does not change the gap.
  EXPECT_EQ(d->Comment()->Left(), 100 - MashtInt(gap, 0.5) - d->Comment()->Width());
}

}  // namespace
