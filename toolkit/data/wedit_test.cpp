// The bound edit: its property table and registration against the table it
// must have, the settings round trip down to the bytes of the text, user
// settings that are ignored, anchors, write-back through typing, the hint
// text, keys (Esc, the key log that a password edit never writes), grid
// links, and its scaled layout at 1280 x 1024 grabbed as a PNG.
#include "toolkit/data/wedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "platform/vcl/face.h"
#include "testing/testpng.h"
#include "toolkit/core/wlabel.h"
#include "testing/toolkit/data/boundtest.h"
#include "testing/toolkit/data/edtest.h"
#include "toolkit/data/wlookup.h"

namespace {

using edtest::Stream;

class WEditTest : public edtest::WindowTest {
 protected:
  TWEdit* Edit(std::string_view name = "ED", std::string_view caption = "Имя"_w) {
    return TWEdit::CreateX(name, form_, form_, caption, "");
  }
  // Left 100, Top 40, Width 200, Height 21, the label at 10, 43 with its caption.
  static Stream Design() {
    Stream s;
    s.Int(4, 100).Int(5, 40).Int(6, 200).Int(7, 21);
    s.Raw({50}).Int(4, 10).Int(5, 43).Str(16, "Имя"_w).End();
    return s;
  }
  void Load(TWEdit* e, Stream s) { e->LoadProps(s.b.data(), s.High()); }
};

TEST_F(WEditTest, PropertyTableAndRegistrationAreTheEditsOwn) {
  const boundtest::Want want[] = {
      {2, "Tag", 7, 1},           {3, "AlignWithMargins", 10, 1}, {4, "Left", 7, 0},        {5, "Top", 7, 0},
      {6, "Width", 7, 0},         {7, "Height", 7, 0},            {8, "Cursor", 7, 1},      {9, "Hint", 18, 1},
      {11, "HelpContext", 7, 1},  {13, "TabStop", 10, 1},         {14, "Align", 29, 1},     {15, "Anchors", 30, 1},
      {16, "AutoSelect", 10, 1},  {17, "AutoSize", 10, 1},        {18, "BevelEdges", 30, 1}, {19, "BevelInner", 29, 1},
      {20, "BevelOuter", 29, 1},  {21, "BevelKind", 29, 1},       {22, "BevelWidth", 7, 1}, {23, "BiDiMode", 29, 1},
      {24, "BorderStyle", 29, 1}, {25, "CharCase", 29, 1},        {26, "Color", 7, 1},      {28, "Ctl3D", 10, 1},
      {29, "DragCursor", 7, 1},   {30, "DragKind", 29, 1},        {31, "DragMode", 29, 1},  {32, "Enabled", 10, 0},
      {33, "EditMask", 18, 1},    {34, "Font", 33, 0},            {35, "ImeMode", 29, 1},   {36, "ImeName", 18, 1},
      {37, "MaxLength", 7, 1},    {38, "ParentBiDiMode", 10, 1},  {39, "ParentColor", 10, 1},
      {40, "ParentCtl3D", 10, 1}, {41, "ParentFont", 10, 0},      {42, "ParentShowHint", 10, 1},
      {45, "ReadOnly", 10, 1},    {46, "ShowHint", 10, 1},        {47, "TabOrder", 7, 1},   {49, "Visible", 10, 0},
      {50, "Comment", 33, 0},     {52, "Letters", 7, 1},          {53, "Decimals", 7, 1},   {54, "Beveled", 10, 1},
      {55, "GridSearchSender", 18, 1}, {56, "PasswordSymb", 2, 1}, {57, "Caption", 18, 1}, {58, "Informer", 10, 1},
      {59, "EmptyText", 18, 1},   {60, "EmptyTextColor", 7, 1},   {61, "IncludeIn", 18, 1}, {62, "Techno", 10, 1},
      {63, "SourceField", 18, 1}, {64, "GridSource", 18, 1},      {65, "GridSourceField", 18, 1},
      {66, "GridLikeField", 18, 1}, {67, "GridLikeMin", 7, 1},    {68, "WidthType", 29, 1}, {69, "WidthText", 18, 1},
  };
  boundtest::CheckTable(TWEdit::Table(), std::span<const boundtest::Want>(want), &TWEdit::RegClassQYFRE, "TWEDIT");
}

TEST_F(WEditTest, SettingsTextHoldsOnlyWhatDiffersFromTheSnapshot) {
  TWEdit* e = Edit();
  Load(e, Design());
  e->FixSettings();
  // The snapshot begins with Tag, AlignWithMargins, Cursor, Hint and HelpContext.
  const std::vector<std::uint8_t> head = {2, 0, 0, 0, 0, 3, 0, 8, 0, 0, 0, 0, 9, 0, 11, 0, 0, 0, 0};
  ASSERT_GE(e->Snapshot().size(), head.size());
  EXPECT_EQ(std::vector<std::uint8_t>(e->Snapshot().begin(), e->Snapshot().begin() + head.size()), head);
  EXPECT_FALSE(e->NewSettings());
  e->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "");

