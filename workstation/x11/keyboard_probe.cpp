// The sign-in dialog on a real X server, for keyboard_test.py, which changes
// the keyboard's layout and Caps Lock from outside. The dialog is shown
// modally as the program shows it; after each tick of its own timer (which
// refreshes the keyboard's indicators) the probe prints what the two fields
// show, "LANG|CAPS", and grabs the dialog into PREFIX-N.png (N from 1); then
// it waits for a line on its input before the next tick may print, and ends
// on "end".
//
//   keyboard_probe PREFIX
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/vcl/forms.h"
#include "workstation/enterdb.h"
#include "workstation/program.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string prefix = argv[1];
  int step = 0;
  StartWorkstationUnits();
  new TApplication();
  auto* d = new TEnterDB(REBOK{});
  const auto refresh = d->TIMER->OnTimer;
  d->TIMER->OnTimer = [&](TTimer* t) {
    refresh(t);
    std::printf("%s|%s\n", d->TXTLANG->Text().c_str(), d->TXTCAPS->Text().c_str());
    std::fflush(stdout);
    GrabFormToPng(d->Handle(), prefix + "-" + std::to_string(++step) + ".png");
    std::string line;
    if (!std::getline(std::cin, line) || line == "end") d->Close();
  };
  d->ShowModal();
  delete d;
  delete Application;
  StopWorkstationUnits();
  return 0;
}
