// Screen scaling arithmetic: positions, sizes and fonts of a window designed for
// one screen, shown on another.
//
// The factors are the current screen size over the design screen size, one for
// widths (kw) and one for heights (kh), kept as doubles. Every scaled position
// or size is the product truncated toward zero; font sizes follow the height
// factor, or the width factor rounded half up.
//
//   const double kw = 1280.0 / 1920, kh = 1024.0 / 1080;
//   MashtInt(1100, kw);      // 733
//   MashtFont(font, kh);     // 12 pt -> 11 pt
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/vcl/graphics.h"

// Whether a scaling pass loads the design values or lays the controls out.
enum TMashtMode : std::uint8_t { mshLoad, mshDisp };

// Design values a control or window keeps for scaling: font size, left, top,
// width (client width for a window) and height.
struct TMshProp {
  std::int32_t foz = 0, lef = 0, top = 0, wid = 0, hig = 0;
};

// The product is held within an int: a design screen of a few pixels makes
// the factor as large as the screen.
inline int MashtInt(int v, double k) {
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(v * k, lo, hi));
}

// A number the window shows at one factor and follows to the others: a design
// value (at the factor 1) or one the user gave at the factor k. At k it is
// itself, so a value taken and the way back are exact whatever the factor: a
// design value taken back from the value shown (the smallest that scales to
// it) skips values where the factor is above 1 and comes back one off. Read
// as an int it is the design value (at the factor 1).
//
//   TScaledNum w = 800;       // design 800
//   w.Take(710, 1.4);         // the user gave 710 at 1.4: w.At(1.4) == 710
//   MashtInt(w, 1.0);         // 507, and MashtInt(w, 1.4) is 710 again
struct TScaledNum {
  TScaledNum(int value = 0, double at = 1.0) : v(value), k(at) {}
  operator int() const { return At(1.0); }
  int At(double now) const { return now == k ? v : MashtInt(v, now / k); }
  // A value shown at the factor now other than this number's becomes it.
  void Take(int shown, double now) {
    if (At(now) != shown) *this = {shown, now};
  }

  int v;
  double k;  // the factor v is shown at
};

inline int MashtInt(const TScaledNum& n, double k) { return n.At(k); }

// The smallest font size a text is fitted down to.
constexpr int kMinFitSize = 3;

// size := size x kh.
void MashtFont(TFont& f, double kh);
// size := size x kw, rounded half up.
void MashtFontKw(TFont& f, double kw);
// size := size x kh, at least 8.
void MashtFontMin(TFont& f, double kh);
// Fits the font to a text whose room scales with the width: with kw below 1,
// the size whose width on the canvas comes nearest the text's present width
// times kw without passing it, or one point larger when that overshoots by
// less; never below kMinFitSize. With kw at least 1, size x kh. The canvas keeps the font
// it measured with last.
void MashtFontText(TFont& f, std::string_view text, TCanvas& cv, double kw, double kh);

// The text's width and height on the canvas in the font: the canvas takes the
// font (face, size, style, character set, colour and quality).
int TextWidthOn(TCanvas& cv, std::string_view text, const TFont& f);
int TextHeightOn(TCanvas& cv, std::string_view text, const TFont& f);
