// The caption label's property table, its nested-object operations, fitting
// and scaling, and its layout-editing moves.
#include "toolkit/core/wlabel.h"

#include <algorithm>

#include "toolkit/core/wfont.h"
#include "toolkit/core/wlabelrows.h"

namespace {

// A caption keeps kMinMargin from its parent's edge: a framed panel draws its
// frame in the first 2 pixels, and a text right against the frame reads as
// touching it.
constexpr int kMinMargin = 4, kMinGap = 4;
const auto kRows = ctlrows::LabelRows<TWLabel>(ctlrows::LabelKind::kCaption);

TWLabel& L(void* o) { return *static_cast<TWLabel*>(o); }
const TWLabel& L(const void* o) { return *static_cast<const TWLabel*>(o); }

}  // namespace

const TNestedOps TWLabel::Ops = {
    "TWLabel",
    [](void* o, TPropStream& s) { L(o).LoadPropsIn(s); },
    [](const void* o, TPropStream& s) { ::FixSettingsIn(TWLabel::Table(), L(o), s); },
    [](const void* o, TPropStream& s) { return ::NewSettingsIn(TWLabel::Table(), L(o), s); },
    [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
      ::TransSettsIn(TWLabel::Table(), TWLabel::kClassName, L(o), s, out, name);
    },
    [](void* o, const TQYAVCL* values) { ::ForwSettsIn(TWLabel::Table(), L(o), values); },
    TWLabel::RegClassQYFRE,
};

std::span<const TPropDesc<TWLabel>> TWLabel::Table() { return kRows; }

void TWLabel::FitWidth() {
  FMPrp.foz = Font().Size();
  const int w = FFrm ? FFrm->TextWidthF(Caption(), Font()) : Canvas().TextWidth(Caption());
  SetWidth(w);
  FZWidth = w;
}

void TWLabel::Masht(TMashtMode mode) {
  if (FNoMasht || !FFrm) return;
  if (!ParentFont()) {
    if (mode == mshDisp) Font().SetSize(FMPrp.foz);
    FFrm->MashtFontText(Font(), Caption());
  }
  SetBounds(MashtInt(FZLeft, Kw()), MashtInt(FZTop, Kh()), FFrm->TextWidthF(Caption(), Font()), Height());
}

void TWLabel::EndAt(int edge, int gap) {
  // The caption may take its design margin, down to kMinMargin from its
  // parent's edge, and its gap, down to kMinGap; only what these cannot give
  // makes the font smaller.
  const int from = std::min(kMinMargin, std::max(0, FZLeft >= 0 ? MashtInt(FZLeft, Kw()) : 0));
  const int least = std::min(gap, kMinGap);
  auto width = [this] { return FFrm ? FFrm->TextWidthF(Caption(), Font()) : Canvas().TextWidth(Caption()); };
  int w = width();
  while (w > edge - least - from && Font().Size() > kMinFitSize) {
    Font().SetSize(Font().Size() - 1);
    w = width();
  }
  const int right = std::max(edge - gap, from + w);
  SetBounds(right - w, Top(), w, Height());
}

void TWLabel::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing()) return TLabel::MouseDown(b, shift, x, y);
  if (b == mbLeft && (shift & ssCtrl)) {
    FMoving = true;
    FmX = x;
    FmY = y;
  }
}

void TWLabel::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing()) return TLabel::MouseUp(b, shift, x, y);
  FMoving = false;
}

void TWLabel::MouseMove(TShiftState shift, int x, int y) {
  if (!Editing()) return TLabel::MouseMove(shift, x, y);
  if (FMoving) SetBounds(Left() + x - FmX, Top() + y - FmY, Width(), Height());
}
