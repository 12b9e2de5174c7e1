// The layout editor's selection tool window: a small tool window that stays
// above the edited window while controls of it are selected, with one button
// per group command. A button posts its command message to the window it was
// shown for; the pixel commands (shift, vertical spacing, label gap) take the
// step typed in the window's edit.
//
//   TSelTools tools;  SelToolsWnd = &tools;       // what ShowSelTools shows
//   ShowSelTools(form->Handle(), 3);               // the group buttons enabled
//   ... a click on "Влево" posts 1039 to the form ...
//   HideSelTools();  SelToolsWnd = nullptr;
//
// The window is made with the object and freed with it; it is never the main
// form and ends nothing when closed (closing only hides it).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/dadme.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/stdctrls.h"

// The layout editor's selection tool window, with one button per group command.
class TSelTools : public TSelToolsWnd {
 public:
  TSelTools();
  ~TSelTools() override;
  TSelTools(const TSelTools&) = delete;
  TSelTools& operator=(const TSelTools&) = delete;

  void Setup(HWND target, std::int32_t count, bool enabled) override;
  void Show() override;
  void Hide() override;

  HWND Target() const { return target_; }
  std::int32_t Count() const { return count_; }
  TForm* Window() const { return form_; }
  // The command buttons in table order, and the step's edit.
  const std::vector<TButton*>& Buttons() const { return buttons_; }
  TEdit* StepEdit() const { return step_; }
  // The step in pixels: the edit's number, 1 when it holds none, at most 500.
  int Step() const;

 private:
  void Send(std::size_t tool);

  TForm* form_ = nullptr;
  TEdit* step_ = nullptr;
  std::vector<TButton*> buttons_;
  HWND target_ = 0;
  std::int32_t count_ = 0;
};
