// The property table of the toolkit's scroll bar.
#include "toolkit/core/wscrollbar.h"

#include <array>

namespace {

constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
constexpr std::string_view kKindNames[] = {"sbHorizontal", "sbVertical"};

using Row = TPropDesc<TScrollBar>;

// An integer row read through a setter; nothing of the bar is saved.
constexpr Row IntRow(std::uint8_t num, std::string_view name, void (*set)(TScrollBar&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcInt, .saved = false, .set = set};
}

const std::array<Row, 17> kRows = {{
    {.num = 1, .name = "Name", .code = pcStr, .saved = false,
     .setS = [](TScrollBar& b, std::string_view v) { b.SetName(v); }},
    IntRow(2, "Tag", [](TScrollBar& b, std::int32_t v) { b.Tag = v; }),
    {.num = 3, .name = "AlignWithMargins", .code = pcBool, .saved = false,
     .set = [](TScrollBar& b, std::int32_t v) { b.AlignWithMargins = v != 0; }},
    IntRow(4, "Left", [](TScrollBar& b, std::int32_t v) { b.SetLeft(v); }),
    IntRow(5, "Top", [](TScrollBar& b, std::int32_t v) { b.SetTop(v); }),
    IntRow(6, "Width", [](TScrollBar& b, std::int32_t v) { b.SetWidth(v); }),
    IntRow(7, "Height", [](TScrollBar& b, std::int32_t v) { b.SetHeight(v); }),
    IntRow(8, "Cursor", [](TScrollBar& b, std::int32_t v) { b.SetCursor(static_cast<std::int16_t>(v)); }),
    {.num = 9, .name = "Hint", .code = pcStr, .saved = false,
     .setS = [](TScrollBar& b, std::string_view v) { b.SetHint(v); }},
    IntRow(11, "HelpContext", [](TScrollBar& b, std::int32_t v) { b.HelpContext = v; }),
    {.num = 13, .name = "Align", .code = pcEnum, .saved = false,
     .set = [](TScrollBar& b, std::int32_t v) { b.SetAlign(static_cast<TAlign>(v)); },
     .enumType = "TAlign", .enumNames = kAlignNames},
    {.num = 14, .name = "Kind", .code = pcEnum, .saved = false,
     // A stream gives the sizes before the kind: they are kept, not turned.
     .set =
         [](TScrollBar& b, std::int32_t v) {
           const int w = b.Width(), h = b.Height();
           b.SetKind(static_cast<TScrollBarKind>(v));
           b.SetBounds(b.Left(), b.Top(), w, h);
         },
     .enumType = "TScrollBarKind", .enumNames = kKindNames},
    IntRow(16, "Max", [](TScrollBar& b, std::int32_t v) { b.SetMax(v); }),
    IntRow(17, "Min", [](TScrollBar& b, std::int32_t v) { b.SetMin(v); }),
    IntRow(18, "PageSize", [](TScrollBar& b, std::int32_t v) { b.SetPageSize(v); }),
    IntRow(19, "Position", [](TScrollBar& b, std::int32_t v) { b.SetPosition(v); }),
    {.num = 21, .name = "Visible", .code = pcBool, .saved = false,
     .set = [](TScrollBar& b, std::int32_t v) { b.SetVisible(v != 0); }},
}};

}  // namespace

void TWScrollBar::LoadPropsIn(TScrollBar& bar, TPropStream& s) {
  ::LoadPropsIn(std::span<const Row>(kRows), bar, s, TUnknownProp::kStop);
}

void TWScrollBar::RegClassQYFRE(QYFRE* m, bool flag) {
  ::RegClassQYFRE(std::span<const Row>(kRows), "TWSCROLLBAR", m, flag);
}
