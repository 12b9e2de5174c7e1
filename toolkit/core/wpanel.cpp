// The panel's property table, painting, tool panels, lifting, refresh,
// disabling of its context and scaling.
#include "toolkit/core/wpanel.h"

#include "foundation/strings.h"
#include "foundation/winmsg.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/waction.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wpicbtn.h"

namespace {

using ctlrows::kAlignNames;
using ctlrows::kAnchorNames;
using ctlrows::kBiDiNames;
using ctlrows::kDragKindNames;
using ctlrows::kDragModeNames;
constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::string_view kBevelEdgeNames[] = {"beLeft", "beTop", "beRight", "beBottom"};
constexpr std::string_view kBevelCutNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
constexpr std::string_view kBevelKindNames[] = {"bkNone", "bkTile", "bkSoft", "bkFlat"};
constexpr std::string_view kBorderStyleNames[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                                  "bsSizeToolWin"};
constexpr std::string_view kVAlignNames[] = {"taAlignTop", "taAlignBottom", "taVerticalCenter"};
constexpr std::string_view kBorderShapeNames[] = {"bshFrame", "bshTopLine", "bshBottomLine", "bshLeftLine",
                                                  "bshRightLine"};

using Row = TPropDesc<TWPanel>;
using Get = std::int32_t (*)(const TWPanel&);
using Set = void (*)(TWPanel&, std::int32_t);
using GetS = std::string (*)(const TWPanel&);
using SetS = void (*)(TWPanel&, std::string_view);

constexpr Row IntRow(std::uint8_t num, std::string_view name, Get get, Set set, bool saved = true) {
  return {.num = num, .name = name, .code = pcInt, .saved = saved, .get = get, .set = set};
}
constexpr Row BoolRow(std::uint8_t num, std::string_view name, Get get, Set set, bool saved = true) {
  return {.num = num, .name = name, .code = pcBool, .saved = saved, .get = get, .set = set};
}
constexpr Row StrRow(std::uint8_t num, std::string_view name, GetS get, SetS set) {
  return {.num = num, .name = name, .code = pcStr, .saved = true, .getS = get, .setS = set};
}
constexpr Row EnumRow(std::uint8_t num, std::string_view name, std::string_view type,
                      std::span<const std::string_view> names, Get get, Set set) {
  return {.num = num, .name = name, .code = pcEnum, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}
constexpr Row SetRow(std::uint8_t num, std::string_view name, std::string_view type,
                     std::span<const std::string_view> names, Get get, Set set) {
  return {.num = num, .name = name, .code = pcSet, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

const Row kRows[] = {
    IntRow(2, "Tag", [](const TWPanel& p) { return static_cast<std::int32_t>(p.Tag); },
           [](TWPanel& p, std::int32_t v) { p.Tag = v; }),
    BoolRow(3, "AlignWithMargins", [](const TWPanel& p) -> std::int32_t { return p.AlignWithMargins; },
            [](TWPanel& p, std::int32_t v) { p.AlignWithMargins = v != 0; }),
    IntRow(4, "Left", nullptr, [](TWPanel& p, std::int32_t v) { p.SetLeft(v); }, false),
    IntRow(5, "Top", nullptr, [](TWPanel& p, std::int32_t v) { p.SetTop(v); }, false),
    IntRow(6, "Width", nullptr, [](TWPanel& p, std::int32_t v) { p.SetWidth(v); }, false),
    IntRow(7, "Height", nullptr, [](TWPanel& p, std::int32_t v) { p.SetHeight(v); }, false),
    IntRow(8, "Cursor", [](const TWPanel& p) -> std::int32_t { return p.Cursor(); },
           [](TWPanel& p, std::int32_t v) { p.SetCursor(static_cast<std::int16_t>(v)); }),
    StrRow(9, "Hint", [](const TWPanel& p) { return p.Hint(); }, [](TWPanel& p, std::string_view v) { p.SetHint(v); }),
    IntRow(11, "HelpContext", [](const TWPanel& p) { return p.HelpContext; },
           [](TWPanel& p, std::int32_t v) { p.HelpContext = v; }),
    EnumRow(13, "Align", "TAlign", kAlignNames, [](const TWPanel& p) -> std::int32_t { return p.Align(); },
            [](TWPanel& p, std::int32_t v) { p.SetAlign(static_cast<TAlign>(v)); }),
    EnumRow(14, "Alignment", "TAlignment", kAlignmentNames,
            [](const TWPanel& p) -> std::int32_t { return p.Alignment(); },
            [](TWPanel& p, std::int32_t v) { p.SetAlignment(static_cast<TAlignment>(v)); }),
    SetRow(15, "Anchors", "TAnchorKind", kAnchorNames, [](const TWPanel& p) -> std::int32_t { return p.Anchors(); },
           [](TWPanel& p, std::int32_t v) { p.TakeAnchors(v); }),
    BoolRow(16, "AutoSize", [](const TWPanel& p) -> std::int32_t { return p.AutoSize(); },
            [](TWPanel& p, std::int32_t v) { p.SetAutoSize(v != 0); }),
    SetRow(17, "BevelEdges", "TBevelEdge", kBevelEdgeNames,
           [](const TWPanel& p) -> std::int32_t { return p.BevelEdges; },
           [](TWPanel& p, std::int32_t v) { p.BevelEdges = static_cast<TBevelEdges>(v); }),
    EnumRow(18, "BevelInner", "TBevelCut", kBevelCutNames,
            [](const TWPanel& p) -> std::int32_t { return p.BevelInner(); },
            [](TWPanel& p, std::int32_t v) { p.SetBevelInner(static_cast<TBevelCut>(v)); }),
    EnumRow(19, "BevelKind", "TBevelKind", kBevelKindNames,
            [](const TWPanel& p) -> std::int32_t { return p.BevelKind; },
            [](TWPanel& p, std::int32_t v) { p.BevelKind = static_cast<TBevelKind>(v); }),
    EnumRow(20, "BevelOuter", "TBevelCut", kBevelCutNames,
            [](const TWPanel& p) -> std::int32_t { return p.BevelOuter(); },
            [](TWPanel& p, std::int32_t v) { p.SetBevelOuter(static_cast<TBevelCut>(v)); }),
    IntRow(21, "BevelWidth", [](const TWPanel& p) { return p.BevelWidth(); },
           [](TWPanel& p, std::int32_t v) { p.SetBevelWidth(v); }),
    EnumRow(22, "BiDiMode", "TBiDiMode", kBiDiNames, [](const TWPanel& p) -> std::int32_t { return p.BiDiMode; },
            [](TWPanel& p, std::int32_t v) { p.BiDiMode = static_cast<TBiDiMode>(v); }),
    IntRow(23, "BorderWidth", [](const TWPanel& p) { return p.BorderWidth(); },
           [](TWPanel& p, std::int32_t v) { p.SetBorderWidth(v); }),
    // A panel has no frame kinds beyond none and single: other values are passed over.
    EnumRow(24, "BorderStyle", "TFormBorderStyle", kBorderStyleNames,
            [](const TWPanel& p) -> std::int32_t { return p.BorderStyle(); },
            [](TWPanel& p, std::int32_t v) {
              if (v == bsNone || v == bsSingle) p.SetBorderStyle(static_cast<TBorderStyle>(v));
            }),
    StrRow(25, "Caption", [](const TWPanel& p) { return p.Caption(); },
           [](TWPanel& p, std::string_view v) { p.SetCaption(v); }),
    IntRow(26, "Color", [](const TWPanel& p) { return p.Color(); }, [](TWPanel& p, std::int32_t v) { p.SetColor(v); }),
    BoolRow(28, "Ctl3D", [](const TWPanel& p) -> std::int32_t { return p.Ctl3D; },
            [](TWPanel& p, std::int32_t v) { p.Ctl3D = v != 0; }),
    BoolRow(29, "UseDockManager", [](const TWPanel& p) -> std::int32_t { return p.UseDockManager; },
            [](TWPanel& p, std::int32_t v) { p.UseDockManager = v != 0; }),
    BoolRow(30, "DockSite", [](const TWPanel& p) -> std::int32_t { return p.DockSite; },
            [](TWPanel& p, std::int32_t v) { p.DockSite = v != 0; }),
    IntRow(31, "DragCursor", [](const TWPanel& p) -> std::int32_t { return p.DragCursor; },
           [](TWPanel& p, std::int32_t v) { p.DragCursor = static_cast<std::int16_t>(v); }),
    EnumRow(32, "DragKind", "TDragKind", kDragKindNames, [](const TWPanel& p) -> std::int32_t { return p.DragKind; },
            [](TWPanel& p, std::int32_t v) { p.DragKind = static_cast<TDragKind>(v); }),
    EnumRow(33, "DragMode", "TDragMode", kDragModeNames, [](const TWPanel& p) -> std::int32_t { return p.DragMode; },
            [](TWPanel& p, std::int32_t v) { p.DragMode = static_cast<TDragMode>(v); }),
    BoolRow(34, "Enabled", [](const TWPanel& p) -> std::int32_t { return p.Enabled(); },
            [](TWPanel& p, std::int32_t v) { p.SetEnabled(v != 0); }),
    BoolRow(35, "FullRepaint", [](const TWPanel& p) -> std::int32_t { return p.FullRepaint; },
            [](TWPanel& p, std::int32_t v) { p.FullRepaint = v != 0; }),
    {.num = 36, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](TWPanel& p) -> void* { return &p.Font(); }},
    BoolRow(37, "Locked", [](const TWPanel& p) -> std::int32_t { return p.Locked; },
            [](TWPanel& p, std::int32_t v) { p.Locked = v != 0; }),
    BoolRow(38, "ParentBiDiMode", [](const TWPanel& p) -> std::int32_t { return p.ParentBiDiMode; },
            [](TWPanel& p, std::int32_t v) { p.ParentBiDiMode = v != 0; }),
    BoolRow(39, "ParentColor", [](const TWPanel& p) -> std::int32_t { return p.ParentColor(); },
            [](TWPanel& p, std::int32_t v) { p.SetParentColor(v != 0); }),
    BoolRow(40, "ParentCtl3D", [](const TWPanel& p) -> std::int32_t { return p.ParentCtl3D; },
            [](TWPanel& p, std::int32_t v) { p.ParentCtl3D = v != 0; }),
    BoolRow(41, "ParentFont", [](const TWPanel& p) -> std::int32_t { return p.ParentFont(); },
            [](TWPanel& p, std::int32_t v) { p.SetParentFont(v != 0); }),
    BoolRow(42, "ParentShowHint", [](const TWPanel& p) -> std::int32_t { return p.ParentShowHint; },
            [](TWPanel& p, std::int32_t v) { p.ParentShowHint = v != 0; }),
    BoolRow(44, "ShowHint", [](const TWPanel& p) -> std::int32_t { return p.ShowHint(); },
            [](TWPanel& p, std::int32_t v) { p.SetShowHint(v != 0); }),
    IntRow(45, "TabOrder", [](const TWPanel& p) -> std::int32_t { return static_cast<std::int16_t>(p.TabOrder()); },
           [](TWPanel& p, std::int32_t v) { p.SetTabOrder(static_cast<std::int16_t>(v)); }),
    BoolRow(46, "TabStop", [](const TWPanel& p) -> std::int32_t { return p.TabStop(); },
            [](TWPanel& p, std::int32_t v) { p.SetTabStop(v != 0); }),
    EnumRow(47, "VerticalAlignment", "TVerticalAlignment", kVAlignNames,
            [](const TWPanel& p) -> std::int32_t { return p.VerticalAlignment(); },
            [](TWPanel& p, std::int32_t v) { p.SetVerticalAlignment(static_cast<TVerticalAlignment>(v)); }),
    BoolRow(48, "Visible", nullptr, [](TWPanel& p, std::int32_t v) { p.SetVisible(v != 0); }, false),
    StrRow(49, "TopControl", [](const TWPanel& p) { return p.TopControl(); },
           [](TWPanel& p, std::string_view v) { p.SetTopControl(v); }),
    StrRow(50, "TopControls", [](const TWPanel& p) { return p.TopControls(); },
           [](TWPanel& p, std::string_view v) { p.SetTopControls(v); }),
    SetRow(51, "BorderShape", "TEBorderShape", kBorderShapeNames,
           [](const TWPanel& p) -> std::int32_t { return p.BorderShape(); },
           [](TWPanel& p, std::int32_t v) { p.SetBorderShape(static_cast<TBorderShape>(v)); }),
    StrRow(52, "StandTopControl", [](const TWPanel& p) { return p.StandTopControl(); },
           [](TWPanel& p, std::string_view v) { p.SetStandTopControl(v); }),
    StrRow(53, "Section", [](const TWPanel& p) { return p.FSection; },
           [](TWPanel& p, std::string_view v) { p.FSection = v; }),
    StrRow(54, "ColumnGridTools", [](const TWPanel& p) { return p.ColumnGridTools(); },
           [](TWPanel& p, std::string_view v) { p.SetColumnGridTools(v); }),
    StrRow(55, "ActionTools", [](const TWPanel& p) { return p.ActionTools(); },
           [](TWPanel& p, std::string_view v) { p.SetActionTools(v); }),
    IntRow(56, "HideTimerInterval", [](const TWPanel& p) { return p.FHideTimerInterval; },
           [](TWPanel& p, std::int32_t v) { p.FHideTimerInterval = v; }),
    BoolRow(57, "Techno", [](const TWPanel& p) -> std::int32_t { return p.FTechno; },
            [](TWPanel& p, std::int32_t v) { p.FTechno = v != 0; }),
    StrRow(58, "IncludeIn", [](const TWPanel& p) { return p.FIncludeIn; },
           [](TWPanel& p, std::string_view v) { p.FIncludeIn = v; }),
    BoolRow(59, "TopPanel", [](const TWPanel& p) -> std::int32_t { return p.FTopPanel; },
            [](TWPanel& p, std::int32_t v) { p.FTopPanel = v != 0; }),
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
  if (w && w->WKind() == TWKind::Panel) return;
  if (w) w->SetEnabledW(on);
  else c->SetEnabled(on);
}

}  // namespace

bool IWProtocol::EnabledW() const {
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
  auto* p = new TWPanel(owner);
  p->SetName(name);
  p->SetParent(parent);
  if (p->FFrm && owner == p->FFrm) p->SetTop(p->FFrm->NextRowTop());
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
  if (ToolObj()) SetVisible(false);
}

void TWPanel::MoveInGroup(int x, int y0, int x0, int y) {
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

// ---- painting

void TWPanel::SetBorderShape(TBorderShape s) {
  FBorderShape = s;
  Invalidate();
}

void TWPanel::Paint() {
  TCanvas& cv = Canvas();
  TRect r{0, 0, Width(), Height()};
  cv.Brush.Color = ShownColor();
  cv.Brush.Style = bsSolid;
  cv.FillRect(r);
  TPanel::Paint();
  if (FBorderShape == 0) return;
  // A tool panel covers the bevels and caption the library drew.
  const bool tool = ToolObj() != nullptr;
  cv.Brush.Color = ShownColor();
  cv.Brush.Style = bsSolid;
  if (tool) cv.FillRect(r);
  unsigned flags = BF_RECT;
  if (!(FBorderShape & 1u << bshFrame)) {
    flags = 0;
    if (FBorderShape & 1u << bshTopLine) flags |= BF_TOP;
    if (FBorderShape & 1u << bshBottomLine) flags |= BF_BOTTOM;
    if (FBorderShape & 1u << bshLeftLine) flags |= BF_LEFT;
    if (FBorderShape & 1u << bshRightLine) flags |= BF_RIGHT;
  }
  cv.DrawEdge(r, EDGE_ETCHED, flags | BF_ADJUST);
  if (tool) cv.FillRect(r);
}

// ---- tool panels

void TWPanel::SetColumnGridTools(std::string_view text) {
  FColumnGridTools = text;
  const std::size_t dot = text.find('.');
  IWProtocol* grid = FFrm ? FFrm->FindGrid(text.substr(0, dot)) : nullptr;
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
  FToolObj = dynamic_cast<TControl*>(c);
  FHideOnLeave = true;
}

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
  SetLeft(tool->Left() + r.Left);
  SetTop(tool->Top() + r.Bottom);
  if (Parent() && Left() + Width() > Parent()->ClientWidth()) SetLeft(Parent()->ClientWidth() - Width());
  BringToFront();
  SetVisible(true);
  if (!FStandTopControl.empty() && FFrm) {
    // The focus moves once this handler is done; the window finds the control by its handle.
    // The first match ends the search; only a windowed one can take the focus.
    if (auto* c = dynamic_cast<TWinControl*>(StandTopSearch(*this))) FFrm->SelfMessageAdr(WM_WFOCUS, c->Handle());
  }
  if (OnStandTop) OnStandTop(true);
  if (!FHideTimer) {
    FHideTimer = new TTimer(this);
    FHideTimer->SetInterval(static_cast<std::uint32_t>(FHideTimerInterval));
    FHideTimer->OnTimer = [this](TTimer*) { HideTimerTick(); };
  } else {
    FHideTimer->SetEnabled(true);
  }
}

void TWPanel::HideTimerTick() {
  FHideTimer->SetEnabled(false);
  SetVisible(false);
}

void TWPanel::MouseEntered() {
  if (FHideTimer) FHideTimer->SetEnabled(false);
}

// The mouse left the panel, perhaps only onto one of its own controls: the
// panel goes only when the cursor is outside its rectangle.
void TWPanel::MouseLeft() {
  if (FHideTimer) FHideTimer->SetEnabled(false);
  if (!FHideOnLeave || !Screen) return;
  int cx = 0, cy = 0, x = 0, y = 0;
  Screen->CursorPos(cx, cy);
  ClientToScreen(x, y);
  if (cx < x || cx > x + Width() - 1 || cy < y || cy > y + Height() - 1) {
    SetVisible(false);
    if (OnStandTop) OnStandTop(false);
  }
}

// ---- lifting

void TWPanel::SetTopControl(std::string_view name) {
  FTopControl = name;
  LiftControl(name);
}

void TWPanel::SetTopControls(std::string_view names) {
  FTopControls = names;
  for (std::size_t at = 0;;) {
    const std::size_t comma = names.find(',', at);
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
    if (!ctl || UpStr(ctl->Name()) != upper) continue;
    if (!ctl->Parent()) return;
    for (TControl* up = this; up; up = up->Parent())
      if (up == ctl) return;
    if (ctl->Parent() == Parent()) ctl->BringToFront();
    else ctl->SetParent(Parent());
    return;
  }
}

// ---- children

void TWPanel::RegenSelf() {
  for (int i = 0; i < ControlCount(); ++i)
    if (IWProtocol* c = Proto(Controls(i)); c && c->Publishes(TWOp::RegenSelfC)) c->RegenSelf();
}

// States are kept with a guarded link to each child and given back by
// identity: handlers that run inside may free, add or re-order children.
void TWPanel::DisableSelfContext(bool yD, TControl* x) {
  if (yD) FEnbCntr.clear();
  const TGuarded<TWPanel> self(this);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == x) continue;
    if (yD) {
      FEnbCntr.push_back({c, ChildEnabled(c)});
      SetChildEnabled(c, false);
    } else {
      for (const TEControl& e : FEnbCntr)
        if (e.ctl.get() == c) SetChildEnabled(c, e.enabled);
    }
    if (IWProtocol* p = Proto(c); p && p->Publishes(TWOp::DisableSelfContextSys)) {
      p->DisableSelfContextSys(yD, x);
      if (!self) return;  // freed by a handler that ran inside
    }
  }
  ProcessMessages();
  if (self && !yD) FEnbCntr.clear();
}

