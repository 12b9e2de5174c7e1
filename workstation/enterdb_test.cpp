// The main window against turvsqld with the demo accounts: a sign-in through
// the panel and the signed-in window with its menu, the sign-in dialog of the
// automatic sign-in, the sign-out with list windows open and the order at the
// end of the run.
#include "workstation/enterdb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/files.h"
#include "foundation/sysinfo.h"
#include "platform/vcl/menus.h"
#include "server/users.h"
#include "testing/testpng.h"
#include "workstation/connsets.h"
#include "workstation/mainform.h"
#include "workstation/program.h"
#include "testing/workstation/wstest.h"

namespace {

// Drives the real windows on Qt's offscreen platform and checks what they show, what they leave on
// disk and whether a connection is open. The SignedInTest fixture brings up the server and the
// main window, and SignIn fills its panel and clicks. When the automatic sign-in is on, that click
// runs the modal dialog, so a test first arms OnDialog, whose timer acts on the dialog from inside
// its loop. Expected texts are written in UTF-8 and converted to 1251 before they are compared.
std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }

// Binary mode keeps the \r\n pairs, which the tests compare byte for byte. A file that cannot be
// opened reads as an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Hidden dialogs are passed over, since a TEnterDB exists before it is shown; nullptr means that
// none is up yet.
TEnterDB* OpenDialog() {
  for (TWForm* w = TWForm::FirstWindow(); w; w = w->NextWindow())
    if (auto* d = dynamic_cast<TEnterDB*>(w); d && d->Visible()) return d;
  return nullptr;
}

// On the smallest screen and the largest, every caption of the extended
// dialog keeps clear of its panel's frame.
TEST(SignInDialogLooks, EveryCaptionKeepsClearOfItsPanelsFrame) {
  // Has to be set before the application object is made, because Qt picks its platform at that
  // point.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartWorkstationUnits();
  new TApplication();
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Screen->SetSizeForTest(width, height);
    auto* d = new TEnterDB(REBOK{});
    d->Show();
    // Comes after Show, because AfterMasht puts the dialog back into short mode whenever it has
    // been scaled.
    d->SetShortMode(false);
    Application->ProcessMessages();
    for (TWEdit* e : {d->EDTPASSWORD, d->EDTDB, d->EDTSDB, d->EDTSERVER}) {
      // An ASSERT, as the next line dereferences the label.
      ASSERT_NE(e->Comment(), nullptr) << e->Name();
      // The server's network name has the smallest design left of the four, 14, so it is the first
      // to come near the limit.
      EXPECT_GE(e->Comment()->Left(), 4) << e->Name();
    }
    delete d;
  }
  // The screen size is shared by the whole process and would otherwise carry over into later
  // tests.
  Screen->SetSizeForTest(0, 0);
  delete Application;
  StopWorkstationUnits();
}

class SignedInTest : public WsServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    WsServerTest::SetUp();
    old_ = std::filesystem::current_path();
    // The login list is opened by a bare file name, so the current folder decides where it lands;
    // here that is the test's own directory.
    std::filesystem::current_path(dir_);
    new TApplication();
    // Message boxes go to boxes_, where a test can count them and read their text and caption.
    SetMesBoxProvider(boxes_);
    Screen->SetSizeForTest(1920, 1080);
    InitConnectTypes();
    SetEnterDialog(ShowEnterDB);
    SetApplicSetsDir(dir_ + "/");
    sets_.reset(NewApplicSets("Brenmoor"));
    InstallSettings install;
    install.ServerEndpoints = {Endpoint()};
    install.GuestAccount.login = "guest";
    install.GuestAccount.password = W(kGuestPassword);
    f_ = new TFormMAIN(nullptr, sets_.get(), install);
    Application->SetMainForm(f_);
    f_->StartMainWindow();
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The window goes first, while the settings it was given by raw pointer and the application
    // still exist. A test that has already deleted it leaves f_ null, which makes this a no-op.
    delete f_;
    SetEnterDialog(nullptr);
    sets_.reset();
    SetApplicSetsDir("");
    DoneConnectTypes();
    Screen->SetSizeForTest(0, 0);
    delete Application;
    std::filesystem::current_path(old_);
    WsServerTest::TearDown();
  }
  // With the automatic sign-in on, the click does not return until the dialog has closed, so
  // OnDialog must be called beforehand.
  void SignIn(const char* login, const char* password) {
    f_->EDLOG->SetText(W(login));
    f_->EDPAS->SetText(W(password));
    SimulateClick(f_->BTOK, 10, 10, 10, 10);
    Application->ProcessMessages();
  }
  // While a modal dialog runs, act runs once on it from a timer.
  template <class F>
  void OnDialog(F act) {
    // Replacing tick_ destroys the timer of an earlier call. What act captures by reference must
    // live until SignIn returns.
    tick_ = std::make_unique<TTimer>(nullptr);
    tick_->SetInterval(1);
    tick_->OnTimer = [this, act](TTimer*) {
      // Ticks that come before the dialog is visible do nothing, and the timer keeps trying.
      if (TEnterDB* d = OpenDialog()) {
        // Switched off before act runs, because act may process messages itself and another tick
        // would then run it a second time.
        tick_->SetEnabled(false);
        act(*d);
      }
    };
  }

  std::filesystem::path old_;
  std::unique_ptr<TApplicSets> sets_;
  TFormMAIN* f_ = nullptr;
  std::unique_ptr<TTimer> tick_;
};

