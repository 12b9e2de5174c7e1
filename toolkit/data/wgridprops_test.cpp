// The grid's design stream, its user settings and its script registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "script/core/registry.h"
#include "toolkit/core/wusers.h"
#include "testing/toolkit/data/gridtest.h"

namespace {

// Two columns, the frame shown, EvnMasked {evgUPDATE}, no sorting, BorderStyle bsSingle.
const std::uint8_t kDesign[] = {
    53, 3, 'N', '=', '%',                                           // CounterCaption
    57, 1, 2, 'I', 'D', 3, 1, 5, 60, 0, 0, 0, 255,                  // Column ID
    57, 1, 4, 'N', 'A', 'M', 'E', 3, 1, 5, 100, 0, 0, 0, 255,       // Column NAME
    64, 18, 1, 255,                                                 // Ramka: Visible
    67, 1, 0x01,                                                    // EvnMasked
    69, 0,                                                          // ColumnsSortMode
    70, 1,                                                          // BorderStyle
    75, 4, 'A', '.', 'I', 'D',                                      // GridSourceFields
    255};

TWGrid* Designed(TWForm* form) {
  TWGrid* g = TWGrid::CreateX("GrdGoods", form, form, "Goods", "");
  g->SetBounds(10, 30, 400, 200);
  g->LoadProps(kDesign, sizeof kDesign - 1);
  return g;
}

TEST_F(GridTest, DesignStreamAndTheChangedSettings) {
  TWGrid* g = Designed(form_);
  ASSERT_EQ(g->Columns().size(), 2u);
  EXPECT_EQ(g->Columns()[1]->FName, "NAME");
  EXPECT_EQ(g->FCounterCaption, "N=%");
  EXPECT_EQ(g->FEvnMasked, 1u << evgUPDATE);
  EXPECT_EQ(g->FGridSourceFields, "ID");  // the master's name is not kept
  ASSERT_EQ(g->Clq(), 2);
  form_->FixAllSettings();
  EXPECT_FALSE(g->NewSettings());
  // The user drags a column wider, and the program changes sort mode, commands and border.
  g->SetColWidths(1, 120);
  g->FColumnsSortMode = grsALL;
  g->FEvnMasked = (1u << evgUPDATE) | (1u << evgINSERT);
  g->SetBorderStyleX(2);  // bsSizeable: no line
  EXPECT_TRUE(g->NewSettings());
  form_->FsUr = 1;
  g->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(),
            "  + GrdGoods<TWGrid>;\r\n"
            "    + Column<TColumn>;\r\n"
            "      Name=\"NAME\";\r\n"
            "      Width=120;\r\n"
            "      \\;\r\n"
            "    EvnMasked=[evgUPDATE,evgINSERT];\r\n"
            "    ColumnsSortMode=grsALL;\r\n"
            "    \\;\r\n");
  form_->ClearSetts();
  g->SetBorderStyleX(0);
  g->TransSetts();
  EXPECT_NE(form_->SettsTextSoFar().find("BorderStyle=bsNone;"), std::string::npos);
}

TEST_F(GridTest, ScalingStartsFromTheDesign) {
  const std::uint8_t placed[] = {4, 120, 0, 0, 0, 5, 40, 0, 0, 0, 6, 0x90, 1, 0, 0, 7, 200, 0, 0, 0, 255};
  TWGrid* g = Designed(form_);
  g->LoadProps(placed, sizeof placed - 1);
  ASSERT_EQ(g->FZWidth, 400);
  const int vbar = g->Scv()->Width() + 4, hbar = g->Sch()->Height() + 4, line = g->GridLineWidth();
  struct {
    double kw, kh;
  } cases[] = {{1.0, 1.0}, {1280.0 / 1920, 1024.0 / 1080}, {0.5, 0.5}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kw);
    form_->Fkw = k.kw;
    form_->Fkh = k.kh;
    g->Masht(mshLoad);
    EXPECT_EQ(g->Left(), static_cast<int>(119 * k.kw) + 1);
    EXPECT_EQ(g->Top(), static_cast<int>(39 * k.kh) + 1);
    const int w = static_cast<int>((vbar + 400) * k.kw) - vbar;
    EXPECT_EQ(g->Width(), w);
    EXPECT_EQ(g->Height(), static_cast<int>((hbar + 200) * k.kh) - hbar);
    const double f = w / 400.0;
    EXPECT_EQ(g->Columns()[0]->FWidth, static_cast<int>(f * (60 + line)) - line);
    EXPECT_EQ(g->Columns()[1]->FWidth, static_cast<int>(f * (100 + line)) - line);
  }
  form_->Fkw = form_->Fkh = 1.0;
  g->Masht(mshDisp);
  EXPECT_EQ(g->Width(), 400);
  EXPECT_EQ(g->Columns()[1]->FWidth, 100);
}

