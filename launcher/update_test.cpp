// The update job against the update service stand-in: what it posts, what it
// shows, and that the workstation executable is either the old one intact or the
// complete, verified new one, whatever fails.
#include "launcher/update.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>

#include <fstream>
#include <optional>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"
#include "testing/foundation/testdir.h"
#include "testing/foundation/waits.h"
#include "testing/launcher/standin/standin.h"
#include "platform/http/exesign.h"

namespace {

class UpdateJob : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    SetMesBoxProvider(boxes_);
    job_.FPath = dir_.string() + "/";
    job_.Post = [this](std::uint32_t m) { msgs_.push_back(m); };
    job_.Adapters = [](std::vector<AdapterInfo>& out) {
      out = {{2, false, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F}}};
      return true;
    };
    Spit(P("Brenmoor.exe"), "old build");
    chmod(P("Brenmoor.exe").c_str(), 0750);
  }
  void TearDown() override {
    SetFileFault(nullptr);
    SetMesBoxProvider(nullptr);
    ScratchTest::TearDown();
  }

  // A build of the given size (trailer included) signed by the key.
  std::string Build(std::size_t size, const std::string& key = "sign", const std::string& name = "served.bin") {
    const std::string path = P(name);
    std::ofstream(path, std::ios::binary) << "\x7f" "ELF" + std::string(size - 4 - kSigTrailerSize, 'x');
    const std::string cmd = std::string(BRENMOOR_SOURCE_DIR) + "/scripts/sign_exe.sh " +
                            StandinPki().Path(key + ".key") + " " + path + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return path;
  }
  StandinAccount Account(const std::string& exe) {
    StandinAccount a;
    a.exe = exe;
    return a;
  }
  // Runs the job against the two server addresses; true when it replaced the executable.
  bool Run(const std::string& primary, const std::string& fallback, const std::string& login = "supplier") {
    UpdateConfig cfg;
    cfg.primary = primary;
    cfg.fallback = fallback;
    cfg.login = login;
    cfg.password = "s3cret-test";
    cfg.http.caFile = StandinPki().Path("ca.pem");
    cfg.http.totalTimeoutMs = timeoutMs_;
    cfg.signKeys = {UpdateStandinPki::Read(StandinPki().Path("sign.pub"))};
    if (noKeys_) cfg.signKeys.clear();
    job_.SetUpdateAddresses(cfg);
    const bool replaced = job_.RequestAndReplaceExecutable();
    job_.FreeHttpClient();
    return replaced;
  }
  static std::string Server(const UpdateStandin& s, std::size_t i) {
    return "https://localhost:" + std::to_string(s.Port(i)) + "/";
  }
  static std::string Dead() { return "https://localhost:" + std::to_string(StandinDeadPort()) + "/"; }
  // The box of a replacement whose file step failed with err: none for 0.
  void ExpectReplaceFailureBox(std::uint32_t err, std::size_t before = 0) {
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), before + (err != 0));
    if (err == 0) return;
    EXPECT_EQ(boxes.back().caption, std::string("Обновление"_w));
    EXPECT_EQ(boxes.back().text, std::string("Файл Brenmoor.exe не заменен"_w) + std::string(10, ' ') + "\r\n" +
                                     "Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(static_cast<std::int32_t>(err)));
  }
  // Only the executable and what the test put there: no backup, no temporary file.
  void ExpectOnlyExe() {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename();
      EXPECT_TRUE(name == "Brenmoor.exe" || name == "served.bin" || name == "Settings.ini" || name == "run")
          << name;
    }
  }

  TUpdateJob job_;
  std::vector<std::uint32_t> msgs_;
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  bool noKeys_ = false;
  // A request is waited for as long as it takes, unless a test makes a server
  // that never answers.
  long timeoutMs_ = kHangMs;
};

using Msgs = std::vector<std::uint32_t>;

