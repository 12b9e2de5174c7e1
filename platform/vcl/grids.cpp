// The owner-drawn grid: geometry, the current cell, painting by cells, and
// the keys and mouse drags that move, size and reorder.
#include "platform/vcl/grids.h"

#include <algorithm>

// Lays out, paints and steers a grid that stores sizes and indices but no cell contents. Column
// and row counts are the lengths of the width and height vectors, and pixel positions are computed
// from them on demand by ColLeft and RowTop, which painting, hit testing and scrolling share.
// Keys, wheel and presses lead to FocusCell, which asks SelectCell, moves the current cell,
// scrolls it into view and clicks. Setters keep the fixed count below the total, and the current
// cell and first shown cell at or beyond the fixed part, so they clamp in that order before
// invalidating.
TCustomGrid::TCustomGrid(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetColor(clWindow);
  SetTabStop(true);
  colWidths_.assign(5, defaultColWidth_);
  rowHeights_.assign(5, defaultRowHeight_);
  SetBounds(0, 0, 320, 120);
}

// ---- sizes

void TCustomGrid::SetColCount(int n) {
  // Added columns get the default width, and at least one column remains. The fixed count is cut
  // next, because it is the lower bound for col_: going from 5 columns to 3 with col_ at 4 moves
  // it to 2. This correction asks no SelectCell and raises no click.
  colWidths_.resize(std::max(1, n), defaultColWidth_);
  fixedCols_ = std::min(fixedCols_, ColCount() - 1);
  col_ = std::clamp(col_, fixedCols_, ColCount() - 1);
  ClampTopLeft();
  Invalidate();
}

void TCustomGrid::SetRowCount(int n) {
  rowHeights_.resize(std::max(1, n), defaultRowHeight_);
  fixedRows_ = std::min(fixedRows_, RowCount() - 1);
  row_ = std::clamp(row_, fixedRows_, RowCount() - 1);
  ClampTopLeft();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int n) {
  fixedCols_ = std::clamp(n, 0, ColCount() - 1);
  // The current cell may not lie in a fixed column, so it is pushed right when the fixed part
  // grows over it.
  col_ = std::max(col_, fixedCols_);
  leftCol_ = std::max(leftCol_, fixedCols_);
  ClampTopLeft();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int n) {
  fixedRows_ = std::clamp(n, 0, RowCount() - 1);
  row_ = std::max(row_, fixedRows_);
  topRow_ = std::max(topRow_, fixedRows_);
  ClampTopLeft();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = std::clamp(w, 0, kGeometryLimit);
  // Overwrites widths set for single columns, so those have to be set after the default.
  std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
  ClampTopLeft();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int h) {
  defaultRowHeight_ = std::clamp(h, 0, kGeometryLimit);
  std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
  ClampTopLeft();
  Invalidate();
}

int TCustomGrid::ColWidths(int c) const { return c >= 0 && c < ColCount() ? colWidths_[c] : defaultColWidth_; }

void TCustomGrid::SetColWidths(int c, int w) {
  if (c < 0 || c >= ColCount()) return;
  // Zero hides a column without removing it. leftCol_ is not adjusted, so the view does not scroll
  // while a sizing drag calls this on every mouse move.
  colWidths_[c] = std::clamp(w, 0, kGeometryLimit);
  Invalidate();
}

int TCustomGrid::RowHeights(int r) const { return r >= 0 && r < RowCount() ? rowHeights_[r] : defaultRowHeight_; }

void TCustomGrid::SetRowHeights(int r, int h) {
  if (r < 0 || r >= RowCount()) return;
  rowHeights_[r] = std::clamp(h, 0, kGeometryLimit);
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int w) {
  lineWidth_ = std::clamp(w, 0, kGeometryLimit);
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions o) {
  // Line options also change the geometry, but positions are recomputed at each use, so a repaint
  // is enough.
  options_ = o;
  Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  Invalidate();
}

// ---- geometry: a line follows each cell, on the axis whose line options are on

