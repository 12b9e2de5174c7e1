// The launcher window, its status texts, the start of the workstation and the
// job that ties the update to them.
#include "launcher/app/launcherform.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/ospath.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wapp.h"

// The launcher's own environment; StartWorkstation passes it on unchanged, so the workstation sees
// the same variables the launcher was started with.
extern char** environ;

namespace {

// 0xC0C0C0, used both in the window's design and as the logo's transparent colour; the two must
// stay equal for the logo's ground to blend into the window.
constexpr TColor kSilver = 12632256;
void (*gStartHook)(TMainFormLAUNCHER&) = nullptr;

// Texts of the status messages 2025 to 2033; 2029 and 2030 name their server.
std::string StatusText(const TUpdateJob& job, std::uint32_t msg) {
  // Messages with a fixed text return here; what falls through is a message about an endpoint that
  // did not answer.
  switch (msg) {
    case kMsgExtractTls: return "Извлечение библиотеки для работы с защищенным протоколом"_w;
    case kMsgInitConnection: return "Инициализация параметров подключения"_w;
    case kMsgBuildRequest: return "Формирование списка запросов"_w;
    case kMsgSendRequest: return "Отправка запросов на сервер"_w;
    case kMsgReceived: return "Файл получен"_w;
    case kMsgReplaced: return "Файл обновлен"_w;
    case kMsgStartApp: return "Файл-запуск приложения"_w;
    default: break;
  }
  // In WndProc's range only 2029 and 2030 get this far: 2029 reads the primary address, 2030 the
  // fallback.
  std::string adr = msg == kMsgPrimaryDown ? job.FAdr1 : job.FAdr2;
  const std::string_view path = kUpdatePath;
  // The job's addresses may end in the request path, which is cut so that the text shows the
  // server alone; an address without that ending is shown whole.
  if (adr.size() >= path.size() && adr.compare(adr.size() - path.size(), path.size(), path) == 0)
    adr.resize(adr.size() - path.size());
  return std::string("Сервер: "_w) + adr + " - не доступен"_w;
}

TDesign WindowDesign() {
  return TDesign()
      .Str(70, "Main")
      .Byte(41, fsNormal)
      .Str(25, "Название формы"_w)
      .Int(4, 623)
      .Int(5, 385)
      .Int(71, 616)
      .Int(27, 616)
      .Int(72, 160)
      .Int(26, 160)
      .Int(28, kSilver)
      .Bool(20, false)
      .Int(65, 1920)
      .Int(66, 1080)
      .Font(40, "Courier New", 12)
      .Byte(23, bsNone)
      .Byte(54, poDesigned);
}

TDesign LogoDesign() {
  return TDesign()
      .Bool(11, true)
      .Str(21, "LOGO_BMP")
      .Int(4, 45)
      .Int(5, 11)
      .Int(6, 500)
      .Int(7, 127)
      .Set(19, 0x0F)  // anchored on all four sides
      .Bool(37, true);
}

}  // namespace

TMainFormLAUNCHER::TMainFormLAUNCHER(TComponent* owner) : TWForm(owner) {
  SetName("Main");
  ApplyDesign(this, WindowDesign());
  DoCreate();
}

// The bar must exist before LoadProgressPanels fills it, and its panels before any status message
// arrives, because SetLauncherStatus reaches for panels 1 to 3 unchecked.
void TMainFormLAUNCHER::DoCreate() {
  InDoCreate();
  STATUSBAR = TWStatusBar::CreateX("STATUSBAR", this, this);
  IMG = TWImage::CreateX("IMG", this, this);
  FSettsName = "MAINFORMLAUNCHER";
  LoadProgressPanels(STATUSBAR);
  ApplyDesign(IMG, LogoDesign());
}

void TMainFormLAUNCHER::WndProc(TMessage& m) {
  // A message the hook takes stops here and never reaches the status texts or the base window.
  if (WAppMessageHook(m)) return;
  if (m.Msg >= kMsgExtractTls && m.Msg <= kMsgStartApp) {
    // The first text is absent, so each status message also empties panel 1.
    SetLauncherStatus(std::nullopt, "Обновление"_w, StatusText(Job, m.Msg));
    return;
  }
  TWForm::WndProc(m);
}