class GridStore : public TFilesForms {
 public:
  explicit GridStore(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::string WayFileOnName(const std::string& name) override { return (dir_ / (name + ".user.wyx")).string(); }
  std::filesystem::path dir_;
};

TEST_F(GridTest, UserSettingsComeBackInTheNextWindow) {
  Screen->SetSizeForTest(1920, 1080);
  GridStore store(dir_);
  UserSettingsStore = &store;
  const TRegClassFn keep = UserClassReg("TWGrid");
  SetUserClassReg("TWGrid", &TWGrid::RegClassQYFRE);  // as the program does at its start
  auto session = [](const std::function<void(TWGrid*)>& act) {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "GRIDS";
    f->SetBounds(100, 50, 600, 400);
    TWGrid* g = Designed(f);
    f->Show();
    act(g);
    f->Close();
    Application->ProcessMessages();
  };
  session([](TWGrid* g) {
    g->SetColWidths(1, 130);
    g->FColumnsSortMode = grsLST;
    g->FEvnMasked = (1u << evgDELETE) | (1u << evgCRCLOS);
    g->SetCounterCaption("Всего %"_w);
  });
  const std::string text = Slurp(store.WayFileOnName("GRIDS"));
  EXPECT_NE(text.find("  + GrdGoods<TWGrid>;\r\n    CounterCaption=\"Всего %\";\r\n"_w), std::string::npos) << text;
  session([](TWGrid* g) {
    EXPECT_EQ(g->Columns()[1]->FWidth, 130);
    EXPECT_EQ(g->Columns()[0]->FWidth, 60);
    EXPECT_EQ(g->FColumnsSortMode, grsLST);
    EXPECT_EQ(g->FEvnMasked, (1u << evgDELETE) | (1u << evgCRCLOS));
    EXPECT_EQ(g->FCounterCaption, "Всего %"_w);
  });
  SetUserClassReg("TWGrid", keep);
  UserSettingsStore = nullptr;
  Screen->SetSizeForTest(0, 0);
}

// A column the user widened follows the screen while the window is open: a
// change gives it its width scaled, and the close writes that width into the
// text of the new screen size, which the next show there gives back. Before,
// the change put the column back at its design width scaled, and the close
// wrote the old screen's width into the new size's text.
TEST_F(GridTest, AWidenedColumnFollowsTheScreen) {
  struct BySize : GridStore {
    using GridStore::GridStore;
    std::string WayFileOnName(const std::string& name) override {
      return (dir_ / (name + "." + std::to_string(Screen->Width()) + ".wyx")).string();
    }
  } store(dir_);
  UserSettingsStore = &store;
  const TRegClassFn keep = UserClassReg("TWGrid");
  SetUserClassReg("TWGrid", &TWGrid::RegClassQYFRE);
  Screen->SetSizeForTest(1920, 1080);
  // The two columns on a grid of 400 x 200 at 10, 30 that scales.
  const auto window = [] {
    static const std::uint8_t bounds[] = {4, 10, 0, 0, 0, 5, 30, 0, 0, 0, 6, 0x90, 1, 0, 0, 7, 200, 0, 0, 0, 255};
    auto* f = new TWForm(nullptr);
    f->FSettsName = "GRIDS";
    f->FWidthScreen = 1920;
    f->FHeightScreen = 1080;
    f->SetBounds(100, 50, 600, 400);
    Designed(f)->LoadProps(bounds, sizeof bounds - 1);
    return f;
  };
  const auto grid = [](TWForm* f) { return dynamic_cast<TWGrid*>(f->FindGrid("GrdGoods")); };
  int scaled = 0;
  TWForm* f = window();
  f->Show();
  grid(f)->SetColWidths(1, 246);
  Screen->SetSizeForTest(1366, 768);
  f->DisplayChanged();
  Application->ProcessMessages();
  const TWGrid* g = grid(f);
  const int line = g->GridLineWidth();
  scaled = static_cast<int>(g->Width() / 400.0 * (246 + line)) - line;
  EXPECT_EQ(g->ColWidths(1), scaled);
  f->Close();
  Application->ProcessMessages();
  const std::string text = Slurp(store.WayFileOnName("GRIDS"));
  EXPECT_NE(text.find("Width=" + std::to_string(scaled) + ";"), std::string::npos) << text;
  f = window();
  f->Show();
  EXPECT_EQ(grid(f)->ColWidths(1), scaled);
  EXPECT_EQ(grid(f)->ColWidths(0), static_cast<int>(grid(f)->Width() / 400.0 * (60 + line)) - line);
  f->Close();
  Application->ProcessMessages();
  SetUserClassReg("TWGrid", keep);
  UserSettingsStore = nullptr;
  Screen->SetSizeForTest(0, 0);
}

// A width the user gives a column of a scaled window comes back exact: one
// equal to the column's design number on a window that shows it scaled is
// the user's (the close writes it, the next show has it), and one given on a
// screen larger than the design's comes back itself after a round trip of
// screens. Before, the settings compared the first with the design number
// and dropped it (the next show had the scaled width again), and took the
// second as the smallest design width at or above it (122 came back 123).
TEST_F(GridTest, AWidthTheUserGivesAColumnComesBackExact) {
  GridStore store(dir_);
  UserSettingsStore = &store;
  const TRegClassFn keep = UserClassReg("TWGrid");
  SetUserClassReg("TWGrid", &TWGrid::RegClassQYFRE);
  struct Row {
    int designWidth, designHeight, width, height, given;
  };
  // The column NAME's design width is 100.
  const Row rows[] = {{1366, 768, 1920, 1080, 100}, {1920, 1080, 2560, 1440, 122}, {1366, 768, 1920, 1080, 141}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + ", " + std::to_string(r.given));
    std::filesystem::remove(store.WayFileOnName("GRIDS"));
    const auto window = [&r] {
      static const std::uint8_t bounds[] = {4, 10, 0, 0, 0, 5, 30, 0, 0, 0, 6, 0x90, 1, 0, 0, 7, 200, 0, 0, 0, 255};
      auto* f = new TWForm(nullptr);
      f->FSettsName = "GRIDS";
      f->FWidthScreen = r.designWidth;
      f->FHeightScreen = r.designHeight;
      f->SetBounds(100, 50, 600, 400);
      Designed(f)->LoadProps(bounds, sizeof bounds - 1);
      return f;
    };
    const auto grid = [](TWForm* f) { return dynamic_cast<TWGrid*>(f->FindGrid("GrdGoods")); };
    const auto change = [](TWForm* f, int width, int height) {
      Screen->SetSizeForTest(width, height);
      f->DisplayChanged();
      Application->ProcessMessages();
    };
    Screen->SetSizeForTest(r.width, r.height);
    TWForm* f = window();
    f->Show();
    EXPECT_NE(grid(f)->ColWidths(1), r.given);
    grid(f)->SetColWidths(1, r.given);
    change(f, r.designWidth, r.designHeight);
    change(f, r.width, r.height);
    EXPECT_EQ(grid(f)->ColWidths(1), r.given);
    f->Close();
    Application->ProcessMessages();
    f = window();
    f->Show();
    EXPECT_EQ(grid(f)->ColWidths(1), r.given);
    f->Close();
    Application->ProcessMessages();
  }
  SetUserClassReg("TWGrid", keep);
  UserSettingsStore = nullptr;
  Screen->SetSizeForTest(0, 0);
}

