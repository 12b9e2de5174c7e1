// The memo: its table, the label that always follows, Esc and the key hook,
// and its text loaded from and saved to a memo field of a real turvsqld by
// key: nothing written after a failed load or over an unchanged text, a
// refused write reported.
#include "toolkit/data/wmemo.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "localdata/ubina.h"
#include "platform/vcl/face.h"
#include "server/catalog.h"
#include "testing/toolkit/core/wformdbtest.h"
#include "testing/toolkit/data/boundtest.h"

namespace {

using boundtest::Want;

// Tests the memo in two settings. WMemoTest drives it on a plain window with streams, simulated
// keys and scaling, while WMemoNyr runs it against a table GOODS of three rows. In the second,
// Memo() sets the connection and then the source, which loads the text, and Stored() reads the
// same row through a memo of another window. A save is therefore judged by what the server holds,
// and not by the memo that wrote it.
class WMemoTest : public edtest::WindowTest {
 protected:
  TWMemo* Memo() { return TWMemo::CreateX("NOTE", form_, form_, "Примечание"_w, ""); }
};

TEST_F(WMemoTest, PropertyTableAndRegistration) {
  // The last number tells whether the property is saved; it is 0 at Enabled and Visible alone.
  const Want want[] = {
      {2, "Tag", 7, 1},          {3, "AlignWithMargins", 10, 1}, {4, "Left", 7, 1},           {5, "Top", 7, 1},
      {6, "Width", 7, 1},        {7, "Height", 7, 1},            {8, "Cursor", 7, 1},         {9, "Hint", 18, 1},
      {11, "HelpContext", 7, 1}, {13, "TabStop", 10, 1},         {14, "Align", 29, 1},        {15, "Alignment", 29, 1},
      {16, "Anchors", 30, 1},    {17, "BevelEdges", 30, 1},      {18, "BevelInner", 29, 1},   {19, "BevelKind", 29, 1},
      {20, "BevelOuter", 29, 1}, {21, "BiDiMode", 29, 1},        {22, "BorderStyle", 29, 1},  {23, "Color", 7, 1},
      {25, "Ctl3D", 10, 1},      {26, "DragCursor", 7, 1},       {27, "DragKind", 29, 1},     {28, "DragMode", 29, 1},
      {29, "Enabled", 10, 0},    {30, "Font", 33, 1},            {31, "HideSelection", 10, 1}, {32, "ImeMode", 29, 1},
      {33, "ImeName", 18, 1},    {35, "MaxLength", 7, 1},        {36, "OEMConvert", 10, 1},   {37, "ParentBiDiMode", 10, 1},
      {38, "ParentColor", 10, 1}, {39, "ParentCtl3D", 10, 1},    {40, "ParentFont", 10, 1},   {41, "ParentShowHint", 10, 1},
      {43, "ReadOnly", 10, 1},   {44, "ScrollBars", 29, 1},      {45, "ShowHint", 10, 1},     {46, "TabOrder", 7, 1},
      {47, "Visible", 10, 0},    {48, "WantReturns", 10, 1},     {49, "WantTabs", 10, 1},     {50, "WordWrap", 10, 1},
      {52, "Comment", 33, 1},    {53, "Caption", 18, 1},         {54, "Techno", 10, 1},       {55, "IncludeIn", 18, 1},
  };
  boundtest::CheckTable(TWMemo::Table(), std::span<const Want>(want), &TWMemo::RegClassQYFRE, "TWMEMO");
}

TEST_F(WMemoTest, TheLabelFollowsEvenWhileAStreamIsRead) {
  // Created without a caption, so that the first SetCaption below is the one that places the
  // label.
  TWMemo* m = TWMemo::CreateX("NOTE", form_, form_, "", "");
  m->SetLeft(200);
  m->SetCaption("Текст"_w);
  EXPECT_EQ(m->Comment()->Left(), 200 - m->LabLen() - 5);
  m->SetCaption("Другой текст"_w);  // a second caption does not move it
  // Measured with the first caption, since the label keeps the place it got then, although its
  // text is now longer.
  EXPECT_EQ(m->Comment()->Left(), 200 - form_->TextWidthF("Текст"_w, m->Comment()->Font()) - 5);

  const int labLeft = m->Comment()->Left();
  edtest::Stream s;
  // Left comes twice, to show that the design value is taken from the first and the place from the
  // last.
  s.Int(4, 230).Int(4, 240).End();
  m->LoadProps(s.b.data(), s.High());
  EXPECT_EQ(m->FZLeft, 230);  // the first Left under a stream is the design value
  // The memo went from 200 to 230 and then to 240, and the label followed both steps: 30 + 10 =
  // 40.
  EXPECT_EQ(m->Comment()->Left(), labLeft + 40);
  m->SetAnchors(akLeft | akTop | akRight | akBottom);
  // The right and bottom anchors are not passed on to the label.
  EXPECT_EQ(m->Comment()->Anchors(), akLeft | akTop);
}

TEST_F(WMemoTest, TheHookHearsEveryKeyAndEscClosesWithoutTyping) {
  TWMemo* m = Memo();
  form_->ShowRaw();
  ASSERT_TRUE(m->SetFocus());
  std::vector<std::int32_t> codes;
  m->FOnKeyb = [&codes](TWinControl*, std::int32_t& code) {
    codes.push_back(code);
    code = 0;  // the key still reaches the memo
  };
  SimulateKey(m->Handle(), 'A');
  SimulateKey(m->Handle(), VK_RETURN);
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[1], 13);
  // The letter and the line break arrive although the hook set each code to 0.
  EXPECT_EQ(m->Text(), "a\r\n");
  SimulateKey(m->Handle(), VK_ESCAPE);
  EXPECT_EQ(m->Text(), "a\r\n");
  // Set up before Pump, because Esc only posts the closing message and the window goes away while
  // messages are handled.
  const TGuarded<TWForm> alive(form_);
  Pump();
  EXPECT_FALSE(alive);
  // The window is already destroyed, so the fixture must not keep a pointer to it.
  form_ = nullptr;
}

