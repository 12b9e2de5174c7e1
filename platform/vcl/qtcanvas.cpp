// The canvas's drawing on Qt: on a control inside its paint (Qt's painter of
// the paint event) or on a bitmap's pixels; a control outside its paint draws
// nothing. Every call is recorded first, for the tests.
#include <QPainter>

#include <algorithm>

#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

// Picks the target by what the surface holds: a live painter wins, else a bitmap's image. The draw
// callback runs before this returns, so callers' lambdas may capture their locals by reference.
template <class F>
void DrawOn(FaceSurface* s, F draw) {
  if (!s) return;  // a control outside its paint draws nothing
  if (s->painter) {
    // This painter is shared by successive canvas calls, so the pen, font and clip that one call
    // sets must be undone before the next.
    s->painter->save();
    draw(*s->painter);
    s->painter->restore();
  } else if (s->image && !s->image->isNull()) {
    // This painter lives for one call only, so its state needs no saving and the image has no
    // active painter afterwards.
    QPainter p(s->image);
    draw(p);
  }
}

QPen PenOf(const TPen& pen) {
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                             Qt::DashDotDotLine, Qt::NoPen};
  QPen p(QColorOf(pen.Color), pen.Width);
  // The style's number is the index, so the table's order must follow the enum; anything past
  // psClear is taken as psClear.
  p.setStyle(kStyles[std::min<int>(pen.Style, psClear)]);
  return p;
}

QBrush BrushOf(const TBrush& b) {
  return b.Style == bsSolid ? QBrush(QColorOf(b.Color)) : QBrush(Qt::NoBrush);
}

const QImage& ImageOf(const TBitmap& b) { return b.Image()->image; }

// The bitmap's pixels with its transparent colour made clear.
QImage Drawable(const TBitmap& b) {
  const QImage& img = ImageOf(b);
  if (!b.Transparent || b.Empty()) return img;
  const TColor t = ColorToRGB(b.TransparentColor());
  // TColor keeps red in the low byte, QRgb in bits 16 to 23: t = 0x0000FF gives key 0xFFFF0000.
  const QRgb key = qRgb(t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF);
  // The loop below relies on 32-bit pixels with an alpha channel. The bitmap's own image stays
  // unchanged, since scanLine detaches shared pixels.
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
  }
  return out;
}

}  // namespace

int TCanvas::TextWidth(std::string_view text) const {
  return FontOf(Font).metrics->horizontalAdvance(Q(text));
}

// The height depends on the font alone, so empty text measures the same as any other.
int TCanvas::TextHeight(std::string_view) const { return FontOf(Font).metrics->height(); }

