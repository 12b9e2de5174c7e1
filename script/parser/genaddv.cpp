// Settings text of added controls (see genaddv.h): one writer per control kind
// over the shared edit, radio-group and grid patterns; each line a source edit.
#include "script/parser/genaddv.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "script/core/cis.h"
#include "script/core/fosgen.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/core/datadesc.h"
#include "script/parser/genfisa.h"

namespace {

// While this is null, AddV takes the time from NowDaTi.
TAddVClock g_clock = nullptr;

std::string Str(PSTR s) { return std::string(PView(s)); }
std::string Num(std::int32_t n) { return std::to_string(n); }
std::string Font() {
  std::string f;
  FosFontLine(f);
  return f;
}

// The highest value of an integer property of the control objects of the
// settings type's with-blocks that are switched on, nested blocks included
// (no deeper than the parse lets blocks nest, kWyxMaxNest).
void Highest(const QYOPR* first, std::string_view prop, std::int32_t& best) {
  for (const QYOPR* n = first; n; n = n->nxtO) {
    // A block that is switched off is skipped together with everything nested in it.
    if (n->typ != oprWTH || IsOprOff(n)) continue;
    const auto* w = As<QYWTH>(n);
    const auto* obj = InSet(w->kste, wthWOS) ? static_cast<const QYWOS*>(w->ext) : nullptr;
    // The property name is compared exactly, so callers pass it in capitals. Only integer
    // properties (fbtLint) with yvx set count.
    if (obj && obj->vis.typ == mvcAVCL && obj->vis.dat)
      for (const TQYPVCL* v = static_cast<const TQYAVCL*>(obj->vis.dat)->fir; v; v = v->nxt)
        if (v->yvx && v->puc && v->puc->fbt == fbtLint && v->puc->poc && PView(v->puc->poc->nao) == prop)
          best = std::max(best, v->vin);
    // Nested blocks are searched even when this one has no control object. best is only ever
    // raised, so the caller's starting value comes back when nothing matches.
    Highest(w->fir, prop, best);
  }
}

// Writes the added values for one control descriptor of a form.
struct Writer {
  // Shared by the AddV calls of one run: tab, y and entry carry on from control to control, while
  // the rest of the writer is made anew for each.
  AddVRun& run;
  QYFRE* m;
  QYCIS* cis;
  TVFIN* d;
  QYSYC* sys;
  QYDEI* itf;
  std::string nm, cap, vis;
  // Length of the caption in characters; labels are given 10 units for each.
  std::int32_t a = 0;
  std::int32_t visits = 0;  // declarations the column walk has taken

  void Line(std::string_view text) {
    QYVEL* e = NewVEL(m);
    e->typ = tyvSTR;
    const std::string line = std::string(text) + "\r\n";
    // Each line is an edit of its own at the run's entry, and its size counts the two characters
    // of the line end.
    e->oif = PutCISText(cis, line);
    e->szt = e->zif = static_cast<std::int32_t>(line.size());
    if (QYCIE* edit = AddCISEditAt(cis, run.entry, e)) edit->bte = 1;
  }
  // Uses up a tab number at each call, so a control may ask for it only once.
  std::string TabLine() { return "    TabOrder=" + Num(run.tab++) + "; TabStop=T;"; }

