// The window's database calls: the window number on every call, the warning
// of a cursor that does not open, the auto-commit transaction, and the
// window's registration ending with it.
#include "toolkit/core/wformdb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "toolkit/core/wform.h"

namespace {

// A database layer that records each call with its window tag.
struct FakeDb {
  std::vector<std::string> calls;
  std::int32_t window = 0;
  bool ok = true;
  std::int32_t code = 0;
};
FakeDb* gFake = nullptr;

void Note(const std::string& call, std::int32_t window) {
  gFake->calls.push_back(call);
  gFake->window = window;
}

TWFormDbSeams FakeSeams() {
  TWFormDbSeams s;
  s.selectUbn = [](std::int32_t conn, const std::string& sql, std::int32_t w, BDSK& dat, DSOPEL) {
    Note("select " + std::to_string(conn) + " " + sql, w);
    if (!gFake->ok) dat.crex = gFake->code;
    return gFake->ok;
  };
  s.tempTableUbn = [](std::int32_t, const std::string& name, std::int32_t w, const FISA&, BDSK&, DSOPEL) {
    Note("temp " + name, w);
    return gFake->ok;
  };
  s.closeUbn = [](BDSK&) { Note("close", 0); };
  s.beginTransaction = [](std::int32_t, bool yA, std::int32_t w, std::int32_t& err) -> std::int64_t {
    Note(std::string("begin ") + (yA ? "auto" : "manual"), w);
    err = gFake->code;
    return gFake->ok ? 77 : 0;
  };
  s.commitTransaction = [](std::int32_t, std::int32_t w, std::int32_t& err) {
    Note("commit", w);
    err = gFake->code;
    return gFake->ok;
  };
  s.rollbackTransaction = [](std::int32_t, std::int32_t w, std::int32_t& err) {
    Note("rollback", w);
    err = gFake->code;
  };
  s.setTransaction = [](std::int32_t, std::uint32_t apl, std::uint32_t dpl, std::int32_t w, std::int32_t& err) {
    Note("set " + std::to_string(apl) + " " + std::to_string(dpl), w);
    err = 0;
    return true;
  };
  s.executeSql = [](std::int32_t, const std::string& sql, std::int32_t w, std::int32_t& err, std::int32_t& rows) {
    Note("sql " + sql, w);
    err = gFake->code;
    rows = 3;
    return gFake->ok;
  };
  s.lastInsertKey = [](std::int32_t, std::int32_t w, std::int32_t& err) -> std::int64_t {
    Note("key", w);
    err = 0;
    return 5000000000;
  };
  return s;
}

class WFormDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    new TApplication();
    gFake = &fake_;
    SetWFormDbSeams(FakeSeams());
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    SetWFormDbSeams({});
    gFake = nullptr;
    delete Application;
  }
  FakeDb fake_;
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
};

TEST_F(WFormDbTest, AFailedSelectWarnsWithTheServersCodeUnlessTold) {
  std::unique_ptr<TWForm> f(new TWForm(nullptr));
  BDSK dat;
  fake_.ok = false;
  fake_.code = 1000101;
  const std::string sql = "select * from NOSUCH";
  EXPECT_FALSE(f->SelectNyr(3, sql, dat, 0));
  EXPECT_EQ(fake_.window, f->HandleNyr());
  EXPECT_FALSE(f->SelectNyr(3, sql, dat, 1 << doplNoErrMess));
  f->FNoErrorSourcesOpen = true;
  EXPECT_FALSE(f->SelectNyr(3, sql, dat, 0));
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 1u);
  const std::string tail = std::string(10, ' ') + "\r\n";
  EXPECT_EQ(b[0].text, "Не открыть курсор [select * from NOSUCH]"_w + tail + "Ошибка 1000101"_w + tail);
  EXPECT_EQ(b[0].caption, "SelectNyr");
  EXPECT_EQ(b[0].style, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(b[0].owner, f->Handle());

  fake_.ok = true;
  f->FNoErrorSourcesOpen = false;
  EXPECT_TRUE(f->SelectNyr(3, sql, dat, 0));
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
}

TEST_F(WFormDbTest, EveryCallCarriesTheWindowNumber) {
  std::unique_ptr<TWForm> f(new TWForm(nullptr));
  BDSK dat;
  FISA fis;
  std::int32_t err = -1, rows = 0;
  EXPECT_TRUE(f->TempTableNyr(1, "TMP", fis, dat, 0));
  f->CloseNyr(dat);
  EXPECT_EQ(f->BeginTransactionEx(1, false, err), 77);
  EXPECT_TRUE(f->CommitTransaction(1, err));
  f->RollbackTransaction(1, err);
  EXPECT_TRUE(f->SetTransaction(1, 9, 2, err));
  EXPECT_TRUE(f->ExecuteSQL(1, "delete from T", err, rows));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(f->LastInsertKey(1, err), 5000000000);
  EXPECT_EQ(fake_.window, f->HandleNyr());
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"temp TMP", "close", "begin manual", "commit", "rollback",
                                                   "set 9 2", "sql delete from T", "key"}));

  // Failures give the layer's code, or 1 when no layer is there.
  fake_.ok = false;
  fake_.code = 151;
  EXPECT_FALSE(f->CommitTransaction(1, err));
  EXPECT_EQ(err, 151);
  EXPECT_FALSE(f->SqlNyr(1, "x"));
  SetWFormDbSeams({});
  EXPECT_EQ(f->BeginTransactionEx(1, true, err), 0);
  EXPECT_EQ(err, 1);
  EXPECT_FALSE(f->TempTableNyr(1, "TMP", fis, dat, 0));
  EXPECT_EQ(dat.crex, 1);
}

TEST_F(WFormDbTest, AnAutoCommitTransactionDoesNotLockOnRead) {
  std::unique_ptr<TWForm> f(new TWForm(nullptr));
  EXPECT_TRUE(f->BeginTransactionAUT(2));
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"begin auto", "set 4 0"}));
  fake_.calls.clear();
  fake_.ok = false;
  EXPECT_FALSE(f->BeginTransactionAUT(2));
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"begin auto"}));
}

TEST_F(WFormDbTest, ARegisteredWindowSignsOffAsItGoes) {
  auto* f = new TWForm(nullptr);
  const std::int32_t n = f->HandleNyr();
  delete f;
  EXPECT_TRUE(fake_.calls.empty());
  f = new TWForm(nullptr);
  f->FHReg = 4;
  fake_.ok = false;  // errors are not reported
  delete f;
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"begin auto", "sql call Close_Form_Client(" + std::to_string(n + 1) + ")",
                                                   "commit"}));
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
