// The toolkit's splitter (TWSplitter): the library's splitter in the control
// protocol, with a minimum size for each side that a drag cannot pass, a hide
// side whose panel the user folds away with the panels' fold tabs (wfold.h),
// and scaling of its place and of both minimum sizes.
//
//   auto* s = TWSplitter::CreateX("SplitV", form, form);   // no row, no popup menu
//   s->LoadProps(kSplitStream, sizeof kSplitStream - 1);    // Left 676, alLeft, rsUpdate
//
// "Left" stands for the left side of a vertical splitter and the upper side of
// a horizontal one, "right" for the right or lower side. The two panels are
// named by LeftPanelName/RightPanelName or found by position at the first
// mouse move over the splitter while it has a hide side; names found by
// position are written back with the settings.
//
// Properties (stream numbers, script registration "TWSPLITTER"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 8 Cursor, 9 Hint, 11 Align, 12 AutoSnap,
// 13 Beveled, 14 Color, 16 MinSize, 17 ParentColor, 18 ResizeStyle,
// 19 Visible, 21 IncludeIn, 22 Techno, 23 LeftMinSize, 24 RightMinSize,
// 25 HideSide, 26 LeftPanelName, 27 RightPanelName.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/extctrls.h"
#include "toolkit/core/wcontrol.h"

class TWPanel;

// Which side a splitter hides when clicked.
enum TSplitHideSide : std::uint8_t { shsNone, shsLeft, shsRight };

// The toolkit's splitter between two aligned controls.
class TWSplitter : public TWControl<TWSplitter, TSplitter> {
 public:
  static constexpr std::string_view kClassName = "TWSplitter";
  explicit TWSplitter(TComponent* owner);
  using TWControl::CreateX;  // name, owner and parent; no row, no popup menu
  static std::span<const TPropDesc<TWSplitter>> Table();

  TWOps PublishedOps() const override;
  // Place from the design values; both minimum sizes from their current
  // values, by the factor of the splitter's axis, at every pass.
  void Masht(TMashtMode mode) override;
  // Sets the two panels once, while neither is known.
  void FindPanels();
  TWPanel* LeftPanel() const { return FLPanel.get(); }
  TWPanel* RightPanel() const { return FRPanel.get(); }

  std::int32_t FLeftMinSize = 0, FRightMinSize = 0;  // 0 or less: none
  TSplitHideSide FHideSide = shsNone;
  std::string FLeftPanelName, FRightPanelName;

  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  bool CanResize(int& newSize) override;

 private:
  TGuarded<TWPanel> FLPanel, FRPanel;
};