  // The edit pattern: class C of width W, its letters line unless combo, and
  // the class's sub-object line before the closing one.
  void Edit(std::string_view cls, std::int32_t w, bool letters, std::string_view sub) {
    Line("  + " + nm + "<" + std::string(cls) + ">;" + vis);
    // The label is a sub-object with a closing line of its own; the lines after that closing
    // belong to the control again.
    Line("    + Comment<TWLabel>; Caption=" + WyxQuoted(cap) + ";" + vis);
    Line("      Left=10; Top=" + Num(run.y + 4) + "; Width=" + Num(a * 10) + ";");
    Line("      " + Font());
    Line("      \\;");
    Line(TabLine());
    Line("    " + Font());
    // The label starts at 10 and the control stands 10 past its end: a caption of 7 characters
    // fills 10 to 80, and the control begins at 90.
    Line("    Left=" + Num(a * 10 + 20) + "; Top=" + Num(run.y) + "; Width=" + Num(w) + "; Height=26;");
    if (letters) {
      // itf is read without a test here; Write has already turned away edit kinds that have none.
      Line("    Letters=" + Num(itf->lts) + "; Decimals=" + Num(itf->dcs) + ";");
      Line("    BorderStyle=bsSingle;");
    }
    if (!sub.empty()) Line(sub);
    Line("    \\;");
  }
  void Shift(std::int32_t by, bool always) {
    // With noShift, y stays put and the next control lands on the same row, unless always is set.
    // The usual step of 31 is the height 26 plus a gap of 5.
    if (always || !InSet(d->ste, noShift)) run.y += by;
  }
  // The radio-group pattern, also the check-list box's (no caption on the
  // block, a visible label, one column, width 150).
  void Group(bool checkList) {
    std::int32_t n = 0;
    // Counts the written items of the field's enumeration. A field of another type leaves n at 0,
    // which gives a block of height 0.
    if (const auto* f = itf->decl ? As<QYDEC>(itf->decl) : nullptr; f && f->abt && f->abt->typ == oprENU)
      n = As<QYENU>(f->abt)->qen;
    const std::int32_t w = checkList ? 150 : itf->lts ? itf->lts * 10 + 31 : 150;
    if (checkList) {
      Line("  + " + nm + "<TWCheckListBox>;" + vis);
      Line("    + Comment<TWLabel>; Caption=" + WyxQuoted(cap) + ";" + vis);
    } else {
      Line("  + " + nm + "<TWRadioGroup>;" + vis + " Caption=" + WyxQuoted(cap) + ";");
      Line("    + Comment<TWLabel>; Caption=" + WyxQuoted(cap) + "; Visible=F;");
    }
    // Puts the label near the middle of the block: 3 items make it 78 high, and (78 - 18) / 2 sets
    // the label 30 below its top.
    Line("      Left=10; Top=" + Num(run.y + ((n * 26 - 18) >> 1)) + "; Width=" + Num(a * 10) + ";");
    Line("      " + Font());
    Line("      \\;");
    if (checkList) Line("    Columns=1;");
    Line(TabLine());
    Line("    " + Font());
    Line("    Left=" + Num(a * 10 + 20) + "; Top=" + Num(run.y) + "; Width=" + Num(w) + "; Height=" + Num(n * 26) + ";");
    Line("    \\;");
    // Moves on by the real height, 83 for 3 items; noShift is not consulted.
    run.y += n * 26 + 5;
  }
  void Warn(const std::string& text) const {
    LogWyx("Warning * AxfQYSYL.AddV. [" + Str(run.fos->nam) + "].[" + nm + "] " + text);
  }
  // The columns of a record's fields, through a chain of kFisaNestMax record
  // types, the grid's own included, and at most kFisaFieldMax declarations.
  void Columns(const QYOPR* type, const std::string& prefix, std::int32_t& c, int depth) {
    for (const QYOPR* n = As<QYTYP>(type)->fir; n; n = n->nxtO) {
      if (n->typ != oprDEC || IsOprOff(n)) continue;
      const auto* f = As<QYDEC>(n);
      if (!f->itf) continue;
      const std::string name = prefix + DropUnder(PView(f->nam));
      // The count runs through all nested records and includes the record fields themselves. Once
      // it is past the limit, every outer level stops at its next declaration, and the test for
      // exactly one past the limit keeps the warning to a single line.
      if (++visits > kFisaFieldMax) {
        if (visits == kFisaFieldMax + 1) Warn("в записи больше "_w + Num(kFisaFieldMax) + " полей ["_w + name + "]");
        return;
      }
      // A record field gives no column itself; its fields do, under a joined name such as
      // Addr_City. The depth limit also ends the descent into a record that contains its own type.
      if (f->abt && f->abt->typ == oprTYP) {
        if (depth + 1 < kFisaNestMax) Columns(f->abt, name + "_", c, depth + 1);
        else Warn("запись вложена глубже "_w + Num(kFisaNestMax) + " [" + name + "]");
        continue;
      }
      // Passed by reference, so Order runs on from 1 across nested records, and hidden columns
      // take a number too.
      ++c;
      const QYDEI* fi = f->itf;
      // A caption or hint taken from a declaration is written as that declaration's name,
      // unquoted; literal text is quoted. With neither, the column's own name serves as the
      // caption.
      const std::string capc = fi->dca ? DropUnder(PView(As<QYDEC>(fi->dca)->nam)) : fi->ncl ? WyxQuoted(PView(fi->ncl)) : WyxQuoted(name);
      const std::string hint = fi->dhi ? " Hint=" + DropUnder(PView(As<QYDEC>(fi->dhi)->nam)) + ";" : "";
      Line("    + Column<TColumn>; Name=" + WyxQuoted(name) + "; Caption=" + capc + "; SelfFont=F; Visible=" +
           (ColVisDEC(f, c) ? "T" : "F") + "; Order=" + Num(c) + ";");
      Line("      Width=" + Num(fi->lts ? fi->lts * 10 : 50) + "; Letters=" + Num(fi->lts) + "; Decimals=" + Num(fi->dcs) +
           ";" + hint + "\\;");
    }
  }
  void Grid() {
    const bool main = InSet(sys->ste, sycGRD);
    Line("  + " + nm + "<TWGrid>; Techno=T;");
    if (main) {
      Line("    RowsPerWindow=35; Align=alClient;");
      Line("    Left=0; Top=0; Width=0; Height=0;");
    } else {
      Line("    Left=10; Top=0; Width=350; Height=150;");
      Line("    Anchors=[akLeft,akTop]; ShowHint=F;");
      Line("    + Comment<TWLabel>; Left=10; Top=-155; Width=*; Height=*; Caption=" + WyxQuoted(nm) + ";\\;");
    }
    Line("    + VScrollBar<TWScrollBar>; Left=*; Height=*;\\;");
    Line("    + HScrollBar<TWScrollBar>; Top=*; Width=*; Max=*;\\;");
    for (std::int32_t k = 0; k < 3; ++k) {
      std::string f;
      FosGridFont(k, f);
      Line("    " + f);
    }
    const auto* alias = static_cast<const QYDDA*>(sys->aph);
    // The alias's record type goes before the one held by sys. With neither, the grid is written
    // without columns.
    const QYOPR* type = alias && alias->rct ? alias->rct : sys->rct;
    std::int32_t c = 0;
    if (type && type->typ == oprTYP) Columns(type, "", c, 0);
    // These two names must match the Name of the status bar panels written below.
    if (main) Line("    CounterPanel=\"Counter\"; SearchPanel=\"Search\";");
    Line("    \\;");
    if (main) {
      Line("  + FStatusBar<TWStatusBar>;");
      Line("    + Panel<TWStatusPanel>; Name=\"Counter\"; Width=80; Text=\"counter ...\";\\;");
      Line("    + Panel<TWStatusPanel>; Name=\"Search\"; Width=60; Text=\"search ...\";\\;");
      Line("    \\;");
    }
    run.y += 155;
  }

