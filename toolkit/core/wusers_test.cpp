// Window user settings through the real script language: the text a changed
// window writes, the values a new instance gets back from it, the files kept
// and removed, damaged and failing saves and loads, and controls a text adds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "foundation/msgbox.h"
#include "foundation/syserr.h"
#include "testing/foundation/testdir.h"
#include "script/core/testkit/expshapes.h"
#include "toolkit/core/wbutton.h"
#include "toolkit/core/wcontrol.h"
#include "testing/toolkit/core/wsettstest.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/core/wtimer.h"
#include "toolkit/core/wusers.h"

namespace {

// A control that a text may add (under the class name TWPanel) or that fails
// while its values are applied.
struct TestPanel : TWControl<TestPanel, TWinControl> {
  static constexpr std::string_view kClassName = "TWPanel";
  explicit TestPanel(TComponent* owner) : TWControl(owner) {}
  static std::span<const TPropDesc<TestPanel>> Table() {
    static const TPropDesc<TestPanel> rows[] = {
        {.num = 1, .name = "Name", .code = pcStr, .saved = true, .getS = [](const TestPanel& p) { return p.Name(); },
         .setS = [](TestPanel& p, std::string_view v) { p.SetName(v); }},
        {.num = 4, .name = "Left", .code = pcInt, .saved = true,
         .get = [](const TestPanel& p) -> std::int32_t { return p.Left(); },
         .set = [](TestPanel& p, std::int32_t v) { p.SetLeft(v); }},
        {.num = 14, .name = "IncludeIn", .code = pcStr, .saved = false,
         .getS = [](const TestPanel& p) { return p.FIncludeIn; },
         .setS = [](TestPanel& p, std::string_view v) { p.FIncludeIn = v; }},
    };
    return rows;
  }
  TWOps PublishedOps() const override {
    return Ops({TWOp::FixSettings, TWOp::NewSettings, TWOp::TransSetts, TWOp::ForwSetts, TWOp::ForwSettsEnd});
  }
  void ForwSettsIn(const TQYAVCL* values) override {
    if (throws) throw std::runtime_error("broken panel");
    delete victim;  // a control whose values free another
    victim = nullptr;
    TWControl::ForwSettsIn(values);
  }
  void ForwSettsEnd() override { ++ends; }
  bool throws = false;
  int ends = 0;
  TestPanel* victim = nullptr;
};

// A control without a window handle of its own.
struct TestMark : TWControl<TestMark, TLabel> {
  static constexpr std::string_view kClassName = "TWLabel";
  explicit TestMark(TComponent* owner) : TWControl(owner) {}
  static std::span<const TPropDesc<TestMark>> Table() { return {}; }
};

void MakeTestPanel(std::string_view name, TWForm& form, TWinControl& parent, const std::uint8_t* data,
                   std::int32_t high) {
  auto* p = new TestPanel(&form);
  p->SetName(name);
  p->SetParent(&parent);
  p->FixMade();
  p->LoadProps(data, high);
}

// The window of the tests: a status bar with two panels below a design size.
TWForm* Window(const std::string& name = "MAIN") {
  auto* f = new TWForm(nullptr);
  f->FSettsName = name;
  f->SetBounds(100, 50, 400, 300);
  auto* bar = TWStatusBar::CreateX("STATUSBAR", f, f);
  bar->PanelByName("TEXT");
  bar->PanelByName("STS");
  return f;
}

TWStatusBar* Bar(TWForm* f) { return dynamic_cast<TWStatusBar*>(f->FindControl("STATUSBAR")); }

class WUsersTest : public SettsTest {
 protected:
  void SetUp() override {
    SettsTest::SetUp();
    cwd_ = GetCurDir();
    SetCurDir(P(""));  // the exception log
    reg_ = UserClassReg("TWPanel");
    make_ = UserControlMaker("TWPanel");
  }
  void TearDown() override {
    SetUserClassReg("TWPanel", reg_);
    SetUserControlMaker("TWPanel", make_);
    SetCurDir(cwd_);
    SettsTest::TearDown();
  }
  // Files of the folder other than the settings files and the logs: temporaries left behind.
  std::vector<std::string> Strays() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(P("")))
      if (e.is_regular_file() && !e.path().string().ends_with(".user.wyx") && e.path().filename() != "except.txt" &&
          e.path().filename() != "xwyx.txt")
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Shows a new window, lets the change run, closes it (saving).
  void Session(const std::function<void(TWForm*)>& change, const std::string& name = "MAIN") {
    SettsTest::Session([&name] { return Window(name); }, change);
  }

  // After a session over a text that did not load: the text stands aside
  // whole, the file is there only when the session changed something (and
  // holds the change), and the log says why and where the text went.
  void ExpectKeptAside(const std::string& text, bool changed, const std::string& why) {
    EXPECT_TRUE(Slurp(File() + ".refused") == text);
    EXPECT_EQ(Exists(), changed);
    if (changed) {
      EXPECT_NE(Slurp(File()).find("    Left=500;\r\n"), std::string::npos);
    }
    const std::string log = Slurp(P("xwyx.txt"));
    EXPECT_NE(log.find(why), std::string::npos) << log;
    EXPECT_NE(log.find("Настройки окна [MAIN], которые не загрузились, сохранены в ["_w + store_->WayFileOnName("MAIN") +
                       ".refused]"),
              std::string::npos)
        << log;
  }

