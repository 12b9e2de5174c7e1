// The action label's property table, click, hover colour, grid link and
// scaling; the minimized window's link.
#include "toolkit/core/waction.h"

#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wpanel.h"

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
using ctlrows::Str;
using T = TWAction;
using Row = TPropDesc<T>;

const Row kRows[] = {
    Int<T>(2, "Tag", true, [](const TWAction& a) { return static_cast<std::int32_t>(a.Tag); },
           [](TWAction& a, std::int32_t v) { a.Tag = v; }),
    Bool<T>(3, "AlignWithMargins", true, [](const TWAction& a) -> std::int32_t { return a.AlignWithMargins; },
            [](TWAction& a, std::int32_t v) { a.AlignWithMargins = v != 0; }),
    Int<T>(4, "Left", true, [](const TWAction& a) { return a.Left(); },
           [](TWAction& a, std::int32_t v) { a.SetLeft(v); }),
    Int<T>(5, "Top", true, [](const TWAction& a) { return a.Top(); }, [](TWAction& a, std::int32_t v) { a.SetTop(v); }),
    // Width and Height have no design values.
    Int<T>(6, "Width", true, [](const TWAction& a) { return a.Width(); },
           [](TWAction& a, std::int32_t v) { a.TControl::SetWidth(v); }),
    Int<T>(7, "Height", true, [](const TWAction& a) { return a.Height(); },
           [](TWAction& a, std::int32_t v) { a.TControl::SetHeight(v); }),
    Int<T>(8, "Cursor", true, [](const TWAction& a) -> std::int32_t { return a.Cursor(); },
           [](TWAction& a, std::int32_t v) { a.SetCursor(static_cast<std::int16_t>(v)); }),
    Str<T>(9, "Hint", true, [](const TWAction& a) { return a.Hint(); },
           [](TWAction& a, std::string_view v) { a.SetHint(v); }),
    Enum<T>(11, "Align", true, "TAlign", kAlignNames, [](const TWAction& a) -> std::int32_t { return a.Align(); },
            [](TWAction& a, std::int32_t v) { a.SetAlign(static_cast<TAlign>(v)); }),
    Enum<T>(12, "Alignment", true, "TAlignment", kAlignmentNames,
            [](const TWAction& a) -> std::int32_t { return a.Alignment(); },
            [](TWAction& a, std::int32_t v) { a.SetAlignment(static_cast<TAlignment>(v)); }),
    {.num = 13, .name = "Anchors", .code = pcSet, .saved = true,
     .get = [](const TWAction& a) -> std::int32_t { return a.Anchors(); },
     .set = [](TWAction& a, std::int32_t v) { a.TakeAnchors(v); },
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    Bool<T>(14, "AutoSize", true, [](const TWAction& a) -> std::int32_t { return a.AutoSize(); },
            [](TWAction& a, std::int32_t v) { a.SetAutoSize(v != 0); }),
    Enum<T>(15, "BiDiMode", true, "TBiDiMode", kBiDiNames, [](const TWAction& a) -> std::int32_t { return a.BiDiMode; },
            [](TWAction& a, std::int32_t v) { a.BiDiMode = static_cast<TBiDiMode>(v); }),
    Str<T>(16, "Caption", true, [](const TWAction& a) { return a.Caption(); },
           [](TWAction& a, std::string_view v) { a.SetCaption(v); }),
    Int<T>(17, "Color", true, [](const TWAction& a) { return a.Color(); },
           [](TWAction& a, std::int32_t v) { a.SetColor(v); }),
    Int<T>(19, "DragCursor", true, [](const TWAction& a) -> std::int32_t { return a.DragCursor; },
           [](TWAction& a, std::int32_t v) { a.DragCursor = static_cast<std::int16_t>(v); }),
    Enum<T>(20, "DragKind", true, "TDragKind", kDragKindNames,
            [](const TWAction& a) -> std::int32_t { return a.DragKind; },
            [](TWAction& a, std::int32_t v) { a.DragKind = static_cast<TDragKind>(v); }),
    Enum<T>(21, "DragMode", true, "TDragMode", kDragModeNames,
            [](const TWAction& a) -> std::int32_t { return a.DragMode; },
            [](TWAction& a, std::int32_t v) { a.DragMode = static_cast<TDragMode>(v); }),
    Bool<T>(22, "Enabled", true, [](const TWAction& a) -> std::int32_t { return a.Enabled(); },
            [](TWAction& a, std::int32_t v) { a.SetEnabled(v != 0); }),
    {.num = 24, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](TWAction& a) -> void* { return &a.Font(); }},
    Bool<T>(25, "ParentBiDiMode", true, [](const TWAction& a) -> std::int32_t { return a.ParentBiDiMode; },
            [](TWAction& a, std::int32_t v) { a.ParentBiDiMode = v != 0; }),
    Bool<T>(26, "ParentColor", true, [](const TWAction& a) -> std::int32_t { return a.ParentColor(); },
            [](TWAction& a, std::int32_t v) { a.SetParentColor(v != 0); }),
    Bool<T>(27, "ParentFont", true, [](const TWAction& a) -> std::int32_t { return a.ParentFont(); },
            [](TWAction& a, std::int32_t v) { a.SetParentFont(v != 0); }),
    Bool<T>(28, "ParentShowHint", true, [](const TWAction& a) -> std::int32_t { return a.ParentShowHint; },
            [](TWAction& a, std::int32_t v) { a.ParentShowHint = v != 0; }),
    Bool<T>(30, "ShowAccelChar", true, [](const TWAction& a) -> std::int32_t { return a.ShowAccelChar(); },
            [](TWAction& a, std::int32_t v) { a.SetShowAccelChar(v != 0); }),
    Bool<T>(31, "ShowHint", true, [](const TWAction& a) -> std::int32_t { return a.ShowHint(); },
            [](TWAction& a, std::int32_t v) { a.SetShowHint(v != 0); }),
    Bool<T>(32, "Transparent", true, [](const TWAction& a) -> std::int32_t { return a.Transparent(); },
            [](TWAction& a, std::int32_t v) { a.SetTransparent(v != 0); }),
    Enum<T>(33, "Layout", true, "TTextLayout", kLayoutNames,
            [](const TWAction& a) -> std::int32_t { return a.Layout(); },
            [](TWAction& a, std::int32_t v) { a.SetLayout(static_cast<TTextLayout>(v)); }),
    Bool<T>(34, "Visible", true, [](const TWAction& a) -> std::int32_t { return a.Visible(); },
            [](TWAction& a, std::int32_t v) { a.SetVisible(v != 0); }),
    Bool<T>(35, "WordWrap", true, [](const TWAction& a) -> std::int32_t { return a.WordWrap; },
            [](TWAction& a, std::int32_t v) { a.WordWrap = v != 0; }),
    Int<T>(37, "MouseEnterColor", true, [](const TWAction& a) { return a.MouseEnterColor(); },
           [](TWAction& a, std::int32_t v) { a.SetMouseEnterColor(v); }),
    Str<T>(38, "GridEvent", true, [](const TWAction& a) { return a.GridEvent(); },
           [](TWAction& a, std::string_view v) { a.SetGridEvent(v); }),
    Str<T>(39, "IncludeIn", true, [](const TWAction& a) { return a.FIncludeIn; },
           [](TWAction& a, std::string_view v) { a.FIncludeIn = v; }),
    Bool<T>(40, "Techno", true, [](const TWAction& a) -> std::int32_t { return a.FTechno; },
            [](TWAction& a, std::int32_t v) { a.FTechno = v != 0; }),
};