namespace {

// One option of the axis is enough to reserve the gap after every cell, fixed or not, so header
// and data cells stay aligned even when only one of them shows its lines.
int AxisLine(TGridOptions o, TGridOptions lines, int width) { return (o & lines) ? width : 0; }

}  // namespace

int TCustomGrid::FixedWidth() const {
  const int lx = AxisLine(options_, goFixedVertLine | goVertLine, lineWidth_);
  // With the defaults this gives 1 for the frame + 64 + 1 for the line = 66, where the first
  // scrolling column starts.
  int x = Frame();
  for (int c = 0; c < fixedCols_; ++c) x += colWidths_[c] + lx;
  return x;
}

int TCustomGrid::FixedHeight() const {
  const int ly = AxisLine(options_, goFixedHorzLine | goHorzLine, lineWidth_);
  int y = Frame();
  for (int r = 0; r < fixedRows_; ++r) y += rowHeights_[r] + ly;
  return y;
}

int TCustomGrid::ColLeft(int c) const {
  const int lx = AxisLine(options_, goFixedVertLine | goVertLine, lineWidth_);
  if (c < fixedCols_) {
    int x = Frame();
    for (int i = 0; i < c; ++i) x += colWidths_[i] + lx;
    return x;
  }
  // Minus one marks a column scrolled out behind the fixed ones; callers must test for it before
  // using the value. With default sizes and leftCol_ 3, column 0 is at 1, column 2 gives -1 and
  // column 4 is at 66 + 65 = 131. A column beyond the right edge still gets its real position.
  if (c < leftCol_) return -1;
  int x = FixedWidth();
  for (int i = leftCol_; i < c; ++i) x += colWidths_[i] + lx;
  return x;
}

int TCustomGrid::RowTop(int r) const {
  const int ly = AxisLine(options_, goFixedHorzLine | goHorzLine, lineWidth_);
  if (r < fixedRows_) {
    int y = Frame();
    for (int i = 0; i < r; ++i) y += rowHeights_[i] + ly;
    return y;
  }
  if (r < topRow_) return -1;
  int y = FixedHeight();
  for (int i = topRow_; i < r; ++i) y += rowHeights_[i] + ly;
  return y;
}

TRect TCustomGrid::CellRect(int c, int r) const {
  if (c < 0 || c >= ColCount() || r < 0 || r >= RowCount()) return {};
  const int x = ColLeft(c), y = RowTop(r);
  const int right = ClientWidth() - Frame(), bottom = ClientHeight() - Frame();
  if (x < 0 || y < 0 || x >= right || y >= bottom) return {};
  // Cells cut by the edge are clipped to the inside of the frame: at a client width of 320,
  // default column 4 starts at 261 and ends at 319 instead of 325.
  return {x, y, std::min(x + colWidths_[c], right), std::min(y + rowHeights_[r], bottom)};
}

void TCustomGrid::MouseToCell(int x, int y, int& c, int& r) const {
  const int lx = AxisLine(options_, goFixedVertLine | goVertLine, lineWidth_);
  const int ly = AxisLine(options_, goFixedHorzLine | goHorzLine, lineWidth_);
  c = r = -1;
  for (int i = 0; i < ColCount(); ++i) {
    const int l = ColLeft(i);
    // The line after a cell counts as part of it, so no gap between cells misses: by default x 1
    // to 65 is column 0 and 66 begins column 1.
    if (l >= 0 && x >= l && x < l + colWidths_[i] + lx && x < ClientWidth() - Frame()) c = i;
  }
  for (int i = 0; i < RowCount(); ++i) {
    const int t = RowTop(i);
    if (t >= 0 && y >= t && y < t + rowHeights_[i] + ly && y < ClientHeight() - Frame()) r = i;
  }
  // A miss on one axis clears both, so callers never get half a cell.
  if (c < 0 || r < 0) c = r = -1;
}

