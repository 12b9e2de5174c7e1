// The bevel's property table and its layout-editing moves.
#include "toolkit/core/wbevel.h"
#include "toolkit/core/ctlrows.h"

namespace {

using ctlrows::kAlignNames;
using ctlrows::kAnchorNames;
constexpr std::string_view kShapeNames[] = {"bsBox",      "bsFrame",     "bsTopLine", "bsBottomLine",
                                            "bsLeftLine", "bsRightLine", "bsSpacer"};
constexpr std::string_view kStyleNames[] = {"bsLowered", "bsRaised"};

using Row = TPropDesc<TWBevel>;
using Get = std::int32_t (*)(const TWBevel&);
using Set = void (*)(TWBevel&, std::int32_t);

constexpr Row IntRow(std::uint8_t num, std::string_view name, Get get, Set set) {
  return {.num = num, .name = name, .code = pcInt, .saved = true, .get = get, .set = set};
}
constexpr Row BoolRow(std::uint8_t num, std::string_view name, Get get, Set set) {
  return {.num = num, .name = name, .code = pcBool, .saved = true, .get = get, .set = set};
}
constexpr Row EnumRow(std::uint8_t num, std::string_view name, std::string_view type,
                      std::span<const std::string_view> names, Get get, Set set, std::uint8_t code = pcEnum) {
  return {.num = num, .name = name, .code = code, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

const Row kRows[] = {
    IntRow(2, "Tag", [](const TWBevel& b) { return static_cast<std::int32_t>(b.Tag); },
           [](TWBevel& b, std::int32_t v) { b.Tag = v; }),
    BoolRow(3, "AlignWithMargins", [](const TWBevel& b) -> std::int32_t { return b.AlignWithMargins; },
            [](TWBevel& b, std::int32_t v) { b.AlignWithMargins = v != 0; }),
    IntRow(4, "Left", [](const TWBevel& b) { return b.Left(); }, [](TWBevel& b, std::int32_t v) { b.SetLeft(v); }),
    IntRow(5, "Top", [](const TWBevel& b) { return b.Top(); }, [](TWBevel& b, std::int32_t v) { b.SetTop(v); }),
    IntRow(6, "Width", [](const TWBevel& b) { return b.Width(); }, [](TWBevel& b, std::int32_t v) { b.SetWidth(v); }),
    IntRow(7, "Height", [](const TWBevel& b) { return b.Height(); },
           [](TWBevel& b, std::int32_t v) { b.SetHeight(v); }),
    IntRow(8, "Cursor", [](const TWBevel& b) -> std::int32_t { return b.Cursor(); },
           [](TWBevel& b, std::int32_t v) { b.SetCursor(static_cast<std::int16_t>(v)); }),
    {.num = 9, .name = "Hint", .code = pcStr, .saved = true, .getS = [](const TWBevel& b) { return b.Hint(); },
     .setS = [](TWBevel& b, std::string_view v) { b.SetHint(v); }},
    EnumRow(11, "Align", "TAlign", kAlignNames, [](const TWBevel& b) -> std::int32_t { return b.Align(); },
            [](TWBevel& b, std::int32_t v) { b.SetAlign(static_cast<TAlign>(v)); }),
    EnumRow(12, "Anchors", "TAnchorKind", kAnchorNames, [](const TWBevel& b) -> std::int32_t { return b.Anchors(); },
            [](TWBevel& b, std::int32_t v) { b.TakeAnchors(v); }, pcSet),
    BoolRow(14, "ParentShowHint", [](const TWBevel& b) -> std::int32_t { return b.ParentShowHint; },
            [](TWBevel& b, std::int32_t v) { b.ParentShowHint = v != 0; }),
    EnumRow(15, "Shape", "TBevelShape", kShapeNames, [](const TWBevel& b) -> std::int32_t { return b.Shape(); },
            [](TWBevel& b, std::int32_t v) { b.SetShape(static_cast<TBevelShape>(v)); }),
    BoolRow(16, "ShowHint", [](const TWBevel& b) -> std::int32_t { return b.ShowHint(); },
            [](TWBevel& b, std::int32_t v) { b.SetShowHint(v != 0); }),
    EnumRow(17, "Style", "TBevelStyle", kStyleNames, [](const TWBevel& b) -> std::int32_t { return b.Style(); },
            [](TWBevel& b, std::int32_t v) { b.SetStyle(static_cast<TBevelStyle>(v)); }),
    BoolRow(18, "Visible", [](const TWBevel& b) -> std::int32_t { return b.Visible(); },
            [](TWBevel& b, std::int32_t v) { b.SetVisible(v != 0); }),
};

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
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

void TWBevel::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing() || b != mbLeft || !(shift & ssCtrl)) return TBevel::MouseDown(b, shift, x, y);
  FSizingX = x >= Width() - kEdgeZone;
  FSizingY = y >= Height() - kEdgeZone;
  FMoving = !FSizingX && !FSizingY;
  FmX = x;
  FmY = y;
  FmW = Width();
  FmH = Height();
}

void TWBevel::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing() || !(FMoving || FSizingX || FSizingY)) return TBevel::MouseUp(b, shift, x, y);
  FMoving = FSizingX = FSizingY = false;
}

void TWBevel::MouseMove(TShiftState shift, int x, int y) {
  if (!Editing() || !(FMoving || FSizingX || FSizingY)) return TBevel::MouseMove(shift, x, y);
  if (FMoving) MoveInGroup(x, y, FmX, FmY);
  if (FSizingX) SetWidth(FmW + x - FmX);
  if (FSizingY) SetHeight(FmH + y - FmY);
}
