// Panels, bevels, images and radio groups: the object model and drawing.
#include "platform/vcl/extctrls.h"

#include <algorithm>

namespace {

// The colours of a raised (highlight over shadow) or lowered bevel.
void BevelColors(bool raised, TColor& top, TColor& bottom) {
  top = raised ? clBtnHighlight : clBtnShadow;
  bottom = raised ? clBtnShadow : clBtnHighlight;
}

}  // namespace

// ---- panel

TPanel::TPanel(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvRaised);
  SetBounds(0, 0, 185, 41);
}

void TPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TPanel::SetVerticalAlignment(TVerticalAlignment a) {
  verticalAlignment_ = a;
  Invalidate();
}

void TPanel::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  // The frame takes a pixel from each side in AdjustClientRect, so aligned children must be laid
  // out again; the alignment setters move only the caption and just repaint.
  AlignControls(nullptr);
  Invalidate();
}

void TPanel::AdjustClientRect(TRect& r) const {
  TWinControl::AdjustClientRect(r);
  // BorderWidth is absent here because the base call has already taken it off. With both bevels 2
  // wide, a border of 3 and no frame, d is 4 and children start at 7.
  const int d = (BevelOuter() != bvNone ? BevelWidth() : 0) + (BevelInner() != bvNone ? BevelWidth() : 0) +
                (borderStyle_ == bsNone ? 0 : 1);
  r.Left += d;
  r.Top += d;
  r.Right -= d;
  r.Bottom -= d;
}

TRect TPanel::CaptionArea() const {
  // These are the widths of the rings Paint draws, so a change to either must be made in both.
  const int d = (borderStyle_ != bsNone ? 1 : 0) + (BevelOuter() != bvNone ? BevelWidth() : 0) + BorderWidth() +
                (BevelInner() != bvNone ? BevelWidth() : 0);
  return {d, d, Width() - d, Height() - d};
}

TRect TPanel::CaptionBox() {
  const TRect r = CaptionArea();
  const int w = Canvas().TextWidth(Caption()), h = Canvas().TextHeight(Caption());
  // Text wider than the area is not shortened. Centred, it overhangs both sides equally; an area
  // from 1 to 184 with 50 pixels of text gives x = 67.
  const int x = alignment_ == taLeftJustify ? r.Left : alignment_ == taRightJustify ? r.Right - w : (r.Left + r.Right - w) / 2;
  const int y = verticalAlignment_ == taAlignTop      ? r.Top
                : verticalAlignment_ == taAlignBottom ? r.Bottom - h
                                                      : (r.Top + r.Bottom - h) / 2;
  return {x, y, x + w, y + h};
}

void TPanel::Paint() {
  TCanvas& cv = Canvas();
  TRect r{0, 0, Width(), Height()};
  TColor top, bottom;
  // Each Frame3D call draws a ring and shrinks r to what is left inside it, so the order of calls
  // sets the nesting, and the final fill covers only the middle.
  if (borderStyle_ != bsNone) cv.Frame3D(r, clWindowFrame, clWindowFrame, 1);
  if (BevelOuter() != bvNone) {
    BevelColors(BevelOuter() == bvRaised, top, bottom);
    cv.Frame3D(r, top, bottom, BevelWidth());
  }
  cv.Frame3D(r, ShownColor(), ShownColor(), BorderWidth());
  if (BevelInner() != bvNone) {
    BevelColors(BevelInner() == bvRaised, top, bottom);
    cv.Frame3D(r, top, bottom, BevelWidth());
  }
  cv.Brush.Color = ShownColor();
  cv.FillRect(r);
  if (!Caption().empty()) {
    // A clear brush keeps the text from painting its own background; solid is put back for
    // whatever is drawn next.
    cv.Brush.Style = bsClear;
    cv.Font.SetColor(Enabled() ? Font().Color() : clGrayText);
    const TRect box = CaptionBox();
    cv.TextRect(CaptionArea(), box.Left, box.Top, Caption());
    cv.Brush.Style = bsSolid;
  }
  TWinControl::Paint();
}

