// Enumeration value names of the bound controls' properties, in ordinal order:
// what their registrations give the script language and their settings lines
// write.
#pragma once

#include <string_view>

namespace editnames {

inline constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
inline constexpr std::string_view kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
inline constexpr std::string_view kBevelEdgeNames[] = {"beLeft", "beTop", "beRight", "beBottom"};
inline constexpr std::string_view kBevelCutNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
inline constexpr std::string_view kBevelKindNames[] = {"bkNone", "bkTile", "bkSoft", "bkFlat"};
inline constexpr std::string_view kBiDiNames[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                                  "bdRightToLeftReadingOnly"};
inline constexpr std::string_view kBorderStyleNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                         "bsDialog", "bsToolWindow", "bsSizeToolWin"};
inline constexpr std::string_view kCharCaseNames[] = {"ecNormal", "ecUpperCase", "ecLowerCase"};
inline constexpr std::string_view kDragKindNames[] = {"dkDrag", "dkDock"};
inline constexpr std::string_view kDragModeNames[] = {"dmManual", "dmAutomatic"};
inline constexpr std::string_view kImeModeNames[] = {"imDisable", "imClose", "imOpen",  "imDontCare",
                                                     "imSAlpha",  "imAlpha", "imHira",  "imSKata",
                                                     "imKata",    "imChinese", "imSHanguel", "imHanguel"};
inline constexpr std::string_view kWidthTypeNames[] = {"wtmGeo", "wtmTxt"};
inline constexpr std::string_view kBitBtnKindNames[] = {"bkCustom", "bkOK",   "bkCancel", "bkHelp",
                                                        "bkYes",    "bkNo",   "bkClose",  "bkAbort",
                                                        "bkRetry",  "bkIgnore", "bkAll"};
inline constexpr std::string_view kButtonLayoutNames[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                                          "blGlyphBottom"};
inline constexpr std::string_view kButtonStyleNames[] = {"bsAutoDetect", "bsWin31", "bsNew"};

}  // namespace editnames
