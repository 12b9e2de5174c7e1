// Settings text of added controls: golden Wyx text with a fixed clock, Top and
// TabOrder running on from the settings, the advance of each kind, the grid's
// columns, and the text read back by the scanner and the parser.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/cis.h"
#include "script/core/forms.h"
#include "script/core/registry.h"
#include "script/core/testkit/diag.h"
#include "script/parser/genaddv.h"
#include "script/parser/genfisa.h"
#include "testing/script/parser/parsetest.h"

namespace {

// A constant moment keeps the header line of the golden text the same on every run; AddV prints it
// as 14.12.2026-10:20:30.000.
BZDATIM FixedNow() {
  BZDATIM v;
  int err;
  StrToDaTi("14.12.2026 10:20:30", v, err);
  return v;
}

// A settings module of a form «F» with one control whose TOP and TABORDER the
// compiler would have given; its extension's closing position is the "\;" of F.
struct Form {
  // Parses the small form, then hangs a hand-built value set on the block of Old, because AddV
  // takes the highest Top and TabOrder from such values and not from the text.
  Form()
      : text("\x92#F<TWForm> !\r\n  + Old<TWEdit>; Top=40; TabOrder=2;\r\n  \\;\r\n\\;\r\n"), mod(text, "FORMS") {
    QYUSM ctx{};
    EXPECT_TRUE(ParsWyx(mod.m, &ctx));
    type = As<QYTYP>(mod.m->fir);
    auto* ext = static_cast<QYFOS*>(type->ctr);
    ext->fvi.oic = type->oic - 1;  // as the merge sets it: the last character before "\;"
    QYRTC* cls = RegRtvClass(mod.m, "TWEdit");
    auto* set = NewRec<TQYAVCL>(mod.m);
    // These are the starting points the tests count from: Top 40 plus one row of 31 gives the
    // first added control Top=71, and TabOrder 2 makes 3 the next free number.
    for (auto [name, value] : {std::pair{"Top", 40}, std::pair{"TabOrder", 2}, std::pair{"Left", 900}}) {
      auto* v = NewRec<TQYPVCL>(mod.m);
      v->puc = AddRtvProp(mod.m, cls, name, fbtLint, set->lst ? 2 : 1);
      v->vin = value;
      // yvx marks a value as assigned. Left keeps its 900 but stays unassigned, so the set also
      // holds a value that the settings did not give.
      v->yvx = std::string_view(name) != "Left";
      (set->lst ? set->lst->nxt : set->fir) = v;
      set->lst = v;
    }
    // The first block of the form is Old. The tag mvcAVCL has to go with dat, since it tells
    // readers that dat points to a TQYAVCL.
    auto* obj = static_cast<QYWOS*>(As<QYWTH>(type->fir)->ext);
    obj->vis.typ = mvcAVCL;
    obj->vis.dat = set;
  }
  // A control of the kind with a caption (none for nil).
  TVFIN* Control(int kind, const char* name, const char* caption, std::int32_t letters = 0) {
    QYOPR* decl = NewDEC(mod.m);
    // Without a caption the control gets no interface information at all, so a test that goes
    // through d->par must pass a caption.
    QYDEI* info = caption ? NewDEI(decl) : nullptr;
    if (info) {
      info->ncl = BslStr(mod.m, caption);
      info->lts = letters;
    }
    TVFIN* d = NewTVFIN(mod.m, fir, lst, kind, info, sizeof(TVFIN));
    d->nam = BslStr(mod.m, name);
    // Each call adds to both lists and leaves the newest system record in sys, replacing the one
    // before; a test that sets flags or a record type on sys does so after this call.
    sys = AddQYSYC(mod.m, sf, sl, d);
    return d;
  }
  // The module text with the source edits put in at their places.
  std::string Edited() const {
    std::string out = text;
    const QYCIS* t = mod.m->cis;
    // Goes from the last entry to the first: an insertion shifts only the text behind it, so the
    // offsets of entries still to come stay valid as long as the table is in rising order. Without
    // a table the loop does not run and the text comes back unchanged.
    for (std::int32_t i = t ? t->cnt - 1 : -1; i >= 0; --i) {
      std::string add;
      // The edits of one entry share a place, so they are joined in chain order first and inserted
      // as one piece.
      for (const QYCIE* e = t->ent[i].fir; e; e = e->nxt) add.append(t->buf + e->vel->oif, static_cast<std::size_t>(e->vel->szt));
      out.insert(static_cast<std::size_t>(t->ent[i].key->oif), add);
    }
    return out;
  }
  // Must stay declared before mod: members are initialised in declaration order, and the
  // constructor of mod reads this text.
  std::string text;
  ScannedModule mod;
  QYTYP* type;
  TVFIN *fir = nullptr, *lst = nullptr;
  QYSYC *sf = nullptr, *sl = nullptr, *sys = nullptr;
};

TEST(WyxAddV, TwoEditsGoldenTextThatParsesBack) {
  TWyxDiag diag;
  // The clock is global to the generator, so the previous one is kept and put back at the end;
  // otherwise later tests would run with the fixed moment.
  const TAddVClock prev = SetAddVClock(FixedNow);
  Form f;
  AddVRun run(f.type);
  AddV(run, f.Control(TVFINTEdit, "Name", ("Имя_5"_w).c_str()), f.sys);
  AddV(run, f.Control(TVFINTEdit, "Addr", ("Адрес_8"_w).c_str(), 4), f.sys);
  // Two edits of 31 each: the first stands at 71, the second at 102, and 133 is left for the next.
  // Each label sits 4 below its control's Top, hence 75 and 106.
  EXPECT_EQ(run.y, 71 + 62);
  // The run holds the next free number: 3 and 4 are used up, 5 remains.
  EXPECT_EQ(run.tab, 5);
  const std::string head = "Добавление от 14.12.2026-10:20:30.000.\r\n"_w;
  // Widths follow the text at 10 per character: the five characters of the first caption give a
  // label of 50 and the edit's Left is 10+50+10=70; seven characters give 70 and 90. Letters=4
  // makes the second edit 50 wide, while Letters=0 gives 150.
  const std::string added =
      head +
      "  + Name<TWEdit>;\r\n"
      "    + Comment<TWLabel>; Caption=\"" + "Имя_5"_w + "\";\r\n"
      "      Left=10; Top=75; Width=50;\r\n"
      "      + Font<TWFont>; Name=\"Courier New\"; Size=12;\\;\r\n"
      "      \\;\r\n"
      "    TabOrder=3; TabStop=T;\r\n"
      "    + Font<TWFont>; Name=\"Courier New\"; Size=12;\\;\r\n"
      "    Left=70; Top=71; Width=150; Height=26;\r\n"
      "    Letters=0; Decimals=0;\r\n"
      "    BorderStyle=bsSingle;\r\n"
      "    \\;\r\n" +
      head +
      "  + Addr<TWEdit>;\r\n"
      "    + Comment<TWLabel>; Caption=\"" + "Адрес_8"_w + "\";\r\n"
      "      Left=10; Top=106; Width=70;\r\n"
      "      + Font<TWFont>; Name=\"Courier New\"; Size=12;\\;\r\n"
      "      \\;\r\n"
      "    TabOrder=4; TabStop=T;\r\n"
      "    + Font<TWFont>; Name=\"Courier New\"; Size=12;\\;\r\n"
      "    Left=90; Top=102; Width=50; Height=26;\r\n"
      "    Letters=4; Decimals=0;\r\n"
      "    BorderStyle=bsSingle;\r\n"
      "    \\;\r\n";
  const std::string edited = f.Edited();
  // The last "\;" of the source closes the form, not Old, so the comparison also proves that
  // nothing before that place or after it was changed.
  EXPECT_EQ(edited, f.text.substr(0, f.text.rfind("\\;")) + added + "\\;\r\n");
  EXPECT_TRUE(InSet(f.mod.m->frc, frcROUT));
  EXPECT_EQ(f.mod.m->cis->ent[0].fir->bte, 1);
  // read back: the form holds three control blocks with the written values
  ScannedModule back(edited, "FORMS");
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(back.m, &ctx));
  std::vector<std::string> blocks;
  // Walks only the direct children of the form, so the nested Comment and Font blocks are not
  // counted. The parser gives names in upper case, hence NAME for the written Name.
  for (const QYOPR* n = As<QYTYP>(back.m->fir)->fir; n; n = n->nxtO)
    if (n->typ == oprWTH) blocks.emplace_back(PView(static_cast<const QYWOS*>(As<QYWTH>(n)->ext)->nam));
  EXPECT_EQ(blocks, (std::vector<std::string>{"OLD", "NAME", "ADDR"}));
  EXPECT_TRUE(diag.Boxes().empty());
  SetAddVClock(prev);
}

