// The panel's property table, painting, tool panels, lifting, refresh,
// disabling of its context and scaling.
#include "toolkit/core/wpanel.h"

#include <algorithm>

#include "foundation/strings.h"
#include "foundation/winmsg.h"
#include "toolkit/core/waction.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/core/wtextrows.h"

namespace {

using namespace ctlrows;
using T = TWPanel;

// The BorderStyle row offers the six names of a form's styles, but its setter takes the first two
// alone.
constexpr std::string_view kBorderStyleNames[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                                  "bsSizeToolWin"};
constexpr std::string_view kVAlignNames[] = {"taAlignTop", "taAlignBottom", "taVerticalCenter"};
// Together these form a set. EtchedSides tests one bit for each value, so the names must keep the
// order of the enum.
constexpr std::string_view kBorderShapeNames[] = {"bshFrame", "bshTopLine", "bshBottomLine", "bshLeftLine",
                                                  "bshRightLine"};

// Visible is the row written with a null getter: a stream can set it, but its state is not read
// back through the table.
const TPropDesc<T> kRows[] = {
    Tag<T>(2, true),
    AlignWithMargins<T>(3, true),
    Left<T>(4, false),
    Top<T>(5, false),
    Width<T>(6, false),
    Height<T>(7, false),
    Cursor<T>(8, true),
    Hint<T>(9, true),
    HelpContext<T>(11, true),
    Align<T>(13, true),
    Alignment<T>(14, true),
    Anchors<T>(15, true),
    AutoSize<T>(16, true),
    BevelEdges<T>(17, true),
    BevelInner<T>(18, true),
    BevelKind<T>(19, true),
    BevelOuter<T>(20, true),
    Int<T>(21, "BevelWidth", true, [](const T& p) { return p.BevelWidth(); },
           [](T& p, std::int32_t v) { p.SetBevelWidth(v); }),
    BiDiMode<T>(22, true),
    Int<T>(23, "BorderWidth", true, [](const T& p) { return p.BorderWidth(); },
           [](T& p, std::int32_t v) { p.SetBorderWidth(v); }),
    // A panel has no frame kinds beyond none and single: other values are passed over.
    Enum<T>(24, "BorderStyle", true, "TFormBorderStyle", kBorderStyleNames,
            [](const T& p) -> std::int32_t { return p.BorderStyle(); },
            [](T& p, std::int32_t v) {
              if (v == bsNone || v == bsSingle) p.SetBorderStyle(static_cast<TBorderStyle>(v));
            }),
    Caption<T>(25, true),
    Color<T>(26, true),
    BoolField<T, &T::Ctl3D>(28, "Ctl3D", true),
    BoolField<T, &T::UseDockManager>(29, "UseDockManager", true),
    BoolField<T, &T::DockSite>(30, "DockSite", true),
    DragCursor<T>(31, true),
    DragKind<T>(32, true),
    DragMode<T>(33, true),
    Enabled<T>(34, true),
    BoolField<T, &T::FullRepaint>(35, "FullRepaint", true),
    Font<T>(36, true),
    BoolField<T, &T::Locked>(37, "Locked", true),
    ParentBiDiMode<T>(38, true),
    ParentColor<T>(39, true),
    BoolField<T, &T::ParentCtl3D>(40, "ParentCtl3D", true),
    ParentFont<T>(41, true),
    ParentShowHint<T>(42, true),
    ShowHint<T>(44, true),
    TabOrder<T>(45, true),
    TabStop<T>(46, true),
    Enum<T>(47, "VerticalAlignment", true, "TVerticalAlignment", kVAlignNames,
            [](const T& p) -> std::int32_t { return p.VerticalAlignment(); },
            [](T& p, std::int32_t v) { p.SetVerticalAlignment(static_cast<TVerticalAlignment>(v)); }),
    Bool<T>(48, "Visible", false, nullptr, [](T& p, std::int32_t v) { p.SetVisible(v != 0); }),
    Str<T>(49, "TopControl", true, [](const T& p) { return p.TopControl(); },
           [](T& p, std::string_view v) { p.SetTopControl(v); }),
    Str<T>(50, "TopControls", true, [](const T& p) { return p.TopControls(); },
           [](T& p, std::string_view v) { p.SetTopControls(v); }),
    EnumSet<T>(51, "BorderShape", true, "TEBorderShape", kBorderShapeNames,
               [](const T& p) -> std::int32_t { return p.BorderShape(); },
               [](T& p, std::int32_t v) { p.SetBorderShape(static_cast<TBorderShape>(v)); }),
    Str<T>(52, "StandTopControl", true, [](const T& p) { return p.StandTopControl(); },
           [](T& p, std::string_view v) { p.SetStandTopControl(v); }),
    StrField<T, &T::FSection>(53, "Section", true),
    Str<T>(54, "ColumnGridTools", true, [](const T& p) { return p.ColumnGridTools(); },
           [](T& p, std::string_view v) { p.SetColumnGridTools(v); }),
    Str<T>(55, "ActionTools", true, [](const T& p) { return p.ActionTools(); },
           [](T& p, std::string_view v) { p.SetActionTools(v); }),
    IntField<T, &T::FHideTimerInterval>(56, "HideTimerInterval", true),
    Techno<T>(57, true),
    IncludeIn<T>(58, true),
    BoolField<T, &T::FTopPanel>(59, "TopPanel", true),
};

IWProtocol* Proto(TControl* c) { return dynamic_cast<IWProtocol*>(c); }

// A child's Enabled as a disabling container sees it; a child panel is left
// alone (its own children are disabled instead).
bool ChildEnabled(TControl* c) {
  IWProtocol* w = Proto(c);
  return w ? w->EnabledW() : c->Enabled();
}

void SetChildEnabled(TControl* c, bool on) {
  IWProtocol* w = Proto(c);
  // DisableSelfContext still notes a state for a child panel, but neither disabling nor giving
  // back applies it. The panel therefore keeps its look while its content is switched.
  if (w && w->WKind() == TWKind::Panel) return;
  if (w) w->SetEnabledW(on);
  else c->SetEnabled(on);
}

}  // namespace