  void Write() {
    const std::int32_t kind = d->tpy;
    // These kinds take their sizes from itf, so without it nothing is written for them and y and
    // tab stay as they were; a grid needs only sys.
    if (kind != TVFINTGrid && !itf &&
        (kind == TVFINTEdit || kind == TVFINTDateEdit || kind == TVFINTButton || kind == TVFINTComboBox ||
         kind == TVFINTRadioGroup || kind == TVFINTCheckBox || kind == TVFINTGuider || kind == TVFINTCheckListBox))
      return;
    const std::int32_t lts = itf ? itf->lts : 0;
    switch (kind) {
      // The width follows the letters: 12 give 130, and 0 falls back to 150. A combo box adds 31
      // instead of 10, so 12 give 151, and it always shifts.
      case TVFINTEdit: Edit("TWEdit", lts ? lts * 10 + 10 : 150, true, {}), Shift(31, false); return;
      case TVFINTDateEdit:
        Edit("TWDateEdit", lts ? lts * 10 + 10 : 150, true,
             "    + CalendarButton<TCButton>; Caption=\"\"; Width=18; NumGlyphs=2; Bitmap=\"DAY_BMP\";\\;");
        Shift(31, false);
        return;
      case TVFINTGuider:
        Edit("TWGuider", lts ? lts * 10 + 10 : 150, true,
             "    + Button<TGButton>; Caption=\"\"; Bitmap=\"PLUS_BMP\"; NumGlyphs=2; Width=18;\\;");
        Shift(31, false);
        return;
      case TVFINTComboBox: Edit("TWComboBox", lts ? lts * 10 + 31 : 150, false, {}), Shift(31, true); return;
      case TVFINTButton:
        Line("  + " + nm + "<TWButton>; Caption=" + WyxQuoted(cap) + ";");
        Line("    " + Font());
        Line("    Left=10; Top=" + Num(run.y) + "; Width=" + Num(a * 10 + 20) + "; Height=30;");
        Line("    \\;");
        run.y += 35;
        return;
      case TVFINTCheckBox:
        Line("  + " + nm + "<TWCheckBox>; Caption=" + WyxQuoted(cap) + ";" + vis);
        Line("    " + Font());
        Line("    Left=10; Top=" + Num(run.y) + "; Width=" + Num(a * 10 + 10) + "; Height=18;");
        Line("    \\;");
        run.y += 23;
        return;
      case TVFINTRadioGroup: Group(false); return;
      case TVFINTCheckListBox: Group(true); return;
      case TVFINTGrid: Grid(); return;
      default:
        ErrBoxWyx("XWyxPARS`AxfQYSYL.AddV. [" + Str(run.fos->nam) + "].[" + nm + "]" + std::string(kWyxBoxEnd) +
                      "Не реализовано добавление типа"_w + std::string(kWyxBoxEnd) + std::string(TevclClass(kind)) +
                      std::string(kWyxBoxEnd),
                  Str(m->nam));
    }
  }
};

}  // namespace