TEST_F(UpdateJob, SignedNewerBuildReplacesTheOldOne) {
  const std::string exe = Build(20000);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  Run(Server(s, 0), Dead());
  EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2031, 2032}));
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(exe));  // the trailer stays in the file
  struct stat st {};
  ASSERT_EQ(stat(P("Brenmoor.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  ExpectOnlyExe();
  // The request as the service saw it, with the defaults of a missing Settings.ini.
  const std::string log = s.Log();
  EXPECT_NE(log.find(R"("fields": [["log", "supplier"], ["psw", "s3cret-test"], ["text", )"
                     R"("{\"func\":\"NewExeVersion\",\"params\":{\"application\":\"Brenmoor.exe\",)"
                     R"(\"version\":\"002\",\"MAC\":\"AA-BB-CC-DD-EE-0F\"}}"]])"),
            std::string::npos)
      << log;
  EXPECT_TRUE(job_.FliQuery.empty() && job_.FPsw.empty());
}

TEST_F(UpdateJob, NoExecutableYetIsWrittenNewAndExactlyFourKiBIsABuild) {
  FDelete(P("Brenmoor.exe"));
  const std::string exe = Build(kMinExecutable);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  Run(Server(s, 0), Dead());
  EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2031, 2032}));
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(exe));
  struct stat st {};
  ASSERT_EQ(stat(P("Brenmoor.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// A signed build one byte short of the least an executable is stays a message:
// it is shown, and nothing is replaced.
TEST_F(UpdateJob, SignedReplyOneByteShortOfABuildIsAMessage) {
  const std::string exe = Build(kMinExecutable - 1);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  Run(Server(s, 0), Dead());
  EXPECT_EQ(msgs_, (Msgs{2027, 2028}));
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");
}

// Failed posts: the fallback is tried; when it fails too its failure is shown.
TEST_F(UpdateJob, EndpointsFallBackInOrder) {
  const std::string exe = Build(8000);
  const struct {
    StandinEndpoint primary;
    const char* why;
  } cases[] = {
      {StandinEp("status500"), "status 500"},
      {StandinEp("normal", "wrong"), "certificate of another host"},
      {StandinEp("normal", "rogue"), "untrusted authority"},
      {StandinEp("normal", "expired"), "expired certificate"},
      {StandinEp("close_mid_body"), "dropped connection"},
  };
  for (const auto& c : cases) {
    msgs_.clear();
    Spit(P("Brenmoor.exe"), "old build");
    UpdateStandin s(StandinPki(), {c.primary, StandinEp("normal")}, Account(exe));
    Run(Server(s, 0), Server(s, 1));
    EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2029, 2031, 2032})) << c.why;
    EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(exe)) << c.why;
  }
  EXPECT_TRUE(boxes_->Boxes().empty());

  // A primary that never answers in time is down too. The fallback refuses at
  // once, so that nothing has to answer within the time-out, however slow the machine.
  msgs_.clear();
  timeoutMs_ = 2000;
  UpdateStandin slow(StandinPki(), {StandinEp("delay")}, Account(exe));
  EXPECT_FALSE(Run(Server(slow, 0), Dead()));
  EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2029, 2030}));
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
}

TEST_F(UpdateJob, PlainHttpAndRedirectsAreRefused) {
  const std::string exe = Build(8000);
  StandinEndpoint plain = StandinEp("normal");
  plain["tls"] = "false";
  StandinEndpoint redirect = StandinEp("redirect");
  redirect["redirect_to_endpoint"] = "0";
  UpdateStandin s(StandinPki(), {plain, redirect}, Account(exe));
  Run("http://localhost:" + std::to_string(s.Port(0)) + "/", Server(s, 1));
  EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2029, 2030}));
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");
  // The plain endpoint never saw the account; the redirect was not followed.
  const std::string log = s.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
}

// Both endpoints down: the failure is shown; a short reply is a message.
TEST_F(UpdateJob, ShortRepliesAndFailuresAreShownAndReplaceNothing) {
  Run(Dead(), Dead());
  EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2029, 2030}));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  const RecordingBoxes::Box box = boxes_->Boxes()[0];
  EXPECT_EQ(box.caption, "GetVersion");
  const std::size_t br = box.text.find(std::string(10, ' ') + "\r\n");
  ASSERT_NE(br, std::string::npos) << box.text;
  EXPECT_GT(br, 0u);  // the elapsed time comes first
  // The launcher's own text for the refused connection, the transfer's detail after it.
  const std::string why = box.text.substr(br + 12), own = "Сервер отверг запрос на подключение ("_w;
  EXPECT_EQ(why.substr(0, own.size()), own) << why;
  EXPECT_GT(why.size(), own.size() + 1) << "the detail follows";
  EXPECT_EQ(why.back(), ')');
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");

  msgs_.clear();
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(Build(8000)));
  Run(Server(s, 0), Dead(), "intruder");
  EXPECT_EQ(msgs_, (Msgs{2027, 2028}));
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  const std::string text = boxes_->Boxes()[1].text;
  EXPECT_EQ(text.substr(text.find("\r\n") + 2), std::string("Доступ запрещён: неверный логин или пароль"_w));

  msgs_.clear();
  StandinEndpoint len = StandinEp("length");
  len["length"] = std::to_string(kMinExecutable - 1);  // one byte short of a build: a message
  UpdateStandin s2(StandinPki(), {len}, Account(""));
  Run(Server(s2, 0), Dead());
  EXPECT_EQ(boxes_->Boxes().size(), 3u);
  EXPECT_EQ(boxes_->Boxes()[2].text.substr(boxes_->Boxes()[2].text.find("\r\n") + 2), std::string(kMinExecutable - 1, 'A'));
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");
  // No box and no file of the launcher's holds the password.
  for (const auto& b : boxes_->Boxes()) EXPECT_EQ(b.text.find("s3cret-test"), std::string::npos) << b.text;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
    if (e.is_regular_file()) {
      EXPECT_EQ(Slurp(e.path()).find("s3cret-test"), std::string::npos) << e.path();
    }
  }
}

