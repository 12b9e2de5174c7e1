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
#pragma once

#include <cstdint>
#include <string>

class TServErrs;
class TApplicSets;
class Tremult;

using TWAppProc = void (*)();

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