// ---- bevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {
  SetParentColor(true);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape s) {
  shape_ = s;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
  style_ = s;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas& cv = Canvas();
  TColor c1, c2;
  BevelColors(style_ == bsRaised, c1, c2);
  const int w = Width(), h = Height();
  auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
    cv.Pen.Color = c;
    cv.MoveTo(x1, y1);
    cv.LineTo(x2, y2);
  };
  // Top and left in the first colour, bottom and right (corners included) in the second.
  auto box = [&](TColor a, TColor b, int l, int t, int r, int btm) {
    line(a, l, btm, l, t);
    line(a, l, t, r, t);
    line(b, r, t, r, btm);
    // LineTo leaves out its end point, so each stroke stops one short of a corner and the next one
    // starts on it. Going to l - 1 makes the last stroke cover the bottom-left corner.
    line(b, r, btm, l - 1, btm);
  };
  switch (shape_) {
    case bsBox: box(c1, c2, 0, 0, w - 1, h - 1); break;
    case bsFrame:
      // Two one-colour boxes, shifted by a pixel, give an etched groove or ridge. The c1 box goes
      // second and so wins where the two cross.
      box(c2, c2, 1, 1, w - 1, h - 1);
      box(c1, c1, 0, 0, w - 2, h - 2);
      break;
    case bsTopLine: line(c1, 0, 0, w, 0); line(c2, 0, 1, w, 1); break;
    case bsBottomLine: line(c1, 0, h - 2, w, h - 2); line(c2, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(c1, 0, 0, 0, h); line(c2, 1, 0, 1, h); break;
    case bsRightLine: line(c1, w - 2, 0, w - 2, h); line(c2, w - 1, 0, w - 1, h); break;
    case bsSpacer: break;
  }
  TGraphicControl::Paint();
}

// ---- image

