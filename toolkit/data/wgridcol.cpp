// The data grid's columns: binding by name to the source's fields, the slots
// of the visible columns in display order, widths, order, hiding and the
// column menu, and a column's properties as the script class "TCOLUMN"
// (see wgrid.h).
#include <algorithm>
#include <array>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/drawtext.h"
#include "toolkit/data/gridexp.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/data/wgrid.h"

// ---- the column -------------------------------------------------------------------------

TColumn::TColumn(TWGrid* grid) : FPar(grid) {}

// Keeps an upper-cased copy in FNameO beside the name as given. HasColumn, GColumnName,
// ColumnPanel and ShowHiddenColumn compare that copy, so a name assigned to FName directly would
// not be found by them.
void TColumn::SetName(std::string_view name) {
  FName = name;
  FNameO = UpStr(name);
}

// A width given from outside. It is kept in FSetWidth too, which is what the "Width" property
// reads back; a width that comes through FitWidth alone leaves FSetWidth as it was.
void TColumn::SWidth(std::int32_t n) {
  FitWidth(n);
  FSetWidth = n;
  FFitted = false;
}

// The first width a column gets is also remembered in FZWidth, where -1 means none yet. Later
// widths leave FZWidth alone.
void TColumn::FitWidth(std::int32_t n) {
  FWidth = n;
  if (FZWidth == -1) FZWidth = n;
}

// Splits the caption at "~", or the field's title when the caption is empty and a field is bound.
// "A~~B" gives "A", an empty line and "B". The result has at least one line even for empty text,
// so callers may take front() without a test.
std::vector<std::string> TColumn::HeadLines() const {
  const std::string text = FCaption.empty() && FFipa ? FFipa->tit : FCaption.substr(0, 255);
  std::vector<std::string> lines;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find('~', from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return lines;
    from = at + 1;
  }
}

// Marks the alignment as given, after which GetAlignHor no longer looks at the field's type. The
// "AlignH" property is set through here as well, so even a loaded clhLeft overrides the right
// alignment of a number.
void TColumn::SetAlignH(TAlignH a) {
  FAlignH = a;
  FNoDefAlignH = true;
}

TAlignH TColumn::GetAlignHor() const {
  if (FNoDefAlignH) return FAlignH;
  if (!FFipa) return clhLeft;
  switch (FFipa->tfbs) {
    case fbtWord: case fbtLint: case fbtSing: case fbtDoub: case fbtInt8: return clhRight;
    default: return clhLeft;
  }
}

// The word "like" stands for the matched text, and what surrounds it becomes the opening and
// closing tags: "[like]" gives "[" and "]". The search is case-sensitive and takes the first
// occurrence; the 4 is the length of the word.
void TColumn::SetLikeHighlightTags(std::string_view text) {
  FHiLike = text;
  const std::size_t at = FHiLike.find("like");
  if (at == std::string::npos) return;
  FHiLikeO = FHiLike.substr(0, at);
  FHiLikeC = FHiLike.substr(at + 4);
}

// Needs a bound field: FFipa is read without a test, so SetField and AddLinked check it first. The
// link receives the field's offset less one.
void TColumn::SendPlace(IEppLink* c) const {
  c->SetEppPropers(FName, FFipa->ofset - 1, static_cast<std::uint8_t>(FFipa->tfbs), FFipa->lenf);
  if (FHEnum) c->SetEppHENUM(FFipa->lenf, FHEnum);
}

// The column keeps the pointer and does not own the field; ColumnsFromSource passes elements of
// the source's own field list. The same pointer again returns at once without telling the links,
// and a null one unbinds silently.
void TColumn::SetField(const FIPRA* f) {
  if (f == FFipa) return;
  FFipa = f;
  if (f)
    for (IEppLink* c : FXEpp) SendPlace(c);
}

// A control linked twice is stored once but gets the place again. One linked before the column has
// a field hears of it later, from SetField.
void TColumn::AddLinked(IEppLink* c) {
  if (std::find(FXEpp.begin(), FXEpp.end(), c) == FXEpp.end()) FXEpp.push_back(c);
  if (FFipa) SendPlace(c);
}

// With no field bound yet the links get length 0. SendPlace repeats the call with the real length
// once SetField binds one, provided the enumeration is not null.
void TColumn::SetHndEnum(const HENUM* e) {
  FHEnum = e;
  for (IEppLink* c : FXEpp) c->SetEppHENUM(FFipa ? FFipa->lenf : 0, e);
}

