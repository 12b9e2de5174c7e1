// For the bound controls' tests: a window on the offscreen display with a
// scratch folder, property streams built entry by entry, compiled settings
// values made by hand, and a stand-in grid that records what edits ask of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/lebytes.h"
#include "testing/foundation/testdir.h"
#include "platform/vcl/forms.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/registry.h"
#include "toolkit/core/wform.h"
#include "testing/toolkit/core/wsettstest.h"
#include "toolkit/data/weditgrid.h"

namespace edtest {

// A property byte stream, entry by entry.
struct Stream {
  std::vector<std::uint8_t> b;
  Stream& Int(std::uint8_t n, std::int32_t v) {
    b.push_back(n);
    AppendI32(b, v);
    return *this;
  }
  Stream& Byte(std::uint8_t n, std::uint8_t v) {
    b.insert(b.end(), {n, v});
    return *this;
  }
  Stream& Str(std::uint8_t n, std::string_view s) {
    b.push_back(n);
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Stream& Raw(std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
  Stream& End() { return Raw({0xFF}); }
  std::int32_t High() const { return static_cast<std::int32_t>(b.size()) - 1; }
};

// A toolkit window of 600 x 400 on a screen of the design size, in a scratch
// folder that is also the current folder.
class WindowTest : public ScratchTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    new TApplication();
    Screen->SetSizeForTest(1920, 1080);
    form_ = new TWForm(nullptr);
    form_->SetClientWidth(600);
    form_->SetClientHeight(400);
  }
  void TearDown() override {
    delete form_;
    delete Application;
    std::filesystem::current_path(old_);
    ScratchTest::TearDown();
  }
  // Lets the posted messages run.
  static void Pump() { Application->ProcessMessages(); }
  // Shows the window and presses Esc on c: the window closes after c has
  // seen the key, and a window that closes is freed (form_ is cleared).
  void ExpectEscClosesTheWindow(TWinControl* c) {
    form_->ShowRaw();
    ASSERT_TRUE(c->SetFocus());
    SimulateKey(c->Handle(), VK_ESCAPE);
    const TGuarded<TWForm> alive(form_);
    Pump();
    EXPECT_FALSE(alive);
    form_ = nullptr;
  }

  TWForm* form_ = nullptr;
  std::filesystem::path old_;
};

// Compiled settings values for registered classes.
using Values = SettsValues;

// A grid of the window as far as edits see one: it records their requests.
class FakeGrid : public TWinControl, public IWProtocol, public IEppGrid {
 public:
  explicit FakeGrid(TWForm* form) : TWinControl(form) {
    SetParent(form);
    SetBounds(300, 10, 200, 150);
    SetTabStop(true);
    form->AddCtrl(this);
    form->AddLCtr(this);
    form_ = form;
  }
  ~FakeGrid() override {
    form_->DelCtrl(this);
    form_->DelLCtr(this);
  }
  TWKind WKind() const override { return TWKind::Grid; }
  void RegEppField(TWEdit* e, std::string_view field) override { log.push_back("reg " + std::string(field)), bound = e; }
  void SetCounterEdit(TWEdit*) override { log.push_back("counter"); }
  void SetSearchEdit(TWEdit*) override { log.push_back("search"); }
  void SetLikeFilter(TWEdit*) override { log.push_back("like"); }
  void DelLikeFilter() override { log.push_back("unlike"); }
  void WndProc(TMessage& m) override {
    if (m.Msg == 1059) log.push_back("key " + std::to_string(m.WParam));
    TWinControl::WndProc(m);
  }
  std::vector<std::string> log;
  TWEdit* bound = nullptr;

 private:
  TWForm* form_;
};

}  // namespace edtest
