// The toolkit's windows on a real X server, for taskbar_test.py, which reads
// their taskbar entries from outside. The probe shows its windows one step at
// a time: at each step it prints the step's name on a line once the windows
// are on the screen, then waits for any line on its input before going on.
//
//   owner   the window "Owner" shown (no owner of its own)
//   modal   the window "Modal", owned by it, shown modally
//   after   the modal window closed
//   dfm     the window "Dfm", which has a DFM, shown
#include <cstdio>
#include <iostream>
#include <string>

#include "toolkit/core/wform.h"

namespace {

void Step(const char* name) {
  std::printf("%s\n", name);
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
}

TWForm* Window(TComponent* owner, const char* caption) {
  auto* f = new TWForm(owner);
  f->SetCaption(caption);
  f->SetBounds(100, 100, 300, 200);
  return f;
}

// Stops at its step once it is on the screen, then closes itself.
struct ModalWindow : TWForm {
  using TWForm::TWForm;
  void WndProc(TMessage& m) override {
    TWForm::WndProc(m);
    if (m.Msg != WM_WSELF || m.WParam != kSelfFocus || stopped) return;
    stopped = true;
    Update();
    Step("modal");
    PostMessage(Handle(), WM_WSELF, kSelfClose, 0);
  }
  bool stopped = false;
};

}  // namespace

int main() {
  new TApplication();
  TWForm* owner = Window(nullptr, "Owner");
  owner->Show();
  owner->Update();
  Step("owner");

  auto* modal = new ModalWindow(owner);
  modal->SetCaption("Modal");
  modal->ShowModal();
  owner->Update();
  Step("after");

  TWForm* dfm = Window(owner, "Dfm");
  dfm->FDFM = "dfm";
  dfm->Show();
  dfm->Update();
  Step("dfm");

  delete owner;
  delete Application;
  return 0;
}