// A build that does not verify replaces nothing and shows nothing.
TEST_F(UpdateJob, UnverifiedBuildsReplaceNothing) {
  const std::string signedExe = Build(8000);
  std::string tampered = Slurp(signedExe);
  tampered[100] ^= 1;
  Spit(P("tampered.bin"), tampered);
  const std::string untrusted = Build(8000, "other", "untrusted.bin");
  StandinEndpoint unsignedEp = StandinEp("length");
  unsignedEp["length"] = "4096";
  const struct {
    std::string exe;
    StandinEndpoint ep;
    bool noKeys;
    const char* why;
  } cases[] = {
      {"", unsignedEp, false, "unsigned"},
      {P("tampered.bin"), StandinEp("normal"), false, "tampered"},
      {untrusted, StandinEp("normal"), false, "untrusted signer"},
      {signedExe, StandinEp("normal"), true, "no key configured"},
  };
  for (const auto& c : cases) {
    msgs_.clear();
    noKeys_ = c.noKeys;
    UpdateStandin s(StandinPki(), {c.ep}, Account(c.exe));
    Run(Server(s, 0), Dead());
    EXPECT_EQ(msgs_, (Msgs{2027, 2028})) << c.why;
    EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build") << c.why;
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
  FDelete(P("tampered.bin"));
  FDelete(untrusted);
  ExpectOnlyExe();
}

// A failure at any file step, each in its own run, leaves the old executable
// or the complete new one, no backup and no temporary file; the job says which,
// and a box tells the failure with its code. Only a failed read of
// "Settings.ini" (its defaults serve) or a failed close of the old executable
// after it was copied (nothing was written through it) may let it succeed.
TEST_F(UpdateJob, AFailureAtAnyFileStepKeepsTheOldExecutable) {
  const std::string exe = Build(8000);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  std::size_t boxes = 0;
  const auto hits = SweepFileFaults(
      [&] {
        Spit(P("Brenmoor.exe"), "old build");
        msgs_.clear();
        boxes = boxes_->Boxes().size();
        return Run(Server(s, 0), Dead());
      },
      [&](const FileFaultHit* hit, bool replaced) {
        EXPECT_EQ(Slurp(P("Brenmoor.exe")), replaced ? Slurp(exe) : "old build");
        if (replaced) { EXPECT_EQ(msgs_, (Msgs{2027, 2028, 2031, 2032})); }
        const bool fileStep = hit && !hit->path.ends_with("Settings.ini") &&
                              !(hit->op == FileOp::Close && hit->path == P("Brenmoor.exe"));
        if (fileStep) { EXPECT_FALSE(replaced); }
        if (!hit) { EXPECT_TRUE(replaced); }
        ExpectReplaceFailureBox(fileStep ? 112 : 0, boxes);
        ExpectOnlyExe();
      });
  EXPECT_EQ(FaultKinds(hits), (std::set<FileOp>{FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Flush,
                                                FileOp::Close, FileOp::Rename}));
  Spit(P("Brenmoor.exe"), "old build");
  if (geteuid() != 0) {
    msgs_.clear();
    chmod(dir_.c_str(), 0500);
    Run(Server(s, 0), Dead());
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(msgs_, (Msgs{2027, 2028}));
    EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");
    ExpectReplaceFailureBox(5, boxes_->Boxes().size() - 1);
  }
}

// The executable's name holds a whole program, the old or the new, before
// each file step of a replacement: one that goes through and one whose last
// rename fails, which is shown.
TEST_F(UpdateJob, TheExecutablesNameHoldsAWholeProgramAtEveryStep) {
  const std::string exe = Build(8000);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  for (const bool failRename : {false, true}) {
    SCOPED_TRACE(failRename ? "the rename fails" : "it goes through");
    Spit(P("Brenmoor.exe"), "old build");
    int steps = 0;
    SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
      const std::string now = FileExist(P("Brenmoor.exe")) ? Slurp(P("Brenmoor.exe")) : "no file";
      EXPECT_TRUE(now == "old build" || now == Slurp(exe)) << FileOpName(op) << " of " << path << ": " << now;
      ++steps;
      return failRename && op == FileOp::Rename && path.ends_with("Brenmoor.exe") ? 112 : 0;
    });
    const std::size_t before = boxes_->Boxes().size();
    EXPECT_EQ(Run(Server(s, 0), Dead()), !failRename);
    SetFileFault(nullptr);
    EXPECT_GT(steps, 5);
    EXPECT_EQ(Slurp(P("Brenmoor.exe")), failRename ? "old build" : Slurp(exe));
    ExpectReplaceFailureBox(failRename ? 112 : 0, before);
    ExpectOnlyExe();
  }
}