  // The user's settings: EmptyTextColor, and Left and Font which an edit never takes.
  edtest::Values v;
  TWEdit::RegClassQYFRE(v.Module(), true);
  v.Value(v.Prop("TWEDIT", "EmptyTextColor"), 255);
  v.Value(v.Prop("TWEDIT", "Left"), 5);
  v.Value(v.Prop("TWEDIT", "Letters"), 12).yvx = false;  // not assigned
  QYRTC* other = RegRtvClass(v.Module(), "TOTHER");
  v.Value(AddRtvProp(v.Module(), other, "Decimals", 18, 53), 4);  // the right name, the wrong type
  TQYAVCL s = v.Chain();
  e->ForwSettsIn(&s);
  EXPECT_EQ(e->Left(), 100);
  EXPECT_EQ(e->Letters(), 0);
  EXPECT_EQ(e->Decimals(), 0);
  ASSERT_TRUE(e->NewSettings());
  e->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ ED<TWEdit>;\r\n  EmptyTextColor=255;\r\n  \\;\r\n");

  // Moves, fonts and visibility are never written.
  form_->ClearSetts();
  e->FixSettings();
  e->SetLeft(7);
  e->SetWidth(70);
  e->Font().SetSize(20);
  e->SetVisible(false);
  EXPECT_FALSE(e->NewSettings());
}

TEST_F(WEditTest, SettingsLinesNameEnumerationsSetsAndTexts) {
  TWEdit* e = Edit();
  Load(e, Design());
  e->FixSettings();
  e->SetAlign(alCustom);  // beyond alClient: seen, but no line
  e->SetCharCase(ecUpperCase);
  e->BevelEdges = beLeft | beBottom;
  e->SetBorderStyle(bsDialog);  // an edit's lines name bsNone and bsSingle only
  e->SetHint("say \"hi\""_w);
  e->SetPasswordSymb('*');
  e->SetCaption("Фамилия"_w);
  e->SetGridLikeMin(1);
  e->FWidthType = wtmTxt;
  e->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ ED<TWEdit>;\r\n"
            "  Hint=\"say  hi \";\r\n"
            "  BevelEdges=[beLeft,beBottom];\r\n"
            "  CharCase=ecUpperCase;\r\n"
            "  PasswordSymb=\"*\";\r\n"
            "  Caption=\"" + "Фамилия"_w + "\";\r\n"
            "  WidthType=wtmTxt;\r\n"
            "  \\;\r\n");
  EXPECT_EQ(e->GridLikeMin(), 2);
}

TEST_F(WEditTest, StreamAnchorsWaitForTheFirstShowSettingsAnchorsApplyAtOnce) {
  TWEdit* e = Edit();
  Stream s = Design();
  s.Raw({15, 1, 0x05}).Raw({34, 6, 14, 0, 0, 0, 0xFF}).Raw({17, 1});  // anchors, a nested font, AutoSize
  Load(e, s);
  EXPECT_EQ(e->Anchors(), akLeft | akTop);
  EXPECT_EQ(e->Font().Size(), 14);  // the font's end byte ended only the font
  EXPECT_TRUE(e->FAutoSize);
  e->ForAnchors();
  EXPECT_EQ(e->Anchors(), akLeft | akRight);
  EXPECT_EQ(e->Comment()->Anchors(), akLeft);  // the label does not stretch

  edtest::Values v;
  TWEdit::RegClassQYFRE(v.Module(), true);
  std::string bits = "\x0A";  // akTop, akBottom
  v.Value(v.Prop("TWEDIT", "Anchors"), bits);
  TQYAVCL a = v.Chain();
  e->ForwSettsIn(&a);
  EXPECT_EQ(e->Anchors(), akTop | akBottom);
  EXPECT_EQ(e->Comment()->Anchors(), akTop);
}

