// The workstation's program start and main window: the whole program started
// headless and looked at, the "set" argument, a cursor notice on a real
// turvsqld, the status messages, the stop queries' records, the settings file
// name and the unit registrations.
#include "workstation/mainform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "dbclient/rsvobj.h"
#include "dbclient/servtbl.h"
#include "dbclient/zuv.h"
#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "foundation/errtext.h"
#include "testing/foundation/testdir.h"
#include "localdata/bdsk.h"
#include "localdata/recutil.h"
#include "platform/vcl/face.h"
#include "platform/vcl/menus.h"
#include "resources/resources.h"
#include "testing/servertest.h"
#include "testing/dbclient/service.h"
#include "testing/testpng.h"
#include "toolkit/core/wapp.h"
#include "workstation/connsets.h"
#include "workstation/program.h"
#include "workstation/sers.h"

namespace {

std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }

std::vector<std::string> PanelTexts(TFormMAIN& f) {
  std::vector<std::string> t;
  for (int i = 0; i < f.STATUSBAR->PanelCount(); ++i) t.push_back(f.STATUSBAR->Panel(i)->Text());
  return t;
}

std::vector<bool> MenuVisibility(TFormMAIN& f) {
  std::vector<bool> v;
  for (TMenuItem* m : {f.MI00, f.MI000, f.MI001, f.MI01, f.MI02, f.MI03, f.MI04, f.MI05}) v.push_back(m->Visible());
  return v;
}

// ---- the whole program, started in a child process ----------------------------

// Runs the program with the arguments in a child process, in dir, on an
// offscreen 1920 x 1080 screen with private folders, its own registry of
// running services and no installation file;
// before (when given) runs first in the child and ends it with 1 when it
// fails; the start hook sees the main window. The child's exit code.
int RunProgram(const std::filesystem::path& dir, std::vector<const char*> args, TMainWindowHook hook,
               const std::function<bool()>& before = {}) {
  args.insert(args.begin(), "Brenmoor.exe");
  return InChild([&] {
    const std::filesystem::path screen = dir / "screen.json";
    std::ofstream(screen) << R"({"screens":[{"name":"S1","x":0,"y":0,"width":1920,"height":1080,)"
                             R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("BRENMOOR_WS_INSTALL", (dir / "none.ink").c_str(), 1);
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    std::filesystem::current_path(dir);
    if (before && !before()) return 1;
    SetMainWindowStartHook(hook);
    UseOwnServiceRegistry();
    const int code = WorkstationEntry(static_cast<int>(args.size()), args.data());
    DropOwnServiceRegistry();
    return code;
  });
}

class ProgramTest : public ScratchTest {
 protected:
  int Run(std::vector<const char*> args, TMainWindowHook hook) { return RunProgram(dir_, std::move(args), hook); }
  bool ProgramFolderMade() { return std::filesystem::exists(P("data/Brenmoor")); }
};

// What the child saw, one fact a line, and the window's picture.
void LookAndClose(TFormMAIN& f) {
  Application->ProcessMessages();
  std::ofstream out("seen.txt");
  out << "panel " << f.PNAUTOR->Visible() << "\n";
  for (bool v : MenuVisibility(f)) out << "menu " << v << "\n";
  for (const std::string& t : PanelTexts(f)) out << "status " << cp1251::Cp1251ToUtf8(t) << "\n";
  out << "caption " << cp1251::Cp1251ToUtf8(f.Caption()) << "\n";
  out << "title " << cp1251::Cp1251ToUtf8(Application->Title) << "\n";
  out << "icon " << (Application->Icon() == BitmapResource("MAINICON_BMP")) << "\n";
  out << "client " << f.ClientWidth() << " " << f.ClientHeight() << "\n";
  out << "settings " << (WAppCurrent && !WAppCurrent->UserDataWay.empty() && GetApplicSets()) << "\n";
  out << "editor tools " << (SelToolsWnd != nullptr) << "\n";
  // The program gives the database service no window: no notices, no
  // check states, no life thread.
  out << "service window " << (ZuvServTbl ? ZuvServTbl->FApplicHandle.load() : -1) << " "
      << (ZuvServTbl && ZuvServTbl->FThrCliLife) << "\n";
  out.close();
  GrabToPng(f.Handle(), "main.png");
  f.Close();
}