  std::string cwd_;
  TRegClassFn reg_;
  TUserControlMaker make_;
};

const std::string kGolden = std::string(
    "\x92#MAIN<TWForm> ! *\\;\r\n"
    "\x92#TRANSACTION<MAIN> ! * 4.12.2026-17:05:09.000;\r\n"
    "    Left=500;\r\n"
    "    + Font<TWFont>;\r\n"
    "      Size=14;\r\n"
    "      \\;\r\n"
    "  + STATUSBAR<TWStatusBar>;\r\n"
    "    + Panel<TWStatusPanel>;\r\n"
    "      Alignment=taCenter;\r\n"
    "      \\;\r\n"
    "    \\;\r\n"
    "  \\;\r\n");

TEST_F(WUsersTest, AChangedWindowWritesItsTextAndANewInstanceGetsTheValuesBack) {
  Session([](TWForm* f) {
    f->SetLeft(500);
    f->Font().SetSize(14);
    Bar(f)->PanelByName("STS")->SetAlignment(taCenter);
  });
  EXPECT_EQ(Slurp(File()), kGolden);
  EXPECT_TRUE(Strays().empty());

  // A new instance: its design values, then the text's; the panel's alignment
  // is written but not applied back.
  std::unique_ptr<TWForm> f(Window());
  f->Show();
  EXPECT_EQ(f->Left(), 500);
  EXPECT_EQ(f->Top(), 50);
  EXPECT_EQ(f->Font().Size(), 14);
  EXPECT_EQ(Bar(f.get())->PanelByName("STS")->Alignment(), taLeftJustify);
  EXPECT_TRUE(boxes_->Boxes().empty());

  // A later show of the same window still writes what changed at the first.
  f->SetTop(80);
  f->SaveSettsForm();
  f->Hide();
  f->Show();
  f->SetColor(0xB8B8B0);
  f->SaveSettsForm();
  const std::string text = Slurp(File());
  EXPECT_NE(text.find("    Left=500;\r\n    Top=80;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    Color=00B8B8B0H;\r\n"), std::string::npos) << text;
}

