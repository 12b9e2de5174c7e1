// The launcher window and job: the splash window as the screen shows it, the
// status messages in order, the application name, and the start of the
// workstation from the launcher's folder with no descriptor of the launcher.
#include "launcher/app/launcherform.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <cstdio>
#include <sstream>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "testing/foundation/testdir.h"
#include "testing/foundation/waits.h"
#include "testing/launcher/standin/standin.h"
#include "platform/http/exesign.h"
#include "testing/testpng.h"
#include "toolkit/core/wapp.h"

namespace {

// The form with the messages it was given, in order.
class TSeenForm : public TMainFormLAUNCHER {
 public:
  using TMainFormLAUNCHER::TMainFormLAUNCHER;
  // Only messages from 2025 to 2033 are kept, so a test can compare the whole list without noise
  // from ordinary window messages.
  std::vector<std::uint32_t> seen;
  void WndProc(TMessage& m) override {
    // Noted before the base class runs, then passed on, so the status bar still changes as it does
    // in the real window.
    if (m.Msg >= kMsgExtractTls && m.Msg <= kMsgStartApp) seen.push_back(m.Msg);
    TMainFormLAUNCHER::WndProc(m);
  }
};

class LauncherWindow : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The last argument 0 keeps a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    chmod((dir_ / "run").c_str(), 0700);
    new TApplication();
    // A fixed screen size makes the centred position predictable: a window of 616 by 160 belongs
    // at 652, 460.
    Screen->SetSizeForTest(1920, 1080);
    // Every box is recorded as "caption|text" and answered at once; a real one would hold the test
    // until somebody pressed a button.
    Application->SetBoxFace([this](const TBoxRequest& r) {
      boxes_.push_back(r.Caption + "|" + r.Text);
      return IDOK;
    });
  }
  void TearDown() override {
    // Forms are locals of the test bodies, so they are already gone when the application is
    // deleted here.
    delete Application;
    ScratchTest::TearDown();
  }
  static std::string DeadServer() { return "https://localhost:" + std::to_string(StandinDeadPort()) + "/"; }
  std::vector<std::string> boxes_;
};

TEST(LauncherAppName, OnlyAnExact001Counts) {
  const struct {
    std::vector<const char*> args;
    const char* want;
  } cases[] = {
      {{"launcher"}, "LAUNCHER"},
      {{"launcher", "001"}, "LAUNCHER_001"},
      {{"launcher", "x", "001", "y"}, "LAUNCHER_001"},
      {{"launcher", "001 "}, "LAUNCHER"},
      {{"launcher", "0001"}, "LAUNCHER"},
      {{"001"}, "LAUNCHER"},  // the program's own name is no parameter
  };
  // The arrays have no closing null: LauncherAppName is bounded by argc alone.
  for (const auto& c : cases)
    EXPECT_EQ(LauncherAppName(static_cast<int>(c.args.size()), c.args.data()), c.want) << c.args.back();
}

// The run goes through the toolkit's application runner: the name chosen
// from the command line names the application's folders, and the window's
// messages pass the runner's hook first.
class LauncherApp : public ScratchTest {};

