// The application's style: Fusion, with scroll bars drawn flat in the classic
// way (a plain groove, raised arrow buttons and thumb). Fusion paints the groove
// of a scroll bar with a gradient, which Qt's raster engine spreads over worker
// threads once the bar is a few hundred pixels long; a grid repaints its bar on
// every page, so that hand-over cost more than the grid's cells. Solid fills and
// lines stay on the painting thread.
//
// Geometry and hit testing are Fusion's; only the pixels differ.
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// The widget style of the class library: Fusion with the fixed palette's grooves.
class ClassicStyle : public QProxyStyle {
 public:
  explicit ClassicStyle(QColor groove) : QProxyStyle(QStyleFactory::create("Fusion")), groove_(groove) {}

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(opt);
    if (cc != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(cc, opt, p, w);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(bar->rect, groove_);
    const bool enabled = (bar->state & State_Enabled) && bar->maximum > bar->minimum;
    const bool vertical = bar->orientation == Qt::Vertical;
    for (SubControl sc : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
      const QRect r = subControlRect(cc, bar, sc, w);
      const bool down = (bar->activeSubControls & sc) && (bar->state & State_Sunken);
      Button(p, bar->palette, r, down);
      const int dir = (sc == SC_ScrollBarAddLine ? 1 : -1);
      Arrow(p, r.center() + (down ? QPoint(1, 1) : QPoint()), vertical, dir,
            bar->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    }
    if (enabled) Button(p, bar->palette, subControlRect(cc, bar, SC_ScrollBarSlider, w), false);
    p->restore();
  }

 private:
  // A raised button: face, a light and a dark edge of two lines each; a pressed
  // one is flat with a shadow frame.
  static void Button(QPainter* p, const QPalette& pal, const QRect& r, bool down) {
    if (r.width() < 2 || r.height() < 2) return;
    p->fillRect(r, pal.color(QPalette::Button));
    if (down) {
      p->setPen(pal.color(QPalette::Dark));
      p->drawRect(r.adjusted(0, 0, -1, -1));
      return;
    }
    Edge(p, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    Edge(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
  }

  static void Edge(QPainter* p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p->setPen(topLeft);
    p->drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p->drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p->setPen(bottomRight);
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());
  }

  // A small solid triangle around `c` pointing down/right (dir 1) or up/left (-1).
  static void Arrow(QPainter* p, QPoint c, bool vertical, int dir, const QColor& color) {
    constexpr int h = 3;  // rows of the triangle less one
    QPolygon tri;
    if (vertical)
      tri << QPoint(c.x() - h, c.y() - dir) << QPoint(c.x() + h, c.y() - dir) << QPoint(c.x(), c.y() + dir * (h - 1));
    else
      tri << QPoint(c.x() - dir, c.y() - h) << QPoint(c.x() - dir, c.y() + h) << QPoint(c.x() + dir * (h - 1), c.y());
    p->setPen(color);
    p->setBrush(color);
    p->drawPolygon(tri);
  }

  QColor groove_;
};

}  // namespace

QStyle* NewClassicStyle(const QColor& groove) { return new ClassicStyle(groove); }
