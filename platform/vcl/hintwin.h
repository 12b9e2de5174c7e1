// The tip window: a borderless window above the others that shows a text on
// its own colour and never takes the focus, placed in screen coordinates.
// Controls that show a text the mouse points at (a cut cell text, a tip a
// window supplies) keep one and move it about.
//
//   auto* tip = new THintWindow(owner);
//   tip->SetColor(14745599);
//   TRect r = tip->CalcHintRect(Screen->Width(), text);   // at 0, 0
//   tip->ActivateHint({x, y, x + r.Right, y + r.Bottom}, text);
//   ... tip->ReleaseHandle();                             // hides it
#pragma once

#include <string>
#include <string_view>

#include "platform/vcl/forms.h"

// The small window that shows a hint text near the mouse pointer.
class THintWindow : public TForm {
 public:
  // The text starts this far inside the window on every side.
  static constexpr int kMargin = 3;

  explicit THintWindow(TComponent* owner);
  // The rectangle the text takes at (0, 0), margins included: one line per
  // CR LF, as wide as the widest line, at most maxWidth.
  TRect CalcHintRect(int maxWidth, std::string_view text);
  // Shows text (1251) at r, in screen coordinates.
  void ActivateHint(const TRect& r, std::string_view text);
  void ReleaseHandle() { SetVisible(false); }
  const std::string& Text() const { return text_; }
  // What the window's owner gave with the text (the application tip's data).
  void* HintData = nullptr;
  void Paint() override;

 private:
  std::string text_;
};
