// Panels, bevels, images and radio groups: controls the library draws.
//
//   auto* p = new TPanel(form); p->SetParent(form); p->SetAlign(alTop);
//   p->SetCaption("Итого"_w);              // centred, on a raised bevel
//   auto* img = new TImage(form); img->SetParent(p);
//   img->Picture().LoadFromFile("logo.bmp"); // AutoSize: the picture's size
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"

inline constexpr int kRadioSize = 13;  // the side of a radio button's circle

// Vertical placement of a panel's caption.
enum TVerticalAlignment : std::uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };

// A container with a caption and two bevels (outer raised, inner none by
// default) of BevelWidth each; the bevels and the border width keep the
// children inside them. bsSingle adds a one-pixel frame.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment a);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  // Stored only.
  bool FullRepaint = true, Locked = false;

  void Paint() override;
  void AdjustClientRect(TRect& r) const override;
  // Where the caption may show: inside the border and bevels the panel draws.
  virtual TRect CaptionArea() const;
  // Where the caption's text lands by its alignments (in that area when it fits).
  TRect CaptionBox();

 private:
  TAlignment alignment_ = taCenter;
  TVerticalAlignment verticalAlignment_ = taVerticalCenter;
  TBorderStyle borderStyle_ = bsNone;
};

// The shape of a bevel control: box, frame or one line.
enum TBevelShape : std::uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };  // Whether a bevel looks lowered or raised.

// A box, frame or line in the 3-D colours, over its parent's colour.
class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape s);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle s);
  void Paint() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// Shows its picture: at the top left, centred (Center), scaled to fill it
// (Stretch), keeping the picture's proportions (Proportional: only ever
// shrinking unless Stretch), and without the picture's transparent colour
// (Transparent). Drawing on Picture().Canvas() shows at once; with AutoSize
// the control takes the picture's size.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  TBitmap& Picture() { return picture_; }
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool v);
  bool Transparent() const { return picture_.Transparent; }
  void SetTransparent(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool IncrementalDisplay = false;  // stored only
  // Where the picture is drawn in the control.
  TRect DestRect() const;
  void Paint() override;

 private:
  void PictureChanged();
  TBitmap picture_;
  bool center_ = false, stretch_ = false, proportional_ = false, autoSize_ = false;
};

// A framed group of radio buttons, one per item, in Columns columns; drawn
// by the library. ItemIndex set by code or by the user raises the click;
// the user may change it only while CanModify answers true.
class TRadioGroup : public TWinControl {
 public:
  explicit TRadioGroup(TComponent* owner);
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);  // none chosen when ItemIndex falls out
  void AddItem(std::string_view text);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  int Columns() const { return columns_; }
  void SetColumns(int n);
  // While set, changes of ItemIndex raise no click.
  bool ClicksDisabled = false;
  // Asked before the user's choice changes the item.
  virtual bool CanModify() { return true; }
  // The rectangle of item i's button and text.
  TRect ItemRect(int i);

  void Paint() override;
  void UserClick(int x, int y) override;
  void KeyDefault(std::uint16_t vk, TShiftState shift) override;

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1, columns_ = 1;
};

// How a splitter shows a resize while it is dragged.
enum TResizeStyle : std::uint8_t { rsNone, rsLine, rsUpdate, rsPattern };

// A bar between two aligned controls that the user drags to resize the one on
// its aligned side (left of an alLeft splitter, right of an alRight one, and
// so on). Each move asks CanResize with the proposed size; with rsUpdate an
// allowed size applies at once, with the other styles at the release. A size
// at or below MinSize is MinSize, or 0 with AutoSnap.
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* owner);
  int MinSize = 30;
  bool AutoSnap = true;
  bool Beveled = false;
  TResizeStyle ResizeStyle = rsPattern;
  // May change the proposed size, or refuse the move (false); raised by CanResize.
  std::function<void(TSplitter*, int& newSize, bool& accept)> OnCanResize;
  std::function<void(TSplitter*)> OnMoved;
  // The control a drag resizes now: the visible neighbour that touches the
  // splitter on its aligned side; null when none.
  TControl* ResizeControl() const;

  void Paint() override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  virtual bool CanResize(int& newSize);

 private:
  void ApplySize();
  TControl* control_ = nullptr;  // only during a drag
  int downX_ = 0, downY_ = 0, maxSize_ = 0, newSize_ = 0;
};