void TCanvas::LineTo(int x, int y) {
  Record(TCanvasCall::Line, {penX_, penY_, x, y});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.drawLine(penX_, penY_, x, y);
  });
  // The pen moves after the drawing, which reads the old position, and moves without a surface
  // too. From (0,0), LineTo(10,0) then LineTo(10,5) records (0,0,10,0) and (10,0,10,5).
  penX_ = x;
  penY_ = y;
  if (OnChange && surface_) OnChange();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Record(TCanvasCall::Rectangle, {left, top, right, bottom});
  DrawOn(surface_, [&](QPainter& p) {
    // Filled apart from the outline, so that the last column and row are covered even when the pen
    // draws nothing.
    if (Brush.Style == bsSolid) p.fillRect(QRect(left, top, right - left, bottom - top), QColorOf(Brush.Color));
    p.setPen(PenOf(Pen));
    p.setBrush(Qt::NoBrush);
    // Right and bottom are exclusive, while Qt's one-pixel outline reaches one past the given
    // size. For 0 to 10, size 9 puts the edges on columns 0 and 9.
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int w, int h) {
  Record(TCanvasCall::RoundRect, {left, top, right, bottom});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.setBrush(BrushOf(Brush));
    // The corner's w and h are full diameters and Qt wants radii: w = 5 gives 2.5.
    p.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), w / 2.0, h / 2.0);
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  Record(TCanvasCall::Ellipse, {left, top, right, bottom});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.setBrush(BrushOf(Brush));
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::Polygon(const TPoint* points, int count) {
  // Returns before recording, and keeps points[0] below from being read on an empty list.
  if (count <= 0) return;
  int l = points[0].X, t = points[0].Y, r = l, b = t;
  QPolygon poly;
  for (int i = 0; i < count; ++i) {
    poly << QPoint(points[i].X, points[i].Y);
    l = std::min(l, points[i].X), t = std::min(t, points[i].Y);
    r = std::max(r, points[i].X), b = std::max(b, points[i].Y);
  }
  // The record keeps only the bounding box: (0,0), (4,0), (2,3) gives (0,0,4,3).
  Record(TCanvasCall::Polygon, {l, t, r, b});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.setBrush(BrushOf(Brush));
    p.drawPolygon(poly);
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::Draw(int x, int y, const TBitmap& bmp) {
  Record(TCanvasCall::Draw, {x, y, x + bmp.Width(), y + bmp.Height()});
  // An empty bitmap is still recorded, but draws nothing and raises no OnChange.
  if (bmp.Empty()) return;
  DrawOn(surface_, [&](QPainter& p) { p.drawImage(x, y, Drawable(bmp)); });
  if (OnChange && surface_) OnChange();
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bmp) {
  Record(TCanvasCall::Draw, r);
  if (bmp.Empty()) return;
  DrawOn(surface_, [&](QPainter& p) {
    p.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), Drawable(bmp));
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  Record(TCanvasCall::Pixel, {x, y, x + 1, y + 1});
  DrawOn(surface_, [&](QPainter& p) {
    // A fill instead of a point, so that the pen's width and style play no part.
    p.fillRect(QRect(x, y, 1, 1), QColorOf(c));
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::FillRect(const TRect& r) {
  Record(TCanvasCall::Fill, r);
  // Without a solid brush the call is recorded, yet nothing is painted or notified.
  if (Brush.Style != bsSolid) return;
  DrawOn(surface_, [&](QPainter& p) {
    p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), QColorOf(Brush.Color));
  });
  if (OnChange && surface_) OnChange();
}

namespace {

void DrawText(QPainter& p, const TCanvas& c, int x, int y, std::string_view text) {
  const FontEntry& e = FontOf(c.Font);
  const QFont& f = *e.font;
  const QFontMetrics& fm = *e.metrics;
  const QString s = Q(text);
  if (c.Brush.Style == bsSolid) p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), QColorOf(c.Brush.Color));
  p.setFont(f);
  p.setPen(QColorOf(c.Font.Color()));
  // The caller's y is the top of the text, while Qt places the baseline: y = 10 with an ascent of
  // 12 draws at 22.
  p.drawText(x, y + fm.ascent(), s);
}

}  // namespace

void TCanvas::TextOut(int x, int y, std::string_view text) {
  Record(TCanvasCall::Text, {x, y, x, y}, text);
  DrawOn(surface_, [&](QPainter& p) { DrawText(p, *this, x, y, text); });
  if (OnChange && surface_) OnChange();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  Record(TCanvasCall::Text, {x, y, x, y}, text, r);
  DrawOn(surface_, [&](QPainter& p) {
    const QRect clip(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    // The whole rectangle is filled, not just the box behind the text that DrawText fills.
    if (Brush.Style == bsSolid) p.fillRect(clip, QColorOf(Brush.Color));
    // The clip lasts until DrawOn restores or ends the painter.
    p.setClipRect(clip);
    DrawText(p, *this, x, y, text);
  });
  if (OnChange && surface_) OnChange();
}

TColor TCanvas::Pixel(int x, int y) const {
  // Only a surface with an image can be read back; one with just a painter, or a point outside the
  // image, gives clNone.
  if (!surface_ || !surface_->image || !surface_->image->valid(x, y)) return clNone;
  const QRgb c = surface_->image->pixel(x, y);
  // Back to TColor's order, alpha dropped: 0xFF102030 becomes 0x302010.
  return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}
