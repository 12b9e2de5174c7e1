// The texts a widget's paint draws, caught where the painter hands them to its
// paint engine: what the user reads, whatever the paint made of the texts it
// was given (cut, elided, moved). For tests.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

#include "platform/vcl/qtface.h"

namespace {

// A paint engine that draws nothing and keeps each text item with its place.
class TextCatchEngine : public QPaintEngine {
 public:
  TextCatchEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<DrawnText> texts;

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & QPaintEngine::DirtyTransform) transform_ = s.transform();
  }
  // Every other drawing is passed over (Qt's defaults would turn each into
  // another, some round in a circle).
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawEllipse(const QRect&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    const QRectF local(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
    texts.push_back({ti.text(), transform_.mapRect(local)});
  }

 private:
  QTransform transform_;
};

// A device of the widget's size and resolution that paints through that engine.
class TextCatcher : public QPaintDevice {
 public:
  explicit TextCatcher(const QWidget* w) : like_(w) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<DrawnText>& Texts() { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return like_->width();
      case PdmHeight: return like_->height();
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      case PdmWidthMM: return like_->widthMM();
      case PdmHeightMM: return like_->heightMM();
      case PdmDpiX: return like_->logicalDpiX();
      case PdmDpiY: return like_->logicalDpiY();
      case PdmPhysicalDpiX: return like_->physicalDpiX();
      case PdmPhysicalDpiY: return like_->physicalDpiY();
      case PdmNumColors: return like_->colorCount();
      case PdmDepth: return like_->depth();
      default: return 0;
    }
  }

 private:
  const QWidget* like_;
  mutable TextCatchEngine engine_;
};

}  // namespace

std::vector<DrawnText> DrawnTexts(QWidget* w) {
  TextCatcher catcher(w);
  w->render(&catcher, QPoint(), QRegion(), QWidget::DrawChildren);
  return std::move(catcher.Texts());
}
