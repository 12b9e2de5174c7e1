// The launcher window, its status texts, the start of the workstation and the
// job that ties the update to them.
#include "launcher/app/launcherform.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/ospath.h"

extern char** environ;

namespace {

constexpr TColor kSilver = 12632256;

// Texts of the status messages 2025 to 2033; 2029 and 2030 name their server.
std::string StatusText(const TUpdateJob& job, std::uint32_t msg) {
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
  std::string adr = msg == kMsgPrimaryDown ? job.FAdr1 : job.FAdr2;
  const std::string_view path = kUpdatePath;
  if (adr.size() >= path.size() && adr.compare(adr.size() - path.size(), path.size(), path) == 0)
    adr.resize(adr.size() - path.size());
  return std::string("Сервер: "_w) + adr + " - не доступен"_w;
}

}  // namespace

TLauncherStatusBar::TLauncherStatusBar(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {
  const std::string text = "Ход выполнения операции: "_w, razdel = "РАЗДЕЛ"_w, metod = "ОПЕРАЦИЯ"_w;
  Panels.push_back({"TEXT", text, 210});
  Panels.push_back({"STS", "", 50});
  Panels.push_back({"RAZDEL", razdel, 200});
  Panels.push_back({"METOD", metod, -1});
}

void TLauncherStatusBar::Paint() {
  Canvas().Brush.Style = bsClear;
  int x = 0;
  for (const Panel& p : Panels) {
    Canvas().TextOut(x + 2, 2, p.text);
    x += p.width < 0 ? 0 : p.width;
  }
  TControl::Paint();
}

TLauncherLogo::TLauncherLogo(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {}

void TLauncherLogo::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clNavy;
  c.Pen.Color = clNavy;
  c.Rectangle(0, 24, Width(), Height() - 24);
  c.Brush.Style = bsClear;
  c.Font.SetName("Liberation Sans");
  c.Font.SetSize(36);
  c.Font.SetStyle(fsBold);
  c.Font.SetColor(clWhite);
  const std::string name = "BRENMOOR";
  c.TextOut((Width() - c.TextWidth(name)) / 2, (Height() - c.TextHeight(name)) / 2, name);
  TControl::Paint();
}

TMainFormLAUNCHER::TMainFormLAUNCHER(TComponent* owner) : TForm(owner) {
  SetName("Main");
  SetCaption("Название формы"_w);
  SetBorderStyle(bsNone);
  SetBounds(623, 385, 616, 160);
  SetColor(kSilver);
  Font().SetName("Courier New");
  Font().SetSize(12);
  STATUSBAR = new TLauncherStatusBar(this);
  STATUSBAR->SetName("STATUSBAR");
  STATUSBAR->SetParent(this);
  STATUSBAR->SetBounds(0, 160 - 19, 616, 19);
  IMG = new TLauncherLogo(this);
  IMG->SetName("IMG");
  IMG->SetParent(this);
  IMG->SetBounds(45, 11, 500, 127);
  FSettsName = "MAINFORMLAUNCHER";
}

void TMainFormLAUNCHER::WndProc(TMessage& m) {
  if (m.Msg >= kMsgExtractTls && m.Msg <= kMsgStartApp) {
    SetLauncherStatus(std::nullopt, "Обновление"_w, StatusText(Job, m.Msg));
    return;
  }
  TForm::WndProc(m);
}

void TMainFormLAUNCHER::SetLauncherStatus(std::optional<std::string> a, std::optional<std::string> b,
                                          std::optional<std::string> c) {
  STATUSBAR->Panels[1].text = a.value_or("");
  STATUSBAR->Panels[2].text = b.value_or("");
  STATUSBAR->Panels[3].text = c.value_or("");
  STATUSBAR->Invalidate();
}

std::string LauncherFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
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
  if (!OsPath(path, os, err)) return false;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  char* const args[] = {os.data(), nullptr};
  const int rc = posix_spawn(&pid, os.c_str(), &actions, &attr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

void RunLauncher(TMainFormLAUNCHER& form, const UpdateConfig& cfg) {
  TUpdateJob& job = form.Job;
  if (job.FPath.empty()) job.FPath = LauncherFolder();
  const HWND wnd = form.Handle();
  job.Post = [wnd](std::uint32_t msg) { Application->PostMessage(wnd, msg, 0, 0); };
  form.STATUSBAR->SetVisible(false);
  form.Show();
  form.SetBounds((Screen->Width() - form.Width()) / 2, (Screen->Height() - form.Height()) / 2, form.Width(),
                 form.Height());
  Application->ProcessMessages();
  // The TLS libraries come from the system: nothing is written beside the program.
  job.Post(kMsgExtractTls);
  job.Post(kMsgInitConnection);
  job.SetUpdateAddresses(cfg);
  job.RequestAndReplaceExecutable();
  job.FreeHttpClient();
  job.Post(kMsgStartApp);
  StartWorkstation(job.FPath + kWorkstationExe);
  form.Close();
}

void RunLauncherMenu(TMainFormLAUNCHER& form, const UpdateConfig& cfg) {
  Application->SetMainForm(&form);
  RunLauncher(form, cfg);
  Application->Run();
}

int StartLauncherApp(const std::string& name) {
  new TApplication();
  Application->SetName(name);
  {
    UpdateConfig cfg;
    ReadUpdateConfig(UpdateConfigPath(), cfg);
    TMainFormLAUNCHER form(nullptr);
    RunLauncherMenu(form, cfg);
  }
  delete Application;
  return 0;
}

int RunLauncherProgram(int argc, const char* const* argv) { return StartLauncherApp(LauncherAppName(argc, argv)); }