void CloseAtOnce(TFormMAIN& f) { f.Close(); }

TEST_F(ProgramTest, StartsHeadlessSignedOutWithThePanelCentredAndTheMenuHidden) {
  ASSERT_EQ(Run({}, LookAndClose), 0);
  EXPECT_EQ(Slurp(P("seen.txt")),
            "panel 1\n"
            "menu 0\nmenu 0\nmenu 0\nmenu 0\nmenu 0\nmenu 0\nmenu 0\nmenu 0\n"
            "status Ход выполнения операции: \nstatus \nstatus []\nstatus Не активное соединение\n"
            "caption Поставщик  v.001: \n"
            "title Поставщик\n"
            "icon 1\n"
            "client 1857 955\n"
            "settings 1\n"
            "editor tools 1\n"
            "service window 0 0\n");
  EXPECT_TRUE(ProgramFolderMade());
  // The picture of the client area: the panel in the window's colour in the
  // middle of the MDI area, its two edits white, the status bar below.
  const std::string png = P("main.png");
  ASSERT_EQ(testpng::PngSize(png), std::make_pair(1857, 955));
  const auto px = testpng::PngPixels(png, {{780, 385}, {1084, 577}, {928, 250}, {928, 700}, {5, 5}, {914, 425},
                                           {913, 477}, {1200, 950}});
  ASSERT_EQ(px.size(), 8u);
  const TColor window = 12105904;
  EXPECT_EQ(px[0], window) << "inside the panel's top left";
  EXPECT_EQ(px[1], window) << "inside the panel's bottom right";
  EXPECT_NE(px[2], window) << "the MDI area above the panel";
  EXPECT_EQ(px[3], px[2]) << "the MDI area below the panel";
  EXPECT_EQ(px[4], px[2]) << "the area's top left corner";
  EXPECT_EQ(px[5], TColor(0xFFFFFF)) << "the login edit";
  EXPECT_EQ(px[6], TColor(0xFFFFFF)) << "the password edit";
  EXPECT_NE(px[7], px[2]) << "the status bar";
}

// At the start the sign-in panel's login field has the keys: a login typed at
// once lands there (it went nowhere, and the password typed after Tab became
// the login).
void TypeAtOnce(TFormMAIN& f) {
  Application->ProcessMessages();  // the window's own focus request after its show
  std::ofstream out("seen.txt");
  out << SimulateTyping(0, "Петров") << " " << cp1251::Cp1251ToUtf8(f.EDLOG->Text()) << "\n";
  out.close();
  f.Close();
}

TEST_F(ProgramTest, ALoginTypedAtOnceLandsInTheSignInPanel) {
  ASSERT_EQ(Run({}, TypeAtOnce), 0);
  EXPECT_EQ(Slurp(P("seen.txt")), "1 Петров\n");
}