// A character 1251 lacks, typed into the memo: the memo shows at once what it holds.
TEST_F(WMemoTest, TypedCharacterThat1251LacksShowsAsItsLookAlike) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TWMemo* m = Memo();
  ASSERT_TRUE(SimulateTyping(m->Handle(), "≈"));
  EXPECT_EQ(m->Text(), "~");
  EXPECT_EQ(FaceText(m->Face()), "~");
  // The replacement of the character is reported in exactly one box.
  EXPECT_EQ(boxes->Boxes().size(), 1u);
  // Detached by hand, because this fixture has no TearDown of its own.
  SetMesBoxProvider(nullptr);
}

TEST_F(WMemoTest, ScalingKeepsTheLabelsGapWhenThereIsOne) {
  TWMemo* m = Memo();
  // Number 52 opens the label's nested properties, which end with their own End; the numbers after
  // it belong to the memo.
  edtest::Stream s;
  // The label's design place first: the memo's moves carry the label along.
  s.Raw({52}).Int(4, 300).Int(5, 40).End().Int(4, 400).Int(5, 40).Int(6, 300).Int(7, 100).End();
  m->LoadProps(s.b.data(), s.High());
  ASSERT_EQ(m->Comment()->FZLeft, 300);
  const int gap = 400 - (m->Comment()->Width() + 300);
  // Without a gap in the design there would be nothing to keep, and the last check would prove
  // nothing.
  ASSERT_GT(gap, 0);
  form_->Fkw = 0.5;
  form_->Fkh = 0.5;
  m->Masht(mshLoad);
  // Each value is half of the design place 400, 40, 300, 100.
  EXPECT_EQ((std::vector<int>{m->Left(), m->Top(), m->Width(), m->Height()}), (std::vector<int>{200, 20, 150, 50}));
  // The label's right edge stands half the old gap to the left of the memo's new place, whatever
  // width the label has after scaling.
  EXPECT_EQ(m->Comment()->Left(), 200 - MashtInt(gap, 0.5) - m->Comment()->Width());
}

// ---- against turvsqld

