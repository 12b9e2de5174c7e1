// The grid's key commands, typed characters, clicks, wheel and scroll bars
// over a local block table.
#include <gtest/gtest.h>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/winmsg.h"
#include "toolkit/core/gridlink.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wstatic.h"
#include "toolkit/core/wstatusbar.h"
#include "testing/toolkit/data/gridtest.h"
#include "toolkit/data/wedit.h"

namespace {

// The seam is a plain function pointer, so its lambda cannot capture the fixture; the commands go
// into this static list, which outlives each test and must be cleared.
std::vector<TGridRecordCmd>& RecordCmds() {
  static std::vector<TGridRecordCmd> cmds;
  return cmds;
}

// Read by the captureless clock lambda; tests move time by adding to it.
std::int64_t gNow = 0;

// Gives each test a grid whose effects can be read back: record commands land in RecordCmds
// instead of running, codes reach seen_ through the hook, and time stands still until gNow is
// changed.
class GridKeys : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    RecordCmds().clear();
    SetGridRecordSeam([](TWGrid&, TGridRecordCmd c) { RecordCmds().push_back(c); });
    gNow = 10'000'000'000;
    SetGridClock([] { return gNow; });
  }
  void TearDown() override {
    // Both are globals of the grid code and would otherwise stay set for later tests.
    SetGridRecordSeam(nullptr);
    SetGridClock(nullptr);
    GridTest::TearDown();
  }
  // A grid whose hook records every code it sees but the frame reads.
  TWGrid* Hooked(std::int32_t records, std::int32_t rows = 10) {
    // A count of 0 opens an empty block table, which is how the empty cases are made.
    if (records > 0) Table(records);
    else ASSERT_TRUE_VOID(OpenFisaBlk("", &fisa_, dat_, 0, 1));
    TWGrid* g = Grid(rows);
    g->FOnKeyb = [this](TWGrid&, std::int32_t& code) {
      if (code != kEvFrameRead && code != kEvCounters) seen_.push_back(code);
    };
    return g;
  }
  // ASSERT_TRUE returns from its function without a value, which Hooked with its result cannot
  // allow; this wrapper takes it, so a failure is recorded but Hooked runs on.
  static void ASSERT_TRUE_VOID(bool ok) { ASSERT_TRUE(ok); }
  std::vector<std::int32_t> seen_;
};

