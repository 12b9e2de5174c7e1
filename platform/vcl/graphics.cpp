// Colour palette and font properties of the class library (drawing itself is
// in the Qt face).
#include "platform/vcl/graphics.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace {

// The fixed system palette as 0x00BBGGRR, indexed like the system colours.
constexpr std::array<TColor, 31> kSystemPalette = {
    0xC8C8C8,  // scroll bar
    0x000000,  // background
    0xD1B499,  // active caption
    0xDBCDBF,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // application work space
    0xFF9933,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x544E43,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3-D dark shadow
    0xE3E3E3,  // 3-D light
    0x000000,  // tool-tip text
    0xE1FFFF,  // tool-tip background
    0x000000,  // no colour of its own
    0xCC6600,  // hot-tracked item
    0xEAD1B9,  // gradient of the active caption
    0xF2E4D7,  // gradient of an inactive caption
    0xFF9933,  // highlighted menu item
    0xF0F0F0,  // menu bar
};

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

TColor ColorToRGB(TColor c) {
  if (c < 0) {
    const int i = c & 0xFF;
    return i < static_cast<int>(kSystemPalette.size()) ? kSystemPalette[i] : 0;
  }
  return c & 0xFFFFFF;
}

int MulDiv(int n, int num, int den) {
  const long long p = static_cast<long long>(n) * num;
  const long long q = (std::llabs(p) * 2 + std::llabs(den)) / (std::llabs(den) * 2);
  return static_cast<int>((p < 0) != (den < 0) ? -q : q);
}

void TFont::SetName(std::string_view name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int points) {
  points = std::clamp(points, kFontSizeMin, kFontSizeMax);
  if (size_ == points) return;
  size_ = points;
  Changed();
}

void TFont::SetColor(TColor c) {
  if (color_ == c) return;
  color_ = c;
  Changed();
}

void TFont::SetStyle(TFontStyles s) {
  if (style_ == s) return;
  style_ = s;
  Changed();
}

void TFont::SetCharset(std::uint8_t c) {
  if (charset_ == c) return;
  charset_ = c;
  Changed();
}

void TFont::SetPitch(TFontPitch p) {
  if (pitch_ == p) return;
  pitch_ = p;
  Changed();
}

void TFont::SetQuality(std::uint8_t q) {
  if (quality_ == q) return;
  quality_ = q;
  Changed();
}

void TFont::Assign(const TFont& o) {
  if (this == &o) return;
  name_ = o.name_;
  size_ = o.size_;
  color_ = o.color_;
  style_ = o.style_;
  charset_ = o.charset_;
  pitch_ = o.pitch_;
  quality_ = o.quality_;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

void TCanvas::Record(TCanvasCall::Op op, const TRect& r, std::string_view text, const TRect& clip) {
  if (Recorder) Recorder({op, r, clip, std::string(text), Pen.Color, Brush.Color, Font.Color(), Brush.Style == bsClear});
}

std::string TFont::FaceName() const {
  // Metric-compatible faces of the common Windows fonts; the project installs them.
  static constexpr std::string_view kSans[] = {"Arial", "Tahoma", "MS Sans Serif",
                                               "Microsoft Sans Serif", "Verdana", "Segoe UI"};
  static constexpr std::string_view kSerif[] = {"Times New Roman", "Times", "MS Serif"};
  static constexpr std::string_view kMono[] = {"Courier New", "Courier", "Lucida Console"};
  for (auto n : kSans) if (SameText(name_, n)) return "Liberation Sans";
  for (auto n : kSerif) if (SameText(name_, n)) return "Liberation Serif";
  for (auto n : kMono) if (SameText(name_, n)) return "Liberation Mono";
  return name_;
}

// One line of a 3-D frame on each chosen side, the top and left in one
// colour, the bottom and right in the other (they take the corners); the
// sides drawn move inwards by one pixel.
void TCanvas::EdgeLines(TRect& r, TColor topLeft, TColor bottomRight, unsigned flags) {
  const TBrush saved = Brush;
  Brush.Style = bsSolid;
  Brush.Color = topLeft;
  if (flags & BF_TOP) FillRect({r.Left, r.Top, r.Right, r.Top + 1});
  if (flags & BF_LEFT) FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
  Brush.Color = bottomRight;
  if (flags & BF_BOTTOM) FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
  if (flags & BF_RIGHT) FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
  Brush = saved;
  if (flags & BF_TOP) ++r.Top;
  if (flags & BF_LEFT) ++r.Left;
  if (flags & BF_BOTTOM) --r.Bottom;
  if (flags & BF_RIGHT) --r.Right;
}

void TCanvas::DrawEdge(TRect& r, unsigned edge, unsigned flags) {
  TRect in = r;
  if (edge & BDR_RAISEDOUTER) EdgeLines(in, cl3DLight, cl3DDkShadow, flags);
  else if (edge & BDR_SUNKENOUTER) EdgeLines(in, clBtnShadow, clBtnHighlight, flags);
  if (edge & BDR_RAISEDINNER) EdgeLines(in, clBtnHighlight, clBtnShadow, flags);
  else if (edge & BDR_SUNKENINNER) EdgeLines(in, cl3DDkShadow, cl3DLight, flags);
  if (flags & BF_MIDDLE) {
    const TBrush saved = Brush;
    Brush = {clBtnFace, bsSolid};
    FillRect(in);
    Brush = saved;
  }
  if (flags & BF_ADJUST) r = in;
}

void TCanvas::Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width) {
  for (int i = 0; i < width; ++i) EdgeLines(r, topLeft, bottomRight, BF_RECT);
}

TColor TBitmap::TransparentColor() const {
  if (transparentColor_ != clDefault) return transparentColor_;
  return Empty() ? clNone : canvas_.Pixel(0, height_ - 1);
}
