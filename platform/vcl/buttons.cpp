// The plain button and the bit-button: clicks, dialog keys and drawing.
#include "platform/vcl/buttons.h"

#include <algorithm>

// Implements the push buttons: dialog keys and the space bar end in Click, while Paint draws the
// frame and face and leaves the inside to the virtual PaintContent. TBitBtn overrides that step to
// lay out a glyph and the caption as one block. Its setters store a value, some limited to a
// range, and ask for a repaint; the layout is worked out anew at each paint.
TButton::TButton(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

// The form gets the result before the inherited Click raises OnClick, so a handler can still
// replace it.
void TButton::Click() {
  if (auto* form = dynamic_cast<TForm*>(TopParent())) {
    if (ModalResult != mrNone) form->SetModalResult(ModalResult);
  }
  TWinControl::Click();
}

// A focused button takes the role from the default one. With the focus in an edit field the
// default button is active; once another button has the focus, only that one is.
bool TButton::Active() const {
  auto* form = dynamic_cast<TForm*>(const_cast<TButton*>(this)->TopParent());
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  return active == this || (Default && !dynamic_cast<TButton*>(active));
}

// Returns whether the key was used. Return follows Active, while Escape depends on Cancel alone,
// wherever the focus is.
bool TButton::DialogKey(std::uint16_t vk) {
  if (!Visible() || !Enabled()) return false;
  if ((vk == VK_RETURN && Active()) || (vk == VK_ESCAPE && Cancel)) {
    Click();
    return true;
  }
  return false;
}

void TButton::KeyDefault(std::uint16_t vk, TShiftState) {
  if (vk == VK_SPACE) Click();
}

void TButton::Paint() {
  TCanvas& cv = Canvas();
  TRect r{0, 0, Width(), Height()};
  if (Active()) cv.Frame3D(r, clWindowFrame, clWindowFrame, 1);
  // BF_ADJUST shrinks r to the inside of the edge, so the fill and the content below stay off the
  // border.
  cv.DrawEdge(r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  cv.Brush.Color = ShownColor();
  cv.FillRect(r);
  cv.Font.SetColor(Enabled() ? Font().Color() : clGrayText);
  PaintContent(r);
  if (Focused()) {  // the dotted focus frame
    cv.Pen.Style = psDot;
    cv.Pen.Color = clWindowText;
    // A clear brush keeps the focus rectangle from painting over the content already drawn.
    cv.Brush.Style = bsClear;
    cv.Rectangle(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    cv.Pen.Style = psSolid;
  }
  cv.Brush.Style = bsSolid;
  TWinControl::Paint();
}

void TButton::PaintContent(const TRect& r) {
  TCanvas& cv = Canvas();
  cv.Brush.Style = bsClear;
  const std::string& s = Caption();
  // Centres the caption: with r from 2 to 73 and a text 31 wide, it starts at (2 + 73 - 31) / 2 =
  // 22.
  cv.TextRect(r, (r.Left + r.Right - cv.TextWidth(s)) / 2, (r.Top + r.Bottom - cv.TextHeight(s)) / 2, s);
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {
  glyph_.OnChange = [this] { Invalidate(); };
}

void TBitBtn::SetLayout(TButtonLayout l) {
  layout_ = l;
  Invalidate();
}

void TBitBtn::SetMargin(int m) {
  margin_ = std::max(-1, m);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(int n) {
  // The lower limit of 1 also keeps PaintContent's division by numGlyphs_ valid.
  numGlyphs_ = std::clamp(n, 1, 4);
  Invalidate();
}

void TBitBtn::SetSpacing(int s) {
  spacing_ = s;
  Invalidate();
}

void TBitBtn::PaintContent(const TRect& r) {
  TCanvas& cv = Canvas();
  const std::string& s = Caption();
  const int tw = s.empty() ? 0 : cv.TextWidth(s), th = s.empty() ? 0 : cv.TextHeight(s);
  // One picture of the glyph: the disabled one when there is one and the button is.
  TBitmap face;
  const int fullW = glyph_.Empty() ? 0 : glyph_.Width() / numGlyphs_, fullH = glyph_.Empty() ? 0 : glyph_.Height();
  // A glyph larger than the button's inside (a button scaled to a small
  // screen) shows smaller, in its own proportions, rather than over the edges.
  const double fit = fullW > 0 ? std::min({1.0, static_cast<double>(r.Right - r.Left) / fullW,
                                          static_cast<double>(r.Bottom - r.Top) / fullH})
                               : 1.0;
  // A 48 by 24 picture in an inside of 24 by 20 gives a fit of 0.5 and shows as 24 by 12. The
  // minimum of 1 holds when the inside is tiny.
  const int gw = fullW > 0 ? std::max(1, static_cast<int>(fullW * fit)) : 0;
  const int gh = fullW > 0 ? std::max(1, static_cast<int>(fullH * fit)) : 0;
  if (gw > 0) {
    face.SetSize(fullW, fullH);
    TBitmap whole;
    whole.Assign(glyph_);
    // Copied opaque so that face receives every pixel; transparency is applied afterwards with the
    // whole glyph's colour.
    whole.Transparent = false;
    const int frame = !Enabled() && numGlyphs_ > 1 ? 1 : 0;
    // Shifts the strip left: for a 32 pixel strip of two pictures, frame 1 is drawn at -16,
    // leaving columns 16 to 31 in face.
    face.Canvas().Draw(-frame * fullW, 0, whole);
    face.Transparent = true;
    face.SetTransparentColor(glyph_.TransparentColor());
  }
  const bool across = layout_ == blGlyphLeft || layout_ == blGlyphRight;
  const int gap = gw > 0 && tw > 0 ? spacing_ : 0;
  const int total = across ? gw + gap + tw : gh + gap + th;
  const int room = across ? r.Right - r.Left : r.Bottom - r.Top;
  const int start = (across ? r.Left : r.Top) + (margin_ < 0 ? (room - total) / 2 : margin_);
  int gx, gy, tx, ty;
  if (across) {
    gy = (r.Top + r.Bottom - gh) / 2;
    ty = (r.Top + r.Bottom - th) / 2;
    const bool glyphFirst = layout_ == blGlyphLeft;
    // With the glyph on the right, a fixed margin counts from the right edge. For r.Right 72,
    // margin 4, glyph 16, gap 4 and text 30, from is 18 and the glyph spans 52 to 68.
    const int from = margin_ >= 0 && !glyphFirst ? r.Right - margin_ - total : start;
    gx = glyphFirst ? from : from + tw + gap;
    tx = glyphFirst ? from + gw + gap : from;
  } else {
    gx = (r.Left + r.Right - gw) / 2;
    tx = (r.Left + r.Right - tw) / 2;
    const bool glyphFirst = layout_ == blGlyphTop;
    const int from = margin_ >= 0 && !glyphFirst ? r.Bottom - margin_ - total : start;
    gy = glyphFirst ? from : from + th + gap;
    ty = glyphFirst ? from + gh + gap : from;
  }
  if (gw > 0) cv.StretchDraw({gx, gy, gx + gw, gy + gh}, face);
  if (!s.empty()) {
    // The caption must not fill its background over the face or glyph.
    cv.Brush.Style = bsClear;
    cv.TextRect(r, tx, ty, s);
  }
}
