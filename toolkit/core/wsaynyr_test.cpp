// The cursor refresh end to end: turvsqld tells the service that a cursor
// changed, the service posts 1026 to the application window, the hook hands it
// to the record layer, which reloads the calling thread's handles on that
// cursor and lets the grids showing it reload; a handle of another thread is
// only logged.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "foundation/cp1251.h"
#include "localdata/srub.h"
#include "localdata/ubina.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wcontrol.h"
#include "testing/toolkit/core/wformdbtest.h"
#include "toolkit/core/wsay.h"
#include "testing/foundation/waits.h"

void SetServiceWindow(HWND wnd);  // wsayzuv_test.cpp

namespace {

const char kSelect[] = "select ID, NAME from GOODS order by ID";

// The program's main window: every message passes the toolkit's hook first.
class HookForm : public TForm {
 public:
  HookForm() : TForm(nullptr) {}
  void WndProc(TMessage& m) override {
    if (!WAppMessageHook(m)) TForm::WndProc(m);
  }
};

class GridOnCursor : public TWControl<GridOnCursor, TWinControl> {
 public:
  static constexpr std::string_view kClassName = "TGridOnCursor";
  using TWControl::TWControl;
  static std::span<const TPropDesc<GridOnCursor>> Table() { return {}; }
  TWKind WKind() const override { return TWKind::Grid; }
  void RegenCursor(std::int32_t cursor, bool) override { reloads += cursor == shows; }
  std::int32_t shows = 0;
  int reloads = 0;
};

class CursorRefresh : public WFormDbTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    WFormDbTest::SetUpData(store);
    std::int32_t err = 0;
    for (const char* n : {"a", "b", "c"})
      ASSERT_TRUE(store.Run("insert into GOODS (NAME) values (?)", {TSqlValue::MakeText(n)}, err));
  }
  void SetUp() override {
    WFormDbTest::SetUp();
    std::filesystem::create_directories(dir_ + "/Vontel/Zuv/SYS");
    InstallRecordAccess();
    TWAppSeams s;
    RecordLayerWAppSeams(s);
    SetWAppSeams(s);
    s.initBrowseLists();
    InstallRecordWindows();
    main_ = new HookForm();
    SetServiceWindow(main_->Handle());
  }
  void TearDown() override {
    SetServiceWindow(0);
    delete main_;
    RemoveRecordWindows();
    SrubLists(1);
    SetWAppSeams({});
    RemoveRecordAccess();
    WFormDbTest::TearDown();
  }
  // Lets the loop run until done(), however long the notice takes to come.
  template <class F>
  bool RunUntil(F done) {
    return Eventually([&] {
      Application->ProcessMessages();
      return done();
    });
  }
  std::string MessWeb() const {
    std::ifstream f(dir_ + "/Vontel/Zuv/SYS/messweb.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  HookForm* main_ = nullptr;
};

TEST_F(CursorRefresh, ANoticeReloadsTheCallingThreadsHandleAndItsGrids) {
  auto* w = new TWForm(nullptr);
  BDSK dat;
  ASSERT_TRUE(w->SelectNyr(conn_, kSelect, dat, 0));
  ASSERT_EQ(dat.rq, 3);
  auto* g = new GridOnCursor(w);
  g->SetParent(w);
  g->shows = dat.jes->crux;

  // Another thread's handle on the same table.
  std::mutex mu;
  std::condition_variable cv;
  bool opened = false, done = false;
  BDSK theirs;
  std::thread other([&] {
    const bool ok = SelectUbnNyr(conn_, kSelect, theirs, 0);
    {
      std::lock_guard lock(mu);
      opened = true;
    }
    cv.notify_all();
    std::unique_lock lock(mu);
    EXPECT_TRUE(WaitOn(cv, lock, [&] { return done; }));
    if (ok) CloseUbnNyr(theirs);
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(WaitOn(cv, lock, [&] { return opened; }));
  }
  ASSERT_NE(theirs.jes, nullptr);
  ASSERT_EQ(theirs.rq, 3);

  ASSERT_TRUE(w->BeginTransactionNyr(conn_, false));
  ASSERT_TRUE(w->SqlNyr(conn_, "insert into GOODS (NAME) values ('d')"));
  ASSERT_TRUE(w->CommitTransactionNyr(conn_));
  EXPECT_EQ(dat.rq, 3);  // nothing reloads before the notice
  srv_.TableChanged(0, "GOODS");

  EXPECT_TRUE(RunUntil([&] { return dat.rq == 4 && g->reloads == 1; })) << dat.rq << " " << g->reloads;
  EXPECT_TRUE(RunUntil([&] { return MessWeb().find("cur - чужой поток"_w) != std::string::npos; })) << MessWeb();
  EXPECT_EQ(theirs.rq, 3);  // the other thread's handle is only logged
  {
    std::lock_guard lock(mu);
    done = true;
  }
  cv.notify_all();
  other.join();
  w->CloseNyr(dat);
  delete w;
}

}  // namespace
