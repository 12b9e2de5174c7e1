// The bevel's property table and its layout-editing moves.
#include "toolkit/core/wbevel.h"
#include "toolkit/core/ctlrows.h"

namespace {

// Indexed by the value of TBevelShape, as kStyleNames is by TBevelStyle, so the names must keep
// the order of the enumerations.
constexpr std::string_view kShapeNames[] = {"bsBox",      "bsFrame",     "bsTopLine", "bsBottomLine",
                                            "bsLeftLine", "bsRightLine", "bsSpacer"};
constexpr std::string_view kStyleNames[] = {"bsLowered", "bsRaised"};

using namespace ctlrows;
using T = TWBevel;

const auto kRows = Join(
    Head<T>(),
    std::to_array<TPropDesc<T>>({
        Align<T>(11, true),
        Anchors<T>(12, true),
        ParentShowHint<T>(14, true),
        Enum<T>(15, "Shape", true, "TBevelShape", kShapeNames, [](const T& b) -> std::int32_t { return b.Shape(); },
                [](T& b, std::int32_t v) { b.SetShape(static_cast<TBevelShape>(v)); }),
        ShowHint<T>(16, true),
        Enum<T>(17, "Style", true, "TBevelStyle", kStyleNames, [](const T& b) -> std::int32_t { return b.Style(); },
                [](T& b, std::int32_t v) { b.SetStyle(static_cast<TBevelStyle>(v)); }),
        Visible<T>(18, true),
    }));

// Width in pixels of the sizing strips along the right and bottom edges.
constexpr int kEdgeZone = 16;

}  // namespace

std::span<const TPropDesc<TWBevel>> TWBevel::Table() { return kRows; }

TWBevel::TWBevel(TComponent* owner) : TWControl(owner) { MakeDefaultPopup(*this); }

TWOps TWBevel::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
              TWOp::RegClassQYFRE, TWOp::MoveInGroup, TWOp::Masht});
}

void TWBevel::MoveInGroup(int x, int y, int x0, int y0) {
  // Shifts by the distance between the two points, so the bevel keeps its offset to whatever moves
  // by the same amount.
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

void TWBevel::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing() || b != mbLeft || !(shift & ssCtrl)) return TBevel::MouseDown(b, shift, x, y);
  // The two tests are independent: on a bevel 100 by 40 a press at (90, 30) sizes both ways, at
  // (90, 10) only the width, at (10, 10) it moves.
  FSizingX = x >= Width() - kEdgeZone;
  FSizingY = y >= Height() - kEdgeZone;
  FMoving = !FSizingX && !FSizingY;
  FmX = x;
  FmY = y;
  // The size at the press is the base for the whole drag, so the steps do not add up.
  FmW = Width();
  FmH = Height();
}

void TWBevel::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  // A press that went to the library gets its release there too, even during layout editing.
  if (!Editing() || !(FMoving || FSizingX || FSizingY)) return TBevel::MouseUp(b, shift, x, y);
  FMoving = FSizingX = FSizingY = false;
}

void TWBevel::MouseMove(TShiftState shift, int x, int y) {
  if (!Editing() || !(FMoving || FSizingX || FSizingY)) return TBevel::MouseMove(shift, x, y);
  // The grab point is not updated: the coordinates are relative to the bevel, which has moved
  // along.
  if (FMoving) MoveInGroup(x, y, FmX, FmY);
  if (FSizingX) SetWidth(FmW + x - FmX);
  if (FSizingY) SetHeight(FmH + y - FmY);
}