TImage::TImage(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {
  SetParentColor(true);
  SetBounds(0, 0, 105, 105);
  // Picture() hands out the bitmap itself, so this callback is how the control learns of loading
  // or drawing done through that reference.
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
  // An empty picture leaves the bounds alone, so the control does not collapse to nothing.
  if (autoSize_ && !picture_.Empty()) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  Invalidate();
}

void TImage::SetCenter(bool v) {
  center_ = v;
  Invalidate();
}

void TImage::SetStretch(bool v) {
  stretch_ = v;
  Invalidate();
}

void TImage::SetProportional(bool v) {
  proportional_ = v;
  Invalidate();
}

void TImage::SetTransparent(bool v) {
  // The picture holds the only copy of this flag, and Transparent() reads it back from there.
  picture_.Transparent = v;
  Invalidate();
}

void TImage::SetAutoSize(bool v) {
  autoSize_ = v;
  PictureChanged();
}

TRect TImage::DestRect() const {
  int w = picture_.Width(), h = picture_.Height();
  const int cw = Width(), ch = Height();
  // The zero checks also guard the divisions below. Without Stretch, Proportional scales only a
  // picture that exceeds the control in some direction.
  if (w > 0 && h > 0 && (stretch_ || (proportional_ && (w > cw || h > ch)))) {
    if (proportional_) {
      // The larger scale that still fits, by integer arithmetic.
      if (static_cast<long long>(cw) * h > static_cast<long long>(ch) * w) {
        w = static_cast<int>(static_cast<long long>(w) * ch / h);
        h = ch;
      } else {
        h = static_cast<int>(static_cast<long long>(h) * cw / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  // The offset turns negative when the picture is larger than the control, which then shows its
  // middle part.
  const int x = center_ ? (cw - w) / 2 : 0;
  const int y = center_ ? (ch - h) / 2 : 0;
  return {x, y, x + w, y + h};
}

void TImage::Paint() {
  const TRect r = DestRect();
  if (r.Right - r.Left == picture_.Width() && r.Bottom - r.Top == picture_.Height())
    Canvas().Draw(r.Left, r.Top, picture_);
  else
    Canvas().StretchDraw(r, picture_);
  TGraphicControl::Paint();
}

// ---- radio group

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetTabStop(true);
  SetBounds(0, 0, 185, 105);
}

void TRadioGroup::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // Set directly, so losing the choice raises no click. An index still in range is kept, even
  // though it may now name a different text.
  if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
  Invalidate();
}

void TRadioGroup::AddItem(std::string_view text) {
  items_.emplace_back(text);
  Invalidate();
}

void TRadioGroup::SetItemIndex(int i) {
  // Out-of-range values are pulled in rather than refused: with four items 9 becomes 3 and -5
  // becomes -1, and an empty group allows only -1. CanModify is not asked here; the mouse and key
  // handlers ask it first.
  i = std::clamp(i, -1, static_cast<int>(items_.size()) - 1);
  if (i == itemIndex_) return;
  // Stored before Click, so a handler already reads the new index.
  itemIndex_ = i;
  Invalidate();
  if (!ClicksDisabled) Click();
}

void TRadioGroup::SetColumns(int n) {
  // The lower limit of 1 keeps ItemRect from dividing by zero.
  columns_ = std::clamp(n, 1, 16);
  Invalidate();
}

// The old library's arrangement: items down each column, the columns side
// by side, below the caption's line.
TRect TRadioGroup::ItemRect(int i) {
  const int n = static_cast<int>(items_.size());
  if (i < 0 || i >= n) return {};
  // Rounded up, so 5 items in 2 columns make 3 rows. The range check above ensures at least one
  // item, hence perCol is never zero.
  const int perCol = (n + columns_ - 1) / columns_;
  const int textH = Canvas().TextHeight("W");
  const int bw = (Width() - 10) / columns_;
  const int room = Height() - textH - 5;
  const int bh = room / perCol;
  // Half of the pixels lost in dividing the height go above the first row. With room 87 and 4
  // rows, each row is 21 high, 3 pixels remain and 1 is added to the margin.
  const int topMargin = textH + 1 + (room % perCol) / 2;
  const int l = (i / perCol) * bw + 8, t = (i % perCol) * bh + topMargin;
  return {l, t, l + bw, t + bh};
}

void TRadioGroup::UserClick(int x, int y) {
  SetFocus();
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const TRect r = ItemRect(i);
    // The right and bottom edges are excluded, so a point on the border of two cells belongs to
    // just one.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
      if (i != itemIndex_ && CanModify()) SetItemIndex(i);
      return;
    }
  }
}

void TRadioGroup::KeyDefault(std::uint16_t vk, TShiftState) {
  const int n = static_cast<int>(items_.size());
  int to = itemIndex_;
  // Keys step through the items in list order, whatever the columns, and stop at the ends. From no
  // choice, either direction proposes item 0; in an empty group SetItemIndex turns that back into
  // -1.
  if (vk == VK_UP || vk == VK_LEFT) to = std::max(0, itemIndex_ - 1);
  else if (vk == VK_DOWN || vk == VK_RIGHT) to = std::min(n - 1, itemIndex_ + 1);
  if (to != itemIndex_ && to >= 0 && CanModify()) SetItemIndex(to);
}

void TRadioGroup::Paint() {
  TCanvas& cv = Canvas();
  const int textH = cv.TextHeight("W");
  // The frame's top edge runs through the middle of the caption line, and the caption is then
  // drawn over it on the group's own colour.
  TRect frame{0, textH / 2, Width(), Height()};
  cv.DrawEdge(frame, EDGE_ETCHED, BF_RECT);
  cv.Font.SetColor(Enabled() ? Font().Color() : clGrayText);
  if (!Caption().empty()) {
    cv.Brush.Color = ShownColor();
    cv.TextOut(8, 0, Caption());
  }
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const TRect r = ItemRect(i);
    const int cy = (r.Top + r.Bottom - kRadioSize) / 2;
    cv.Pen.Color = clBtnShadow;
    cv.Brush.Color = Enabled() ? clWindow : clBtnFace;
    cv.Brush.Style = bsSolid;
    cv.Ellipse(r.Left, cy, r.Left + kRadioSize, cy + kRadioSize);
    if (i == itemIndex_) {
      cv.Pen.Color = cv.Brush.Color = Enabled() ? clWindowText : clGrayText;
      // Inset by 4 on each side, the dot is 5 pixels across in the 13-pixel circle.
      cv.Ellipse(r.Left + 4, cy + 4, r.Left + kRadioSize - 4, cy + kRadioSize - 4);
    }
    cv.Brush.Style = bsClear;
    const int tx = r.Left + kRadioSize + 4;
    cv.TextRect({tx, r.Top, r.Right, r.Bottom}, tx, (r.Top + r.Bottom - textH) / 2, items_[i]);
  }
  // The caption is painted without choosing a brush style, so the next Paint needs to find it
  // solid.
  cv.Brush.Style = bsSolid;
  TWinControl::Paint();
}

