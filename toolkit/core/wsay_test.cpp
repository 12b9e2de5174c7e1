// The record layer's message window as the toolkit builds it (placement,
// lines, text-mode colours as pixels), and the walk over the grids of every
// window after a changed cursor.
#include "toolkit/core/wsay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "testing/foundation/testdir.h"
#include "localdata/srub.h"
#include "testing/testpng.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wform.h"

namespace {

// Runs a step from the loop of the next modal window.
class Poster : public TForm {
 public:
  Poster() : TForm(nullptr) {}
  std::function<void()> step;
  // Queues the message and returns, so a step posted before a modal window opens runs inside that
  // window's loop.
  void Post() { Application->PostMessage(Handle(), 2100, 0, 0); }
  void WndProc(TMessage& m) override {
    if (m.Msg == 2100) step();
    else TForm::WndProc(m);
  }
};

class SayTest : public ScratchTest {
 protected:
  // Qt reads the platform name when the application object is made, so it has to be set before
  // SetUp creates one.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    ScratchTest::SetUp();
    new TApplication();
    // The edges and centres expected below are worked out from this 1024 by 768 screen.
    Screen->SetSizeForTest(1024, 768);
    InstallRecordWindows();
  }
  void TearDown() override {
    // Takes the hooks out while the application still exists, and leaves none behind for the next
    // test.
    RemoveRecordWindows();
    Screen->SetSizeForTest(0, 0);
    delete Application;
    ScratchTest::TearDown();
  }
};

TEST_F(SayTest, AKindMessageIsABottomCentredWindowInItsColoursClosedByAKey) {
  Poster p;
  std::vector<TColor> back, label;
  std::vector<std::string> captions;
  int left = -1, bottom = -1, width = 0, labelTop = 0;
  // Starts from values that differ from the expected ones, as the style below does, so the later
  // checks also prove that the step ran.
  TBorderIcons icons = 0xFF;
  TBorderStyle style = bsNone;
  p.step = [&] {
    TMForm* f = TMForm::Newest();
    ASSERT_NE(f, nullptr);
    left = f->Left(), bottom = f->Top() + f->Height(), width = f->Width();
    icons = f->BorderIcons(), style = f->BorderStyle();
    TKLabel* text = nullptr;
    for (OKNOLabel* n = f->mem->labels; n; n = n->next) {
      // The list holds the newest label first; inserting at the front restores the order from top
      // to bottom.
      captions.insert(captions.begin(), n->label->Caption());
      // Smoothed edges would mix the two colours and break the exact pixel count below.
      n->label->Font().SetQuality(fqNonAntialiased);
      if (!n->label->Caption().empty()) text = n->label;
    }
    ASSERT_NE(text, nullptr);
    labelTop = text->Top();
    const std::string png = testpng::PngName("saykind");
    ASSERT_TRUE(GrabToPng(f->Handle(), png));
    std::vector<std::pair<int, int>> inside;
    for (int y = text->Top(); y < text->Top() + text->Height(); ++y)
      for (int x = text->Left(); x < text->Left() + text->Width(); ++x) inside.emplace_back(x, y);
    label = testpng::PngPixels(png, inside);
    back = testpng::PngPixels(png, {{1, 1}, {f->ClientWidth() - 2, f->ClientHeight() - 2}});
    std::remove(png.c_str());
    // The key closes the window, which ends its modal loop and lets SayKind return.
    EXPECT_TRUE(SimulateKey(f->Handle(), 'A'));
  };
  // Has to come before SayKind, which does not return until the window is closed.
  p.Post();
  SayKind("Индекс перестроен"_w, 5);  // yellow on red
  EXPECT_EQ(TMForm::Newest(), nullptr);
  EXPECT_EQ(OknoCount(), 0);
  ASSERT_EQ(captions.size(), 7u);
  // The text stands in the second of the seven lines with three blanks on each side; the other six
  // are empty.
  EXPECT_EQ(captions[1], "   Индекс перестроен   "_w);
  for (std::size_t i : {0u, 2u, 3u, 4u, 5u, 6u}) EXPECT_EQ(captions[i], "") << i;
  // Empty lines make the window lower, yet its bottom edge must stay on the screen's.
  EXPECT_EQ(bottom, 768);
  EXPECT_EQ(left, (1024 - width) / 2);
  EXPECT_EQ(icons, biSystemMenu);
  EXPECT_EQ(style, bsDialog);
  EXPECT_GT(labelTop, 0);
  const TColor red = ColorOfIndex(4), yellow = ColorOfIndex(14);
  EXPECT_EQ(back, (std::vector<TColor>{red, red}));
  const auto yellows = std::count(label.begin(), label.end(), yellow);
  const auto reds = std::count(label.begin(), label.end(), red);
  // Guards the sum below, which would also hold if no text had been drawn at all.
  EXPECT_GT(yellows, 20);
  EXPECT_EQ(yellows + reds, static_cast<long>(label.size()));  // no other colour: text over the window's colour
}

