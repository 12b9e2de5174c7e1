// For tests of the settings round trip of the data-bound controls: their rows
// in the tables of the settings suite (testing/toolkit/core/wsettsuite.h) and
// a suite with the data classes registered and those rows added to the
// toolkit's own.
//
//   class MySuite : public DataSettSuite {};
//   TEST_F(MySuite, OneValuePerClass) { CheckEachClass(); }
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/toolkit/core/wsettsuite.h"
#include "testing/toolkit/data/boundtest.h"
#include "toolkit/data/dataclasses.h"
#include "toolkit/data/wcheck.h"
#include "toolkit/data/wchklist.h"
#include "toolkit/data/wcombo.h"
#include "toolkit/data/wdateedit.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wlookup.h"
#include "toolkit/data/wmemo.h"
#include "toolkit/data/wradio.h"

namespace settsuite {

// The radio group's items: three values, bound to one byte.
inline boundtest::Enum& RadioItems() {
  // Static because controls are handed a pointer into this object and windows come and go during a
  // test; returning a reference also keeps its string views pointing at its own strings.
  static boundtest::Enum items(3);
  return items;
}

// Rows are made in order on one window, and CheckEachClass makes them all even when it changes
// just one. The TCButton and TGButton rows have an empty maker: they change a button owned by DATE
// or GUID, so the rows that create those controls must stay in the table. Their blocks are nested
// in the owner's block for the same reason.
inline std::vector<ClassRow> DataClassRows() {
  return {
      {"TWEdit", [](TWForm* f) { TWEdit::CreateX("EDT", f, f, "Edit", ""); },
       [](TWForm* f) {
         Get<TWEdit>(f, "EDT")->SetEmptyTextColor(255);
         // Changed so that the exact text comparison fails if Left is ever written: the expected
         // block holds EmptyTextColor alone.
         Get<TWEdit>(f, "EDT")->SetLeft(7);  // a design value only
       },
       "  + EDT<TWEdit>;\r\n    EmptyTextColor=255;\r\n    \\;\r\n",
       [](TWForm* f, TWForm* d) {
         EXPECT_EQ(Get<TWEdit>(f, "EDT")->EmptyTextColor(), 255);
         // Compared with the window shown without settings, not with a number, so the row does not
         // depend on where the design puts the control.
         EXPECT_EQ(Get<TWEdit>(f, "EDT")->Left(), Get<TWEdit>(d, "EDT")->Left());
       }},
      {"TWDateEdit", [](TWForm* f) { TWDateEdit::CreateX("DATE", f, f, "Date", ""); },
       [](TWForm* f) {
         Get<TWDateEdit>(f, "DATE")->SetHint("Day");
         Get<TWDateEdit>(f, "DATE")->SetTop(9);  // a design value only
       },
       "  + DATE<TWDateEdit>;\r\n    Hint=\"Day\";\r\n    \\;\r\n",
       [](TWForm* f, TWForm* d) {
         EXPECT_EQ(Get<TWDateEdit>(f, "DATE")->Hint(), "Day");
         EXPECT_EQ(Get<TWDateEdit>(f, "DATE")->Top(), Get<TWDateEdit>(d, "DATE")->Top());
       }},
      {"TCButton", [](TWForm*) {}, [](TWForm* f) { Get<TWDateEdit>(f, "DATE")->CalendarButton()->SetHint("Pick"); },
       "  + DATE<TWDateEdit>;\r\n    + CalendarButton<TCButton>;\r\n      Hint=\"Pick\";\r\n      \\;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWDateEdit>(f, "DATE")->CalendarButton()->Hint(), "Pick"); }},
      // The end part's settings travel inside the interval's.
      {"TWDateIntervalEdit", [](TWForm* f) { TWDateIntervalEdit::CreateX("DINT", f, f, "Dates", ""); },
       [](TWForm* f) { Get<TWDateIntervalEdit>(f, "DINT")->RDate()->SetEmptyText("end"); },
       "  + DINT<TWDateIntervalEdit>;\r\n    + RDate<TWDateEdit>;\r\n      EmptyText=\"end\";\r\n      \\;\r\n"
       "    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWDateIntervalEdit>(f, "DINT")->RDate()->EmptyText(), "end"); }},
      {"TWGuider", [](TWForm* f) { TWGuider::CreateX("GUID", f, f, "Guide", ""); },
       [](TWForm* f) {
         // The value and the whole expected block both carry _w, so the text written at close is
         // compared in the same encoding as the value set here.
         Get<TWGuider>(f, "GUID")->SetEmptyText("Нет"_w);
         Get<TWGuider>(f, "GUID")->SetLeft(8);  // a design value only
       },
       "  + GUID<TWGuider>;\r\n    EmptyText=\"Нет\";\r\n    \\;\r\n"_w,
       [](TWForm* f, TWForm* d) {
         EXPECT_EQ(Get<TWGuider>(f, "GUID")->EmptyText(), "Нет"_w);
         EXPECT_EQ(Get<TWGuider>(f, "GUID")->Left(), Get<TWGuider>(d, "GUID")->Left());
       }},
      {"TGButton", [](TWForm*) {}, [](TWForm* f) { Get<TWGuider>(f, "GUID")->SelectButton()->SetHint("Choose"); },
       "  + GUID<TWGuider>;\r\n    + SelectButton<TGButton>;\r\n      Hint=\"Choose\";\r\n      \\;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWGuider>(f, "GUID")->SelectButton()->Hint(), "Choose"); }},
      {"TWMemo", [](TWForm* f) { TWMemo::CreateX("MEMO", f, f, "Memo", ""); },
       [](TWForm* f) {
         Get<TWMemo>(f, "MEMO")->SetWantTabs(true);
         Get<TWMemo>(f, "MEMO")->SetEnabled(false);  // not saved
       },
       "  + MEMO<TWMemo>;\r\n    WantTabs=T;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_TRUE(Get<TWMemo>(f, "MEMO")->WantTabs());
         EXPECT_TRUE(Get<TWMemo>(f, "MEMO")->Enabled());
       }},
      // The caption label moves with its group.
      {"TWRadioGroup",
       [](TWForm* f) {
         auto* g = TWRadioGroup::CreateX("RADIO", f, f, "Вид"_w, "");
         // Static since the control keeps working on this byte after the maker returns. Each
         // window the suite makes is bound to the same byte.
         static std::uint8_t kind = 0;
         // Enum overloads operator&, so this passes the HENUM inside it, not the address of the
         // wrapper.
         g->SetDataPointer(&kind, nullptr, &RadioItems());
         Stream s;
         // These are the design values the session starts from; the change below has to differ
         // from them to be written.
         s.Int(4, 100).Int(5, 10).Int(6, 150).Int(7, 90).End();
         g->LoadProps(s.data(), s.High());
       },
       [](TWForm* f) {
         // This one call accounts for two lines of the block: the group's own Left and the Left of
         // its nested Comment label.
         Get<TWRadioGroup>(f, "RADIO")->SetLeft(140);
         Get<TWRadioGroup>(f, "RADIO")->SetColumns(3);
       },
       "  + RADIO<TWRadioGroup>;\r\n    Left=140;\r\n    Columns=3;\r\n    + Comment<TWLabel>;\r\n"
       "      Left=60;\r\n      \\;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         auto* g = Get<TWRadioGroup>(f, "RADIO");
         EXPECT_EQ(g->Left(), 140);
         EXPECT_EQ(g->Columns(), 3);
         // The row never sets the label's position; it follows from the move. At 140 for the group
         // and 60 for the label, the label's Left is 80 less than the group's.
         EXPECT_EQ(g->Comment()->Left(), 60);
       }},
      {"TWComboBox", [](TWForm* f) { TWComboBox::CreateX("COMBO", f, f, "Combo", ""); },
       [](TWForm* f) {
         Get<TWComboBox>(f, "COMBO")->SetDropDownCount(12);
         Get<TWComboBox>(f, "COMBO")->SetVisible(false);  // not saved
       },
       "  + COMBO<TWComboBox>;\r\n    DropDownCount=12;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWComboBox>(f, "COMBO")->DropDownCount(), 12);
         // The session hid the box, so a visible one here shows that the hidden state did not
         // reach the new window.
         EXPECT_TRUE(Get<TWComboBox>(f, "COMBO")->Visible());
       }},
      {"TWCheckBox", [](TWForm* f) { TWCheckBox::CreateX("CHK", f, f, "Активен"_w, ""); },
       [](TWForm* f) { Get<TWCheckBox>(f, "CHK")->SetReadOnly(true); },
       "  + CHK<TWCheckBox>;\r\n    ReadOnly=T;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_TRUE(Get<TWCheckBox>(f, "CHK")->ReadOnly()); }},
      {"TWCheckListBox", [](TWForm* f) { TWCheckListBox::CreateX("CHKL", f, f, "Checks", ""); },
       [](TWForm* f) {
         Get<TWCheckListBox>(f, "CHKL")->Columns = 2;
         Get<TWCheckListBox>(f, "CHKL")->SetEnabled(false);  // not saved
       },
       "  + CHKL<TWCheckListBox>;\r\n    Columns=2;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWCheckListBox>(f, "CHKL")->Columns, 2);
         EXPECT_TRUE(Get<TWCheckListBox>(f, "CHKL")->Enabled());
       }},
  };
}

// CheckMade compares the sorted class names with the makers found for kCreatable, so a missing or
// repeated row fails. These 8 rows and the 10 core ones cover its 18 names. Block indents just the
// first line and appends the closing mark directly, so later lines bring their own four spaces and
// the last one must end in a line break.
inline std::vector<MadeRow> DataMadeRows() {
  return {
      {"TWEdit", "NEDT", "Left=41;\r\n    EmptyText=\"e\";\r\n",
       [](TWForm*, TComponent* c) {
         // Left applies here, although the EDT row shows that a change of it is not saved for an
         // edit the window makes itself.
         EXPECT_EQ(dynamic_cast<TWEdit*>(c)->Left(), 41);
         EXPECT_EQ(dynamic_cast<TWEdit*>(c)->EmptyText(), "e");
       }},
      {"TWDateEdit", "NDATE", "Left=42;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWDateEdit*>(c)->Left(), 42); }},
      {"TWDateIntervalEdit", "NDINT", "Left=43;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWDateIntervalEdit*>(c)->Left(), 43); }},
      {"TWMemo", "NMEMO", "Left=40;\r\n    Top=200;\r\n",
       [](TWForm*, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWMemo*>(c)->Left(), 40);
         EXPECT_EQ(dynamic_cast<TWMemo*>(c)->Top(), 200);
       }},
      {"TWRadioGroup", "NRADIO", "Columns=2;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWRadioGroup*>(c)->Columns(), 2); }},
      {"TWComboBox", "NCOMBO", "DropDownCount=5;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWComboBox*>(c)->DropDownCount(), 5); }},
      {"TWCheckBox", "NCHK", "ReadOnly=T;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_TRUE(dynamic_cast<TWCheckBox*>(c)->ReadOnly()); }},
      {"TWCheckListBox", "NCHKL", "Left=300;\r\n    Columns=2;\r\n",
       [](TWForm*, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWCheckListBox*>(c)->Left(), 300);
         EXPECT_EQ(dynamic_cast<TWCheckListBox*>(c)->Columns, 2);
       }},
  };
}

// A text may name them, but none is ever made from one.
inline std::vector<RefusedRow> DataRefusedRows() {
  // Each row holds one line without its line break, which CheckRefused adds. It names the control
  // from the class, as in NOTWGUIDER, and expects one more box per row: after the 7 core rows,
  // TWGuider must bring the count to 8.
  return {{"TWGuider", "Left=1;"}, {"TWGrid", "Tag=1;"}, {"TCButton", "Tag=1;"}, {"TGButton", "Tag=1;"}};
}

}  // namespace settsuite

// Runs the inherited checks over the core and data rows together. The core rows are in place from
// construction, and the test framework builds a new fixture for each test, so the rows added in
// SetUp do not pile up.
class DataSettSuite : public SettSuite {
 protected:
  void SetUp() override {
    SettSuite::SetUp();
    // Comes before the test body makes its first window or loads a text naming these classes.
    RegDataClasses(true);
    // The temporary vector lives until the loop ends, so its rows can be moved out. Appending
    // keeps the core rows first, and with them the order in which controls are made.
    for (settsuite::ClassRow& r : settsuite::DataClassRows()) classes_.push_back(std::move(r));
    for (settsuite::MadeRow& r : settsuite::DataMadeRows()) made_.push_back(std::move(r));
    for (settsuite::RefusedRow& r : settsuite::DataRefusedRows()) refused_.push_back(std::move(r));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, while what the base suite set up still exists.
    RegDataClasses(false);
    SettSuite::TearDown();
  }
};