TEST_F(ProgramTest, OnlyTheExactArgumentSetEndsTheProgramBeforeAnythingIsMade) {
  struct Case {
    std::vector<const char*> args;
    bool runs;
  };
  const Case cases[] = {
      {{"set"}, false}, {{"x", "set"}, false}, {{"SET"}, true}, {{"-set"}, true}, {{"set "}, true}, {{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    std::filesystem::remove_all(P("data"));
    EXPECT_EQ(Run(c.args, CloseAtOnce), 0);
    EXPECT_EQ(ProgramFolderMade(), c.runs);
  }
}

// The program on a turvsqld started in the child: a cursor the main window
// opened reloads when another connection changes its table, once the service
// is given the main window (the program itself gives it none): the service
// posts its notice there and the runner hands it to the record layer.
std::string gEndpoint;  // the child's turvsqld

std::int32_t Connect(std::int32_t& err) {
  std::int32_t kod = 0;
  return ZuvConnToDB("SUPPLY", "testsrv", gEndpoint, nepTcpIP, "IVANOV", "secret", kod, err);
}

class ProgramOnServerTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text)", {}, err));
    for (const char* n : {"a", "b", "c"})
      ASSERT_TRUE(store.Run("insert into GOODS (NAME) values (?)", {TSqlValue::MakeText(n)}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    UseScratchRoot();
  }
  int Run(TMainWindowHook hook) {
    return RunProgram(dir_, {}, hook, [this] {
      std::int32_t err = 0;
      if (!srv_.Start(opt_, err)) return false;
      gEndpoint = "127.0.0.1:" + std::to_string(srv_.Port());
      return true;
    });
  }
};

// Gives the service the main window, opens GOODS through the window, lets a
// connection of another thread add a row, and waits for the notice that makes
// the handle reload.
void ReloadOnNotice(TFormMAIN& f) {
  std::ofstream out("seen.txt");
  ZuvServTbl->SetApplicHandle(static_cast<std::intptr_t>(f.Handle()));
  std::int32_t err = 0, h = Connect(err);
  if (!h) out << "no connection " << err << "\n";
  BDSK dat;
  const bool opened = h && f.SelectNyr(h, "select ID, NAME from GOODS order by ID", dat, 0);
  if (h && !opened) out << "no cursor " << dat.crex << "\n";
  if (opened) {
    out << "rows " << dat.rq << "\n";
    std::thread([] {
      std::int32_t err = 0, other = Connect(err), raf = 0;
      ZuvBeginTransaction(other, false, err);
      ZuvExecuteSQL(other, "insert into GOODS (NAME) values ('d')", err, raf);
      ZuvCommitTransaction(other, err);
      ZuvDisConnDB(other, err);
    }).join();
    // A notice that never comes ends the wait after ten seconds instead of
    // blocking the run.
    bool givenUp = false;
    TTimer guard(nullptr);
    guard.OnTimer = [&](TTimer*) { givenUp = true; };
    guard.SetInterval(10000);
    guard.SetEnabled(true);
    while (dat.rq == 3 && !givenUp) FaceWaitEvents();
    out << "rows " << dat.rq << "\n";
    f.CloseNyr(dat);
  }
  ZuvDisConnDB(h, err);
  ZuvServTbl->SetApplicHandle(0);
  f.Close();
}

TEST_F(ProgramOnServerTest, ACursorNoticeReachesTheRecordLayerThroughTheMainWindow) {
  ASSERT_EQ(Run(ReloadOnNotice), 0);
  std::ifstream in(dir_ + "/seen.txt");
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), "rows 3\nrows 4\n");
}

// ---- the main window in this process ---------------------------------------------

class MainWindowTest : public ScratchTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    new TApplication();
    Screen->SetSizeForTest(1920, 1080);
    SetMesBoxProvider(boxes_);
    SetApplicSetsDir(P(""));
    sets_.reset(NewApplicSets("Brenmoor"));
    f_ = new TFormMAIN(nullptr, sets_.get(), InstallSettings{});
    Application->SetMainForm(f_);
  }
  void TearDown() override {
    delete f_;
    EXPECT_EQ(FreeStopQueries(), 0) << "every stop query was freed on its way";
    sets_.reset();
    SetApplicSetsDir("");
    SetMesBoxProvider(nullptr);
    Screen->SetSizeForTest(0, 0);
    delete Application;
    ScratchTest::TearDown();
  }
  void Post(std::uint32_t msg, WPARAM w, LPARAM l) {
    PostMessage(f_->Handle(), msg, w, l);
    Application->ProcessMessages();
  }

  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  std::unique_ptr<TApplicSets> sets_;
  TFormMAIN* f_ = nullptr;
};

