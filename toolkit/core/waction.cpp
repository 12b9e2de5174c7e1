// The action label's property table, click, hover colour, grid link and
// scaling; the minimized window's link.
#include "toolkit/core/waction.h"

#include "toolkit/core/wfont.h"
#include "toolkit/core/wlabelrows.h"
#include "toolkit/core/wpanel.h"

namespace {

using ctlrows::Int;
using ctlrows::Str;
using T = TWAction;

// A row's number is the property's key in a saved stream, so renumbering one would make stored
// streams set a different property. The rows common to labels come from LabelRows; only 37 to 40
// are spelled out here.
const auto kRows = ctlrows::Join(
    ctlrows::LabelRows<T>(ctlrows::LabelKind::kAction),
    std::to_array<TPropDesc<T>>({
        Int<T>(37, "MouseEnterColor", true, [](const TWAction& a) { return a.MouseEnterColor(); },
               [](TWAction& a, std::int32_t v) { a.SetMouseEnterColor(v); }),
        Str<T>(38, "GridEvent", true, [](const TWAction& a) { return a.GridEvent(); },
               [](TWAction& a, std::string_view v) { a.SetGridEvent(v); }),
        ctlrows::IncludeIn<T>(39, true),
        ctlrows::Techno<T>(40, true),
    }));

// Width in pixels of the strip at the right edge where a layout-editing press sizes the label
// instead of moving it.
constexpr int kEdgeZone = 16;

}  // namespace

// ---- action label

std::span<const TPropDesc<TWAction>> TWAction::Table() { return kRows; }

TWAction::TWAction(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  // The handlers go through the virtual HoverEnter and HoverLeave, so a derived label changes its
  // hover behaviour by overriding them. Assigning one of these events anew replaces the built-in
  // action.
  OnMouseEnter = [this](TControl*) { HoverEnter(); };
  OnMouseLeave = [this](TControl*) { HoverLeave(); };
  OnClick = [this](TControl*) { ActionClick(); };
  SetCursor(crHandPoint);
}

TWOps TWAction::PublishedOps() const {
  return ::Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
                TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
                TWOp::RegClassQYFRE, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::Masht});
}

void TWAction::LoadPropsIn(TPropStream& r) {
  ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver);
  // Taken after the stream is read, so it holds the design font size; Masht starts from it when it
  // scales for mshDisp.
  FMPrp.foz = Font().Size();
}

void TWAction::MoveInGroup(int x, int y0, int x0, int y) {
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

// The callback serves only to catch the name before the dot; it returns null in every case, and
// the grid found is kept in the local variable.
void TWAction::SetGridEvent(std::string_view text) {
  IWProtocol* grid = nullptr;
  ParseGridKey(FEGrid, text, [this, &grid](std::string_view name) -> TWGrid* {
    grid = FFrm ? FFrm->FindGrid(name) : nullptr;
    return nullptr;
  });
  // Without a dot the old grid stays. With one, the link is replaced even when the window has no
  // such grid, which leaves it null and the click without a receiver.
  if (text.find('.') != std::string_view::npos) FGrid = dynamic_cast<TControl*>(grid);
}

void TWAction::SetMouseEnterColor(TColor c) {
  FMouseEnterColor = c;
  // Marks the hover colour as set. A flag is needed because 0, the field's initial value, is
  // itself a colour.
  Fclx = true;
}

void TWAction::HoverEnter() {
  if (!Fclx) return;
  // The colour is read at each entry, so a font colour changed between two hovers is what the
  // leave restores.
  FCms = Font().Color();
  Font().SetColor(FMouseEnterColor);
}

void TWAction::HoverLeave() {
  if (Fclx) Font().SetColor(FCms);
}

void TWAction::ActionClick() {
  // Showing the panel can run handlers that destroy this label; the guard then turns null and the
  // members below are not touched.
  const TGuarded<TControl> self(this);
  if (TWPanel* p = ToolPanel()) p->ShowToolPanel({0, 0, Width() - 1, Height() - 1});
  if (!self) return;
  if (auto* grid = dynamic_cast<IWProtocol*>(FGrid.get()); grid && FEGrid.FGridCode != 0)
    grid->DoKeyCommand(FEGrid.FGridCode);
}

void TWAction::Masht(TMashtMode mode) {
  if (!FFrm) return;
  // Goes back to the design size first; otherwise a repeated mshDisp pass would scale a font that
  // is already scaled.
  if (mode == mshDisp && !ParentFont()) Font().SetSize(FMPrp.foz);
  const bool right = Anchors() & akRight;
  // Measured before the font and the width change. A label at 700, 40 wide, in a window designed
  // 800 wide has a margin of 60, which becomes 40 at a factor of 2/3.
  const int margin = right ? FFrm->FZClientWidth - (FZLeft + Width()) : 0;
  if (!ParentFont()) FFrm->MashtFontText(Font(), Caption());
  const int top = MashtInt(FZTop, Kh());
  // Must follow the font scaling, as the text is measured in the final font.
  const int width = FFrm->TextWidthF(Caption(), Font());
  const int left = right ? FFrm->ClientWidth() - MashtInt(margin, Kw()) - width : MashtInt(FZLeft, Kw());
  SetBounds(left, top, width, Height());
}

// Outside layout editing the label raises no mouse events of its own.
void TWAction::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!Editing() || b != mbLeft || !(shift & ssCtrl)) return;
  // On a label 100 wide, a press at x 84 or beyond sizes and one at 83 moves. A label of 16 pixels
  // or less can only be sized.
  FSizing = x >= Width() - kEdgeZone;
  FMoving = !FSizing;
  FmX = x;
  FmY = y;
  FmW = Width();
}

