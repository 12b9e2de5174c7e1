// The static text's property rows for any class on it: the static text's own
// table, and the clock text's, which leaves out the caption and adds its
// format; the Alignment, AutoSize and Transparent rows of text controls; and
// the alignment and border value names other tables share.
#pragma once

#include <array>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/core/ctlrows.h"

namespace ctlrows {

inline constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
inline constexpr std::string_view kStaticBorderNames[] = {"sbsNone", "sbsSingle", "sbsSunken"};

// Rows of the text controls' own properties.
template <class T>
constexpr TPropDesc<T> Alignment(std::uint8_t n, bool saved) {
  return Enum<T>(n, "Alignment", saved, "TAlignment", kAlignmentNames,
                 [](const T& o) -> std::int32_t { return o.Alignment(); },
                 [](T& o, std::int32_t v) { o.SetAlignment(static_cast<TAlignment>(v)); });
}
template <class T>
constexpr TPropDesc<T> AutoSize(std::uint8_t n, bool saved) {
  return Bool<T>(n, "AutoSize", saved, [](const T& o) -> std::int32_t { return o.AutoSize(); },
                 [](T& o, std::int32_t v) { o.SetAutoSize(v != 0); });
}
template <class T>
constexpr TPropDesc<T> Transparent(std::uint8_t n, bool saved) {
  return Bool<T>(n, "Transparent", saved, [](const T& o) -> std::int32_t { return o.Transparent(); },
                 [](T& o, std::int32_t v) { o.SetTransparent(v != 0); });
}

// In number order; the caption (23) is the eleventh row.
template <class T>
constexpr std::array<TPropDesc<T>, 40> TextRows() {
  return {
      Tag<T>(2, true),
      AlignWithMargins<T>(3, true),
      Left<T>(4, false),
      Top<T>(5, false),
      Width<T>(6, false),
      Height<T>(7, false),
      Cursor<T>(8, true),
      Hint<T>(9, true),
      HelpContext<T>(11, true),
      Align<T>(13, true),
      Alignment<T>(14, true),
      Anchors<T>(15, true),
      AutoSize<T>(16, true),
      BevelEdges<T>(17, true),
      BevelInner<T>(18, true),
      BevelKind<T>(19, true),
      BevelOuter<T>(20, true),
      BiDiMode<T>(21, true),
      Enum<T>(22, "BorderStyle", true, "TStaticBorderStyle", kStaticBorderNames,
              [](const T& o) -> std::int32_t { return o.BorderStyle(); },
              [](T& o, std::int32_t v) { o.SetBorderStyle(static_cast<TStaticBorderStyle>(v)); }),
      Caption<T>(23, false),
      Color<T>(24, true),
      DragCursor<T>(26, true),
      DragKind<T>(27, true),
      DragMode<T>(28, true),
      Enabled<T>(29, true),
      Font<T>(31, false),
      ParentBiDiMode<T>(32, true),
      ParentColor<T>(33, true),
      ParentFont<T>(34, true),
      ParentShowHint<T>(35, true),
      Bool<T>(37, "ShowAccelChar", true, [](const T& o) -> std::int32_t { return o.ShowAccelChar; },
              [](T& o, std::int32_t v) { o.ShowAccelChar = v != 0; }),
      ShowHint<T>(38, true),
      TabOrder<T>(39, true),
      TabStop<T>(40, true),
      Transparent<T>(41, true),
      Visible<T>(42, false),
      IncludeIn<T>(44, true),
      Techno<T>(45, true),
      BoolField<T, &T::FDynamicText>(46, "DynamicText", true),
      Str<T>(47, "FilterState", true, [](const T& o) { return o.FilterState(); },
             [](T& o, std::string_view v) { o.SetFilterState(v); }),
  };
}

}  // namespace ctlrows
