// Gradient fills, colour markup, date parser wrappers and font copies.
#include "toolkit/core/drawtext.h"

#include <algorithm>
#include <cstdint>

#include "foundation/numtext.h"
#include "foundation/patterns.h"
#include "foundation/strings.h"
#include "localdata/recutil.h"

namespace {

constexpr std::string_view kMarkup = "%<C=%>%</C>%";
constexpr std::size_t kDrawnPieceMax = 255;

TColor Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

int Channel(TColor c, int shift) { return (c >> shift) & 0xFF; }

std::string FromDos(const std::string& piece) {
  std::string s = piece;
  DosToWinK(s);
  return s;
}

// The number after "#": blanks, a sign, then decimal digits or hexadecimal
// ones after "$", "x", "X" or "0x", up to the first other character. The value
// wraps modulo 2^32 instead of overflowing.
TColor NumberColor(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  unsigned base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::uint32_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = UpChar(s[i]);
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else break;
    if (d >= base) break;
    v = v * base + d;
  }
  if (negative) v = 0u - v;
  return static_cast<TColor>(v);
}

// A colour name and its colour.
struct NamedColor {
  std::string_view name;
  TColor color;
};

const NamedColor kColorNames[] = {
    {"RED", Rgb(255, 0, 0)},       {"LIME", Rgb(0, 255, 0)},      {"BLUE", Rgb(0, 0, 255)},
    {"LTGRAY", Rgb(192, 192, 192)}, {"WHITE", Rgb(255, 255, 255)}, {"MAROON", Rgb(128, 0, 0)},
    {"AQUA", Rgb(0, 255, 255)},    {"NAVY", Rgb(0, 0, 128)},      {"BLACK", Rgb(0, 0, 0)},
    {"OLIVE", Rgb(128, 128, 0)},   {"DKGRAY", Rgb(128, 128, 128)}, {"PURPLE", Rgb(128, 0, 128)},
    {"FUCHSIA", Rgb(255, 0, 255)}, {"SILVER", Rgb(192, 192, 192)}, {"GRAY", Rgb(128, 128, 128)},
    {"TEAL", Rgb(0, 128, 128)},    {"GREEN", Rgb(0, 128, 0)},     {"YELLOW", Rgb(255, 255, 0)},
    {"MAGENTA", Rgb(128, 0, 128)},
};

// The font colour, brush colour and font style a marked piece changes.
struct PieceLook {
  TColor fc, bc;
  TFontStyles style;
};

PieceLook LookOf(const TCanvas& cv) { return {cv.Font.Color(), cv.Brush.Color, cv.Font.Style()}; }

void SetLook(TCanvas& cv, const PieceLook& l) {
  cv.Font.SetColor(l.fc);
  cv.Brush.Color = l.bc;
  cv.Font.SetStyle(l.style);
}

// Walks a marked-up text: piece(text, whole) for every piece in order, converted
// to 1251, with the canvas set to the look of a marked piece while it runs.
// Only the trailing piece is whole when drawn; the others are cut at 255.
template <class F>
void WalkMarkup(TCanvas& cv, std::string_view text, F piece) {
  std::string rest(text);
  PBL caps;
  while (MatchA(rest, kMarkup, caps)) {
    piece(FromDos(caps.v[0].s), false);
    const PieceLook saved = LookOf(cv);
    PieceLook look = saved;
    ParseAttrC(caps.v[1].s, look.fc, look.bc, look.style);
    // The complement keeps the colour an ordinary RGB value: all 32 bits would
    // turn it into a system colour.
    if (ColorToRGB(look.fc) == ColorToRGB(look.bc)) look.fc = ColorToRGB(look.fc) ^ 0xFFFFFF;
    SetLook(cv, look);
    cv.Brush.Style = bsClear;
    piece(FromDos(caps.v[2].s), false);
    SetLook(cv, saved);
    rest = caps.v[3].s;
  }
  piece(FromDos(rest), true);
}

}  // namespace