int TCustomGrid::VisibleRowCount() const {
  const int ly = AxisLine(options_, goFixedHorzLine | goHorzLine, lineWidth_);
  int y = FixedHeight(), n = 0;
  // The row itself must fit, its closing line need not. With default sizes and a client height of
  // 120, rows end at 50, 75 and 100 and the next at 125 exceeds 119, so the count is 3. It is 0
  // when even the first row is too tall, hence the max with 1 in the callers.
  for (int r = topRow_; r < RowCount() && y + rowHeights_[r] <= ClientHeight() - Frame(); ++r, ++n)
    y += rowHeights_[r] + ly;
  return n;
}

int TCustomGrid::VisibleColCount() const {
  const int lx = AxisLine(options_, goFixedVertLine | goVertLine, lineWidth_);
  int x = FixedWidth(), n = 0;
  for (int c = leftCol_; c < ColCount() && x + colWidths_[c] <= ClientWidth() - Frame(); ++c, ++n)
    x += colWidths_[c] + lx;
  return n;
}

// ---- the current cell and scrolling

void TCustomGrid::SetTopRow(int r) {
  const int old = topRow_;
  // Scrolls without moving the current cell, which may leave the view until the next ClampTopLeft
  // brings it back.
  topRow_ = std::clamp(r, fixedRows_, RowCount() - 1);
  if (topRow_ == old) return;
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int c) {
  const int old = leftCol_;
  leftCol_ = std::clamp(c, fixedCols_, ColCount() - 1);
  if (leftCol_ == old) return;
  Invalidate();
  TopLeftChanged();
}

// Brings the current cell into view; the first row and column stay in range.
void TCustomGrid::ClampTopLeft() {
  // The old values are kept so that TopLeftChanged fires at most once, after both axes have
  // settled.
  const int top = topRow_, left = leftCol_;
  topRow_ = std::clamp(topRow_, fixedRows_, RowCount() - 1);
  leftCol_ = std::clamp(leftCol_, fixedCols_, ColCount() - 1);
  // Scrolling back goes straight to the current row; scrolling on goes one row at a time, because
  // heights differ and the visible count changes with each new top row. The loop stops at the
  // latest when the current row is the top one.
  if (row_ < topRow_) topRow_ = row_;
  while (topRow_ < row_ && row_ >= topRow_ + std::max(1, VisibleRowCount())) ++topRow_;
  // With whole rows selected the column does not matter, so the horizontal position set through
  // SetLeftCol is left alone.
  if (!(options_ & goRowSelect)) {
    if (col_ < leftCol_) leftCol_ = col_;
    while (leftCol_ < col_ && col_ >= leftCol_ + std::max(1, VisibleColCount())) ++leftCol_;
  }
  if (top != topRow_ || left != leftCol_) {
    Invalidate();
    TopLeftChanged();
  }
}

void TCustomGrid::MoveCurrent(int c, int r) {
  c = std::clamp(c, fixedCols_, ColCount() - 1);
  r = std::clamp(r, fixedRows_, RowCount() - 1);
  // Compared after clamping, so a request beyond the edge made from the edge cell does not ask
  // SelectCell.
  if (c == col_ && r == row_) return;
  // Asked before col_ and row_ change: a handler still reads the old cell from the grid and gets
  // the new one as arguments.
  if (!SelectCell(c, r)) return;
  col_ = c;
  row_ = r;
  ClampTopLeft();
  Invalidate();
}

void TCustomGrid::FocusCell(int c, int r) {
  MoveCurrent(c, r);
  // Raised even when the cell was refused or was already current; callers that want a click only
  // on a move must compare first, as Navigate does.
  Click();
}

bool TCustomGrid::SelectCell(int c, int r) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, c, r, can);
  return can;
}

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TCustomGrid::ColumnMoved(int from, int to) {
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomGrid::RowMoved(int from, int to) {
  if (OnRowMoved) OnRowMoved(this, from, to);
}

namespace {

// Moves one element and reports where the index at follows it to.
int MoveAdjust(std::vector<int>& v, int from, int to, int at) {
  // The target is the index after removal: moving 0 to 2 turns 10, 20, 30, 40 into 20, 30, 10, 40.
  // An index of 1 then becomes 0, and 3 stays 3. Both positions must be valid, which the callers
  // check.
  const int x = v[from];
  v.erase(v.begin() + from);
  v.insert(v.begin() + to, x);
  if (at == from) return to;
  if (from < at && at <= to) return at - 1;
  if (to <= at && at < from) return at + 1;
  return at;
}

}  // namespace

void TCustomGrid::MoveColumn(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount()) return;
  // The current cell follows its column to the new place, without SelectCell or a click.
  // ColumnMoved comes last, when widths and col_ already have the new order.
  col_ = MoveAdjust(colWidths_, from, to, col_);
  Invalidate();
  ColumnMoved(from, to);
}