TEST_F(SayTest, PlaceCodesAndHalfHighEmptyLines) {
  // In 0x11 both halves are 1, top and left; in 0x22 both are 2, bottom and right.
  struct Case {
    std::uint8_t place;
    bool top, left;  // at the screen's top / left edge
  } cases[] = {{0x11, true, true}, {0x22, false, false}};
  for (const Case& c : cases) {
    OKNO o;
    OknoSayOpen(o, 3, "ab\x01\x01  x  ", c.place, 1, 15);
    TForm& f = *o.form;
    const int th = f.Canvas().TextHeight("ШШШШ"_w);
    // The longest line is "  x  " with 5 characters, plus 4; the height below is 3 lines plus 2.
    EXPECT_EQ(o.width, 9);
    EXPECT_EQ(o.height, 5);
    EXPECT_EQ(f.ClientHeight(), 3 * th - th / 2);
    // The widest line: "x" with four blanks counted as four "a".
    EXPECT_EQ(f.ClientWidth(), std::max(f.Canvas().TextWidth("ab"), f.Canvas().TextWidth("xaaaa")));
    // Placed at 0 first, then moved down by the half line that the empty line saved.
    if (c.top) EXPECT_EQ(f.Top(), th / 2);
    else EXPECT_EQ(f.Top() + f.Height(), 768);
    if (c.left) EXPECT_EQ(f.Left(), 0);
    else EXPECT_EQ(f.Left() + f.Width(), 1024);
    std::vector<int> tops;
    for (OKNOLabel* n = o.labels; n; n = n->next) tops.insert(tops.begin(), n->label->Top());
    // The first label stands one text height down, "ab" moves the next by a full height, and the
    // empty line moves the last by only half.
    EXPECT_EQ(tops, (std::vector<int>{th, 2 * th, 2 * th + th / 2}));
    EXPECT_EQ(f.WindowOwner(), nullptr);
    OknoSayClose(o);
  }
}

// A grid as the walk sees it: it reloads when it shows the cursor, or throws.
class StubGrid : public TWControl<StubGrid, TWinControl> {
 public:
  static constexpr std::string_view kClassName = "TStubGrid";
  using TWControl::TWControl;
  static std::span<const TPropDesc<StubGrid>> Table() { return {}; }
  TWKind WKind() const override { return TWKind::Grid; }
  void RegenCursor(std::int32_t cursor, bool) override {
    // Throws before counting, so a failing grid never adds a reload.
    if (boom) throw std::runtime_error("boom");
    if (cursor == shows) ++reloads;
  }
  std::int32_t shows = 0;
  int reloads = 0;
  bool boom = false;
};

TEST_F(SayTest, TheWalkReloadsEveryGridOnTheCursorAndSurvivesAThrowingOne) {
  const auto was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // the exception log is written in the current folder
  auto* a = new TWForm(nullptr);
  auto* b = new TWForm(nullptr);
  auto grid = [](TWForm* f, const char* name, std::int32_t cursor) {
    auto* g = new StubGrid(f);
    // The name matters: the log entry for a throwing grid is found by it.
    g->SetName(name);
    g->SetParent(f);
    g->shows = cursor;
    return g;
  };
  StubGrid* a1 = grid(a, "GrdA1", 7);
  StubGrid* a2 = grid(a, "GrdA2", 7);
  StubGrid* a3 = grid(a, "GrdA3", 8);
  StubGrid* b1 = grid(b, "GrdB1", 7);
  // The throwing grid sits in the first window, so a reload of b1 shows that the walk went on to
  // the second.
  a2->boom = true;
  ASSERT_EQ(RegenCursorAllHook(), &RegenCursorAllWindows);
  RegenCursorAllHook()(7, 0);
  EXPECT_EQ(a1->reloads, 1);
  EXPECT_EQ(a3->reloads, 0);
  EXPECT_EQ(b1->reloads, 1);
  EXPECT_NE(Slurp("except.txt").find("RegenCursor [GrdA2]"), std::string::npos);
  RegenCursorAllHook()(9, 0);  // no grid on it
  // Cursor 9 is shown by no grid, so the total stays at the two reloads from cursor 7.
  EXPECT_EQ(a1->reloads + a3->reloads + b1->reloads, 2);
  delete b;
  delete a;
  std::filesystem::current_path(was);
}

TEST_F(SayTest, AWalkInstalledByTheGridSideStays) {
  // SetUp has already installed the toolkit's walk; it must go first so that the hook is free for
  // another.
  RemoveRecordWindows();
  // It captures nothing, so it converts to a plain function pointer, and the casts below yield
  // that same pointer for comparison.
  auto mine = [](std::int32_t, std::uint8_t) {};
  SetRegenCursorAll(mine);
  InstallRecordWindows();
  EXPECT_EQ(RegenCursorAllHook(), static_cast<TRegenCursorAll>(mine));
  RemoveRecordWindows();
  EXPECT_EQ(RegenCursorAllHook(), static_cast<TRegenCursorAll>(mine));
  // The hook is global and RemoveRecordWindows leaves a foreign walk in place, so the test clears
  // its own.
  SetRegenCursorAll(nullptr);
}

}  // namespace
