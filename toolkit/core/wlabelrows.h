// The property rows 2 to 35 that the caption label (TWLabel) and the action
// label (TWAction) share, for any class on TLabel; the action label adds its
// own rows after them:
//
//   const auto kRows = ctlrows::LabelRows<TWLabel>(ctlrows::LabelKind::kCaption);
//   const auto kRows = ctlrows::Join(ctlrows::LabelRows<TWAction>(ctlrows::LabelKind::kAction), ...);
//
// The two differ in two places. The caption label only reads Enabled and
// Visible from design streams; the action label saves them. The action
// label's width follows its caption, so its Width and Height rows keep no
// design values; the caption label's do.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wtextrows.h"

namespace ctlrows {

inline constexpr std::string_view kTextLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};

// Whether label rows are built for a caption label or for an action label.
enum class LabelKind { kCaption, kAction };

template <class T>
constexpr std::array<TPropDesc<T>, 30> LabelRows(LabelKind kind) {
  const bool action = kind == LabelKind::kAction;
  return {
      Tag<T>(2, true),
      AlignWithMargins<T>(3, true),
      Left<T>(4, true),
      Top<T>(5, true),
      action ? Int<T>(6, "Width", true, [](const T& o) -> std::int32_t { return o.Width(); },
                      [](T& o, std::int32_t v) { o.TControl::SetWidth(v); })
             : Width<T>(6, true),
      action ? Int<T>(7, "Height", true, [](const T& o) -> std::int32_t { return o.Height(); },
                      [](T& o, std::int32_t v) { o.TControl::SetHeight(v); })
             : Height<T>(7, true),
      Cursor<T>(8, true),
      Hint<T>(9, true),
      Align<T>(11, true),
      Alignment<T>(12, true),
      Anchors<T>(13, true),
      AutoSize<T>(14, true),
      BiDiMode<T>(15, true),
      Caption<T>(16, true),
      Color<T>(17, true),
      DragCursor<T>(19, true),
      DragKind<T>(20, true),
      DragMode<T>(21, true),
      action ? Enabled<T>(22, true) : LoadOnly(Enabled<T>(22, false)),
      Font<T>(24, true),
      ParentBiDiMode<T>(25, true),
      ParentColor<T>(26, true),
      ParentFont<T>(27, true),
      ParentShowHint<T>(28, true),
      Bool<T>(30, "ShowAccelChar", true, [](const T& o) -> std::int32_t { return o.ShowAccelChar(); },
              [](T& o, std::int32_t v) { o.SetShowAccelChar(v != 0); }),
      ShowHint<T>(31, true),
      Transparent<T>(32, true),
      Enum<T>(33, "Layout", true, "TTextLayout", kTextLayoutNames, [](const T& o) -> std::int32_t { return o.Layout(); },
              [](T& o, std::int32_t v) { o.SetLayout(static_cast<TTextLayout>(v)); }),
      action ? Visible<T>(34, true) : LoadOnly(Visible<T>(34, false)),
      Bool<T>(35, "WordWrap", true, [](const T& o) -> std::int32_t { return o.WordWrap(); },
              [](T& o, std::int32_t v) { o.SetWordWrap(v != 0); }),
  };
}

}  // namespace ctlrows
