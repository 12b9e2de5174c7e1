// The workstation program: its start-up of units, the program body that hands
// the application record to the toolkit's runner, the main-menu callback that
// runs the main window, and the store of the windows' user settings.
//
//   int main(int argc, char** argv) { return WorkstationEntry(argc, argv); }
//
// Any argument that is exactly "set" ends the program at once, before any
// window, folder or connection exists. Otherwise the runner prepares the
// framework with the database service "Brenmoor_cli" and the TSers callbacks,
// and RunMainMenu shows the signed-out main window until it is closed. The
// main window receives the service's cursor notices, so a list whose table
// another session changed reloads.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/core/wusers.h"

// The settings file of a window: the program's data folder, the window's
// settings name, the screen's width and height, ".wyx" (MAIN.1366.768.wyx).
class TUserForms : public TFilesForms {
 public:
  std::string WayFileOnName(const std::string& name) override;
};

// The start-up of the workstation's units (record types, the sign-in record,
// the SQL-object creators, the application-server types, the toolkit classes
// of settings texts) and their end, in reverse order. Each counts its users.
void StartWorkstationUnits();
void StopWorkstationUnits();

// Units, program, units; the process's exit code (0).
int WorkstationEntry(int argc, const char* const* argv);
// An argument (after the program's name) is exactly "set" (case counts).
bool HasSetArgument(int argc, const char* const* argv);
// False, doing nothing, when an argument is exactly "set"; else runs the program.
bool RunWorkstationProgram(int argc, const char* const* argv);
// The application record for name with the database service and its callbacks.
void StartWorkstationApp(std::string_view name);
// The runner's main-menu callback: the settings store, the main window and
// the message loop until the window closes.
void RunMainMenu();

class TFormMAIN;
// Called with the shown, signed-out main window just before the message loop
// (tests look at the window and close it there); null: none.
using TMainWindowHook = void (*)(TFormMAIN& main);
void SetMainWindowStartHook(TMainWindowHook hook);
