// What a bound edit and a data grid of the same window ask of each other.
//
// The grid implements IEppGrid; the window finds it by name (TWForm::FindGrid)
// and the edit reaches it through this interface only:
//
//   if (auto* g = dynamic_cast<IEppGrid*>(form->FindGrid("GRID1"))) g->RegEppField(edit, "NAME");
//
// A control that shows a column of the grid's current record is also one of
// the grid's linked controls (IEppLink, wgrid.h).
#pragma once

#include <cstdint>
#include <string_view>

class TWEdit;

// What an edit needs of a grid whose column it is bound to.
class IEppGrid {
 public:
  virtual ~IEppGrid() = default;
  // Binds the edit to the grid's column of that name, when there is one, and
  // tells it every record change from then on.
  virtual void RegEppField(TWEdit* edit, std::string_view field) = 0;
  // The edit that shows the grid's record counter.
  virtual void SetCounterEdit(TWEdit* edit) = 0;
  // The edit that shows the grid's incremental search text.
  virtual void SetSearchEdit(TWEdit* edit) = 0;
  // Filter the grid by the edit's text, or drop that filter.
  virtual void SetLikeFilter(TWEdit* edit) = 0;
  virtual void DelLikeFilter() = 0;
};