TEST(WyxAddV, AdvanceOfEachKind) {
  TWyxDiag diag;
  Form f;
  // An enumeration of three values, set below as the type of each case's declaration; the radio
  // group takes its height from it, 78, and advances by 83.
  QYOPR* colors = NewOPR(f.mod.m, oprENU);
  As<QYENU>(colors)->qen = 3;
  struct Case {
    int kind;
    bool noShift;
    std::int32_t advance;
    std::string firstLine;  // after the header
  };
  // noShift is set on both the edit and the combo box, yet only the edit then advances by 0; the
  // combo box still takes its 31.
  const std::vector<Case> cases = {
      {TVFINTEdit, true, 0, "  + C<TWEdit>;"},
      {TVFINTComboBox, true, 31, "  + C<TWComboBox>;"},
      {TVFINTButton, false, 35, "  + C<TWButton>; Caption=\"Cap\";"},
      {TVFINTCheckBox, false, 23, "  + C<TWCheckBox>; Caption=\"Cap\";"},
      {TVFINTRadioGroup, false, 83, "  + C<TWRadioGroup>; Caption=\"Cap\";"},
      {TVFINTCheckListBox, false, 83, "  + C<TWCheckListBox>;"},
      {TVFINTGrid, false, 155, "  + C<TWGrid>; Techno=T;"},
  };
  for (const Case& c : cases) {
    // A new run for each case reads the starting values from the settings again, so every case
    // begins at 71 whatever the one before it added.
    AddVRun run(f.type);
    run.noHeader = true;
    TVFIN* d = f.Control(c.kind, "C", "Cap");
    if (c.noShift) Incl(d->ste, noShift);
    As<QYDEC>(d->par->decl)->abt = colors;
    if (f.mod.m->cis) FreeCIS(f.mod.m->cis);  // a table of its own per case
    // The freed table must not stay reachable. With nil here AddV starts a new one, and ent[0].fir
    // below is the first line of this case.
    f.mod.m->cis = nullptr;
    AddV(run, d, f.sys);
    EXPECT_EQ(run.y, 71 + c.advance) << c.firstLine;
    const QYCIS* t = f.mod.m->cis;
    const QYCIE* first = t->ent[0].fir;
    // Each written line is an edit of its own, chained by nxt. As the run has no header, the first
    // edit is already the control's opening line.
    EXPECT_EQ(std::string(t->buf + first->vel->oif, first->vel->szt), c.firstLine + "\r\n");
    if (c.kind == TVFINTRadioGroup) {  // three values: 78 high, the label in the middle
      const QYCIE* label = first->nxt->nxt;
      EXPECT_EQ(std::string(t->buf + label->vel->oif, label->vel->szt), "      Left=10; Top=101; Width=30;\r\n");
    }
    // A grid without sycGRD gets a fixed place with Top=0 instead of the running Top, but the run
    // still advances by 155.
    if (c.kind == TVFINTGrid) {
      const QYCIE* pos = first->nxt;
      EXPECT_EQ(std::string(t->buf + pos->vel->oif, pos->vel->szt), "    Left=10; Top=0; Width=350; Height=150;\r\n");
    }
  }
  AddVRun run(f.type);
  AddV(run, f.Control(TVFINTProgressBar, "Bar", "Cap"), f.sys);
  // The recorder covers the whole test, so the single box also shows that none of the supported
  // kinds above raised one.
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Error,
                                                   "XWyxPARS`AxfQYSYL.AddV. [F].[Bar]          \r\n" +
                                                   "Не реализовано добавление типа"_w + "          \r\nTWProgressBar          \r\n",
                                                   "FORMS"}}));
}

