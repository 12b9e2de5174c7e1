// The window-message registry: its entries, dispatch to bound handlers, unbinding
// by handlers that go, and the position text of browse contexts.
#include "toolkit/core/tremult.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/core/wapp.h"

namespace {

// Binds entry n to obj the way a binder must: under the registry's lock.
void Bind(Tremult& reg, int n, TMsgObject* obj) {
  reg.Lock();
  ETEMUL* e = reg.GItem(n);
  e->obj = obj;
  e->use = true;
  obj->Fpet = e;
  reg.UnLock();
}

struct Recorder : TMsgObject {
  explicit Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void MProcSay(TMessage& m) override {
    log_.push_back(name_ + ":" + std::to_string(m.Msg));
    if (again) again(m);
  }
  std::function<void(TMessage&)> again;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// Runs with a current application record that holds the registry.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitWApp(app_);
    app_.ListMessObr = &reg_;
    saved_ = WAppCurrent;
    WAppCurrent = &app_;
  }
  void TearDown() override { WAppCurrent = saved_; }

  bool Send(std::uint32_t msg) {
    TMessage m;
    m.Msg = msg;
    return reg_.Run(m);
  }

  Tremult reg_;
  TWApp app_;
  TWApp* saved_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(RegistryTest, FreshRegistryHolds512UnboundNumbersAndTakesNothing) {
  ASSERT_EQ(reg_.Count(), 512);
  EXPECT_EQ(reg_.Volu(), 512);
  EXPECT_EQ(reg_.LastNum(), 2536);
  for (int i = 1; i <= 512; ++i) {
    EXPECT_EQ(reg_.GItem(i)->num, 2024 + i);
    EXPECT_FALSE(reg_.GItem(i)->use);
    EXPECT_EQ(reg_.GItem(i)->obj, nullptr);
  }
  for (std::uint32_t msg : {0u, 1026u, 2024u, 2025u, 2030u, 2536u, 2537u}) EXPECT_FALSE(Send(msg)) << msg;
}

TEST_F(RegistryTest, DispatchGoesToTheFirstBoundEntryOnce) {
  Recorder a(log_, "a"), b(log_, "b"), c(log_, "c");
  Bind(reg_, 6, &a);  // 2030
  EXPECT_TRUE(Send(2030));
  EXPECT_FALSE(Send(2031));
  EXPECT_EQ(log_, (std::vector<std::string>{"a:2030"}));

  // Two entries with one number: the first in entry order wins.
  Bind(reg_, 20, &b);
  Bind(reg_, 10, &c);
  reg_.GItem(20)->num = 2100;
  reg_.GItem(10)->num = 2100;
  log_.clear();
  EXPECT_TRUE(Send(2100));
  EXPECT_EQ(log_, (std::vector<std::string>{"c:2100"}));

  // A handler may dispatch again on its own thread while the lock is held.
  log_.clear();
  a.again = [&](TMessage&) { a.again = nullptr; EXPECT_TRUE(Send(2100)); };
  EXPECT_TRUE(Send(2030));
  EXPECT_EQ(log_, (std::vector<std::string>{"a:2030", "c:2100"}));
}

// A handler that throws leaves the registry free: the exception passes through
// Run, and another thread takes the lock at once (a binder, a handler that
// goes), as the next message does.
TEST_F(RegistryTest, AHandlerThatThrowsLeavesTheRegistryUnlocked) {
  Recorder a(log_, "a");
  a.again = [](TMessage&) { throw std::runtime_error("handler failed"); };
  Bind(reg_, 6, &a);
  EXPECT_THROW(Send(2030), std::runtime_error);
  bool free = false;
  std::thread([&] {
    free = reg_.TryLock();
    if (free) reg_.UnLock();
  }).join();
  EXPECT_TRUE(free);
  a.again = nullptr;
  EXPECT_TRUE(Send(2030));
  EXPECT_EQ(log_, (std::vector<std::string>{"a:2030", "a:2030"}));
}

TEST_F(RegistryTest, AHandlerThatGoesUnbindsItsEntry) {
  {
    Recorder a(log_, "a");
    Bind(reg_, 1, &a);
    EXPECT_TRUE(Send(2025));
  }
  EXPECT_FALSE(reg_.GItem(1)->use);
  EXPECT_EQ(reg_.GItem(1)->obj, nullptr);
  EXPECT_FALSE(Send(2025));

  reg_.Dle(reg_.GItem(1));  // releasing an unbound entry changes nothing
  EXPECT_FALSE(reg_.GItem(1)->use);

  // Without a registry in the running record, or without a record, nothing is touched.
  auto* b = new Recorder(log_, "b");
  Bind(reg_, 2, b);
  app_.ListMessObr = nullptr;
  delete b;
  EXPECT_TRUE(reg_.GItem(2)->use);
  reg_.Dle(reg_.GItem(2));
  WAppCurrent = nullptr;
  Recorder unbound(log_, "u");  // no entry at all
  DleWApp(reg_.GItem(3));
  EXPECT_EQ(MainThrIdWApp(), 0);
}

TEST(PosStatus, TextOfThePosition) {
  struct Case {
    const char* what;
    TPosStatus ctx;
    const char* text;
  } cases[] = {
      {"suppressed", {true, false, 1, 5, 120, 0, nullptr}, ""},
      {"no positions: the count", {false, true, 1, 5, 120, 42, nullptr}, "42"},
      {"no positions, none counted", {false, true, 0, 0, 0, 0, nullptr}, "0"},
      {"current and count", {false, false, 1, 5, 120, 0, nullptr}, "5:120"},
      {"empty count", {false, false, 10, 10, 9, 0, nullptr}, "1:"},
      {"wider than seven", {false, false, 1, 12345678, 99999999, 0, nullptr}, "12345678:99999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(PosStatusText(c.ctx), c.text) << c.what;
}

std::vector<std::pair<void*, std::string>> gShown;

TEST(PosStatus, OutputGoesThroughTheStatusBarsRoutine) {
  int bar = 0;
  TPosStatus ctx{false, false, 1, 5, 120, 0, &bar};
  OutPosStatus(ctx);  // no status bar routine: nothing
  SetPosStatusOut([](void* b, std::string_view t) { gShown.emplace_back(b, std::string(t)); });
  OutPosStatus(ctx);
  ctx.hide = true;
  OutPosStatus(ctx);
  SetPosStatusOut(nullptr);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].first, &bar);
  EXPECT_EQ(gShown[0].second, "5:120");
}

}  // namespace