bool IWProtocol::EnabledW() const {
  // The protocol class is not itself a control, so the object behind it is reached by a cast.
  // Something that is no control counts as disabled.
  const auto* c = dynamic_cast<const TControl*>(this);
  return c && c->Enabled();
}

void IWProtocol::SetEnabledW(bool v) {
  if (auto* c = dynamic_cast<TControl*>(this)) c->SetEnabled(v);
}

std::span<const TPropDesc<TWPanel>> TWPanel::Table() { return kRows; }

TWPanel::TWPanel(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  // Windows minimize into panels: the links they leave there. Picture
  // buttons show their tool panels through the panel unit.
  SetFormLinkMaker(MakeFormLink);
  // The function captures nothing, so it stays usable after the panel that set it is gone. Further
  // panels set the same one again.
  SetToolPanelShow([](TControl* panel, TControl*, const TRect& r) {
    if (auto* p = dynamic_cast<TWPanel*>(panel)) p->ShowToolPanel(r);
  });
  OnClick = [this](TControl*) {
    if (FFrm) FFrm->HideCalendars();
  };
  OnMouseEnter = [this](TControl*) { MouseEntered(); };
  OnMouseLeave = [this](TControl*) { MouseLeft(); };
}

TWPanel* TWPanel::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view,
                          std::string_view) {
  auto* p = TWControl::CreateX(name, owner, parent);
  // Only a panel owned by the window itself is put on the window's next free row.
  if (p->FFrm && owner == p->FFrm) p->SetTop(p->FFrm->NextRowTop());
  // These are starting values, set before a stream is loaded, so the Color and bevel rows can
  // still change them.
  p->SetParentColor(true);
  p->SetBevelInner(bvNone);
  p->SetBevelOuter(bvNone);
  return p;
}

TWOps TWPanel::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
              TWOp::RegClassQYFRE, TWOp::RegenSelfC, TWOp::UseCanvas, TWOp::MoveInGroup,
              TWOp::DisableSelfContextSys, TWOp::Masht});
}

void TWPanel::LoadPropsIn(TPropStream& r) {
  ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver);
  FMPrp.foz = Font().Size();
  // The tools rows set the tool object while the stream is read. Such a panel starts hidden,
  // whatever its Visible row said, until ShowToolPanel brings it up.
  if (ToolObj()) SetVisible(false);
}

