// For the tests of streamed controls: design streams built entry by entry,
// a window to put controls on (alone, or with a scratch folder, a stand-in
// grid and a module of its own for compiled settings values: SettsValues).
//
//   Stream s; s.Int(4, 570).Bool(46, true).Str(44, "DOWNB_BMP");
//   c->LoadProps(s.data(), s.High());
//   Value(Prop("TWBUTTON", "Caption"), "x"); TQYAVCL v = Chain(); c->ForwSettsIn(&v);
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
#include "script/core/wyxtext.h"
#include "toolkit/core/gridlink.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wform.h"
#include "testing/toolkit/core/wsettstest.h"

// Builds the bytes of a property stream for a test.
class Stream {
 public:
  Stream& Num(std::uint8_t n) { return Byte(n); }
  Stream& Byte(std::uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  Stream& Int(std::uint8_t n, std::int32_t v) {
    Num(n);
    AppendI32(b_, v);
    return *this;
  }
  Stream& Bool(std::uint8_t n, bool v) { return Num(n).Byte(v ? 1 : 0); }
  Stream& Enum(std::uint8_t n, std::uint8_t v) { return Num(n).Byte(v); }
  Stream& Set(std::uint8_t n, std::uint8_t bits) { return Num(n).Byte(1).Byte(bits); }
  Stream& Str(std::uint8_t n, std::string_view s) {
    Num(n).Byte(static_cast<std::uint8_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  Stream& End() { return Byte(0xFF); }
  const std::uint8_t* data() const { return b_.data(); }
  std::int32_t High() const { return static_cast<std::int32_t>(b_.size()) - 1; }
  const std::vector<std::uint8_t>& Bytes() const { return b_; }

 private:
  std::vector<std::uint8_t> b_;
};

// A grid as far as the window, the links and the pages see it: it records
// the key commands run on it and its refreshes switched off and on.
class FakeGrid : public TWControl<FakeGrid, TWinControl> {
 public:
  static constexpr std::string_view kClassName = "TFakeGrid";
  using TWControl::TWControl;
  static std::span<const TPropDesc<FakeGrid>> Table() { return {}; }
  TWKind WKind() const override { return TWKind::Grid; }
  std::vector<std::uint32_t> codes;
  std::vector<bool> quiet;

  static TWGrid* Of(IWProtocol* c) { return reinterpret_cast<TWGrid*>(dynamic_cast<FakeGrid*>(c)); }
  static FakeGrid* From(TWGrid* g) { return reinterpret_cast<FakeGrid*>(g); }
  static void Install() {
    SetGridLinkSeams(Of, [](TWGrid* g, std::uint32_t code) { From(g)->codes.push_back(code); });
    SetGridQuietSeam([](TWGrid* g, bool q) { From(g)->quiet.push_back(q); });
  }
  static void Remove() {
    SetGridLinkSeams(nullptr, nullptr);
    SetGridQuietSeam(nullptr);
  }
};

// A toolkit window of the client size given, on an application of its own
// on the offscreen display; the window (unless a test closed it and cleared
// form_), the screen size set for the test and the application go after.
//
//   class WThingTest : public FormTest {
//    protected:
//     WThingTest() : FormTest(600, 400) {}
//     void SetUp() override { FormTest::SetUp(); ... put controls on form_ ... }
//   };
class FormTest : public ::testing::Test {
 protected:
  FormTest(int clientWidth, int clientHeight) : width_(clientWidth), height_(clientHeight) {}
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    new TApplication();
    form_ = new TWForm(nullptr);
    form_->SetClientWidth(width_);
    form_->SetClientHeight(height_);
  }
  void TearDown() override {
    delete form_;
    Screen->SetSizeForTest(0, 0);
    delete Application;
  }

  TWForm* form_ = nullptr;

 private:
  int width_, height_;
};

// The module (m_) and its compiled settings values are the test's own.
class WCtlTest : public ScratchTest, protected SettsValues {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    new TApplication();
    form_ = new TWForm(nullptr);
    FakeGrid::Install();
  }
  void TearDown() override {
    FakeGrid::Remove();
    delete form_.get();
    Screen->SetSizeForTest(0, 0);
    delete Application;
    ScratchTest::TearDown();
  }

  TGuarded<TWForm> form_;
};