void TCustomGrid::MoveRow(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount()) return;
  row_ = MoveAdjust(rowHeights_, from, to, row_);
  Invalidate();
  RowMoved(from, to);
}

// ---- painting

void TCustomGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState state) {
  if (OnDrawCell) OnDrawCell(this, c, r, rect, state);
}

void TCustomGrid::Paint() {
  TCanvas& cv = Canvas();
  const int right = ClientWidth() - Frame(), bottom = ClientHeight() - Frame();
  const bool focused = Focused();
  const int lx = AxisLine(options_, goFixedVertLine | goVertLine, lineWidth_);
  const int ly = AxisLine(options_, goFixedHorzLine | goHorzLine, lineWidth_);
  std::vector<int> cols, rows;
  for (int c = 0; c < ColCount(); ++c)
    if (c < fixedCols_ || c >= leftCol_) {
      // Left edges never decrease along the shown columns, so the first one past the edge ends the
      // search. Scrolled-out columns were skipped above, so -1 does not occur here.
      if (ColLeft(c) >= right) break;
      cols.push_back(c);
    }
  for (int r = 0; r < RowCount(); ++r)
    if (r < fixedRows_ || r >= topRow_) {
      if (RowTop(r) >= bottom) break;
      rows.push_back(r);
    }
  for (int r : rows)
    for (int c : cols) {
      const TRect rect = CellRect(c, r);
      const bool fixed = c < fixedCols_ || r < fixedRows_;
      TGridDrawState state = fixed ? gdFixed : 0;
      if (!fixed && r == row_ && (c == col_ || (options_ & goRowSelect))) state |= gdSelected;
      if (!fixed && r == row_ && c == col_ && focused) {
        state |= gdFocused;
        // The focused cell drops its highlight unless an option asks for it, leaving only the
        // dotted frame; without focus the current cell stays highlighted.
        if (!(options_ & (goDrawFocusSelected | goRowSelect))) state &= ~gdSelected;
      }
      // Font, brush and pen are set anew for each cell, since the handler of the previous one may
      // have changed them. This happens without DefaultDrawing too, so a handler starts from the
      // cell's colours.
      cv.Font.Assign(Font());
      cv.Brush.Style = bsSolid;
      cv.Brush.Color = fixed ? FixedColor : ShownColor();
      cv.Pen = TPen();
      if (DefaultDrawing) {
        if (state & gdSelected) {
          cv.Brush.Color = clHighlight;
          cv.Font.SetColor(clHighlightText);
        }
        cv.FillRect(rect);
      }
      DrawCell(c, r, rect, state);
      // The raised edge and the focus frame come after DrawCell, so the owner's drawing cannot
      // cover them.
      if (DefaultDrawing && fixed) {
        TRect edge = rect;
        cv.DrawEdge(edge, BDR_RAISEDINNER, BF_RECT);
      }
      if (DefaultDrawing && (state & gdFocused) && !(options_ & goRowSelect)) {
        cv.Pen = {clWindowText, 1, psDot};
        // A clear brush keeps Rectangle from filling over the cell just drawn.
        cv.Brush.Style = bsClear;
        cv.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
      }
    }
  // The lines after each shown cell: black in the fixed part, silver among the others.
  const int extentX = cols.empty() ? Frame() : std::min(right, ColLeft(cols.back()) + colWidths_[cols.back()] + lx);
  const int extentY = rows.empty() ? Frame() : std::min(bottom, RowTop(rows.back()) + rowHeights_[rows.back()] + ly);
  // Lines stop at the last shown cell instead of running on to the client edge, and the fixed part
  // is limited the same way.
  const int fixedW = std::min(FixedWidth(), extentX), fixedH = std::min(FixedHeight(), extentY);
  cv.Brush.Style = bsSolid;
  auto band = [&](TColor color, const TRect& r) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    cv.Brush.Color = color;
    cv.FillRect(r);
  };
  if (lx > 0)
    for (int c : cols) {
      const int x = ColLeft(c) + colWidths_[c];
      const bool fixedCol = c < fixedCols_;
      // A vertical line has two parts: beside the fixed rows it follows the fixed option, below
      // them the option of its own column. By default column 1's line at x 130 is black from y 1
      // to 26 and silver from there down.
      if (options_ & goFixedVertLine) band(clBlack, {x, Frame(), x + lx, fixedH});
      if (options_ & (fixedCol ? goFixedVertLine : goVertLine))
        band(fixedCol ? clBlack : clSilver, {x, fixedH, x + lx, extentY});
    }
  if (ly > 0)
    for (int r : rows) {
      const int y = RowTop(r) + rowHeights_[r];
      const bool fixedRow = r < fixedRows_;
      if (options_ & goFixedHorzLine) band(clBlack, {Frame(), y, fixedW, y + ly});
      if (options_ & (fixedRow ? goFixedHorzLine : goHorzLine))
        band(fixedRow ? clBlack : clSilver, {fixedW, y, extentX, y + ly});
    }
  if (Frame()) {
    TRect all{0, 0, ClientWidth(), ClientHeight()};
    cv.Frame3D(all, clWindowFrame, clWindowFrame, 1);
  }
  TWinControl::Paint();
}

