/*
 * Checks the small framework services with fakes in place of the clock, the windows, the canvas
 * and the tool window. The fakes write what they are asked to do into lists and counters, and the
 * tests compare these with the expected order of calls. The services reach their fakes through
 * process-wide pointers, so the fixture or the test sets them and puts null back afterwards. The
 * drawing and tool-window tests also count on finding null there at their start, to show that
 * nothing happens without a target.
 */
#include "foundation/dadme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/kobjects.h"
#include "foundation/logfile.h"
#include "testing/foundation/testdir.h"

namespace {

BZDATIM Moment(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
               std::uint8_t second) {
  BZDATIM v = 0;
  // Direction 1 packs the fields into v. CodeDaTi takes them by reference, so the parameters
  // themselves are handed over.
  CodeDaTi(v, hour, minute, 1, year, month, day, second);
  return v;
}

// Day, hour, minute and second have one digit each, so the expected lines show which fields are
// padded with a blank and which with a zero.
BZDATIM FixedNow() { return Moment(2026, 3, 5, 9, 5, 7); }

struct Posted {
  HWND wnd;
  std::uint32_t msg;
};
std::vector<Posted> gPosts;
int gProcessed = 0;
// The lambdas capture nothing, so what they see goes to the two globals above.
const TWinMsgSeam kFakeWindows = {
    [](HWND wnd, std::uint32_t msg, WPARAM, LPARAM) {
      gPosts.push_back({wnd, msg});
      return true;
    },
    [] { ++gProcessed; }};

std::vector<std::string> Lines(TLogForm& f) {
  std::vector<std::string> out;
  // The elements carry no terminator, so the length of each string has to come from SizeFlow.
  for (auto* p = f.lines.First(); p; p = f.lines.Next())
    out.emplace_back(static_cast<const char*>(p), f.lines.SizeFlow());
  return out;
}

class LogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPosts.clear();
    gProcessed = 0;
    SetWinMsgSeam(&kFakeWindows);
    SetLogFormClock(FixedNow);
  }
  void TearDown() override {
    SetWinMsgSeam(nullptr);
    SetLogFormClock(nullptr);
    SetCheckStateReader(nullptr);
    // The window is a local of the test body and is gone by now, so the pointer must not stay
    // behind.
    CheckDBForm = nullptr;
  }
};

TEST_F(LogFormTest, LineIsStampedPostedAndPumped) {
  TLogForm f;
  f.wnd = 7;
  AddToLogForm(f, "Start");
  AddToLogForm(f, "");
  EXPECT_EQ(Lines(f), (std::vector<std::string>{" 5.03.2026- 9:05:07 - Start", " 5.03.2026- 9:05:07 - "}));
  ASSERT_EQ(gPosts.size(), 2u);
  EXPECT_EQ(gPosts[0].wnd, 7u);
  EXPECT_EQ(gPosts[0].msg, 3055u);
  EXPECT_EQ(gProcessed, 2);
}

TEST_F(LogFormTest, CheckProgressOnlyWithItsWindow) {
  static int reads = 0;
  SetCheckStateReader([](std::int32_t code, std::string& table, std::int32_t& percent) {
    ++reads;
    table = "FONB";
    percent = code;
    return true;
  });
  ShowCheckDBProgress(42);
  // Without a window the reader is not even asked.
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(gPosts.empty());

  TLogForm f;
  CheckDBForm = &f;
  ShowCheckDBProgress(42);
  EXPECT_EQ(Lines(f), std::vector<std::string>{" 5.03.2026- 9:05:07 - [FONB] 42%"});
}

struct RecordingCanvas : TDrawCanvas {
  std::vector<std::string> ops;
  void MoveTo(std::int16_t x, std::int16_t y) override { ops.push_back("M" + Pt(x, y)); }
  void LineTo(std::int16_t x, std::int16_t y) override { ops.push_back("L" + Pt(x, y)); }
  static std::string Pt(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
};

TEST(Drawing, BoxOrderTruncationAndNoCanvas) {
  RecordingCanvas c;
  DrawBox(1, 2, 3, 4);  // no canvas: nothing happens
  EXPECT_EQ(SetDrawCanvas(&c), nullptr);
  DrawBox(1, 2, 3, 4);
  EXPECT_EQ(c.ops, (std::vector<std::string>{"M1,2", "L3,2", "M3,2", "L3,4", "M3,4", "L1,4", "M1,4", "L1,2"}));
  c.ops.clear();
  // Only the low 16 bits survive: 70000 - 65536 = 4464, -70000 + 65536 = -4464, and 0x8000 reads
  // as -32768.
  DrawRect(70000, -70000, 0x7FFF, 0x8000);
  EXPECT_EQ(c.ops.front(), "M4464,-4464");
  EXPECT_EQ(c.ops[1], "L32767,-4464");
  EXPECT_EQ(c.ops[3], "L32767,-32768");
  EXPECT_EQ(SetDrawCanvas(nullptr), &c);
  DrawLine(0, 0, 1, 1);
  // The eight calls of the last box are still all there is; the line drawn after the canvas was
  // removed added none.
  EXPECT_EQ(c.ops.size(), 8u);
}

TEST(Colors, PaletteAndScale) {
  const std::uint32_t palette[16] = {0x000000, 0xFF0000, 0x008000, 0xFFFF00, 0x0000FF, 0x0000FF, 0x000080, 0xC0C0C0,
                                     0x808080, 0xFFFF00, 0x008000, 0xFFFF00, 0x0000FF, 0x0000FF, 0x00FFFF, 0xFFFFFF};
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ColorOfIndex(i), palette[i]) << i;
  // 16 is the first value past the palette and so comes back unchanged.
  EXPECT_EQ(ColorOfIndex(16), 16u);
  EXPECT_EQ(ColorOfIndex(0x123456), 0x123456u);