TEST_F(SignedInTest, TheSignedInWindowShowsItsMenuAndHidesThePanel) {
  SignIn("supplier1", kSupplier1Password);
  EXPECT_EQ(f_->Auth().FSELID, 100);
  EXPECT_FALSE(f_->PNAUTOR->Visible());
  EXPECT_EQ(f_->Caption(), W("Поставщик  v.001: [supplier1]"));
  EXPECT_EQ(f_->STATUSBAR->Panel(2)->Text(), "[" + Endpoint() + "]");
  EXPECT_EQ(f_->STATUSBAR->Panel(3)->Text(), W("Соединение установлено"));
  EXPECT_TRUE(boxes_->Boxes().empty());
  const std::string png = dir_ + "/signed-in.png";
  ASSERT_TRUE(GrabFormToPng(f_->Handle(), png));
  auto [w, h] = testpng::PngSize(png);
  EXPECT_EQ(w, 1857);
  // The image holds the menu bar above a client area 955 high, so the rest is the menu: an image
  // 975 high gives 20, and the third point below is then read at y 10.
  const int menu = h - 955;
  ASSERT_GT(menu, 10) << "a menu bar above the client area";
  // The panel's place is the MDI area now; the menu bar is not.
  const auto px = testpng::PngPixels(png, {{780, menu + 385}, {928, menu + 250}, {1500, menu / 2}});
  ASSERT_EQ(px.size(), 3u);
  // The first two points lie below the menu bar and must share one colour; the third lies halfway
  // down the bar and must differ.
  EXPECT_EQ(px[0], px[1]);
  EXPECT_NE(px[2], px[1]);
}

TEST_F(SignedInTest, TheAutomaticSignInAsksInTheDialogAndRemembersTheLogin) {
  SetConnServerName(sets_.get(), "TurvSQL(TCPIP)");
  SetConnAutoLogin(sets_.get(), true);
  // The login being used stands second, so that moving it to the front changes the file.
  std::ofstream(kLogsListFile, std::ios::binary) << "other\r\nsupplier1\r\n";
  struct Seen {
    bool shortMode = false, centred = false, emptyPassword = false;
    std::vector<std::string> logins;
    std::string login, database, server, endpoint;
    int connectTop = 0;
    std::string keyboard;
  } seen;
  OnDialog([&](TEnterDB& d) {
    // These readings describe the dialog as it opened, so they are taken before the click on
    // BTNEXT changes its mode.
    seen.shortMode = d.ShortMode() && d.BTNEXT->Visible();
    seen.centred = d.Left() == (Screen->Width() - d.Width()) / 2;
    seen.emptyPassword = d.EDTPASSWORD->Text().empty();
    seen.logins = d.CMBLOGIN->Items();
    seen.login = d.CMBLOGIN->Text();
    seen.connectTop = d.BTNCONNECT->Top();
    seen.keyboard = d.TXTLANG->Text() + "|" + d.TXTCAPS->Text();
    SimulateClick(d.BTNEXT, 5, 5, 5, 5);  // the extended panel with the record's texts
    seen.database = d.EDTDB->Text();
    seen.server = d.EDTSDB->Text();
    seen.endpoint = d.EDTSERVER->Text();
    EXPECT_FALSE(d.ShortMode());
    EXPECT_EQ(d.BTNCONNECT->Top(), d.PANEXT->Top() + d.PANEXT->Height() + d.FzConnect);
    // The dialog opened with an empty password, so the one typed in the main window's panel has to
    // be given again.
    d.EDTPASSWORD->SetText(W(kSupplier1Password));
    SimulateClick(d.BTNCONNECT, 5, 5, 5, 5);
  });
  SignIn("supplier1", kSupplier1Password);
  EXPECT_TRUE(seen.shortMode);
  EXPECT_TRUE(seen.centred);
  EXPECT_TRUE(seen.emptyPassword) << "the dialog never shows the password";
  EXPECT_EQ(seen.logins, (std::vector<std::string>{"other", "supplier1"}));
  EXPECT_EQ(seen.login, "supplier1");
  // At 1920x1080 the design coordinates hold as they are: the login panel ends at 79 and the gap
  // is 200 - 82 - 115 = 3, so the button's top is 82.
  EXPECT_EQ(seen.connectTop, 79 + 3) << "right under the login panel";
  // Compared with the state of the machine running the test, because its layout and Caps Lock are
  // not fixed.
  EXPECT_EQ(seen.keyboard, std::string(KbdLang().view()) + "|" + (CapsLockOn() ? "Caps Lock" : ""));
  EXPECT_EQ(seen.database, "TurvSQL");
  EXPECT_EQ(seen.server, "TurvSQL(TCPIP)");
  EXPECT_EQ(seen.endpoint, Endpoint());
  EXPECT_EQ(f_->Auth().FSELID, 100);
  EXPECT_FALSE(f_->PNAUTOR->Visible());
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(Slurp(kLogsListFile), "supplier1\r\nother\r\n") << "the login moved first, the file rewritten whole";
}