void TWAction::MouseUp(TMouseButton, TShiftState, int, int) { FMoving = FSizing = false; }

void TWAction::MouseMove(TShiftState, int x, int y) {
  if (!Editing()) return;
  // x and y are relative to the label, which follows the mouse, so the distance from the grab
  // point is the step still to make.
  if (FMoving) SetBounds(Left() + x - FmX, Top() + y - FmY, Width(), Height());
  // The left edge stands still here, so the width is counted from the one at the press: 100 wide,
  // grabbed at 90 and dragged to 95 gives 105.
  if (FSizing) TControl::SetWidth(FmW + x - FmX);
}

// ---- link

TWFormLink* MakeFormLink(TWForm& f, TWinControl& panel) {
  TWForm* fp = dynamic_cast<TWForm*>(f.Owner());
  return fp ? TActMF::CreateX(f, *fp, panel) : nullptr;
}

TActMF* TActMF::CreateX(TWForm& f, TWForm& fp, TWinControl& p) {
  auto* l = new TActMF(fp);
  // The link owns the frame, while the panel is the parent of both, so the frame is a sibling that
  // has to be moved along separately.
  l->FBevel = new TBevel(l);
  l->FBevel->SetParent(&p);
  l->SetParent(&p);
  l->SetMouseEnterColor(clBlue);
  l->FCtrlForm = &f;
  l->FOwnerForm = &fp;
  l->SetLinkCaption(f.CaptionShowMinimized().empty() ? f.Caption() : f.CaptionShowMinimized());
  // Comes after the caption, which decides the link's width. The panel's centre becomes the link's
  // top left corner, not its middle.
  l->SetBounds(p.Width() / 2, p.Height() / 2, l->Width(), l->Height());
  l->FBevel->SetShape(bsFrame);
  l->FBevel->SetStyle(bsRaised);
  // Leaves 5 pixels to the left and 8 to the right of the link, 3 above and 3 below.
  // SetLinkCaption and MouseMove repeat these numbers and must change with them.
  l->FBevel->SetBounds(l->Left() - 5, l->Top() - 3, l->Width() + 13, l->Height() + 6);
  fp.AddActRef(l);
  return l;
}

// The link may go before its window (with the panel that holds it) or after
// its owner window began to go: both links are guarded.
TActMF::~TActMF() {
  if (TWForm* fp = FOwnerForm.get()) fp->DelActRef(this);
  // Clears the window's reference only if it still points here, so a different link set in the
  // meantime survives.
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
  // A move event at the press position does not count as a drag, so a still mouse leaves the click
  // intact.
  if (!FPressed || (x == FDownX && y == FDownY)) return;
  FDragged = true;
  SetBounds(Left() + x - FDownX, Top() + y - FDownY, Width(), Height());
  FBevel->SetBounds(Left() - 5, Top() - 3, FBevel->Width(), FBevel->Height());
}

void TActMF::MouseUp(TMouseButton, TShiftState, int, int) {
  FPressed = false;
  // A drag uses up its release, and the flag is cleared for the next press. A release without any
  // left press also falls through to showing the window.
  if (FDragged) {
    FDragged = false;
    return;
  }
  if (TWForm* f = FCtrlForm.get()) f->ShowFromLink();
}
