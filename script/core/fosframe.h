// Frame analysis of a control list before its form module is written (see
// fosgen.h). Positions are those of the settings records, in the coordinates of
// each control's frame (QYSYC.syc: a page control, tab sheet or container; nil
// for the form). A bevel takes as members the controls of its own frame that lie
// wholly inside it, and a member lying inside another member bevel stays with
// that bevel only. What is left decides what the bevel is: a frame around one
// control (an edit, date edit or guider is then written beveled and the bevel
// not at all), a bevel around every visible control of its frame, or a group
// that becomes a panel container and its members' frame. Every step is logged
// to OuSYC.txt.
//
//   FrameQYSYL(m, list);              // a later call keeps the frames found
//   if (IsGroupQYSYC(c)) ...          // written as a container with its members
#pragma once

#include <string>
#include <string_view>

#include "script/core/fosgen.h"

void FrameQYSYL(QYFRE* m, QYSYL& list);

// Appends a line to the writer's analysis log.
void FosLog(const std::string& line);

std::string_view NameQYSYC(const QYSYC* c);
inline QYSYC* FrameOf(const QYSYC* c) { return static_cast<QYSYC*>(c->syc); }
inline int KindQYSYC(const QYSYC* c) { return c && c->vin ? c->vin->tpy : -1; }
inline const QYSYV* EnclosureOf(const QYSYC* c) {
  return KindQYSYC(c) == TVFINTBevel ? static_cast<const QYSYV*>(c->syv) : nullptr;
}
// A bevel that holds a group: written as a container of its class.
bool IsGroupQYSYC(const QYSYC* c);
// A bevel that only frames one edit, which is written beveled in its place.
bool IsBeveledQYSYC(const QYSYC* c);
// The control a container shows for a member: a bevel around a single control
// hands over that control.
const QYSYC* HandedQYSYC(const QYSYC* c);
// The rectangle of inner lies wholly inside that of outer.
bool InsideQYSYC(const QYSYC* inner, const QYSYC* outer);
// The rectangles share some area.
bool OverlapQYSYC(const QYSYC* a, const QYSYC* b);
