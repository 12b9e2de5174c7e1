// The toolkit's push button (TWButton): the library's bit-button with the
// control protocol, a glyph named by a bitmap resource, a link to a key
// command of one of its window's grids, and Esc closing its window.
//
//   auto* b = TWButton::CreateX("BTNEXT", form, panel);   // stands at 0, 0
//   b->LoadProps(kDesign, sizeof kDesign - 1);            // places it, Bitmap "DOWNB_BMP"
//   b->SetGridEvent("GRID.DEL");                          // a press deletes in GRID
//
// Every property is read from design streams; all but Enabled and Visible
// are saved (snapshot, comparison, settings lines, applied settings). A
// window may replace the button's click event, which then no longer runs
// the grid link. The button scales its font by the width factor when it has
// a caption, else by the height factor; a right-anchored button keeps its
// design distance to the window's right edge, scaled.
//
// Properties (stream numbers, script registration "TWBUTTON"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 14 Align, 15 Anchors, 16 BiDiMode, 17 Cancel, 18 Caption,
// 20 Default, 21 DragCursor, 22 DragKind, 23 DragMode, 24 Enabled, 25 Font,
// 26 ModalResult, 27 ParentBiDiMode, 28 ParentFont, 29 ParentShowHint,
// 31 ShowHint, 32 TabOrder, 33 TabStop, 34 Visible, 37 Kind, 38 Layout,
// 39 Margin, 40 NumGlyphs, 41 Style, 42 Spacing, 44 Bitmap, 45 CloseFormType,
// 46 Techno, 47 IncludeIn, 48 GridEvent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/buttons.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wcontrol.h"

// Whether a button closes its form: not at all, with the yes result or with the no result.
enum TCloseFormButton : std::uint8_t { bcfNIL, bcfYES, bcfNOU };

// The toolkit's button: a bitmap button with a caption, glyph and action.
class TWButton : public TWControl<TWButton, TBitBtn> {
 public:
  static constexpr std::string_view kClassName = "TWButton";
  explicit TWButton(TComponent* owner);
  static TWButton* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                           std::string_view caption = {}, std::string_view hint = {});
  static std::span<const TPropDesc<TWButton>> Table();

  // ---- own properties
  const std::string& Bitmap() const { return FBitmap; }
  // Keeps the name and loads the glyph of that name; a glyph found nowhere
  // leaves the present one.
  void SetBitmap(std::string_view name);
  TCloseFormButton CloseFormType() const { return FCloseFormType; }
  void SetCloseFormType(TCloseFormButton t) { FCloseFormType = t; }
  // The key part of the link, upper case, without the grid name.
  const std::string& GridEvent() const { return FEGrid.FGridEvent; }
  // "GRID.KEY" links the window's grid of that name as it is now; a key alone
  // keeps the grid already linked.
  void SetGridEvent(std::string_view text);
  const TEGrid& GridLink() const { return FEGrid; }

  // ---- protocol
  TWOps PublishedOps() const override;
  // The table's reading; then the font size becomes the design font size.
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;
  // Only a button without a closing kind follows the window's group switch.
  void EnabledA(bool on) override;
  void RegenSelf() override { Invalidate(); }

  // The click event's own handler: runs the grid link when it has a grid and a code.
  void DoClick();
  // Esc typed on the button closes its window (after the library's handling).
  void KeyPress(char& ch) override;

 private:
  std::string FBitmap;
  TCloseFormButton FCloseFormType = bcfNIL;
  TEGrid FEGrid;
};
