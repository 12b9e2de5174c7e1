// The data grid's geometry: rows from the fonts and gaps, defaults, the
// companions (caption label, scroll bars, frame bevel) placed round the grid,
// width sharing among variable-width columns on resize, and anchors released
// while the parent has no room (see wgrid.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "toolkit/core/ctlrows.h"
#include "toolkit/core/drawtext.h"
#include "toolkit/data/wgrid.h"

namespace {

using ctlrows::kAlignNames;
using ctlrows::kAnchorNames;
constexpr std::string_view kShapeNames[] = {"bsBox",      "bsFrame",     "bsTopLine", "bsBottomLine",
                                            "bsLeftLine", "bsRightLine", "bsSpacer"};
constexpr std::string_view kStyleNames[] = {"bsLowered", "bsRaised"};

// The narrowest a variable-width column is made by a resize.
constexpr std::int32_t kMinColumn = 3;

// Takes up to need pixels from the columns wider than the minimum, as evenly
// as their room allows: an equal share each, the odd pixels one each to the
// first in display order; a column with less room than its share gives all
// it has and the others share the rest. Gives back what none could give.
std::int32_t TakeFromWider(const std::vector<TColumn*>& cols, std::int32_t need) {
  std::vector<std::size_t> by;  // the columns with room, the least room first
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i]->FWidth > kMinColumn) by.push_back(i);
  std::stable_sort(by.begin(), by.end(), [&](std::size_t a, std::size_t b) { return cols[a]->FWidth < cols[b]->FWidth; });
  std::size_t k = 0;
  for (; k < by.size() && need > 0; ++k) {
    const auto left = static_cast<std::int32_t>(by.size() - k);
    TColumn* c = cols[by[k]];
    if (c->FWidth - kMinColumn > need / left) break;  // this one and all after it have room for a share
    need -= c->FWidth - kMinColumn;
    c->SWidth(kMinColumn);
  }
  if (k == by.size() || need <= 0) return std::max(need, 0);
  std::vector<std::size_t> rest(by.begin() + static_cast<std::ptrdiff_t>(k), by.end());
  std::sort(rest.begin(), rest.end());  // display order for the odd pixels
  const auto n = static_cast<std::int32_t>(rest.size());
  const std::int32_t share = need / n;
  std::int32_t odd = need % n;
  for (std::size_t i : rest) {
    const std::int32_t take = share + (odd-- > 0 ? 1 : 0);
    cols[i]->SWidth(cols[i]->FWidth - take);
  }
  return 0;
}

using BevelRow = TPropDesc<TGridBevel>;
constexpr BevelRow BoolRow(std::uint8_t num, std::string_view name, std::int32_t (*get)(const TGridBevel&),
                           void (*set)(TGridBevel&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcBool, .saved = true, .get = get, .set = set};
}

