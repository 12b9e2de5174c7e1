// Folding of settings transactions into the form, the source edits it records
// and the texts of added objects, with a fixed clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/fold.h"
#include "testing/script/compiler/fostest.h"
#include "script/core/cis.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/scanopr.h"

namespace {

const std::string kEnd = "\\;\r\n";

BZDATIM FixedClock() {
  BZDATIM v;
  int err;
  StrToDaTi("14.12.2026 17:05:09", v, err);
  return v;
}

struct ClockGuard {
  ClockGuard() : old(SetFoldClock(FixedClock)) {}
  ~ClockGuard() { SetFoldClock(old); }
  TFoldClock old;
};

const QYCIT* EntryOf(const QYFRE* m, const QYVEL* key) {
  for (std::int32_t i = 0; m->cis && i < m->cis->cnt; ++i)
    if (m->cis->ent[i].key == key) return &m->cis->ent[i];
  return nullptr;
}

std::vector<std::string> Edits(const QYFRE* m, const QYCIT* e) {
  std::vector<std::string> out;
  for (const QYCIE* c = e ? e->fir : nullptr; c; c = c->nxt) out.emplace_back(CisText(m, c->vel));
  return out;
}

std::string Bytes(const TQYPVCL* v) { return v && v->vax ? std::string(v->vax, static_cast<std::size_t>(v->vaz)) : ""; }

// A changed value replaces the form's text; a new one is added after the header.
TEST(FoldSettings, TransactionValuesBecomeTheForm) {
  FosModule f(FosHead("F") + "  Left=4;\r\n" + kEnd + FosTrn("F") + "  Left=10;\r\n  Color=0FFFFFFFFH;\r\n" + kEnd);
  EXPECT_TRUE(f.Log().empty());
  const TQYAVCL* form = ValueSetOf(&f.ext->fvi);
  const TQYPVCL* left = FindPVCL(form, "LEFT");
  EXPECT_EQ(left->vin, 10);
  EXPECT_TRUE(left->yvx);
  EXPECT_EQ(FindPVCL(form, "COLOR")->vin, -1);
  const QYCIT* replaced = EntryOf(f.m, left->ves);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->par, FindPVCL(f.Transaction(1), "LEFT")->ves);
  EXPECT_EQ(Edits(f.m, EntryOf(f.m, f.ext->fve)), (std::vector<std::string>{"; Color=0FFFFFFFFH"}));
  // text added to the form goes in front of the first transaction
  EXPECT_EQ(f.m->cis->ins, f.ext->ftf->typ->oif - 1);
}

// A form without a place in the text for its values gets an entry of its own,
// dated with the fixed clock and closed when the compilation ends.
TEST(FoldSettings, AdditionEntryWithoutHeader) {
  ClockGuard clock;
  FosModule f(FosHead("F") + kEnd + FosTrn("F") + "  Top=7;\r\n  Caption=\"a;b\";\r\n" + kEnd, "", true, false);
  f.ext->fve->oif = -1;
  CompileFosTYP(f.type);
  EXPECT_TRUE(f.Log().empty());
  const QYCIT* entry = nullptr;
  for (std::int32_t i = 0; i < f.m->cis->cnt; ++i)
    if (f.m->cis->ent[i].wrd == 4) entry = &f.m->cis->ent[i];
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key->oif, f.type->loi);
  EXPECT_EQ(Edits(f.m, entry), (std::vector<std::string>{"Добавление от 14.12.2026-17:05:09.000.\r\n"_w,
                                                         "  + F<TWFORM>; Techno=T;\r\n", "    Top=7;\r\n",
                                                         "    Caption=\"a;b\";\r\n", "    \\;\r\n"}));
}

// A block folds only into an object of the same value types.
TEST(FoldSettings, ClassMismatchIsRefused) {
  FosModule f(FosHead("F") + "  + E1<TWPanel>;\r\n    Visible=T;\r\n    Left=1;\r\n  " + kEnd + kEnd + FosTrn("F") +
              "  + E1<TWGrid>;\r\n    Visible=5;\r\n    Left=2;\r\n  " + kEnd + kEnd);
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"Warning * FostCmp[F]. AAll. Свойство [VISIBLE] объекта [E1] другого типа"_w}));
  const TQYAVCL* panel = ValueSetOf(&f.Object("E1")->vis);
  EXPECT_EQ(FindPVCL(panel, "VISIBLE")->vin, 1);
  EXPECT_EQ(FindPVCL(panel, "LEFT")->vin, 2);
}

