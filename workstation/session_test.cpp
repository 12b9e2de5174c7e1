// The supplier's session on turvsqld with the demo data: signing out and
// ending the program with list windows open (every window goes whole before
// the connection does, and the supplier signs in again and works on), and a
// settings file the program cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "dbclient/zuv.h"
#include "foundation/apsets.h"
#include "foundation/files.h"
#include "platform/vcl/menus.h"
#include "workstation/connsets.h"
#include "workstation/mainform.h"
#include "workstation/viewbuy.h"
#include "workstation/viewdocs.h"
#include "testing/workstation/wswintest.h"

namespace {

class SessionTest : public WsServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    WsServerTest::SetUp();
    // The program's connection is the service's only one, as in the program:
    // the last connection to go takes the cursors' field structures with it,
    // which a window freed after it would free again.
    std::int32_t err = 0;
    ZuvDisConnDB(conn_, err);
    ASSERT_EQ(conn_, 0) << err;
    new TApplication();
    SetMesBoxProvider(boxes_);
    Screen->SetSizeForTest(1920, 1080);
    InitWindowTypes();
    InitConnectTypes();
    TWAppSeams seams;
    RecordLayerWAppSeams(seams);
    SetWAppSeams(seams);
    InstallBuyerWindow();
    InstallDocWindows();
    SetApplicSetsDir(dir_ + "/");
    sets_.reset(NewApplicSets("Brenmoor"));
    install_.ServerEndpoints = {Endpoint()};
    install_.GuestAccount = {"guest", W(kGuestPassword)};
    CurrentConnection = 0;
    Connected = false;
  }
  void TearDown() override {
    delete f_;
    Application->ProcessMessages();
    EXPECT_EQ(CurrentConnection, 0);
    for (int kind = 1; kind <= 5; ++kind) SetListWindowMaker(kind, nullptr);
    sets_.reset();
    SetApplicSetsDir("");
    SetWAppSeams({});
    DoneConnectTypes();
    DoneWindowTypes();
    Screen->SetSizeForTest(0, 0);
    delete Application;
    WsServerTest::TearDown();
  }
  void NewMainWindow() {
    f_ = new TFormMAIN(nullptr, sets_.get(), install_);
    Application->SetMainForm(f_);
    f_->StartMainWindow();
    Application->ProcessMessages();
  }
  void SignIn() {
    f_->EDLOG->SetText("supplier1");
    f_->EDPAS->SetText(W(kSupplier1Password));
    f_->BTOK->Click();
    Application->ProcessMessages();
    ASSERT_TRUE(Connected);
    ASSERT_EQ(f_->Auth().FSELID, 100);
  }
  // Opens the list windows of the kinds and paints their grids' first rows.
  void Open(const std::vector<int>& kinds) {
    for (int kind : kinds) f_->OpenListWindow(kind);
    Application->ProcessMessages();
    ASSERT_EQ(f_->MDIChildCount(), static_cast<int>(kinds.size()));
    for (int i = 0; i < f_->MDIChildCount(); ++i) {
      TForm* w = f_->MDIChildren(i);
      for (int c = 0; c < w->ComponentCount(); ++c)
        if (auto* g = dynamic_cast<TWGrid*>(w->Components(c))) Paint(g);
    }
  }

  std::unique_ptr<TApplicSets> sets_;
  InstallSettings install_;
  TFormMAIN* f_ = nullptr;
};

const std::vector<std::vector<int>> kOpenSets = {{1}, {2}, {3}, {4}, {5}, {1, 2, 3, 4, 5}};

