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
#include "platform/vcl/menus.h"
#include "toolkit/core/testpng.h"
#include "workstation/connsets.h"
#include "workstation/mainform.h"
#include "workstation/wstest.h"

namespace {

std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }

TEnterDB* OpenDialog() {
  for (TWForm* w = TWForm::FirstWindow(); w; w = w->NextWindow())
    if (auto* d = dynamic_cast<TEnterDB*>(w); d && d->Visible()) return d;
  return nullptr;
}

class SignedInTest : public WsServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    WsServerTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    new TApplication();
    SetMesBoxProvider(boxes_);
    Screen->SetSizeForTest(1920, 1080);
    InitConnectTypes();
    SetEnterDialog(ShowEnterDB);
    SetApplicSetsDir(dir_ + "/");
    sets_.reset(NewApplicSets("Brenmoor"));
    InstallSettings install;
    install.endpoints = {Endpoint()};
    install.guestLogin = "guest";
    install.guestPassword = W(kGuestPassword);
    f_ = new TFormMAIN(nullptr, sets_.get(), install);
    Application->SetMainForm(f_);
    f_->StartMainWindow();
    Application->ProcessMessages();
  }
  void TearDown() override {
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
  void SignIn(const char* login, const char* password) {
    f_->EDLOG->SetText(W(login));
    f_->EDPAS->SetText(W(password));
    SimulateClick(f_->BTOK, 10, 10, 10, 10);
    Application->ProcessMessages();
  }
  // While a modal dialog runs, act runs once on it from a timer.
  template <class F>
  void OnDialog(F act) {
    tick_ = std::make_unique<TTimer>(nullptr);
    tick_->SetInterval(1);
    tick_->OnTimer = [this, act](TTimer*) {
      if (TEnterDB* d = OpenDialog()) {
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
  const int menu = h - 955;
  ASSERT_GT(menu, 10) << "a menu bar above the client area";
  // The panel's place is the MDI area now; the menu bar is not.
  const auto px = testpng::PngPixels(png, {{780, menu + 385}, {928, menu + 250}, {1500, menu / 2}});
  ASSERT_EQ(px.size(), 3u);
  EXPECT_EQ(px[0], px[1]);
  EXPECT_NE(px[2], px[1]);
}

}  // namespace
