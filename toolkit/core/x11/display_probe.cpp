// The toolkit's windows on a real X server whose screen changes its size, for
// display_test.py, which changes it from outside (RandR). The probe shows a
// plain window, an MDI frame (client area 1000 x 800 at 22, 28) and a list
// window inside the frame (600 x 400 at 10, 20), each designed for a
// 1920 x 1080 screen, prints "shown" once they are on the screen and then,
// whenever the client size of one of them changes, a line "NAME WIDTHxHEIGHT".
// With the argument "maximized" the MDI frame and its list window are shown
// maximized. A line "?" on its input is answered, after what was posted
// before it, with the lines "Main WIDTHxHEIGHT STATE LEFT,TOP" and "List ..."
// (STATE "maximized", "minimized" or "normal"): the windows' client sizes,
// states and places as the program holds them, and "Dialog ..." while the
// dialog is shown, then a line ".". A line "restore" restores the list window
// as the button of its title bar does. A line "dialog" shows a modal dialog
// owned by the frame (client area 400 x 300 at 300, 200, of the same design),
// "close" closes it. Any other line (or the input's end) ends it.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "toolkit/core/wform.h"

namespace {

bool gShown = false;
// Messages of the probe's own, past the system's.
constexpr std::uint32_t kAsk = 0x8001, kRestore = 0x8002, kDialog = 0x8003, kClose = 0x8004, kAsked = 0x8005;

struct Window : TWForm {
  Window(const char* name, TFormStyle style, int left, int top, int width, int height, TWForm* owner = nullptr)
      : TWForm(owner) {
    SetCaption(name);
    SetFormStyle(style);
    SetBounds(left, top, width, height);
    SetClientWidth(width);
    SetClientHeight(height);
    FWidthScreen = 1920;
    FHeightScreen = 1080;
  }
  void Resize() override {
    TWForm::Resize();
    if (!gShown) return;
    std::printf("%s %dx%d\n", Caption().c_str(), ClientWidth(), ClientHeight());
    std::fflush(stdout);
  }
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      case kRestore: Perform(WM_SYSCOMMAND, SC_RESTORE, 0); return;
      case kDialog: dialog->ShowModal(); return;  // the loop goes on inside
      case kClose: SetModalResult(mrOk); return;
      case kAsked:
        std::printf(".\n");
        std::fflush(stdout);
        return;
      case kAsk:
        if (!Visible()) return;
        break;
      default: return TWForm::WndProc(m);
    }
    const char* state = WindowState() == wsMaximized ? "maximized" : WindowState() == wsMinimized ? "minimized" : "normal";
    std::printf("%s %dx%d %s %d,%d\n", Caption().c_str(), ClientWidth(), ClientHeight(), state, Left(), Top());
    std::fflush(stdout);
  }
  Window* dialog = nullptr;  // the frame's
};

}  // namespace

int main(int argc, char** argv) {
  new TApplication();
  const bool maximized = argc > 1 && std::string(argv[1]) == "maximized";
  auto* frame = new Window("Main", fsMDIForm, 22, 28, 1000, 800);
  Application->SetMainForm(frame);
  auto* list = new Window("List", fsMDIChild, 10, 20, 600, 400);
  auto* plain = new Window("Plain", fsNormal, 0, 0, 1000, 800);
  frame->dialog = new Window("Dialog", fsNormal, 300, 200, 400, 300, frame);
  if (maximized) frame->SetWindowState(wsMaximized);
  for (Window* w : {frame, list, plain}) w->Show();
  Application->ProcessMessages();
  if (maximized) list->SetWindowState(wsMaximized);  // as its title bar's button does, once it is shown
  Application->ProcessMessages();
  for (Window* w : {frame, list, plain})
    std::printf("%s %dx%d\n", w->Caption().c_str(), w->ClientWidth(), w->ClientHeight());
  std::printf("shown\n");
  std::fflush(stdout);
  gShown = true;
  std::thread input([frame, list] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "restore") {
        Application->PostMessage(list->Handle(), kRestore, 0, 0);
      } else if (line == "dialog") {
        Application->PostMessage(frame->Handle(), kDialog, 0, 0);
      } else if (line == "close") {
        Application->PostMessage(frame->dialog->Handle(), kClose, 0, 0);
      } else if (line == "?") {
        for (Window* w : {frame, list, frame->dialog}) Application->PostMessage(w->Handle(), kAsk, 0, 0);
        Application->PostMessage(frame->Handle(), kAsked, 0, 0);
      } else {
        break;
      }
    }
    Application->Terminate();
  });
  Application->Run();
  input.join();
  delete plain;
  delete list;
  delete frame;
  delete Application;
  return 0;
}