// The sign-in goes on without the remembered list, the user is told, and the old list stays.
TEST_F(SignedInTest, ALoginListThatCannotBeWrittenIsAWarning) {
  SetConnServerName(sets_.get(), "TurvSQL(TCPIP)");
  SetConnAutoLogin(sets_.get(), true);
  std::ofstream(kLogsListFile, std::ios::binary) << "other\r\nsupplier1\r\n";
  // Fails just the writes to the list file and returns 0 for everything else, so the list can
  // still be read and the sign-in itself is not disturbed.
  SetFileFault([](FileOp op, const std::string& path) -> std::uint32_t {
    return op == FileOp::Write && path.find(kLogsListFile) != std::string::npos ? 112 : 0;
  });
  OnDialog([&](TEnterDB& d) {
    d.EDTPASSWORD->SetText(W(kSupplier1Password));
    SimulateClick(d.BTNCONNECT, 5, 5, 5, 5);
  });
  SignIn("supplier1", kSupplier1Password);
  // Cleared before the checks, because a failing ASSERT leaves the test at once and the fault
  // would stay set for the next one.
  SetFileFault(nullptr);
  EXPECT_EQ(f_->Auth().FSELID, 100);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, W("Ошибка [112]: ") + ErrorText(112));
  EXPECT_EQ(boxes_->Boxes()[0].caption, kLogsListFile);
  EXPECT_EQ(Slurp(kLogsListFile), "other\r\nsupplier1\r\n");
}

TEST_F(SignedInTest, ACancelledDialogSignsNobodyIn) {
  SetConnServerName(sets_.get(), "TurvSQL(TCPIP)");
  SetConnAutoLogin(sets_.get(), true);
  // Closing gives a modal result other than mrOk, so ShowEnterDB returns false and the record is
  // not handed back.
  OnDialog([](TEnterDB& d) { d.Close(); });
  SignIn("supplier2", kSupplier2Password);
  EXPECT_EQ(f_->Auth().FSELID, 0);
  EXPECT_TRUE(f_->PNAUTOR->Visible());
  EXPECT_EQ(CurrentConnection, 0);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, W("Ошибка [9999993]: ") + ErrorText(9999993));
  EXPECT_EQ(f_->STATUSBAR->Panel(3)->Text(), W("Ошибка: ") + ErrorText(9999993));
  // The list is written from the connect button's handler, which a closed dialog never reaches.
  EXPECT_FALSE(std::filesystem::exists(kLogsListFile));
}

// The dialog opens with the keys in its login, which offers the login given:
// typed at once, "k7q" lands there (it landed nowhere, the bare dialog kept
// the keys).
TEST_F(SignedInTest, ALoginTypedAtOnceInTheDialogLandsInItsLoginField) {
  SetConnServerName(sets_.get(), "TurvSQL(TCPIP)");
  SetConnAutoLogin(sets_.get(), true);
  std::string login;
  OnDialog([&](TEnterDB& d) {
    Application->ProcessMessages();  // the dialog's own focus request after its show
    // Key codes of letters are the upper-case ones; pressed without Shift they type lower case.
    for (const char key : {'K', '7', 'Q'}) EXPECT_TRUE(SimulateKey(0, key));
    login = d.CMBLOGIN->Text();
    d.Close();
  });
  SignIn("supplier2", kSupplier2Password);
  // The keys are added behind the offered login and do not replace it: "supplier2" and "k7q" give
  // "supplier2k7q".
  EXPECT_EQ(login, "supplier2k7q");
}