// Returns the previous clock so that the caller can put it back; null restores the system time.
TAddVClock SetAddVClock(TAddVClock clock) {
  const TAddVClock prev = g_clock;
  g_clock = clock;
  return prev;
}

void AddV(AddVRun& run, TVFIN* control, QYSYC* sys) {
  QYFRE* m = run.fos->pam;
  auto* ext = static_cast<QYFOS*>(run.fos->ctr);
  Incl(m->frc, frcROUT);
  QYCIS* cis = NewCIS(m);
  // A negative entry means that the run has none yet. The first call creates it and later calls
  // add their lines to the same one.
  if (run.entry < 0) {
    QYVEL* key = NewVEL(m);
    key->oif = ext ? ext->fvi.oic + 1 : -1;  // the text goes right after the closing position
    run.entry = PushCIS(cis, key);
  }
  // The form is scanned once per run; a new scan would not see the controls this run has added.
  // With a highest TabOrder of 4 and Top of 62, the run starts at tab 5 and y 93; a form with
  // neither starts at 0 and 31.
  if (!run.started) {
    run.started = true;
    std::int32_t tab = -1, top = 0;
    Highest(run.fos->fir, "TABORDER", tab);
    Highest(run.fos->fir, "TOP", top);
    run.tab = tab + 1;
    run.y = top + 31;
  }
  // Filled by position, so the order of the writer's first members matters. The caption falls back
  // to the control's name, and its length must be taken after that choice.
  Writer w{run, m, cis, control, sys, control->par, Str(control->nam), {}, {}};
  w.cap = w.itf && w.itf->ncl ? Str(w.itf->ncl) : w.nm;
  w.a = static_cast<std::int32_t>(w.cap.size());
  // Begins with a blank because it is appended straight after a semicolon.
  w.vis = InSet(control->ste, noVisible) ? " Visible=F;" : "";
  // The heading goes out before Write, so it appears even when Write adds no control.
  if (!run.noHeader)
    w.Line("Добавление от "_w + std::string(DaTiStrS(g_clock ? g_clock() : NowDaTi()).view()) + ".");
  w.Write();
}
