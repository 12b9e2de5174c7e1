// The tip window (see hintwin.h).
#include "platform/vcl/hintwin.h"

#include <algorithm>

#include "platform/vcl/face.h"

namespace {

// Calls f(line) for every CR LF line of text.
template <class F>
void EachLine(std::string_view text, F f) {
  for (std::size_t at = 0;;) {
    // Text without a CR LF, even empty text, still gives one call, and a trailing CR LF adds an
    // empty last line.
    const std::size_t end = text.find("\r\n", at);
    f(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return;
    at = end + 2;
  }
}

}  // namespace

THintWindow::THintWindow(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  FaceSetTipWindow(Face());
  SetColor(clInfoBk);
}

TRect THintWindow::CalcHintRect(int maxWidth, std::string_view text) {
  TCanvas& cv = Canvas();
  cv.Font.Assign(Font());
  int w = 0, lines = 0;
  EachLine(text, [&](std::string_view line) {
    w = std::max(w, cv.TextWidth(line));
    ++lines;
  });
  // Nothing is wrapped: maxWidth only narrows the rectangle. Two lines, the widest 40, with a text
  // height of 13 give 46 by 32.
  return {0, 0, std::min(w + 2 * kMargin, maxWidth), lines * cv.TextHeight("!") + 2 * kMargin};
}

void THintWindow::ActivateHint(const TRect& r, std::string_view text) {
  // Stored before the window shows, because Paint reads text_.
  text_ = text;
  SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  if (!Visible()) SetVisible(true);
  // A tip already visible at the same bounds would otherwise keep its old text.
  Invalidate();
}

void THintWindow::Paint() {
  TCanvas& cv = Canvas();
  cv.Pen.Color = clBlack;
  cv.Brush.Color = Color();
  cv.Rectangle(0, 0, Width(), Height());
  // The rectangle has filled the background; the text goes over it without a fill.
  cv.Brush.Style = bsClear;
  int y = kMargin;
  EachLine(text_, [&](std::string_view line) {
    cv.TextOut(kMargin, y, line);
    y += cv.TextHeight("!");
  });
}