constexpr int kEdgeZone = 16;

}  // namespace

// ---- action label

std::span<const TPropDesc<TWAction>> TWAction::Table() { return kRows; }

TWAction::TWAction(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  OnMouseEnter = [this](TControl*) { HoverEnter(); };
  OnMouseLeave = [this](TControl*) { HoverLeave(); };
  OnClick = [this](TControl*) { ActionClick(); };
  SetCursor(crHandPoint);
}

TWAction* TWAction::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view,
                            std::string_view) {
  auto* a = new TWAction(owner);
  a->SetName(name);
  a->SetParent(parent);
  return a;
}

TWOps TWAction::PublishedOps() const {
  return ::Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
                TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
                TWOp::RegClassQYFRE, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::Masht});
}

void TWAction::LoadPropsIn(TPropStream& r) {
  ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver);
  FMPrp.foz = Font().Size();
}

void TWAction::MoveInGroup(int x, int y0, int x0, int y) {
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

void TWAction::SetGridEvent(std::string_view text) {
  IWProtocol* grid = nullptr;
  ParseGridKey(FEGrid, text, [this, &grid](std::string_view name) -> TWGrid* {
    grid = FFrm ? FFrm->FindGrid(name) : nullptr;
    return nullptr;
  });
  if (text.find('.') != std::string_view::npos) FGrid = dynamic_cast<TControl*>(grid);
}

void TWAction::SetMouseEnterColor(TColor c) {
  FMouseEnterColor = c;
  Fclx = true;
}

void TWAction::HoverEnter() {
  if (!Fclx) return;
  FCms = Font().Color();
  Font().SetColor(FMouseEnterColor);
}

void TWAction::HoverLeave() {
  if (Fclx) Font().SetColor(FCms);
}

void TWAction::ActionClick() {
  const TGuarded<TControl> self(this);
  if (TWPanel* p = ToolPanel()) p->ShowToolPanel({0, 0, Width() - 1, Height() - 1});
  if (!self) return;
  if (auto* grid = dynamic_cast<IWProtocol*>(FGrid.get()); grid && FEGrid.FGridCode != 0)
    grid->DoKeyCommand(FEGrid.FGridCode);
}

void TWAction::Masht(TMashtMode mode) {
  if (!FFrm) return;
  if (mode == mshDisp && !ParentFont()) Font().SetSize(FMPrp.foz);
  const bool right = Anchors() & akRight;
  const int margin = right ? FFrm->FZClientWidth - (FZLeft + Width()) : 0;
  if (!ParentFont()) FFrm->MashtFontText(Font(), Caption());
  const int top = MashtInt(FZTop, Kh());
  const int width = FFrm->TextWidthF(Caption(), Font());
  const int left = right ? FFrm->ClientWidth() - MashtInt(margin, Kw()) - width : MashtInt(FZLeft, Kw());
  SetBounds(left, top, width, Height());
}

// Outside layout editing the label raises no mouse events of its own.
void TWAction::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing() || b != mbLeft || !(shift & ssCtrl)) return;
  FSizing = x >= Width() - kEdgeZone;
  FMoving = !FSizing;
  FmX = x;
  FmY = y;
  FmW = Width();
}

