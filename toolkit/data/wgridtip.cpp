// The grid's tips and hints under the mouse: the whole text of a cut cell in
// a tip window over the cell, the window's own tip below the cell, the cell
// hint a window supplies, and the column hints over the head (see wgrid.h).
#include <algorithm>

#include "foundation/dadme.h"
#include "foundation/strings.h"
#include "localdata/frames.h"
#include "toolkit/core/drawtext.h"
#include "toolkit/data/wgrid.h"

namespace {

// The tip colour: light yellow.
constexpr TColor kTipColor = 14745599;

// A cell text of that painted width shows whole in a cell room pixels wide.
bool Fits(int room, int width, const TColumn& col) { return room + 1 >= width + col.FZazorH; }

}  // namespace

// Measures one cell's text for TextCut and ShowCellTip. The plain text goes to text, the cell's
// box to rect, the room an image takes before the text to indent, and the painted width is
// returned. row is a grid line, not a record number. A null rec gives an empty text.
int TWGrid::CellHintText(std::int32_t slot, std::int32_t row, std::string& text, const void* rec, TRect& rect,
                         int& indent) {
  ECLT& s = Fcol[static_cast<std::size_t>(slot)];
  TColumn& col = *s.cld;
  rect = CellRect(slot, row);
  TCanvas& cv = Canvas();
  const bool curRow = (FRowsPerRec > 1 ? FCurr * FRowsPerRec - 1 : FCurr) == row, curCol = slot == FCurrCol;
  TColor top = 0, bot = 0;
  // The canvas font must be set before measuring, since the width depends on it; ShowCellTip later
  // copies that same font to the tip.
  CellColors(cv, s, curRow, curCol, top, bot);
  if (FColorCell && rec && col.FFipa) FColorCell(cv, rec, col.FFipa, curRow, curCol);
  std::string marked = rec ? CellText(rec, col, "", col.FFipa) : std::string();
  // The like and search marks go in before measuring, so that the width is that of the marked
  // text.
  if (&col == FLikeColumn) marked = MarkLikeText(marked);
  if (&col == FOrdColumn && !Fserif.empty()) marked = MarkSearchText(marked);
  int width = 0;
  WidthTextC(cv, marked, width, text);
  indent = HookIndent(col, rec, cv, ColWidths(slot), RowHeights(row));
  return width;
}

// Tells whether a text is too wide for its column. Here row counts records in the frame, with 0
// for the head; a slot outside the columns is never cut.
bool TWGrid::TextCut(std::int32_t slot, std::int32_t row) {
  if (slot < 0 || slot >= Clq()) return false;
  const TColumn& col = *Slot(slot).cld;
  TRect rc;
  if (row == 0) {
    // A head line is centred with two pixels at least on either side, and
    // clear of the sort mark.
    TCanvas& cv = Canvas();
    FftlS.CopyToFont(cv.Font);
    const int room = ColWidths(slot) - 3, mark = col.SortMarkRoom();
    for (const std::string& line : col.HeadLines()) {
      const int tw = cv.TextWidth(TrimA(line));
      // With a column of 80 and a sort mark of 10, a line of 61 still fits (81 - 61 = 20), while
      // 62 is cut.
      if (tw > room || (mark && ColWidths(slot) + 1 - tw < 2 * mark)) return true;
    }
    return false;
  }
  const void* rec = FSrcO && FSource && row <= FrameRows() ? DataFrameUbn(*FSource, row) : nullptr;
  std::string text;
  int indent = 0;
  const int width = CellHintText(slot, (row - 1) * std::max(FRowsPerRec, 1) + 1, text, rec, rc, indent);
  // The column's own width: a column partly scrolled out of view is not cut.
  return !Fits(ColWidths(slot) - indent, width, col);
}

// Lists the caption of each column with a cut head or cell; the break keeps a column from being
// listed twice.
std::vector<std::string> TWGrid::CutColumns() {
  std::vector<std::string> cut;
  for (std::int32_t slot = 0; slot < Clq(); ++slot)
    for (std::int32_t row = 0; row <= FrameRows(); ++row)
      if (TextCut(slot, row)) {
        cut.push_back(Slot(slot).cld->FCaption);
        break;
      }
  return cut;
}

namespace {
// A control counts as shown only if its whole chain of parents is visible too.
bool Shown(const TControl* c) {
  for (; c; c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}
}  // namespace

// Goes through the components the window owns and skips hidden and empty grids. Each entry reads
// "grid [caption]".
std::vector<std::string> CutColumnsOf(TComponent* window) {
  std::vector<std::string> cut;
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* g = dynamic_cast<TWGrid*>(window->Components(i));
    if (!g || !Shown(g) || g->GetEmpty()) continue;
    g->DrawCell(0, 1, g->CellRect(0, 1), 0);
    for (const std::string& c : g->CutColumns()) cut.push_back(g->Name() + " [" + c + "]");
  }
  return cut;
}