// Each row gives a code, the event mask and whether the table is empty, then the expected result,
// hook codes and record commands. Allowed record commands stop before the hook, forbidden ones
// pass through with their own code, and moves and Delete arrive as kEvRecordChanged.
TEST_F(GridKeys, KeyCommandTable) {
  struct Case {
    const char* what;
    std::int32_t code;
    std::uint8_t evn;
    bool empty;
    bool result;
    std::vector<std::int32_t> hook;
    std::vector<TGridRecordCmd> cmds;
  } cases[] = {
      {"space without edit", 32, 0, false, false, {32}, {}},
      {"space edits", 32, 1 << evgUPDATE, false, true, {}, {TGridRecordCmd::Edit}},
      {"space on empty", 32, 1 << evgUPDATE, true, true, {}, {}},
      {"alt+i copies", 1009, 1 << evgCOPYAP, false, true, {}, {TGridRecordCmd::Copy}},
      {"ins appends on empty", 1305, 1 << evgINSERT, true, true, {}, {TGridRecordCmd::Append}},
      {"ins not allowed", 1305, 0, false, false, {1305}, {}},
      {"del deletes", 1306, 1 << evgDELETE, false, false, {kEvRecordChanged}, {TGridRecordCmd::Delete}},
      {"del on empty", 1306, 1 << evgDELETE, true, true, {}, {}},
      {"del not allowed", 1306, 0, false, false, {1306}, {}},
      {"down", 1248, 0, false, true, {kEvRecordChanged}, {}},
      {"pgdn", 1242, 0, false, true, {kEvRecordChanged}, {}},
      {"ctrl+pgdn", 1282, 0, false, true, {kEvRecordChanged}, {}},
      {"home", 1244, 0, false, true, {}, {}},
      {"f5 to the hook", 1109, 0, false, false, {1109}, {}},
      {"a window's own code", 3000100, 0, false, false, {3000100}, {}},
      {"shift+down without moves", 1304, 0, false, false, {1304}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TWGrid* g = Hooked(k.empty ? 0 : 30);
    g->FEvnMasked = k.evn;
    // Building the grid may already have sent codes; only those of the command under test count.
    seen_.clear();
    RecordCmds().clear();
    EXPECT_EQ(g->DoKeyCommand(k.code), k.result);
    EXPECT_EQ(seen_, k.hook);
    EXPECT_EQ(RecordCmds(), k.cmds);
    // The next case opens its own table on the same dat_, so both go now, the grid before the
    // table it shows.
    delete g;
    CloseUbn(dat_);
  }
}

TEST_F(GridKeys, NavigationMovesTheFrameAndReportsTheNewRecord) {
  TWGrid* g = Hooked(30);
  ReadingLink link;
  g->AddEppLink(&link);
  g->GoEdge(false);
  ASSERT_EQ(IdOf(g->GetcoRecord()), 30);
  g->SetRecNumNoNyr(15);  // records 11 to 20 in the frame
  g->FCurr = 1;
  // FCurr was set by hand; this command makes GetcoRecord follow it.
  g->DoKeyCommand(kEvRecordChanged);
  ASSERT_EQ(IdOf(g->GetcoRecord()), 11);
  seen_.clear();
  EXPECT_TRUE(g->DoKeyCommand(1246));  // up on the first row moves the frame
  EXPECT_EQ(IdOf(g->GetcoRecord()), 10);
  // The link hears of the move through NotifyLinked, after the hook.
  EXPECT_EQ(link.lastId, 10);
  EXPECT_EQ(seen_, std::vector<std::int32_t>{kEvRecordChanged});
  g->FUserKeysFF = false;
  EXPECT_TRUE(g->DoKeyCommand(1105));  // F1 swallowed
  g->FSrcO = false;                    // nothing reaches the hook while the source is closed
  seen_.clear();
  g->DoKeyCommand(1248);
  g->DoKeyCommand(32);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(GridKeys, TypedCharactersKeepTheirKeyMeaningOnAFreshGrid) {
  TWGrid* g = Hooked(30);
  g->FDisableSearchSymbol = false;
  char minus = '-';
  g->KeyPress(minus);
  // With no search text yet a minus is no search character: the hook is first offered the
  // character, then gets the plain code 45.
  EXPECT_EQ(seen_, (std::vector<std::int32_t>{kEvKeyPress, 45}));
  seen_.clear();
  const std::int32_t before = IdOf(g->GetcoRecord());
  char plus = '+';
  g->KeyPress(plus);  // one row down and a refresh
  EXPECT_EQ(IdOf(g->GetcoRecord()), before + 1);
  // Only the first code is fixed here: the plus itself, its nested move down and the refresh
  // follow.
  EXPECT_EQ(seen_.front(), kEvKeyPress);
  // The hook takes a character: nothing else happens.
  g->FOnKeyb = [](TWGrid& grid, std::int32_t& code) {
    if (code == kEvKeyPress) grid.FYKeyPress = true;
  };
  g->KeyPress(plus);
  EXPECT_EQ(IdOf(g->GetcoRecord()), before + 1);
  // Which 866 characters search.
  struct {
    // Most of these bytes sit at the ends of the accepted ranges: 0xAF (175) and 0xE0 (224) are
    // in, 0xB0 (176) and 0xF0 (240) just outside.
    unsigned char c;
    bool fresh, want;
  } chars[] = {{'a', true, true},    {'-', true, false}, {'-', false, true}, {' ', true, false},
               {'~', true, true},    {127, false, false}, {0x80, true, true}, {0xAF, true, true},
               {0xB0, false, false}, {0xE0, true, true},  {0xEF, true, true}, {0xF0, false, false},
               {0xF1, false, false}};
  for (auto k : chars) EXPECT_EQ(TWGrid::IsSearchChar(static_cast<char>(k.c), k.fresh), k.want) << int(k.c);
}

TEST_F(GridKeys, EnterAndEscInSelectionModeAndAsMainWindow) {
  TWGrid* g = Hooked(30);
  // Enter copies a whole record into this buffer, so it must be no shorter than the record.
  std::uint8_t chosen[23] = {};
  bool flag = false;
  g->FSelectedRec = chosen;
  g->FSelectedFlg = &flag;
  g->PosOnKey(7);
  EXPECT_TRUE(g->DoKeyCommand(13));
  EXPECT_TRUE(flag);
  EXPECT_EQ(IdOf(chosen), 7);
  // Esc with a search text only clears the text.
  g->Fserif = ShortStr("G7");
  EXPECT_FALSE(g->DoKeyCommand(27));
  EXPECT_TRUE(g->Fserif.empty());
  // Esc stopped at the search text, before the line that resets the flag.
  EXPECT_TRUE(flag);
  // For a main window Esc resets the flag but posts no close.
  form_->SetAsMainForm(true);
  EXPECT_TRUE(g->DoKeyCommand(27));
  EXPECT_FALSE(flag);
  // Enter without selection closes only with evgCRCLOS.
  g->FSelectedRec = nullptr;
  EXPECT_FALSE(g->DoKeyCommand(13));
  g->FEvnMasked = 1 << evgCRCLOS;
  EXPECT_TRUE(g->DoKeyCommand(13));
}

TEST_F(GridKeys, ClicksFollowTheGuardAndTheHook) {
  TWGrid* g = Hooked(30);
  g->FColumnsSortMode = grsFUL;
  form_->FShowStart = gNow - 300'000'000;  // shown a moment ago: the click belongs to the opening
  const TRect cell = g->CellRect(1, 3), head = g->CellRect(1, 0);
  g->MouseDown(mbLeft, 0, cell.Left + 2, cell.Top + 2);
  g->MouseUp(mbLeft, 0, cell.Left + 2, cell.Top + 2);
  EXPECT_EQ(g->FCurr, 1);
  EXPECT_TRUE(seen_.empty());
  // Now 340 ms have passed since the window appeared, more than the guard's 333.
  gNow += 40'000'000;
  g->MouseDown(mbLeft, 0, cell.Left + 2, cell.Top + 2);
  g->MouseUp(mbLeft, 0, cell.Left + 2, cell.Top + 2);
  EXPECT_EQ(g->FCurr, 3);
  EXPECT_EQ(g->FMcf, "NAME");
  // The click first makes record 3 current, which reports the change, and only then reports
  // itself.
  EXPECT_EQ(seen_, (std::vector<std::int32_t>{kEvRecordChanged, kEvCellClick}));
  // A head click: the hook sees 1000002 (a local table never sorts).
  seen_.clear();
  g->MouseDown(mbLeft, 0, head.Left + 2, head.Top + 2);
  EXPECT_TRUE(g->FOnMCH);
  g->MouseUp(mbLeft, 0, head.Left + 2, head.Top + 2);
  EXPECT_FALSE(g->FOnMCH);
  EXPECT_EQ(seen_, (std::vector<std::int32_t>{kEvHeadClick}));
  // Double-clicks: on a record Enter, on the head nothing.
  g->FEvnMasked = 1 << evgCRCLOS;
  seen_.clear();
  g->MouseMove(0, head.Left + 2, head.Top + 2);
  g->DblClick();
  // DblClick only posts its message; it is handled here.
  ProcessMessages();
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), 13), 0);
  // Without evgCRCLOS Enter does not close the window and still reaches the hook.
  g->FEvnMasked = 0;
  g->MouseMove(0, cell.Left + 2, cell.Top + 2);
  g->DblClick();
  ProcessMessages();
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), 13), 1);
}