void TWPanel::MoveInGroup(int x, int y0, int x0, int y) {
  // The panel moves by the distance from (x0, y0) to (x, y). Mind the parameter order, with y0
  // second and y last: a Left of 100 with x0 = 10 and x = 30 becomes 120.
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

// ---- painting

void TWPanel::SetBorderShape(TBorderShape s) {
  FBorderShape = s;
  Invalidate();
}

unsigned TWPanel::EtchedSides() const {
  if (FBorderShape == 0) return 0;
  // The frame outweighs the single lines: with it set, the other bits make no difference.
  if (FBorderShape & 1u << bshFrame) return BF_RECT;
  unsigned flags = 0;
  if (FBorderShape & 1u << bshTopLine) flags |= BF_TOP;
  if (FBorderShape & 1u << bshBottomLine) flags |= BF_BOTTOM;
  if (FBorderShape & 1u << bshLeftLine) flags |= BF_LEFT;
  if (FBorderShape & 1u << bshRightLine) flags |= BF_RIGHT;
  return flags;
}

TRect TWPanel::CaptionArea() const {
  TRect r = TPanel::CaptionArea();
  const unsigned sides = EtchedSides();
  constexpr int kEtched = 2;  // an etched line: shadow and highlight
  // The larger inset wins and the two are not added up: a Left of 0 becomes 2, while one already
  // moved to 3 by a bevel stays 3. At a width of 100, Right is at most 98.
  if (sides & BF_LEFT) r.Left = std::max(r.Left, kEtched);
  if (sides & BF_TOP) r.Top = std::max(r.Top, kEtched);
  if (sides & BF_RIGHT) r.Right = std::min(r.Right, Width() - kEtched);
  if (sides & BF_BOTTOM) r.Bottom = std::min(r.Bottom, Height() - kEtched);
  return r;
}

void TWPanel::Paint() {
  TCanvas& cv = Canvas();
  TRect r{0, 0, Width(), Height()};
  cv.Brush.Color = ShownColor();
  cv.Brush.Style = bsSolid;
  cv.FillRect(r);
  TPanel::Paint();
  const unsigned sides = EtchedSides();
  // Without etched sides the library's picture stays as drawn, for tool panels too.
  if (sides == 0) return;
  // A tool panel covers the bevels and caption the library drew.
  const bool tool = ToolObj() != nullptr;
  // Set again because the library's painting may have left the brush in another state.
  cv.Brush.Color = ShownColor();
  cv.Brush.Style = bsSolid;
  if (tool) cv.FillRect(r);
  // BF_ADJUST shrinks r to the area inside the drawn edge, so the fill that follows for a tool
  // panel leaves the edge standing.
  cv.DrawEdge(r, EDGE_ETCHED, sides | BF_ADJUST);
  if (tool) cv.FillRect(r);
}

// ---- tool panels

void TWPanel::SetColumnGridTools(std::string_view text) {
  FColumnGridTools = text;
  // "G1.NAME" splits at the first dot into the grid G1 and the column NAME. Without a dot the
  // whole text is looked up as a grid, but no link is made.
  const std::size_t dot = text.find('.');
  IWProtocol* grid = FFrm ? FFrm->FindGrid(text.substr(0, dot)) : nullptr;
  // Cleared first, so a text that leads to no grid also ends an earlier link. The grid is looked
  // up right here and must already exist.
  FToolObj = nullptr;
  if (dot != std::string_view::npos && grid) {
    grid->ColumnPanel(this, text.substr(dot + 1));
    SetColor(clBtnFace);
    FToolObj = dynamic_cast<TControl*>(grid);
  }
  FHideOnLeave = true;
}

void TWPanel::SetActionTools(std::string_view name) {
  FActionTools = name;
  IWProtocol* c = FFrm ? FFrm->FindControl(name) : nullptr;
  if (c) c->SetToolPanel(this);
  // A null c stays null through the cast, so an unknown name drops the link. This field is shared
  // with SetColumnGridTools, and the later of the two calls decides it.
  FToolObj = dynamic_cast<TControl*>(c);
  FHideOnLeave = true;
}

// StandTopSearch compares exactly with this upper-case form, so a control named in mixed case is
// not found.
void TWPanel::SetStandTopControl(std::string_view name) { FStandTopControl = UpStr(name); }

// The first child named exactly so, over the direct children first, then
// depth first through the windowed ones.
TControl* TWPanel::StandTopSearch(const TWinControl& in) const {
  for (int i = 0; i < in.ControlCount(); ++i)
    if (in.Controls(i)->Name() == FStandTopControl) return in.Controls(i);
  for (int i = 0; i < in.ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(in.Controls(i)))
      if (TControl* found = StandTopSearch(*w)) return found;
  return nullptr;
}

void TWPanel::ShowToolPanel(const TRect& r) {
  TControl* tool = ToolObj();
  if (!tool) return;
  // r is relative to the tool control, and the panel goes below it. With the tool at 100, 20 and
  // an r from 30 on the left to 24 at the bottom, the panel lands at 130, 44. Both controls need
  // the same parent for this sum to hold.
  SetLeft(tool->Left() + r.Left);
  SetTop(tool->Top() + r.Bottom);
  // Keeps the right edge inside the parent: a panel 150 wide at 300 in a client width of 400 moves
  // to 250. One wider than the parent gets a negative Left.
  if (Parent() && Left() + Width() > Parent()->ClientWidth()) SetLeft(Parent()->ClientWidth() - Width());
  BringToFront();
  SetVisible(true);
  if (!FStandTopControl.empty() && FFrm) {
    // The focus moves once this handler is done; the window finds the control by its handle.
    // The first match ends the search; only a windowed one can take the focus.
    if (auto* c = dynamic_cast<TWinControl*>(StandTopSearch(*this))) FFrm->SelfMessageAdr(WM_WFOCUS, c->Handle());
  }
  if (OnStandTop) OnStandTop(true);
  // The timer is made on the first showing and belongs to the panel, which frees it. It starts
  // enabled, as library timers do. The interval is read just this once, so a later change of
  // FHideTimerInterval does not reach an existing timer.
  if (!FHideTimer) {
    FHideTimer = new TTimer(this);
    FHideTimer->SetInterval(static_cast<std::uint32_t>(FHideTimerInterval));
    FHideTimer->OnTimer = [this](TTimer*) { HideTimerTick(); };
  } else {
    FHideTimer->SetEnabled(true);
  }
}

void TWPanel::HideTimerTick() {
  // The timer repeats by nature; stopping it here makes it run once for each showing.
  FHideTimer->SetEnabled(false);
  SetVisible(false);
}

void TWPanel::MouseEntered() {
  // Once the mouse has reached the panel, the timeout no longer hides it; from then on MouseLeft
  // decides.
  if (FHideTimer) FHideTimer->SetEnabled(false);
}

// The mouse left the panel, perhaps only onto one of its own controls: the
// panel goes only when the cursor is outside its rectangle.
void TWPanel::MouseLeft() {
  if (FHideTimer) FHideTimer->SetEnabled(false);
  // FHideOnLeave is set by the two tools setters, so an ordinary panel stays in place when the
  // mouse leaves it.
  if (!FHideOnLeave || !Screen) return;
  int cx = 0, cy = 0, x = 0, y = 0;
  Screen->CursorPos(cx, cy);
  // Starting from 0, 0 this turns the panel's top left corner into screen coordinates, the system
  // the cursor position is in.
  ClientToScreen(x, y);
  // The last pixel still counts as inside: with x = 100 and a width of 50, 149 is inside and 150
  // is out.
  if (cx < x || cx > x + Width() - 1 || cy < y || cy > y + Height() - 1) {
    SetVisible(false);
    if (OnStandTop) OnStandTop(false);
  }
}

// ---- lifting

void TWPanel::SetTopControl(std::string_view name) {
  FTopControl = name;
  // The lifting happens at once, so the named control must already be in the window and the panel
  // must have its parent by now.
  LiftControl(name);
}

void TWPanel::SetTopControls(std::string_view names) {
  FTopControls = names;
  for (std::size_t at = 0;;) {
    const std::size_t comma = names.find(',', at);
    // "A,B" lifts A and then B, so B ends up above A. Blanks are not trimmed: in "A, B" the second
    // name keeps its leading blank and does not match B.
    LiftControl(names.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
}

// The first control of the window by that name (case folded) becomes a
// sibling of the panel, on top. A control without a parent, and one that
// holds the panel (it cannot become its own child), stay where they are.
void TWPanel::LiftControl(std::string_view name) {
  if (!FFrm || !Parent()) return;
  const std::string upper = UpStr(name);
  for (IWProtocol* c : FFrm->LCtr()) {
    auto* ctl = dynamic_cast<TControl*>(c);
    // Both names are folded, unlike in StandTopSearch, so here the control's own spelling does not
    // matter.
    if (!ctl || UpStr(ctl->Name()) != upper) continue;
    // The first match decides even when it cannot be lifted; later namesakes are not tried.
    if (!ctl->Parent()) return;
    // The walk starts at the panel itself, so a panel that names itself is left alone as well.
    for (TControl* up = this; up; up = up->Parent())
      if (up == ctl) return;
    if (ctl->Parent() == Parent()) ctl->BringToFront();
    else ctl->SetParent(Parent());
    return;
  }
}

// ---- children

void TWPanel::RegenSelf() {
  // Just the direct children are called; whatever lies deeper is up to the RegenSelf of each
  // child.
  for (int i = 0; i < ControlCount(); ++i)
    if (IWProtocol* c = Proto(Controls(i)); c && c->Publishes(TWOp::RegenSelfC)) c->RegenSelf();
}

// States are kept with a guarded link to each child and given back by
// identity: handlers that run inside may free, add or re-order children.
void TWPanel::DisableSelfContext(bool yD, TControl* x) {
  // Calls go in pairs, true and then false. A second true in a row would start a new list and note
  // the children as already disabled.
  if (yD) FEnbCntr.clear();
  const TGuarded<TWPanel> self(this);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // x is left out on both ways, so it stays usable while everything around it is disabled.
    if (c == x) continue;
    if (yD) {
      // The state must be noted before the next line changes it.
      FEnbCntr.push_back({c, ChildEnabled(c)});
      SetChildEnabled(c, false);
    } else {
      // A child added since the disabling has no entry and keeps its state. The link to a freed
      // child is empty, so a new child at the same address does not inherit the old state.
      for (const TEControl& e : FEnbCntr)
        if (e.ctl.get() == c) SetChildEnabled(c, e.enabled);
    }
    // Nested containers go through the same steps with their own lists and the same x.
    if (IWProtocol* p = Proto(c); p && p->Publishes(TWOp::DisableSelfContextSys)) {
      p->DisableSelfContextSys(yD, x);
      // The loop reads members of this panel on its next turn, so it must stop at once if the
      // panel is gone.
      if (!self) return;  // freed by a handler that ran inside
    }
  }
  ProcessMessages();
  // Running the message queue can free the panel too, so the guard is asked once more before the
  // list is touched.
  if (self && !yD) FEnbCntr.clear();
}

// ---- scaling

void TWPanel::Masht(TMashtMode mode) {
  if (!ParentFont()) {
    // The design size goes in first, so that MashtFont does not scale an already scaled size.
    if (mode == mshDisp) Font().SetSize(FMPrp.foz);
    if (FFrm) FFrm->MashtFont(Font());
  }
  MashtBounds();
  // A tool panel keeps its design margin to its picture buttons.
  IWProtocol *wChild = nullptr, *hChild = nullptr;
  int wMargin = 0, hMargin = 0;
  if (!FColumnGridTools.empty() || !FActionTools.empty()) {
    for (int i = 0; i < ControlCount(); ++i) {
      IWProtocol* c = Proto(Controls(i));
      // Only children that can report their right and bottom edge count for the margins.
      if (!c || !c->Publishes(TWOp::MashtRG)) continue;
      int right = 0, bottom = 0;
      c->MashtRG(mshrgBefor, right, bottom);
      // The smallest margin belongs to the child reaching farthest right. With a design width of
      // 200 and right edges at 150 and 180, the second child is kept with a margin of 20. Height
      // is treated alike and may choose another child.
      if (!wChild || FZWidth - right < wMargin) wChild = c, wMargin = FZWidth - right;
      if (!hChild || FZHeight - bottom < hMargin) hChild = c, hMargin = FZHeight - bottom;
    }
    // The first child that qualifies sets both pointers, so testing wChild covers hChild as well.
    if (wChild) {
      wMargin = MashtInt(wMargin, Kw());
      hMargin = MashtInt(hMargin, Kh());
    }
  }
  // This has to stand between the two MashtRG rounds: the margins come from the design edges, the
  // final size from the scaled ones.
  MashtChildren(mode);
  if (wChild) {
    int right = 0, bottom = 0;
    wChild->MashtRG(mshrgAfter, right, bottom);
    // Replaces the width MashtBounds gave. In the example above at factor 1.5, a right edge of 270
    // plus a margin of 30 makes 300. Taking the child's real edge keeps the margin exact when the
    // child's own rounding differs.
    SetWidth(right + wMargin);
    hChild->MashtRG(mshrgAfter, right, bottom);
    SetHeight(bottom + hMargin);
  }
}

// ---- library overrides

void TWPanel::Resize() {
  TPanel::Resize();
  // Posted, so the children deal with it after the panel's own resize is complete.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) PostMsg(w->Handle(), WM_WRESIZED);
}

void TWPanel::WndProc(TMessage& m) {
  if (m.Msg >= WM_WEDITFIRST && m.Msg <= WM_WEDITLAST) return;  // a layout editor's commands; none here
  TPanel::WndProc(m);
}

void TWPanel::MouseMove(TShiftState shift, int x, int y) {
  // Stored before the base call, so a handler run from there already finds the current position.
  FXMouse = x;
  FYMouse = y;
  TPanel::MouseMove(shift, x, y);
}