// A list window as the windows' units make them: an MDI child of the main window.
class ListWindow : public TWForm {
 public:
  explicit ListWindow(TComponent* owner) : TWForm(owner) {
    SetFormStyle(fsMDIChild);
    ++open;
  }
  ~ListWindow() override {
    --open;
    // Records whether a connection was still open at the moment the window was freed; DoClose does
    // the same for the moment of closing.
    connectedAtFree.push_back(CurrentConnection != 0);
  }
  void DoClose(TCloseAction& action) override {
    connectedAtClose.push_back(CurrentConnection != 0);
    TWForm::DoClose(action);
  }
  // Shared by all windows of this class and kept between sign-ins, so the vectors have to be
  // emptied before a second round is counted.
  static inline int open = 0;
  static inline std::vector<bool> connectedAtClose, connectedAtFree;
};

TEST_F(SignedInTest, SigningOutClosesTheListWindowsAndTheConnection) {
  SetListWindowMaker(1, [](TFormMAIN& main, std::int32_t supplier) {
    EXPECT_EQ(supplier, 100);
    (new ListWindow(&main))->Show();
  });
  SignIn("supplier1", kSupplier1Password);
  // Two clicks make two windows, as the maker creates a new one each time.
  f_->MI01->Click();
  f_->MI01->Click();
  EXPECT_EQ(ListWindow::open, 2);
  EXPECT_EQ(f_->MDIChildCount(), 2);
  f_->MI001->Click();
  Application->ProcessMessages();
  EXPECT_EQ(ListWindow::open, 0);
  // The parentheses matter: this is two elements, both true, one for each window.
  EXPECT_EQ(ListWindow::connectedAtClose, std::vector<bool>(2, true)) << "the windows close before the connection";
  EXPECT_EQ(ListWindow::connectedAtFree, std::vector<bool>(2, true)) << "and are freed before it";
  EXPECT_EQ(CurrentConnection, 0);
  EXPECT_TRUE(f_->PNAUTOR->Visible());
  EXPECT_FALSE(f_->MI01->Visible());
  EXPECT_EQ(f_->STATUSBAR->Panel(3)->Text(), W("Соединение закрыто"));
  // Closing the main window closes its list windows first, its connection last.
  ListWindow::connectedAtClose.clear();
  ListWindow::connectedAtFree.clear();
  SignIn("supplier1", kSupplier1Password);
  f_->MI01->Click();
  f_->Close();
  EXPECT_EQ(ListWindow::connectedAtClose, std::vector<bool>{true});
  // Close ends the list window but leaves the connection open; deleting the main window is what
  // closes it.
  EXPECT_NE(CurrentConnection, 0);
  delete f_;
  // Keeps TearDown from deleting the window a second time.
  f_ = nullptr;
  Application->ProcessMessages();
  EXPECT_EQ(CurrentConnection, 0);
  EXPECT_EQ(ListWindow::open, 0);
  EXPECT_EQ(ListWindow::connectedAtFree, std::vector<bool>{true});
  // The maker is registered outside the fixture, so it would outlast this test.
  SetListWindowMaker(1, nullptr);
}

// An account whose password holds characters that code page 866 lacks.
class OddPasswordTest : public SignedInTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    SignedInTest::SetUpData(store);
    std::int32_t err = 0;
    // The account goes in with an empty Pas, and SetAccountPassword then sets the password on the
    // existing row 20.
    ASSERT_TRUE(store.Run("insert into ListLICBas (Kyy, Num, Pas, TypLIC, fur, pCLT, pUL, dsb) "
                          "values (20, 'odd', '', 0, 0, 100, 5, 0)",
                          {}, err));
    ASSERT_TRUE(TUserStore(store, 1000).SetAccountPassword(20, kOdd, err)) << err;
  }
  // The quotation marks, the long dash and the euro sign exist in 1251 but not in 866; the
  // Cyrillic letters and the digit exist in both.
  static constexpr const char* kOdd = "«Чай» — 5€";
};

// The dialog's password edit is bound to the record's 866 copy like its other
// edits, yet the password reaches the connect as typed.
TEST_F(OddPasswordTest, TheDialogsPasswordGoesAsTyped) {
  SetConnServerName(sets_.get(), "TurvSQL(TCPIP)");
  SetConnAutoLogin(sets_.get(), true);
  OnDialog([](TEnterDB& d) {
    d.EDTPASSWORD->TextFromFace(W(kOdd));
    // Checks the edit alone, before the connect: its text must still be the 1251 original although
    // its bound field is in 866.
    EXPECT_EQ(d.EDTPASSWORD->Text(), W(kOdd)) << "a password takes no look-alikes";
    SimulateClick(d.BTNCONNECT, 5, 5, 5, 5);
  });
  SignIn("odd", kOdd);
  // Signing in succeeds only if Result took the password from the edit, since a round trip through
  // 866 would have changed it.
  EXPECT_EQ(f_->Auth().FSELID, 100);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
