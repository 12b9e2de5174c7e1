// The application record: what a program hands the toolkit's runner, and what
// the runner fills in for the run (settings tree, window-message registry,
// main thread, folders).
//
//   TWApp app;  InitWApp(app);
//   app.NameAplic = "Brenmoor";  app.MainMenu = RunMainWindow;
//   RunWApp(app);
//
// WAppCurrent points at the running record from the moment the runner has its
// database service until the process ends; code outside the run sees null.
//
// The runner brings the framework up in a fixed order, runs LokDir and
// MainMenu (the whole program, message loop included) and takes everything
// down in reverse order. What the database service and the record-access layer
// do at start, stop and on their window messages is reached through
// SetWAppSeams; an empty seam does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/winmsg.h"

class TServErrs;
class TApplicSets;
class Tremult;

// A routine the runner calls at a fixed point of the program's start or end.
using TWAppProc = void (*)();

// What a program tells the runner about itself: its names, service, main window and start routines.
struct TWApp {
  std::string NameAplic;     // names the settings tree and prefixes kernel objects
  std::string ZuvServName;   // registration with the database service; empty: none
  TServErrs* ZuvErrs = nullptr;
  bool FreeOnInput = false;  // drop a stale registration of ZuvServName first
  TWAppProc MainMenu = nullptr;
  TWAppProc LokDir = nullptr;
  TApplicSets* Sets = nullptr;
  Tremult* ListMessObr = nullptr;  // the window-message registry; null outside the run
  std::int32_t MainThrId = 0;
  std::string ProgramName;    // names the program's folders; empty: no folders
  std::string UserDataWay;    // folders of the run, each ending with a separator
  std::string CommonDataWay;
  std::string UserTempWay;
};

extern TWApp* WAppCurrent;

// Clears every field, then sets FreeOnInput.
void InitWApp(TWApp& app);

// Runs the program; returns when MainMenu has returned and all is released. An
// exception from LokDir or MainMenu leaves at once and reaches the caller.
void RunWApp(TWApp& app);

struct TMessage;
// Offers one message of the main window to the toolkit: the window-message
// registry first, then the database notices 1026 (reload), 1027 (check
// progress), 1028 and 1029 (re-position), 1031 (life signal). True when taken.
bool WAppMessageHook(TMessage& mess);

bool PostMsgAdr(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l);
bool PostMsg(HWND wnd, std::uint32_t msg);
// A time-stamped line in "except.txt".
void OutExcept(const std::string& text);
// Releases a data handle through the record-access layer.
void CloseSrcNyr(void* handle);
// Sets the parameters of the handle's cursor; a failure shows a warning box.
bool SetPrmNyr(void* handle, const std::string& params);
// SQL literals of a date (BZDATEL) and of a logical value.
void SqlLitD(const void* value, std::string& text);
void SqlLitL(const void* value, std::string& text);

// What the runner and the hook need of the layers above and beside the toolkit.
struct TWAppSeams {
  // The database access service.
  void (*deleteServiceName)(const std::string& name) = nullptr;  // a stale registration
  void (*createService)(const std::string& name, TServErrs* errs) = nullptr;
  void (*freeService)() = nullptr;  // the service and the unit's further globals
  void (*keepClientLife)() = nullptr;  // 1031, towards every server of the thread
  // The record-access layer.
  void (*initBrowseLists)() = nullptr;
  void (*doneBrowseLists)() = nullptr;
  void (*freeHandleList)() = nullptr;
  void (*reloadCursor)(WPARAM cursor, LPARAM kind) = nullptr;                 // 1026
  void (*repositionCursor)(WPARAM cursor, LPARAM record, bool flag) = nullptr;  // 1028, 1029
  void (*closeHandle)(void* handle) = nullptr;
  bool (*setParams)(void* handle, const std::string& params) = nullptr;
  // The log window: progress of a database check.
  void (*checkProgress)(WPARAM state) = nullptr;  // 1027
};
void SetWAppSeams(const TWAppSeams& seams);
