// The caption label's property table, its nested-object operations, fitting
// and scaling, and its layout-editing moves.
#include "toolkit/core/wlabel.h"

#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wfont.h"

namespace {

using ctlrows::kAlignNames;
using ctlrows::kAnchorNames;
using ctlrows::kBiDiNames;
using ctlrows::kDragKindNames;
using ctlrows::kDragModeNames;
constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::string_view kLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};

using Row = TPropDesc<TWLabel>;
using Get = std::int32_t (*)(const TWLabel&);
using Set = void (*)(TWLabel&, std::int32_t);

constexpr Row IntRow(std::uint8_t num, std::string_view name, Get get, Set set) {
  return {.num = num, .name = name, .code = pcInt, .saved = true, .get = get, .set = set};
}
constexpr Row BoolRow(std::uint8_t num, std::string_view name, Get get, Set set, bool saved = true) {
  return {.num = num, .name = name, .code = pcBool, .saved = saved, .get = get, .set = set};
}
constexpr Row EnumRow(std::uint8_t num, std::string_view name, std::string_view type,
                      std::span<const std::string_view> names, Get get, Set set) {
  return {.num = num, .name = name, .code = pcEnum, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

const Row kRows[] = {
    IntRow(2, "Tag", [](const TWLabel& l) { return static_cast<std::int32_t>(l.Tag); },
           [](TWLabel& l, std::int32_t v) { l.Tag = v; }),
    BoolRow(3, "AlignWithMargins", [](const TWLabel& l) -> std::int32_t { return l.AlignWithMargins; },
            [](TWLabel& l, std::int32_t v) { l.AlignWithMargins = v != 0; }),
    IntRow(4, "Left", [](const TWLabel& l) { return l.Left(); }, [](TWLabel& l, std::int32_t v) { l.SetLeft(v); }),
    IntRow(5, "Top", [](const TWLabel& l) { return l.Top(); }, [](TWLabel& l, std::int32_t v) { l.SetTop(v); }),
    IntRow(6, "Width", [](const TWLabel& l) { return l.Width(); }, [](TWLabel& l, std::int32_t v) { l.SetWidth(v); }),
    IntRow(7, "Height", [](const TWLabel& l) { return l.Height(); },
           [](TWLabel& l, std::int32_t v) { l.SetHeight(v); }),
    IntRow(8, "Cursor", [](const TWLabel& l) -> std::int32_t { return l.Cursor(); },
           [](TWLabel& l, std::int32_t v) { l.SetCursor(static_cast<std::int16_t>(v)); }),
    {.num = 9, .name = "Hint", .code = pcStr, .saved = true, .getS = [](const TWLabel& l) { return l.Hint(); },
     .setS = [](TWLabel& l, std::string_view v) { l.SetHint(v); }},
    EnumRow(11, "Align", "TAlign", kAlignNames, [](const TWLabel& l) -> std::int32_t { return l.Align(); },
            [](TWLabel& l, std::int32_t v) { l.SetAlign(static_cast<TAlign>(v)); }),
    EnumRow(12, "Alignment", "TAlignment", kAlignmentNames,
            [](const TWLabel& l) -> std::int32_t { return l.Alignment(); },
            [](TWLabel& l, std::int32_t v) { l.SetAlignment(static_cast<TAlignment>(v)); }),
    {.num = 13, .name = "Anchors", .code = pcSet, .saved = true,
     .get = [](const TWLabel& l) -> std::int32_t { return l.Anchors(); },
     .set = [](TWLabel& l, std::int32_t v) { l.TakeAnchors(v); },
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    BoolRow(14, "AutoSize", [](const TWLabel& l) -> std::int32_t { return l.AutoSize(); },
            [](TWLabel& l, std::int32_t v) { l.SetAutoSize(v != 0); }),
    EnumRow(15, "BiDiMode", "TBiDiMode", kBiDiNames, [](const TWLabel& l) -> std::int32_t { return l.BiDiMode; },
            [](TWLabel& l, std::int32_t v) { l.BiDiMode = static_cast<TBiDiMode>(v); }),
    {.num = 16, .name = "Caption", .code = pcStr, .saved = true,
     .getS = [](const TWLabel& l) { return l.Caption(); },
     .setS = [](TWLabel& l, std::string_view v) { l.SetCaption(v); }},
    IntRow(17, "Color", [](const TWLabel& l) { return l.Color(); }, [](TWLabel& l, std::int32_t v) { l.SetColor(v); }),
    IntRow(19, "DragCursor", [](const TWLabel& l) -> std::int32_t { return l.DragCursor; },
           [](TWLabel& l, std::int32_t v) { l.DragCursor = static_cast<std::int16_t>(v); }),
    EnumRow(20, "DragKind", "TDragKind", kDragKindNames, [](const TWLabel& l) -> std::int32_t { return l.DragKind; },
            [](TWLabel& l, std::int32_t v) { l.DragKind = static_cast<TDragKind>(v); }),
    EnumRow(21, "DragMode", "TDragMode", kDragModeNames, [](const TWLabel& l) -> std::int32_t { return l.DragMode; },
            [](TWLabel& l, std::int32_t v) { l.DragMode = static_cast<TDragMode>(v); }),
    BoolRow(22, "Enabled", nullptr, [](TWLabel& l, std::int32_t v) { l.SetEnabled(v != 0); }, false),
    {.num = 24, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](TWLabel& l) -> void* { return &l.Font(); }},
    BoolRow(25, "ParentBiDiMode", [](const TWLabel& l) -> std::int32_t { return l.ParentBiDiMode; },
            [](TWLabel& l, std::int32_t v) { l.ParentBiDiMode = v != 0; }),
    BoolRow(26, "ParentColor", [](const TWLabel& l) -> std::int32_t { return l.ParentColor(); },
            [](TWLabel& l, std::int32_t v) { l.SetParentColor(v != 0); }),
    BoolRow(27, "ParentFont", [](const TWLabel& l) -> std::int32_t { return l.ParentFont(); },
            [](TWLabel& l, std::int32_t v) { l.SetParentFont(v != 0); }),
    BoolRow(28, "ParentShowHint", [](const TWLabel& l) -> std::int32_t { return l.ParentShowHint; },
            [](TWLabel& l, std::int32_t v) { l.ParentShowHint = v != 0; }),
    BoolRow(30, "ShowAccelChar", [](const TWLabel& l) -> std::int32_t { return l.ShowAccelChar(); },
            [](TWLabel& l, std::int32_t v) { l.SetShowAccelChar(v != 0); }),
    BoolRow(31, "ShowHint", [](const TWLabel& l) -> std::int32_t { return l.ShowHint(); },
            [](TWLabel& l, std::int32_t v) { l.SetShowHint(v != 0); }),
    BoolRow(32, "Transparent", [](const TWLabel& l) -> std::int32_t { return l.Transparent(); },
            [](TWLabel& l, std::int32_t v) { l.SetTransparent(v != 0); }),
    EnumRow(33, "Layout", "TTextLayout", kLayoutNames, [](const TWLabel& l) -> std::int32_t { return l.Layout(); },
            [](TWLabel& l, std::int32_t v) { l.SetLayout(static_cast<TTextLayout>(v)); }),
    BoolRow(34, "Visible", nullptr, [](TWLabel& l, std::int32_t v) { l.SetVisible(v != 0); }, false),
    BoolRow(35, "WordWrap", [](const TWLabel& l) -> std::int32_t { return l.WordWrap; },
            [](TWLabel& l, std::int32_t v) { l.WordWrap = v != 0; }),
};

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

TWLabel* TWLabel::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view,
                          std::string_view) {
  auto* l = new TWLabel(owner);
  l->SetName(name);
  l->SetParent(parent);
  return l;
}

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
