// The application runner, the main window's message hook and the runner's
// small services.
#include <sys/stat.h>
#include <unistd.h>

#include "dbclient/wire/sqldialect.h"
#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/heaps.h"
#include "foundation/kobjects.h"
#include "foundation/kwinunit.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/sysinfo.h"
#include "foundation/threads.h"
#include "localdata/filelc.h"
#include "localdata/recutil.h"
#include "platform/vcl/controls.h"
#include "toolkit/core/tremult.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wsay.h"

namespace {

TWAppSeams gSeams;

template <class F, class... A>
void Call(F f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

// Makes every missing folder of path (ending with "/"), each owner-only.
void MakeBase(const std::string& path) {
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string part = cp1251::Cp1251ToUtf8(path.substr(0, at));
    struct stat st;
    if (::stat(part.c_str(), &st) != 0) ::mkdir(part.c_str(), 0700);
  }
}

// base + program + "/", made one level deep under a base that is made when
// missing; the text stays when the folder cannot be made.
std::string ProgramFolder(const std::string& base, const std::string& program) {
  MakeBase(base);
  const std::string folder = base + program + "/";
  MakeDir(folder);
  return folder;
}

// The temporary folder is shared by all users: the program's folder there
// carries the user id and is taken only as a real folder of this user that
// others cannot enter; otherwise the run has no temporary folder.
std::string TempFolder(const std::string& tmp, const std::string& program) {
  const std::string folder = tmp + program + "-" + std::to_string(::getuid()) + "/";
  const std::string os = cp1251::Cp1251ToUtf8(folder.substr(0, folder.size() - 1));
  ::mkdir(os.c_str(), 0700);
  struct stat st;
  if (::lstat(os.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0777) != 0700)
    return "";
  return folder;
}

}  // namespace

void SetWAppSeams(const TWAppSeams& seams) { gSeams = seams; }

void RunWApp(TWApp& app) {
  // Steps 1 and 23 initialise and release COM, which has no counterpart here.
  app.MainThrId = static_cast<std::int32_t>(CurThreadID());
  SetObjPrefix(app.NameAplic);
  KwinInitDone(0);
  InitKlibSems();
  NamedCS("ThesDSAHM");
  NamedCS("ThesUBINA");
  NamedCS("ThesLAFIT");
  InitErrDataLock();
  Call(gSeams.initBrowseLists);
  InstallRecordWindows();
  NamedCS("ThesSORT");
  InitHeapData();
  InitHeapJes();
  InitHeapSpare();
  InitHeapHDL();
  app.ListMessObr = new Tremult();
  const bool service = !app.ZuvServName.empty();
  if (service) {
    if (app.FreeOnInput) Call(gSeams.deleteServiceName, app.ZuvServName);
    Call(gSeams.createService, app.ZuvServName, app.ZuvErrs);
  }
  WAppCurrent = &app;
  if (!app.ProgramName.empty()) {
    std::string base, tmp;
    int err = 0;
    if (GetLocAppDir(base)) app.UserDataWay = ProgramFolder(base, app.ProgramName);
    if (GetComAppDir(base)) app.CommonDataWay = ProgramFolder(base, app.ProgramName);
    if (GetTmpDir(tmp, err)) app.UserTempWay = TempFolder(tmp, app.ProgramName);
  }
  SetApplicSetsDir(app.UserDataWay);
  app.Sets = NewApplicSets(app.NameAplic);
  if (app.LokDir) app.LokDir();
  if (app.MainMenu) app.MainMenu();

  delete app.Sets;
  delete app.ListMessObr;
  app.ListMessObr = nullptr;
  DoneHeapHDL();
  DoneHeapSpare();
  DoneHeapJes();
  DoneHeapData();
  FreeNamedCS("ThesSORT");
  RemoveRecordWindows();
  Call(gSeams.doneBrowseLists);
  DoneErrDataLock();
  FreeNamedCS("ThesUBINA");
  FreeNamedCS("ThesLAFIT");
  FreeNamedCS("ThesDSAHM");
  DoneKlibSems();
  try {
    Call(gSeams.freeHandleList);
    if (service) Call(gSeams.freeService);
  } catch (...) {
    // A failure while the handles and the service go must not keep the
    // foundation from stopping.
  }
  KwinInitDone(1);
}

bool WAppMessageHook(TMessage& mess) {
  if (WAppCurrent && WAppCurrent->ListMessObr && WAppCurrent->ListMessObr->Run(mess)) return true;
  switch (mess.Msg) {
    case 1026: Call(gSeams.reloadCursor, mess.WParam, mess.LParam); return true;
    case 1027: Call(gSeams.checkProgress, mess.WParam); return true;
    case 1028: Call(gSeams.repositionCursor, mess.WParam, mess.LParam, false); return true;
    case 1029: Call(gSeams.repositionCursor, mess.WParam, mess.LParam, true); return true;
    case 1031: Call(gSeams.keepClientLife); return true;
    default: return false;
  }
}

bool PostMsgAdr(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l) { return PostMessage(wnd, msg, w, l); }

bool PostMsg(HWND wnd, std::uint32_t msg) { return PostMessage(wnd, msg, 0, 0); }

void OutExcept(const std::string& text) { LogToFile("except.txt", text, 0); }

void CloseSrcNyr(void* handle) { Call(gSeams.closeHandle, handle); }

bool SetPrmNyr(void* handle, const std::string& params) {
  const bool ok = gSeams.setParams && gSeams.setParams(handle, params);
  if (!ok) MessageWarning(std::string("Ошибка установки параметров ..."_w) + std::string(10, ' ') + "\r\n", "SetPrmNyr");
  return ok;
}

void SqlLitD(const void* value, std::string& text) { SqlValueText(value, "D", text); }

void SqlLitL(const void* value, std::string& text) { SqlValueText(value, "L", text); }