TEST_F(WEditTest, TypedTextIsWrittenBackByTheFieldsType) {
  TWEdit* e = Edit();
  Load(e, Design());
  std::int32_t n = 5, key = 0;
  int changes = 0;
  e->FChangeValue = [&changes](TWEdit*) { ++changes; };
  e->SetDataPointer(fbtLint, 0, &n, &key);
  e->RegenSelf();
  EXPECT_EQ(e->Text(), "5");
  EXPECT_EQ(changes, 0);  // showing writes nothing
  e->SetText("123");
  EXPECT_EQ(n, 123);
  EXPECT_EQ(key, 123);
  EXPECT_TRUE(e->Held());
  e->SetText("12x");
  EXPECT_EQ(n, 123);  // what does not convert leaves the field
  EXPECT_FALSE(e->Held());
  e->SetText("");
  EXPECT_EQ(n, 0);  // a cleared number is zero, never the old one
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(e->Held());
  EXPECT_EQ(changes, 3);

  // A short string of 20 characters held in 866.
  char name[21] = {};
  const std::string dos = WinToDosStr("Ёлкин"_w);
  name[0] = static_cast<char>(dos.size());
  std::memcpy(name + 1, dos.data(), dos.size());
  e->SetDataPointer(fbtStrn, 20, name, nullptr);
  EXPECT_EQ(e->MaxLength(), 20);
  e->RegenSelf();
  EXPECT_EQ(e->Text(), "Ёлкин"_w);
  e->SetText("Ёжиков"_w);
  EXPECT_EQ(std::string(name + 1, static_cast<std::uint8_t>(name[0])), WinToDosStr("Ёжиков"_w));
}

// A real takes the comma of a Russian keyboard as its point. A text that does
// not convert is told once a window asks (CheckTyped): a box names the field
// by its caption and the text, and the edit takes the focus; shown again from
// its field, the edit holds what it shows.
TEST_F(WEditTest, ATextTheFieldDidNotTakeIsToldWithTheFieldsCaption) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TWEdit* e = Edit("NAC", "Наценка"_w);
  TWEdit* other = Edit("OTHER", "");
  form_->ShowRaw();
  double v = 12.5, key = 0;
  e->SetDataPointer(fbtDoub, 0, &v, &key);
  for (const char* typed : {"7", "7,", "7,5"}) e->TextFromFace(typed);
  EXPECT_EQ(v, 7.5);
  EXPECT_EQ(key, 7.5);
  EXPECT_TRUE(e->CheckTyped());
  e->TextFromFace("7,5%");
  EXPECT_EQ(v, 7.5);
  ASSERT_TRUE(other->SetFocus());
  EXPECT_FALSE(e->CheckTyped());
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, "Значение [7,5%] поля «Наценка» не соответствует формату поля"_w);
  EXPECT_EQ(boxes->Boxes()[0].caption, "Ввод значения"_w);
  EXPECT_EQ(form_->ActiveControl(), e);
  e->RegenSelf();
  EXPECT_TRUE(e->CheckTyped());
  EXPECT_EQ(boxes->Boxes().size(), 1u);
  SetMesBoxProvider(nullptr);
}

