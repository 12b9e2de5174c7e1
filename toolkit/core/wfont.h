// Fonts of the toolkit: the font class of every control and window (TWFont),
// the grid font with its background colours (TBFont) and the plain font record
// the grid draws with (EFNT).
//
// A control's Font is a nested object of its property stream and settings.
// The TWFont operations take any font of the library, so a control calls them
// on its own font:
//
//   case 40: TWFont::LoadPropsIn(Font(), s); break;     // inside a control's reader
//   s.FixB(40); TWFont::FixSettingsIn(Font(), s);        // inside its snapshot
//
// Properties (stream numbers and script registration): 2 Color, 4 Name,
// 5 Pitch, 6 Size, 7 Style, 8 Quality; TBFont adds 9 NotDefault,
// 10 BackgroundColor, 11 TopBackgroundColor, 12 BotBackgroundColor.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/shortstr.h"
#include "platform/vcl/graphics.h"
#include "toolkit/core/proptable.h"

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

// Face, size, style, character set, colour and quality of the record; its
// background colours and text height are not the font's.
void SetFontEFNT(const EFNT& rec, TFont& font);
// Face, size, style, character set, colour and quality, in this order.
void CopyFontTo(const TFont& src, TFont& dst);
class TWFont;
void CopyFontToW(const TFont& src, TWFont& dst);

// The font of every toolkit control: a font that remembers its design size for scaling.
class TWFont : public TFont {
 public:
  TWFont() = default;
  TWFont(const TWFont& o) = default;
  TWFont& operator=(const TFont& o) { Assign(o); return *this; }

  // Reads the open stream up to its end byte; a number the font does not know
  // ends the reading (its value cannot be skipped).
  static void LoadPropsIn(TFont& f, TPropStream& s);
  // The snapshot entries 2, 4, 5, 6, 7, 8 and the end byte.
  static void FixSettingsIn(const TFont& f, TPropStream& s);
  static bool NewSettingsIn(const TFont& f, TPropStream& s);
  // Compares a stored style set with the font's; reads all its bytes.
  static bool NewStyleIn(const TFont& f, TPropStream& s);
  static void TransSettsLoop(const TFont& f, TPropStream& s, TSettsOut& out);
  // "+ name<TWFont>;" and the changed values one level deeper, "\;"; nothing
  // when no value changed.
  static void TransSettsIn(const TFont& f, TPropStream& s, TSettsOut& out, std::string_view name);
  static void ForwSettsIn(TFont& f, const TQYAVCL* values);
  static void RegClassQYFRE(QYFRE* m, bool flag);

  static const TNestedOps Ops;
};

// A grid font: which font of the grid it is, three background colours (both
// gradient colours 0: no gradient) and flags the grid keeps.
class TBFont : public TWFont {
 public:
  explicit TBFont(std::int32_t tag) : FTag(tag) {}

  static void LoadPropsIn(TBFont& f, TPropStream& s);
  static void FixSettingsIn(const TBFont& f, TPropStream& s);
  static bool NewSettingsIn(const TBFont& f, TPropStream& s);
  static void TransSettsLoop(const TBFont& f, TPropStream& s, TSettsOut& out);
  static void TransSettsIn(const TBFont& f, TPropStream& s, TSettsOut& out, std::string_view name);
  static void ForwSettsIn(TBFont& f, const TQYAVCL* values);
  static void RegClassQYFRE(QYFRE* m, bool flag);

  // The record the grid draws with; its text height is left as it was.
  void GetEFNT(EFNT& rec) const;
  // Face, size, style, character set, colour and quality onto another font.
  void CopyToFont(TFont& f) const;

  std::int32_t FTag = 0;
  std::int32_t FTagExt = 0;
  TColor FBgrColor = clBtnFace;
  TColor FTopBgrColor = 0, FBotBgrColor = 0;
  std::int32_t FStrHeight = 0;
  bool FNotDefault = false;

  static const TNestedOps Ops;
};