// ---- the column as a nested object ------------------------------------------------------

namespace {

constexpr std::string_view kAlignHNames[] = {"clhLeft", "clhRight", "clhCenter"};
constexpr std::string_view kAlignVNames[] = {"clvTop", "clvBottom", "clvCenter"};
constexpr std::string_view kSortNames[] = {"csmNIL", "csmYES", "csmDIS"};

using ColRow = TPropDesc<TColumn>;
// These rows read and write the member directly, so they suit properties whose change has no side
// effect. A property that needs more, such as Name, Width or AlignH, has its row written out with
// a call to the setter.
#define COL_INT(n, nm, fld) \
  {.num = n, .name = nm, .code = pcInt, .saved = true, \
   .get = [](const TColumn& c) -> std::int32_t { return c.fld; }, .set = [](TColumn& c, std::int32_t v) { c.fld = v; }}
#define COL_BOOL(n, nm, fld) \
  {.num = n, .name = nm, .code = pcBool, .saved = true, \
   .get = [](const TColumn& c) -> std::int32_t { return c.fld; }, .set = [](TColumn& c, std::int32_t v) { c.fld = v != 0; }}
#define COL_STR(n, nm, fld) \
  {.num = n, .name = nm, .code = pcStr, .saved = true, .getS = [](const TColumn& c) { return c.fld; }, \
   .setS = [](TColumn& c, std::string_view v) { c.fld = v; }}

// The array size must follow the number of rows: too many rows do not compile, while too few leave
// blank descriptors at the end. Width reads FSetWidth rather than FWidth, so a width found by
// fitting is not reported as one that was set.
const std::array<ColRow, 21> kColRows = {{
    {.num = 1, .name = "Name", .code = pcStr, .saved = true, .getS = [](const TColumn& c) { return c.FName; },
     .setS = [](TColumn& c, std::string_view v) { c.SetName(v); }, .always = true},
    COL_STR(2, "Caption", FCaption),
    COL_BOOL(3, "Visible", FVisible),
    COL_INT(4, "Order", FOrder),
    {.num = 5, .name = "Width", .code = pcInt, .saved = true,
     .get = [](const TColumn& c) -> std::int32_t { return c.FSetWidth; },
     .set = [](TColumn& c, std::int32_t v) { c.SWidth(v); }},
    COL_INT(6, "Letters", Flda),
    COL_INT(7, "Decimals", Fldc),
    COL_BOOL(8, "Editor", FEditor),
    COL_BOOL(9, "HideForUser", FHideForUser),
    {.num = 10, .name = "FontSimp", .code = pcObject, .saved = true, .nested = &TBFont::Ops,
     .obj = [](TColumn& c) -> void* { return &c.FSimpFont; }},
    {.num = 11, .name = "FontSimpCursor", .code = pcObject, .saved = true, .nested = &TBFont::Ops,
     .obj = [](TColumn& c) -> void* { return &c.FCurrFont; }},
    COL_BOOL(12, "SelfFont", FSelfFont),
    COL_INT(13, "ZazorH", FZazorH),
    COL_INT(14, "ZazorV", FZazorV),
    {.num = 15, .name = "AlignH", .code = pcEnum, .saved = true,
     .get = [](const TColumn& c) -> std::int32_t { return c.FAlignH; },
     .set = [](TColumn& c, std::int32_t v) { c.SetAlignH(static_cast<TAlignH>(v)); }, .enumType = "TAlignH",
     .enumNames = kAlignHNames},
    {.num = 16, .name = "AlignV", .code = pcEnum, .saved = true,
     .get = [](const TColumn& c) -> std::int32_t { return c.FAlignV; },
     .set = [](TColumn& c, std::int32_t v) { c.FAlignV = static_cast<TAlignV>(v); }, .enumType = "TAlignV",
     .enumNames = kAlignVNames},
    COL_BOOL(17, "VariableWidth", FVariableWidth),
    COL_STR(18, "Hint", FHint),
    {.num = 19, .name = "SortMode", .code = pcEnum, .saved = true,
     .get = [](const TColumn& c) -> std::int32_t { return c.FSortMode; },
     .set = [](TColumn& c, std::int32_t v) { c.FSortMode = static_cast<TColumnSort>(v); },
     .enumType = "TColumnSort", .enumNames = kSortNames},
    {.num = 20, .name = "LikeHighlightTags", .code = pcStr, .saved = true,
     .getS = [](const TColumn& c) { return c.FHiLike; },
     .setS = [](TColumn& c, std::string_view v) { c.SetLikeHighlightTags(v); }},
    {.num = 21, .name = "Cursor", .code = pcEnum, .saved = true,
     .get = [](const TColumn& c) -> std::int32_t { return c.FCursor; },
     .set = [](TColumn& c, std::int32_t v) { c.FCursor = static_cast<TStandCursor>(v); },
     .enumType = "TStandCursor", .enumNames = kStandCursorNames},
}};
#undef COL_INT
#undef COL_BOOL
#undef COL_STR

}  // namespace