TEST(WyxAddV, MainGridWithColumnsOfItsRecord) {
  TWyxDiag diag;
  Form f;
  QYFRE* m = f.mod.m;
  auto field = [&](QYOPR* type, const char* name, std::uint8_t fbt, const char* caption, std::int32_t letters) {
    auto* d = As<QYDEC>(AddDEC(m, type, false));
    d->nam = BslStr(m, name);
    d->fbt = fbt;
    if (caption) {
      // NewDEI hangs the new information on d, which is why the next line can reach it through
      // d->itf. With a nil caption d has none, and the field gets no column, as "hidden" shows.
      NewDEI(d)->ncl = BslStr(m, caption);
      d->itf->lts = letters;
    }
    return d;
  };
  QYOPR* pt = NewOPR(m, oprTYP);
  field(pt, "x", fbtLint, "X", 0);
  QYOPR* rec = NewOPR(m, oprTYP);
  field(rec, "f_id", fbtChar, "Code", 3);
  field(rec, "hidden", fbtLint, nullptr, 0);
  QYDEC* p = field(rec, "p", 0, "", 0);
  // A field of a record type gives no column itself; its fields do, with its name in front: x
  // inside p becomes p_x.
  p->abt = pt;
  field(rec, "r", fbtLint, "Rel", 0)->lbt = lbtREL;
  AddVRun run(f.type);
  run.noHeader = true;
  TVFIN* g = f.Control(TVFINTGrid, "G", nullptr);  // a grid is written without interface information too
  // sycGRD makes this the main grid: it is aligned to the client area, gets scroll bars and fonts,
  // and a status bar follows it as a separate control.
  Incl(f.sys->ste, sycGRD);
  f.sys->rct = rec;
  AddV(run, g, f.sys);
  const std::string edited = f.Edited();
  const std::size_t from = edited.find("  + G<TWGrid>");
  // Has to stop the test here, since substr with npos would throw.
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(edited.substr(from),
            "  + G<TWGrid>; Techno=T;\r\n"
            "    RowsPerWindow=35; Align=alClient;\r\n"
            "    Left=0; Top=0; Width=0; Height=0;\r\n"
            "    + VScrollBar<TWScrollBar>; Left=*; Height=*;\\;\r\n"
            "    + HScrollBar<TWScrollBar>; Top=*; Width=*; Max=*;\\;\r\n"
            "    + FontHead<TBFont>; Name=\"Courier New\"; Size=12; Style=[fsBold]; BackgroundColor=00C0C0C0H;\\;\r\n"
            "    + FontSimp<TBFont>; Name=\"Courier New\"; Size=12; BackgroundColor=00FFFFFFH;\\;\r\n"
            "    + FontSimpCursor<TBFont>; Name=\"Courier New\"; Size=12; Color=00FFFFFFH; BackgroundColor=00800000H;\\;\r\n"
            "    + Column<TColumn>; Name=\"fid\"; Caption=\"Code\"; SelfFont=F; Visible=F; Order=1;\r\n"
            "      Width=30; Letters=3; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"p_x\"; Caption=\"X\"; SelfFont=F; Visible=T; Order=2;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"r\"; Caption=\"Rel\"; SelfFont=F; Visible=F; Order=3;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    CounterPanel=\"Counter\"; SearchPanel=\"Search\";\r\n"
            "    \\;\r\n"
            "  + FStatusBar<TWStatusBar>;\r\n"
            "    + Panel<TWStatusPanel>; Name=\"Counter\"; Width=80; Text=\"counter ...\";\\;\r\n"
            "    + Panel<TWStatusPanel>; Name=\"Search\"; Width=60; Text=\"search ...\";\\;\r\n"
            "    \\;\r\n"
            "\\;\r\n");
  EXPECT_EQ(run.y, 71 + 155);
  ScannedModule back(edited, "FORMS");
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(back.m, &ctx));
}

