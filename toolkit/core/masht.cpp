// Scaled font sizes and measuring in a given font.
#include "toolkit/core/masht.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/wfont.h"

void MashtFont(TFont& f, double kh) { f.SetSize(MashtInt(f.Size(), kh)); }

void MashtFontKw(TFont& f, double kw) {
  // The cap comes before the cast because converting a double beyond the int range is undefined.
  const double p = std::min(f.Size() * kw, double{kFontSizeMax});
  const int t = static_cast<int>(p);
  f.SetSize(p - t >= 0.5 ? t + 1 : t);
}

void MashtFontMin(TFont& f, double kh) { f.SetSize(std::max(8, MashtInt(f.Size(), kh))); }

int TextWidthOn(TCanvas& cv, std::string_view text, const TFont& f) {
  CopyFontTo(f, cv.Font);
  return cv.TextWidth(text);
}

int TextHeightOn(TCanvas& cv, std::string_view text, const TFont& f) {
  CopyFontTo(f, cv.Font);
  return cv.TextHeight(text);
}

void MashtFontText(TFont& f, std::string_view text, TCanvas& cv, double kw, double kh) {
  // Measuring also puts f on the canvas, and the size search below starts from that font.
  const double target = TextWidthOn(cv, text, f) * kw;
  if (kw >= 1) {
    MashtFont(f, kh);
    return;
  }
  int size = cv.Font.Size();
  int widthAbove = cv.TextWidth(text);  // the width one point larger than size
  while (size > kMinFitSize) {
    cv.Font.SetSize(--size);
    const int w = cv.TextWidth(text);
    if (w <= target) {
      // The overshoot is weighed against the shortfall: for a target of 100 and widths 97 and 102,
      // 2 < 3 picks the larger size. A tie keeps the smaller one.
      if (widthAbove - target < target - w) cv.Font.SetSize(size + 1);
      f.SetSize(cv.Font.Size());
      return;
    }
    widthAbove = w;
  }
  f.SetSize(kMinFitSize);
}