std::span<const TPropDesc<TColumn>> TColumn::Table() { return kColRows; }

void TColumn::RegClassQYFRE(QYFRE* m, bool flag) {
  // The leading :: is needed because the member of the same name hides the free function. With
  // flag false nothing is done.
  if (flag) ::RegClassQYFRE(Table(), "TCOLUMN", m, flag);
}

// The block of a changed column; its name line (written whether it changed
// or not) tells whose block it is.
void TColumn::TransSetts(TPropStream& s, TSettsOut& out, std::string_view name) {
  ::TransSettsIn(Table(), "TColumn", *this, s, out, name);
}

// ---- the column list --------------------------------------------------------------------

TColumn* TWGrid::AddColumn() {
  FColumns.push_back(new TColumn(this));
  return FColumns.back();
}

bool TWGrid::HasColumn(std::string_view name) const {
  const std::string up = UpStr(name);
  return std::any_of(FColumns.begin(), FColumns.end(), [&](TColumn* c) { return c->FNameO == up; });
}

// Finds or creates, so the result is not null, but an unknown name adds a column to the grid. Use
// HasColumn to ask without that effect.
TColumn* TWGrid::GColumnName(std::string_view name) {
  const std::string up = UpStr(name);
  for (TColumn* c : FColumns)
    if (c->FNameO == up) return c;
  TColumn* c = AddColumn();
  c->SetName(name);
  return c;
}

namespace {

// What a column without a width shows until the painting fits it.
constexpr std::int32_t kUnsizedWidth = 100;

// The text width a number or date field shows with when its column gives none.
std::int32_t TypeWidth(std::uint8_t t) {
  switch (t) {
    case fbtSing: return 8;
    case fbtDoub: return 15;
    case fbtDate: return 8;
    default: return 0;
  }
}

}  // namespace

// Binds the columns to the source's fields by name. Columns start out disabled and are enabled
// again when a field of their name turns up; the rest stay in the list with their settings, and
// RestCols gives them no slot. Without a source they all stay disabled.
void TWGrid::ColumnsFromSource() {
  std::int32_t m = 0;
  for (TColumn* c : FColumns) {
    c->FDisable = true;
    m = std::max(m, c->FOrder);
  }
  // Has to be taken before the loop, which adds columns itself. It limits the hiding of service
  // fields at the end of the loop to a grid that had no columns of its own.
  const bool hadAny = !FColumns.empty();
  const FISA* fis = GSourceFids();
  if (!fis) return;
  for (std::size_t j = 0; j < fis->paf.size(); ++j) {
    const FIPRA& f = fis->paf[j];
    // Must be asked before GColumnName, which creates a missing column and would make the answer
    // true for each field.
    const bool existed = HasColumn(f.tit);
    TColumn* c = GColumnName(f.tit);
    c->FDisable = false;
    // A missing column is created even with FColumnsFromSrc off, but then it is not marked
    // FFromSrc and takes none of the defaults below.
    const bool fresh = !existed && FColumnsFromSrc;
    if (fresh) {
      c->FVisible = true;
      c->FFromSrc = true;
      if (c->FZazorH == 0) c->FZazorH = FZazorH;
      if (c->FZazorV == 0) c->FZazorV = FZazorV;
      if (c->FHint.empty()) c->FHint = f.tit;
    }
    c->SetField(&f);
    const bool real = f.tfbs == fbtSing || f.tfbs == fbtDoub;
    if (fresh) {
      c->Flda = std::max(c->Flda, TypeWidth(f.tfbs));
      if (real) c->Fldc = 2;
    } else if (real ? c->Flda < c->Fldc : c->Flda == 0) {
      // A column declared before the source came has no text width yet: the
      // type's own, so a number shows in fixed notation and a date with its year.
      c->Flda = TypeWidth(f.tfbs);
    }
    // New columns go after the highest order in use: with orders 1 and 5 present, the next
    // unordered column gets 6. An order of 0 means not placed yet.
    if (c->FOrder == 0) c->FOrder = ++m;
    // The last test is a range over the enumeration, so it depends on the order in which the
    // values from lbtMOMINP to lbtDINK are declared.
    if (!hadAny && ((j == 0 && f.tfbs == fbtChar && f.lenf == 1) || f.logf == lbtREL ||
                    (f.logf >= lbtMOMINP && f.logf <= lbtDINK)))
      c->FVisible = false;
  }
}