const std::array<BevelRow, 12> kBevelRows = {{
    {.num = 1, .name = "Name", .code = pcStr, .saved = true,
     .getS = [](const TGridBevel& b) { return b.Name(); },
     .setS = [](TGridBevel& b, std::string_view v) { b.SetName(v); }},
    {.num = 2, .name = "Tag", .code = pcInt, .saved = true,
     .get = [](const TGridBevel& b) { return static_cast<std::int32_t>(b.Tag); },
     .set = [](TGridBevel& b, std::int32_t v) { b.Tag = v; }},
    BoolRow(3, "AlignWithMargins", [](const TGridBevel& b) -> std::int32_t { return b.AlignWithMargins; },
            [](TGridBevel& b, std::int32_t v) { b.AlignWithMargins = v != 0; }),
    {.num = 8, .name = "Cursor", .code = pcInt, .saved = true,
     .get = [](const TGridBevel& b) -> std::int32_t { return b.Cursor(); },
     .set = [](TGridBevel& b, std::int32_t v) { b.SetCursor(static_cast<std::int16_t>(v)); }},
    {.num = 9, .name = "Hint", .code = pcStr, .saved = true,
     .getS = [](const TGridBevel& b) { return b.Hint(); },
     .setS = [](TGridBevel& b, std::string_view v) { b.SetHint(v); }},
    {.num = 11, .name = "Align", .code = pcEnum, .saved = true,
     .get = [](const TGridBevel& b) -> std::int32_t { return b.Align(); },
     .set = [](TGridBevel& b, std::int32_t v) { b.SetAlign(static_cast<TAlign>(v)); },
     .enumType = "TAlign", .enumNames = kAlignNames},
    // Anchors from a stream wait for ForAnchors.
    {.num = 12, .name = "Anchors", .code = pcSet, .saved = true,
     .get = [](const TGridBevel& b) -> std::int32_t { return b.Anchors(); },
     .set =
         [](TGridBevel& b, std::int32_t v) {
           b.FAnchorsLoaded = true;
           b.FAnchorsLoad = static_cast<TAnchors>(v);
         },
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    BoolRow(14, "ParentShowHint", [](const TGridBevel& b) -> std::int32_t { return b.ParentShowHint; },
            [](TGridBevel& b, std::int32_t v) { b.ParentShowHint = v != 0; }),
    {.num = 15, .name = "Shape", .code = pcEnum, .saved = true,
     .get = [](const TGridBevel& b) -> std::int32_t { return b.Shape(); },
     .set = [](TGridBevel& b, std::int32_t v) { b.SetShape(static_cast<TBevelShape>(v)); },
     .enumType = "TBevelShape", .enumNames = kShapeNames},
    BoolRow(16, "ShowHint", [](const TGridBevel& b) -> std::int32_t { return b.ShowHint(); },
            [](TGridBevel& b, std::int32_t v) { b.SetShowHint(v != 0); }),
    {.num = 17, .name = "Style", .code = pcEnum, .saved = true,
     .get = [](const TGridBevel& b) -> std::int32_t { return b.Style(); },
     .set = [](TGridBevel& b, std::int32_t v) { b.SetStyle(static_cast<TBevelStyle>(v)); },
     .enumType = "TBevelStyle", .enumNames = kStyleNames},
    BoolRow(18, "Visible", [](const TGridBevel& b) -> std::int32_t { return b.Visible(); },
            [](TGridBevel& b, std::int32_t v) { b.SetVisible(v != 0); }),
}};

// The grid line of an axis when one of its line options is on, else 0.
int LineOf(const TWGrid& g, TGridOptions opts) { return (g.Options() & opts) ? g.GridLineWidth() : 0; }

}  // namespace

std::span<const TPropDesc<TGridBevel>> TGridBevel::Table() { return kBevelRows; }

TWOps TGridBevel::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::TransSettsLoop, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::RegClassQYFRE});
}

// ---- rows -------------------------------------------------------------------------------

bool TWGrid::LayoutRows() {
  std::int32_t v = FZazorV;
  for (TColumn* c : FColumns) v = std::max(v, c->FZazorV);
  const std::int32_t s = FfbgS.FStrHeight;
  const int line = LineOf(*this, goHorzLine), fixedLine = LineOf(*this, goFixedHorzLine);
  const int border = BorderStyle() == bsSingle ? 2 * line : 0;
  const std::int32_t head = 2 * v + FftlS.FStrHeight * FRowsInHead;
  const std::int32_t rowH = s + 2 * v;
  std::int32_t n = (Height() - head - line - border) / std::max(rowH + line, 1);
  const bool noRoom = n <= 0;
  if (noRoom) {
    n = 1;
    OutTrace("  q=0 ?! Height=" + std::to_string(Height()) + ", hh=" + std::to_string(head) +
             ", s=" + std::to_string(s) + ", v=" + std::to_string(v));
  }
  SetRowCount(n + 1);
  SetRowHeights(0, head);
  for (int r = 1; r <= n; ++r) SetRowHeights(r, rowH);
  FRHeight = fixedLine + head + (rowH + line) * n + line;
  if (FRowsPerWindow != 0) FRowsPerWindow = n;
  return noRoom;
}

void TWGrid::FitWindowToRows(std::int32_t n) {
  if (!FFrm) return;
  std::int32_t v = FZazorV;
  for (TColumn* c : FColumns) v = std::max(v, c->FZazorV);
  const int gl = GridLineWidth();
  const int border = BorderStyle() == bsSingle ? 2 * gl : 0;
  // Rows times a row's height may pass an int; the window holds its own size.
  const std::int64_t h = std::int64_t{n} * (FfbgS.FStrHeight + 2 * v + gl) + gl + border + FFrm->HeightStatBars();
  FFrm->SetClientHeight(static_cast<int>(std::min<std::int64_t>(h, kGeometryLimit)));
}

void TWGrid::MeasureFont(TBFont& f) {
  f.CopyToFont(Canvas().Font);
  f.FStrHeight = Canvas().TextHeight("!");
}