TEST_F(MainWindowTest, StatusMessagesFillTheBar) {
  f_->StartMainWindow();
  f_->Auth().FAuthorization.nen.assign("127.0.0.1:5555");
  const std::string fixed = W("Ход выполнения операции: ");
  struct Case {
    std::uint32_t msg;
    WPARAM w;
    LPARAM l;
    std::vector<std::string> texts;  // empty: unchanged
  };
  const Case cases[] = {
      {2026, 0, 1, {fixed, "", "[127.0.0.1:5555]", W("Закрыть соединение с БД")}},
      {2026, 0, 9, {fixed, "", "[127.0.0.1:5555]", W("Пользователь найден")}},
      {2026, 0, 0, {}},
      {2026, 0, 10, {}},
      {2026, 2, 5, {}},
      {2026, 1, 1000102, {fixed, "", "TurvSQL", W("Ошибка: Неверный пароль")}},
      {2026, 1, 777777, {fixed, "", "TurvSQL", W("Ошибка: Код ошибки [777777]: Нет описания")}},
      {2027, 5, 5, {fixed, "", W("Обновление"), W("Поиск новой версии программы")}},
      {1527, 0, 0, {fixed, "", "TurvSQL", W("Не активное соединение")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.msg) + " " + std::to_string(c.w) + " " + std::to_string(c.l));
    f_->SetStatusPanels("a", "b", "c");
    Post(c.msg, c.w, c.l);
    const std::vector<std::string> unchanged = {fixed, "a", "b", "c"};
    EXPECT_EQ(PanelTexts(*f_), c.texts.empty() ? unchanged : c.texts);
  }
  // The fixed text reads whole in the bar's font, wider than its design's 210.
  TStatusBar* bar = f_->STATUSBAR;
  bar->Canvas().Font.Assign(bar->Font());
  EXPECT_GE(bar->PanelRect(0).Right - bar->PanelRect(0).Left, bar->Canvas().TextWidth(fixed) + 4);
}

TEST_F(MainWindowTest, StopQueriesArePostedForTheCurrentConnectionOnlyAndAlwaysFreed) {
  TSers sers;
  CurrentConnection = 7;
  EXPECT_FALSE(sers.QueryStopServer(8, 30));
  EXPECT_EQ(FreeStopQueries(), 0) << "another connection posts nothing";
  EXPECT_FALSE(sers.QueryStopServer(7, 30)) << "the stop is refused";
  Application->ProcessMessages();
  EXPECT_EQ(FreeStopQueries(), 0) << "the window took and freed it";
  EXPECT_EQ(CurrentConnection, 7);
  // Still queued when the window goes, and posted when there is no window.
  EXPECT_FALSE(sers.QueryStopServer(7, 30));
  delete f_;
  f_ = nullptr;
  Application->ProcessMessages();
  EXPECT_FALSE(sers.QueryStopServer(7, 30));
  EXPECT_EQ(FreeStopQueries(), 1);
  CurrentConnection = 0;
  // The record a message carries, as the window gets it.
  f_ = new TFormMAIN(nullptr, sets_.get(), InstallSettings{});
  Application->SetMainForm(f_);
  PostStopQuery(45, "x");
  EXPECT_EQ(FreeStopQueries(), 1);
  EXPECT_FALSE(TakeStopQuery(0));
  EXPECT_TRUE(sers.FallRegInServ(10061, "x"));
  EXPECT_TRUE(sers.BreakServer(brsCMD, 0, ""));
  EXPECT_TRUE(sers.BreakServer(brsERR, 0, ""));
  Application->ProcessMessages();
  EXPECT_EQ(f_->STATUSBAR->Panel(3)->Text(), W("Не активное соединение"));
}

TEST_F(MainWindowTest, SignedOutTheWindowShowsThePanelAndNoMenu) {
  SetConnLogin(sets_.get(), "supplier7");
  SetConnComputerName(sets_.get(), "10.1.1.1:555");
  f_->StartMainWindow();
  Application->ProcessMessages();
  EXPECT_TRUE(f_->PNAUTOR->Visible());
  EXPECT_EQ(MenuVisibility(*f_), std::vector<bool>(8, false));
  EXPECT_EQ(f_->Caption(), W("Поставщик  v.001: "));
  EXPECT_EQ(f_->EDLOG->Text(), "supplier7");
  EXPECT_EQ(f_->EDPAS->Text(), "");
  EXPECT_EQ(f_->EDPAS->PasswordSymb(), '*');
  EXPECT_EQ(f_->Position(), poScreenCenter);
  EXPECT_EQ(PanelTexts(*f_)[2], "[10.1.1.1:555]") << "the remembered endpoint before any connection";
  EXPECT_EQ(f_->FormStyle(), fsMDIForm);
  EXPECT_EQ(f_->Menu()->Name(), "V00023");
  EXPECT_EQ(f_->MI001->Name(), "V00026");
  EXPECT_EQ(f_->MI001->Parent(), f_->MI00);
  // Escape in an edit is eaten: the window stays.
  std::int32_t code = 27;
  f_->EDLOG->FOnKeyb(f_->EDLOG, code);
  EXPECT_EQ(code, 0);
  // The supplier's menus: "[Прайс-лист]" and "Все объекты заново" stay hidden.
  f_->ShowSupplierMenus();
  EXPECT_EQ(MenuVisibility(*f_), (std::vector<bool>{true, false, true, true, false, true, true, true}));
}

