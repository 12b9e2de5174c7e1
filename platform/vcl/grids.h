// The owner-drawn grid: rows and columns of cells that the grid itself never
// fills. It keeps the geometry (column widths, row heights, fixed rows and
// columns, grid lines), a current cell and the first visible row and column,
// and asks its owner to draw every visible cell (DrawCell, OnDrawCell), so
// the rows can show whatever data lies around a current record.
//
// Keys move the current cell (after OnKeyDown, which may swallow them); a
// press on a cell makes it current when SelectCell allows; with the options
// for it the user sizes columns by dragging a line in the fixed rows and
// moves a column by dragging its fixed cell (ColumnMoved follows).
//
//   auto* g = new TDrawGrid(form); g->SetParent(form);
//   g->SetColCount(3); g->SetRowCount(11); g->DefaultDrawing = false;
//   g->OnDrawCell = [&](TCustomGrid* g, int c, int r, const TRect& rect, TGridDrawState s) {
//     g->Canvas().TextRect(rect, rect.Left + 2, rect.Top, TextOf(c, r));
//   };
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vcl/forms.h"

// Options of a grid, as bits: lines, selection, sizing, editing and tabbing.
enum TGridOption : std::uint16_t {
  goFixedVertLine = 1 << 0, goFixedHorzLine = 1 << 1, goVertLine = 1 << 2, goHorzLine = 1 << 3,
  goRangeSelect = 1 << 4, goDrawFocusSelected = 1 << 5, goRowSizing = 1 << 6, goColSizing = 1 << 7,
  goRowMoving = 1 << 8, goColMoving = 1 << 9, goEditing = 1 << 10, goTabs = 1 << 11, goRowSelect = 1 << 12,
  goAlwaysShowEditor = 1 << 13, goThumbTracking = 1 << 14
};
using TGridOptions = std::uint16_t;  // A set of TGridOption bits.
// States of a cell being drawn, as bits.
enum TGridDrawStateFlag : std::uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = std::uint8_t;  // A set of TGridDrawStateFlag bits.
// How a grid paints its fixed cells.
enum TGridDrawingStyle : std::uint8_t { gdsClassic, gdsThemed, gdsGradient };

// A grid of cells with fixed rows and columns, scrolling, sizing and a current cell; the owner
// draws the cells.
class TCustomGrid : public TWinControl {
 public:
  explicit TCustomGrid(TComponent* owner);

  // Counts keep at least one row and column; fixed ones stay below them.
  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  void SetColCount(int n);
  int RowCount() const { return static_cast<int>(rowHeights_.size()); }
  void SetRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int n);
  // Setting a default gives every column (row) that size.
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int w);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int h);
  int ColWidths(int c) const;
  void SetColWidths(int c, int w);
  int RowHeights(int r) const;
  void SetRowHeights(int r, int h);
  int GridLineWidth() const { return lineWidth_; }
  void SetGridLineWidth(int w);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions o);
  // bsSingle: a one-pixel frame round the cells.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  // While set the grid fills each cell (fixed colour, highlight, colour)
  // and frames fixed cells before DrawCell, and marks the focused cell.
  bool DefaultDrawing = true;
  TColor FixedColor = clBtnFace;
  // Stored only: the grid has no scroll bars of its own.
  std::uint8_t ScrollBars = 0;
  TGridDrawingStyle DrawingStyle = gdsClassic;

  // The current cell; setting it goes through SelectCell, brings the cell
  // into view and raises the click. A refused cell changes nothing.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCol(int c) { FocusCell(c, row_); }
  void SetRow(int r) { FocusCell(col_, r); }
  void FocusCell(int c, int r);
  // The first scrolling row and column shown.
  int TopRow() const { return topRow_; }
  void SetTopRow(int r);
  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int c);
  // Scrolling rows (columns) shown whole from TopRow (LeftCol).
  int VisibleRowCount() const;
  int VisibleColCount() const;

  // A shown cell's rectangle (without its grid lines); empty when hidden.
  TRect CellRect(int c, int r) const;
  // The cell under x, y; -1, -1 when none.
  void MouseToCell(int x, int y, int& c, int& r) const;
  // Moves a column (row) from one place to another, widths along.
  void MoveColumn(int from, int to);
  void MoveRow(int from, int to);
  void InvalidateCell(int, int) { Invalidate(); }
  void InvalidateRow(int) { Invalidate(); }
  void InvalidateCol(int) { Invalidate(); }

  std::function<void(TCustomGrid*, int c, int r, const TRect& rect, TGridDrawState state)> OnDrawCell;
  std::function<void(TCustomGrid*, int c, int r, bool& canSelect)> OnSelectCell;
  std::function<void(TCustomGrid*, int from, int to)> OnColumnMoved, OnRowMoved;
  std::function<void(TCustomGrid*)> OnTopLeftChanged;

  virtual void DrawCell(int c, int r, const TRect& rect, TGridDrawState state);
  virtual bool SelectCell(int c, int r);
  virtual void ColumnMoved(int from, int to);
  virtual void RowMoved(int from, int to);
  virtual void TopLeftChanged();
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  // Unless the events handle the turn, the current row moves by one.
  bool DoMouseWheelDown(TShiftState shift, int x, int y) override;
  bool DoMouseWheelUp(TShiftState shift, int x, int y) override;

  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void UserClick(int, int) override {}  // the press made its cell current and clicked
  bool WantsKey(std::uint16_t vk) const override;

 private:
  // What a mouse drag on the grid is doing.
  enum class Drag : std::uint8_t { None, ColSize, RowSize, ColMove, RowMove };
  int Frame() const { return borderStyle_ == bsNone ? 0 : 1; }
  int FixedWidth() const;
  int FixedHeight() const;
  // Left (top) edges of the shown columns (rows), each after its line.
  int ColLeft(int c) const;
  int RowTop(int r) const;
  void MoveCurrent(int c, int r);
  void ClampTopLeft();
  void Navigate(std::uint16_t key, TShiftState shift);
  int SizingLine(int x, int y, bool cols) const;

  std::vector<int> colWidths_, rowHeights_;
  int fixedCols_ = 1, fixedRows_ = 1, defaultColWidth_ = 64, defaultRowHeight_ = 24, lineWidth_ = 1;
  TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  TBorderStyle borderStyle_ = bsSingle;
  int col_ = 1, row_ = 1, topRow_ = 1, leftCol_ = 1;
  Drag drag_ = Drag::None;
  int dragIndex_ = -1, dragStart_ = 0, dragOrigin_ = 0;
};

// A grid whose cells its owner draws.
class TDrawGrid : public TCustomGrid {
 public:
  using TCustomGrid::TCustomGrid;
};
