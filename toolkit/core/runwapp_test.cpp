// The application runner's order of work, its folders, the message hook and
// the runner's small services.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/heaps.h"
#include "foundation/msgbox.h"
#include "foundation/threads.h"
#include "localdata/recutil.h"
#include "platform/vcl/controls.h"
#include "toolkit/core/tremult.h"
#include "toolkit/core/wapp.h"

namespace {

// Drives RunWApp, WAppMessageHook and SetPrmNyr with substitute seams that append a line to gLog,
// so a test can compare the order and arguments of the calls with an expected list. The RunnerTest
// fixture redirects the data, common and temporary folders into a folder of its own through
// environment variables, and puts the variables, the seams and the current record back afterwards.
// ObserveRun, installed as MainMenu, looks at the run from inside, while everything is up; it
// takes no argument, so gApp hands it the record under test.
std::vector<std::string> gLog;

void Log(const std::string& s) { gLog.push_back(s); }

// Leaves setParams and closeHandle unset. A test that needs SetPrmNyr to succeed has to install
// seams of its own, since an unset setParams counts as a failure there.
TWAppSeams Recording() {
  TWAppSeams s;
  s.deleteServiceName = [](const std::string& n) { Log("delete " + n); };
  s.createService = [](const std::string& n, TServErrs*) { Log("create " + n); };
  s.freeService = [] { Log("free service"); };
  s.keepClientLife = [] { Log("life"); };
  s.initBrowseLists = [] { Log("browse lists"); };
  s.doneBrowseLists = [] { Log("browse lists done"); };
  s.freeHandleList = [] { Log("handle list done"); };
  s.reloadCursor = [](WPARAM c, LPARAM k) { Log("reload " + std::to_string(c) + " " + std::to_string(k)); };
  s.repositionCursor = [](WPARAM c, LPARAM r, bool f) {
    Log("position " + std::to_string(c) + " " + std::to_string(r) + (f ? " T" : " F"));
  };
  s.checkProgress = [](WPARAM st) { Log("progress " + std::to_string(st)); };
  return s;
}

// Runs in a folder of its own with the data, common and temporary folders
// inside it.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    SetWAppSeams(Recording());
    // Read before Keep replaces TMPDIR below, so root_ lies in the caller's temporary folder. The
    // process id keeps parallel runs apart.
    const char* tmp = std::getenv("TMPDIR");
    root_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenmoor_runner_" + std::to_string(::getpid());
    // Only the temporary base is made here, because TempFolder makes a single level and needs its
    // parent to exist. The data and common bases are left missing so that the runner has to make
    // them.
    std::filesystem::create_directories(root_ + "/tmp");
    Keep("XDG_DATA_HOME", root_ + "/data/share");
    Keep("BRENMOOR_COMMON", root_ + "/common");
    Keep("TMPDIR", root_ + "/tmp");
  }
  void TearDown() override {
    // A variable that was not set before is removed again, not left as an empty text.
    for (auto& [name, value, had] : saved_) {
      if (had) setenv(name.c_str(), value.c_str(), 1);
      else unsetenv(name.c_str());
    }
    SetWAppSeams(TWAppSeams{});
    SetApplicSetsDir("");
    // RunWApp leaves the pointer on a record that was local to the test body and is gone by now.
    WAppCurrent = nullptr;
    std::filesystem::remove_all(root_);
  }
  // Call it once per name in a test: the values are put back in the order they were saved, so a
  // second entry for a name would restore the first replacement. The old value is copied before
  // setenv, which may invalidate the pointer from getenv.
  void Keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? old : "", old != nullptr});
    setenv(name.c_str(), value.c_str(), 1);
  }

  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
  std::string root_;
};

TWApp* gApp = nullptr;

