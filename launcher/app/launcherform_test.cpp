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
#include "foundation/testdir.h"
#include "launcher/standin/standin.h"
#include "platform/http/exesign.h"

namespace {

// Pixels of a PNG file as "r,g,b" lines, read by Python's zlib (no image library).
std::string PngPixels(const std::string& path, const std::vector<std::pair<int, int>>& points) {
  std::string pts;
  for (const auto& [x, y] : points) pts += " " + std::to_string(x) + "," + std::to_string(y);
  const std::string script = R"(
import struct, sys, zlib
b = open(sys.argv[1], "rb").read()
i, idat = 8, b""
while i < len(b):
    n, kind = struct.unpack(">I4s", b[i:i + 8])
    if kind == b"IHDR": w, h, depth, ctype = struct.unpack(">IIBB", b[i + 8:i + 18])
    if kind == b"IDAT": idat += b[i + 8:i + 8 + n]
    i += 12 + n
bpp = {2: 3, 6: 4}[ctype]
raw, rows, prev = zlib.decompress(idat), [], bytearray(w * bpp)
for y in range(h):
    f, line = raw[y * (w * bpp + 1)], bytearray(raw[y * (w * bpp + 1) + 1:(y + 1) * (w * bpp + 1)])
    for x in range(len(line)):
        a = line[x - bpp] if x >= bpp else 0
        c = prev[x - bpp] if x >= bpp else 0
        p = a + prev[x] - c
        pr = a if abs(p - a) <= abs(p - prev[x]) and abs(p - a) <= abs(p - c) else prev[x] if abs(p - prev[x]) <= abs(p - c) else c
        line[x] = (line[x] + [0, a, prev[x], (a + prev[x]) // 2, pr][f]) & 255
    rows.append(line)
    prev = line
print(w, h)
for pt in sys.argv[2:]:
    x, y = map(int, pt.split(","))
    print(",".join(str(v) for v in rows[y][x * bpp:x * bpp + 3]))
)";
  std::string out;
  FILE* f = popen(("python3 -c '" + script + "' " + path + pts).c_str(), "r");
  char buf[256];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  if (f) pclose(f);
  return out;
}

// The form with the messages it was given, in order.
class TSeenForm : public TMainFormLAUNCHER {
 public:
  using TMainFormLAUNCHER::TMainFormLAUNCHER;
  std::vector<std::uint32_t> seen;
  void WndProc(TMessage& m) override {
    if (m.Msg >= kMsgExtractTls && m.Msg <= kMsgStartApp) seen.push_back(m.Msg);
    TMainFormLAUNCHER::WndProc(m);
  }
};

class LauncherWindow : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    chmod((dir_ / "run").c_str(), 0700);
    new TApplication();
    Screen->SetSizeForTest(1920, 1080);
    Application->SetBoxFace([this](const TBoxRequest& r) {
      boxes_.push_back(r.Caption + "|" + r.Text);
      return IDOK;
    });
  }
  void TearDown() override {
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
  for (const auto& c : cases)
    EXPECT_EQ(LauncherAppName(static_cast<int>(c.args.size()), c.args.data()), c.want) << c.args.back();
}

TEST_F(LauncherWindow, SplashWindowAsShown) {
  TMainFormLAUNCHER form(nullptr);
  form.STATUSBAR->SetVisible(false);
  form.Show();
  Application->ProcessMessages();
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_EQ(form.Name(), "Main");
  EXPECT_EQ(form.FSettsName, "MAINFORMLAUNCHER");
  const std::string png = P("splash.png");
  ASSERT_TRUE(GrabToPng(form.Handle(), png));
  // Silver around, no status bar at the bottom, the logo's band at 45, 11 .. 545, 138.
  EXPECT_EQ(PngPixels(png, {{2, 2}, {610, 150}, {50, 11 + 30}, {45 + 499, 11 + 100}, {45 + 501, 11 + 60}}),
            "616 160\n192,192,192\n192,192,192\n0,0,128\n0,0,128\n192,192,192\n");
}

// Both endpoints down: every status message in order, the failure box, nothing
// replaced, and the workstation still started from the launcher's folder.
TEST_F(LauncherWindow, JobWithTheServiceDownStillStartsTheWorkstation) {
  const std::string fifo = P("started");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int leaked = open(P("leak").c_str(), O_CREAT | O_WRONLY, 0600);  // no close-on-exec
  ASSERT_GE(leaked, 3);
  Spit(P("Brenmoor.exe"),
       "#!/bin/sh\nif [ -e /proc/$$/fd/" + std::to_string(leaked) + " ]; then r=inherited; else r=clean; fi\n" +
           "echo \"$r $(ps -o sid= -p $$ | tr -d ' ') $$\" > " + fifo + "\n");
  chmod(P("Brenmoor.exe").c_str(), 0700);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::filesystem::create_directory(P("elsewhere"));
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(P("elsewhere"));

  TSeenForm form(nullptr);
  form.Job.FPath = dir_.string() + "/";
  UpdateConfig cfg;
  cfg.primary = DeadServer();
  cfg.fallback = "https://127.0.0.1:1/";
  RunLauncherMenu(form, cfg);
  std::filesystem::current_path(cwd);
  close(leaked);

  EXPECT_EQ(form.seen, (std::vector<std::uint32_t>{2025, 2026, 2027, 2028, 2029, 2030, 2033}));
  EXPECT_FALSE(form.STATUSBAR->Visible());
  EXPECT_EQ(form.STATUSBAR->Panels[1].text, "");
  EXPECT_EQ(form.STATUSBAR->Panels[2].text, std::string("Обновление"_w));
  EXPECT_EQ(form.STATUSBAR->Panels[3].text, std::string("Файл-запуск приложения"_w));
  EXPECT_EQ(form.Left(), (1920 - 616) / 2);
  EXPECT_EQ(form.Top(), (1080 - 160) / 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].substr(0, 11), "GetVersion|");
  EXPECT_TRUE(FileExist(P("Brenmoor.exe")));
  EXPECT_FALSE(FileExist(P("libeay32.dll")) || FileExist(P("ssleay32.dll")));