void TWGrid::ShowCellTip() {
  THintWindow* tip = FHiw.get();
  auto hide = [&] {
    if (tip) tip->ReleaseHandle();
  };
  // GetEmpty is tested before FSource is dereferenced below.
  if (FCurrMR < 1 || FCurrColMR < 0 || FCurrColMR >= Clq() || GetEmpty() || FCurrMR > FrameRows()) return hide();
  FmrRecord = DataFrameUbn(*FSource, FCurrMR);
  if (!FmrRecord) return hide();
  const TColumn& col = *Slot(FCurrColMR).cld;
  std::string text;
  TRect rc;
  int indent = 0;
  const int width =
      CellHintText(FCurrColMR, (FCurrMR - 1) * std::max(FRowsPerRec, 1) + 1, text, FmrRecord, rc, indent);
  rc.Left += indent;
  // Measures against the cell's rectangle less the indent, where TextCut takes the full column
  // width. With 80 pixels left and a gap of 3, a text of 78 fits and one of 79 brings up the tip.
  if (Fits(rc.Right - rc.Left, width, col)) return hide();
  if (!tip) FHiw = tip = new THintWindow(this);
  tip->Font().Assign(Canvas().Font);
  tip->SetColor(kTipColor);
  // Stepping back by the tip's margin lays its text exactly over the cell's.
  int x = rc.Left + col.FZazorH - THintWindow::kMargin, y = rc.Top + col.FZazorV - THintWindow::kMargin;
  ClientToScreen(x, y);
  const TRect size = tip->CalcHintRect(Screen ? Screen->Width() : width + 2 * THintWindow::kMargin, text);
  tip->ActivateHint({x, y, x + size.Right, y + size.Bottom}, text);
}

// For records that move under a resting mouse, as on a page down: the row stays, but both record
// pointers are read anew.
void TWGrid::RefreshCellTip() {
  if (FCurrMR < 1 || FCurrColMR < 0 || !FSrcO || !FSource) return;
  FmrRecord = DataFrameUbn(*FSource, FCurrMR);
  FmkRecord = KernFrameUbn(*FSource, FCurrMR);
  ShowCellTip();
}

void TWGrid::ShowAppTip() {
  if (GetEmpty() || !FAHintCell || !FApplHint) return;
  // The rectangle stays zero when the mouse is over no cell; the hook is called all the same and
  // may fill it.
  TRect r{};
  if (FCurrMR > 0 && FCurrColMR >= 0 && FCurrColMR < Clq()) {
    // Below the cell, as wide and high as the cell.
    const TRect rc = CellRect(FCurrColMR, (FCurrMR - 1) * std::max(FRowsPerRec, 1) + 1);
    int x = rc.Left, y = rc.Bottom;
    ClientToScreen(x, y);
    r = {x, y, x + rc.Right - rc.Left, y + rc.Bottom - rc.Top};
  }
  std::string text;
  void* data = nullptr;
  FAHintCell(*this, FMcf, r, text, data);
  // Tested again because the hook gets the grid itself and may have reset the pointer.
  if (!FApplHint) return;
  if (text.empty()) return FApplHint->ReleaseHandle();
  FApplHint->HintData = data;
  FApplHint->ActivateHint(r, text);
}

void TWGrid::UpdateHint() {
  ShowCellTip();
  ShowAppTip();
  if (!FHintCell) return;
  if (FSrcO && FSource && FCurrMR > 0 && FCurrMR <= FrameRows()) {
    FmrRecord = DataFrameUbn(*FSource, FCurrMR);
    FmkRecord = KernFrameUbn(*FSource, FCurrMR);
  }
  std::string hint;
  FHintCell(*this, FMcf, FmrRecord, FmkRecord, hint);
  if (hint.empty()) ClearHint();
  else SetHintX(hint);
}

// Any slot outside the columns becomes -1 and gives the grid's own hint. The counter lets through
// two events per head: with a hint showing, the first switches it off, the second shows the new
// one, and later ones return early.
void TWGrid::HeadHint(std::int32_t slot) {
  if (slot < 0 || slot >= Clq()) slot = -1;
  if (slot != FHeadMR) {
    FHeadMR = slot;
    FQCurrMR = 0;
  } else if (++FQCurrMR >= 2) {
    return;
  }
  SetHintX(slot >= 0 ? Slot(slot).cld->FHint : FSelfHint);
}

// A call while a hint is on only switches it off and drops text, so the caller has to call again
// to show it.
void TWGrid::SetHintX(std::string_view text) {
  if (ShowHint()) {
    SetShowHint(false);
    return;
  }
  SetHint(text);
  SetShowHint(true);
}

void TWGrid::HideTips() {
  if (FHiw) FHiw->ReleaseHandle();
  if (FApplHint) FApplHint->ReleaseHandle();
  // Row 0 is the head, so -1 stands for no row; RefreshCellTip then does nothing until the mouse
  // is over a cell again.
  FCurrMR = -1;
  FCurrColMR = -1;
  FmrRecord = FmkRecord = nullptr;
}