class WMemoNyr : public WFormDbTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "GOODS", "ID LONGINT PRIMARY KEY, NAME STRING(20), NOTE MEMO", err));
    for (int i = 1; i <= 3; ++i)
      ASSERT_TRUE(store.Run("insert into GOODS values (?, ?, ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("g" + std::to_string(i)),
                             TSqlValue::MakeText("note " + std::to_string(i))},
                            err));
  }
  void SetUp() override {
    WFormDbTest::SetUp();
    form_ = new TWForm(nullptr);
  }
  void TearDown() override {
    // The form goes first, while everything the base fixture set up still stands.
    delete form_;
    WFormDbTest::TearDown();
  }
  TWMemo* Memo(std::int64_t key, std::int32_t conn) {
    // The name differs in case from the column NOTE, so these tests also cover a field found
    // regardless of case.
    auto* m = TWMemo::CreateX("Note", form_, form_, "", "");
    // The connection has to come first, because SetMemoSource reads at once.
    TWMemo::SetHandleDB(m, conn);
    m->SetMemoSource("GOODS", key);
    return m;
  }
  // What the server holds now, read by a memo of another window.
  std::string Stored(std::int64_t key) {
    TWForm other(nullptr);
    auto* m = TWMemo::CreateX("Note", &other, &other, "", "");
    TWMemo::SetHandleDB(m, conn_);
    m->SetMemoSource("GOODS", key);
    // The text is copied into the result before the other window, which owns this memo, is
    // destroyed.
    return m->Text();
  }
  void Sql(const std::string& sql) {
    std::int32_t err = 0, rows = 0;
    // The change is committed in a transaction of its own, so the selects that follow can see it.
    // A failed ASSERT ends only this helper, not the test that called it.
    ASSERT_TRUE(form_->BeginTransactionAUT(conn_));
    ASSERT_TRUE(form_->ExecuteSQL(conn_, sql, err, rows)) << err;
    ASSERT_TRUE(form_->CommitTransactionNyr(conn_));
  }

  TWForm* form_ = nullptr;
};

TEST_F(WMemoNyr, TheTextOfTheRowByKeyIsLoadedAndAChangedTextSaved) {
  TWMemo* m = Memo(2, conn_);
  EXPECT_EQ(m->SourceSelect(), "select Note from GOODS");
  EXPECT_EQ(m->Text(), "note 2");
  // The memo's text is 1251 through to the server: « » — € stay as typed.
  m->SetText("Новый «текст» — 3 €\r\nвторая строка"_w);
  // The test supplies the closing result itself. It frees it after the save and sets the pointer
  // to null, so the form does not go on pointing at freed memory.
  form_->FAClosedResult = new bool(true);
  form_->UpdateMemoValues();
  delete form_->FAClosedResult;
  form_->FAClosedResult = nullptr;
  EXPECT_EQ(Stored(2), "Новый «текст» — 3 €\r\nвторая строка"_w);
  // The neighbouring row is unchanged, so the write went by key.
  EXPECT_EQ(Stored(1), "note 1");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(WMemoNyr, NothingIsWrittenOverTheStoredTextUnlessItWasReadAndChanged) {
  TWMemo* m = Memo(2, conn_);
  // The row changes after the memo has read it. The memo compares its text with what it loaded,
  // not with the server, so it sees nothing to save.
  Sql("update GOODS set NOTE = 'changed elsewhere' where ID = 2");
  TWMemo::SaveValue(m);  // unchanged: the other change stays
  EXPECT_EQ(Stored(2), "changed elsewhere");

  TWMemo* lost = TWMemo::CreateX("NOTE", form_, form_, "", "");
  TWMemo::SetHandleDB(lost, 0);  // no connection: the load fails with a warning
  lost->SetMemoSource("GOODS", 3);
  EXPECT_EQ(lost->Text(), "");
  // A connection given later does not make the memo writable: its load failed, and only a new
  // SetMemoSource could change that.
  TWMemo::SetHandleDB(lost, conn_);
  TWMemo::SaveValue(lost);
  EXPECT_EQ(Stored(3), "note 3");

  TWMemo* none = TWMemo::CreateX("NOTE2", form_, form_, "", "");  // no source at all
  // Counted after the warning of the failed load above, so only a new box would make a difference.
  const std::size_t boxes = boxes_->Boxes().size();
  none->SetText("x");
  TWMemo::SaveValue(none);
  EXPECT_EQ(boxes_->Boxes().size(), boxes);
}

TEST_F(WMemoNyr, ARefusedWriteIsReportedWithItsCode) {
  TWMemo* m = Memo(2, conn_);
  // The load has succeeded and the text will differ, so SaveValue gets as far as the update, which
  // then finds no row with key 2.
  Sql("delete from GOODS where ID = 2");
  m->SetText("lost?");
  TWMemo::SaveValue(m);
  ASSERT_FALSE(boxes_->Boxes().empty());
  EXPECT_EQ(boxes_->Boxes().back().caption, "SaveValue");
  EXPECT_NE(boxes_->Boxes().back().text.find("select Note from GOODS"), std::string::npos);
}

}  // namespace