TEST_F(SessionTest, SignOutClosesEveryListWindowBeforeTheConnectionAndTheSupplierSignsInAgain) {
  NewMainWindow();
  for (const auto& kinds : kOpenSets) {
    SCOPED_TRACE(kinds.size() == 1 ? kinds[0] : 0);
    SignIn();
    Open(kinds);
    f_->MI001->Click();  // "Авторизация"
    EXPECT_EQ(f_->MDIChildCount(), 0) << "gone at once, not only asked to go";
    EXPECT_FALSE(Connected);
    EXPECT_EQ(CurrentConnection, 0);
    EXPECT_TRUE(f_->PNAUTOR->Visible());
  }
  // Signed in again, the windows read from the new connection.
  SignIn();
  Open({1, 3});
  TVIEWCLN* buyers = nullptr;
  for (int i = 0; i < f_->MDIChildCount(); ++i)
    if (!buyers) buyers = dynamic_cast<TVIEWCLN*>(f_->MDIChildren(i));
  ASSERT_NE(buyers, nullptr);
  EXPECT_EQ(Column(buyers->CLTSELLIST, "KYY").size(), 6u);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// The user's way: "Авторизация" picked from the menu bar, so the sign-out runs
// inside Qt's handler and the loop runs after it, before the next sign-in.
TEST_F(SessionTest, SignOutPickedFromTheMenuBarLeavesTheLoopNoWindowToFree) {
  NewMainWindow();
  SignIn();
  Open({3});
  ASSERT_TRUE(SimulateMenuClick(f_->MI001));
  Application->ProcessMessages();
  EXPECT_EQ(f_->MDIChildCount(), 0);
  EXPECT_EQ(CurrentConnection, 0);
  EXPECT_TRUE(f_->PNAUTOR->Visible());
  SignIn();
  Open({3});
}

// A list window picked from the menu bar, with the mouse or by keys alone
// (F10, Right to its item, which has no menu of its own, and Enter), takes
// the keys at once: its grid has the focus, and Down moves the current row
// from the first record to the second.
TEST_F(SessionTest, AListWindowPickedFromTheMenuBarTakesTheKeysAtOnce) {
  NewMainWindow();
  SignIn();
  const std::pair<TMenuItem* TFormMAIN::*, int> items[] = {
      {&TFormMAIN::MI01, 1}, {&TFormMAIN::MI03, 2}, {&TFormMAIN::MI04, 3}, {&TFormMAIN::MI05, 4}};  // Rights from «БД»
  for (bool byKeys : {false, true})
    for (auto [item, rights] : items) {
      if (byKeys) {
        ASSERT_TRUE(SimulateKey(0, VK_F10));
        for (int i = 0; i < rights; ++i) ASSERT_TRUE(SimulateKey(0, VK_RIGHT));
        ASSERT_TRUE(SimulateKey(0, VK_RETURN));
      } else {
        ASSERT_TRUE(SimulateMenuClick(f_->*item));
      }
      Application->ProcessMessages();
      ASSERT_EQ(f_->MDIChildCount(), 1);
      TForm* w = f_->MDIChildren(0);
      SCOPED_TRACE(w->Caption() + (byKeys ? " by keys" : " by the mouse"));
      auto* buyers = dynamic_cast<TVIEWCLN*>(w);
      auto* docs = dynamic_cast<TViewDocs*>(w);
      TWGrid* g = buyers ? buyers->CLTSELLIST : docs ? docs->Heads : nullptr;
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(w->ActiveControl(), g);
      EXPECT_TRUE(g->Focused());
      Paint(g);
      const std::int32_t first = IntOf(g, "KYY");
      ASSERT_TRUE(SimulateKey(0, VK_DOWN));  // to whatever has the keyboard
      Application->ProcessMessages();
      Paint(g);
      const std::int32_t moved = IntOf(g, "KYY");
      const std::vector<std::int32_t> keys = Column(g, "KYY");
      ASSERT_GE(keys.size(), 2u);
      EXPECT_EQ(first, keys[0]);
      EXPECT_EQ(moved, keys[1]);
      delete w;
    }
}

// Signed in by the keys, with no window open, what the user types next in the
// empty main window reaches no hidden control: the password edit of the hidden
// sign-in panel kept the keys, and Enter signed in again with the changed
// password, closing the session under the supplier's menus.
TEST_F(SessionTest, KeysTypedAfterTheSignInReachNoHiddenControl) {
  NewMainWindow();
  f_->EDLOG->SetText("supplier1");
  f_->EDPAS->SetText("");
  f_->EDPAS->SetFocus();
  ASSERT_TRUE(SimulateTyping(0, kSupplier1Password));
  ASSERT_TRUE(SimulateKey(0, VK_RETURN));
  Application->ProcessMessages();
  ASSERT_TRUE(Connected);
  ASSERT_EQ(f_->Auth().FSELID, 100);
  ASSERT_FALSE(f_->PNAUTOR->Visible());
  const std::string password = f_->EDPAS->Text();
  ASSERT_TRUE(SimulateTyping(0, "x"));
  ASSERT_TRUE(SimulateKey(0, VK_RETURN));
  Application->ProcessMessages();
  EXPECT_EQ(f_->EDPAS->Text(), password);
  EXPECT_FALSE(f_->EDPAS->Focused());
  EXPECT_TRUE(Connected) << "no second sign-in";
  EXPECT_EQ(f_->Auth().FSELID, 100);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Signed out by the keys from the menu bar («БД», «Авторизация»), the sign-in
// panel gives the keys to its login field with the last login selected: the
// login typed at once replaces it, and Tab, the password and Enter sign in
// again, no click on the way (the keys stayed with the list window's grid
// under the panel, and a login typed reached no field).
TEST_F(SessionTest, AfterASignOutByKeysTheLoginTypedAtOnceSignsInAgain) {
  NewMainWindow();
  SignIn();
  Open({1});
  const std::string offered = GetConnLogin(sets_.get());
  ASSERT_FALSE(offered.empty());
  for (std::uint16_t vk : {VK_F10, VK_RETURN, VK_RETURN}) ASSERT_TRUE(SimulateKey(0, vk));
  Application->ProcessMessages();
  ASSERT_TRUE(f_->PNAUTOR->Visible());
  ASSERT_FALSE(Connected);
  EXPECT_EQ(f_->EDLOG->Text(), offered);
  EXPECT_TRUE(f_->EDLOG->Focused());
  EXPECT_EQ(f_->EDLOG->SelLength(), static_cast<int>(offered.size()));
  ASSERT_TRUE(SimulateTyping(0, "supplier1"));
  ASSERT_TRUE(SimulateKey(0, VK_TAB));
  ASSERT_TRUE(SimulateTyping(0, kSupplier1Password));
  ASSERT_TRUE(SimulateKey(0, VK_RETURN));
  Application->ProcessMessages();
  EXPECT_EQ(f_->EDLOG->Text(), "supplier1");
  EXPECT_TRUE(Connected);
  EXPECT_EQ(f_->Auth().FSELID, 100);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(SessionTest, AWindowThatRefusesToCloseKeepsTheSupplierSignedIn) {
  NewMainWindow();
  SignIn();
  Open({1, 3});
  TForm* stays = f_->MDIChildren(0);
  stays->OnCloseQuery = [](TForm*, bool& can) { can = false; };
  f_->MI001->Click();
  EXPECT_EQ(f_->MDIChildCount(), 1);
  EXPECT_EQ(f_->MDIChildren(0), stays);
  EXPECT_TRUE(Connected);
  EXPECT_FALSE(f_->PNAUTOR->Visible());
  stays->OnCloseQuery = nullptr;
  f_->MI001->Click();
  EXPECT_EQ(f_->MDIChildCount(), 0);
  EXPECT_FALSE(Connected);
}

TEST_F(SessionTest, TheProgramEndsWithListWindowsOpen) {
  for (const auto& kinds : kOpenSets) {
    SCOPED_TRACE(kinds.size() == 1 ? kinds[0] : 0);
    NewMainWindow();
    SignIn();
    Open(kinds);
    f_->Close();  // as the window's close box does: the children close, the loop ends
    Application->ProcessMessages();
    delete f_;
    f_ = nullptr;
    EXPECT_EQ(CurrentConnection, 0);
    EXPECT_FALSE(Connected);
    Application->ProcessMessages();
  }
}

// The settings file is there but cannot be read: one box at the start, and the
// sign-in's save leaves the file as it was.
TEST_F(SessionTest, ASettingsFileThatCannotBeReadIsToldOnceAndNeverWrittenOver) {
  const std::string file = dir_ + "/Brenmoor.ink";
  const std::string kept = "BRENMOOR.{\r\nGENERAL.APLNAME=Brenmoor\r\nGENERAL.{\r\n}\r\nPROG.OWN=mine\r\n}";
  std::ofstream(file, std::ios::binary) << kept;
  SetFileFault([file](FileOp op, const std::string& path) { return op == FileOp::Open && path == file ? 5u : 0u; });
  sets_.reset(NewApplicSets("Brenmoor"));
  NewMainWindow();
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, W("Настройки"));
  SignIn();
  f_->MI001->Click();
  SignIn();
  SetFileFault(nullptr);
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  std::ifstream in(file, std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), kept);
}

}  // namespace
