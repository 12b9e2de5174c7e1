// The property table of the toolkit's scroll bar.
#include "toolkit/core/wscrollbar.h"

#include <array>

#include "toolkit/core/ctlrows.h"

namespace {

using namespace ctlrows;
// A kind's place in this list is its number in the stream: the entry 14, 1 gives sbVertical. The
// order has to follow TScrollBarKind, because the setter below casts the number straight to it.
constexpr std::string_view kKindNames[] = {"sbHorizontal", "sbVertical"};

using T = TScrollBar;

// Nothing of the bar is saved: every row is only loaded.
const std::array<TPropDesc<T>, 17> kRows = {{
    Str<T>(1, "Name", false, nullptr, [](T& b, std::string_view v) { b.SetName(v); }),
    LoadOnly(Tag<T>(2, false)),
    LoadOnly(AlignWithMargins<T>(3, false)),
    LoadOnly(Left<T>(4, false)),
    LoadOnly(Top<T>(5, false)),
    LoadOnly(Width<T>(6, false)),
    LoadOnly(Height<T>(7, false)),
    LoadOnly(Cursor<T>(8, false)),
    LoadOnly(Hint<T>(9, false)),
    LoadOnly(HelpContext<T>(11, false)),
    LoadOnly(Align<T>(13, false)),
    // A stream gives the sizes before the kind: they are kept, not turned.
    Enum<T>(14, "Kind", false, "TScrollBarKind", kKindNames, nullptr,
            [](T& b, std::int32_t v) {
              // Both sizes are taken before SetKind, which may exchange them, and are put back
              // after it. A bar read as 17 by 300 and then made vertical stays 17 by 300.
              const int w = b.Width(), h = b.Height();
              b.SetKind(static_cast<TScrollBarKind>(v));
              b.SetBounds(b.Left(), b.Top(), w, h);
            }),
    Int<T>(16, "Max", false, nullptr, [](T& b, std::int32_t v) { b.SetMax(v); }),
    Int<T>(17, "Min", false, nullptr, [](T& b, std::int32_t v) { b.SetMin(v); }),
    Int<T>(18, "PageSize", false, nullptr, [](T& b, std::int32_t v) { b.SetPageSize(v); }),
    Int<T>(19, "Position", false, nullptr, [](T& b, std::int32_t v) { b.SetPosition(v); }),
    LoadOnly(Visible<T>(21, false)),
}};

}  // namespace

// Entries read before an unknown number keep their effect: with Position 5, then number 10, then
// Max 80, the position becomes 5 and Max stays as it was.
void TWScrollBar::LoadPropsIn(TScrollBar& bar, TPropStream& s) {
  ::LoadPropsIn(std::span<const TPropDesc<TScrollBar>>(kRows), bar, s, TUnknownProp::kStop);
}

// Nothing is registered while flag is false.
void TWScrollBar::RegClassQYFRE(QYFRE* m, bool flag) {
  ::RegClassQYFRE(std::span<const TPropDesc<TScrollBar>>(kRows), "TWSCROLLBAR", m, flag);
}
