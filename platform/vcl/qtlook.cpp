// Text, colours and fonts between our objects and Qt: 1251 text to Qt's, our
// colours (system colours included) to Qt's, and the Qt font of a font, kept
// for the last few fonts used.
#include <QColor>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <array>

#include "foundation/cp1251.h"
#include "platform/vcl/qtface.h"

namespace qtface {

QString Q(std::string_view text1251) { return QString::fromStdString(cp1251::Cp1251ToUtf8(text1251)); }

QColor QColorOf(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont QFontOf(const TFont& f) {
  QFont q(QString::fromStdString(f.FaceName()));
  q.setPixelSize(std::max(1, f.PixelSize()));
  q.setBold(f.Style() & fsBold);
  q.setItalic(f.Style() & fsItalic);
  q.setUnderline(f.Style() & fsUnderline);
  q.setStrikeOut(f.Style() & fsStrikeOut);
  if (f.Pitch() == fpFixed) q.setFixedPitch(true);
  if (f.Quality() == fqNonAntialiased) q.setStyleStrategy(QFont::NoAntialias);
  if (f.Quality() == fqAntialiased) q.setStyleStrategy(QFont::PreferAntialias);
  return q;
}

namespace {
std::array<FontEntry, 16> gFonts;
std::size_t gFontNext = 0;
}  // namespace

const FontEntry& FontOf(const TFont& f) {
  for (const FontEntry& e : gFonts)
    if (e.font && e.size == f.Size() && e.style == f.Style() && e.pitch == f.Pitch() && e.quality == f.Quality() &&
        e.name == f.Name())
      return e;
  FontEntry& e = gFonts[gFontNext];
  gFontNext = (gFontNext + 1) % gFonts.size();
  e.name = f.Name();
  e.size = f.Size();
  e.style = f.Style();
  e.pitch = f.Pitch();
  e.quality = f.Quality();
  e.font = QFontOf(f);
  e.metrics.emplace(*e.font);
  return e;
}

void ClearFonts() {
  for (FontEntry& e : gFonts) e = FontEntry{};
}

}  // namespace qtface
