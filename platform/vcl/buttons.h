// Push buttons drawn by the library: the plain button and the bit-button
// with a glyph beside its caption.
//
// A click (the mouse, the space bar, Enter on the focused button, Enter for
// the default button and Esc for the cancel button of its form) raises
// OnClick and gives the form the button's ModalResult.
//
//   auto* ok = new TBitBtn(form); ok->SetParent(form);
//   ok->SetCaption("Войти"_w); ok->Default = true; ok->ModalResult = mrOk;
//   std::string_view bmp = BitmapResource("OK_BMP");
//   ok->Glyph().LoadFromBytes(bmp.data(), bmp.size());
#pragma once

#include <cstdint>

#include "platform/vcl/forms.h"

// A push button with a caption; Default and Cancel answer Enter and Escape in its form.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  bool Default = false, Cancel = false;
  TModalResult ModalResult = mrNone;

  void Click() override;
  void Paint() override;
  bool DialogKey(std::uint16_t vk) override;
  void KeyDefault(std::uint16_t vk, TShiftState shift) override;

 protected:
  // Draws the glyph and caption inside r (a bit-button adds its glyph).
  virtual void PaintContent(const TRect& r);
  // The form's active control, or the default button while no button is.
  bool Active() const;
};

// The stock glyph and modal result of a bitmap button.
enum TBitBtnKind : std::uint8_t {
  bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll
};
// Where a button's glyph sits beside its caption.
enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonStyle : std::uint8_t { bsAutoDetect, bsWin31, bsNew };  // How a bitmap button is drawn.

// The glyph holds NumGlyphs pictures side by side (up, disabled, ...); its
// bottom-left pixel's colour is transparent. With Margin -1 glyph and
// caption are centred together; else the glyph stands Margin pixels from
// its edge. Spacing separates them.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  TBitmap& Glyph() { return glyph_; }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout l);
  int Margin() const { return margin_; }
  void SetMargin(int m);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int n);  // 1 to 4
  int Spacing() const { return spacing_; }
  void SetSpacing(int s);
  // Stored only: the kinds' stock captions and glyphs are not supplied.
  TBitBtnKind Kind = bkCustom;
  TButtonStyle Style = bsAutoDetect;

 protected:
  void PaintContent(const TRect& r) override;

 private:
  TBitmap glyph_;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1, numGlyphs_ = 1, spacing_ = 4;
};