// Grid columns meet by their Name: a known one takes the transaction's values,
// an unknown one joins the form's list.
TEST(FoldSettings, ListElementsMatchByName) {
  const auto col = [](std::string_view name, std::string_view body) {
    return "    + Columns<TColumn>;\r\n      Name=\"" + std::string(name) + "\";\r\n      " + std::string(body) + "\r\n    " + kEnd;
  };
  const std::string text = FosHead("F") + "  + G<TWGrid>;\r\n" + col("A", "Width=1;") + col("B", "Width=2;") + "  " + kEnd + kEnd +
                           FosTrn("F") + "  + G<TWGrid>;\r\n" + col("A", "Width=5;") + col("C", "Width=9;") + "  " + kEnd + kEnd;
  {
    FosModule f(text);
    EXPECT_TRUE(f.Log().empty());
    std::string names, widths;
    for (const TQYVCLItem* it = FindPVCL(ValueSetOf(&f.Object("G")->vis), "COLUMNS")->vch; it; it = it->nxt) {
      names += Bytes(FindPVCL(it->obj, "NAME"));
      widths += std::to_string(FindPVCL(it->obj, "WIDTH")->vin);
    }
    EXPECT_EQ(names, "CBA");
    EXPECT_EQ(widths, "925");
  }
  // a form block without a place in the text cannot take a new element
  FosModule f(text, "", true, false);
  f.Object("G")->vio->oif = -1;
  CompileFosTYP(f.type);
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"Warning * FostCmp[F]. Не определено место добавления для id-свойства [Name]"_w}));
}

// The text of an added object: values on lines of at most 90 characters
// (the next piece would make the first line 94), nested objects one level
// deeper, INCLUDEIN left out; enumeration values as the registry keeps them.
TEST(FoldSettings, AddedObjectText) {
  FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    Caption=\"" + std::string(40, 'c') + "\"; Left=12345; Color=clBtnFace;\r\n"
              "    Visible=T; Accel=\"k\"; IncludeIn=\"G\";\r\n    + Font<TWFont>;\r\n      Style=[fsBold,fsStrikeOut]; Pitch=fpFixed;\r\n"
              "    " + kEnd + "  " + kEnd + kEnd);
  EXPECT_TRUE(f.Log().empty());
  EXPECT_EQ(FosObjectText(ValueSetOf(&f.Object("P")->vis), "P", "TWPanel", 0),
            "+ P<TWPanel>;\r\n"
            "  Left=12345; Accel=\"k\"; Caption=\"" + std::string(40, 'c') + "\";\r\n"
            "  Color=0FF00000FH; Visible=T;\r\n"
            "  + FONT<TWFONT>;\r\n"
            "    Pitch=FPFIXED; Style=[FSBOLD,FSSTRIKEOUT];\r\n"
            "    \\;\r\n"
            "  \\;\r\n"
            "\r\n");
}

// A character and a string holding each byte, written as the folding writes
// them into a settings text, read back as they were, a double quote (which a
// Wyx string cannot hold) as a blank.
TEST(FoldSettings, ValueTextsOfEveryByteReadBack) {
  const std::string panel = "  + P<TWPanel>;\r\n    ";
  FosModule f(FosHead("F") + panel + "Accel=\"k\"; Caption=\"x\";\r\n  " + kEnd + kEnd);
  TQYAVCL* set = ValueSetOf(&f.Object("P")->vis);
  TQYPVCL* accel = FindPVCL(set, "ACCEL");
  TQYPVCL* caption = FindPVCL(set, "CAPTION");
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const char c = static_cast<char>(b), back = c == '"' ? ' ' : c;
    accel->vin = static_cast<std::uint8_t>(c);
    SetPVCLString(caption, "<" + std::string(1, c) + ">");
    FosModule g(FosHead("F") + panel + "Accel=" + FosValueText(accel) + "; Caption=" + FosValueText(caption) +
                ";\r\n  " + kEnd + kEnd);
    EXPECT_TRUE(g.Log().empty());
    ASSERT_TRUE(g.ext && g.Object("P"));
    const TQYAVCL* got = ValueSetOf(&g.Object("P")->vis);
    EXPECT_EQ(FindPVCL(got, "ACCEL")->vin, static_cast<std::uint8_t>(back));
    EXPECT_EQ(Bytes(FindPVCL(got, "CAPTION")), "<" + std::string(1, back) + ">");
  }
}

