// The form-description writer: the golden file of an empty control list (fixed
// clock and screen), the layout of edits, buttons, check boxes and a grid over a
// record type with a nested record, font registration, the line builders, and
// that every file written scans back without a word.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/testdir.h"
#include "script/core/datadesc.h"
#include "script/core/fosgen.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"

namespace {

BZDATIM FixedNow() {
  BZDATIM v = 0;
  int err;
  StrToDaTi("14.12.2026 10:20:30", v, err);
  return v;
}

struct Fos : ScratchTest {
  QYFRE* m = NewQYFRE("ORDERS", "");
  TVFIN *cdf = nullptr, *cdl = nullptr;
  QYSYL list{};
  std::string cwd;
  FosEnv old;

  void SetUp() override {
    ScratchTest::SetUp();
    cwd = GetCurDir();
    ASSERT_TRUE(SetCurDir(dir_.string()));
    FosEnv env;
    env.now = FixedNow;
    old = SetFosEnv(env);
    list.way = BslStr(m, P("ORDERS.wyx"));
  }
  void TearDown() override {
    SetFosEnv(old);
    DoneQYFRE(m);
    SetCurDir(cwd);
    ScratchTest::TearDown();
  }

  QYSYC* Add(int kind, std::string_view name, std::string_view caption, std::int32_t letters = 0) {
    QYDEI* info = NewRec<QYDEI>(m);
    info->ncl = BslStr(m, caption);
    info->lts = letters;
    if (letters) info->fom = BslStr(m, "X");
    TVFIN* d = NewTVFIN(m, cdf, cdl, kind, info, sizeof(TVFIN));
    d->nam = BslStr(m, name);
    return AddQYSYC(m, list.fir, list.lst, d);
  }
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
  // The text scans as the module ORDERS without a log line or a box.
  void ScansBack(const std::string& text) {
    TWyxDiag diag;
    QYFRE* back = NewQYFRE("ORDERS", "");
    int err;
    ASSERT_TRUE(SetTextFRE(back, text, err));
    EXPECT_TRUE(ScanWyx(back));
    EXPECT_TRUE(InSet(back->frc, frcFOSU));
    EXPECT_TRUE(diag.lines.empty()) << diag.lines.front();
    EXPECT_TRUE(diag.Boxes().empty());
    DoneQYFRE(back);
  }
};

TEST_F(Fos, EmptyListGolden) {
  TWyxDiag diag;
  GenQYSYL(m, list);
  const std::string sep(75, '\x90');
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
  EXPECT_EQ(Slurp(P(std::string(kFosLogName))), "-----------\r\n[" + P("ORDERS.wyx") + "]\r\n");
  EXPECT_TRUE(diag.lines.empty());
  ScansBack(Written());

  // A menu bar and a from-text (whose braces would end its comment).
  list.frm = BslStr(m, "SELECT {x} \"q\"");
  FosQYSYL(list, m, 1);
  const std::string text = Written();
  EXPECT_NE(text.find("    {from \"SELECT (x)  q \"}\r\n"), std::string::npos);
  EXPECT_NE(text.find("ClientHeight=759;"), std::string::npos);
  ScansBack(text);
}

TEST_F(Fos, LayoutOfEditsButtonsCheckBoxAndGrid) {
  TWyxDiag diag;
  QYOPR* adr = AddOPR(m, oprTYP, &m->fir, false, &m->lst);
  Field(adr, "CITY", nullptr, "Город"_w);
  Field(adr, "ZIP");
  QYOPR* rec = AddOPR(m, oprTYP, &m->fir, false, &m->lst);
  QYOPR* id = Field(rec, "ID");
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
  Incl(hidden->vin->par->sti, deiNOF);
  GenQYSYL(m, list);
  EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  !!! GenQYSYL. [ORDERS] Список элементов управления не пуст ..."_w});
  diag.Clear();
  const std::string text = Written();
  EXPECT_EQ(text.find("HIDDEN"), std::string::npos);

  // Labels end together, edits start together: the widest label is 130.
  const std::string edits = "    + Comment<TWLabel>; Caption=\"Name\";\r\n      Left=100; Top=9; Width=40; Height=18;\r\n"
                            "      + Font<Font1>\\;\r\n      \\;\r\n    Left=150; Top=5; Width=150; Height=26;\r\n";
  EXPECT_NE(text.find(edits), std::string::npos) << text;
  EXPECT_NE(text.find("Left=10; Top=40; Width=130; Height=18;\r\n"), std::string::npos);
  EXPECT_NE(text.find("    Left=150; Top=36; Width=150; Height=26;\r\n"), std::string::npos);
  EXPECT_NE(text.find("Left=110; Top=71; Width=30; Height=18;\r\n"), std::string::npos);
  EXPECT_NE(text.find("    Left=150; Top=67; Width=60; Height=26;\r\n"), std::string::npos);  // 5 letters
  EXPECT_NE(text.find("    Letters=5; Decimals=0;\r\n"), std::string::npos);
  // Two buttons side by side, then the check box and the grid below.
  EXPECT_NE(text.find("    Left=10; Top=98; Width=40; Height=30;\r\n"), std::string::npos);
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
  control(TVFINAVCL, "D", 0xFF);  // a plain font
  FosQYSYL(list, m, 0);
  const std::string text = Written();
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
  g->hdr.col = 0x808000;
  edit(TVFINTDateEdit, mvcEdit, "D")->cal = true;
  edit(TVFINTEdit, mvcEdit, "E");  // a bitmap alone makes no button
  FosQYSYL(list, m, 0);
  const std::string text = Written();
  const std::string button = "; Caption=\"\"; Bitmap=\"PICK_BMP\"; NumGlyphs=2; Width=18;\\;\r\n";
  EXPECT_NE(text.find("  + G<TWGuider>;"), std::string::npos);
  EXPECT_NE(text.find("TabOrder=0; TabStop=T; Color=00C0C0C0H;\r\n"), std::string::npos);
  EXPECT_NE(text.find("    + Button<TGButton>" + button), std::string::npos);
  EXPECT_NE(text.find("    + CalendarButton<TCButton>" + button), std::string::npos);
  EXPECT_EQ(text.find("Button", text.find("  + E<TWEdit>;")), std::string::npos);
  ScansBack(text);
}

TEST(FosLines, BuildersAndColumnVisibility) {
  EXPECT_EQ(WidEdtLet(5), 60);
  EXPECT_EQ(WidCmbLet(5), 81);
  std::string s;
  FosFontLine(s);
  EXPECT_EQ(s, "+ Font<TWFont>; Name=\"Courier New\"; Size=12;\\;");
  FosGridFont(0, s);
  EXPECT_EQ(s, "+ FontHead<TBFont>; Name=\"Courier New\"; Size=12; Style=[fsBold]; BackgroundColor=00C0C0C0H;\\;");
  FosGridFont(2, s);
  EXPECT_EQ(s, "+ FontSimpCursor<TBFont>; Name=\"Courier New\"; Size=12; Color=00FFFFFFH; BackgroundColor=00800000H;\\;");

  QYFRE* m = NewQYFRE("T", "");
  QYOPR* d = NewOPR(m, oprDEC);
  struct Row {
    std::uint8_t fbt, lbt;
    std::int32_t n;
    bool visible;
  };
  for (const Row& r : std::vector<Row>{{fbtChar, lbtNONE, 1, false}, {fbtChar, lbtNONE, 2, true},
                                       {fbtIntr, lbtREL, 3, false}, {fbtIntr, lbtMOMINP, 3, false},
                                       {fbtIntr, lbtDINK, 3, false}, {fbtIntr, lbtSECKEY, 3, true},
                                       {fbtIntr, lbtKEY, 1, true}}) {
    As<QYDEC>(d)->fbt = r.fbt;
    As<QYDEC>(d)->lbt = r.lbt;
    EXPECT_EQ(ColVisDEC(d, r.n), r.visible) << int(r.lbt) << " " << r.n;
  }
  DoneQYFRE(m);
}

}  // namespace
