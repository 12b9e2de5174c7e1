// The action label (TWAction) and the link of a minimized window (TActMF).
//
// An action label is a clickable text with the hand cursor and an optional
// hover colour. Its click shows its tool panel (a panel whose ActionTools
// names the label) under it, then sends its GridEvent key command to a grid
// of the window, as if that key had been pressed in the grid:
//
//   auto* a = TWAction::CreateX("ActDel", form, panel);
//   a->SetCaption("Удалить"_w);
//   a->SetGridEvent("GRID1.DEL");      // reads back as "DEL"
//
// Its mouse-down, -up and -move events are not raised (its click is); the
// layout editor gets the mouse instead.
//
// A link (TActMF) is what a window leaves in a panel of its owner window when
// it is minimized into it (TWForm::ShowMinimizedPanel): its caption in a raised
// frame, at first in the middle of the panel. A click (a release without a
// drag, of any button) shows the window again; a drag moves the link and its
// frame about the panel. The owner window lists its links in creation order;
// a link leaves that list, and clears its window's link, when it goes, which
// is at the latest with the panel that holds it.
//
// Properties (stream numbers, script registration "TWACTION"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 Align, 12 Alignment, 13 Anchors, 14 AutoSize, 15 BiDiMode, 16 Caption,
// 17 Color, 19 DragCursor, 20 DragKind, 21 DragMode, 22 Enabled, 24 Font,
// 25 ParentBiDiMode, 26 ParentColor, 27 ParentFont, 28 ParentShowHint,
// 30 ShowAccelChar, 31 ShowHint, 32 Transparent, 33 Layout, 34 Visible,
// 35 WordWrap, 37 MouseEnterColor, 38 GridEvent, 39 IncludeIn, 40 Techno.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/extctrls.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wcontrol.h"

// A caption label that runs an action when clicked.
class TWAction : public TWControl<TWAction, TLabel> {
 public:
  static constexpr std::string_view kClassName = "TWAction";
  explicit TWAction(TComponent* owner);
  // Name, owner and parent only: no caption, hint or row of the window.
  using TWControl::CreateX;
  static std::span<const TPropDesc<TWAction>> Table();

  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void EnabledA(bool on) override { SetEnabled(on); }
  void MoveInGroup(int x, int y0, int x0, int y) override;
  // The width follows the caption; a label anchored right keeps its design
  // distance to the window's right edge, scaled.
  void Masht(TMashtMode mode) override;
  void SetToolPanel(TWPanel* panel) override { FToolPanel = panel; }
  TWPanel* ToolPanel() const { return FToolPanel.get(); }

  // "GRID.KEY": the grid of the window by that name and the key's code; a key
  // alone keeps the grid. Reads back the key text, in upper case.
  void SetGridEvent(std::string_view text);
  const std::string& GridEvent() const { return FEGrid.FGridEvent; }
  std::uint32_t GridCode() const { return FEGrid.FGridCode; }
  TControl* GridObj() const { return FGrid.get(); }
  void SetMouseEnterColor(TColor c);
  TColor MouseEnterColor() const { return FMouseEnterColor; }

  // The mouse came over the label or left it: the hover colour.
  virtual void HoverEnter();
  virtual void HoverLeave();
  // Shows the tool panel, then runs the grid's key command.
  void ActionClick();

  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  bool Editing() const { return FFrm && FFrm->FyEdit; }

 private:
  TColor FMouseEnterColor = 0;
  bool Fclx = false;
  TColor FCms = clWindowText;
  TEGrid FEGrid;
  TGuarded<TControl> FGrid;
  TGuarded<TWPanel> FToolPanel;
  bool FMoving = false, FSizing = false;
  int FmX = 0, FmY = 0, FmW = 0;
};

// The link of window f in the panel of its owner window; null when f's owner
// is no toolkit window. Panels install it as the windows' link maker.
TWFormLink* MakeFormLink(TWForm& f, TWinControl& panel);

// A minimized window's link in a panel of its owner window.
class TActMF : public TWAction, public TWFormLink {
 public:
  // The link of window f in panel p of f's owner window fp.
  static TActMF* CreateX(TWForm& f, TWForm& fp, TWinControl& p);
  ~TActMF() override;

  // A link is made while the window runs and has no name: it takes no part in
  // the window's snapshots, settings or scaling.
  TWOps PublishedOps() const override { return ::Ops({TWOp::ForAnchors, TWOp::EnabledA}); }
  TWForm* LinkedForm() const override { return FCtrlForm.get(); }
  // The text, and the frame's width after it.
  void SetLinkCaption(std::string_view caption) override;
  TBevel* Frame() const { return FBevel; }

  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  explicit TActMF(TWForm& fp) : TWAction(&fp) {}
  TBevel* FBevel = nullptr;  // owned by the link
  TGuarded<TWForm> FCtrlForm, FOwnerForm;
  bool FPressed = false, FDragged = false;
  int FDownX = 0, FDownY = 0;
};
