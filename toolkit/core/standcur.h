// The named mouse cursors a picture button or a grid column can take: the
// enumeration its property streams store, the names its settings write, and
// the class library's cursor number of each.
//
//   c.FCursor = crsHandPoint;
//   SetCursor(kStandCursors[c.FCursor]);
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

// The standard mouse pointer shapes a control can ask for.
enum TStandCursor : std::uint8_t {
  crsDefault, crsNone, crsArrow, crsCross, crsIBeam, crsSize, crsSizeNESW, crsSizeNS, crsSizeNWSE, crsSizeWE,
  crsUpArrow, crsHourGlass, crsDrag, crsNoDrop, crsHSplit, crsVSplit, crsMultiDrag, crsSQLWait, crsNo,
  crsAppStart, crsHelp, crsHandPoint, crsSizeAll
};

inline constexpr std::string_view kStandCursorNames[] = {
    "crsDefault",   "crsNone",  "crsArrow",  "crsCross",    "crsIBeam",  "crsSize",    "crsSizeNESW", "crsSizeNS",
    "crsSizeNWSE",  "crsSizeWE", "crsUpArrow", "crsHourGlass", "crsDrag", "crsNoDrop",  "crsHSplit",   "crsVSplit",
    "crsMultiDrag", "crsSQLWait", "crsNo",   "crsAppStart", "crsHelp",   "crsHandPoint", "crsSizeAll"};

// The library's numbers of the named cursors; both size kinds give the size-all cursor.
inline constexpr std::int16_t kStandCursors[] = {0,   -1,  -2,  -3,  -4,  -22, -6,  -7,  -8,  -9,  -10, -11,
                                                 -12, -13, -14, -15, -16, -17, -18, -19, -20, -21, -22};
static_assert(std::size(kStandCursors) == std::size(kStandCursorNames));
static_assert(std::size(kStandCursors) == crsSizeAll + 1);