  // The cases cover both clamps, the kept top byte and a large factor: 1000 percent more is times
  // 11, so 1, 2 and 3 become 0x0B, 0x16 and 0x21.
  struct Case {
    std::uint32_t color;
    std::int32_t percent;
    std::uint32_t want;
  } cases[] = {
      {0x00808080, 50, 0x00C0C0C0}, {0x00808080, 100, 0x00FFFFFF}, {0x00808080, -100, 0},
      {0xAB808080, 0, 0xAB808080},  {0xAB102030, -50, 0xAB081018}, {0x00FF01FF, -200, 0},
      {0x00010203, 1000, 0x000B1621},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleColor(c.color, c.percent), c.want) << std::hex << c.color << " " << c.percent;
}

struct FakeSelTools : TSelToolsWnd {
  std::vector<std::string> calls;
  void Setup(HWND target, std::int32_t count, bool enabled) override {
    calls.push_back("setup " + std::to_string(target) + " " + std::to_string(count) + (enabled ? " on" : " off"));
  }
  void Show() override { calls.push_back("show"); }
  void Hide() override { calls.push_back("hide"); }
};

TEST(SelTools, NothingWithoutWindowElseEnabledAboveOne) {
  ShowSelTools(9, 5);
  HideSelTools();
  FakeSelTools w;
  SelToolsWnd = &w;
  ShowSelTools(9, 1);
  ShowSelTools(7, 2);
  HideSelTools();
  // w is a local, so the global pointer is cleared before it goes away.
  SelToolsWnd = nullptr;
  EXPECT_EQ(w.calls, (std::vector<std::string>{"setup 9 1 off", "show", "setup 7 2 on", "show", "hide"}));
}

class NamedEventTest : public ScratchTest {};

TEST_F(NamedEventTest, NameTrimmedAndCut) {
  struct Case {
    std::string name, stored;
  } cases[] = {
      {"    ", ""},
      {"  Stop  ", "Stop"},
      {" " + std::string(40, 'e') + " ", std::string(kEventNameMax, 'e')},
      // at the limit the last character counts; one past it is cut off
      {std::string(kEventNameMax - 1, 'f') + "g", std::string(kEventNameMax - 1, 'f') + "g"},
      {std::string(kEventNameMax, 'f') + "g", std::string(kEventNameMax, 'f')},
  };
  for (const auto& c : cases) {
    Signal e;
    // A leftover value shows that CreateNamedEvent resets the word.
    e.word = 9;
    CreateNamedEvent(c.name, e);
    EXPECT_EQ(e.name, c.stored);
    EXPECT_EQ(e.word, 0u);
    ASSERT_NE(e.handle, 0u);
    EXPECT_FALSE(WaitEvtT(e.handle, 0));  // not set at creation
    SetEvt(e.handle);
    EXPECT_TRUE(WaitEvtT(e.handle, 0));
    EXPECT_FALSE(WaitEvtT(e.handle, 0));  // auto-reset
    CloseNamedEvent(e);
    EXPECT_EQ(e.handle, 0u);
  }
}

TEST_F(NamedEventTest, ExceptLineGoesToItsLog) {
  // A fixed stamp makes the whole log line predictable; null below ends the replacement.
  SetLogStamp([] { return std::string(" 5.03.2026- 9:05:07.123"); });
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  LogExcept("boom", true);
  SetLogStamp(nullptr);
  EXPECT_EQ(Slurp((dir_ / "Vontel/Zuv/SYS/except.txt").string()), " 5.03.2026- 9:05:07.123: boom\r\n");
}

TEST(Sections, MadeAndFreed) {
  InitThesDSAHM();
  InitThesSORT();
  ASSERT_NE(ThesDSAHM, nullptr);
  ASSERT_NE(ThesSORT, nullptr);
  { CSLock l(*ThesSORT); }
  DoneThesDSAHM();
  DoneThesSORT();
  EXPECT_EQ(ThesDSAHM, nullptr);
  EXPECT_EQ(ThesSORT, nullptr);
  InitQlib();
  ASSERT_NE(QlibZKritik2, nullptr);
  { CSLock l(*QlibZKritik2), m(QlibSection); }
  DoneQlib();
  EXPECT_EQ(QlibZKritik2, nullptr);
}

}  // namespace