// A grid's columns come through a chain of kFisaNestMax record types, the
// grid's own included, and from at most kFisaFieldMax declarations (records
// holding another twice over); past either the walk stops with a warning.
TEST(WyxAddV, GridColumnLimits) {
  struct Case {
    const char* what;
    std::function<QYOPR*(QYFRE*)> record;
    std::vector<std::string> present, absent, log;
  };
  // A nil type gives a plain integer field, otherwise a field of that record type. All get a
  // caption, so a missing column can only come from a limit.
  const auto field = [](QYFRE* m, QYOPR* type, const char* name, QYOPR* of) {
    auto* d = As<QYDEC>(AddDEC(m, type, false));
    d->nam = BslStr(m, name);
    d->fbt = of ? 0 : fbtLint;
    d->abt = of;
    NewDEI(d)->ncl = BslStr(m, name);
    return d;
  };
  // R0 .. R(types-1): each a field x and a field n of the next
  const auto chain = [field](int types) {
    return [field, types](QYFRE* m) {
      QYOPR* next = nullptr;
      // Built from the innermost record outwards, as each needs the next one to exist. The
      // innermost has no field n, so a chain of exactly the limit ends without a warning.
      for (int k = types - 1; k >= 0; --k) {
        QYOPR* r = NewOPR(m, oprTYP);
        field(m, r, "x", nullptr);
        if (next) field(m, r, "n", next);
        next = r;
      }
      return next;
    };
  };
  // D0 (a, b of an empty record), Dk (a, b of D(k-1)): D13 takes 32766
  // declarations; the grid's record holds two of it and then its own fields
  const auto twice = [field](std::vector<const char*> own) {
    // D0 takes 2 declarations and Dk takes 2+2*D(k-1): 2, 6, 14 and so on to 32766 for D13. The
    // grid's a and b make 2+2*32766=65534, so the first own field is number 65535, the last
    // allowed, and a second one is past the limit. The innermost record is empty, so all this
    // yields no columns but the own fields.
    return [field, own](QYFRE* m) {
      QYOPR* prev = NewOPR(m, oprTYP);
      for (int k = 0; k <= 13; ++k) {
        QYOPR* d = NewOPR(m, oprTYP);
        field(m, d, "a", prev);
        field(m, d, "b", prev);
        prev = d;
      }
      QYOPR* r = NewOPR(m, oprTYP);
      field(m, r, "a", prev);
      field(m, r, "b", prev);
      for (const char* f : own) field(m, r, f, nullptr);
      return r;
    };
  };
  std::string deep = "x";
  // With a limit of 100 the loop puts 99 times "n_" before x: the name of x in the hundredth
  // record. Its neighbour n, named in past, is the field that would lead to the record beyond.
  for (int k = 1; k < kFisaNestMax; ++k) deep = "n_" + deep;
  const std::string past = deep.substr(0, deep.size() - 1) + "n";
  const std::string w = "Warning * AxfQYSYL.AddV. [F].[G] ";
  const Case cases[] = {
      {"a chain at the limit", chain(kFisaNestMax), {"Name=\"" + deep + "\""}, {}, {}},
      {"a chain one type longer", chain(kFisaNestMax + 1), {"Name=\"" + deep + "\""}, {}, {w + "запись вложена глубже 100 ["_w + past + "]"}},
      {"the last declaration", twice({"z"}), {"Name=\"z\""}, {}, {}},
      {"one declaration more", twice({"y", "z"}), {"Name=\"y\""}, {"Name=\"z\""}, {w + "в записи больше 65535 полей [z]"_w}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWyxDiag diag;
    Form f;
    AddVRun run(f.type);
    run.noHeader = true;
    TVFIN* g = f.Control(TVFINTGrid, "G", nullptr);
    Incl(f.sys->ste, sycGRD);
    f.sys->rct = c.record(f.mod.m);
    AddV(run, g, f.sys);
    const std::string edited = f.Edited();
    for (const std::string& text : c.present) EXPECT_NE(edited.find(text), std::string::npos) << text;
    for (const std::string& text : c.absent) EXPECT_EQ(edited.find(text), std::string::npos) << text;
    std::vector<std::string> log;
    // The first ten characters of each line are cut off before comparing. The lists must then
    // match exactly, so an empty expected log proves that no warning came.
    for (const std::string& l : diag.lines) log.push_back(l.substr(10));
    EXPECT_EQ(log, c.log);
  }
}

}  // namespace