// Typed text that the 866 field cannot hold shows its look-alikes in the edit
// before anything is stored; what has none is named in a box and taken out.
// The plain edit and the lookup edit, over short and long strings.
TEST_F(WEditTest, TypedTextThe866FieldLacksShowsItsLookAlikesOrIsNamed) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TWEdit* edits[] = {Edit("ED"), TWGuider::CreateX("GD", form_, form_, "", "")};
  for (TWEdit* e : edits) {
    SCOPED_TRACE(e->Name());
    char name[21] = {}, key[21] = {};
    e->SetDataPointer(fbtStrn, 20, name, key);
    auto held = [&](const char* f) { return DosToWinStr(std::string(f + 1, static_cast<std::uint8_t>(f[0]))); };
    e->TextFromFace("«Здоровье» — 3 €"_w);  // as the user typed it
    EXPECT_EQ(e->Text(), "\"Здоровье\" - 3 EUR"_w);
    EXPECT_EQ(held(name), e->Text());
    EXPECT_EQ(held(key), e->Text());
    EXPECT_TRUE(e->Modified);
    EXPECT_TRUE(boxes->Boxes().empty());
    e->TextFromFace("x§y‰"_w);
    EXPECT_EQ(e->Text(), "xy");
    EXPECT_EQ(held(name), "xy");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Поле не хранит эти символы, они убраны из текста: § ‰"_w);
    // A look-alike never takes the text past the field.
    e->TextFromFace("0123456789012345678€"_w);
    EXPECT_EQ(held(name), "0123456789012345678");
    EXPECT_EQ(boxes->Boxes().size(), 2u);
    std::string note;
    e->SetDataPointer(fbtLStr, 0, &note, nullptr);
    e->TextFromFace("…€"_w);
    EXPECT_EQ(note, "...EUR");
    // A password passes as typed; a number field takes no text at all.
    e->SetPasswordSymb('*');
    e->SetDataPointer(fbtStrn, 20, name, nullptr);
    e->TextFromFace("5€"_w);
    EXPECT_EQ(e->Text(), "5€"_w);
    e->SetPasswordSymb(0);
    std::int32_t n = 7;
    e->SetDataPointer(fbtLint, 0, &n, nullptr);
    e->TextFromFace("«8»"_w);
    EXPECT_EQ(e->Text(), "«8»"_w);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(boxes->Boxes().size(), 2u);
    boxes = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes);
  }
  SetMesBoxProvider(nullptr);
}

// A character 1251 lacks, typed into a bound edit, reaches the field as its
// look-alike, which the edit shows at once; after it the 866 fit still makes
// its own look-alikes. One box tells each character 1251 lacks.
TEST_F(WEditTest, TypedCharacterThat1251LacksReachesTheFieldAsTheEditShowsIt) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TWEdit* e = Edit();
  char name[21] = {};
  e->SetDataPointer(fbtStrn, 20, name, nullptr);
  auto held = [&] { return DosToWinStr(std::string(name + 1, static_cast<std::uint8_t>(name[0]))); };
  ASSERT_TRUE(SimulateTyping(e->Handle(), "≈"));
  EXPECT_EQ(held(), "~");
  EXPECT_EQ(e->Text(), "~");
  EXPECT_EQ(FaceText(e->Face()), "~");
  EXPECT_EQ(boxes->Boxes().size(), 1u);
  SimulateTyping(e->Handle(), "«→");
  EXPECT_EQ(held(), "~\"->");
  EXPECT_EQ(FaceText(e->Face()), "~\"->");
  EXPECT_EQ(boxes->Boxes().size(), 2u);
  SetMesBoxProvider(nullptr);
}

TEST_F(WEditTest, TheHintShowsWhileTheValueIsEmptyAndNeverReachesTheField) {
  TWEdit* e = Edit();
  Load(e, Design());
  char text[11] = {};
  e->SetDataPointer(fbtStrn, 10, text, nullptr);
  e->SetEmptyText("поиск"_w);
  form_->ShowRaw();
  e->RegenSelf();
  EXPECT_TRUE(e->Empty());
  EXPECT_EQ(e->Text(), "поиск"_w);
  EXPECT_EQ(e->Font().Color(), 12632256);
  EXPECT_TRUE(e->Font().Style() & fsItalic);
  EXPECT_EQ(text[0], 0);

  ASSERT_TRUE(e->SetFocus());
  SimulateKey(e->Handle(), 'B');
  EXPECT_FALSE(e->Empty());
  EXPECT_EQ(e->Text(), "b");
  EXPECT_EQ(std::string(text + 1, 1), "b");
  EXPECT_FALSE(e->Font().Style() & fsItalic);
  SimulateKey(e->Handle(), VK_BACK);
  EXPECT_TRUE(e->Empty());
  EXPECT_EQ(e->Text(), "поиск"_w);
  EXPECT_EQ(text[0], 0);

  // A paste leaves the hint first; Clear brings it back.
  e->Perform(WM_PASTE, 0, 0);
  EXPECT_FALSE(e->Empty());
  EXPECT_EQ(e->Text(), "");
  e->Clear();
  EXPECT_TRUE(e->Empty());
  EXPECT_EQ(text[0], 0);

  // A value hides it; a grid without a record empties the edit and shows it.
  e->SetEppPropers("NAME", 0, fbtStrn, 11);
  std::uint8_t rec[11] = {2, 'o', 'k'};
  e->SetEppPointer(rec);
  EXPECT_EQ(e->Text(), "ok");
  EXPECT_FALSE(e->Empty());
  e->SetEppPointer(nullptr);
  EXPECT_FALSE(e->Bound());
  EXPECT_TRUE(e->Empty());
  SimulateKey(e->Handle(), 'Z');
  EXPECT_EQ(rec[1], 'o');  // the old record is not written
}