void GradRect(const TRect& r, TCanvas& cv, TColor top, TColor bottom) {
  const int h = r.Bottom - r.Top;
  if (h <= 0) return;
  const TColor t = ColorToRGB(top), b = ColorToRGB(bottom);
  for (int y = r.Top; y < r.Bottom; ++y) {
    int ch[3];
    for (int k = 0; k < 3; ++k) {
      const int from = Channel(t, 8 * k), to = Channel(b, 8 * k);
      ch[k] = std::min(255, from + static_cast<int>((y - r.Top) * static_cast<double>(to - from) / h));
    }
    // Giving the brush a colour makes it solid, as the library's brushes do.
    cv.Brush.Color = Rgb(ch[0], ch[1], ch[2]);
    cv.Brush.Style = bsSolid;
    cv.FillRect({r.Left, y, r.Right, y + 1});
  }
}

void OutTextC(TCanvas& cv, const TRect& r, int dx, std::string_view text, int dy) {
  TRect clip = r;
  int x = r.Left + dx;
  const int y = r.Top + dy;
  WalkMarkup(cv, text, [&](const std::string& piece, bool whole) {
    const std::string_view shown = whole ? std::string_view(piece)
                                         : std::string_view(piece).substr(0, kDrawnPieceMax);
    cv.Brush.Style = bsClear;
    cv.TextRect(clip, x, y, shown);
    if (whole) return;  // the last piece: nothing follows it
    x += cv.TextWidth(shown);
    clip.Left = x;
  });
}

void WidthTextC(TCanvas& cv, std::string_view text, int& width, std::string& plain) {
  width = 0;
  plain.clear();
  WalkMarkup(cv, text, [&](const std::string& piece, bool) {
    plain += piece;
    width += cv.TextWidth(piece);
  });
}

void ParseAttrC(std::string_view attr, TColor& fc, TColor& bc, TFontStyles& style) {
  const std::size_t comma = attr.find(',');
  const std::string_view colours = attr.substr(0, comma);
  if (!colours.empty()) {
    const std::size_t colon = colours.find(':');
    if (colon == std::string_view::npos) {
      fc = ColorOfText(colours);
    } else {
      if (colon != 0) fc = ColorOfText(colours.substr(0, colon));
      bc = ColorOfText(colours.substr(colon + 1));
    }
  }
  std::size_t at = comma;
  while (at != std::string_view::npos) {
    const std::size_t next = attr.find(',', at + 1);
    StyleSwitchC(attr.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1), style);
    at = next;
  }
}

TColor ColorOfText(std::string_view text) {
  if (text.empty()) return clWhite;
  if (text[0] == '#') return NumberColor(text.substr(1));
  if (text.back() == 'H') return HexToInt(text.data(), text.size() - 1);
  const std::string up = UpStr(text);
  for (const NamedColor& n : kColorNames)
    if (up == n.name) return n.color;
  return clWhite;
}

void StyleSwitchC(std::string_view sw, TFontStyles& style) {
  if (sw.size() != 2) return;
  TFontStyles bit;
  if (sw[0] == 'B') bit = fsBold;
  else if (sw[0] == 'I') bit = fsItalic;
  else return;
  if (sw[1] == '+') style |= bit;
  else if (sw[1] == '-') style &= static_cast<TFontStyles>(~bit);
  else if (sw[1] == '~') style ^= bit;
}

bool StrToDatX(std::string_view text, BZDATEL& date, int& err) {
  err = 0;
  StrToDatel(text, date, err);
  return err == 0;
}

bool StrToTimX(std::string_view text, BZTIMEL& time, int& err) {
  err = 0;
  StrToTimel(text, time, err);
  return err == 0;
}

bool StrToMomX(std::string_view text, BZDATIM& moment, int& err) {
  err = 0;
  StrToDaTi(text, moment, err);
  return err == 0;
}

void OutTrace(std::string_view text) { (void)text; }