void TWAction::MouseUp(TMouseButton, TShiftState, int, int) { FMoving = FSizing = false; }

void TWAction::MouseMove(TShiftState, int x, int y) {
  if (!Editing()) return;
  if (FMoving) SetBounds(Left() + x - FmX, Top() + y - FmY, Width(), Height());
  if (FSizing) TControl::SetWidth(FmW + x - FmX);
}

// ---- link

TWFormLink* MakeFormLink(TWForm& f, TWinControl& panel) {
  TWForm* fp = dynamic_cast<TWForm*>(f.Owner());
  return fp ? TActMF::CreateX(f, *fp, panel) : nullptr;
}

TActMF* TActMF::CreateX(TWForm& f, TWForm& fp, TWinControl& p) {
  auto* l = new TActMF(fp);
  l->FBevel = new TBevel(l);
  l->FBevel->SetParent(&p);
  l->SetParent(&p);
  l->SetMouseEnterColor(clBlue);
  l->FCtrlForm = &f;
  l->FOwnerForm = &fp;
  l->SetLinkCaption(f.CaptionShowMinimized().empty() ? f.Caption() : f.CaptionShowMinimized());
  l->SetBounds(p.Width() / 2, p.Height() / 2, l->Width(), l->Height());
  l->FBevel->SetShape(bsFrame);
  l->FBevel->SetStyle(bsRaised);
  l->FBevel->SetBounds(l->Left() - 5, l->Top() - 3, l->Width() + 13, l->Height() + 6);
  fp.AddActRef(l);
  return l;
}

// The link may go before its window (with the panel that holds it) or after
// its owner window began to go: both links are guarded.
TActMF::~TActMF() {
  if (TWForm* fp = FOwnerForm.get()) fp->DelActRef(this);
  if (TWForm* f = FCtrlForm.get(); f && f->ActRef() == this) f->SetActRef(nullptr);
}

void TActMF::SetLinkCaption(std::string_view caption) {
  SetCaption(caption);
  if (FBevel) FBevel->SetWidth(Width() + 13);
}

void TActMF::MouseDown(TMouseButton b, TShiftState, int x, int y) {
  if (b != mbLeft) return;
  FPressed = true;
  FDownX = x;
  FDownY = y;
}

void TActMF::MouseMove(TShiftState, int x, int y) {
  if (!FPressed || (x == FDownX && y == FDownY)) return;
  FDragged = true;
  SetBounds(Left() + x - FDownX, Top() + y - FDownY, Width(), Height());
  FBevel->SetBounds(Left() - 5, Top() - 3, FBevel->Width(), FBevel->Height());
}

void TActMF::MouseUp(TMouseButton, TShiftState, int, int) {
  FPressed = false;
  if (FDragged) {
    FDragged = false;
    return;
  }
  if (TWForm* f = FCtrlForm.get()) f->Show();
}
