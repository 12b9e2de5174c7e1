// The launcher's program and window: a frameless silver splash window with the
// logo that runs the update job once, synchronously, on the user-interface
// thread, starts the workstation and closes.
//
//   int main(int argc, char** argv) { return RunLauncherProgram(argc, argv); }
//
// The job reports its steps as messages 2025 to 2033 posted to the window, which
// puts their texts into its status bar; the bar stays hidden, as it always has,
// and the posted messages are delivered once a loop runs (the "GetVersion" box
// or the main loop before the program ends).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/update.h"
#include "platform/vcl/forms.h"

// The status bar: named panels with a text and a width (-1: the rest).
class TLauncherStatusBar : public TGraphicControl {
 public:
  struct Panel {
    std::string name, text;
    int width = -1;
  };
  explicit TLauncherStatusBar(TComponent* owner);
  std::vector<Panel> Panels;
  void Paint() override;
};

// The logo, drawn over the window's colour.
class TLauncherLogo : public TGraphicControl {
 public:
  explicit TLauncherLogo(TComponent* owner);
  void Paint() override;
};

class TMainFormLAUNCHER : public TForm {
 public:
  explicit TMainFormLAUNCHER(TComponent* owner);

  void WndProc(TMessage& m) override;
  // Texts of panels 1, 2 and 3; an absent text empties its panel.
  void SetLauncherStatus(std::optional<std::string> a, std::optional<std::string> b,
                         std::optional<std::string> c);

  TLauncherStatusBar* STATUSBAR = nullptr;
  TLauncherLogo* IMG = nullptr;
  std::string FSettsName;
  TUpdateJob Job;  // FPath, the endpoints and the account live here
};

// The folder of the running executable with a trailing "/", in 1251.
std::string LauncherFolder();
// "LAUNCHER_001" when a parameter after the program's name is exactly "001".
std::string LauncherAppName(int argc, const char* const* argv);
// Starts the program without a shell in a session of its own, handing it no
// descriptor and not waiting for it; false when it could not be started.
bool StartWorkstation(const std::string& path);

// The whole job: show, update, start the workstation, close. An empty FPath
// of the window's job becomes LauncherFolder().
void RunLauncher(TMainFormLAUNCHER& form, const UpdateConfig& cfg);
// The main callback: the window becomes the application's main window, the job
// runs, then the message loop until the window closes.
void RunLauncherMenu(TMainFormLAUNCHER& form, const UpdateConfig& cfg);
// The application of that name with the launcher's window and settings, run
// through RunLauncherMenu.
int StartLauncherApp(const std::string& name);
// Program entry: StartLauncherApp with the name the command line chooses.
int RunLauncherProgram(int argc, const char* const* argv);