// The executable behind a symbolic link, closed to others: the file the link
// leads to is replaced (its backup lies beside it, and goes), the link stays,
// and the new build is never open to others.
TEST_F(UpdateJob, AReplacementThroughALinkReplacesItsTargetClosedToOthers) {
  const std::string exe = Build(8000);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  TrySaveThroughLink(P("Brenmoor.exe"), [&] { return Run(Server(s, 0), Dead()); });
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(exe));
  struct stat st {};
  ASSERT_EQ(stat(P("Brenmoor.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the owner may run it";
}

// What the verification reads is the file on disk: a byte that changes between
// the write and the read back (a bad sector, another writer) refuses the build.
TEST_F(UpdateJob, TheBuildIsVerifiedAsItReachedTheDisk) {
  const std::string exe = Build(8000);
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(exe));
  int changed = 0;
  SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
    if (op != FileOp::Flush || path.ends_with("Brenmoor.exe")) return 0;
    std::fstream f(savetrial::SaveFile(path), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(100);
    f.put('y');  // the body is all 'x'
    changed += f.good();
    return 0;
  });
  EXPECT_FALSE(Run(Server(s, 0), Dead()));
  SetFileFault(nullptr);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(msgs_, (Msgs{2027, 2028}));
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");
  ExpectOnlyExe();
}

// The stand-in is the system's Python whatever PATH and the environment name
// first: here a Python tree of another version, which cannot load ssl.
TEST_F(UpdateJob, TheStandInRunsWhateverPythonPathNamesFirst) {
  const std::string exe = Build(8000);
  FILE* v = popen("/usr/bin/python3 -c 'import sys; print(sys.version_info[1])'", "r");
  ASSERT_NE(v, nullptr);
  int minor = 0;
  EXPECT_EQ(fscanf(v, "%d", &minor), 1);
  pclose(v);
  const std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directories(other / "bin");
  std::filesystem::create_directories(other / ("lib/python3." + std::to_string(minor)));
  Spit((other / "bin/python3").string(), "#!/bin/sh\nexit 1\n");
  chmod((other / "bin/python3").c_str(), 0755);
  Spit((other / ("lib/python3." + std::to_string(minor)) / "os.py").string(), "");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", ((other / "bin").string() + ":" + path).c_str(), 1);
  setenv("PYTHONHOME", other.c_str(), 1);
  std::optional<UpdateStandin> s;
  std::string failure;
  try {
    s.emplace(StandinPki(), std::vector<StandinEndpoint>{StandinEp("normal")}, Account(exe));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  setenv("PATH", path.c_str(), 1);
  unsetenv("PYTHONHOME");
  ASSERT_TRUE(s) << failure;
  EXPECT_TRUE(Run(Server(*s, 0), Dead()));
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), Slurp(exe));
}

// "Settings.ini" names the program and its version; a Cyrillic name goes as UTF-8.
TEST_F(UpdateJob, SettingsNameTheProgram) {
  Spit(P("Settings.ini"), "[program]\r\nname = " + std::string("Склад.exe"_w) + "\r\nVersion=005\r\n");
  job_.Adapters = [](std::vector<AdapterInfo>& out) { return out.clear(), true; };
  UpdateStandin s(StandinPki(), {StandinEp("normal")}, Account(Build(8000)));
  Run(Server(s, 0), Dead());
  EXPECT_NE(s.Log().find(R"(\"application\":\"Склад.exe\",\"version\":\"005\",\"MAC\":\"\")"), std::string::npos)
      << s.Log();
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find("Приложение не зарегистрировано"_w), std::string::npos);
  EXPECT_EQ(Slurp(P("Brenmoor.exe")), "old build");
}

}  // namespace
