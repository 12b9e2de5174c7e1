// New windows shown one after another on a real X server, for shows_test.py,
// which watches from outside what the program asks of the window manager. The
// main window "Main" (client area 600 x 400 at 300, 200) is shown at the
// start and "shown Main" printed; a line NAME on the input shows the new
// window of that name and prints "shown NAME" once its show has returned:
//
//   One    client area 400 x 300 at 300, 200
//   Two    at 700, 0 (the top edge)
//   Three  at 100, 500
//   Four   at 900, 300
//   Modal  at 500, 400, shown modal ("close" closes it)
//
// each designed for a 1920 x 1080 screen. A line "?" is answered, after what
// was posted before it, with a line "NAME LEFT,TOP" per shown window (its
// outer place as the program holds it), followed by " awaits" while the
// window awaits its place (TForm::AwaitsPlace), then ".". A line "maximize
// NAME" or "restore NAME" puts the shown window of that name in that state,
// as the program's own command does. Any other line (or the input's end)
// ends it.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/core/wform.h"

namespace {

// Messages of the probe's own, past the system's.
constexpr std::uint32_t kShow = 0x8001, kAsk = 0x8002, kShown = 0x8003, kClose = 0x8004, kMaximize = 0x8005,
                        kRestore = 0x8006;

struct Window : TWForm {
  Window(TComponent* owner, const char* name, int left, int top, int width, int height) : TWForm(owner) {
    SetCaption(name);
    SetBounds(left, top, width, height);
    SetClientWidth(width);
    SetClientHeight(height);
    FWidthScreen = 1920;
    FHeightScreen = 1080;
  }
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      case kShow:
        if (Caption() != "Modal") {
          Show();
          std::printf("shown %s\n", Caption().c_str());
          break;
        }
        Application->PostMessage(Handle(), kShown, 0, 0);  // taken inside the modal loop
        ShowModal();
        return;
      case kShown:
        std::printf("shown %s\n", Caption().c_str());
        break;
      case kClose:
        SetModalResult(mrOk);
        return;
      case kMaximize: SetWindowState(wsMaximized); return;
      case kRestore: SetWindowState(wsNormal); return;
      case kAsk:
        if (Visible()) std::printf("%s %d,%d%s\n", Caption().c_str(), Left(), Top(), AwaitsPlace() ? " awaits" : "");
        if (m.WParam) std::printf(".\n");
        break;
      default: return TWForm::WndProc(m);
    }
    std::fflush(stdout);
  }
};

}  // namespace

int main() {
  new TApplication();
  auto* main = new Window(nullptr, "Main", 300, 200, 600, 400);
  Application->SetMainForm(main);
  const std::vector<Window*> windows{main, new Window(main, "One", 300, 200, 400, 300),
                                     new Window(main, "Two", 700, 0, 400, 300), new Window(main, "Three", 100, 500, 400, 300),
                                     new Window(main, "Four", 900, 300, 400, 300),
                                     new Window(main, "Modal", 500, 400, 400, 300)};
  std::vector<std::string> names;
  for (Window* w : windows) names.push_back(w->Caption());
  Application->PostMessage(main->Handle(), kShow, 0, 0);
  std::thread input([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "close") {
        Application->PostMessage(windows.back()->Handle(), kClose, 0, 0);
        continue;
      }
      if (line == "?") {
        for (Window* w : windows) Application->PostMessage(w->Handle(), kAsk, w == windows.back(), 0);
        continue;
      }
      std::uint32_t msg = kShow;
      for (const auto& [verb, command] : {std::pair{"maximize ", kMaximize}, std::pair{"restore ", kRestore}})
        if (line.starts_with(verb)) {
          line.erase(0, std::strlen(verb));
          msg = command;
        }
      std::size_t i = 0;
      while (i < names.size() && names[i] != line) ++i;
      if (i == names.size()) break;
      Application->PostMessage(windows[i]->Handle(), msg, 0, 0);
    }
    Application->Terminate();
  });
  Application->Run();
  input.join();
  delete main;  // with the windows it owns
  delete Application;
  return 0;
}
