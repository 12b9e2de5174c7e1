// The form-description writer: the golden file of an empty control list (fixed
// clock and screen), the layout of edits, buttons, check boxes and a grid over a
// record type with a nested record, font registration, the settings of each
// further kind, pages and groups nested with their analysis log, the line
// builders, and that every file written scans back without a word.
#include <gtest/gtest.h>


#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "testing/foundation/testdir.h"
#include "script/core/datadesc.h"
#include "script/core/fosgen.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"

namespace {

// Supplies the writer's clock through FosEnv::now, so the form line gets a constant time. The text
// 14.12.2026 10:20:30 parsed here comes back in the golden file as *14.12.2026-10:20:30.000. The
// error code is dropped because the input is a constant.
BZDATIM FixedNow() {
  BZDATIM v = 0;
  int err;
  StrToDaTi("14.12.2026 10:20:30", v, err);
  return v;
}

// Shared ground of the writer tests. A test builds its controls in module m with Add, Put and Vis,
// runs GenQYSYL or FosQYSYL on list, and reads the results back through Written and Log. Controls
// that go straight to FosQYSYL get their settings from the test; GenQYSYL makes its own for bare
// entries from Add.
struct Fos : ScratchTest {
  QYFRE* m = NewQYFRE("ORDERS", "");
  TVFIN *cdf = nullptr, *cdl = nullptr;
  QYSYL list{};
  std::string cwd;
  FosEnv old;

  void SetUp() override {
    ScratchTest::SetUp();
    cwd = GetCurDir();
    // The analysis log goes to the current folder while Log() reads it from the scratch folder, so
    // the two have to be the same folder before anything is written.
    ASSERT_TRUE(SetCurDir(dir_.string()));
    // Only the clock is replaced. Screen and window metrics keep the defaults of FosEnv, and the
    // expected form sizes depend on them: Left=240 and Top=135 are one eighth of 1920 and 1080.
    FosEnv env;
    env.now = FixedNow;
    old = SetFosEnv(env);
    list.way = BslStr(m, P("ORDERS.wyx"));
  }
  void TearDown() override {
    // Undoes SetUp: the replaced environment is put back, the module is released, and the current
    // folder is restored before the base class tears down, so the process no longer stands in the
    // scratch folder by then.
    SetFosEnv(old);
    DoneQYFRE(m);
    SetCurDir(cwd);
    ScratchTest::TearDown();
  }