// ---- keys

bool TCustomGrid::WantsKey(std::uint16_t vk) const {
  return vk == VK_TAB && (options_ & goTabs) && !(options_ & goRowSelect);
}

void TCustomGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // A handler swallows the key by setting it to 0 in the inherited call, which therefore has to
  // run first.
  if (key) Navigate(key, shift);
}

void TCustomGrid::Navigate(std::uint16_t key, TShiftState shift) {
  const bool rowSelect = options_ & goRowSelect;
  const bool ctrl = shift & ssCtrl;
  int c = col_, r = row_;
  switch (key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT:
      // With row selection the horizontal keys scroll the columns and leave the current cell where
      // it is.
      if (rowSelect) return SetLeftCol(leftCol_ - 1);
      --c;
      break;
    case VK_RIGHT:
      if (rowSelect) return SetLeftCol(leftCol_ + 1);
      ++c;
      break;
    // A page is the number of whole rows shown, but at least one, so the key still moves when a
    // single row is taller than the view. Overshoot is clamped below.
    case VK_PRIOR: r -= std::max(1, VisibleRowCount()); break;
    case VK_NEXT: r += std::max(1, VisibleRowCount()); break;
    case VK_HOME:
      if (ctrl) r = fixedRows_;
      else if (rowSelect) return SetLeftCol(fixedCols_);
      else c = fixedCols_;
      break;
    case VK_END:
      if (ctrl) r = RowCount() - 1;
      else if (rowSelect) return SetLeftCol(ColCount() - 1);
      else c = ColCount() - 1;
      break;
    case VK_TAB:
      if (!WantsKey(VK_TAB)) return;
      // Along the row, on to the next (previous) row at its end.
      if (shift & ssShift) {
        if (--c < fixedCols_) c = ColCount() - 1, --r;
      } else if (++c >= ColCount()) {
        c = fixedCols_, ++r;
      }
      // Tab past either end does nothing; clamping instead would jump within the last or first
      // row. In a 5 by 5 grid with one fixed row and column, Tab goes from column 4, row 2 to
      // column 1, row 3, but stays put at column 4, row 4.
      if (r < fixedRows_ || r >= RowCount()) return;
      break;
    default: return;
  }
  c = std::clamp(c, fixedCols_, ColCount() - 1);
  r = std::clamp(r, fixedRows_, RowCount() - 1);
  // FocusCell clicks even without a move, so a key pressed at the edge is stopped here.
  if (c != col_ || r != row_) FocusCell(c, r);
}