void TWGrid::ApplyDataProps() {
  const std::int32_t rowsPerWindow = FRowsPerWindow;
  FRowsPerWindow = 0;
  FSelfHint = Hint();
  FWidthResize = Width();
  for (TColumn* c : FColumns) {
    if (c->FZazorH == 0) c->FZazorH = FZazorH;
    if (c->FZazorV == 0) c->FZazorV = FZazorV;
  }
  MeasureFont(FftlS);
  MeasureFont(FfbgS);
  MeasureFont(FfslS);
  FZFontSize[0] = FftlS.Size();
  FZFontSize[1] = FfbgS.Size();
  FZFontSize[2] = FfslS.Size();
  SetColor(FfbgS.FBgrColor);
  RestCols();
  LayoutRows();
  StartFrame(-1);
  SetGridStyle();
  FDataPropsDef = true;
  FRowsPerWindow = rowsPerWindow;
  if (FRowsPerWindow != 0) FitWindowToRows(FRowsPerWindow);
  FZftlS = FftlS.Size();
  FZfbgS = FfbgS.Size();
  FZfslS = FfslS.Size();
}

// ---- defaults ---------------------------------------------------------------------------

void TWGrid::SetGridOptions() {
  SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect |
             goColMoving);
}

void TWGrid::DefaultFonts() {
  FftlS.SetSize(10);
  FftlS.SetStyle(fsBold);
  FfbgS.SetSize(10);
  FfbgS.FBgrColor = 16777215;
  SetColor(FfbgS.FBgrColor);
  FfslS.SetSize(10);
  FfslS.SetColor(clWhite);
  FfslS.FBgrColor = 8421504;
  MeasureFont(FftlS);
  MeasureFont(FfbgS);
  MeasureFont(FfslS);
}

void TWGrid::DefaultGaps() {
  FZazorH = 2;
  FZazorV = 0;
  SetColor(clWhite);
}

void TWGrid::SetGridStyle() {
  ScrollBars = 0;
  DefaultDrawing = false;
  DrawingStyle = gdsClassic;
  SetFixedCols(0);
  SetFixedRows(1);
}

// ---- companions -------------------------------------------------------------------------

void TWGrid::CreateParts() {
  TComponent* owner = Owner();
  auto* ram = new TGridBevel(owner);
  // The frame is the grid's nested object, not a control of the window's lists.
  if (ram->FFrm) {
    ram->FFrm->DelCtrl(ram);
    ram->FFrm->DelLCtr(ram);
  }
  ram->SetStyle(bsLowered);
  FRam = ram;
  auto* scv = new TWScrollBar(owner);
  scv->SetKind(sbVertical);
  scv->SmallChange = 1;
  scv->SetTabStop(false);
  scv->SetParams(50, 1, 100);
  FScv = scv;
  auto* sch = new TWScrollBar(owner);
  sch->SmallChange = 1;
  sch->SetTabStop(false);
  sch->SetVisible(false);
  FSch = sch;
}

void TWGrid::PlaceParts() {
  const int l = Left(), t = Top(), w = Width(), h = Height();
  if (TWScrollBar* v = FScv.get()) v->SetBounds(l + w, t + 1, v->Width(), std::max(h - 2, 0));
  if (TWScrollBar* s = FSch.get()) s->SetBounds(l + 1, t + h, std::max(w - 2, 0), s->Height());
  if (TGridBevel* r = FRam.get()) {
    const int vw = FScv ? FScv->Width() : 0, sh = FSchVisible && FSch ? FSch->Height() + 2 : 0;
    r->SetBounds(l - 1, t - 1, w + vw + 4, h + 2 + sh);
  }
}

void TWGrid::SetBounds(int left, int top, int width, int height) {
  const int dx = left - Left(), dy = top - Top();
  TDrawGrid::SetBounds(left, top, width, height);
  if (TLabel* lab = FLab.get(); lab && (dx || dy)) lab->SetBounds(lab->Left() + dx, lab->Top() + dy, lab->Width(), lab->Height());
  PlaceParts();
}

void TWGrid::SetVisibleW(bool v) {
  SetVisible(v);
  if (FLab) FLab->SetVisible(v);
  if (FScv) FScv->SetVisible(v);
  if (FSch) FSch->SetVisible(v && FSchVisible);
  if (FRam) FRam->SetVisible(v);
}

void TWGrid::SetEnabledW(bool v) {
  SetEnabled(v);
  if (FLab) FLab->SetEnabled(v);
  if (FScv) FScv->SetEnabled(v);
  if (FSch) FSch->SetEnabled(v);
  if (FRam) FRam->SetEnabled(v);
}

void TWGrid::SetParentW(TWinControl* parent) {
  // The frame goes first so that the grid and its bars sit over it.
  if (FRam) FRam->SetParent(parent);
  if (FLab) FLab->SetParent(parent);
  SetParent(parent);
  if (FScv) FScv->SetParent(parent);
  if (FSch) FSch->SetParent(parent);
  PlaceParts();
}