// Texts with the bytes that delimit the settings text read back as written,
// a double quote as a blank.
TEST_F(WUsersTest, StringValuesComeBackWhole) {
  const std::string value = "a;b\\;{c} //d \r\n\"e\" ’#TRANSACTION<X>;"_w;
  std::string expected = value;
  std::replace(expected.begin(), expected.end(), '"', ' ');
  Session([&](TWForm* f) { f->FShowMinimizedPanel = value; });
  std::unique_ptr<TWForm> f(Window());
  f->Show();
  EXPECT_EQ(f->FShowMinimizedPanel, expected);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// No file while nothing changed. A close compares with what the window
// showed: a value the user gives that equals the design's is the user's and
// is written, so that the next show has it whatever the stored text gave.
// Before, it was compared with the design value and dropped.
TEST_F(WUsersTest, NoFileWhileNothingChangedAndAValueBackAtDesignIsTheUsers) {
  Session([](TWForm*) {});
  EXPECT_FALSE(Exists());
  Session([](TWForm* f) { f->SetLeft(500); });
  ASSERT_TRUE(Exists());
  Session([](TWForm* f) {
    EXPECT_EQ(f->Left(), 500);
    f->SetLeft(100);
  });
  EXPECT_EQ(Slurp(File()), Head() + "    Left=100;\r\n  \\;\r\n");
  std::filesystem::remove(File());
  // A window without a settings name or without a store keeps nothing.
  Session([](TWForm* f) { f->SetLeft(500); }, "");
  UserSettingsStore = nullptr;
  Session([](TWForm* f) { f->SetLeft(500); });
  EXPECT_FALSE(Exists());
  EXPECT_TRUE(Strays().empty());
}

// A save that cannot be made (the new file not made in a folder the user may
// not write, a full disk) keeps the old file; every such close is logged and
// the user is told once for the window that its changes are lost. Before,
// neither a box nor a log line said so.
TEST_F(WUsersTest, AFailedSaveKeepsTheOldFileAndIsToldOnce) {
  Session([](TWForm* f) { f->SetLeft(500); });
  const std::string old = Slurp(File());
  const struct {
    FileOp op;
    std::uint32_t err;
  } faults[] = {{FileOp::Open, kErrAccessDenied}, {FileOp::Write, kErrDiskFull}};
  for (const auto& fault : faults) {
    Session([fault](TWForm* f) {
      f->SetLeft(600);
      SetFileFault([fault](FileOp op, const std::string& path) -> std::uint32_t {
        return op == fault.op && !path.ends_with("xwyx.txt") ? fault.err : 0;  // the log still takes its line
      });
    });
    SetFileFault(nullptr);
    EXPECT_EQ(Slurp(File()), old);
    EXPECT_TRUE(Strays().empty());
    const std::string why = "ошибка ["_w + std::to_string(fault.err) + "] " + ErrorText(static_cast<std::int32_t>(fault.err));
    EXPECT_NE(Slurp(P("xwyx.txt")).find("Настройки окна [MAIN] не сохранены: "_w + why), std::string::npos)
        << Slurp(P("xwyx.txt"));
  }
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, "Настройки окна [MAIN] не сохранены, изменения окна потеряны: ошибка [5] "_w +
                           ErrorText(static_cast<std::int32_t>(kErrAccessDenied)) + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(b[0].caption, "SaveSettsForm");
}

// A window's settings behind a symbolic link, closed to others: the save
// replaces the file the link leads to and the link stays; a new file is the
// user's alone.
TEST_F(WUsersTest, ASaveThroughALinkReplacesItsTargetClosedToOthers) {
  const mode_t mask = umask(022);
  Session([](TWForm* f) { f->SetLeft(500); });
  umask(mask);
  ASSERT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  TrySaveThroughLink(File(), [&] {
    Session([](TWForm* f) { f->SetLeft(600); });
    return Slurp(File()).find("Left=600;") != std::string::npos;
  });
}

// A failure at any file step, each in its own run, keeps the old text or puts
// the complete new one in place, leaves no temporary file, and the store tells
// which. A failed load of the old text only costs the values it held.
TEST_F(WUsersTest, AFailureAtAnyFileStepOfASaveKeepsTheOldText) {
  struct Told : Store {
    using Store::Store;
    bool CloseSaveNewSettingsForm(const std::string& name) override {
      return *(saved = Store::CloseSaveNewSettingsForm(name));
    }
    std::optional<bool> saved;
  } told(P(""));
  UserSettingsStore = &told;
  Session([](TWForm* f) { f->SetLeft(500); });
  const std::string old = Slurp(File());
  Session([](TWForm* f) { f->SetLeft(600); });
  const std::string fresh = Slurp(File());
  ASSERT_NE(fresh, old);
  const auto hits = SweepFileFaults(
      [&] {
        Spit(File(), old);
        told.saved.reset();
        Session([](TWForm* f) { f->SetLeft(600); });
        return told.saved.value_or(false);
      },
      [&](const FileFaultHit* hit, bool saved) {
        // The old text a failed load could not read is read again at the
        // close, and the change follows it: it is never lost.
        const bool unread =
            hit && (hit->op == FileOp::Open || hit->op == FileOp::Read) && hit->path.ends_with("/MAIN.user.wyx");
        EXPECT_EQ(Slurp(File()), saved ? (unread ? old + fresh.substr(fresh.find("\r\n") + 2) : fresh) : old);
        if (!hit || (hit->op != FileOp::Rename && hit->path.find(".tmp") == std::string::npos))
          EXPECT_TRUE(saved) << "only the load met the fault";
        else
          EXPECT_FALSE(saved);
        EXPECT_TRUE(Strays().empty());
      });
  EXPECT_EQ(FaultKinds(hits), (std::set<FileOp>{FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Flush,
                                                FileOp::Close, FileOp::Rename}));
  UserSettingsStore = store_.get();
}

// The store reads a text of the size limit whole; one byte more is a text it
// could not read, where a file that is not there is no text.
TEST_F(WUsersTest, ATextOfTheSizeLimitIsReadAndOneByteMoreIsNot) {
  Store store(P(""));
  const std::string text(static_cast<std::size_t>(kSettingsTextMax), 'x');
  std::string got = "stale";
  std::uint32_t err = 1;
  EXPECT_TRUE(store.GetSettingsForm("BIG", got, err));
  EXPECT_EQ(got, "");
  Spit(P("BIG.user.wyx"), text);
  EXPECT_TRUE(store.GetSettingsForm("BIG", got, err));
  EXPECT_TRUE(got == text);
  Spit(P("BIG.user.wyx"), text + "x");
  EXPECT_FALSE(store.GetSettingsForm("BIG", got, err));
  EXPECT_EQ(err, kErrNotEnoughMemory);
  EXPECT_EQ(got, "");
}

// A text the store could not read (too long, or its open or read failing)
// is logged and stays where it is at a close that changed nothing, so the
// next show reads it again; a close that changed something reads it again and
// writes the change after it, as a later transaction, or, when it still
// cannot read it, keeps it, saves nothing and tells the user once. Before,
// the changed close set the whole text aside and wrote the change alone.
TEST_F(WUsersTest, ATextTheStoreCouldNotReadIsNeverSetAside) {
  const std::string small = Head() + "    Left=7;\r\n  \\;\r\n";
  const std::string commented = small + "// kept by hand";
  const std::string big = Head() + "    Left=7;\r\n" +
                          std::string(static_cast<std::size_t>(kSettingsTextMax) + 1024 - Head().size() - 21, ' ') +
                          "\r\n  \\;\r\n";
  struct Row {
    std::string what;
    const std::string& text;
    FileOp op;
    std::uint32_t err;  // 0: no fault
    int next;           // the Left of the next show
  };
  const std::vector<Row> rows = {
      {"a valid text 1 KB past the limit", big, FileOp::Open, 0, 100},
      {"an open refused", small, FileOp::Open, kErrAccessDenied, 7},
      {"an open out of descriptors", small, FileOp::Open, SysErr(EMFILE), 7},
      {"a read failing", small, FileOp::Read, SysErr(EIO), 7},
      // The change goes on a line of its own, not into the comment that ends the text.
      {"a text ending in a comment line, out of descriptors", commented, FileOp::Open, SysErr(EMFILE), 7},
  };
  for (const bool changed : {false, true})
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what + (changed ? ", changed" : ", unchanged"));
      std::filesystem::remove(P("xwyx.txt"));
      std::filesystem::remove(File() + ".refused");
      Spit(File(), r.text);
      bool once = r.err != 0;
      SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
        if (!once || op != r.op || !path.ends_with("/MAIN.user.wyx")) return 0;
        once = false;
        return r.err;
      });
      Session([changed](TWForm* f) {
        EXPECT_EQ(f->Left(), 100);
        if (changed) f->SetLeft(500);
      });
      SetFileFault(nullptr);
      const std::uint32_t err = r.err ? r.err : kErrNotEnoughMemory;
      const std::string why = "Настройки окна [MAIN] не прочитаны: ошибка ["_w + std::to_string(err) + "]";
      const bool after = changed && r.err != 0;  // read at the close, the change after it
      const std::string line = r.text.ends_with("\r\n") ? "" : "\r\n";
      EXPECT_TRUE(Slurp(File()) ==
                  (after ? r.text + line + Head().substr(Head().find("\r\n") + 2) + "    Left=500;\r\n  \\;\r\n" : r.text));
      EXPECT_FALSE(std::filesystem::exists(File() + ".refused"));
      EXPECT_NE(Slurp(P("xwyx.txt")).find(why), std::string::npos);
      std::unique_ptr<TWForm> f(Window());
      f->Show();
      EXPECT_EQ(f->Left(), after ? 500 : r.next);
    }
  // The text over the limit, changed: not read at the close either.
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, "Настройки окна [MAIN] не прочитаны, изменения окна не сохраняются: ошибка [8] "_w +
                           ErrorText(static_cast<std::int32_t>(kErrNotEnoughMemory)) + std::string(10, ' ') + "\r\n");
}