// ---- splitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
  SetParentColor(true);
}

void TSplitter::Paint() {
  TCanvas& cv = Canvas();
  TRect r{0, 0, Width(), Height()};
  cv.Brush.Color = ShownColor();
  cv.Brush.Style = bsSolid;
  cv.FillRect(r);
  if (Beveled) cv.DrawEdge(r, EDGE_RAISED, Align() == alLeft || Align() == alRight ? BF_LEFT | BF_RIGHT : BF_TOP | BF_BOTTOM);
  TGraphicControl::Paint();
}

TControl* TSplitter::ResizeControl() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  // Probes a single point just outside the splitter's top-left corner, or past its far edge for
  // alRight and alBottom. An alLeft splitter at x 100 looks at x 99. Disabled controls are passed
  // over as well as hidden ones.
  int x = Left(), y = Top();
  switch (Align()) {
    case alLeft: --x; break;
    case alRight: x += Width(); break;
    case alTop: --y; break;
    case alBottom: y += Height(); break;
    default: return nullptr;
  }
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    if (x >= c->Left() && x < c->Left() + c->Width() && y >= c->Top() && y < c->Top() + c->Height()) return c;
  }
  return nullptr;
}

bool TSplitter::CanResize(int& newSize) {
  bool accept = true;
  if (OnCanResize) OnCanResize(this, newSize, accept);
  return accept;
}

void TSplitter::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(b, shift, x, y);
  if (b != mbLeft) return;
  // A non-null control_ marks a drag in progress; MouseMove and MouseUp do nothing without it. It
  // also implies a parent, which the code below relies on.
  control_ = ResizeControl();
  if (!control_) return;
  downX_ = x;
  downY_ = y;
  const bool across = Align() == alLeft || Align() == alRight;
  // Room for the resized control: the parent's extent less its other controls aligned on that axis.
  maxSize_ = (across ? Parent()->ClientWidth() : Parent()->ClientHeight()) - MinSize;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (!c->Visible()) continue;
    if (across && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
    if (!across && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
  }
  maxSize_ += across ? control_->Width() : control_->Height();
  // Starting from the present size means a release without any move leaves it unchanged.
  newSize_ = across ? control_->Width() : control_->Height();
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!control_) return;
  int size = 0;
  switch (Align()) {
    // Adds the distance from the grab point to the current size: width 100, pressed at 1, now at
    // 21, gives 120. For right and bottom the sign flips, as moving toward the control shrinks it.
    case alLeft: size = control_->Width() + x - downX_; break;
    case alRight: size = control_->Width() - (x - downX_); break;
    case alTop: size = control_->Height() + y - downY_; break;
    case alBottom: size = control_->Height() - (y - downY_); break;
    default: return;
  }
  // std::clamp requires its upper bound not to be below the lower one, which a cramped parent
  // would otherwise break.
  size = std::clamp(size, MinSize, std::max(MinSize, maxSize_));
  // A refusal leaves newSize_ at the last accepted size, which is what a release then applies.
  if (!CanResize(size)) return;
  // Snapping follows CanResize, so a handler is offered MinSize and not 0.
  if (size <= MinSize && AutoSnap) size = 0;
  newSize_ = size;
  if (ResizeStyle == rsUpdate) ApplySize();
}

void TSplitter::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(b, shift, x, y);
  if (!control_) return;
  if (ResizeStyle != rsUpdate) ApplySize();
  // Cleared only after ApplySize, which works on control_.
  control_ = nullptr;
}

// The resized control takes the new size; one aligned right or bottom keeps
// its far edge.
void TSplitter::ApplySize() {
  TControl* c = control_;
  const int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
  switch (Align()) {
    case alLeft: c->SetBounds(l, t, newSize_, h); break;
    case alTop: c->SetBounds(l, t, w, newSize_); break;
    // With left 300, width 100 and a new size of 120, left becomes 280 and the right edge stays at
    // 400.
    case alRight: c->SetBounds(l + w - newSize_, t, newSize_, h); break;
    case alBottom: c->SetBounds(l, t + h - newSize_, w, newSize_); break;
    default: return;
  }
  // Raised for each accepted move with rsUpdate, otherwise once at the release.
  if (OnMoved) OnMoved(this);
}
