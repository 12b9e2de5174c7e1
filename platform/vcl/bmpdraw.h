// A run of drawing calls on one bitmap through one painter. Each drawing call
// of a bitmap's canvas otherwise sets up a painter of its own, which costs
// more than a small call itself; a control that paints many small pieces into
// a bitmap (a grid's cell) holds one of these while it draws:
//
//   { TBitmapDrawing drawing(bmp); bmp.Canvas().FillRect(r); bmp.Canvas().TextOut(2, 1, text); }
//   canvas.Draw(x, y, bmp);   // the pixels are complete once it is gone
//
// The pixels drawn are the same either way. Resizing or loading the bitmap
// ends the run.
#pragma once

#include "platform/vcl/graphics.h"

// A canvas open on a bitmap for the span of a drawing; the bitmap takes the picture at the end.
class TBitmapDrawing {
 public:
  explicit TBitmapDrawing(TBitmap& bmp);
  ~TBitmapDrawing();
  TBitmapDrawing(const TBitmapDrawing&) = delete;
  TBitmapDrawing& operator=(const TBitmapDrawing&) = delete;

 private:
  FaceImage* img_;
};