// ---- resize and anchors -----------------------------------------------------------------

void TWGrid::Resize() {
  TDrawGrid::Resize();
  if (FFrm && FFrm->Loading()) return;
  if (FInResize) return;
  FInResize = true;
  if (LayoutRows()) {
    if (FFrm && FFrm->FShowStart != 0 && (Anchors() & akBottom)) {
      FAkBottom = true;
      SetAnchors(Anchors() & ~akBottom);
    }
    SetHeight(FRHeight);
  }
  // The new frame keeps the current record in view, on its row when it fits.
  const std::int32_t at = CurrentRecordNumber();
  StartFrame(-1);
  if (at > 0) {
    FCurr = std::clamp(FCurr, 1, std::max(FrameCapacity(), 1));
    FFillAt = at - FCurr + 1;
  }
  ShareWidth();
  FWidthResize = Width();
  UpdateHScroll();
  SetWidth(Width());
  FInResize = false;
}

// Shares a change of the grid's width among the variable-width columns that
// lay within the old width, in proportion to their widths.
void TWGrid::ShareWidth() {
  const std::int32_t d = Width() - FWidthResize;
  if (d == 0 || Fcol.empty()) return;
  std::vector<TColumn*> vars;
  std::int64_t sum = 0, S = 0;  // widths of many columns may pass an int
  for (const ECLT& s : Fcol) {
    sum += s.cld->FWidth;
    if (sum > FWidthResize) break;
    if (s.cld->FVariableWidth) {
      vars.push_back(s.cld);
      S += s.cld->FWidth;
    }
  }
  if (S <= 0) return;
  const bool shown = FFrm && FFrm->FShowStart != 0;
  if (d < 0 && shown && std::none_of(vars.begin(), vars.end(), [](TColumn* c) { return c->FWidth > 3; })) {
    if (Anchors() & akRight) {
      FAkRight = true;
      SetAnchors(Anchors() & ~akRight);
    }
    SetWidth(FWidthResize);
    UpdateHScroll();
    return;
  }
  std::int32_t D = 0;
  for (TColumn* c : vars) {
    c->FdWid = static_cast<std::int32_t>(std::trunc(static_cast<double>(d) * c->FWidth / S));
    D += c->FdWid;
  }
  const std::int32_t m = static_cast<std::int32_t>(vars.size());
  // What the columns at the minimum could not give up (the shortfall) the
  // wider ones give instead; only what none can give widens the grid.
  std::int32_t shortfall = 0;
  for (TColumn* c : vars) {
    std::int32_t w = c->FWidth + c->FdWid + (d - D) / m;
    if (w < kMinColumn) {
      shortfall += kMinColumn - w;
      w = kMinColumn;
    }
    c->SWidth(w);
  }
  shortfall = TakeFromWider(vars, shortfall);
  std::int32_t r = std::abs(d - D) % m;
  const std::int32_t sign = d > 0 ? 1 : -1;
  for (std::int32_t tries = 0; r > 0 && tries < 2 * m; ++tries) {
    Fforw = (Fforw + 1) % m;
    TColumn* c = vars[static_cast<std::size_t>(Fforw)];
    if (sign < 0 && c->FWidth <= kMinColumn) continue;
    c->SWidth(c->FWidth + sign);
    --r;
  }
  shortfall += r;  // odd pixels no column could give
  for (std::size_t i = 0; i < Fcol.size(); ++i)
    if (!Fcol[i].wih) SetColWidths(static_cast<int>(i), Fcol[i].cld->FWidth);
  if (shortfall > 0) TDrawGrid::SetBounds(Left(), Top(), Width() + shortfall, Height());
}

void TWGrid::SetAnchorsW(TAnchors a) {
  TWinControl* p = Parent();
  if (p && (a & akBottom) && !FAkBottom) FDHeight = p->ClientHeight() - (Top() + Height());
  if (p && (a & akRight) && !FAkRight) FDWidth = p->ClientWidth() - (Left() + Width());
  SetAnchors(a);
}

void TWGrid::Reanchor() {
  TWinControl* p = Parent();
  if (!p) return;
  if (FAkBottom) {
    const int h = p->ClientHeight() - Top() - FDHeight;
    if (h > Height()) {
      FAkBottom = false;
      SetAnchors(Anchors() | akBottom);
      SetHeight(h);
    }
  }
  if (FAkRight) {
    const int w = p->ClientWidth() - Left() - FDWidth;
    if (w > Width()) {
      FAkRight = false;
      SetAnchors(Anchors() | akRight);
      SetWidth(w);
    }
  }
}
