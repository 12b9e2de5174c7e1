// Fonts of the toolkit: the plain font record the grid draws with (EFNT) and
// the toolkit font class that every control and window carries (TWFont).
//
//   EFNT f;  gridFont.GetEFNT(f);       // the grid keeps records, not objects
//   SetFontEFNT(f, canvas.Font);        // and puts one on its canvas per cell
#pragma once

#include <cstdint>

#include "foundation/shortstr.h"
#include "platform/vcl/graphics.h"

inline constexpr std::size_t kEfntNameMax = 48;

// A font for drawing: face name (at most 48 characters), size, style,
// character set, colour, quality, three background colours and the text
// height the grid measured.
struct EFNT {
  ShortStr Name;
  std::int32_t Size = 0;
  TFontStyles Style = 0;
  std::uint8_t Charset = 0;
  TColor Color = 0;
  std::uint8_t Quality = 0;
  TColor ColorBgr = 0, TopColorBgr = 0, BotColorBgr = 0;
  std::int32_t TextHig = 0;
};

// The font of toolkit controls and windows; it adds no state to the
// library's font.
class TWFont : public TFont {
 public:
  using TFont::TFont;
  using TFont::operator=;
};