// ---- mouse

// The column (row) whose closing line lies within 3 pixels of the point in
// the fixed rows (columns); -1 when none.
int TCustomGrid::SizingLine(int x, int y, bool cols) const {
  if (cols ? y >= FixedHeight() : x >= FixedWidth()) return -1;
  const int n = cols ? ColCount() : RowCount();
  for (int i = 0; i < n; ++i) {
    const int start = cols ? ColLeft(i) : RowTop(i);
    // A hidden column's -1 would otherwise be taken as a position and yield a line that is not on
    // screen.
    if (start < 0) continue;
    const int end = start + (cols ? colWidths_[i] : rowHeights_[i]);
    // The lowest index wins when several lines are in reach. Default column 0 ends at 65, so x
    // from 62 to 68 grabs it.
    if (std::abs((cols ? x : y) - end) <= 3) return i;
  }
  return -1;
}

void TCustomGrid::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (b == mbLeft) {
    SetFocus();
    int c = -1, r = -1;
    drag_ = Drag::None;
    // Sizing is tried before moving because both start in the fixed cells: near a line the press
    // sizes, elsewhere it picks up the column.
    if ((options_ & goColSizing) && (dragIndex_ = SizingLine(x, y, true)) >= 0) {
      drag_ = Drag::ColSize;
      dragStart_ = x;
      // Start point and original width are kept so that each move computes from the press and no
      // rounding or clamping adds up: 64 wide, pressed at 130 and dragged to 150, gives 84.
      dragOrigin_ = colWidths_[dragIndex_];
    } else if ((options_ & goRowSizing) && (dragIndex_ = SizingLine(x, y, false)) >= 0) {
      drag_ = Drag::RowSize;
      dragStart_ = y;
      dragOrigin_ = rowHeights_[dragIndex_];
    } else {
      MouseToCell(x, y, c, r);
      if (c >= fixedCols_ && r >= 0 && r < fixedRows_ && (options_ & goColMoving)) {
        drag_ = Drag::ColMove;
        dragIndex_ = c;
      } else if (r >= fixedRows_ && c >= 0 && c < fixedCols_ && (options_ & goRowMoving)) {
        drag_ = Drag::RowMove;
        dragIndex_ = r;
      } else if (c >= fixedCols_ && r >= fixedRows_) {
        FocusCell(c, r);
      }
    }
  }
  TWinControl::MouseDown(b, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  if (drag_ == Drag::ColSize) SetColWidths(dragIndex_, dragOrigin_ + x - dragStart_);
  if (drag_ == Drag::RowSize) SetRowHeights(dragIndex_, dragOrigin_ + y - dragStart_);
  TWinControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (b == mbLeft) {
    const Drag d = drag_;
    // Cleared before the notifications, so their handlers find the grid with no drag in progress.
    drag_ = Drag::None;
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    if (d == Drag::ColSize) ColWidthsChanged();
    if (d == Drag::RowSize) RowHeightsChanged();
    // A release outside the cells gives -1 and fails this test, which cancels the move; a release
    // on the same column is ignored by MoveColumn.
    if (d == Drag::ColMove && c >= fixedCols_) MoveColumn(dragIndex_, c);
    if (d == Drag::RowMove && r >= fixedRows_) MoveRow(dragIndex_, r);
  }
  TWinControl::MouseUp(b, shift, x, y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState shift, int x, int y) {
  // The range test avoids a click at the last row, since SetRow raises one even without a move.
  // The turn is reported as handled there as well.
  if (!TWinControl::DoMouseWheelDown(shift, x, y) && row_ < RowCount() - 1) SetRow(row_ + 1);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, int x, int y) {
  if (!TWinControl::DoMouseWheelUp(shift, x, y) && row_ > fixedRows_) SetRow(row_ - 1);
  return true;
}