// A user's text may carry any integer: the grid holds each where it takes it,
// so that the window shows at once, within twice the screen, and nothing it
// lays out or writes grows with the number.
TEST_F(GridTest, ExtremeNumbersOfAUsersTextAreHeld) {
  Screen->SetSizeForTest(1920, 1080);
  Table(3);
  GridStore store(dir_);
  UserSettingsStore = &store;
  const TRegClassFn keep = UserClassReg("TWGrid");
  SetUserClassReg("TWGrid", &TWGrid::RegClassQYFRE);
  const auto column = [](const char* name, const char* line) {
    return std::string("    + Column<TColumn>;\r\n      Name=\"") + name + "\";\r\n      " + line + "\r\n      \\;\r\n";
  };
  const struct Case {
    std::string lines;
    std::function<void(TWForm*, TWGrid*)> check;
  } cases[] = {
      {"    RowsPerWindow=100000;\r\n",
       [](TWForm* f, TWGrid* g) {
         EXPECT_LE(f->Height(), 2 * 1080);
         EXPECT_LE(g->RowCount(), 2 * 1080);
       }},
      {"    RowsPerWindow=2147483647;\r\n", [](TWForm* f, TWGrid*) { EXPECT_LE(f->Height(), 2 * 1080); }},
      {column("ID", "ZazorH=2147483647;"),
       [](TWForm*, TWGrid* g) {
         ASSERT_LE(g->Columns()[0]->FZazorH, 0x7FFF);
         Paint(*g);
       }},
      {column("ID", "Width=2147483647;") + column("NAME", "Width=2147483647;"),
       [](TWForm*, TWGrid* g) {
         ASSERT_LE(g->Columns()[0]->FWidth, 0x7FFF);
         g->SetWidth(g->Width() + 10);  // a resize shares the change among the columns
         EXPECT_LE(g->Columns()[0]->FWidth, 0x7FFF);
       }},
      {column("ID", "Letters=2147483647;"),
       [](TWForm*, TWGrid* g) {
         ASSERT_LE(g->Columns()[0]->Flda, 255);  // else each cell's text is built that long
         Paint(*g);
         const std::vector<std::uint8_t> rec = GoodsRec(7);
         const std::string text = g->CellText(rec.data(), *g->Columns()[0], "", g->Columns()[0]->FFipa);
         EXPECT_EQ(text.substr(text.find_first_not_of(' ')), "7");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Spit(store.WayFileOnName("GRIDS"),
         "\x92#GRIDS<TWForm> ! *\\;\r\n\x92#TRANSACTION<GRIDS> ! * 4.12.2026-17:05:09.000;\r\n"
         "  + GrdGoods<TWGrid>;\r\n" + c.lines + "    \\;\r\n  \\;\r\n");
    std::unique_ptr<TWForm> f(new TWForm(nullptr));
    f->FSettsName = "GRIDS";
    f->SetBounds(100, 50, 600, 400);
    TWGrid* g = Designed(f.get());
    g->FSrcO = true;
    g->SetSource(&dat_);
    f->Show();
    c.check(f.get(), g);
  }
  SetUserClassReg("TWGrid", keep);
  UserSettingsStore = nullptr;
  Screen->SetSizeForTest(0, 0);
}

TEST_F(GridTest, AColumnEntryOfAnUnknownNameAddsAColumn) {
  Table(5);
  TWGrid* g = Grid(4);
  ASSERT_EQ(g->Columns().size(), 3u);
  const std::uint8_t more[] = {57, 1, 5, 'E', 'X', 'T', 'R', 'A', 255, 57, 1, 2, 'i', 'd', 3, 0, 255, 255};
  g->LoadProps(more, sizeof more - 1);
  ASSERT_EQ(g->Columns().size(), 4u);
  EXPECT_EQ(g->Columns()[3]->FName, "EXTRA");
  EXPECT_FALSE(g->Columns()[0]->FVisible);  // "id" is the column ID
}

TEST_F(GridTest, RegisteredOnceWithItsClassesAndEnumerations) {
  QYFRE* m = NewQYFRE("T", "");
  TWGrid::RegClassQYFRE(m, true);
  TWGrid::RegClassQYFRE(m, true);
  TWGrid::RegClassQYFRE(m, false);
  QYRTC* cls = FindRtv(m, "TWGRID");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->cnt, 69);
  for (const char* name : {"TWFONT", "TWLABEL", "TCOLUMN", "TBFONT", "TWSCROLLBAR", "TGRIDBEVEL", "TGRIDOPTION",
                           "TEVENTGRID", "TGRIDCOLSSORT", "TFORMBORDERSTYLE", "TSCROLLSTYLE"})
    EXPECT_NE(FindRtv(m, name), nullptr) << name;
  bool bound = false;
  for (QYCLP* p = cls->dsc->fir; p; p = p->nxt) bound |= p->nup == 57 && p->fbt == pcObject;
  EXPECT_TRUE(bound);
  DoneQYFRE(m);
  // The table's numbers: 2 to 79 without the unused ones.
  std::vector<int> nums;
  for (const auto& d : TWGrid::Table()) nums.push_back(d.num);
  for (int unused : {1, 10, 12, 23, 24, 35, 45, 50, 51, 54})
    EXPECT_EQ(std::count(nums.begin(), nums.end(), unused), 0) << unused;
  EXPECT_EQ(nums.size(), 79u - 1 - 9);
  EXPECT_TRUE(std::is_sorted(nums.begin(), nums.end()));
}

}  // namespace