// ---- scaling

void TWPanel::Masht(TMashtMode mode) {
  if (!ParentFont()) {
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
      if (!c || !c->Publishes(TWOp::MashtRG)) continue;
      int right = 0, bottom = 0;
      c->MashtRG(mshrgBefor, right, bottom);
      if (!wChild || FZWidth - right < wMargin) wChild = c, wMargin = FZWidth - right;
      if (!hChild || FZHeight - bottom < hMargin) hChild = c, hMargin = FZHeight - bottom;
    }
    if (wChild) {
      wMargin = MashtInt(wMargin, Kw());
      hMargin = MashtInt(hMargin, Kh());
    }
  }
  MashtChildren(mode);
  if (wChild) {
    int right = 0, bottom = 0;
    wChild->MashtRG(mshrgAfter, right, bottom);
    SetWidth(right + wMargin);
    hChild->MashtRG(mshrgAfter, right, bottom);
    SetHeight(bottom + hMargin);
  }
}

// ---- library overrides

void TWPanel::Resize() {
  TPanel::Resize();
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) PostMsg(w->Handle(), WM_WRESIZED);
}

void TWPanel::WndProc(TMessage& m) {
  if (m.Msg >= WM_WEDITFIRST && m.Msg <= WM_WEDITLAST) return;  // a layout editor's commands; none here
  TPanel::WndProc(m);
}

void TWPanel::MouseMove(TShiftState shift, int x, int y) {
  FXMouse = x;
  FYMouse = y;
  TPanel::MouseMove(shift, x, y);
}
