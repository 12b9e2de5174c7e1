// The launcher's program and window: a frameless silver splash window with the
// logo that runs the update job once, synchronously, on the user-interface
// thread, starts the workstation and closes. It runs, as the workstation does,
// under the toolkit's application runner (RunWApp), without a database service.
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

#include "launcher/update.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/core/wstatusbar.h"

// The launcher's splash window: it runs the update job, starts the workstation and closes.
class TMainFormLAUNCHER : public TWForm {
 public:
  explicit TMainFormLAUNCHER(TComponent* owner);

  // The application's message hook first, then the status messages.
  void WndProc(TMessage& m) override;
  // Texts of panels 1, 2 and 3; an absent text empties its panel.
  void SetLauncherStatus(std::optional<std::string> a, std::optional<std::string> b,
                         std::optional<std::string> c);

  TWStatusBar* STATUSBAR = nullptr;
  TWImage* IMG = nullptr;  // the logo, the bitmap resource "LOGO_BMP"
  TUpdateJob Job;          // FPath, the endpoints and the account live here

 private:
  void DoCreate();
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
// The application runner's main callback: the window, the job, the loop.
void RunLauncherMenu();
// Called by RunLauncherMenu with the new window before the job (tests answer
// the boxes there); null: none.
void SetLauncherStartHook(void (*hook)(TMainFormLAUNCHER& form));
// Runs the toolkit's application runner under the name, which names the
// application's folders and settings.
void StartLauncherApp(const std::string& name);
// Program entry: the name from the command line, then StartLauncherApp.
int RunLauncherProgram(int argc, const char* const* argv);