void TWGrid::DropSourceColumns() {
  if (!FColumnsFromSrc) return;
  // The columns are first taken out of the list and deleted at the very end. RestCols still reads
  // the fields of the old slots' columns, and FOrdColumn and FLikeColumn may point at one of them,
  // so deleting earlier would leave dangling pointers in use.
  std::vector<TColumn*> dropped;
  std::erase_if(FColumns, [&](TColumn* c) {
    if (c->FFromSrc) dropped.push_back(c);
    return c->FFromSrc;
  });
  for (TColumn* c : FColumns) c->FVisible = true;
  RestCols();
  if (FOrdColumn && std::count(dropped.begin(), dropped.end(), FOrdColumn)) FOrdColumn = nullptr;
  if (FLikeColumn && std::count(dropped.begin(), dropped.end(), FLikeColumn)) FLikeColumn = nullptr;
  for (TColumn* c : dropped) delete c;
}

// ---- slots ------------------------------------------------------------------------------

void TWGrid::FreeSlots() { Fcol.clear(); }

// Rebuilds the slots from the column list; call it after a change of visibility, order or caption.
// The wih of a slot survives the rebuild by being matched on the field pointer, so a column
// without a field loses it.
void TWGrid::RestCols() {
  std::vector<std::pair<const FIPRA*, std::int32_t>> kept;
  for (const ECLT& s : Fcol)
    if (s.wih) kept.emplace_back(s.cld->FFipa, s.wih);
  FreeSlots();
  for (TColumn* c : FColumns) {
    if (!c->FVisible || c->FDisable) continue;
    ECLT s;
    s.cld = c;
    for (auto& [f, wih] : kept)
      if (f && f == c->FFipa) s.wih = wih;
    Fcol.push_back(s);
  }
  // Stable, so columns of equal order keep their sequence in FColumns.
  std::stable_sort(Fcol.begin(), Fcol.end(), [](const ECLT& a, const ECLT& b) { return a.cld->FOrder < b.cld->FOrder; });
  // The base grid keeps one column at least; with no slot it paints nothing.
  SetColCount(std::max(Clq(), 1));
  FUnsized = false;
  for (std::int32_t i = 0; i < Clq(); ++i) {
    const ECLT& s = Fcol[static_cast<std::size_t>(i)];
    SetColWidths(i, s.wih ? 0 : (s.cld->FWidth > 0 ? s.cld->FWidth : kUnsizedWidth));
    FUnsized = FUnsized || (!s.wih && s.cld->FWidth <= 0);
  }
  if (Fcol.empty()) SetColWidths(0, 0);
  UpdateHScroll();
  FRowsInHead = 1;
  for (ECLT& s : Fcol) {
    // One line more than there are "~" in the caption: "A~B" counts 2. The tallest caption sets
    // FRowsInHead for the whole head.
    s.qrw = 1 + static_cast<std::int32_t>(std::count(s.cld->FCaption.begin(), s.cld->FCaption.end(), '~'));
    FRowsInHead = std::max(FRowsInHead, s.qrw);
    (s.cld->FSelfFont ? s.cld->FSimpFont : FfbgS).GetEFNT(s.fbg);
    (s.cld->FSelfFont ? s.cld->FCurrFont : FfslS).GetEFNT(s.fsl);
    s.fbg.TextHig = (s.cld->FSelfFont ? s.cld->FSimpFont : FfbgS).FStrHeight;
    s.fsl.TextHig = (s.cld->FSelfFont ? s.cld->FCurrFont : FfslS).FStrHeight;
  }
  Invalidate();
}

