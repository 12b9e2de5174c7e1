// The toolkit's bevel (TWBevel): the library's bevel in the control protocol.
// No window makes one in code and the settings loader does not create one;
// a bevel comes from a class written against the toolkit:
//
//   auto* b = new TWBevel(form);
//   b->SetParent(form);
//   b->LoadProps(kBevelStream, sizeof kBevelStream - 1);
//
// Everything it has is saved: its place and size, visibility and anchors go
// into the snapshot and the settings text.
//
// Properties (stream numbers, script registration "TWBEVEL"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 Align, 12 Anchors, 14 ParentShowHint, 15 Shape, 16 ShowHint, 17 Style,
// 18 Visible.
#pragma once

#include <span>
#include <string_view>

#include "platform/vcl/extctrls.h"
#include "toolkit/core/wcontrol.h"

// The toolkit's bevel: a box, frame or line with streamed properties.
class TWBevel : public TWControl<TWBevel, TBevel> {
 public:
  static constexpr std::string_view kClassName = "TWBevel";
  explicit TWBevel(TComponent* owner);
  static std::span<const TPropDesc<TWBevel>> Table();

  TWOps PublishedOps() const override;
  void MoveInGroup(int x, int y, int x0, int y0) override;

  // Layout editing: Ctrl and the left button move the bevel, or size it from
  // within 16 pixels of its right or bottom edge; otherwise the mouse reaches
  // the library.
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  bool Editing() const { return FFrm && FFrm->FyEdit; }
  bool FMoving = false, FSizingX = false, FSizingY = false;
  int FmX = 0, FmY = 0, FmW = 0, FmH = 0;
};
