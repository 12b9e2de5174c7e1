// The scroll bar of the toolkit (TWScrollBar): the data grid's two bars are
// read from the grid's design stream and known to the script language; they
// keep no snapshot and no settings.
//
//   TWScrollBar bar(grid);
//   TWScrollBar::LoadPropsIn(bar, window);   // inside the grid's reader, the nested bar's entries
//
// Properties (stream numbers and script registration): 1 Name, 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 Align, 14 Kind, 16 Max, 17 Min, 18 PageSize,
// 19 Position, 21 Visible.
#pragma once

#include "platform/vcl/stdctrls.h"
#include "toolkit/core/proptable.h"

// The scroll bar of a toolkit control.
class TWScrollBar : public TScrollBar {
 public:
  explicit TWScrollBar(TComponent* owner) : TScrollBar(owner) {}

  // Reads the open stream up to its end byte; a number the bar does not know
  // ends the reading (its value cannot be skipped).
  static void LoadPropsIn(TScrollBar& bar, TPropStream& s);
  static void RegClassQYFRE(QYFRE* m, bool flag);
};
