// Enumeration value names of the bound controls' properties, in ordinal order:
// what their registrations give the script language and their settings lines
// write.
#pragma once

#include <string_view>

#include "toolkit/core/ctlrows.h"

namespace editnames {

using ctlrows::kAlignNames;
using ctlrows::kAnchorNames;
using ctlrows::kBevelCutNames;
using ctlrows::kBevelEdgeNames;
using ctlrows::kBevelKindNames;
using ctlrows::kBiDiNames;
using ctlrows::kDragKindNames;
using ctlrows::kDragModeNames;
// Each array is read by position: the index of a name is the ordinal of its value, so bsNone is 0
// and bsSizeToolWin is 5. Inserting or reordering names shifts the meaning of the ordinals after
// them. Being inline, each array is one object shared by the files that include it.
inline constexpr std::string_view kBorderStyleNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                         "bsDialog", "bsToolWindow", "bsSizeToolWin"};
inline constexpr std::string_view kCharCaseNames[] = {"ecNormal", "ecUpperCase", "ecLowerCase"};
// The ordinals run from imDisable at 0 to imHanguel at 11, and the edit's ImeMode setter stores
// them in a byte.
inline constexpr std::string_view kImeModeNames[] = {"imDisable", "imClose", "imOpen",  "imDontCare",
                                                     "imSAlpha",  "imAlpha", "imHira",  "imSKata",
                                                     "imKata",    "imChinese", "imSHanguel", "imHanguel"};
inline constexpr std::string_view kWidthTypeNames[] = {"wtmGeo", "wtmTxt"};
inline constexpr std::string_view kBitBtnKindNames[] = {"bkCustom", "bkOK",   "bkCancel", "bkHelp",
                                                        "bkYes",    "bkNo",   "bkClose",  "bkAbort",
                                                        "bkRetry",  "bkIgnore", "bkAll"};
inline constexpr std::string_view kButtonLayoutNames[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                                          "blGlyphBottom"};
// The bs prefix is shared with kBorderStyleNames, but the enumeration is separate: ordinal 1 is
// bsWin31 here and bsSingle there.
inline constexpr std::string_view kButtonStyleNames[] = {"bsAutoDetect", "bsWin31", "bsNew"};

}  // namespace editnames
