// Colours, fonts and canvases of the class library.
//
// TColor is 0x00BBGGRR or a system colour (clSystemColor | index), which the
// library resolves through one fixed palette so that every machine shows the
// same colours. A font keeps its properties exactly as set; its pixel size is
// computed from points at 96 dpi (8 pt -> 11 px, 12 pt -> 16 px) and its face is
// a metric-compatible substitute where the named face is not installed.
//
// A canvas measures text at any time. It draws on a bitmap at any time and on a
// control only inside the control's paint; elsewhere drawing does nothing.
//
//   TBitmap bmp; bmp.SetSize(100, 20);
//   bmp.Canvas().Brush.Color = clWhite; bmp.Canvas().FillRect({0, 0, 100, 20});
//   bmp.Canvas().TextOut(2, 2, "Итого"_w);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/qbject.h"

using TColor = std::int32_t;  // A colour as 0x00BBGGRR, or a system colour with the high byte set.

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor SysColor(int index) { return clSystemColor | index; }

inline constexpr TColor clScrollBar = SysColor(0), clBackground = SysColor(1),
    clActiveCaption = SysColor(2), clInactiveCaption = SysColor(3), clMenu = SysColor(4),
    clWindow = SysColor(5), clWindowFrame = SysColor(6), clMenuText = SysColor(7),
    clWindowText = SysColor(8), clCaptionText = SysColor(9), clActiveBorder = SysColor(10),
    clInactiveBorder = SysColor(11), clAppWorkSpace = SysColor(12), clHighlight = SysColor(13),
    clHighlightText = SysColor(14), clBtnFace = SysColor(15), clBtnShadow = SysColor(16),
    clGrayText = SysColor(17), clBtnText = SysColor(18), clInactiveCaptionText = SysColor(19),
    clBtnHighlight = SysColor(20), cl3DDkShadow = SysColor(21), cl3DLight = SysColor(22),
    clInfoText = SysColor(23), clInfoBk = SysColor(24), clHotLight = SysColor(26),
    clGradientActiveCaption = SysColor(27), clGradientInactiveCaption = SysColor(28),
    clMenuHighlight = SysColor(29), clMenuBar = SysColor(30);

// The sixteen colours of the text-mode palette.
inline constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
    clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000,
    clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00,
    clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// 0x00BBGGRR of any colour. A negative value is a system colour whose index
// is its low byte (so 0xFFFFFF00, the complement of red, reads as index 0),
// resolved through the fixed palette of indices 0 to 30; other indices give
// black. Callers resolve before any arithmetic on colour values.
TColor ColorToRGB(TColor c);

// n * num / den rounded to the nearest integer, halves away from zero.
int MulDiv(int n, int num, int den);

// A rectangle by its four edges; Right and Bottom lie outside it.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Styles of a font, as bits.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;  // A set of TFontStyle bits.
// Whether a font's letters are of fixed or variable width.
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
// Ordinals of the font quality; a font keeps any byte it is given.
enum TFontQuality : std::uint8_t {
  fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural
};
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

// Font sizes in points that a person reads on a screen: a font holds its size
// within them, so that no text is laid out in glyphs taller than a screen.
inline constexpr int kFontSizeMin = 1, kFontSizeMax = 144;

// A font: name, size in points or pixels, colour, style, pitch and character set.
class TFont : public TQbject {
 public:
  TFont() = default;
  TFont(const TFont& o)
      : TQbject(), name_(o.name_), size_(o.size_), color_(o.color_), style_(o.style_),
        charset_(o.charset_), pitch_(o.pitch_), quality_(o.quality_) {}
  TFont& operator=(const TFont& o) { Assign(o); return *this; }

  const std::string& Name() const { return name_; }
  void SetName(std::string_view name);
  int Size() const { return size_; }
  // Held within kFontSizeMin and kFontSizeMax.
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s);
  // The character set is kept for the caller; text is drawn from 1251 whatever it says.
  std::uint8_t Charset() const { return charset_; }
  void SetCharset(std::uint8_t c);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch p);
  // Non-antialiased and antialiased qualities switch smoothing off and on.
  std::uint8_t Quality() const { return quality_; }
  void SetQuality(std::uint8_t q);
  // Copies the properties (not OnChange) and fires OnChange once.
  void Assign(const TFont& o);

  int PixelSize() const { return MulDiv(size_, 96, 72); }
  // The installed face that shows this font's Name.
  std::string FaceName() const;

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string name_ = "Tahoma";
  int size_ = 8;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  std::uint8_t charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  std::uint8_t quality_ = fqDefault;
};

// The line pattern of a pen.
enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// The pen lines are drawn with: colour, width and pattern.
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

// A point in pixels, in which the class library takes and gives positions (the
// mouse, drawing, screen and client coordinates).
struct TPoint {
  int X = 0, Y = 0;
};

// Edges of DrawEdge: the outer and inner line of a raised or sunken frame,
// the sides to draw, and whether the rectangle shrinks to what is inside.
inline constexpr unsigned BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER, EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_RECT = 15,
    BF_MIDDLE = 0x800, BF_ADJUST = 0x2000;

