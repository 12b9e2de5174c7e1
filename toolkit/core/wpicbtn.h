// The toolkit's picture button (TWImage), in one of two ways chosen by its
// caption:
// - a bitmap button shows the bitmap named by Bitmap, the one named by
//   BitmapA under the mouse, and a grey copy while disabled; the colour of
//   its pixel (1, 1) shows in the window's colour;
// - a caption button draws its caption into its picture: a plain face, a
//   hover face (rounded frame, optional vertical gradient, caption in
//   MouseEnterColor) and a disabled face (embossed caption). The faces are
//   drawn once per size and kept as pixel copies; the mouse and the enabled
//   state only copy them back.
//
//   auto* b = TWImage::CreateX("BTNFIND", form, panel, " Поиск "_w);
//   b->LoadProps(kDesign, sizeof kDesign - 1);   // font, colours, place
//
// A click shows the button's tool panel when a panel named it (through the
// panel unit's seam, SetToolPanelShow); a window may put its own click
// handler in its place. PrevZazor and PrevTopZazor place a button after the
// previous picture button of its parent in a row or a column. Scaling keeps
// a bitmap button's size, and a caption button's size follows its scaled
// font; the corner ellipse and the gaps scale from their present values.
//
// The faces are at most 4096 pixels a side (paddings come from settings
// texts), and a missing face is built when first needed.
//
// Properties (stream numbers, script registration "TWIMAGE"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 Center, 12 IncrementalDisplay, 14 Proportional, 15 Stretch,
// 16 Transparent, 17 Visible, 18 Enabled, 19 Anchors, 21 Bitmap, 22 BitmapA,
// 23 StandCursor, 24 Font, 25 Caption, 26 MouseEnterColor,
// 27 DoMouseEnterLeave, 28 NoChangeBgrMouse, 29 WidthBorderRound,
// 30 HeightBorderRound, 31 PaddingHorz, 32 PaddingVert, 33 ColorTop,
// 34 ColorBot, 35 PrevZazor, 36 PrevTopZazor, 37 Techno, 38 IncludeIn; all
// but Visible and Enabled saved.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/extctrls.h"
#include "toolkit/core/standcur.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wfont.h"

// Shows a tool panel under the control that asked, in the control's
// rectangle r; the panel unit installs it.
using TToolPanelShow = void (*)(TControl* panel, TControl* by, const TRect& r);
void SetToolPanelShow(TToolPanelShow show);

// The pixels of a picture, row by row, at the size they were taken.
struct TPixelCopy {
  int w = 0, h = 0;
  std::vector<TColor> px;
  bool Empty() const { return px.empty(); }
};

// The toolkit's picture of a named bitmap.
class TWImage : public TWControl<TWImage, TImage> {
 public:
  static constexpr std::string_view kClassName = "TWImage";
  static constexpr int kMaxFaceSide = 4096;
  explicit TWImage(TComponent* owner);
  static TWImage* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                          std::string_view caption = {}, std::string_view hint = {});
  static std::span<const TPropDesc<TWImage>> Table();

  // ---- properties with effects
  // Shows the enabled or disabled look, unless the window still awaits its
  // first scaling.
  void SetEnabled(bool on);
  const std::string& Bitmap() const { return FBitmap; }
  void SetBitmap(std::string_view name);
  // The caption's size in the button's font becomes the button's size; the
  // caption the button has already changes nothing.
  void SetCaption(std::string_view text);
  TColor MouseEnterColor() const { return FMouseEnterColor; }
  // Switches the hover colouring on.
  void SetMouseEnterColor(TColor c);
  std::uint8_t StandCursor() const { return FStandCursor; }
  // A value beyond the enumeration is kept and leaves the cursor.
  void SetStandCursor(std::uint8_t v);
  std::int32_t PrevZazor() const { return FPrevZazor; }
  void SetPrevZazor(std::int32_t gap);
  std::int32_t PrevTopZazor() const { return FPrevTopZazor; }
  void SetPrevTopZazor(std::int32_t gap);
  // ---- as a panel sees the button: the tool panel its click shows (set by
  // the panel whose ActionTools names it), its Enabled with the look, and
  // its right and bottom edge for the tool panel's scaling
  void SetToolPanel(TWPanel* panel) override;
  void SetEnabledW(bool v) override { SetEnabled(v); }
  void MashtRG(TMashtRGMode mode, int& right, int& bottom) override;
  TWFont& FontW() { return FFont; }

  // ---- protocol
  TWOps PublishedOps() const override;
  // The table's reading; then the design font size, and a caption button on
  // a window that needs no scaling makes its faces.
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;

  // ---- events (installed by the constructor)
  void DoClick();
  void HoverEnter();
  void HoverLeave();

  // ---- looks
  // The parent's colour on a panel or tab sheet, else the window's.
  TColor BackColor() const;
  void BuildFaces();
  void ShowEnabled(bool on);
  void ShowHover(bool on);
  bool HasFaces() const { return !FLco.Empty(); }

  std::string FBitmapA;
  bool FDoMouseEnterLeave = false, FNoChangeBgrMouse = false;
  std::int32_t FWidthBorderRound = 0, FHeightBorderRound = 0, FPaddingHorz = 0, FPaddingVert = 0;
  TColor FColorTop = 0, FColorBot = 0;

 private:
  bool CaptionButton() const { return !Caption().empty(); }
  void ShowBitmap(std::string_view name);
  void DrawFace(TPixelCopy& face);
  void FillGradient();
  void SavePixels(TPixelCopy& copy);
  void PutPixels(const TPixelCopy& copy);
  // The previous control of the parent when it is a picture button with a positive PrevZazor.
  TWImage* ChainedBefore() const;

  std::string FBitmap;
  std::uint8_t FStandCursor = crsDefault;
  TWFont FFont;
  TColor FMouseEnterColor = 0;
  bool Fclx = false;
  TPixelCopy FAco, FLco, FDco, FDbi;
  TGuarded<TControl> FToolPanel;
  std::int32_t FPrevZazor = 0, FPrevTopZazor = 0;
};
