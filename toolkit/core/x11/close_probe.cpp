// Windows freed under the pointer on a real X server, for close_test.py. The
// probe shows an MDI frame with three list windows stacked in it, each a panel
// holding a control, and prints "shown X Y": the middle of the top window's
// control on the screen, where the test puts the pointer. Once that control
// hears the pointer come, it prints "over"; a line on the input (or its end)
// then closes the frame, which frees the list windows, their panels and the
// controls in them while the pointer stays over them.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "toolkit/core/wform.h"
#include "toolkit/core/wpanel.h"

namespace {

// Stands for a grid: a windowed control that says when the pointer is over it.
struct Leaf : TWinControl {
  using TWinControl::TWinControl;
  void MouseEnter() override {
    TWinControl::MouseEnter();
    std::printf("over\n");
    std::fflush(stdout);
  }
};

}  // namespace

int main() {
  new TApplication();
  auto* frame = new TWForm(nullptr);
  frame->SetCaption("Main");
  frame->SetFormStyle(fsMDIForm);
  frame->SetBounds(0, 0, 900, 700);
  Application->SetMainForm(frame);
  frame->Show();
  Leaf* top = nullptr;
  for (const char* name : {"List1", "List2", "List3"}) {
    auto* list = new TWForm(frame);
    list->SetCaption(name);
    list->SetFormStyle(fsMDIChild);
    list->SetBounds(0, 0, 600, 400);
    auto* panel = TWPanel::CreateX("Pnl", list, list);
    panel->SetAlign(alClient);
    top = new Leaf(list);
    top->SetParent(panel);
    top->SetAlign(alClient);
    list->Show();
  }
  Application->ProcessMessages();
  top->Update();
  int x = top->Width() / 2, y = top->Height() / 2;
  top->ClientToScreen(x, y);
  std::printf("shown %d %d\n", x, y);
  std::fflush(stdout);
  std::thread input([] {
    std::string line;
    std::getline(std::cin, line);
    Application->Terminate();
  });
  Application->Run();
  input.join();
  delete frame;
  delete Application;
  return 0;
}