TEST_F(WEditTest, EscClosesTheWindowUnlessTheHookChangesTheCode) {
  TWEdit* e = Edit();
  Load(e, Design());
  form_->ShowRaw();
  ASSERT_TRUE(e->SetFocus());
  std::vector<std::int32_t> codes;
  e->FOnKeyb = [&codes](TWinControl*, std::int32_t& code) {
    codes.push_back(code);
    if (code == 27) code = 0;
  };
  SimulateKey(e->Handle(), VK_ESCAPE);
  Pump();
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(codes, (std::vector<std::int32_t>{27}));
  e->FOnKeyb = nullptr;
  SimulateKey(e->Handle(), VK_ESCAPE);
  const TGuarded<TWForm> alive(form_);
  Pump();
  EXPECT_FALSE(alive);  // closed, and a window that closes is freed
  form_ = nullptr;
}

TEST_F(WEditTest, KeysOverTheHintAreLoggedButNeverAPasswordsKeys) {
  TWEdit* e = Edit();
  Load(e, Design());
  char text[11] = {};
  e->SetDataPointer(fbtStrn, 10, text, nullptr);
  e->SetEmptyText("пароль"_w);
  e->SetPasswordSymb('*');
  form_->ShowRaw();
  e->RegenSelf();
  ASSERT_TRUE(e->SetFocus());
  SimulateKey(e->Handle(), 'S');
  SimulateKey(e->Handle(), VK_BACK);
  SimulateKey(e->Handle(), 'E');
  EXPECT_FALSE(std::filesystem::exists("TWEdit.KeyDown.txt"));
  EXPECT_EQ(std::string(text + 1, static_cast<std::uint8_t>(text[0])), "e");

  // An ordinary edit traces the key; arrows and Del over the hint do nothing.
  e->SetPasswordSymb(0);
  e->Clear();
  SimulateKey(e->Handle(), VK_LEFT);
  EXPECT_TRUE(e->Empty());
  SimulateKey(e->Handle(), 'Q');
  std::ifstream log("TWEdit.KeyDown.txt");
  std::stringstream all;
  all << log.rdbuf();
  EXPECT_NE(all.str().find("2. Key=81"), std::string::npos);
}