// A text read again at a close, with the change after it, is written only
// while a show can still read it: at the limit it is, one byte past it the
// stored text stays and the user is told.
TEST_F(WUsersTest, AChangeAfterATextReadAgainKeepsWithinTheLimit) {
  const std::string change = Head().substr(Head().find("\r\n") + 2) + "    Left=500;\r\n  \\;\r\n";
  const std::string tail = "    Left=7;\r\n  \\;\r\n";
  for (const std::int64_t past : {0, 1}) {
    SCOPED_TRACE(past ? "one byte past the limit" : "at the limit");
    const std::size_t pad = static_cast<std::size_t>(kSettingsTextMax + past) - Head().size() - tail.size() -
                            change.size() - 2;
    const std::string text = Head() + std::string(pad, ' ') + "\r\n" + tail;
    Spit(File(), text);
    bool once = true;
    SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
      if (!once || op != FileOp::Open || !path.ends_with("/MAIN.user.wyx")) return 0;
      once = false;
      return SysErr(EMFILE);
    });
    const std::size_t boxes = boxes_->Boxes().size();
    Session([](TWForm* f) { f->SetLeft(500); });
    SetFileFault(nullptr);
    EXPECT_TRUE(Slurp(File()) == (past ? text : text + change));
    EXPECT_EQ(boxes_->Boxes().size(), boxes + static_cast<std::size_t>(past));
  }
  const auto b = boxes_->Boxes();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back().text, "Настройки окна [MAIN] не сохранены, изменения окна потеряны: ошибка [8] "_w +
                               ErrorText(static_cast<std::int32_t>(kErrNotEnoughMemory)) + std::string(10, ' ') +
                               "\r\n");
}

// Where the file system will not move a text aside without replacing what is
// there (EINVAL: it has no such rename; EXDEV: the file is mounted on its
// own), the text is copied aside under the first free name and the close goes
// on: it saves the new text, or removes the old one when nothing changed.
TEST_F(WUsersTest, ATextTheFileSystemWillNotMoveIsCopiedAside) {
  const std::string bad = "\x92#MAIN<TWForm> ! *\\;\r\n\\;\r\n";
  for (const std::uint32_t refusal : {SysErr(EINVAL), SysErr(EXDEV)})
    for (const bool changed : {false, true}) {
      SCOPED_TRACE(std::to_string(refusal) + (changed ? ", changed" : ", unchanged"));
      std::filesystem::remove(File());
      std::filesystem::remove(File() + ".refused2");
      Spit(File() + ".refused", "older");
      Spit(File(), bad);
      // Only the moves that replace nothing are refused: the copy's own save,
      // which renames its temporary file, goes through.
      bool copying = false;
      SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
        const bool aside = path.find(".refused") != std::string::npos;
        if (op == FileOp::Open) copying = aside && path.ends_with(".tmp");
        return op == FileOp::Rename && aside && !copying ? refusal : 0;
      });
      Session([changed](TWForm* f) {
        if (changed) f->SetLeft(500);
      });
      SetFileFault(nullptr);
      EXPECT_EQ(Slurp(File() + ".refused"), "older");
      EXPECT_TRUE(Slurp(File() + ".refused2") == bad);
      EXPECT_EQ(Exists(), changed);
      if (changed) {
        EXPECT_NE(Slurp(File()).find("    Left=500;\r\n"), std::string::npos);
      }
      EXPECT_EQ(Strays(), (std::vector<std::string>{"MAIN.user.wyx.refused", "MAIN.user.wyx.refused2"}));
    }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A text that can be neither moved nor copied aside stays as it is, nothing
