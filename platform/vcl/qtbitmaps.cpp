// Bitmaps on Qt images: sizes, copies, pictures read from files and bytes
// (bounded in size before their pixels are taken), PNG files, and runs of
// drawing through one painter.
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "platform/vcl/bmpdraw.h"
#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

void EndPainter(FaceImage* img) {
  delete img->surface.painter;
  img->surface.painter = nullptr;
}

}  // namespace

TBitmapDrawing::TBitmapDrawing(TBitmap& bmp) : img_(bmp.Image()) {
  if (img_->surface.painter || img_->image.isNull()) {
    img_ = nullptr;  // drawn already, or nothing to draw on
    return;
  }
  img_->surface.painter = new QPainter(&img_->image);
}

TBitmapDrawing::~TBitmapDrawing() {
  if (img_) EndPainter(img_);
}

TBitmap::TBitmap() : image_(new FaceImage) {
  image_->surface.image = &image_->image;
  canvas_.Bind(&image_->surface);
  canvas_.OnChange = [this] { Changed(); };
}

TBitmap::~TBitmap() {
  EndPainter(image_);
  delete image_;
}

void TBitmap::SetSize(int w, int h) {
  EndPainter(image_);  // no painter outlives the pixels it paints
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  image_->image = QImage(width_, height_, QImage::Format_RGB32);
  image_->image.fill(Qt::white);
  Changed();
}

void TBitmap::Assign(const TBitmap& o) {
  if (this == &o) return;
  EndPainter(image_);
  image_->image = o.image_->image.copy();
  width_ = o.width_;
  height_ = o.height_;
  Transparent = o.Transparent;
  transparentColor_ = o.transparentColor_;
  Changed();
}

namespace {

// A picture of at most 16384 x 16384 pixels as 32-bit RGB; null otherwise.
QImage ReadPicture(QImageReader& r) {
  r.setAllocationLimit(1024);  // megabytes: 16384 x 16384 x 4
  const QSize sz = r.size();
  if (sz.isValid() && (sz.width() > 16384 || sz.height() > 16384)) return {};
  QImage img = r.read();
  if (img.isNull() || img.width() > 16384 || img.height() > 16384) return {};
  return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool TBitmap::LoadFromFile(const std::string& fileName) {
  QFile f(Q(fileName));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  return LoadFromBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool TBitmap::LoadFromBytes(const void* data, std::size_t size) {
  QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buf(&bytes);
  QImageReader r(&buf);
  QImage img = ReadPicture(r);
  if (img.isNull()) return false;
  EndPainter(image_);
  image_->image = std::move(img);
  width_ = image_->image.width();
  height_ = image_->image.height();
  Changed();
  return true;
}

bool TBitmap::SaveToPng(const std::string& fileName) const {
  return image_->image.save(Q(fileName), "PNG");
}