// A grid of a window opened at 1366 x 768 fits its columns to their texts;
// the screen set to 1600 x 1000, its fonts grow by the height factor while
// design widths scale by the width factor. The fitted columns are fitted again
// at the new fonts by the next painting, as a window opened afresh fits them;
// scaled as design widths they cut their texts. A width the user gave is
// scaled as before.
TEST_F(GridTest, ColumnsFittedToTheirTextsAreFittedAgainAfterAScreenChange) {
  Table(12);
  const std::uint8_t design[] = {57, 1, 2, 'I', 'D', 3, 1, 255,                 // Column ID, no width
                                 57, 1, 4, 'N', 'A', 'M', 'E', 3, 1, 255,       // Column NAME, no width
                                 4, 120, 0, 0, 0, 5, 40, 0, 0, 0, 6, 0x90, 1, 0, 0, 7, 200, 0, 0, 0, 255};
  auto screen = [&](int w, int h) {
    form_->Fkw = w / 1920.0;
    form_->Fkh = h / 1080.0;
  };
  // A window opened at the screen set now: scaled, bound, painted once.
  auto opened = [&](std::string_view name) {
    TWGrid* g = TWGrid::CreateX(name, form_, form_, "Goods", "");
    g->LoadProps(design, sizeof design - 1);
    g->Masht(mshLoad);
    g->FSrcO = true;
    g->SetSource(&dat_);
    Paint(*g);
    return g;
  };
  auto widths = [](TWGrid* g) { return std::vector<int>{g->ColWidths(0), g->ColWidths(1)}; };
  screen(1366, 768);
  TWGrid* g = opened("GrdGoods");
  ASSERT_EQ(g->Clq(), 2);
  const std::vector<int> old = widths(g);
  screen(1600, 1000);
  g->Masht(mshDisp);
  Paint(*g);  // fits again to the rows held for the new size
  EXPECT_EQ(widths(g), widths(opened("GrdFresh")));
  EXPECT_GT(widths(g)[1], old[1]) << "the fonts grew";
  // Back and forth: the gaps and widths come back (2 became 1 for good before).
  screen(1366, 768);
  g->Masht(mshDisp);
  Paint(*g);
  screen(1920, 1080);
  g->Masht(mshDisp);
  Paint(*g);
  EXPECT_EQ(g->FZazorH, 2);
  EXPECT_EQ(g->Columns()[1]->FZazorH, 2);
  EXPECT_EQ(widths(g), widths(opened("GrdDesign")));

  // Dragged by the user: a given width, scaled from the design as before.
  g->SetColWidths(1, 90);
  g->SaveColWidths();
  screen(1280, 800);
  g->Masht(mshDisp);
  const double f = static_cast<double>(g->Width()) / 400;
  const int line = g->GridLineWidth();
  EXPECT_EQ(g->ColWidths(1), static_cast<int>(f * (g->Columns()[1]->FZWidth + line)) - line);
}