// is written over it, and the user is told once for the window, however
// often it closes; the log has each close.
TEST_F(WUsersTest, ATextThatCannotBeKeptAsideIsToldOnce) {
  const std::string bad = "\x92#MAIN<TWForm> ! *\\;\r\n\\;\r\n";
  Spit(File(), bad);
  SetFileFault([](FileOp op, const std::string& path) -> std::uint32_t {
    if (path.find(".refused") == std::string::npos) return 0;
    return op == FileOp::Rename ? SysErr(EXDEV) : op == FileOp::Open ? kErrDiskFull : 0;
  });
  for (const int left : {500, 600}) Session([left](TWForm* f) { f->SetLeft(left); });
  SetFileFault(nullptr);
  EXPECT_TRUE(Slurp(File()) == bad);
  EXPECT_TRUE(Strays().empty());
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, "Настройки окна [MAIN] не загрузились, и отложить их не удалось: изменения окна не сохраняются"_w +
                           std::string(10, ' ') + "\r\n");
  EXPECT_EQ(b[0].caption, "SaveSettsForm");
  const std::string log = Slurp(P("xwyx.txt"));
  const std::string line = "Настройки окна [MAIN] не загрузились и не отложены: новые не записаны"_w;
  EXPECT_NE(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

// Hand-edited and damaged texts: what compiles applies, the rest is passed
// over, and the window shows as designed otherwise.
TEST_F(WUsersTest, TextsAppliedAndRefused) {
  const std::string head = "\x92#MAIN<TWForm> ! *\\;\r\n";
  const std::string trn = "\x92#TRANSACTION<MAIN> ! *;\r\n";
  struct Row {
    std::string what, text;
    int left;
    bool margins;
  };
  const std::vector<Row> rows = {
      {"two transactions: the later wins", head + trn + "    Left=7;\r\n  \\;\r\n" + trn + "    Left=9;\r\n  \\;\r\n", 9,
       false},
      {"object names fold", head + trn + "  + statusbar<TWStatusBar>;\r\n    AlignWithMargins=T;\r\n    \\;\r\n  \\;\r\n",
       100, true},
      {"another settings type", "\x92#OTHER<TWForm> ! *\\;\r\n\x92#TRANSACTION<OTHER> ! *;\r\n    Left=7;\r\n  \\;\r\n",
       100, false},
      {"a type that is no settings type", "\x92MAIN ! ; f; \\;\r\n", 100, false},
      {"a failed scan", head + trn + "    Left=7;\r\n  + X<TWFont>;\r\n", 100, false},
      {"bytes", std::string("\x01\x92\xFF#<<\\;;\0\r\n", 11), 100, false},
      {"a statement that does not parse", head + trn + "    Left=7;\r\n    Top=(;\r\n  \\;\r\n", 7, false},
      {"defines that spend the load's expansions",
       expshapes::DefineChain() + head + trn + "    Left=7;\r\n    Top=D2;\r\n  \\;\r\n", 100, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Spit(File(), r.text);
    std::unique_ptr<TWForm> f(Window());
    f->Show();
    EXPECT_EQ(f->Left(), r.left);
    EXPECT_EQ(f->Top(), 50);
    EXPECT_EQ(Bar(f.get())->AlignWithMargins, r.margins);
    EXPECT_TRUE(f->Visible());
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A text the user or the administrator edited by hand that does not load (a
// damaged one, or one of the window's settings type that applies nothing) is
// logged and, when the window closes, moved beside the new text under a name
// that says so, whether the close would have removed the file (nothing
// changed) or written a new one. Before, a text without a transaction, or
// one whose every value failed to compile, counted as loaded, and the first
// untouched close deleted it without a word.
TEST_F(WUsersTest, AHandDamagedTextIsRefusedAndFoundAgainAfterTheClose) {
  const std::string head = "\x92#MAIN<TWForm> ! *\\;\r\n";
  const std::string trn = "\x92#TRANSACTION<MAIN> ! *;\r\n";
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"one stray closing mark", head + "\\;\r\n" + trn + "    Left=7;\r\n  \\;\r\n"},
      {"an open string", head + trn + "    PasswordSymb=\"\"\";\r\n    Left=7;\r\n  \\;\r\n"},
      {"another window's settings", "\x92#OTHER<TWForm> ! *\\;\r\n\x92#TRANSACTION<OTHER> ! *;\r\n    Left=7;\r\n  \\;\r\n"},
      {"defines that spend the load's expansions",
       expshapes::DefineChain() + head + trn + "    Left=7;\r\n    Top=D2;\r\n  \\;\r\n"},
      // The window's settings type without a transaction applies nothing.
      {"values in the type's own body", "\x92#MAIN<TWForm> ! *;\r\n    Left=7;\r\n  \\;\r\n"},
      {"a header spelled in small letters", head + "\x92#transaction<MAIN> ! *;\r\n    Left=7;\r\n  \\;\r\n"},
      {"a header spelled as a name", head + "\x92#Transaction<MAIN> ! *;\r\n    Left=7;\r\n  \\;\r\n"},
      // The window's transaction whose every value fails to compile gives nothing.
      {"a misspelt name", head + trn + "    Lefft=300;\r\n  \\;\r\n"},
      {"a value of another type", head + trn + "    Left=\"300\";\r\n  \\;\r\n"},
      {"a broken expression", head + trn + "    Left=(;\r\n  \\;\r\n"},
      {"a block whose values all fail",
       head + trn + "  + STATUSBAR<TWStatusBar>;\r\n    Lefft=300;\r\n    \\;\r\n  \\;\r\n"},
      {"an empty transaction", head + trn + "  \\;\r\n"},
  };
  for (const bool changed : {false, true})
    for (const auto& [what, text] : texts) {
      SCOPED_TRACE(what + (changed ? ", changed" : ", unchanged"));
      std::filesystem::remove(P("xwyx.txt"));
      std::filesystem::remove(File() + ".refused");
      Spit(File(), text);
      Session([changed](TWForm* f) {
        EXPECT_EQ(f->Left(), 100);
        if (changed) f->SetLeft(500);
      });
      ExpectKeptAside(text, changed, "Настройки окна [MAIN] не загрузились: они будут отложены при закрытии"_w);
    }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Every refused text is kept, an older one never replaced, up to the limit of
// texts kept beside one window's file; past it the refused text stays where
// it is, the close writes nothing over it and says so.
TEST_F(WUsersTest, RefusedTextsKeptBesideOneWindowUpToTheLimit) {
  const std::string bad = "\x92#MAIN<TWForm> ! *\\;\r\n\\;\r\n";
  const auto kept = [this](int n) { return File() + ".refused" + (n > 1 ? std::to_string(n) : ""); };
  for (int n = 1; n < kRefusedKeptMax; ++n) Spit(kept(n), "older " + std::to_string(n));
  Spit(File(), bad);
  Session([](TWForm* f) { f->SetLeft(500); });
  EXPECT_EQ(Slurp(kept(kRefusedKeptMax)), bad);  // the last free name, at the limit
  EXPECT_EQ(Slurp(kept(1)), "older 1");
  EXPECT_NE(Slurp(File()).find("    Left=500;\r\n"), std::string::npos);

  Spit(File(), bad);  // one past the limit
  Session([](TWForm* f) { f->SetLeft(600); });
  EXPECT_EQ(Slurp(File()), bad);
  EXPECT_EQ(Slurp(kept(kRefusedKeptMax)), bad);
  EXPECT_FALSE(std::filesystem::exists(kept(kRefusedKeptMax + 1)));
  EXPECT_NE(Slurp(P("xwyx.txt")).find("Настройки окна [MAIN] не загрузились и не отложены: новые не записаны"_w),
            std::string::npos);
  EXPECT_EQ(boxes_->Boxes().size(), 1u);  // the user is told that the window's changes are not kept
}

TEST_F(WUsersTest, ABlockForAControlTheWindowLacks) {
  SetUserClassReg("TWPanel", &TestPanel::RegClassQYFRE);
  SetUserControlMaker("TWPanel", nullptr);
  const std::string text = "\x92#MAIN<TWForm> ! *\\;\r\n\x92#TRANSACTION<MAIN> ! *;\r\n"
                           "  + PANEL9<TWPanel>;\r\n    Left=40;\r\n    IncludeIn=\"label\";\r\n    \\;\r\n"
                           "  + Pan2<TWPanel>;\r\n    Left=41;\r\n    IncludeIn=\"Host\";\r\n    \\;\r\n"
                           "  + BTN9<TWButton>;\r\n    Left=33;\r\n    Caption=\"Ok\";\r\n    \\;\r\n  \\;\r\n";
  Spit(File(), text);
  {
    // Without a maker the class is not one a text may add: a warning.
    std::unique_ptr<TWForm> f(Window());
    f->Show();
    const auto b = boxes_->Boxes();
    ASSERT_EQ(b.size(), 1u);  // one box for the load, naming the first block and their number
    EXPECT_EQ(b[0].text, "[PANEL9] нет на форме,"_w + std::string(10, ' ') + "\r\nа тип [TWPANEL] не обрабатывается"_w +
                             std::string(10, ' ') + "\r\n" + "Всего таких блоков: 2"_w + std::string(10, ' ') + "\r\n");
    EXPECT_EQ(b[0].caption, "ForwNewControl");
    EXPECT_EQ(f->FindControl("PANEL9"), nullptr);
  }
  SetUserControlMaker("TWPanel", &MakeTestPanel);
  std::unique_ptr<TWForm> f(Window());
  auto* label = new TestMark(f.get());  // not windowed: no parent for a control
  label->SetName("Label");
  label->SetParent(f.get());
  auto* host = new TestPanel(f.get());
  host->SetName("Host");
  host->SetParent(f.get());
  f->Show();
  auto* p9 = dynamic_cast<TestPanel*>(f->FindControl("PANEL9"));
  auto* p2 = dynamic_cast<TestPanel*>(f->FindControl("PAN2"));
  ASSERT_TRUE(p9 && p2);
  EXPECT_EQ(p9->Left(), 40);
  EXPECT_EQ(p9->Parent(), f.get());
  EXPECT_EQ(p2->Left(), 41);
  EXPECT_EQ(p2->Parent(), host);
  auto* button = dynamic_cast<TWButton*>(f->FindControl("BTN9"));  // a class of the toolkit
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Left(), 33);
  EXPECT_EQ(button->Caption(), "Ok");
  EXPECT_EQ(button->Parent(), f.get());
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
}

// Blocks of a class no text may make are told in one box per load, however
// many: the first block's text alone for one, with their number for more.
TEST_F(WUsersTest, BlocksThatCannotBeMadeAreToldInOneBoxPerLoad) {
  const std::string tail(10, ' ');
  const auto block = [](int k) { return "  + S" + std::to_string(k) + "<TWStatusBar>;\r\n    AlignWithMargins=T;\r\n    \\;\r\n"; };
  for (const int blocks : {1, 300}) {
    SCOPED_TRACE(blocks);
    std::string text = Head();
    for (int k = 0; k < blocks; ++k) text += block(k);
    Spit(File(), text + "  \\;\r\n");
    const std::size_t before = boxes_->Boxes().size();
    std::unique_ptr<TWForm> f(Window());
    f->Show();
    auto b = boxes_->Boxes();
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "[S0] нет на форме,"_w + tail + "\r\nа тип [TWSTATUSBAR] не обрабатывается"_w + tail + "\r\n" +
                             (blocks > 1 ? "Всего таких блоков: 300"_w + tail + "\r\n" : ""));
    EXPECT_EQ(b[0].caption, "ForwNewControl");
  }
}

// Blocks that name a component the window holds outside its lists (a timer)
// make nothing and are told in the load's one box. Before, a block of the
// timer's own class was told as "not on the window", and one of a class a
// text may make made a control without a name (the timer has it), which no
// close wrote back: the block was gone without a word.
TEST_F(WUsersTest, BlocksNamingAComponentOutsideTheListsAreTold) {
  const std::string tail(10, ' ');
  Spit(File(), Head() + "  + TIMER1<TWTimer>;\r\n    Interval=5;\r\n    \\;\r\n" +
                   "  + timer1<TWButton>;\r\n    Left=7;\r\n    \\;\r\n  \\;\r\n");
  std::unique_ptr<TWForm> f(Window());
  TWTimer::CreateX("Timer1", f.get());
  const std::size_t listed = f->LCtr().size();
  f->Show();
  EXPECT_EQ(f->LCtr().size(), listed);
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, "[TIMER1] на форме не принимает настроек"_w + tail + "\r\n" + "Всего таких блоков: 2"_w + tail +
                           "\r\n");
  EXPECT_EQ(b[0].caption, "ForwNewControl");
}

// Controls a text makes each inside the one before nest as deep as the limit;
// the one that would go one level deeper goes on the window, logged with its
// block's line, and the next nests in it again.
TEST_F(WUsersTest, MadeControlsNestUpToTheLimit) {
  std::string text = Head();
  const int blocks = kMadeNestMax + 2;
  for (int k = 0; k < blocks; ++k)
    text += "  + E" + std::to_string(k) + "<TWPanel>;\r\n    IncludeIn=\"E" + std::to_string(k - 1) + "\";\r\n    \\;\r\n";
  Spit(File(), text + "  \\;\r\n");
  std::unique_ptr<TWForm> f(Window());
  f->Show();
  const auto made = [&f](int k) { return dynamic_cast<TWinControl*>(f->FindControl("E" + std::to_string(k))); };
  ASSERT_NE(made(0), nullptr);
  EXPECT_EQ(made(0)->Parent(), f.get());
  for (int k = 1; k < blocks; ++k) {
    ASSERT_NE(made(k), nullptr) << k;
    EXPECT_EQ(made(k)->Parent(), k == kMadeNestMax ? f.get() : made(k - 1)) << k;
  }
  const std::string line = std::to_string(3 + 3 * kMadeNestMax);  // the block's first line
  EXPECT_NE(Slurp(P("xwyx.txt")).find("Настройки окна [MAIN], строка "_w + line + ": [E" + std::to_string(kMadeNestMax) +
                                      "] глубже "_w + std::to_string(kMadeNestMax) + " уровней вложения, помещен на форму"_w),
            std::string::npos)
      << Slurp(P("xwyx.txt"));
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A control a text made has no design values of its own: its block is
// written back at every close as it was read, whether the window changed
// or not, so that the next show makes it again.
TEST_F(WUsersTest, AControlATextMadeKeepsItsBlock) {
  SetUserClassReg("TWPanel", &TestPanel::RegClassQYFRE);
  SetUserControlMaker("TWPanel", &MakeTestPanel);
  const std::string blocks = "  + NBTN<TWButton>;\r\n    Left=32;\r\n    Caption=\"Ok\";\r\n    \\;\r\n"
                             "  + HOST<TWPanel>;\r\n    Left=5;\r\n    \\;\r\n"
                             "  + INNER<TWPanel>;\r\n    IncludeIn=\"host\";\r\n    \\;\r\n";
  Spit(File(), Head() + blocks + "  \\;\r\n");
  const auto shown = [](TWForm* f) {
    auto* b = dynamic_cast<TWButton*>(f->FindControl("NBTN"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Left(), 32);
    EXPECT_EQ(b->Caption(), "Ok");
    auto* inner = dynamic_cast<TestPanel*>(f->FindControl("INNER"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Parent(), dynamic_cast<TWinControl*>(f->FindControl("HOST")));
  };
  Session(shown);  // closed unchanged
  EXPECT_EQ(Slurp(File()), Head() + blocks + "  \\;\r\n");
  Session([&](TWForm* f) {
    shown(f);
    f->SetLeft(500);
  });
  EXPECT_EQ(Slurp(File()), Head() + "    Left=500;\r\n" + blocks + "  \\;\r\n");
  Session([&](TWForm* f) {
    shown(f);
    EXPECT_EQ(f->Left(), 500);
    f->SetLeft(100);  // the user's value, equal to the design's
  });
  EXPECT_EQ(Slurp(File()), Head() + "    Left=100;\r\n" + blocks + "  \\;\r\n");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A caption button a text made keeps its size when the same window is shown
// again and the text applies once more. Before, the caption given again was
// measured again without the pixel and the padding its faces take: the
// button shrank at every second show.
TEST_F(WUsersTest, AMadeCaptionButtonKeepsItsSizeAtTheNextShow) {
  Spit(File(), Head() + "  + FIND<TWImage>;\r\n    PaddingHorz=3;\r\n    Caption=\" Поиск \";\r\n    \\;\r\n  \\;\r\n"_w);
  std::unique_ptr<TWForm> f(Window());
  f->Show();
  auto* made = dynamic_cast<TControl*>(f->FindControl("FIND"));
  ASSERT_NE(made, nullptr);
  const int width = made->Width(), height = made->Height();
  for (int show = 0; show < 2; ++show) {
    f->Hide();
    f->Show();
    EXPECT_EQ(made->Width(), width);
    EXPECT_EQ(made->Height(), height);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Blocks find their controls by name while the list changes under them: a
// control a block made takes the later blocks of its name, one renamed by its
// values is found under the new name only, and one freed by another's values
// is made anew and takes the later blocks of its name.
TEST_F(WUsersTest, BlocksFindTheirControlsWhileTheListChanges) {
  SetUserClassReg("TWPanel", &TestPanel::RegClassQYFRE);
  SetUserControlMaker("TWPanel", &MakeTestPanel);
  const auto block = [](const std::string& name, const std::string& lines) {
    return "  + " + name + "<TWPanel>;\r\n    " + lines + "\r\n    \\;\r\n";
  };
  Spit(File(), "\x92#MAIN<TWForm> ! *\\;\r\n\x92#TRANSACTION<MAIN> ! *;\r\n" + block("NEW", "Left=11;") +
                   block("inner", "Left=12; IncludeIn=\"new\";") + block("A", "Name=\"RENAMED\";") +
                   block("renamed", "Left=13;") + block("KILLER", "Left=14;") + block("VICTIM", "Left=15;") +
                   block("NEW", "Left=16;") + block("VICTIM", "Left=17;") + "  \\;\r\n");
  std::unique_ptr<TWForm> f(Window());
  const auto panel = [&f](const std::string& name) {
    auto* p = new TestPanel(f.get());
    p->SetName(name);
    p->SetParent(f.get());
    return p;
  };
  TestPanel* a = panel("A");
  TestPanel* victim = panel("VICTIM");
  panel("KILLER")->victim = victim;
  const std::size_t before = f->LCtr().size();
  f->Show();
  auto* made = dynamic_cast<TestPanel*>(f->FindControl("NEW"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Left(), 16);
  EXPECT_EQ(made->ends, 1);
  auto* inner = dynamic_cast<TestPanel*>(f->FindControl("INNER"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Parent(), made);
  EXPECT_EQ(a->Name(), "RENAMED");
  EXPECT_EQ(a->Left(), 13);
  EXPECT_EQ(f->FindControl("A"), nullptr);
  auto* again = dynamic_cast<TestPanel*>(f->FindControl("VICTIM"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Left(), 17);
  EXPECT_EQ(again->ends, 1);  // made by the first block, applied to by the second
  EXPECT_EQ(f->LCtr().size(), before + 2);  // NEW, INNER and VICTIM made, the first VICTIM freed
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(WUsersTest, AnExceptionWhileApplyingCostsOnlyTheSettings) {
  SetUserClassReg("TWPanel", &TestPanel::RegClassQYFRE);
  Spit(File(), "\x92#MAIN<TWForm> ! *\\;\r\n\x92#TRANSACTION<MAIN> ! *;\r\n    Left=7;\r\n"
               "  + P<TWPanel>;\r\n    Left=3;\r\n    \\;\r\n  \\;\r\n");
  TWForm* f = Window();
  auto* p = new TestPanel(f);
  p->SetName("P");
  p->SetParent(f);
  p->throws = true;
  f->Show();
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->Left(), 7);
  EXPECT_EQ(p->ends, 0);
  EXPECT_NE(Slurp(P("except.txt")).find("LoadSettsForm [MAIN]: broken panel"), std::string::npos);
  p->throws = false;
  f->Hide();
  f->Show();
  EXPECT_EQ(p->Left(), 3);
  EXPECT_EQ(p->ends, 1);
  f->Close();
  Application->ProcessMessages();
}

// A load that threw is a text not loaded: the close keeps it aside, changed
// or not, where it would otherwise remove it or write over it.
TEST_F(WUsersTest, ATextWhoseLoadThrewIsKeptAside) {
  SetUserClassReg("TWPanel", &TestPanel::RegClassQYFRE);
  const std::string text = Head() + "  + P<TWPanel>;\r\n    Left=3;\r\n    \\;\r\n  \\;\r\n";
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    std::filesystem::remove(File() + ".refused");
    Spit(File(), text);
    SettsTest::Session(
        [] {
          TWForm* f = Window();
          auto* p = new TestPanel(f);
          p->SetName("P");
          p->SetParent(f);
          p->throws = true;
          return f;
        },
        [changed](TWForm* f) {
          if (changed) f->SetLeft(500);
        });
    EXPECT_EQ(Slurp(File() + ".refused"), text);
    EXPECT_EQ(Exists(), changed);
  }
}

}  // namespace
