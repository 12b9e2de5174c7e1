// Section lines: statements the scanner cut at a line ending in a full stop.
// They change the module (defines, "USING _.", the web database name), collect
// multi-line text constants through text channels, or become plain statements
// of a web export.
//
//   QYOPR* next = node->nxtO;  SectLineWyx(m, node, next);   // never fails
//
// Defines form a stack (m->sdf). The expression parser replaces a name equal to
// a stacked define's name (exact bytes) by the list parsed from its text; while
// it expands one item only the items below it are visible, so that defines that
// refer to themselves or to each other end (see calc.h).
#pragma once

#include <string_view>

#include "script/core/nodes.h"

// One item of the stack of section-line definitions.
struct QYSDF {
  QYSDF* prv;    // the item below
  QYOPR* def;    // the section line holding the definition as its text
  PSTR nam;      // the defined name as written
  std::int32_t lvl;  // its place in the stack, 1 at the bottom
  QYSDF* same;   // the item below with the same name
  // A further item below with the same name, so that a look-up from any place
  // of the stack passes the same-named items above it in logarithmic steps.
  QYSDF* jump;
  std::int32_t rank;  // the number of same-named items below this one
};

inline QYSDF* DefineTop(const QYFRE* m) { return static_cast<QYSDF*>(m->sdf); }
// The topmost item named word among top and the items below it; nil for none.
// The module's define names (sdn) lead to the topmost item of each name, so a
// look-up does not walk the stack, and the same-named items above top are
// passed by jumps (steps logarithmic in their number).
const QYSDF* FindDefine(QYFRE* m, const QYSDF* top, std::string_view word);

bool SectLineWyx(QYFRE* m, QYOPR* node, QYOPR*& next);
// Appends one line to a constant channel's text value (nothing for a channel
// without CONST).
void AppCnlLine(QYFRE* m, QYCNL* channel, const char* text, std::int32_t n);