void TWGrid::UpdateHScroll() {
  if (!Visible()) return;
  const int line = GridLineWidth();
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < Clq(); ++i) total += ColWidths(i) + line;
  // The last column's line may be cut off without a scroll bar. Five columns of 100 with a line of
  // 1 make 505, so the bar appears below a client width of 504.
  FSchVisible = ClientWidth() < total - 1;
  if (TWScrollBar* s = Sch()) s->SetVisible(FSchVisible && Visible());
  // Counts from the right how many columns fit whole, to find the last useful scroll position.
  // With a client width of 400 and five columns of 100 plus a line of 1, the sums are 101, 202,
  // 303 and 404, so three fit and Fclw is 5 - 3 + 1 = 3: scrolling ends with columns 3 to 5 in
  // view.
  std::int32_t fill = 0, i = 0;
  for (std::int32_t c = Clq() - 1; c >= 0; --c) {
    fill += ColWidths(c) + line;
    if (fill > ClientWidth()) break;
    ++i;
  }
  Fclw = std::max(Clq() - i + 1, 1);
  PlaceParts();
  if (TWScrollBar* s = Sch()) {
    s->SetParams(std::clamp(s->Position(), 1, Fclw), 1, Fclw);
    s->LargeChange = 1;
    s->SetPageSize(1);
  }
}

// ---- widths -----------------------------------------------------------------------------

void TWGrid::SaveColWidths() {
  // Brings the widths held by the base grid back to the columns. RestCols lays the slots out from
  // the columns' FWidth, so a width known to the base grid alone would be replaced there.
  for (std::int32_t i = 0; i < Clq(); ++i) {
    const ECLT& s = Fcol[static_cast<std::size_t>(i)];
    // A column not yet fitted keeps having no width rather than the stand-in
    // one; a column shown as it was given or fitted keeps what it has.
    if (s.wih || (s.cld->FWidth <= 0 && ColWidths(i) == kUnsizedWidth) || ColWidths(i) == s.cld->FWidth) continue;
    // SWidth and not FitWidth, so the changed width counts as a given one and is what the "Width"
    // property returns.
    s.cld->SWidth(ColWidths(i));
  }
}

// Measures the rows of the current frame, not the whole table, and stores the result in the column
// only; the caller passes it on with SetColWidths. A null head skips the rows, leaving the heading
// if withHead is set.
void TWGrid::AutoWidth(std::int32_t slot, const FRUHA* head, bool withHead) {
  if (slot < 0 || slot >= Clq()) return;
  ECLT& s = Fcol[static_cast<std::size_t>(slot)];
  TColumn& col = *s.cld;
  TCanvas& cv = Canvas();
  const std::int32_t gap = col.FZazorH;
  std::int32_t w = 0;
  // indent: what the window's paint hook draws before the text (an image).
  auto measure = [&](const std::string& text, int indent) {
    int t = 0;
    std::string plain;
    WidthTextC(cv, text, t, plain);
    if (w < gap + indent + t) w = 2 * gap + indent + t;
  };
  if (head && FSource)
    for (std::int32_t r = 1; r <= head->qnt; ++r) {
      const void* rec = DataFrameUbn(*FSource, r);
      if (!rec) continue;
      // The two colours are not used here. The calls are made for what they do to the canvas, on
      // which the text is measured next, so they must come before measure.
      TColor top = 0, bot = 0;
      CellColors(cv, s, r == FCurr, slot == FCurrCol, top, bot);
      if (FColorCell && col.FFipa) FColorCell(cv, rec, col.FFipa, r == FCurr, slot == FCurrCol);
      measure(CellText(rec, col, "", col.FFipa), HookIndent(col, rec, cv, ColWidths(slot), RowHeights(r)));
    }
  if (withHead) {
    // The head is painted a line per "~": the widest line is what must fit,
    // centred clear of the sort mark.
    FftlS.CopyToFont(cv.Font);
    const int mark = col.SortMarkRoom();
    // Leaves room for the mark on both sides of the centred text, less the gaps that are added
    // anyway. With a mark of 12, gap 2 and FZazorH 1 it is 24 - 1 - 4 - 1 = 18; a line of 50 then
    // gives 4 + 18 + 50 = 72, and 73 with FZazorH, which is the text plus 23.
    const int clear = mark ? std::max(0, 2 * mark - 1 - 2 * gap - FZazorH) : 0;
    for (const std::string& line : col.HeadLines()) measure(line, clear);
  }
  // No wider than the screen, when there is a Screen object to ask.
  col.FitWidth(std::min(w + FZazorH, Screen ? Screen->Width() : w + FZazorH));
  col.FFitted = true;
}

