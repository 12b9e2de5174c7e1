// The sign-in dialog on a real X server, for signin_test.py, which works it
// with the mouse. The dialog is shown modally as the program shows it; lines
// on the probe's input are read by a thread of their own and handed to the
// dialog's window as messages, so the dialog's loop runs freely between them:
//
//   report  prints where the dialog's client area and each shown control lie
//           on the screen, "NAME LEFT TOP WIDTH HEIGHT" (the client area
//           named "FORM"), then "."
//   end     closes the dialog
//
// When the dialog closes the probe prints "accepted" or "cancelled", and ends
// at the end of its input.
//
//   signin_probe
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/forms.h"
#include "workstation/enterdb.h"
#include "workstation/program.h"

namespace {

constexpr std::uint32_t kCommand = 0x0400 + 77;  // a line came on the input

void Print(const char* name, int left, int top, int width, int height) {
  std::printf("%s %d %d %d %d\n", name, left, top, width, height);
}

// Every shown control under c, walked without recursion: the dialog's
// controls nest two deep.
void ReportControls(TWinControl* root) {
  std::vector<TWinControl*> todo{root};
  while (!todo.empty()) {
    TWinControl* w = todo.back();
    todo.pop_back();
    for (int i = 0; i < w->ControlCount(); ++i) {
      TControl* c = w->Controls(i);
      if (!c->Visible() || c->Name().empty()) continue;
      int x = 0, y = 0;
      c->ClientToScreen(x, y);
      Print(c->Name().c_str(), x, y, c->Width(), c->Height());
      if (c->Windowed()) todo.push_back(static_cast<TWinControl*>(c));
    }
  }
}

// The lines read and not yet handled.
std::mutex gLock;
std::vector<std::string> gLines;

class ProbedDialog : public TEnterDB {
 public:
  ProbedDialog() : TEnterDB(REBOK{}) {}

  void WndProc(TMessage& m) override {
    if (m.Msg != kCommand) return TEnterDB::WndProc(m);
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> hold(gLock);
      lines.swap(gLines);
    }
    for (const std::string& line : lines) {
      if (line == "end") {
        Close();
      } else if (line == "report") {
        int x = 0, y = 0;
        ClientToScreen(x, y);
        Print("FORM", x, y, ClientWidth(), ClientHeight());
        ReportControls(this);
        std::printf(".\n");
      }
    }
    std::fflush(stdout);
  }
};

}  // namespace

int main() {
  StartWorkstationUnits();
  new TApplication();
  auto* d = new ProbedDialog();
  const HWND wnd = d->Handle();
  std::thread reader([wnd] {
    std::string line;
    while (std::getline(std::cin, line)) {
      {
        std::lock_guard<std::mutex> hold(gLock);
        gLines.push_back(line);
      }
      Application->PostMessage(wnd, kCommand, 0, 0);  // refused once the dialog is gone
    }
  });
  const bool accepted = d->ShowModal() == mrOk;
  std::printf("%s\n", accepted ? "accepted" : "cancelled");
  std::fflush(stdout);
  delete d;
  reader.join();
  delete Application;
  StopWorkstationUnits();
  return 0;
}