TEST_F(WEditTest, GridLinksRegisterTheFieldTheCounterAndTheLikeFilter) {
  auto* grid = new edtest::FakeGrid(form_);
  grid->SetName("GRID1");
  TWEdit* e = Edit();
  Load(e, Design());
  e->SetGridSourceField("grid1._rq");
  EXPECT_EQ(e->GridSource(), "grid1");
  EXPECT_TRUE(e->ReadOnly());
  TWEdit* f = Edit("F");
  f->SetGridSourceField("GRID1.NAME");
  TWEdit* none = Edit("N");
  none->SetGridSourceField("NOGRID.NAME");
  EXPECT_FALSE(none->ReadOnly());
  EXPECT_EQ(grid->log, (std::vector<std::string>{"counter", "reg NAME"}));
  EXPECT_EQ(grid->bound, f);

  // A like edit: filters from the second character, drops the filter below it.
  grid->log.clear();
  TWEdit* like = Edit("L");
  like->SetGridLikeField("GRID1.NAME");
  like->SetGridLikeField("NAME like '%' or 1=1 --");  // not a field name: ignored
  EXPECT_EQ(like->GridLikeField(), "NAME");
  like->SetEmptyText("найти"_w);
  Load(like, Stream().End());
  ASSERT_TRUE(like->Bound());  // its own 256-byte value
  like->SetText("a");
  like->SetText("ab");
  like->SetText("");
  EXPECT_EQ(grid->log, (std::vector<std::string>{"unlike", "like", "unlike"}));

  form_->ShowRaw();
  grid->log.clear();
  ASSERT_TRUE(like->SetFocus());
  SimulateKey(like->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(grid->log, (std::vector<std::string>{"key 1248"}));
  EXPECT_TRUE(grid->Focused());
}

TEST_F(WEditTest, ScaledLayoutAt1280x1024KeepsTheLabelsGap) {
  TWEdit* e = Edit();
  Load(e, Design());
  e->SetBeveled(true);
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  const double kw = 1280.0 / 1920, kh = 1024.0 / 1080;
  EXPECT_EQ(e->Left(), static_cast<int>(100 * kw));
  EXPECT_EQ(e->Top(), static_cast<int>(40 * kh));
  EXPECT_EQ(e->Width(), static_cast<int>(200 * kw));
  EXPECT_EQ(e->Height(), static_cast<int>(21 * kh));
  TWLabel* l = e->Comment();
  // Too wide for its scaled place, the caption starts 4 pixels in and gives
  // up some of its scaled gap, never below 4 pixels.
  const int gap = 100 - (10 + l->FZWidth), shownGap = e->Left() - (l->Left() + l->Width());
  EXPECT_EQ(l->Left(), 4);
  EXPECT_GE(shownGap, 4);
  EXPECT_LE(shownGap, static_cast<int>(gap * kw));
  EXPECT_EQ(l->Top(), static_cast<int>(43 * kh));

  // Display changes start again from the loaded font size: no compounding.
  const int loaded = e->FMPrp.foz, first = e->Font().Size();
  Screen->SetSizeForTest(1024, 768);
  form_->MashtForm(mshDisp);
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshDisp);
  EXPECT_EQ(e->FMPrp.foz, loaded);
  EXPECT_EQ(e->Font().Size(), first);

  // The edit's white field inside the grey window, its frame 3 pixels out.
  form_->ShowRaw();
  const std::string png = testpng::PngName("wedit_scaled");
  ASSERT_TRUE(GrabToPng(form_->Handle(), png));
  EXPECT_EQ(testpng::PngSize(png), std::make_pair(form_->ClientWidth(), form_->ClientHeight()));
  const int cx = e->Left() + e->Width() / 2, cy = e->Top() + e->Height() / 2;
  const auto px = testpng::PngPixels(png, {{cx, cy}, {e->Left() + e->Width() + 10, cy}});
  std::remove(png.c_str());
  ASSERT_EQ(px.size(), 2u);
  EXPECT_EQ(px[0], clWhite);
  EXPECT_NE(px[1], clWhite);
}

TEST_F(WEditTest, ACaptionStaysInsideItsParentAtEveryScreenSize) {
  // The window's font scales with the screen's height, places with its
  // width: on a screen wider in proportion than the design's a long caption
  // ending its scaled gap before the edit would start left of the window.
  form_->Font().SetSize(12);
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  const std::string caption = "Наименование юридического лица"_w;
  TWEdit* e = Edit("ED", caption);
  TWLabel* l = e->Comment();
  const int design = form_->TextWidthF(caption, l->Font());
  Load(e, Stream().Int(4, 8 + design + 27).Int(5, 40).Int(6, 300).Int(7, 21).Raw({50}).Int(4, 8).Int(5, 43).End());
  const std::pair<int, int> screens[] = {{1280, 800}, {1366, 768}, {1600, 1000}, {1920, 1080}};
  for (auto [w, h] : screens) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Screen->SetSizeForTest(w, h);
    form_->MashtForm(form_->FyMasht ? mshDisp : mshLoad);
    const double kw = w / 1920.0;
    EXPECT_GE(l->Left(), 2) << "inside the window, clear of a frame";
    EXPECT_GE(l->Width(), form_->TextWidthF(caption, l->Font())) << "cut";
    const int gap = e->Left() - (l->Left() + l->Width());
    EXPECT_LE(gap, static_cast<int>(27 * kw));
    EXPECT_GE(gap, 4);
    // On a screen of the design's proportions the caption keeps the window's font.
    if (std::abs(static_cast<double>(w) / h - 16.0 / 9) < 0.01) {
      EXPECT_EQ(l->Font().Size(), form_->Font().Size());
    }
  }
}

}  // namespace