// A width of 0 marks the column as not fitted, and FitUnsizedColumns picks it up by that. The slot
// number is not checked, so it must be a valid one.
void TWGrid::Unsize(std::int32_t slot) {
  ECLT& s = Fcol[static_cast<std::size_t>(slot)];
  s.cld->FWidth = 0;
  if (!s.wih) SetColWidths(slot, kUnsizedWidth);
  FUnsized = true;
}

void TWGrid::FitUnsizedColumns() {
  // A detail without its master's record fits them once it shows rows again.
  if (!FUnsized || !Reads()) return;
  FUnsized = false;
  // May be null, in which case AutoWidth measures the heading alone.
  const FRUHA* h = ShownHead();
  for (std::int32_t i = 0; i < Clq(); ++i) {
    const ECLT& s = Fcol[static_cast<std::size_t>(i)];
    if (s.wih || s.cld->FWidth > 0) continue;
    AutoWidth(i, h, true);
    SetColWidths(i, s.cld->FWidth);
  }
  UpdateHScroll();
}

// Refits columns that already have a width too, unlike FitUnsizedColumns, and does nothing without
// a frame head. A slot with wih set has its column's width renewed but keeps its own width in the
// grid.
void TWGrid::AutoWidthAll(bool withHead) {
  const FRUHA* h = ShownHead();
  if (!h) return;
  for (std::int32_t i = 0; i < Clq(); ++i) {
    AutoWidth(i, h, withHead);
    if (!Fcol[static_cast<std::size_t>(i)].wih) SetColWidths(i, Fcol[static_cast<std::size_t>(i)].cld->FWidth);
  }
  UpdateHScroll();
}

// ---- order ------------------------------------------------------------------------------

// The orders between the two places move one step towards the first.
void TWGrid::ShiftOrders(std::int32_t o, std::int32_t t) {
  // The moved column itself is left for the caller to place at t. Moving order 2 to 4 turns 3 and
  // 4 into 2 and 3; moving 4 to 2 turns 2 and 3 into 3 and 4. Equal places change nothing.
  for (TColumn* c : FColumns) {
    if (t < o && c->FOrder >= t && c->FOrder < o) ++c->FOrder;
    else if (t > o && c->FOrder > o && c->FOrder <= t) --c->FOrder;
  }
}

void TWGrid::ColumnMoved(int from, int to) {
  if (from < 0 || to < 0 || from >= Clq() || to >= Clq()) return;
  TColumn* moved = Fcol[static_cast<std::size_t>(from)].cld;
  // Slots count visible columns while orders cover hidden ones as well, so neighbouring slots may
  // have orders 1 and 4. Both orders are read before ShiftOrders, which changes the target's.
  const std::int32_t o = moved->FOrder, t = Fcol[static_cast<std::size_t>(to)].cld->FOrder;
  ShiftOrders(o, t);
  moved->FOrder = t;
  RestCols();
}

// An unknown name is ignored here; no column is created for it.
void TWGrid::ColumnPanel(TWPanel* panel, std::string_view name) {
  const std::string up = UpStr(name);
  for (TColumn* c : FColumns)
    if (c->FNameO == up) {
      c->FHeadPanel = panel;
      return;
    }
}

// ---- the column menu --------------------------------------------------------------------

namespace {
TMenuItem* MenuItem(TComponent* owner, std::string_view name, std::string_view caption) {
  auto* m = new TMenuItem(owner);
  // Two items share a name here, so the name is the item's own record only.
  m->MenuName = name;
  m->SetCaption(caption);
  return m;
}
}  // namespace

