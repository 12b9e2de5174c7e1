// The ranges of integer properties (see propnums.h).
//
// Positions and sizes stay within the class library's geometry limit, the
// 16-bit coordinates of the X11 protocol, sizes at 0 or more; the library's
// window holds its own size to a small multiple of the screen. A text width
// in letters is a short string's length, a font size a readable one. Counts
// that lay rows or columns out (rows per window, column orders, fixed rows)
// stay within the geometry limit as well, so that a count times a size fits
// an int. Colours, tags, codes and the values of bars and counters keep any
// 32-bit value: nothing lays them out.
#include "toolkit/core/propnums.h"

#include <algorithm>
#include <limits>

#include "foundation/shortstr.h"
#include "platform/vcl/controls.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kShort = static_cast<std::int32_t>(ShortStr::kMax);

constexpr TNumRange kAny{kMin, kMax};
constexpr TNumRange kPos{-kGeometryLimit, kGeometryLimit};
constexpr TNumRange kSize{0, kGeometryLimit};
// -1 says "not given" (a design client size, a centred glyph).
constexpr TNumRange kSizeOrNone{-1, kGeometryLimit};
constexpr TNumRange kLetters{0, kShort};
// A count of rows or columns laid out: times a size it still fits an int.
constexpr TNumRange kCount{0, kGeometryLimit};
// An item or page by its place; -1 for none.
constexpr TNumRange kIndex{-1, kMax};
// Milliseconds: the system's timer counts in a signed int.
constexpr TNumRange kMillis{0, kMax};
constexpr TNumRange kFontSize{kFontSizeMin, kFontSizeMax};

// A property name and the range of its values.
struct Entry {
  std::string_view name;
  TNumRange range;
};

// Sorted by name (byte order), looked up by binary search.
constexpr Entry kEntries[] = {
    {"BackgroundColor", kAny},
    {"BevelWidth", kSize},
    {"BorderWidth", kSize},
    {"BotBackgroundColor", kAny},
    {"BotBgrColorCursNac", kAny},
    {"ButtonHeight", kSize},
    {"ButtonWidth", kSize},
    {"ChangeDelay", kMillis},
    {"ClientHeight", kSize},
    {"ClientWidth", kSize},
    {"Color", kAny},
    {"ColorBot", kAny},
    {"ColorTop", kAny},
    {"Columns", kCount},
    {"Cursor", kAny},
    {"Decimals", kLetters},  // the mode of a number's text: 0 to 255
    {"DefaultColWidth", kSize},
    {"DefaultRowHeight", kSize},
    {"DragCursor", kAny},
    {"DropDownCount", kCount},
    {"EmptyTextColor", kAny},
    {"FixedColor", kAny},
    {"FixedCols", kCount},
    {"FixedRows", kCount},
    {"GradientEndColor", kAny},
    {"GradientStartColor", kAny},
    {"GridLikeMin", kLetters},
    {"GridLineWidth", kSize},
    {"Height", kSize},
    {"HeightBorderRound", kSize},
    {"HeightScreen", kSize},
    {"HelpContext", kAny},
    {"HideTimerInterval", kMillis},
    {"HotTrackColor", kAny},
    {"Indent", kSize},
    {"Interval", kMillis},
    {"ItemIndex", kIndex},
    {"Left", kPos},
    {"LeftMinSize", kSize},
    {"Letters", kLetters},
    {"Margin", kSizeOrNone},
    {"Max", kAny},
    {"MaxLength", {0, kMax}},
    {"Min", kAny},
    {"MinSize", kSize},
    {"ModalResult", kAny},
    {"MouseEnterColor", kAny},
    {"NumGlyphs", {1, 4}},
    {"Order", kCount},
    {"PaddingHorz", kPos},
    {"PaddingVert", kPos},
    {"PageIndex", kIndex},
    {"PageSize", {0, kMax}},
    {"Position", kAny},
    {"PrevTopZazor", kSize},
    {"PrevZazor", kSize},
    {"RightMinSize", kSize},
    {"RowsPerWindow", kCount},
    {"Size", kFontSize},
    {"Spacing", kSizeOrNone},
    {"Step", kAny},
    {"TabOrder", kAny},
    {"TabWidth", kSize},
    {"Tag", kAny},
    {"Top", kPos},
    {"TopBackgroundColor", kAny},
    {"TopBgrColorCursNac", kAny},
    {"Width", kSize},
    {"WidthBorderRound", kSize},
    {"WidthScreen", kSize},
    {"ZClientHeight", kSizeOrNone},
    {"ZClientWidth", kSizeOrNone},
    {"ZazorH", kSize},
    {"ZazorV", kSize},
};

static_assert(std::ranges::is_sorted(kEntries, {}, &Entry::name));

}  // namespace

const TNumRange* NumRangeOf(std::string_view name) {
  const auto* e = std::ranges::lower_bound(kEntries, name, {}, &Entry::name);
  return e != std::end(kEntries) && e->name == name ? &e->range : nullptr;
}

std::int32_t HeldNum(std::string_view name, std::int32_t v) {
  const TNumRange* r = NumRangeOf(name);
  return r ? std::clamp(v, r->lo, r->hi) : v;
}