TEST_F(LauncherApp, RunsUnderItsNameThroughTheApplicationRunner) {
  chmod((dir_ / "run").c_str(), 0700);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  setenv("BRENMOOR_LAUNCHER_CONF", (dir_ / "none.ini").c_str(), 1);
  // The old value is put back after the run, since the environment is shared by every test in the
  // process.
  const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  // The start hook is a plain function pointer, so its lambda cannot capture; what it records has
  // to be static.
  static std::vector<std::string> boxes;
  static bool inRun = false;
  // RunLauncherMenu makes the TApplication itself, so the hook is the first place where a box face
  // can be installed, before the job raises its box.
  SetLauncherStartHook([](TMainFormLAUNCHER&) {
    inRun = WAppCurrent != nullptr && WAppCurrent->NameAplic == "LAUNCHER_001";
    Application->SetBoxFace([](const TBoxRequest& r) {
      boxes.push_back(r.Caption);
      return IDOK;
    });
  });
  const char* argv[] = {"brenmoor-launcher", "001"};
  EXPECT_EQ(RunLauncherProgram(2, argv), 0);
  // The hook is a process-wide pointer and would otherwise run for the next launcher too.
  SetLauncherStartHook(nullptr);
  unsetenv("BRENMOOR_LAUNCHER_CONF");
  unsetenv("XDG_DATA_HOME");
  if (tmp.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", tmp.c_str(), 1);
  // The folder carries the name chosen from "001", and the plain name's folder must not appear
  // beside it.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data" / "LAUNCHER_001"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "LAUNCHER"));
  EXPECT_TRUE(inRun) << "the window is made inside the runner, under the chosen name";
  EXPECT_EQ(boxes, std::vector<std::string>{"GetVersion"}) << "the job ran: no endpoint answered";
  EXPECT_EQ(WAppCurrent, nullptr) << "the runner released everything";
}

// Message 1026 belongs to the runner's hook and must end there; 2033 is none of the hook's and
// must reach the status bar.
TEST_F(LauncherWindow, TheApplicationHookTakesItsMessagesFirst) {
  static int reloads = 0;
  TWAppSeams seams;
  seams.reloadCursor = [](WPARAM, LPARAM) { ++reloads; };
  SetWAppSeams(seams);
  TSeenForm form(nullptr);
  form.Perform(1026, 7, 0);
  form.Perform(kMsgStartApp, 0, 0);
  // Empty seams put the defaults back, as the seams outlive this test.
  SetWAppSeams({});
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(form.seen, std::vector<std::uint32_t>{kMsgStartApp});
  EXPECT_EQ(form.STATUSBAR->Panel(3)->Text(), std::string("Файл-запуск приложения"_w));
}

TEST_F(LauncherWindow, SplashWindowAsShown) {
  TMainFormLAUNCHER form(nullptr);
  // RunLauncher, which normally hides the bar, is not called here; left visible, the bar would
  // show in the picture.
  form.STATUSBAR->SetVisible(false);
  form.Show();
  Application->ProcessMessages();
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_EQ(form.Name(), "Main");
  EXPECT_EQ(form.FSettsName, "MAINFORMLAUNCHER");
  EXPECT_EQ(form.IMG->Bitmap(), "LOGO_BMP");
  const std::string png = P("splash.png");
  ASSERT_TRUE(GrabToPng(form.Handle(), png));
  // Silver around and no status bar at the bottom; the logo's bitmap at 45, 11:
  // its ground left transparent, the navy first letter and the blue bar under the name.
  EXPECT_EQ(testpng::PngSize(png), (std::pair{616, 160}));
  // TColor keeps blue in the high byte and red in the low one: 0x800000 is half blue, 0xC04000 is
  // blue 192 with green 64.
  const TColor grey = 0xC0C0C0, navy = 0x800000, blue = 0xC04000;
  // Logo points are written as the logo's corner plus an offset: 45 + 64, 11 + 22 is window pixel
  // 109, 33, inside the first letter.
  EXPECT_EQ(testpng::PngPixels(png, {{2, 2}, {610, 150}, {45 + 5, 11 + 30}, {45 + 64, 11 + 22}, {45 + 250, 11 + 94},
                                     {45 + 502, 11 + 60}}),
            (std::vector<TColor>{grey, grey, grey, navy, blue, grey}));
}

// Both endpoints down: every status message in order, the failure box, nothing
// replaced, and the workstation still started from the launcher's folder.
TEST_F(LauncherWindow, JobWithTheServiceDownStillStartsTheWorkstation) {
  // The launcher neither waits for the workstation nor returns its pid, so the started script
  // reports back through this pipe.
  const std::string fifo = P("started");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int leaked = open(P("leak").c_str(), O_CREAT | O_WRONLY, 0600);  // no close-on-exec
  // StartWorkstation closes from 3 upwards, so a lower number would prove nothing.
  ASSERT_GE(leaked, 3);
  // The script stands in for the workstation and writes one line: whether the leaked descriptor is
  // open in it, its session id and its own pid.
  Spit(P("Brenmoor.exe"),
       "#!/bin/sh\nif [ -e /proc/$$/fd/" + std::to_string(leaked) + " ]; then r=inherited; else r=clean; fi\n" +
           "echo \"$r $(ps -o sid= -p $$ | tr -d ' ') $$\" > " + fifo + "\n");
  chmod(P("Brenmoor.exe").c_str(), 0700);
  // Opened before the launch and without blocking: this open succeeds with no writer yet, and the
  // script's own open then finds a reader instead of hanging.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::filesystem::create_directory(P("elsewhere"));
  const std::string cwd = std::filesystem::current_path();
  // From another working directory the workstation can be found only through FPath, not by a
  // relative name.
  std::filesystem::current_path(P("elsewhere"));

  TSeenForm form(nullptr);
  Application->SetMainForm(&form);
  // A path set beforehand is kept by RunLauncher; left empty, it would become the folder of the
  // test binary.
  form.Job.FPath = dir_.string() + "/";
  UpdateConfig cfg;
  cfg.primary = DeadServer();
  cfg.fallback = "https://127.0.0.1:1/";
  RunLauncher(form, cfg);
  // The messages posted during the job are still queued; this loop delivers the rest and ends
  // because the form was closed.
  Application->Run();
  std::filesystem::current_path(cwd);
  close(leaked);

  // Both endpoints are reported down, 2029 then 2030; 2031 and 2032 are absent because nothing was
  // received or replaced.
  EXPECT_EQ(form.seen, (std::vector<std::uint32_t>{2025, 2026, 2027, 2028, 2029, 2030, 2033}));
  EXPECT_FALSE(form.STATUSBAR->Visible());
  EXPECT_EQ(form.STATUSBAR->Panel(1)->Text(), "");
  EXPECT_EQ(form.STATUSBAR->Panel(2)->Text(), std::string("Обновление"_w));
  // Each message overwrites the panels, so the last one posted, 2033, is what remains.
  EXPECT_EQ(form.STATUSBAR->Panel(3)->Text(), std::string("Файл-запуск приложения"_w));
  EXPECT_EQ(form.Left(), (1920 - 616) / 2);
  EXPECT_EQ(form.Top(), (1080 - 160) / 2);
  ASSERT_EQ(boxes_.size(), 1u);
  // The caption's ten characters and the separator make 11; the rest of the box text is left open.
  EXPECT_EQ(boxes_[0].substr(0, 11), "GetVersion|");
  EXPECT_TRUE(FileExist(P("Brenmoor.exe")));
  EXPECT_FALSE(FileExist(P("libeay32.dll")) || FileExist(P("ssleay32.dll")));

  pollfd p{reader, POLLIN, 0};
  // The script runs on its own time, so the test waits for its line, but no longer than kHangMs.
  ASSERT_EQ(poll(&p, 1, static_cast<int>(kHangMs)), 1);
  char buf[128] = {};
  // One byte of the zeroed buffer is held back, so the text read always ends in a zero.
  const ssize_t n = read(reader, buf, sizeof buf - 1);
  close(reader);
  ASSERT_GT(n, 0);
  std::istringstream words(buf);
  std::string fds, sid, pid;
  words >> fds >> sid >> pid;
  EXPECT_EQ(fds, "clean");
  // A process that leads its session has a session id equal to its pid, which is what
  // POSIX_SPAWN_SETSID brings about.
  EXPECT_EQ(sid, pid) << "the workstation leads a session of its own";
}

// A newer signed build on the service replaces the workstation, which is then
// started: the new one, from the launcher's folder.
TEST_F(LauncherWindow, NewerBuildIsPutInPlaceAndStarted) {
  static UpdateStandinPki pki;
  const std::string fifo = P("started");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A script that stops before the padding and the signature trailer.
  const std::string script = "#!/bin/sh\necho new > " + fifo + "\nexit 0\n#";
  Spit(P("served.bin"), script + std::string(5000, 'x') + "\n");
  ASSERT_EQ(std::system((std::string(BRENMOOR_SOURCE_DIR) + "/scripts/sign_exe.sh " + pki.Path("sign.key") + " " +
                         P("served.bin") + " 2>/dev/null").c_str()),
            0);
  // The build in place writes "old", the served one "new", so the word in the pipe tells which of
  // the two was started.
  Spit(P("Brenmoor.exe"), "#!/bin/sh\necho old > " + fifo + "\n");
  chmod(P("Brenmoor.exe").c_str(), 0700);
  StandinAccount account;
  account.exe = P("served.bin");
  UpdateStandin s(pki, {{{"mode", "\"normal\""}}}, account);

  TSeenForm form(nullptr);
  Application->SetMainForm(&form);
  form.Job.FPath = dir_.string() + "/";
  UpdateConfig cfg;
  cfg.primary = "https://localhost:" + std::to_string(s.Port(0)) + "/";
  // The fallback is dead on purpose: the update can succeed only through the primary.
  cfg.fallback = DeadServer();
  cfg.login = account.login;
  cfg.password = account.password;
  cfg.http.caFile = pki.Path("ca.pem");
  cfg.signKeys = {UpdateStandinPki::Read(pki.Path("sign.pub"))};
  RunLauncher(form, cfg);
  Application->Run();

  // With the primary answering, 2029 and 2030 are missing, and 2031 and 2032 come before the start
  // message.
  EXPECT_EQ(form.seen, (std::vector<std::uint32_t>{2025, 2026, 2027, 2028, 2031, 2032, 2033}));
  EXPECT_TRUE(boxes_.empty());
  // Compared whole, so the signature trailer must arrive in the installed file as well.
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(P("served.bin")));
  EXPECT_FALSE(FileExist(P("Brenmoor.OLD")));
  pollfd p{reader, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, static_cast<int>(kHangMs)), 1);
  char buf[16] = {};
  EXPECT_GT(read(reader, buf, sizeof buf - 1), 0);
  close(reader);
  // The test never marks the new file executable, so this line also shows that the replacement can
  // be run.
  EXPECT_EQ(std::string(buf), "new\n");
}

