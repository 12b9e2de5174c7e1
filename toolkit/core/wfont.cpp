// The property tables and settings operations of the toolkit's fonts.
#include "toolkit/core/wfont.h"

#include <algorithm>
#include <array>


namespace {

// Describes the fonts' properties once as table rows and lets the generic table functions do the
// reading, snapshots, comparing, settings text, compiled values and registration. TWFont's
// operations work on six rows of the plain library font, TBFont's on those six and four of its
// own. The static methods bind a table to those functions, and the two Ops records wrap them for
// owners that hold a font as a nested object. Copies between fonts and drawing records bypass the
// tables. In the name lists a position is the stored ordinal.
constexpr std::string_view kPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
// Position k names bit k of the style set: fsUnderline is at position 2, bit value 4. The length
// also tells NewStyleIn how many members exist.
constexpr std::string_view kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr std::string_view kQualityNames[] = {"fqDefault",   "fqDraft",       "fqProof",           "fqNonAntialiased",
                                              "fqAntialiased", "fqClearType", "fqClearTypeNatural"};

// The rows of the library's font for any class derived from it.
template <class T>
constexpr std::array<TPropDesc<T>, 6> FontRows() {
  // Row order is the order of snapshot entries and settings lines, so moving a row changes both.
  // The style setter keeps four bits: 0xFA becomes 0x0A, italic and strikeout. The character set
  // has no row, so it does not travel in streams or settings.
  return {{
      {.num = 2, .name = "Color", .code = pcInt, .saved = true,
       .get = [](const T& f) { return static_cast<std::int32_t>(f.Color()); },
       .set = [](T& f, std::int32_t v) { f.SetColor(v); }},
      {.num = 4, .name = "Name", .code = pcStr, .saved = true,
       .getS = [](const T& f) { return f.Name(); },
       .setS = [](T& f, std::string_view v) { f.SetName(v); }},
      {.num = 5, .name = "Pitch", .code = pcEnum, .saved = true,
       .get = [](const T& f) { return static_cast<std::int32_t>(f.Pitch()); },
       .set = [](T& f, std::int32_t v) { f.SetPitch(static_cast<TFontPitch>(v)); },
       .enumType = "TFontPitch", .enumNames = kPitchNames},
      {.num = 6, .name = "Size", .code = pcInt, .saved = true,
       .get = [](const T& f) { return static_cast<std::int32_t>(f.Size()); },
       .set = [](T& f, std::int32_t v) { f.SetSize(v); }},
      {.num = 7, .name = "Style", .code = pcSet, .saved = true,
       .get = [](const T& f) { return static_cast<std::int32_t>(f.Style()); },
       .set = [](T& f, std::int32_t v) { f.SetStyle(static_cast<TFontStyles>(v & 0x0F)); },
       .enumType = "TFontStyle", .enumNames = kStyleNames},
      {.num = 8, .name = "Quality", .code = pcEnum, .saved = true,
       .get = [](const T& f) { return static_cast<std::int32_t>(f.Quality()); },
       .set = [](T& f, std::int32_t v) { f.SetQuality(static_cast<std::uint8_t>(v)); },
       .enumType = "TFontQuality", .enumNames = kQualityNames, .enumMod128 = true},
  }};
}

// Built for TFont rather than TWFont, because the TWFont operations accept any library font.
const auto kWFontRows = FontRows<TFont>();

// Built by a function called on the spot, so the table can be assembled in steps and still be
// const.
const auto kBFontRows = [] {
  std::array<TPropDesc<TBFont>, 10> rows{};
  const auto font = FontRows<TBFont>();
  // Fills rows 0 to 5; the grid font's own rows follow at fixed positions 6 to 9. A row added to
  // FontRows would need a larger array and new positions below.
  std::copy(font.begin(), font.end(), rows.begin());
  rows[6] = {.num = 9, .name = "NotDefault", .code = pcBool, .saved = true,
             .get = [](const TBFont& f) { return static_cast<std::int32_t>(f.FNotDefault); },
             .set = [](TBFont& f, std::int32_t v) { f.FNotDefault = v != 0; }};
  rows[7] = {.num = 10, .name = "BackgroundColor", .code = pcInt, .saved = true,
             .get = [](const TBFont& f) { return f.FBgrColor; },
             .set = [](TBFont& f, std::int32_t v) { f.FBgrColor = v; }};
  rows[8] = {.num = 11, .name = "TopBackgroundColor", .code = pcInt, .saved = true,
             .get = [](const TBFont& f) { return f.FTopBgrColor; },
             .set = [](TBFont& f, std::int32_t v) { f.FTopBgrColor = v; }};
  rows[9] = {.num = 12, .name = "BotBackgroundColor", .code = pcInt, .saved = true,
             .get = [](const TBFont& f) { return f.FBotBgrColor; },
             .set = [](TBFont& f, std::int32_t v) { f.FBotBgrColor = v; }};
  return rows;
}();

// The span only points at the table, which is safe to hand out because the table lives as long as
// the program.
std::span<const TPropDesc<TFont>> WRows() { return kWFontRows; }
std::span<const TPropDesc<TBFont>> BRows() { return kBFontRows; }

}  // namespace

// ---- font copies

void SetFontEFNT(const EFNT& rec, TFont& font) {
  // The record has no pitch, so the target font keeps the one it had.
  font.SetName(rec.Name.view());
  font.SetSize(rec.Size);
  font.SetStyle(rec.Style);
  font.SetCharset(rec.Charset);
  font.SetColor(rec.Color);
  font.SetQuality(rec.Quality);
}