// List windows share their design place: each opened where another's corner
// lies goes a title bar's height down and right, to the first free place.
TEST_F(MainWindowTest, ListWindowsOpenedAtOnePlaceAreCascaded) {
  f_->StartMainWindow();
  SetListWindowMaker(1, [](TFormMAIN& main, std::int32_t) {
    auto* w = new TForm(&main);
    ASSERT_TRUE(w->SetFormStyle(fsMDIChild));
    w->SetBounds(96, 37, 400, 300);
    w->Show();
  });
  auto open = [&] {
    f_->OpenListWindow(1);
    Application->ProcessMessages();
    const TForm* w = f_->MDIChildren(0);
    return std::pair{w->Left(), w->Top()};
  };
  const auto first = open();
  const int step = f_->MDIChildren(0)->Borders().Top;
  ASSERT_GT(step, 0);
  EXPECT_EQ(first, std::pair(96, 37));
  EXPECT_EQ(open(), std::pair(96 + step, 37 + step));
  EXPECT_EQ(open(), std::pair(96 + 2 * step, 37 + 2 * step));
  delete f_->MDIChildren(1);  // the second: its place is free again
  EXPECT_EQ(open(), std::pair(96 + step, 37 + step));
  // A window as tall as the area below its place has no step left: it stays
  // where it was designed rather than reach past the bottom.
  static int height = 0;
  height = f_->MDIArea().Bottom - f_->MDIArea().Top - 37;
  SetListWindowMaker(1, [](TFormMAIN& main, std::int32_t) {
    auto* w = new TForm(&main);
    ASSERT_TRUE(w->SetFormStyle(fsMDIChild));
    w->SetBounds(96, 37, 400, height);
    w->Show();
  });
  EXPECT_EQ(open(), std::pair(96, 37));
  SetListWindowMaker(1, nullptr);
}

TEST_F(MainWindowTest, WindowSettingsAreKeptPerScreenSize) {
  TWApp app;
  InitWApp(app);
  app.UserDataWay = P("Brenmoor/");
  TWApp* old = WAppCurrent;
  WAppCurrent = &app;
  Screen->SetSizeForTest(1366, 768);
  TUserForms store;
  EXPECT_EQ(store.WayFileOnName("MAIN"), P("Brenmoor/MAIN.1366.768.wyx"));
  WAppCurrent = old;
}

TEST(WorkstationUnits, StartRegistersEveryRecordType) {
  StartWorkstationUnits();
  for (const char* name : {"sListNet", "sListUL", "sListStores", "sListLIC", "sLISTSETSEL", "sCLTSELLIST",
                           "sCLTSELPRLLIST", "sCLTSELPRLBLIST", "sCLTSELORDLIST", "sCLTSELORDBLIST",
                           "sCLTSELEPDLIST", "sCLTSELEPDBLIST", "sCLTLIST", "sPRLLIST", "REBOK", "DKLSRCMD",
                           "DKLSRMSG", "KLTHRLST", "DKLSRSIG", "DACNN"})
    EXPECT_TRUE(Structures() && Structures()->EsGibtObjek(name)) << name;
  EXPECT_TRUE(UserClassReg("TWEdit"));
  EXPECT_NE(QlibZKritik2, nullptr);
  StopWorkstationUnits();
  EXPECT_FALSE(UserClassReg("TWEdit"));
  EXPECT_EQ(QlibZKritik2, nullptr);
}

}  // namespace