// Whether a brush fills or leaves the background.
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
// The brush areas are filled with.
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct FaceSurface;  // where a canvas draws; defined by the Qt face

// One drawing call as a recording canvas reports it: the shape's rectangle
// (a line's two ends as Left, Top and Right, Bottom; a text's position as
// Left, Top and, for TextRect, its clip as Clip), the text, and the colours
// in force (as set, unresolved).
struct TCanvasCall {
  // The kind of a recorded drawing call.
  enum Op : std::uint8_t { Line, Rectangle, Fill, RoundRect, Text, Ellipse, Polygon, Draw, Pixel } op;
  TRect r;
  TRect clip;
  std::string text;
  TColor pen, brush, font;
  bool clearBrush;
};

class TBitmap;

// The drawing surface of a control or bitmap, with its pen, brush and font.
class TCanvas : public TQbject {
 public:
  TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont Font;
  TPen Pen;
  TBrush Brush;

  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;

  void MoveTo(int x, int y) { penX_ = x; penY_ = y; }
  void LineTo(int x, int y);
  // Outline with the pen, inside filled with the brush; Right and Bottom excluded.
  void Rectangle(int left, int top, int right, int bottom);
  void FillRect(const TRect& r);
  // Outline and fill as Rectangle, with corners rounded by ellipses of w x h.
  void RoundRect(int left, int top, int right, int bottom, int w, int h);
  // Text with its top-left corner at x, y; the brush fills behind it unless clear.
  void TextOut(int x, int y, std::string_view text);
  // TextOut cut to the rectangle r, which the brush fills first unless clear.
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  // Outline and fill as Rectangle, an ellipse inside the rectangle.
  void Ellipse(int left, int top, int right, int bottom);
  // A closed polygon through the points, outlined and filled.
  void Polygon(const TPoint* points, int count);
  // A raised, sunken or etched frame of the system's 3-D colours on the
  // chosen sides of r; with BF_ADJUST r shrinks to the area inside it, with
  // BF_MIDDLE that area is filled with the button face.
  void DrawEdge(TRect& r, unsigned edge, unsigned flags);
  // width lines of a 3-D frame around r (top and left in one colour, bottom
  // and right in the other); r shrinks to the area inside.
  void Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width);
  // The bitmap with its top-left corner at x, y; a transparent bitmap
  // leaves the pixels of its transparent colour unpainted.
  void Draw(int x, int y, const TBitmap& bmp);
  // The bitmap scaled to fill r.
  void StretchDraw(const TRect& r, const TBitmap& bmp);
  // The colour of one pixel of a bitmap canvas; clNone elsewhere or outside.
  TColor Pixel(int x, int y) const;
  // Sets one pixel (drawn like any other shape).
  void SetPixel(int x, int y, TColor c);
  // Called after every drawing call that could draw (a bitmap repaints its images).
  std::function<void()> OnChange;

  bool CanDraw() const { return surface_ != nullptr; }
  // The Qt face binds the canvas to a surface while it may draw.
  void Bind(FaceSurface* s) { surface_ = s; }

  // Test seam: while set, every drawing call is reported here too, whether
  // or not the canvas can draw at the time.
  std::function<void(const TCanvasCall&)> Recorder;

 private:
  void Record(TCanvasCall::Op op, const TRect& r, std::string_view text = {}, const TRect& clip = {});
  void EdgeLines(TRect& r, TColor topLeft, TColor bottomRight, unsigned flags);

  FaceSurface* surface_ = nullptr;
  int penX_ = 0, penY_ = 0;
};

struct FaceImage;  // pixels of a bitmap; defined by the Qt face

// A picture in memory of a given size, drawn on through its canvas.
class TBitmap : public TQbject {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Resizes to w x h, filled with white.
  void SetSize(int w, int h);
  TCanvas& Canvas() { return canvas_; }
  const TCanvas& Canvas() const { return canvas_; }
  // Copies the pixels and the transparency of o.
  void Assign(const TBitmap& o);
  // Reads a BMP, PNG or other picture file (name in 1251) or the bytes of
  // one; false, and the bitmap unchanged, when they hold no picture or one
  // larger than 16384 x 16384.
  bool LoadFromFile(const std::string& fileName);
  bool LoadFromBytes(const void* data, std::size_t size);
  // Writes the bitmap as a PNG file (name in 1251); false on failure.
  bool SaveToPng(const std::string& fileName) const;

  // While set, drawing the bitmap leaves the pixels of TransparentColor
  // unpainted: the bottom-left pixel's colour unless one was given.
  bool Transparent = false;
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c) { transparentColor_ = c; }  // clDefault: automatic
  // Called after the pixels changed (drawing, loading, resizing).
  std::function<void()> OnChange;
  FaceImage* Image() const { return image_; }

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  TColor transparentColor_ = clDefault;
  int width_ = 0, height_ = 0;
  FaceImage* image_ = nullptr;
  TCanvas canvas_;
};