// Called by RunWApp between its set-up and its release, the one point where the registry, the
// settings and the heaps can be seen alive.
void ObserveRun() {
  TWApp& a = *gApp;
  Log("main menu");
  EXPECT_EQ(WAppCurrent, &a);
  // A failure leaves ObserveRun only, before the next line uses the null registry; RunWApp then
  // goes on to its release steps.
  ASSERT_NE(a.ListMessObr, nullptr);
  EXPECT_EQ(a.ListMessObr->Count(), 512);
  EXPECT_NE(a.Sets, nullptr);
  EXPECT_EQ(a.MainThrId, static_cast<std::int32_t>(CurThreadID()));
  EXPECT_EQ(MainThrIdWApp(), a.MainThrId);
  EXPECT_NE(HeapData, 0u);
  EXPECT_NE(HeapHDL, 0u);
  for (const char* cs : {"ThesDSAHM", "ThesUBINA", "ThesLAFIT", "ThesAddErrData", "ThesSORT"}) EXPECT_TRUE(NamedCSExists(cs)) << cs;
  EXPECT_EQ(ApplicSetsDir(), a.UserDataWay);
}

// The service steps depend on ZuvServName first and on FreeOnInput second: the launcher case has
// FreeOnInput true but an empty name, so its log holds no delete, create or free line.
TEST_F(RunnerTest, BringsUpAndTakesDownInOrder) {
  struct Case {
    const char* what;
    const char* client;
    bool freeOnInput;
    std::vector<std::string> log;
  } cases[] = {
      {"workstation", "Brenmoor_cli", true,
       {"browse lists", "delete Brenmoor_cli", "create Brenmoor_cli", "lok dir", "main menu", "browse lists done",
        "handle list done", "free service"}},
      {"kept registration", "Brenmoor_cli", false,
       {"browse lists", "create Brenmoor_cli", "lok dir", "main menu", "browse lists done", "handle list done",
        "free service"}},
      {"launcher", "", true, {"browse lists", "lok dir", "main menu", "browse lists done", "handle list done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gLog.clear();
    TWApp app;
    InitWApp(app);
    // Checks the default that InitWApp gives, before the case puts its own value in.
    EXPECT_TRUE(app.FreeOnInput);
    app.NameAplic = "Brenmoor";
    app.ProgramName = "Brenmoor";
    app.ZuvServName = c.client;
    app.FreeOnInput = c.freeOnInput;
    app.LokDir = [] { Log("lok dir"); };
    app.MainMenu = ObserveRun;
    gApp = &app;
    RunWApp(app);
    EXPECT_EQ(gLog, c.log);
    EXPECT_EQ(app.ListMessObr, nullptr);
    EXPECT_FALSE(NamedCSExists("ThesSORT"));
    EXPECT_EQ(HeapData, 0u);
    EXPECT_EQ(WAppCurrent, &app);  // never cleared
  }
}

TEST_F(RunnerTest, MakesTheProgramFoldersOwnerOnlyInTheSharedTemporaryFolder) {
  TWApp app;
  InitWApp(app);
  app.NameAplic = "Brenmoor";
  app.ProgramName = "Brenmoor";
  RunWApp(app);
  EXPECT_EQ(app.UserDataWay, root_ + "/data/share/Brenmoor/");
  EXPECT_EQ(app.CommonDataWay, root_ + "/common/Brenmoor/");
  const std::string tmp = root_ + "/tmp/Brenmoor-" + std::to_string(::getuid()) + "/";
  EXPECT_EQ(app.UserTempWay, tmp);
  struct stat st;
  ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_directory(app.UserDataWay));
  EXPECT_TRUE(std::filesystem::exists(app.UserDataWay + "Brenmoor.ink"));  // the settings tree's file

  // A temporary folder others may enter is not taken.
  ::chmod(tmp.c_str(), 0755);
  // The folder now exists with mode 0755. The runner's mkdir fails on it and leaves the mode
  // alone, so the check for exactly 0700 refuses it and the path stays empty.
  TWApp again;
  InitWApp(again);
  again.NameAplic = "Brenmoor";
  again.ProgramName = "Brenmoor";
  RunWApp(again);
  EXPECT_EQ(again.UserTempWay, "");
  EXPECT_EQ(again.UserDataWay, app.UserDataWay);  // an existing folder is kept

  // With an empty ProgramName the runner skips its whole folder block, so the settings folder is
  // empty as well.
  TWApp none;
  InitWApp(none);
  none.NameAplic = "X";
  none.MainMenu = [] { EXPECT_EQ(ApplicSetsDir(), ""); };
  RunWApp(none);
  EXPECT_EQ(none.UserDataWay, "");
  EXPECT_EQ(none.UserTempWay, "");
  // This name is relative to the working directory, outside root_, so TearDown would not remove
  // it.
  std::filesystem::remove("X.ink");
}

// RunWApp's try block covers only the handle and service seams near its end. An exception from
// MainMenu therefore leaves before the first release step, and the test has to delete the settings
// and the registry itself.
TEST_F(RunnerTest, AnExceptionOfTheProgramReachesTheCaller) {
  TWApp app;
  InitWApp(app);
  app.NameAplic = "Brenmoor";
  app.MainMenu = [] { throw std::runtime_error("stop"); };
  EXPECT_THROW(RunWApp(app), std::runtime_error);
  // Nothing was released: take down what the run left.
  delete app.Sets;
  delete app.ListMessObr;
  std::filesystem::remove("Brenmoor.ink");
}

// Its log line starts with "registry", which tells a message taken by a bound entry from one that
// reached a seam.
struct Taker : TMsgObject {
  void MProcSay(TMessage& m) override { Log("registry " + std::to_string(m.Msg)); }
};

// Messages 1028 and 1029 reach the same seam and differ only in the flag, logged as F and T.
// Numbers 2025 and 2536 are the ends of the registry's range and are refused while no entry is
// bound to them.
TEST_F(RunnerTest, TheHookTakesRegistryMessagesAndTheDatabaseNotices) {
  struct Case {
    std::uint32_t msg;
    bool taken;
    const char* log;
  } cases[] = {
      {1025, false, ""},          {1026, true, "reload 7 3"},       {1027, true, "progress 7"},
      {1028, true, "position 7 3 F"}, {1029, true, "position 7 3 T"}, {1030, false, ""},
      {1031, true, "life"},       {1032, false, ""},                {2025, false, ""},
      {2536, false, ""},
  };
  for (const Case& c : cases) {
    gLog.clear();
    TMessage m;
    m.Msg = c.msg;
    m.WParam = 7;
    m.LParam = 3;
    EXPECT_EQ(WAppMessageHook(m), c.taken) << c.msg;
    EXPECT_EQ(gLog.empty() ? "" : gLog[0], std::string(c.log)) << c.msg;
  }

  // A bound registry entry takes its number before the table does.
  TWApp app;
  InitWApp(app);
  Tremult reg;
  app.ListMessObr = &reg;
  WAppCurrent = &app;
  Taker t;
  reg.Lock();
  ETEMUL* e = reg.GItem(1);
  // Entry 1 starts with number 2025. Giving it 1026 makes it clash with the hook's own reload
  // case, so the log shows which of the two is asked first.
  e->num = 1026;
  e->obj = &t;
  e->use = true;
  t.Fpet = e;
  reg.UnLock();
  gLog.clear();
  TMessage m;
  m.Msg = 1026;
  EXPECT_TRUE(WAppMessageHook(m));
  EXPECT_EQ(gLog, (std::vector<std::string>{"registry 1026"}));
  // Unbinds while the handler is still alive; with Fpet then null, the handler's destructor has no
  // entry left to release.
  reg.Dle(e);
  t.Fpet = nullptr;
}

TEST_F(RunnerTest, SetPrmNyrWarnsOnlyWhenTheLayerFails) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TWAppSeams s;
  // Succeeds only for a non-null handle with the text "1", so the second call below, with "2",
  // fails on its parameters alone.
  s.setParams = [](void* h, const std::string& p) { return h != nullptr && p == "1"; };
  SetWAppSeams(s);
  int handle = 0;
  EXPECT_TRUE(SetPrmNyr(&handle, "1"));
  EXPECT_TRUE(boxes->Boxes().empty());
  EXPECT_FALSE(SetPrmNyr(&handle, "2"));
  // The provider is reset before the assertion, which would end the test early on failure and
  // leave the recorder installed.
  SetMesBoxProvider(nullptr);
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, std::string("Ошибка установки параметров ..."_w) + "          \r\n");
  EXPECT_EQ(boxes->Boxes()[0].caption, "SetPrmNyr");

  bool yes = true;
  std::string lit;
  SqlLitL(&yes, lit);
  EXPECT_EQ(lit, "TRUE");
}

}  // namespace