// Values share a line while it stays at most 90 bytes long, its indent
// included; the value that would make it longer starts the next line.
TEST(FoldSettings, AddedObjectLineLimit) {
  for (const std::size_t caption : {std::size_t{69}, std::size_t{70}}) {
    SCOPED_TRACE(caption);
    const std::string c(caption, 'c');
    FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    Caption=\"" + c + "\"; Left=1;\r\n  " + kEnd + kEnd);
    const std::string lines = caption == 69 ? "  Left=1; Caption=\"" + c + "\";\r\n" : "  Left=1;\r\n  Caption=\"" + c + "\";\r\n";
    EXPECT_EQ(FosObjectText(ValueSetOf(&f.Object("P")->vis), "P", "TWPanel", 0), "+ P<TWPanel>;\r\n" + lines + "  \\;\r\n\r\n");
  }
}

// In a program without a class registry, a transaction's control the form
// lacks is recorded as text added in front of the first transaction.
TEST(FoldSettings, ProjectModeRecordsAddedObjects) {
  ClockGuard clock;
  FosProject project;
  FosModule f(FosHead("F") + "  Left=1;\r\n" + kEnd + FosTrn("F") + "  + NEWP<TWPanel>;\r\n    Left=3;\r\n  " + kEnd + kEnd, "",
              false, false);
  project.Compile(f);
  EXPECT_TRUE(f.Log().empty()) << f.Log()[0];
  EXPECT_EQ(FindPVCL(ValueSetOf(&f.ext->fvi), "LEFT")->vin, 1);
  const QYCIT* added = nullptr;
  for (std::int32_t i = 0; i < f.m->cis->cnt; ++i)
    if (f.m->cis->ent[i].key->oif == f.m->cis->ins) added = &f.m->cis->ent[i];
  EXPECT_EQ(Edits(f.m, added), (std::vector<std::string>{"Добавление от 14.12.2026-17:05:09.000.\r\n"_w
                                                         "+ NEWP<TWPANEL>;\r\n  Left=3;\r\n  \\;\r\n\r\n"}));
}

// An added object whose INCLUDEIN names an object of the form also gets a block
// inside that object; one naming an earlier addition is nested in it; an
// unknown name shows a box.
TEST(FoldSettings, ProjectModeIncludeIn) {
  ClockGuard clock;
  FosProject project;
  FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    Left=1;\r\n  " + kEnd + kEnd + FosTrn("F") +
                  "  + A<TWPanel>;\r\n    IncludeIn=\"P\";\r\n  " + kEnd + "  + B<TWPanel>;\r\n    Left=2;\r\n    IncludeIn=\"a\";\r\n  " +
                  kEnd + "  + C<TWPanel>;\r\n    IncludeIn=\"Z\";\r\n  " + kEnd + kEnd,
              "", false, false);
  project.Compile(f);
  std::vector<std::string> all;
  for (std::int32_t i = 0; i < f.m->cis->cnt; ++i)
    for (const std::string& e : Edits(f.m, &f.m->cis->ent[i])) all.push_back(e);
  const std::string date = "Добавление от 14.12.2026-17:05:09.000.\r\n"_w;
  EXPECT_EQ(all, (std::vector<std::string>{";\r\n  + A<TWPANEL>;\r\n    \\;\r\n",
                                           date + "+ A<TWPANEL>;\r\n  + B<TWPANEL>;\r\n    Left=2;\r\n    \\;\r\n  \\;\r\n\r\n",
                                           date + "+ C<TWPANEL>;\r\n  \\;\r\n\r\n"}));
  EXPECT_EQ(f.diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Warn, "Не найден IncludeIn-объект [Z]"_w, "SETTS"}}));
}