void TMainFormLAUNCHER::SetLauncherStatus(std::optional<std::string> a, std::optional<std::string> b,
                                          std::optional<std::string> c) {
  STATUSBAR->Panel(1)->SetText(a.value_or(""));
  STATUSBAR->Panel(2)->SetText(b.value_or(""));
  STATUSBAR->Panel(3)->SetText(c.value_or(""));
}

std::string LauncherFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure gives -1 and leaves the path empty.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  // Keeps everything up to the last slash: "/opt/l/launcher" has it at index 6 and is cut to 7
  // characters, "/opt/l/". With no slash the result is empty.
  path.resize(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  return cp1251::Utf8To1251(path);
}

std::string LauncherAppName(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "001") return "LAUNCHER_001";
  return "LAUNCHER";
}

bool StartWorkstation(const std::string& path) {
  std::string os;
  std::uint32_t err = 0;
  // The 1251 path is turned into the system's form first; a path that cannot be converted is
  // reported as not started.
  if (!OsPath(path, os, err)) return false;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  // Closes descriptors 3 and up in the child only; standard input, output and error are still
  // inherited.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  char* const args[] = {os.data(), nullptr};
  const int rc = posix_spawn(&pid, os.c_str(), &actions, &attr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so zero alone means started. The pid is dropped,
  // as nobody waits for the child.
  return rc == 0;
}

void RunLauncher(TMainFormLAUNCHER& form, const UpdateConfig& cfg) {
  TUpdateJob& job = form.Job;
  if (job.FPath.empty()) job.FPath = LauncherFolder();
  const HWND wnd = form.Handle();
  // Captures the window handle, not the form. Posting only queues the message, so the job never
  // runs window code through it.
  job.Post = [wnd](std::uint32_t msg) { Application->PostMessage(wnd, msg, 0, 0); };
  form.STATUSBAR->SetVisible(false);
  form.IMG->Picture().SetTransparentColor(kSilver);
  form.IMG->SetStretch(true);
  form.IMG->SetTransparent(true);
  form.SetBrushStyle(bsClear);
  // Centred before the show: the window manager maps it in its place, and the
  // splash painted below does not move while the request runs.
  form.SetPosition(poScreenCenter);
  form.Show();
  Application->ProcessMessages();
  // The request below blocks this thread: the splash must be on the screen,
  // painted, before it starts; the window manager maps it when it pleases.
  form.Update();
  // The TLS libraries come from the system: nothing is written beside the program.
  job.Post(kMsgExtractTls);
  job.Post(kMsgInitConnection);
  job.SetUpdateAddresses(cfg);
  // The outcome is not looked at: a failed update must not keep the user from the workstation
  // already in place.
  job.RequestAndReplaceExecutable();
  job.FreeHttpClient();
  job.Post(kMsgStartApp);
  StartWorkstation(job.FPath + kWorkstationExe);
  // Ends the main loop the caller runs next; status messages still queued are delivered in that
  // loop.
  form.Close();
}

void SetLauncherStartHook(void (*hook)(TMainFormLAUNCHER& form)) { gStartHook = hook; }

void RunLauncherMenu() {
  new TApplication();
  {
    UpdateConfig cfg;
    ReadUpdateConfig(UpdateConfigPath(), cfg);
    auto* form = new TMainFormLAUNCHER(nullptr);
    Application->SetMainForm(form);
    // The last moment before the window is shown and the job blocks the thread, and the first at
    // which both Application and the form exist.
    if (gStartHook) gStartHook(*form);
    RunLauncher(*form, cfg);
    Application->Run();
    // The form goes before the Application it belongs to.
    delete form;
  }
  delete Application;
}

void StartLauncherApp(const std::string& name) {
  TWApp app;
  InitWApp(app);
  // The name and the callback are set after InitWApp and before RunWApp, which takes the folder
  // name from the record and calls MainMenu.
  app.NameAplic = name;
  app.ProgramName = name;
  app.MainMenu = RunLauncherMenu;
  RunWApp(app);
  WAppCurrent = nullptr;  // the record goes with this call
}

int RunLauncherProgram(int argc, const char* const* argv) {
  StartLauncherApp(LauncherAppName(argc, argv));
  // The exit code is 0 even when the update failed or the workstation did not start.
  return 0;
}