TEST_F(GridKeys, WheelScrollBarsAndLinkedKeys) {
  TWGrid* g = Hooked(100);
  g->DoMouseWheelDown(0, 0, 0);
  EXPECT_EQ(IdOf(g->GetcoRecord()), 2);
  EXPECT_EQ(seen_, (std::vector<std::int32_t>{kEvRecordChanged, kEvMouseCell}));
  g->Fedf = true;  // an open editor keeps the wheel
  EXPECT_TRUE(g->DoMouseWheelDown(0, 0, 0));
  EXPECT_EQ(IdOf(g->GetcoRecord()), 2);
  g->Fedf = false;
  // A key forwarded by a linked edit is the key.
  g->Perform(WM_WGRIDKEY, 1248, 0);
  EXPECT_EQ(IdOf(g->GetcoRecord()), 3);
  // The lever: a drag of five from the middle pages 4 x 5 times.
  int pos = 55;
  g->VScroll(scTrack, pos);
  EXPECT_EQ(g->FScrMul, 20);
  EXPECT_EQ(pos, 50);
  // The thumb is back in the middle, while FScvPos keeps 55 as the start of the next step.
  EXPECT_EQ(g->FScvPos, 55);
  pos = 50;
  g->VScroll(scEndScroll, pos);
  EXPECT_EQ(g->FScvPos, 50);
  pos = 49;
  g->VScroll(scTrack, pos);
  // One unit from 50 gives a = 1, m = 1, hence a single page up.
  EXPECT_EQ(g->FScrMul, 1);
  // Line steps of the bar are the arrow keys.
  const std::int32_t at = IdOf(g->GetcoRecord());
  g->VScroll(scLineDown, pos);
  EXPECT_EQ(IdOf(g->GetcoRecord()), at + 1);
}