  // Builds the chain the generator reads: an info record with caption and letter count, a
  // description holding it, and a list entry for that description. The entry gets no visual
  // settings here; GenQYSYL has to lay it out, or the test must set vix itself.
  QYSYC* Add(int kind, std::string_view name, std::string_view caption, std::int32_t letters = 0) {
    QYDEI* info = NewRec<QYDEI>(m);
    info->ncl = BslStr(m, caption);
    info->lts = letters;
    // A format goes only with a letter count. With letters 0 the control counts as having no
    // stated length, and the layout test then expects the width 150 for an edit instead of one
    // computed from letters.
    if (letters) info->fom = BslStr(m, "X");
    TVFIN* d = NewTVFIN(m, cdf, cdl, kind, info, sizeof(TVFIN));
    d->nam = BslStr(m, name);
    return AddQYSYC(m, list.fir, list.lst, d);
  }
  // Appends a field declaration to the record type's own chain, so the order of calls is the order
  // of grid columns. A recordType makes the field a nested record. A caption brings an info record
  // with 4 letters, which is where Width=40 and Letters=4 of column ADR_CITY come from.
  QYOPR* Field(QYOPR* type, std::string_view name, QYOPR* recordType = nullptr, std::string_view caption = {}) {
    QYOPR* d = AddOPR(m, oprDEC, &As<QYOWN>(type)->fir, false, &As<QYOWN>(type)->lst);
    d->own = type;
    As<QYDEC>(d)->nam = BslStr(m, name);
    As<QYDEC>(d)->abt = recordType;
    if (!caption.empty()) {
      As<QYDEC>(d)->itf = NewRec<QYDEI>(m);
      As<QYDEC>(d)->itf->ncl = BslStr(m, caption);
      As<QYDEC>(d)->itf->lts = 4;
    }
    return d;
  }
  std::string Written() { return Slurp(P("ORDERS.wyx")); }
  std::string Log() { return Slurp(P(std::string(kFosLogName))); }
  // Settings of kind vis for a control, inside frame when given.
  template <class T> T* Vis(QYSYC* c, QYMVC vis, const T& rec, QYSYC* frame = nullptr) {
    // Replaces whatever settings the control had with a fresh object and a copy of rec made in m.
    // The returned pointer is that copy, so a caller can still change it before writing. The frame
    // is overwritten too: leaving it out puts the control directly on the form.
    c->vix = NewQYWOS(m, nullptr);
    c->vix->vis.typ = vis;
    T* r = NewRec<T>(m);
    *r = rec;
    c->vix->vis.dat = r;
    c->syc = frame;
    return r;
  }
  // Adds a control that is already laid out, with the settings record its visual kind calls for.
  // Kind and record type must agree, because the tests cast vis.dat back without a check. Edits
  // and buttons start from their default records and have the whole header replaced by at.
  QYSYC* Put(int kind, QYMVC vis, std::string_view name, const TQYAset& at, QYSYC* frame = nullptr) {
    QYSYC* c = Add(kind, name, name);
    switch (vis) {
      case mvcEdit: Vis(c, vis, TQYEdit{kDefEdit}, frame)->hdr = at; break;
      case mvcButt: Vis(c, vis, TQYButt{kDefButt}, frame)->hdr = at; break;
      case mvcTbsh: Vis(c, vis, TQYTbsh{at, {}, 0}, frame); break;
      case mvcBevl:
      // Page controls share the bevel's record type, so code that changes a page control's header
      // casts to TQYBevl.
      case mvcPags: Vis(c, vis, TQYBevl{at}, frame); break;
      default: Vis(c, vis, TQYChkb{at, {}}, frame); break;
    }
    return c;
  }
  // The block of the control written with the header line head.
  static std::string Block(const std::string& text, const std::string& head) {
    // A block runs from its header line to the first closing line indented by exactly four blanks;
    // nested blocks close deeper and do not end it. The +2 skips the leading CR LF, and 10 is the
    // length of the closing pattern with both line ends. If either end is not found the whole text
    // is returned, so the failed comparison shows it.
    const std::size_t from = text.find("\r\n  + " + head);
    const std::size_t to = text.find("\r\n    \\;\r\n", from);
    return from == std::string::npos || to == std::string::npos ? text : text.substr(from + 2, to + 10 - from - 2);
  }
  // The text scans as the module ORDERS without a log line or a box.
  void ScansBack(const std::string& text) {
    // Scans the text in a separate module with its own message collector, so messages of the
    // writing step do not mix with those of the scan. The flag frcFOSU shows that the scan took
    // the text for a form unit.
    TWyxDiag diag;
    QYFRE* back = NewQYFRE("ORDERS", "");
    int err;
    ASSERT_TRUE(SetTextFRE(back, text, err));
    EXPECT_TRUE(ScanWyx(back));
    EXPECT_TRUE(InSet(back->frc, frcFOSU));
    // The streamed front() is evaluated only when the expectation fails, which means that there is
    // a first line to show.
    EXPECT_TRUE(diag.lines.empty()) << diag.lines.front();
    EXPECT_TRUE(diag.Boxes().empty());
    DoneQYFRE(back);
  }
};

TEST_F(Fos, EmptyListGolden) {
  TWyxDiag diag;
  GenQYSYL(m, list);
  const std::string sep(75, '\x90');
  // Neighbouring literals are joined before the suffix is applied, so one _w covers the run up to
  // the next plus sign. A literal with Cyrillic text or the ’ mark has to stay in such a run.
  const std::string expected = " FosUnit ORDERS;\r\n" + sep + "\r\n\r\n" +
                               "’#FontORDERS<TWFont> ! Name=\"Courier New\"; Size=12;\\;\r\n\r\n"_w +
                               "’#ORDERS<TWForm> ! *14.12.2026-10:20:30.000;\r\n"_w +
                               "  Caption=\"Название формы\";\r\n"_w +
                               "  Left=240; Top=135;\r\n"
                               "  ClientWidth=1432; ClientHeight=778;\r\n"
                               "  Color=00C0C0C0H; AutoSize=F;\r\n"
                               "  WidthScreen=1920; HeightScreen=1080;\r\n"
                               "  + Font<FontORDERS>;\\;\r\n"
                               "  propertynest;\r\n"
                               "\r\n\\;- ORDERS.\r\n\r\n" +
                               sep + "\r\n";
  EXPECT_EQ(Written(), expected);
  // The log gets its separator and the path even when there is no bevel to analyse.
  EXPECT_EQ(Slurp(P(std::string(kFosLogName))), "-----------\r\n[" + P("ORDERS.wyx") + "]\r\n");
  EXPECT_TRUE(diag.lines.empty());
  ScansBack(Written());

  // A menu bar and a from-text (whose braces would end its comment).
  list.frm = BslStr(m, "SELECT {x} \"q\"");
  // Called directly because GenQYSYL passes 0 menu bars. One menu bar lowers the client height
  // from 778 to 759.
  FosQYSYL(list, m, 1);
  const std::string text = Written();
  // Braces become parentheses and quotes become blanks, so {x} \"q\" turns into (x), two blanks, q
  // and one blank.
  EXPECT_NE(text.find("    {from \"SELECT (x)  q \"}\r\n"), std::string::npos);
  EXPECT_NE(text.find("ClientHeight=759;"), std::string::npos);
  ScansBack(text);
}

TEST_F(Fos, LayoutOfEditsButtonsCheckBoxAndGrid) {
  TWyxDiag diag;
  // The nested type is built first because the ADR field of the second type points to it. ADR gets
  // no column of its own: its fields follow as ADR_CITY and ADR_ZIP, numbered 2 and 3 after ID.
  QYOPR* adr = AddOPR(m, oprTYP, &m->fir, false, &m->lst);
  Field(adr, "CITY", nullptr, "Город"_w);
  Field(adr, "ZIP");
  QYOPR* rec = AddOPR(m, oprTYP, &m->fir, false, &m->lst);
  QYOPR* id = Field(rec, "ID");
  // A character field in column 1 is hidden by default, which gives Visible=F for ID below.
  As<QYDEC>(id)->fbt = fbtChar;
  Field(rec, "ADR", adr);
  QYDDA* alias = AddQYDDA(rec);

  Add(TVFINTEdit, "NAME", "Name");
  Add(TVFINTDateEdit, "DAY", "Date of order");
  Add(TVFINTEdit, "SUM", "Sum", 5);
  Add(TVFINTButton, "OK", "OK");
  Add(TVFINTButton, "NO", "Cancel");
  Add(TVFINTCheckBox, "PAID", "Paid");
  Add(TVFINTGrid, "LINES", "")->aph = alias;
  QYSYC* hidden = Add(TVFINTEdit, "HIDDEN", "Hidden");
  // The flag sits in the info record made by Add. It keeps the control out of the written file
  // altogether, while the entry itself stays in the list.
  Incl(hidden->vin->par->sti, deiNOF);
  GenQYSYL(m, list);
  // A list that is not empty is reported, but generation goes on: the checks below read the file
  // it wrote.
  EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  !!! GenQYSYL. [ORDERS] Список элементов управления не пуст ..."_w});
  diag.Clear();
  const std::string text = Written();
  EXPECT_EQ(text.find("HIDDEN"), std::string::npos);

  // Labels end together, edits start together: the widest label is 130.
  const std::string edits = "    + Comment<TWLabel>; Caption=\"Name\";\r\n      Left=100; Top=9; Width=40; Height=18;\r\n"
                            "      + Font<Font1>\\;\r\n      \\;\r\n    Left=150; Top=5; Width=150; Height=26;\r\n";
  // The widest caption has 13 letters at 10 each, so labels end at 10 + 130 = 140 and edits start
  // at 150. \"Name\" is 40 wide and starts at 100. Rows are 31 apart, an edit of 26 and a gap of
  // 5, which gives the tops 5, 36 and 67; a label sits 4 below the top of its edit.
  EXPECT_NE(text.find(edits), std::string::npos) << text;
  EXPECT_NE(text.find("Left=10; Top=40; Width=130; Height=18;\r\n"), std::string::npos);
  EXPECT_NE(text.find("    Left=150; Top=36; Width=150; Height=26;\r\n"), std::string::npos);
  EXPECT_NE(text.find("Left=110; Top=71; Width=30; Height=18;\r\n"), std::string::npos);
  // Five letters give WidEdtLet(5) = 60 instead of the width 150 of edits without a letter count.
  EXPECT_NE(text.find("    Left=150; Top=67; Width=60; Height=26;\r\n"), std::string::npos);  // 5 letters
  EXPECT_NE(text.find("    Letters=5; Decimals=0;\r\n"), std::string::npos);
  // Two buttons side by side, then the check box and the grid below.
  EXPECT_NE(text.find("    Left=10; Top=98; Width=40; Height=30;\r\n"), std::string::npos);
  // The second button starts at 10 + 40 + 10 = 60. The row below starts at 98 + 30 + 5 = 133, and
  // the grid follows the check box of height 18 at 133 + 18 + 5 = 156.
  EXPECT_NE(text.find("    Left=60; Top=98; Width=80; Height=30;\r\n"), std::string::npos);
  EXPECT_NE(text.find("  + PAID<TWCheckBox>;\r\n    Caption=\"Paid\";\r\n    Left=10; Top=133; Width=50; Height=18;\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("    Left=10; Top=156; Width=350; Height=150;\r\n"), std::string::npos);
  // One registered font for every label and edit.
  EXPECT_NE(text.find("’#Font1<TWFont> ! Name=\"Courier New\"; Size=12;\\;\r\n"_w), std::string::npos);
  EXPECT_EQ(text.find("Font2"), std::string::npos);
  // The grid's columns, the nested record's with its name in front.
  const std::string columns =
      "    + FontHead<TBFont>; Name=\"Courier New\"; Size=12; Style=[fsBold]; BackgroundColor=00C0C0C0H;\\;\r\n"
      "    + FontSimp<TBFont>; Name=\"Courier New\"; Size=12; BackgroundColor=00FFFFFFH;\\;\r\n"
      "    + FontSimpCursor<TBFont>; Name=\"Courier New\"; Color=00FFFFFFH; Size=12; BackgroundColor=00800000H;\\;\r\n"
      "    + Column<TColumn>; Name=\"ID\"; Caption=\"\"; Visible=F; Order=1;\r\n"
      "      Width=50; Letters=0; Decimals=0;\r\n      \\;\r\n"
      "    + Column<TColumn>; Name=\"ADR_CITY\"; Caption=\"Город\"; Visible=T; Order=2;\r\n"_w +
      "      Width=40; Letters=4; Decimals=0;\r\n      \\;\r\n"
      "    + Column<TColumn>; Name=\"ADR_ZIP\"; Caption=\"\"; Visible=T; Order=3;\r\n";
  EXPECT_NE(text.find(columns), std::string::npos) << text;
  ScansBack(text);
  for (QYSYC* c = list.fir; c; c = c->nxt) EXPECT_EQ(c->vix, nullptr);  // released again
}

TEST_F(Fos, FontsAreRegisteredOncePerKind) {
  TWyxDiag diag;
  // Gives a control its own font object that differs from the others only in colour, so that any
  // sharing seen in the file comes from comparing settings and not from a common pointer.
  auto control = [&](int kind, std::string_view name, std::uint32_t colour) {
    QYSYC* c = Add(kind, name, name);
    QYWOS* w = NewQYWOS(m, nullptr);
    w->vis.typ = kind == TVFINTEdit ? mvcEdit : mvcNULL;
    auto* e = NewRec<TQYEdit>(m);
    *e = kDefEdit;
    w->vis.dat = e;
    w->fnt = NewFontWOS(m, 0);
    static_cast<TQYFont*>(w->fnt->vis.dat)->col = colour;
    c->vix = w;
  };
  control(TVFINTEdit, "A", 0xFF);
  control(TVFINTEdit, "B", 0xFF00);
  control(TVFINTEdit, "C", 0xFF);
  // Has the colour of A and C but the visual kind mvcNULL, so it cannot share Font1 and is
  // registered as a Font instead of a TWFont.
  control(TVFINAVCL, "D", 0xFF);  // a plain font
  FosQYSYL(list, m, 0);
  const std::string text = Written();
  // Numbers follow the order of first use: A takes 1, B takes 2, D takes 3. The plain font is
  // nevertheless written ahead of the TWFont entries, so the file order is 3, 1, 2.
  EXPECT_NE(text.find("’#Font3<Font> ! Name=\"Courier New\"; Color=000000FFH; Size=12; Style=0; Pitch=0; BackgroundColor=00000000H;\\;\r\n"
                      "’#Font1<TWFont> ! Name=\"Courier New\"; Color=000000FFH; Size=12;\\;\r\n"
                      "’#Font2<TWFont> ! Name=\"Courier New\"; Color=0000FF00H; Size=12;\\;\r\n"_w),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Font4"), std::string::npos);  // C shares Font1
  EXPECT_NE(text.find("  + C<TWEdit>;"), std::string::npos);
  EXPECT_NE(text.find("  + D<unknown>;\r\n    + Font<Font3>\\;\r\n    \\;\r\n"), std::string::npos);
  ScansBack(text);
}

TEST_F(Fos, GuiderAndCalendarButtons) {
  auto edit = [&](int kind, QYMVC vis, std::string_view name) {
    QYSYC* c = Add(kind, name, name);
    c->vix = NewQYWOS(m, nullptr);
    c->vix->vis.typ = vis;
    auto* e = NewRec<TQYEdit>(m);
    *e = kDefEdit;
    e->bmp = BslStr(m, "PICK_BMP");
    e->ngy = 2;
    c->vix->vis.dat = e;
    return e;
  };
  TQYEdit* g = edit(TVFINTGuider, mvcGuid, "G");
  g->hdr.ycl = true;
  // This colour is not the one written: the guider comes out with 00C0C0C0H. For the combo box in
  // the settings test, by contrast, ycl brings out its own col.
  g->hdr.col = 0x808000;
  edit(TVFINTDateEdit, mvcEdit, "D")->cal = true;
  edit(TVFINTEdit, mvcEdit, "E");  // a bitmap alone makes no button
  FosQYSYL(list, m, 0);
  const std::string text = Written();
  // Both buttons end in the same text; only the header differs, Button<TGButton> for the guider
  // and CalendarButton<TCButton> for an edit with cal set.
  const std::string button = "; Caption=\"\"; Bitmap=\"PICK_BMP\"; NumGlyphs=2; Width=18;\\;\r\n";
  EXPECT_NE(text.find("  + G<TWGuider>;"), std::string::npos);
  EXPECT_NE(text.find("TabOrder=0; TabStop=T; Color=00C0C0C0H;\r\n"), std::string::npos);
  EXPECT_NE(text.find("    + Button<TGButton>" + button), std::string::npos);
  EXPECT_NE(text.find("    + CalendarButton<TCButton>" + button), std::string::npos);
  // The search runs from the block of E to the end of the text, so E has to stay the last control
  // added.
  EXPECT_EQ(text.find("Button", text.find("  + E<TWEdit>;")), std::string::npos);
  ScansBack(text);
}

// Takes the remaining header values from the check box defaults, which is why blocks built on it
// show TabOrder=0 and TabStop=T unless a test changes them.
TQYAset At(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) {
  TQYAset a = kDefChkb.hdr;
  a.lef = l;
  a.top = t;
  a.wid = w;
  a.hig = h;
  return a;
}

TEST_F(Fos, SettingsOfChoiceTextAndBevel) {
  // One control per row with the exact block expected for it. The setup lambdas capture nothing,
  // since they are held as plain function pointers; they reach the test's state through the Fos
  // argument.
  struct Row {
    int kind;
    QYMVC vis;
    const char* name;
    void (*setup)(Fos&, QYSYC*);
    std::string block;
  };
  const std::vector<Row> rows = {
      {TVFINTMemo, mvcMemo, "M",
       [](Fos& f, QYSYC* c) {
         c->vix->ykm = false;
         c->vix->kom = NewQYWOS(f.m, nullptr);
         c->vix->kom->vis.typ = mvcComm;
         auto* l = NewRec<TQYComm>(f.m);
         SetLTX(f.m, l->cap, "Заметки"_w);
         l->lef = 10, l->top = 5, l->wid = 60, l->hig = 18;
         c->vix->kom->vis.dat = l;
       },
       "  + M<TWMemo>;\r\n"
       "    + Comment<TWLabel>; Caption=\"Заметки\";\r\n      Left=10; Top=5; Width=60; Height=18;\r\n      \\;\r\n"_w +
           "    Caption=\"M\";\r\n    Left=10; Top=20; Width=100; Height=50;\r\n    TabOrder=0; TabStop=T;\r\n    \\;\r\n"},
      {TVFINTComboBox, mvcCmbx, "C",
       [](Fos&, QYSYC* c) {
         auto& a = static_cast<TQYChkb*>(c->vix->vis.dat)->hdr;
         // Clearing edt yields ReadOnly=T and clearing tbs yields TabStop=F. The colour is written
         // because ycl is set as well.
         a.edt = a.tbs = false;
         a.ycl = true;
         a.col = 0xFF;
         a.tbo = 3;
       },
       "  + C<TWComboBox>;\r\n    Caption=\"C\";\r\n    Left=10; Top=20; Width=100; Height=50;\r\n"
       "    TabOrder=3; TabStop=F; ReadOnly=T; Color=000000FFH;\r\n    \\;\r\n"},
      {TVFINTRadioGroup, mvcCmbx, "R",
       [](Fos& f, QYSYC* c) {
         static_cast<TQYChkb*>(c->vix->vis.dat)->hdr.uvs = true;
         TVFIN* g = NewTVFIN(f.m, f.cdf, f.cdl, TVFINTGrid, nullptr, sizeof(TVFIN));
         g->nam = BslStr(f.m, "LINES");
         // The grid entry is made by hand and not added to the list, so it serves only as the
         // target of GridSource and gets no block of its own.
         auto* grid = NewRec<QYSYC>(f.m);
         grid->vin = g;
         c->eyc = grid;
         c->efi = BslStr(f.m, "PAY");
       },
       "  + R<TWRadioGroup>;\r\n    GridSource=\"LINES\"; GridSourceField=\"PAY\";\r\n    Caption=\"R\";\r\n"
       "    Left=10; Top=20; Width=100; Height=50; Visible=F;\r\n    TabOrder=0; TabStop=T;\r\n    \\;\r\n"},
      {TVFINTCheckListBox, mvcLChk, "L",
       [](Fos& f, QYSYC* c) { f.Vis(c, mvcLChk, TQYLChk{At(10, 20, 100, 50), {}, 2}); },
       "  + L<TWCheckListBox>;\r\n    Caption=\"\";\r\n    Left=10; Top=20; Width=100; Height=50;\r\n"
       "    TabOrder=0; TabStop=T;\r\n    Columns=2;\r\n    \\;\r\n"},
      {TVFINTBevel, mvcBevl, "B", [](Fos& f, QYSYC* c) { c->vix->fnt = NewFontWOS(f.m, 0); },
       "  + B<TWBevel>;\r\n    Left=10; Top=20; Width=100; Height=50; UnVisible=F;\r\n    + Font<Font1>\\;\r\n    \\;\r\n"},
      {TVFINTText, mvcComt, "T",
       [](Fos& f, QYSYC* c) {
         SetLTX(f.m, static_cast<TQYChkb*>(c->vix->vis.dat)->cap, "Итого"_w);
         c->vix->fnt = NewFontWOS(f.m, 0);
       },
       "  + T<TWText>;\r\n    Caption=\"Итого\";\r\n    Left=10; Top=20; Width=100; Height=50;\r\n"_w +
           "    + Font<Font1>\\;\r\n    \\;\r\n"},
  };
  for (const Row& r : rows) {
    // Empties the list so that the file holds the control of this row alone. Font numbers start
    // again with each write, so both rows with a font expect Font1.
    list.fir = list.lst = nullptr;
    QYSYC* c = Put(r.kind, r.vis, r.name, At(10, 20, 100, 50));
    // Bevels are left out because their record is a TQYBevl and the cast would not fit; the text
    // row sets its own caption.
    if (r.vis != mvcComt && r.vis != mvcBevl) SetLTX(m, static_cast<TQYChkb*>(c->vix->vis.dat)->cap, r.name);
    // Has to run after the caption is set, since a setup may replace the record. The check list
    // box does so with an empty caption, hence its Caption=\"\".
    r.setup(*this, c);
    FosQYSYL(list, m, 0);
    const std::string text = Written();
    EXPECT_EQ(Block(text, r.name), r.block) << text;
    ScansBack(text);
  }
}

// A page control whose first tab sheet holds a group (an edit whose label it
// would cut off, and a bevel framing a button) beside a text and a check box the
// group overlaps; the second tab sheet holds an edit framed by a bevel.
TEST_F(Fos, PagesAndGroupsNested) {
  TWyxDiag diag;
  QYSYC* pg = Put(TVFINTPageControl, mvcPags, "PG", At(10, 10, 400, 300));
  static_cast<TQYBevl*>(pg->vix->vis.dat)->hdr.tbo = 1;
  // T2 is added before T1 so that the order in the file can only come from the page index: T1
  // keeps 0 and T2 gets 1.
  QYSYC* t2 = Put(TVFINTTabSheet, mvcTbsh, "T2", At(0, 0, 400, 280), pg);
  QYSYC* t1 = Put(TVFINTTabSheet, mvcTbsh, "T1", At(0, 0, 400, 280), pg);
  auto* sheet = static_cast<TQYTbsh*>(t1->vix->vis.dat);
  SetLTX(m, sheet->cap, "Первая"_w);
  sheet->hdr.uvs = true;
  sheet = static_cast<TQYTbsh*>(t2->vix->vis.dat);
  SetLTX(m, sheet->cap, "Second");
  sheet->pgi = 1;
  // Placed in the page control itself instead of a tab sheet, which the writer marks with the line
  // \"X;- error.\".
  Put(TVFINTEdit, mvcEdit, "X", At(0, 0, 10, 10), pg);
  // Covers 5 to 205 across and 5 to 105 down. A, FB and OK lie fully inside. W spans 150 to 250
  // and crosses the edge, so it is listed under TopControls and stays outside the group. Positions
  // inside become relative: A at 20 is written as 15.
  Put(TVFINTBevel, mvcBevl, "GB", At(5, 5, 200, 100), t1);
  QYSYC* a = Put(TVFINTEdit, mvcEdit, "A", At(20, 20, 50, 26), t1);
  a->vix->kom = NewQYWOS(m, nullptr);
  a->vix->kom->vis.typ = mvcComm;
  a->vix->kom->vis.dat = NewRec<TQYComm>(m);
  *static_cast<TQYComm*>(a->vix->kom->vis.dat) = {{}, 0, 24, 20, 18, false, 0, {}};
  SetLTX(m, static_cast<TQYComm*>(a->vix->kom->vis.dat)->cap, "A:");
  // Holds a single control, so it counts as a frame around OK and not as a group. OK is then taken
  // off the list of GB, which leaves A and FB, the 2 that make GB a group.
  Put(TVFINTBevel, mvcBevl, "FB", At(100, 20, 60, 40), t1);
  Put(TVFINTButton, mvcButt, "OK", At(105, 25, 40, 30), t1);
  Put(TVFINTText, mvcComt, "Z", At(300, 200, 50, 18), t1);
  Put(TVFINTCheckBox, mvcChkb, "W", At(150, 90, 100, 20), t1);
  Put(TVFINTBevel, mvcBevl, "EB", At(5, 5, 60, 36), t2);
  Put(TVFINTEdit, mvcEdit, "E", At(10, 10, 50, 26), t2);
  FosQYSYL(list, m, 0);
  const std::string text = Written();
  const std::string frames =
      std::string("\r\n\r\n") +
      "  + PG<TWPageControl>;\r\n"
      "    Left=10; Top=10; Width=400; Height=300;\r\n"
      "    TabOrder=1; TabStop=T;\r\n"
      "    + T1<TWTabSheet>; Caption=\"Первая\"; TabVisible=F;\r\n"_w +
      "      PageIndex=0;\r\n"
      "      Элементы.\r\n"_w +
      "      + GB<TWPanel>; in T1.\r\n"
      "        Left=5; Top=5; Width=200; Height=100;\r\n"
      "        TopControls=\"W\";\r\n"
      "        Элементы.\r\n"_w +
      "        + A<TWEdit>; Left=15; Top=15; Width=50; Height=26;\\;\r\n"
      "        + OK<TWButton>; Left=100; Top=20; Width=40; Height=30;\\;\r\n"
      "        \\;\r\n"
      "      + Z<TWText>; Left=300; Top=200; Width=50; Height=18;\\;\r\n"
      "      + W<TWCheckBox>; Left=150; Top=90; Width=100; Height=20;\\;\r\n"
      "      \\;\r\n"
      "    + T2<TWTabSheet>; Caption=\"Second\";\r\n"
      "      PageIndex=1;\r\n"
      "      Элементы.\r\n"_w +
      "      + E<TWEdit>; Left=10; Top=10; Width=50; Height=26;\\;\r\n"
      "      \\;\r\n"
      "    X;- error.\r\n"
      "  \\;- PageControl PG.\r\n"
      "  + AComment<TWText>; Caption=\"A:\";\r\n"
      "    Left=0; Top=24; Width=20; Height=18;\r\n"
      "    \\;\r\n"
      "\r\n\\;- ORDERS.\r\n";
  EXPECT_NE(text.find(frames), std::string::npos) << text;
  // Controls inside frames are written on their own without a position; the
  // framed edit is beveled and its bevel, like a bevel inside a group, is not.
  for (const char* head : {"  + X<TWEdit>; in PG.\r\n", "  + A<TWEdit>; in GB.\r\n", "  + OK<TWButton>; in GB.\r\n",
                           "  + Z<TWText>; in T1.\r\n    Caption=\"\";\r\n    \\;\r\n",
                           "  + E<TWEdit>; in T2.\r\n    TabOrder=0; TabStop=T;\r\n    Letters=0; Decimals=0;\r\n"
                           "    BorderStyle=bsSingle;\r\n    Beveled=T;\r\n"})
    EXPECT_NE(text.find(head), std::string::npos) << head;
  // Frames that ended up around a single control have no block, and tab sheets appear only inside
  // their page control.
  for (const char* absent : {"+ FB<", "+ EB<", "+ T1<TWTabSheet>; in"}) EXPECT_EQ(text.find(absent), std::string::npos);
  const std::string path = P("ORDERS.wyx");
  // The log lists the contents of all three bevels first and analyses them afterwards, because the
  // analysis of one bevel needs the contents of those inside it.
  EXPECT_EQ(Log(), "-----------\r\n[" + path + "]\r\n" +
                       "  наполнение [GB]:\r\n    + [A]\r\n    + [FB]\r\n    + [OK]\r\n"
                       "  наполнение [FB]:\r\n    + [OK]\r\n"
                       "  наполнение [EB]:\r\n    + [E]\r\n"
                       "  анализ [GB]:\r\n    - [OK]\r\n    итого: содержит 2 --> GroupBox\r\n"
                       "  анализ [FB]:\r\n    итого: рамка вокруг [OK]\r\n"
                       "  анализ [EB]:\r\n    итого: рамка вокруг [E]\r\n"
                       ".. over. GB перекрывает W\r\n"_w +
                       "!! Comment. Форма ["_w + path + "]: элемент [A]\r\n"_w);
  EXPECT_TRUE(diag.Boxes().empty());

  ScansBack(text);
  // A second write keeps the frames found and logs no analysis.
  FosQYSYL(list, m, 0);
  EXPECT_EQ(Written(), text);
  const std::string log = Log(), fill = "наполнение [GB]"_w;
  // Equal results from both ends mean that the heading occurs no more than once, so the second
  // write added no further listing.
  EXPECT_EQ(log.find(fill), log.rfind(fill));
}

// What a bevel turns out to be: nothing inside, around everything, a loop of
// bevels enclosing each other, a group inside a group.
TEST_F(Fos, BevelAnalysis) {
  struct Row {
    void (*setup)(Fos&);
    std::string log, written;
  };
  const std::vector<Row> rows = {
      {[](Fos& f) {
         f.Put(TVFINTBevel, mvcBevl, "B", At(0, 0, 10, 10));
         f.Put(TVFINTEdit, mvcEdit, "Y", At(50, 50, 10, 10));
       },
       "  наполнение [B]:\r\n    ничего не окружает ?\r\n"_w,
       "  + B<TWBevel>;\r\n    Left=0; Top=0; Width=10; Height=10; UnVisible=F;\r\n    \\;\r\n"},
      {[](Fos& f) {
         f.Put(TVFINTBevel, mvcBevl, "B", At(0, 0, 100, 100));
         f.Put(TVFINTEdit, mvcEdit, "X", At(10, 10, 20, 20));
         f.Put(TVFINTEdit, mvcEdit, "Y", At(40, 40, 20, 20));
         TQYAset hidden = At(200, 200, 10, 10);
         // A hidden control outside the bevel does not count, so B still surrounds everything.
         // Such a bevel makes no group: Y keeps its form position 40, 40.
         hidden.uvs = true;
         f.Put(TVFINTEdit, mvcEdit, "H", hidden);
       },
       "  наполнение [B]:\r\n    + [X]\r\n    + [Y]\r\n  анализ [B]:\r\n    итого: содержит 2, окружая все\r\n"_w,
       "  + Y<TWEdit>;\r\n    Left=40; Top=40; Width=20; Height=20;\r\n"},
      {[](Fos& f) {
         f.Put(TVFINTBevel, mvcBevl, "B1", At(0, 0, 50, 50));
         // Both bevels have the same rectangle, and containment includes equal edges, so each
         // holds the other. The analysis of B1 stops at the loop, and B2 is still written as an
         // ordinary bevel.
         f.Put(TVFINTBevel, mvcBevl, "B2", At(0, 0, 50, 50));
         f.Put(TVFINTEdit, mvcEdit, "X", At(10, 10, 10, 10));
         f.Put(TVFINTEdit, mvcEdit, "Y", At(100, 100, 10, 10));
       },
       "  наполнение [B1]:\r\n    + [B2]\r\n    + [X]\r\n  наполнение [B2]:\r\n    + [B1]\r\n    + [X]\r\n"
       "  анализ [B1]:\r\n    - [X]\r\n  рекурсия [B1] !!!\r\n"
       "  анализ [B2]:\r\n    - [X]\r\n    итого: рамка вокруг [B1]\r\n"_w,
       "  + B2<TWBevel>;\r\n    Left=0; Top=0; Width=50; Height=50; UnVisible=F;\r\n"},
      {[](Fos& f) {
         f.Put(TVFINTBevel, mvcBevl, "G1", At(0, 0, 300, 200));
         f.Put(TVFINTBevel, mvcBevl, "G2", At(10, 10, 100, 100));
         f.Put(TVFINTEdit, mvcEdit, "A", At(20, 20, 20, 20));
         f.Put(TVFINTEdit, mvcEdit, "C", At(30, 30, 20, 20));
         f.Put(TVFINTEdit, mvcEdit, "D", At(200, 20, 20, 20));
         // A visible control outside keeps G1 from surrounding everything, which would stop it
         // from becoming a group. A and C pass to G2, so G1 holds two entries, G2 and D.
         f.Put(TVFINTEdit, mvcEdit, "Y", At(500, 500, 10, 10));
       },
       "  наполнение [G1]:\r\n    + [G2]\r\n    + [A]\r\n    + [C]\r\n    + [D]\r\n"
       "  наполнение [G2]:\r\n    + [A]\r\n    + [C]\r\n"
       "  анализ [G1]:\r\n    - [A]\r\n    - [C]\r\n    итого: содержит 2 --> GroupBox\r\n"
       "  анализ [G2]:\r\n    итого: содержит 2 --> GroupBox\r\n"_w,
       std::string("\r\n  + G1<TWPanel>;\r\n    Left=0; Top=0; Width=300; Height=200;\r\n") + "    Элементы.\r\n"_w +
           "    + G2<TWPanel>; in G1.\r\n      Left=10; Top=10; Width=100; Height=100;\r\n      Элементы.\r\n"_w +
           "      + A<TWEdit>; Left=10; Top=10; Width=20; Height=20;\\;\r\n"
           "      + C<TWEdit>; Left=20; Top=20; Width=20; Height=20;\\;\r\n      \\;\r\n"
           "    + D<TWEdit>; Left=200; Top=20; Width=20; Height=20;\\;\r\n    \\;\r\n\r\n\\;- ORDERS."},
  };
  for (const Row& r : rows) {
    list.fir = list.lst = nullptr;
    // The log is deleted so that the exact comparison sees this row's write only. On the first row
    // there may be nothing to delete, and the result is ignored.
    std::remove(P(std::string(kFosLogName)).c_str());
    r.setup(*this);
    FosQYSYL(list, m, 0);
    const std::string text = Written();
    EXPECT_EQ(Log(), "-----------\r\n[" + P("ORDERS.wyx") + "]\r\n" + r.log);
    EXPECT_NE(text.find(r.written), std::string::npos) << text;
    ScansBack(text);
  }
}

TEST_F(Fos, TabSheetsUpToTheLimit) {
  TWyxDiag diag;
  QYSYC* pg = Put(TVFINTPageControl, mvcPags, "PG", At(0, 0, 100, 100));
  auto sheet = [&](int i) {
    static_cast<TQYTbsh*>(Put(TVFINTTabSheet, mvcTbsh, "S" + std::to_string(i), At(0, 0, 100, 100), pg)->vix->vis.dat)
        ->pgi = i;
  };
  for (int i = kFosMaxTabSheets; i >= 1; --i) sheet(i);  // listed last page first
  FosQYSYL(list, m, 0);
  EXPECT_TRUE(diag.Boxes().empty());
  EXPECT_NE(Written().find("+ S128<"), std::string::npos);
  // The \"<\" belongs to the pattern: without it S1 would also match S10 or S128.
  EXPECT_LT(Written().find("+ S1<"), Written().find("+ S128<"));
  // Page 0 would come first in page order, yet it is the one dropped. The limit of 128 thus
  // applies in list order, before the sheets are sorted.
  sheet(0);  // one sheet more
  FosQYSYL(list, m, 0);
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{
                              {WyxBox::Error, "Превышен предел kTSE"_w + std::string(kWyxBoxEnd), "FosQYSYL"}}));
  const std::string text = Written();
  // The sheets met first are kept and written in page order.
  EXPECT_EQ(text.find("+ S0<"), std::string::npos);
  EXPECT_LT(text.find("+ S1<"), text.find("+ S2<"));
  EXPECT_NE(text.find("+ S128<"), std::string::npos);
}

TEST(FosLines, BuildersAndColumnVisibility) {
  EXPECT_EQ(WidEdtLet(5), 60);
  EXPECT_EQ(WidCmbLet(5), 81);
  std::string s;
  FosFontLine(s);
  EXPECT_EQ(s, "+ Font<TWFont>; Name=\"Courier New\"; Size=12;\\;");
  // The same string is passed again without clearing: the builder replaces its content and does
  // not append.
  FosGridFont(0, s);
  EXPECT_EQ(s, "+ FontHead<TBFont>; Name=\"Courier New\"; Size=12; Style=[fsBold]; BackgroundColor=00C0C0C0H;\\;");
  FosGridFont(2, s);
  // Size stands before Color here, whereas the grid block in the written file has Color before
  // Size. The two texts must not be assumed equal for the cursor font.
  EXPECT_EQ(s, "+ FontSimpCursor<TBFont>; Name=\"Courier New\"; Size=12; Color=00FFFFFFH; BackgroundColor=00800000H;\\;");

  QYFRE* m = NewQYFRE("T", "");
  QYOPR* d = NewOPR(m, oprDEC);
  struct Row {
    std::uint8_t fbt, lbt;
    std::int32_t n;
    bool visible;
  };
  // The first two rows differ only in the column number: a character field is hidden in column 1
  // and shown in column 2. The others use an integer field, so there the outcome turns on lbt.
  for (const Row& r : std::vector<Row>{{fbtChar, lbtNONE, 1, false}, {fbtChar, lbtNONE, 2, true},
                                       {fbtIntr, lbtREL, 3, false}, {fbtIntr, lbtMOMINP, 3, false},
                                       {fbtIntr, lbtDINK, 3, false}, {fbtIntr, lbtSECKEY, 3, true},
                                       {fbtIntr, lbtKEY, 1, true}}) {
    As<QYDEC>(d)->fbt = r.fbt;
    As<QYDEC>(d)->lbt = r.lbt;
    // The cast matters for the message: lbt is an 8-bit value and would be printed as a character.
    EXPECT_EQ(ColVisDEC(d, r.n), r.visible) << int(r.lbt) << " " << r.n;
  }
  DoneQYFRE(m);
}

}  // namespace
