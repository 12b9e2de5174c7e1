// The toolkit's windows on a real X server whose screen changes its size, for
// display_test.py, which changes it from outside (RandR). The probe shows a
// plain window, an MDI frame and a list window inside the frame, each designed
// for a 1920 x 1080 screen, prints "shown" once they are on the screen and then,
// whenever the client size of one of them changes, a line "NAME WIDTHxHEIGHT".
// With the argument "maximized" the MDI frame is shown maximized. A line "?"
// on its input is answered, after what was posted before it, with the line
// "Main WIDTHxHEIGHT maximized" (or "normal"): the frame's client size and
// state as the program holds them. Any other line (or the input's end) ends it.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "toolkit/core/wform.h"

namespace {

bool gShown = false;
constexpr std::uint32_t kAsk = 0x8001;  // a message of the probe's own, past the system's

struct Window : TWForm {
  Window(const char* name, TFormStyle style, int width, int height) : TWForm(nullptr) {
    SetCaption(name);
    SetFormStyle(style);
    SetBounds(0, 0, width, height);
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
    if (m.Msg != kAsk) return TWForm::WndProc(m);
    std::printf("%s %dx%d %s\n", Caption().c_str(), ClientWidth(), ClientHeight(),
                WindowState() == wsMaximized ? "maximized" : "normal");
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  new TApplication();
  auto* frame = new Window("Main", fsMDIForm, 1000, 800);
  if (argc > 1 && std::string(argv[1]) == "maximized") frame->SetWindowState(wsMaximized);
  Application->SetMainForm(frame);
  auto* list = new Window("List", fsMDIChild, 600, 400);
  auto* plain = new Window("Plain", fsNormal, 1000, 800);
  for (Window* w : {frame, list, plain}) w->Show();
  Application->ProcessMessages();
  for (Window* w : {frame, list, plain})
    std::printf("%s %dx%d\n", w->Caption().c_str(), w->ClientWidth(), w->ClientHeight());
  std::printf("shown\n");
  std::fflush(stdout);
  gShown = true;
  std::thread input([frame] {
    std::string line;
    while (std::getline(std::cin, line) && line == "?") Application->PostMessage(frame->Handle(), kAsk, 0, 0);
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
