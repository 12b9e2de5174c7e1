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

using ctlrows::Bool;
using ctlrows::Enum;
using ctlrows::Int;
using T = TWLabel;
using Row = TPropDesc<T>;

const Row kRows[] = {
    Int<T>(2, "Tag", true, [](const TWLabel& l) { return static_cast<std::int32_t>(l.Tag); },
           [](TWLabel& l, std::int32_t v) { l.Tag = v; }),
    Bool<T>(3, "AlignWithMargins", true, [](const TWLabel& l) -> std::int32_t { return l.AlignWithMargins; },
            [](TWLabel& l, std::int32_t v) { l.AlignWithMargins = v != 0; }),
    Int<T>(4, "Left", true, [](const TWLabel& l) { return l.Left(); },
           [](TWLabel& l, std::int32_t v) { l.SetLeft(v); }),
    Int<T>(5, "Top", true, [](const TWLabel& l) { return l.Top(); }, [](TWLabel& l, std::int32_t v) { l.SetTop(v); }),
    Int<T>(6, "Width", true, [](const TWLabel& l) { return l.Width(); },
           [](TWLabel& l, std::int32_t v) { l.SetWidth(v); }),
    Int<T>(7, "Height", true, [](const TWLabel& l) { return l.Height(); },
           [](TWLabel& l, std::int32_t v) { l.SetHeight(v); }),
    Int<T>(8, "Cursor", true, [](const TWLabel& l) -> std::int32_t { return l.Cursor(); },
           [](TWLabel& l, std::int32_t v) { l.SetCursor(static_cast<std::int16_t>(v)); }),
    {.num = 9, .name = "Hint", .code = pcStr, .saved = true, .getS = [](const TWLabel& l) { return l.Hint(); },
     .setS = [](TWLabel& l, std::string_view v) { l.SetHint(v); }},
    Enum<T>(11, "Align", true, "TAlign", kAlignNames, [](const TWLabel& l) -> std::int32_t { return l.Align(); },
            [](TWLabel& l, std::int32_t v) { l.SetAlign(static_cast<TAlign>(v)); }),
    Enum<T>(12, "Alignment", true, "TAlignment", kAlignmentNames,
            [](const TWLabel& l) -> std::int32_t { return l.Alignment(); },
            [](TWLabel& l, std::int32_t v) { l.SetAlignment(static_cast<TAlignment>(v)); }),
    {.num = 13, .name = "Anchors", .code = pcSet, .saved = true,
     .get = [](const TWLabel& l) -> std::int32_t { return l.Anchors(); },
     .set = [](TWLabel& l, std::int32_t v) { l.TakeAnchors(v); },
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    Bool<T>(14, "AutoSize", true, [](const TWLabel& l) -> std::int32_t { return l.AutoSize(); },
            [](TWLabel& l, std::int32_t v) { l.SetAutoSize(v != 0); }),
    Enum<T>(15, "BiDiMode", true, "TBiDiMode", kBiDiNames, [](const TWLabel& l) -> std::int32_t { return l.BiDiMode; },
            [](TWLabel& l, std::int32_t v) { l.BiDiMode = static_cast<TBiDiMode>(v); }),
    {.num = 16, .name = "Caption", .code = pcStr, .saved = true,
     .getS = [](const TWLabel& l) { return l.Caption(); },
     .setS = [](TWLabel& l, std::string_view v) { l.SetCaption(v); }},
    Int<T>(17, "Color", true, [](const TWLabel& l) { return l.Color(); },
           [](TWLabel& l, std::int32_t v) { l.SetColor(v); }),
    Int<T>(19, "DragCursor", true, [](const TWLabel& l) -> std::int32_t { return l.DragCursor; },
           [](TWLabel& l, std::int32_t v) { l.DragCursor = static_cast<std::int16_t>(v); }),
    Enum<T>(20, "DragKind", true, "TDragKind", kDragKindNames,
            [](const TWLabel& l) -> std::int32_t { return l.DragKind; },
            [](TWLabel& l, std::int32_t v) { l.DragKind = static_cast<TDragKind>(v); }),
    Enum<T>(21, "DragMode", true, "TDragMode", kDragModeNames,
            [](const TWLabel& l) -> std::int32_t { return l.DragMode; },
            [](TWLabel& l, std::int32_t v) { l.DragMode = static_cast<TDragMode>(v); }),
    Bool<T>(22, "Enabled", false, nullptr, [](TWLabel& l, std::int32_t v) { l.SetEnabled(v != 0); }),
    {.num = 24, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](TWLabel& l) -> void* { return &l.Font(); }},
    Bool<T>(25, "ParentBiDiMode", true, [](const TWLabel& l) -> std::int32_t { return l.ParentBiDiMode; },
            [](TWLabel& l, std::int32_t v) { l.ParentBiDiMode = v != 0; }),
    Bool<T>(26, "ParentColor", true, [](const TWLabel& l) -> std::int32_t { return l.ParentColor(); },
            [](TWLabel& l, std::int32_t v) { l.SetParentColor(v != 0); }),
    Bool<T>(27, "ParentFont", true, [](const TWLabel& l) -> std::int32_t { return l.ParentFont(); },
            [](TWLabel& l, std::int32_t v) { l.SetParentFont(v != 0); }),
    Bool<T>(28, "ParentShowHint", true, [](const TWLabel& l) -> std::int32_t { return l.ParentShowHint; },
            [](TWLabel& l, std::int32_t v) { l.ParentShowHint = v != 0; }),
    Bool<T>(30, "ShowAccelChar", true, [](const TWLabel& l) -> std::int32_t { return l.ShowAccelChar(); },
            [](TWLabel& l, std::int32_t v) { l.SetShowAccelChar(v != 0); }),
    Bool<T>(31, "ShowHint", true, [](const TWLabel& l) -> std::int32_t { return l.ShowHint(); },
            [](TWLabel& l, std::int32_t v) { l.SetShowHint(v != 0); }),
    Bool<T>(32, "Transparent", true, [](const TWLabel& l) -> std::int32_t { return l.Transparent(); },
            [](TWLabel& l, std::int32_t v) { l.SetTransparent(v != 0); }),
    Enum<T>(33, "Layout", true, "TTextLayout", kLayoutNames,
            [](const TWLabel& l) -> std::int32_t { return l.Layout(); },
            [](TWLabel& l, std::int32_t v) { l.SetLayout(static_cast<TTextLayout>(v)); }),
    Bool<T>(34, "Visible", false, nullptr, [](TWLabel& l, std::int32_t v) { l.SetVisible(v != 0); }),
    Bool<T>(35, "WordWrap", true, [](const TWLabel& l) -> std::int32_t { return l.WordWrap; },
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
