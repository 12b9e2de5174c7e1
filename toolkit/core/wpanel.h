// The toolkit's panel (TWPanel): the container control. Beside holding other
// controls it draws an etched border on the sides BorderShape names, passes
// refresh, disabling and scaling on to its children, lifts named controls of
// its window beside itself (TopControl, TopControls) and can be a tool panel:
// hidden after loading, shown under its tool object (a grid column header,
// an action label or a picture button) when that is clicked, hidden again by
// its timer or when the mouse leaves it.
//
//   auto* p = TWPanel::CreateX("PnlTop", form, form);   // no caption, no hint
//   p->LoadProps(kPanelStream, sizeof kPanelStream - 1);
//   p->DisableSelfContext(true, grid);   // all children but the grid off...
//   p->DisableSelfContext(false, grid);  // ...and back as they were
//
// The position, size and visibility of a panel are never part of its snapshot
// or settings; Enabled is.
//
// Properties (stream numbers, script registration "TWPANEL"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 Align, 14 Alignment, 15 Anchors, 16 AutoSize,
// 17 BevelEdges, 18 BevelInner, 19 BevelKind, 20 BevelOuter, 21 BevelWidth,
// 22 BiDiMode, 23 BorderWidth, 24 BorderStyle, 25 Caption, 26 Color, 28 Ctl3D,
// 29 UseDockManager, 30 DockSite, 31 DragCursor, 32 DragKind, 33 DragMode,
// 34 Enabled, 35 FullRepaint, 36 Font, 37 Locked, 38 ParentBiDiMode,
// 39 ParentColor, 40 ParentCtl3D, 41 ParentFont, 42 ParentShowHint,
// 44 ShowHint, 45 TabOrder, 46 TabStop, 47 VerticalAlignment, 48 Visible,
// 49 TopControl, 50 TopControls, 51 BorderShape, 52 StandTopControl,
// 53 Section, 54 ColumnGridTools, 55 ActionTools, 56 HideTimerInterval,
// 57 Techno, 58 IncludeIn, 59 TopPanel.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/extctrls.h"
#include "toolkit/core/enbcntr.h"
#include "toolkit/core/wcontrol.h"

// The shape of a panel's own border.
enum TEBorderShape : std::uint8_t { bshFrame, bshTopLine, bshBottomLine, bshLeftLine, bshRightLine };
using TBorderShape = std::uint8_t;  // A set of TEBorderShape bits: bit k for member k.
// A panel came up as a tool panel (true) or went away when the mouse left it (false).
using TOnStandTop = std::function<void(bool)>;

class TTimer;
class TButtonHP;

// The toolkit's panel: a container with a caption, bevels and its own border.
class TWPanel : public TWControl<TWPanel, TPanel> {
 public:
  static constexpr std::string_view kClassName = "TWPanel";
  explicit TWPanel(TComponent* owner);
  // On the window's next row when the owner is the window; the caption and
  // hint are not used.
  static TWPanel* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                          std::string_view caption = {}, std::string_view hint = {});
  static std::span<const TPropDesc<TWPanel>> Table();

  // ---- protocol
  TWOps PublishedOps() const override;
  TWKind WKind() const override { return TWKind::Panel; }
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;
  // Every child that publishes RegenSelfC refreshes.
  void RegenSelf() override;
  void DisableSelfContextSys(bool yD, TControl* x) override { DisableSelfContext(yD, x); }
  TCanvas* UseCanvas() { return &Canvas(); }
  void MoveInGroup(int x, int y0, int x0, int y) override;

  // Disables every child but x (yD), remembering each one's state, or gives
  // them their states back; nested containers do the same with their own
  // children. Pending messages run before it returns.
  void DisableSelfContext(bool yD, TControl* x);

  // ---- tool panels
  // Shows the panel under r of its tool object (r in the tool object's client
  // coordinates), on top of its siblings; nothing without a tool object.
  void ShowToolPanel(const TRect& r);
  TControl* ToolObj() const { return FToolObj.get(); }
  TTimer* HideTimer() const { return FHideTimer; }
  TOnStandTop OnStandTop;

  // ---- fold tabs (wfold.h): the splitter beside the panel asks for them at
  // the mouse's y (vertical splitter) or x (horizontal one); atRight and
  // atBottom tell on which edge of the panel the splitter lies.
  void ShowHideTabAtY(int y, bool atRight);
  void ShowRestoreTabAtY(int y, bool atRight, TWPanel* neighbour);
  void ShowHideTabAtX(int x, bool atBottom);
  void ShowRestoreTabAtX(int x, bool atBottom, TWPanel* neighbour);
  TButtonHP* ButtonHP() const { return FButtonHP; }
  TButtonHP* ButtonRP() const { return FButtonRP; }

  // ---- properties of the panel's own
  TBorderShape BorderShape() const { return FBorderShape; }
  void SetBorderShape(TBorderShape s);
  const std::string& TopControl() const { return FTopControl; }
  void SetTopControl(std::string_view name);
  const std::string& TopControls() const { return FTopControls; }
  void SetTopControls(std::string_view names);
  const std::string& StandTopControl() const { return FStandTopControl; }
  void SetStandTopControl(std::string_view name);
  const std::string& ColumnGridTools() const { return FColumnGridTools; }
  void SetColumnGridTools(std::string_view text);
  const std::string& ActionTools() const { return FActionTools; }
  void SetActionTools(std::string_view name);
  std::string FSection;
  std::int32_t FHideTimerInterval = 2000;
  bool FTopPanel = false;
  std::int32_t FXMouse = 0, FYMouse = 0;

  // ---- library overrides
  void Paint() override;
  // The caption keeps clear of the etched lines of the border shape.
  TRect CaptionArea() const override;
  void Resize() override;
  void WndProc(TMessage& m) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  // The sides on which the border shape draws its etched line (BF_ flags).
  unsigned EtchedSides() const;
  void LiftControl(std::string_view name);
  TControl* StandTopSearch(const TWinControl& in) const;
  void HideTimerTick();
  void MouseEntered();
  void MouseLeft();
  TButtonHP* TabFor(TButtonHP*& tab, bool vertical);

  TBorderShape FBorderShape = 1u << bshFrame;
  std::string FTopControl, FTopControls, FStandTopControl, FColumnGridTools, FActionTools;
  TGuarded<TControl> FToolObj;
  bool FHideOnLeave = false;
  TTimer* FHideTimer = nullptr;
  std::vector<TEControl> FEnbCntr;
  TButtonHP* FButtonHP = nullptr;  // owned, as children of the panel
  TButtonHP* FButtonRP = nullptr;
};
