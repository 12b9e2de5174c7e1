// The workstation program; see program.h.
#include "workstation/program.h"

#include "dbclient/servtbl.h"
#include "dbclient/zuv.h"
#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "foundation/winmsg.h"
#include "localdata/recutil.h"
#include "platform/vcl/forms.h"
#include "resources/resources.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wgructrl.h"
#include "toolkit/core/wsay.h"
#include "toolkit/data/dataclasses.h"
#include "toolkit/data/wgridsql.h"
#include "workstation/aplserv.h"
#include "workstation/connect.h"
#include "workstation/connsets.h"
#include "workstation/enterdb.h"
#include "workstation/install.h"
#include "workstation/mainform.h"
#include "workstation/recseams.h"
#include "workstation/rowtypes.h"
#include "workstation/sers.h"
#include "workstation/sqlobjs.h"
#include "workstation/viewbuy.h"
#include "workstation/viewdocs.h"

namespace {

// Starts the units, runs the application and takes everything down again in the opposite order.
// WorkstationEntry brackets RunWorkstationProgram with the start and stop of the units;
// StartWorkstationApp fills the application record and passes it to RunWApp, which gets
// RunMainMenu as its MainMenu callback. RunMainMenu creates the application object and the main
// form and stays in the message loop. The start hook has to be set before RunMainMenu reaches that
// loop.
TMainWindowHook gStartHook = nullptr;

// What the runner asks of the database service.
TWAppSeams ServiceSeams() {
  TWAppSeams s;
  s.deleteServiceName = [](const std::string& name) { ZuvDeleteName(name, false); };
  s.createService = [](const std::string& name, TServErrs* errs) { ZuvCreate(name, errs, false); };
  s.freeService = [] { ZuvFree(); };
  s.keepClientLife = [] { ZuvSetClientLife(); };
  return s;
}

}  // namespace

// Without a current application the folder is empty, and without a screen both sizes are 0, so
// MAIN becomes MAIN.0.0.wyx.
std::string TUserForms::WayFileOnName(const std::string& name) {
  const std::string folder = WAppCurrent ? WAppCurrent->UserDataWay : std::string();
  const int w = Screen ? Screen->Width() : 0, h = Screen ? Screen->Height() : 0;
  return folder + name + "." + std::to_string(w) + "." + std::to_string(h) + ".wyx";
}

void SetMainWindowStartHook(TMainWindowHook hook) { gStartHook = hook; }

void StartWorkstationUnits() {
  RegisterDacnn();
  InitQlib();
  InitReferenceTypes();
  InitConnectTypes();
  InitSQLObjCreators();
  InitAplServ();
  InitWindowTypes();
  RegDataClasses(true);
  RegisterEdiField();
  InstallDocWindows();
  InstallBuyerWindow();
}

// Mirrors the order of StartWorkstationUnits; a unit added there needs its end at the mirrored
// place here.
void StopWorkstationUnits() {
  RegDataClasses(false);
  DoneWindowTypes();
  DoneAplServ();
  DoneSQLObjCreators();
  DoneConnectTypes();
  DoneReferenceTypes();
  DoneQlib();
}

// The units are started and stopped even when "set" ends the program, and the exit code is 0 then
// too.
int WorkstationEntry(int argc, const char* const* argv) {
  StartWorkstationUnits();
  RunWorkstationProgram(argc, argv);
  StopWorkstationUnits();
  return 0;
}

bool HasSetArgument(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "set") return true;
  return false;
}

bool RunWorkstationProgram(int argc, const char* const* argv) {
  if (HasSetArgument(argc, argv)) return false;
  StartWorkstationApp("Brenmoor");
  return true;
}

void StartWorkstationApp(std::string_view name) {
  ZuvNoProtocol = true;
  // The application record holds the address of errs, so errs is declared first and outlives it.
  TSers errs;
  TWApp app;
  InitWApp(app);
  app.NameAplic = name;
  app.ProgramName = name;
  app.ZuvServName = std::string(name) + "_cli";
  app.ZuvErrs = &errs;
  app.MainMenu = RunMainMenu;
  TWAppSeams seams = ServiceSeams();
  // These entries must be added before SetWAppSeams receives the set.
  RecordLayerWAppSeams(seams);
  SetWAppSeams(seams);
  InstallRecordSeams();
  RunWApp(app);
  RemoveRecordSeams();
  SetWAppSeams({});
}

void RunMainMenu() {
  TUserForms store;
  // The global points at this local object, so it is cleared before the function returns.
  UserSettingsStore = &store;
  // The object is reached and deleted through the global Application.
  new TApplication();
  // Named, the program's boxes without a caption and its windows' title bars
  // show it rather than the executable's name and Qt's own logo.
  Application->Title = "Поставщик"_w;
  Application->SetIcon(BitmapResource("MAINICON_BMP"));
  InstallEditorTools();
  InstallSettings install;
  ReadInstallSettings(InstallSettingsPath(), install);
  SetEnterDialog(ShowEnterDB);
  auto* f = new TFormMAIN(nullptr, GetApplicSets(), install);
  Application->SetMainForm(f);
  f->StartMainWindow();
  if (gStartHook) gStartHook(*f);
  Application->Run();
  // The form is deleted while the editor tools, the settings store and Application still exist.
  delete f;  // closes the connection
  FreeStopQueries();
  SetEnterDialog(nullptr);
  RemoveEditorTools();
  delete Application;
  UserSettingsStore = nullptr;
}
