// The toolkit's windows on a real X server under a window manager, for
// keys_test.py, which types on the X server's keyboard from outside. Every
// window holds an edit, the first control of its tab order that takes keys
// (a control without a tab stop lies before it). The main window "Main", an
// MDI frame and the application's main form, is shown at the start, with a
// menu bar of a menu "DB" (items "Again" and "Auth") and an item "Top" with
// no menu of its own; a picked item is added to the picks. A line on the
// input shows another window, each typed into by the test while it is up:
//
//   Child    the MDI child "Child"
//   Plain    the plain window "Plain", owned by the main window
//   Fixed    the fixed-size modal window "Fixed"; "close" closes it
//   Sizeable the sizeable modal window "Sizeable"; "close" closes it
//   box      a message box captioned "Box", closed by the keyboard
//   ?        answered, after what was posted before it, with a line
//            "NAME TEXT" per window (TEXT "-" when its edit is empty), a
//            line "Picks NAMES" (the items picked, in order), then "."
//
// Any other line (or the input's end) ends it.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "toolkit/core/wform.h"

namespace {

std::string picks;

// Messages of the probe's own, past the system's.
constexpr std::uint32_t kShow = 0x8001, kClose = 0x8002, kBox = 0x8003, kAsk = 0x8004;

struct Window : TWForm {
  Window(TComponent* owner, const char* name, TFormStyle style, TBorderStyle border, int left, int top,
         bool modal = false)
      : TWForm(owner), modal(modal) {
    SetCaption(name);
    SetFormStyle(style);
    SetBorderStyle(border);
    SetBounds(left, top, 400, 300);
    auto* passed = new TWinControl(this);  // no tab stop
    passed->SetParent(this);
    passed->SetBounds(0, 0, 20, 20);
    edit = new TEdit(this);
    edit->SetParent(this);
    edit->SetBounds(10, 30, 200, 24);
    if (style == fsMDIForm) edit->SetAlign(alTop);
  }
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      case kShow: {
        auto* w = reinterpret_cast<Window*>(m.WParam);
        if (w->modal) w->ShowModal();  // the loop goes on inside
        else w->Show();
        return;
      }
      case kClose:
        if (Modal()) SetModalResult(mrOk);
        return;
      case kBox: Application->MessageBox(Handle(), "Box", "Box", 0); return;
      case kAsk:
        std::printf("%s %s\n", Caption().c_str(), edit->Text().empty() ? "-" : edit->Text().c_str());
        std::fflush(stdout);
        if (m.WParam) {
          std::printf("Picks %s\n.\n", picks.empty() ? "-" : picks.c_str());
          std::fflush(stdout);
        }
        return;
      default: TWForm::WndProc(m);
    }
  }
  // The probe closes its windows itself: a closed non-modal window stays.
  void DoClose(TCloseAction& action) override { action = caHide; }
  TEdit* edit;
  bool modal;
};

}  // namespace

int main() {
  new TApplication();
  auto* main = new Window(nullptr, "Main", fsMDIForm, bsSizeable, 40, 40);
  Application->SetMainForm(main);
  main->SetClientWidth(1000);
  main->SetClientHeight(700);
  auto* bar = new TMainMenu(main);
  auto item = [&](TMenuItem* parent, const char* caption) {
    auto* i = new TMenuItem(main);
    i->SetCaption(caption);
    i->OnClick = [](TMenuItem* picked) { picks += (picks.empty() ? "" : ",") + picked->Caption(); };
    parent->Add(i);
    return i;
  };
  TMenuItem* db = item(bar->Items(), "DB");
  item(db, "Again");
  item(db, "Auth");
  item(bar->Items(), "Top");
  main->SetMenu(bar);
  std::vector<Window*> windows{main};
  windows.push_back(new Window(main, "Child", fsMDIChild, bsSizeable, 20, 60));
  windows.push_back(new Window(main, "Plain", fsNormal, bsSizeable, 1100, 60));
  windows.push_back(new Window(main, "Fixed", fsNormal, bsDialog, 300, 200, true));
  windows.push_back(new Window(main, "Sizeable", fsNormal, bsSizeable, 300, 200, true));
  std::vector<std::string> names;
  for (Window* w : windows) names.push_back(w->Caption());
  main->Show();
  std::thread input([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      Window* to = nullptr;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (line == names[i]) to = windows[i];
      if (to) {
        Application->PostMessage(main->Handle(), kShow, reinterpret_cast<WPARAM>(to), 0);
      } else if (line == "close") {
        for (Window* w : windows) Application->PostMessage(w->Handle(), kClose, 0, 0);
      } else if (line == "box") {
        Application->PostMessage(main->Handle(), kBox, 0, 0);
      } else if (line == "?") {
        for (Window* w : windows) Application->PostMessage(w->Handle(), kAsk, w == windows.back(), 0);
      } else {
        break;
      }
    }
    Application->Terminate();
  });
  Application->Run();
  input.join();
  delete main;  // with the windows it owns
  delete Application;
  return 0;
}