// Pitch is not copied: a fixed-pitch target stays so whatever the source has. For a full copy
// TWFont has its assignment from TFont.
void CopyFontTo(const TFont& src, TFont& dst) {
  dst.SetName(src.Name());
  dst.SetSize(src.Size());
  dst.SetStyle(src.Style());
  dst.SetCharset(src.Charset());
  dst.SetColor(src.Color());
  dst.SetQuality(src.Quality());
}

void CopyFontToW(const TFont& src, TWFont& dst) { CopyFontTo(src, dst); }

// ---- TWFont

void TWFont::LoadPropsIn(TFont& f, TPropStream& s) { ::LoadPropsIn(WRows(), f, s, TUnknownProp::kStop); }
// The leading :: picks the generic table function. Without it the name would find this class's own
// member, which hides the global one.
void TWFont::FixSettingsIn(const TFont& f, TPropStream& s) { ::FixSettingsIn(WRows(), f, s); }
bool TWFont::NewSettingsIn(const TFont& f, TPropStream& s) { return ::NewSettingsIn(WRows(), f, s); }

// Tests the style set alone, for a caller that has already read the property number. The stream
// must stand at the set's length byte. A stored member beyond the four known ones counts as a
// difference, so a stored 0x12 differs from plain italic, 0x02.
bool TWFont::NewStyleIn(const TFont& f, TPropStream& s) {
  return proptable::SetDiffers(s, f.Style(), std::size(kStyleNames));
}

void TWFont::TransSettsLoop(const TFont& f, TPropStream& s, TSettsOut& out) { ::TransSettsLoop(WRows(), f, s, out); }

void TWFont::TransSettsIn(const TFont& f, TPropStream& s, TSettsOut& out, std::string_view name) {
  ::TransSettsIn(WRows(), "TWFont", f, s, out, name);
}

void TWFont::ForwSettsIn(TFont& f, const TQYAVCL* values) { ::ForwSettsIn(WRows(), f, values); }
// Registers under the upper-case name, which is the one to look up in a module; the settings text
// uses the mixed-case one.
void TWFont::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(WRows(), "TWFONT", m, flag); }

// Entries are positional and must keep the order of TNestedOps. The object arrives as an untyped
// pointer and is cast without a check, so an owner's row must hand over the address of a font.
const TNestedOps TWFont::Ops = {
    "TWFont",
    [](void* o, TPropStream& s) { LoadPropsIn(*static_cast<TFont*>(o), s); },
    [](const void* o, TPropStream& s) { FixSettingsIn(*static_cast<const TFont*>(o), s); },
    [](const void* o, TPropStream& s) { return NewSettingsIn(*static_cast<const TFont*>(o), s); },
    [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
      TransSettsIn(*static_cast<const TFont*>(o), s, out, name);
    },
    [](void* o, const TQYAVCL* v) { ForwSettsIn(*static_cast<TFont*>(o), v); },
    RegClassQYFRE,
};

// ---- TBFont

void TBFont::LoadPropsIn(TBFont& f, TPropStream& s) { ::LoadPropsIn(BRows(), f, s, TUnknownProp::kStop); }
// These go through BRows, so entries 9 to 12 are stored too. Using the TWFont operation on a grid
// font would leave out its background colours and NotDefault.
void TBFont::FixSettingsIn(const TBFont& f, TPropStream& s) { ::FixSettingsIn(BRows(), f, s); }
bool TBFont::NewSettingsIn(const TBFont& f, TPropStream& s) { return ::NewSettingsIn(BRows(), f, s); }
void TBFont::TransSettsLoop(const TBFont& f, TPropStream& s, TSettsOut& out) { ::TransSettsLoop(BRows(), f, s, out); }

void TBFont::TransSettsIn(const TBFont& f, TPropStream& s, TSettsOut& out, std::string_view name) {
  ::TransSettsIn(BRows(), "TBFont", f, s, out, name);
}

// Values that the chain does not carry stay as they are in the font.
void TBFont::ForwSettsIn(TBFont& f, const TQYAVCL* values) { ::ForwSettsIn(BRows(), f, values); }
void TBFont::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(BRows(), "TBFONT", m, flag); }

void TBFont::GetEFNT(EFNT& rec) const {
  // A name of 60 characters is cut to its first 48; a shorter one is taken whole. The record keeps
  // its own copy, so later changes to the font do not reach it.
  rec.Name = std::string_view(Name()).substr(0, kEfntNameMax);
  rec.Size = Size();
  rec.Style = Style();
  rec.Charset = Charset();
  rec.Color = Color();
  rec.Quality = Quality();
  rec.ColorBgr = FBgrColor;
  rec.TopColorBgr = FTopBgrColor;
  rec.BotColorBgr = FBotBgrColor;
}

// Passes the grid font as a plain font, so its background colours, tag and flags stay behind, and
// so does the pitch.
void TBFont::CopyToFont(TFont& f) const { CopyFontTo(*this, f); }

// The same layout as TWFont's record, but the casts here expect a TBFont. Handing it a plain font
// would make the extra rows access fields that object does not have.
const TNestedOps TBFont::Ops = {
    "TBFont",
    [](void* o, TPropStream& s) { LoadPropsIn(*static_cast<TBFont*>(o), s); },
    [](const void* o, TPropStream& s) { FixSettingsIn(*static_cast<const TBFont*>(o), s); },
    [](const void* o, TPropStream& s) { return NewSettingsIn(*static_cast<const TBFont*>(o), s); },
    [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
      TransSettsIn(*static_cast<const TBFont*>(o), s, out, name);
    },
    [](void* o, const TQYAVCL* v) { ForwSettsIn(*static_cast<TBFont*>(o), v); },
    RegClassQYFRE,
};
