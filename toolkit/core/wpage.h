// The toolkit's page control and its pages (TWPageControl, TWTabSheet): the
// library's page control with the control protocol, and pages that keep the
// grids on them quiet while hidden and give the focus to a named control
// whenever they come into view.
//
//   auto* pc = TWPageControl::CreateX("PAGES", form, form);
//   auto* p1 = TWTabSheet::CreateX("PAGE1", form, pc);
//   p1->LoadProps(kPage1, sizeof kPage1 - 1);   // Caption
//   pc->LoadProps(kPages, sizeof kPages - 1);   // place, anchors; quiets hidden pages
//
// A page that stops being the active page switches its grids' refreshes off
// (also grids inside panels of the page) before the selection moves; the page
// that becomes active switches them on after it moved. A change made by code
// goes through SetActivePage for the same steps. The page control draws its
// tab captions centred in their tabs while OwnerDraw (on unless a stream
// turns it off), and Esc typed on it closes the window. A page is no control
// of the window's list of all controls and has no bounds of its own: the page
// control scales its pages.
//
// Page control properties (stream numbers, script registration
// "TWPAGECONTROL"), all saved: 2 Tag, 3 AlignWithMargins, 4 Left, 5 Top,
// 6 Width, 7 Height, 8 Cursor, 9 Hint, 11 HelpContext, 14 Align, 15 Anchors,
// 16 BiDiMode, 18 DockSite, 19 DragCursor, 20 DragKind, 21 DragMode,
// 22 Enabled, 23 Font, 24 HotTrack, 26 MultiLine, 27 OwnerDraw,
// 28 ParentBiDiMode, 29 ParentFont, 30 ParentShowHint, 32 RaggedRight,
// 33 ScrollOpposite, 34 ShowHint, 35 Style, 37 TabOrder, 38 TabPosition,
// 39 TabStop, 41 Visible, 42 IncludeIn, 43 Techno. Page properties
// ("TWTABSHEET"), all saved: 2 Tag, 3 AlignWithMargins, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 BorderWidth, 14 Caption, 15 DragMode, 16 Enabled,
// 17 Font, 18 Highlighted, 19 PageIndex, 20 ParentFont, 21 ParentShowHint,
// 23 ShowHint, 24 TabVisible, 27 StandTopControl.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/comctrls.h"
#include "toolkit/core/wcontrol.h"

// The toolkit's page of a page control.
class TWTabSheet : public TWControl<TWTabSheet, TTabSheet> {
 public:
  static constexpr std::string_view kClassName = "TWTabSheet";
  // The only way to make a page: it joins the window's ordered list, not its
  // list of all controls.
  static TWTabSheet* CreateX(std::string_view name, TComponent* owner, TPageControl* pages);
  static std::span<const TPropDesc<TWTabSheet>> Table();

  const std::string& StandTopControl() const { return FStandTopControl; }
  // Kept in upper case; only a control whose name is written so matches.
  void SetStandTopControl(std::string_view name);
  // The page becomes (true) or stops being (false) the active page: its grids
  // follow, then OnStandTop.
  void StandTop(bool active);
  // Asks the window to focus the control StandTopControl names, when it is windowed.
  void FocusStandTop();
  std::function<void(bool)> OnStandTop;
  TCanvas* UseCanvas() { return &Canvas(); }

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  // Called by the page control only: the design font size after a display
  // change, and the page's controls.
  void Masht(TMashtMode mode) override;
  void ShowingChanged(bool showing) override;
  // Windowed controls on the page re-apply their anchoring (1060).
  void Resize() override;

 private:
  explicit TWTabSheet(TComponent* owner);
  std::string FStandTopControl;
};

// The toolkit's page control: tabbed pages.
class TWPageControl : public TWControl<TWPageControl, TPageControl> {
 public:
  static constexpr std::string_view kClassName = "TWPageControl";
  explicit TWPageControl(TComponent* owner);
  static TWPageControl* CreateX(std::string_view name, TComponent* owner, TWinControl* parent);
  static std::span<const TPropDesc<TWPageControl>> Table();

  TWTabSheet* Sheet(int i) const { return dynamic_cast<TWTabSheet*>(Pages(i)); }
  // Makes page active with the leave and enter steps.
  void SetActivePage(TTabSheet* page);

  // ---- protocol
  TWOps PublishedOps() const override;
  // The table's reading; then the design font size, and every page takes the
  // state that matches the active page.
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;
  void KeyPress(char& ch) override;
  void DrawTab(int pageIndex, const TRect& r, bool active) override;

 private:
  void StandTopActive(bool active);
};