// Additions nested by INCLUDEIN, each in the one before: the added text nests
// as many blocks as the scanner reads back, and reads back; an addition one
// level deeper is left out with a warning.
TEST(FoldSettings, ProjectModeIncludeInNestingLimit) {
  for (const int chain : {kWyxMaxNest, kWyxMaxNest + 1}) {
    SCOPED_TRACE(chain);
    ClockGuard clock;
    FosProject project;
    std::string text = FosHead("F") + "  + P<TWPanel>;\r\n    Left=1;\r\n  " + kEnd + kEnd + FosTrn("F");
    for (int k = 0; k < chain; ++k)  // the deepest two with a font of their own, one level deeper again
      text += "  + A" + std::to_string(k) + "<TWPanel>;\r\n" +
              (k ? "    IncludeIn=\"A" + std::to_string(k - 1) + "\";\r\n" : std::string()) +
              (k >= kWyxMaxNest - 2 && k < kWyxMaxNest ? "    + Font<TWFont>;\r\n      Size=9;\r\n    " + kEnd : std::string()) + "  " + kEnd;
    FosModule f(text + kEnd, "", false, false);
    project.Compile(f);
    std::string added;
    for (std::int32_t i = 0; i < f.m->cis->cnt; ++i)
      for (const std::string& e : Edits(f.m, &f.m->cis->ent[i])) added += e;
    const std::string deepest = "A" + std::to_string(kWyxMaxNest - 1);
    EXPECT_NE(added.find("+ " + deepest + "<TWPANEL>;"), std::string::npos);
    EXPECT_EQ(added.find("+ A" + std::to_string(kWyxMaxNest) + "<"), std::string::npos);
    TWyxDiag scan;
    QYFRE* back = NewQYFRE("BACK", "");
    int err;
    ASSERT_TRUE(SetTextFRE(back, added, err));
    EXPECT_TRUE(ScanWyx(back)) << ::testing::PrintToString(scan.lines);
    DoneQYFRE(back);
    const std::vector<std::string> log = f.Log();
    const auto logged = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_FALSE(logged("Warning * FostCmp. Вложенность больше 256 [A254.FONT]"_w));
    EXPECT_TRUE(logged("Warning * FostCmp. Вложенность больше 256 [A255.FONT]"_w));
    EXPECT_EQ(logged("Warning * FostCmp[F]. Вложенность больше 256 [A256]"_w), chain > kWyxMaxNest);
  }
}

// In a program a later transaction folds into the earlier ones, and its blocks
// folded so are hidden from the toolkit.
TEST(FoldSettings, ProjectModeFoldsTransactionsIntoEarlierOnes) {
  FosProject project;
  FosModule f(FosHead("F") + "  Left=1;\r\n  + P<TWPanel>;\r\n  " + kEnd + kEnd + FosTrn("F") +
                  "  + P<TWPanel>;\r\n    Left=2;\r\n    Caption=\"a\";\r\n  " + kEnd + kEnd + FosTrn("F") +
                  "  Left=9;\r\n  + P<TWPanel>;\r\n    Left=3;\r\n  " + kEnd + "  + Q<TWPanel>;\r\n  " + kEnd + kEnd,
              "", false, false);
  project.Compile(f);
  EXPECT_EQ(f.Log(), (std::vector<std::string>{".. Tuk.   -NN Left=9 взамен 1"_w, ".. Tuk. объект [P] транзакции, call Tuz:"_w,
                                               ".. Tuk.   -NN Left=3 взамен 2"_w}));
  const TQYAVCL* p1 = ValueSetOf(&f.Object("P", 1)->vis);
  EXPECT_EQ(FindPVCL(p1, "LEFT")->vin, 3);
  EXPECT_EQ(Bytes(FindPVCL(p1, "CAPTION")), "a");
  EXPECT_EQ(FindPVCL(f.Transaction(1), "LEFT")->vin, 9);
  EXPECT_TRUE(InSet(f.Object("P", 2)->opr->ste, oprHID));
  EXPECT_FALSE(InSet(f.Object("Q", 2)->opr->ste, oprHID));
  EXPECT_FALSE(InSet(f.Object("P", 1)->opr->ste, oprHID));
}

}  // namespace
