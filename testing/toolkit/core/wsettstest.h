// For tests of window user settings through the real script language: a
// store of settings files in the test's folder, a fixed moment in the texts,
// the recording box provider, and a session that shows a window, changes it
// and closes it; and compiled settings values made by hand.
//
//   TWForm* f = MakeWindow();   // FSettsName "MAIN", controls put on it
//   Session(MakeWindow, [](TWForm* f) { ... change ... });
//   EXPECT_EQ(Slurp(File()), Head() + ... + "  \\;\r\n");
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/msgbox.h"
#include "testing/foundation/testdir.h"
#include "platform/vcl/forms.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/registry.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wusers.h"

// Compiled settings values, as a script's settings block hands them to
// ForwSettsIn, for classes registered in a module of their own (m_).
//
//   SettsValues v;
//   TWButton::RegClassQYFRE(v.Module(), true);
//   v.Value(v.Prop("TWBUTTON", "Caption"), "x");
//   TQYAVCL a = v.Chain();
//   c->ForwSettsIn(&a);
class SettsValues {
 public:
  SettsValues() : m_(NewQYFRE("T", "")) {}
  ~SettsValues() { DoneQYFRE(m_); }
  SettsValues(const SettsValues&) = delete;
  SettsValues& operator=(const SettsValues&) = delete;

  QYFRE* Module() const { return m_; }
  // The registered property of the class, or null and a failure.
  QYCLP* Prop(std::string_view cls, std::string_view name) {
    QYRTC* c = FindRtv(m_, cls);
    for (QYCLP* p = c ? c->dsc->fir : nullptr; p; p = p->nxt)
      if (PView(p->poc->nam) == name) return p;
    ADD_FAILURE() << cls << "." << name << " is not registered";
    return nullptr;
  }
  // An assigned value; the text is kept here.
  TQYPVCL& Value(QYCLP* p, std::int32_t vin) {
    TQYPVCL& v = values_.emplace_back();
    v.puc = p;
    v.vin = vin;
    v.yvx = true;
    return v;
  }
  TQYPVCL& Value(QYCLP* p, std::string_view text) {
    std::string& s = texts_.emplace_back(text);
    TQYPVCL& v = Value(p, 0);
    v.vax = s.data();
    v.vaz = static_cast<std::int32_t>(s.size());
    return v;
  }
  // The values given since the last chain, as one object's values.
  TQYAVCL Chain() {
    TQYPVCL* prev = nullptr;
    TQYAVCL a{};
    for (std::size_t i = chained_; i < values_.size(); ++i) {
      values_[i].nxt = nullptr;
      (prev ? prev->nxt : a.fir) = &values_[i];
      prev = &values_[i];
    }
    chained_ = values_.size();
    return a;
  }

 protected:
  QYFRE* const m_;

 private:
  std::deque<TQYPVCL> values_;
  std::deque<std::string> texts_;
  std::size_t chained_ = 0;
};

// The test rig of settings texts: a scratch folder that holds the settings files.
class SettsTest : public ScratchTest {
 // A settings store over the test's folder.
 protected:
  // Settings files in the test's folder.
  struct Store : TFilesForms {
    explicit Store(std::string dir) : dir_(std::move(dir)) {}
    std::string WayFileOnName(const std::string& name) override { return dir_ + "/" + name + ".user.wyx"; }
    std::string dir_;
  };

  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    new TApplication();
    store_ = std::make_unique<Store>(P(""));
    UserSettingsStore = store_.get();
    SetUserFormsClock(&Moment);
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    SetUserFormsClock(nullptr);
    UserSettingsStore = nullptr;
    store_.reset();
    delete Application;
    ScratchTest::TearDown();
  }

  static BZDATIM Moment() {
    BZDATIM v{};
    std::uint16_t year = 2026;
    std::uint8_t hour = 17, minute = 5, month = 12, day = 4, second = 9;
    CodeDaTi(v, hour, minute, 1, year, month, day, second);
    return v;
  }
  // The two header lines of window N's text at Moment.
  static std::string Head(const std::string& name = "MAIN") {
    return "\x92#" + name + "<TWForm> ! *\\;\r\n\x92#TRANSACTION<" + name + "> ! * 4.12.2026-17:05:09.000;\r\n";
  }
  std::string File(const std::string& name = "MAIN") const { return P(name + ".user.wyx"); }
  bool Exists(const std::string& name = "MAIN") const { return std::filesystem::exists(File(name)); }

  // Shows a new window, lets the change run, closes it (saving) and lets
  // the loop free it.
  static void Session(const std::function<TWForm*()>& make, const std::function<void(TWForm*)>& change) {
    TWForm* f = make();
    f->Show();
    change(f);
    f->Close();
    Application->ProcessMessages();
  }

  std::unique_ptr<Store> store_;
  std::shared_ptr<RecordingBoxes> boxes_;
};