// The server address in the texts of 2029 and 2030 is the endpoint without the path.
TEST_F(LauncherWindow, StatusTextsNameTheServer) {
  TMainFormLAUNCHER form(nullptr);
  UpdateConfig cfg;
  cfg.primary = "https://upd.example:8443/";
  cfg.fallback = "https://spare.example/";
  // Fills the two addresses StatusText reads; the job itself is not run.
  form.Job.SetUpdateAddresses(cfg);
  const struct {
    std::uint32_t msg;
    std::string text;
  } cases[] = {
      {2025, "Извлечение библиотеки для работы с защищенным протоколом"_w},
      {2026, "Инициализация параметров подключения"_w},
      {2027, "Формирование списка запросов"_w},
      {2028, "Отправка запросов на сервер"_w},
      {2029, std::string("Сервер: https://upd.example:8443/ - не доступен"_w)},
      {2030, std::string("Сервер: https://spare.example/ - не доступен"_w)},
      {2031, "Файл получен"_w},
      {2032, "Файл обновлен"_w},
      {2033, "Файл-запуск приложения"_w},
  };
  for (const auto& c : cases) {
    // Perform goes straight to WndProc, so the panel can be read at once without a message loop.
    form.Perform(c.msg, 0, 0);
    EXPECT_EQ(form.STATUSBAR->Panel(3)->Text(), c.text) << c.msg;
  }
  form.SetLauncherStatus("a", std::nullopt, "c");
  EXPECT_EQ(form.STATUSBAR->Panel(1)->Text(), "a");
  // The loop left a text in this panel; an absent argument must clear it, not keep it.
  EXPECT_EQ(form.STATUSBAR->Panel(2)->Text(), "");
  // Panel 0 holds the caption set when the form was made, and no status call touches it.
  EXPECT_EQ(form.STATUSBAR->Panel(0)->Text(), std::string("Ход выполнения операции: "_w));
}

}  // namespace
