// The caption label (TWLabel): the label an edit, memo, combo box, radio
// group, check box, check-list box, grid, tree view or progress bar puts
// beside itself under its own name followed by "_FLab". The window never
// drives it: its owning control loads, snapshots, compares, writes and
// applies it as its nested object "Comment", fits its width to the caption
// and, while FNoMasht is set, scales it itself.
//
//   FLab = TWLabel::CreateX(Name() + "_FLab", owner, parent);
//   FLab->SetCaption(caption);
//   FLab->FNoMasht = true;
//   // in the owner's table:
//   {.num = 50, .name = "Comment", .code = pcObject, .saved = true,
//    .nested = &TWLabel::Ops, .obj = [](TWEdit& e) -> void* { return e.FLab; }},
//   // after the owner's stream:
//   FLab->FitWidth();
//
// Only ForAnchors, EnabledA and Masht are published; the label is in none of
// the window's lists.
//
// Properties (stream numbers, script registration "TWLABEL"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 Align, 12 Alignment, 13 Anchors, 14 AutoSize, 15 BiDiMode, 16 Caption,
// 17 Color, 19 DragCursor, 20 DragKind, 21 DragMode, 22 Enabled (stream
// only), 24 Font, 25 ParentBiDiMode, 26 ParentColor, 27 ParentFont,
// 28 ParentShowHint, 30 ShowAccelChar, 31 ShowHint, 32 Transparent, 33 Layout,
// 34 Visible (stream only), 35 WordWrap.
#pragma once

#include <span>
#include <string_view>

#include "toolkit/core/wcontrol.h"

// The toolkit's caption label: a class-library label that a window makes in code
// and its settings text can name, move and restyle.
class TWLabel : public TWControl<TWLabel, TLabel> {
 public:
  static constexpr std::string_view kClassName = "TWLabel";
  explicit TWLabel(TComponent* owner) : TWControl(owner, false) {}
  // Name, owner and parent; the caption and hint are not used.
  using TWControl::CreateX;
  static std::span<const TPropDesc<TWLabel>> Table();

  TWOps PublishedOps() const override { return ::Ops({TWOp::ForAnchors, TWOp::EnabledA, TWOp::Masht}); }
  void EnabledA(bool on) override { SetEnabled(on); }
  // Nothing while FNoMasht: the owner scales the label. Otherwise the font
  // fitted to the caption, Left and Top from the design values and the
  // width of the caption; the height stays.
  void Masht(TMashtMode mode) override;
  // The width of the caption in the label's font, which also becomes the
  // design width; the font size becomes the design font size.
  void FitWidth();
  // Places the caption gap pixels before edge, the left edge of the control
  // it names. Fonts scale with the screen's height and places with its
  // width, so on a screen wider in proportion than the design's a caption
  // can outgrow its room: it then starts 2 pixels from its parent's edge
  // (or at its scaled design Left, when that is less), the gap shrinking,
  // down to 4 pixels; only when that is not enough does it take a smaller
  // font, down to the size that fits.
  void EndAt(int edge, int gap);
  // Reading ends at a number the label does not know: its value cannot be skipped.
  void LoadPropsIn(TPropStream& r) { ::LoadPropsIn(Table(), *this, r, TUnknownProp::kStop); }

  // Layout editing moves the label with Ctrl and the left button; otherwise
  // the mouse reaches the library.
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

  bool FNoMasht = false;

  // The label as a nested object ("Comment") of its owner's table.
  static const TNestedOps Ops;

 private:
  bool Editing() const { return FFrm && FFrm->FyEdit; }
  bool FMoving = false;
  int FmX = 0, FmY = 0;
};