  pollfd p{reader, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 20000), 1);
  char buf[128] = {};
  const ssize_t n = read(reader, buf, sizeof buf - 1);
  close(reader);
  ASSERT_GT(n, 0);
  std::istringstream words(buf);
  std::string fds, sid, pid;
  words >> fds >> sid >> pid;
  EXPECT_EQ(fds, "clean");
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
  Spit(P("Brenmoor.exe"), "#!/bin/sh\necho old > " + fifo + "\n");
  chmod(P("Brenmoor.exe").c_str(), 0700);
  StandinAccount account;
  account.exe = P("served.bin");
  UpdateStandin s(pki, {{{"mode", "\"normal\""}}}, account);

  TSeenForm form(nullptr);
  form.Job.FPath = dir_.string() + "/";
  UpdateConfig cfg;
  cfg.primary = "https://localhost:" + std::to_string(s.Port(0)) + "/";
  cfg.fallback = DeadServer();
  cfg.login = account.login;
  cfg.password = account.password;
  cfg.http.caFile = pki.Path("ca.pem");
  cfg.signKeys = {UpdateStandinPki::Read(pki.Path("sign.pub"))};
  RunLauncherMenu(form, cfg);

  EXPECT_EQ(form.seen, (std::vector<std::uint32_t>{2025, 2026, 2027, 2028, 2031, 2032, 2033}));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(P("served.bin")));
  EXPECT_FALSE(FileExist(P("Brenmoor.OLD")));
  pollfd p{reader, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 20000), 1);
  char buf[16] = {};
  EXPECT_GT(read(reader, buf, sizeof buf - 1), 0);
  close(reader);
  EXPECT_EQ(std::string(buf), "new\n");
}

// The server address in the texts of 2029 and 2030 is the endpoint without the path.
TEST_F(LauncherWindow, StatusTextsNameTheServer) {
  TMainFormLAUNCHER form(nullptr);
  UpdateConfig cfg;
  cfg.primary = "https://upd.example:8443/";
  cfg.fallback = "https://spare.example/";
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
    form.Perform(c.msg, 0, 0);
    EXPECT_EQ(form.STATUSBAR->Panels[3].text, c.text) << c.msg;
  }
  form.SetLauncherStatus("a", std::nullopt, "c");
  EXPECT_EQ(form.STATUSBAR->Panels[1].text, "a");
  EXPECT_EQ(form.STATUSBAR->Panels[2].text, "");
  EXPECT_EQ(form.STATUSBAR->Panels[0].text, std::string("Ход выполнения операции: "_w));
}

}  // namespace
