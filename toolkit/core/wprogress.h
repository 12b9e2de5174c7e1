// The toolkit's progress bar (TWProgressBar): the library's progress bar with
// the control protocol and a caption label of its own ("Comment", a TWLabel
// named after the bar with "_FLab"), whose visible and enabled states follow
// the bar's. The window scales the label as a control of its own; the bar
// scales its bounds, anchors or not, and gives its font the design size back
// after a display change.
//
//   auto* b = TWProgressBar::CreateX("BAR", form, form);   // the label too
//   b->LoadProps(kDesign, sizeof kDesign - 1);            // then the label fits its caption
//
// Properties (stream numbers, script registration "TWPROGRESSBAR" with
// "TWLABEL" and "TWFONT"): 2 Tag, 3 AlignWithMargins, 4 Left, 5 Top, 6 Width,
// 7 Height, 8 Cursor, 9 Hint, 11 HelpContext, 13 Align, 14 Anchors,
// 15 BorderWidth, 16 DragCursor, 17 DragKind, 18 DragMode, 19 Enabled,
// 21 Min, 22 Max, 23 Orientation, 24 ParentShowHint, 26 Position, 27 Smooth,
// 28 Step, 29 ShowHint, 30 TabOrder, 31 TabStop, 32 Visible, 33 Comment,
// 34 Font, 36 Techno, 37 IncludeIn; all but Enabled and Visible saved.
#pragma once

#include <span>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wlabel.h"

// The toolkit's progress bar: a class-library progress bar that a window makes
// in code and its settings text can name, move and restyle.
class TWProgressBar : public TWControl<TWProgressBar, TProgressBar> {
 public:
  static constexpr std::string_view kClassName = "TWProgressBar";
  explicit TWProgressBar(TComponent* owner);
  static TWProgressBar* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                std::string_view caption = {}, std::string_view hint = {});
  static std::span<const TPropDesc<TWProgressBar>> Table();

  TWLabel* Comment() const { return FLab.get(); }
  // The bar and its label together.
  void SetVisible(bool v) override;
  void SetEnabled(bool v);

  // ---- protocol
  TWOps PublishedOps() const override;
  // The table's reading; then the design font size, and the label fits its caption.
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;
  void EnabledA(bool on) override { SetEnabled(on); }
  void RegenSelf() override { Invalidate(); }

 private:
  TGuarded<TWLabel> FLab;  // the window owns it
};