void TWGrid::CreatePopup() {
  FMenu = new TPopupMenu(nullptr);
  TMenuItem* root = FMenu->Items();
  auto add = [&](std::string_view name, std::string_view caption, std::function<void(TMenuItem*)> click) {
    TMenuItem* m = MenuItem(FMenu, name, caption);
    m->OnClick = std::move(click);
    root->Add(m);
    return m;
  };
  add("pupAutoSize", "Автоподбор ширины"_w, [this](TMenuItem*) {
    if (const FRUHA* h = ShownHead()) AutoWidth(FMcl, h, false);
    // AutoWidth checks the slot for itself, but this line indexes Fcol and needs its own test.
    // FMcl is read when the item is clicked, not when the menu is built.
    if (FMcl >= 0 && FMcl < Clq()) SetColWidths(FMcl, Fcol[static_cast<std::size_t>(FMcl)].cld->FWidth);
  });
  add("pupAutoSize", "Автоподбор ширины Все"_w, [this](TMenuItem*) { AutoWidthAll(false); });
  add("pupHideCol", "Скрыть колонку"_w, [this](TMenuItem*) { HideColumnAt(FMcl); });
  FHidCols = add("pupHidCols", "Проявить колонку"_w, nullptr);
  // This placeholder must stay the first item of the submenu: FillHiddenMenu keeps item 0 when it
  // clears the list and shows it when there is no column to offer.
  TMenuItem* zero = MenuItem(FMenu, "pupZero", "пусто"_w);
  zero->SetEnabled(false);
  FHidCols->Add(zero);
  add("", "-", nullptr);
  add("pupExport", "DBF-Экспорт ..."_w, [this](TMenuItem*) { pupExport(*this); });
  add("pupExportXLS", "Excel-Экспорт ..."_w, [this](TMenuItem*) { pupExportXLS(*this); });
  FMenu->OnPopup = [this](TPopupMenu*) { MenuPopup(); };
  SetPopupMenu(FMenu);
}

void TWGrid::MenuPopup() {
  TMenuItem* root = FMenu->Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* m = root->Items(i);
    if (!FSource) {
      m->SetEnabled(m->MenuName == "pupAnch");
      continue;
    }
    // Undoes the disabling left by an earlier popup without a source. The column items below are
    // shown only for row 0, the head, as the records begin at row 1.
    m->SetEnabled(true);
    if (m->MenuName == "pupHideCol" || m->MenuName == "pupHidCols" || m->MenuName == "pupSQLText")
      m->SetVisible(FMrw == 0);
  }
  if (FSource && FMrw == 0) FillHiddenMenu();
}

// Rebuilt at each popup over the head. Items are deleted from the end until the placeholder
// remains; the loop relies on a deleted item leaving its parent's list.
void TWGrid::FillHiddenMenu() {
  while (FHidCols->Count() > 1) delete FHidCols->Items(FHidCols->Count() - 1);
  int added = 0;
  for (TColumn* c : FColumns) {
    // A column with FHideForUser set is left out, so the user cannot bring it back from this menu.
    if (c->FVisible || c->FHideForUser) continue;
    // The caption as the column's head shows it, its lines side by side.
    const std::vector<std::string> lines = c->HeadLines();
    std::string head = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) head += " " + lines[i];
    TMenuItem* m = MenuItem(FMenu, c->FName, "\"" + head + "\" " + c->FHint);
    m->SetChecked(c->FHideManual);
    // Every 30 columns a new menu column (the first item stays in the first).
    m->Break = FHidCols->Count() > 1 && FHidCols->Count() % 30 == 1;
    // The handler holds a copy of the name and not the column, which DropSourceColumns may delete
    // while the item still exists. ShowHiddenColumn looks the name up again and returns if it is
    // gone.
    const std::string name = c->FName;
    m->OnClick = [this, name](TMenuItem*) { ShowHiddenColumn(name, FMcl); };
    FHidCols->Add(m);
    ++added;
  }
  FHidCols->Items(0)->SetVisible(added == 0);
}

// The column stays in FColumns with its order and settings and loses just its slot. FHideManual
// gives it a check mark in the list of hidden columns.
void TWGrid::HideColumnAt(std::int32_t slot) {
  if (slot < 0 || slot >= Clq()) return;
  TColumn* c = Fcol[static_cast<std::size_t>(slot)].cld;
  c->FVisible = false;
  c->FHideManual = true;
  RestCols();
}

void TWGrid::ShowHiddenColumn(std::string_view name, std::int32_t slot) {
  const std::string up = UpStr(name);
  TColumn* c = nullptr;
  for (TColumn* k : FColumns)
    if (k->FNameO == up) c = k;
  if (!c) return;
  c->FVisible = true;
  // The column takes the order of the given slot's column. Coming from order 2 to a slot of order
  // 5, it gets 5 and the old holder 4, so it appears to the right; coming from 7 to 3 it appears
  // to the left. With no valid slot it returns to its own order.
  if (slot >= 0 && slot < Clq()) {
    const std::int32_t o = c->FOrder, t = Fcol[static_cast<std::size_t>(slot)].cld->FOrder;
    ShiftOrders(o, t);
    c->FOrder = t;
  }
  RestCols();
}