TEST_F(GridKeys, SearchTextShowsInItsPanelAndEdit) {
  auto* bar = TWStatusBar::CreateX("SB", form_, form_);
  TWStatusPanel* panel = bar->AddPanel();
  panel->SetName("SEARCH");
  panel->SetWidth(10);
  TWGrid* g = Hooked(30);
  auto* edit = TWEdit::CreateX("EDSEARCH", form_, form_, "", "");
  g->SetSearchEdit(edit);
  g->FSearchPanel = "SEARCH";
  g->Perform(WM_WREGEN, 0, 0);
  EXPECT_EQ(panel->Text(), "Искомое: "_w);
  // Fserif holds code page 866 text; ShowSearch converts it for the panel.
  g->Fserif = ShortStr(WinToDosStr("АБ"_w));
  g->ShowSearch(" ...");
  EXPECT_EQ(panel->Text(), "Искомое: АБ ..."_w);
  EXPECT_EQ(edit->Text(), "АБ ..."_w);
  const int wide = panel->Width();
  EXPECT_GT(wide, 10);
  g->ClearSearch();
  EXPECT_EQ(panel->Width(), wide);  // never narrowed
  EXPECT_EQ(panel->Text(), "Искомое: "_w);
}

TEST_F(GridKeys, AHeadClickShowsTheColumnsToolPanel) {
  TWGrid* g = Hooked(30);
  auto* panel = TWPanel::CreateX("PNLTOOLS", form_, form_);
  panel->SetVisible(false);
  panel->SetColumnGridTools("grdgoods.name");
  EXPECT_EQ(g->Slot(1).cld->FHeadPanel, panel);
  const TRect head = g->CellRect(1, 0);
  g->MouseDown(mbLeft, 0, head.Left + 2, head.Top + 2);
  EXPECT_TRUE(panel->Visible());
  // CellRect is relative to the grid, so the grid's own Top is added.
  EXPECT_EQ(panel->Top(), g->Top() + head.Bottom);
}

TEST_F(GridKeys, ToolkitSeamsReachTheGrid) {
  TWGrid* g = Hooked(30);
  EXPECT_EQ(GridOf(g), g);
  TEGrid link;
  SetGridLink(link, "GRDGOODS.F05", form_);
  ASSERT_EQ(link.FGridObj, g);
  ASSERT_TRUE(RunGridLink(link));
  // F05 in the link becomes the key code of F5: 1105 + 4 = 1109.
  EXPECT_EQ(seen_, std::vector<std::int32_t>{1109});
  QuietGrid(g, true);
  EXPECT_TRUE(g->FDisRegEx);
  QuietGrid(g, false);
  auto* text = TWText::CreateX("TXTFILTER", form_, form_);
  text->SetFilterState("GrdGoods");
  EXPECT_EQ(g->FFilterStateText.get(), text);
  // Deleting the grid must clear the text's pointer to it.
  delete g;
  EXPECT_EQ(text->FilterGrid(), nullptr);
}

}  // namespace
