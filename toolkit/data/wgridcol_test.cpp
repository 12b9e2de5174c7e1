// The grid's columns: matching to the source, slots, order, widths, the
// column menu and the column's settings text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/face.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "testing/testpng.h"
#include "testing/toolkit/data/gridtest.h"

namespace {

// Columns A.. of the given orders, visible, on a grid without a source.
TWGrid* WithColumns(TWForm* form, std::vector<std::int32_t> orders) {
  TWGrid* g = TWGrid::CreateX("GrdCols", form, form, "", "");
  for (std::size_t i = 0; i < orders.size(); ++i) {
    TColumn* c = g->GColumnName(std::string(1, static_cast<char>('A' + i)));
    c->FVisible = true;
    c->FOrder = orders[i];
  }
  g->RestCols();
  return g;
}

std::string SlotNames(const TWGrid& g) {
  std::string s;
  for (std::int32_t i = 0; i < g.Clq(); ++i) s += g.Slot(i).cld->FName;
  return s;
}

TEST_F(GridTest, DesignColumnsWaitForTheirField) {
  Table(20);
  TWGrid* g = TWGrid::CreateX("GrdGoods", form_, form_, "", "");
  for (const char* name : {"NAME", "MISSING"}) {
    TColumn* c = g->GColumnName(name);
    c->FVisible = true;
  }
  ReadingLink link;
  g->GColumnName("PRICE")->AddLinked(&link);
  g->SetBounds(10, 30, 400, 200);
  g->FSrcO = true;
  g->SetSource(&dat_);
  EXPECT_EQ(SlotNames(*g), "NAME");  // PRICE is not visible, MISSING has no field
  EXPECT_TRUE(g->GColumnName("MISSING")->FDisable);
  // The linked control learnt its field's place when the column was bound.
  EXPECT_EQ(link.field, "PRICE");
  EXPECT_EQ(link.offset, 15);
  // A source with that field: the column shows.
  FISA other;
  GoodsFisa(other);
  other.paf[2].tit = "MISSING";
  other.paf.insert(other.paf.begin(), GoodsField("PRICE", 1, 8, fbtDoub, 0));
  BDSK dat2;
  ASSERT_TRUE(OpenFisaBlk("", &other, dat2, 0, 1));
  g->SetSource(&dat2);
  EXPECT_EQ(SlotNames(*g), "NAMEMISSING");
  EXPECT_EQ(link.offset, 0);  // told the new place at once
  g->SetSource(nullptr);
  CloseUbn(dat2);
}

TEST_F(GridTest, FirstBindingHidesKeysMomentsAndLinks) {
  FISA f;
  f.paf = {GoodsField("FLAG", 1, 1, fbtChar, 1), GoodsField("NAME", 2, 11, fbtStrn, 2),
           GoodsField("REL", 13, 4, fbtLint, 3), GoodsField("MOM", 17, 4, fbtLint, 4),
           GoodsField("DINK", 21, 4, fbtLint, 5), GoodsField("SEC", 25, 4, fbtLint, 6)};
  f.paf[2].logf = lbtREL;
  f.paf[3].logf = lbtMOMINP;
  f.paf[4].logf = lbtDINK;
  f.paf[5].logf = lbtSECKEY;
  f.qfl = 6;
  f.siz = 28;
  ASSERT_TRUE(OpenFisaBlk("", &f, dat_, 0, 1));
  TWGrid* g = TWGrid::CreateX("GrdHide", form_, form_, "", "");
  g->FColumnsFromSrc = true;
  g->SetBounds(10, 30, 400, 200);
  g->FSrcO = true;
  g->SetSource(&dat_);
  EXPECT_EQ(SlotNames(*g), "NAMESEC");
  // Bound again while columns exist: nothing is hidden by the rules.
  for (TColumn* c : g->Columns()) c->FVisible = true;
  g->SetSource(&dat_);
  EXPECT_EQ(g->Clq(), 6);
}

TEST_F(GridTest, SlotsFollowOrderCaptionsAndWidths) {
  TWGrid* g = WithColumns(form_, {3, 1, 1, 2});
  EXPECT_EQ(g->Clq(), 4);  // equal orders both shown
  EXPECT_EQ(g->Slot(3).cld->FName, "A");
  EXPECT_EQ(g->ColWidths(0), 100);  // width 0 shows as 100
  g->GColumnName("D")->FCaption = "Цена~за~штуку"_w;
  g->GColumnName("D")->SWidth(55);
  g->RestCols();
  EXPECT_EQ(g->Slot(2).qrw, 3);
  EXPECT_EQ(g->FRowsInHead, 3);
  EXPECT_EQ(g->ColWidths(2), 55);
  EXPECT_EQ(g->GColumnName("D")->FZWidth, 55);
}

TEST_F(GridTest, MovingAColumnShiftsTheOrdersBetween) {
  struct Case {
    int from, to;
    const char* slots;
  } cases[] = {{0, 3, "BCDAE"}, {4, 1, "AEBCD"}, {2, 2, "ABCDE"}, {1, 0, "BACDE"}, {0, 4, "BCDEA"}};
  for (const Case& k : cases) {
    TWGrid* g = WithColumns(form_, {1, 2, 3, 4, 5});
    g->ColumnMoved(k.from, k.to);
    EXPECT_EQ(SlotNames(*g), k.slots) << k.from << "->" << k.to;
    std::vector<std::int32_t> orders;
    for (std::int32_t i = 0; i < g->Clq(); ++i) orders.push_back(g->Slot(i).cld->FOrder);
    EXPECT_EQ(orders, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    delete g;
  }
}

TEST_F(GridTest, HidingTheLastColumnLeavesNoSlot) {
  Table(5);
  TWGrid* g = Grid(4);
  while (g->Clq() > 0) g->HideColumnAt(0);
  EXPECT_EQ(g->Clq(), 0);
  form_->Show();
  EXPECT_TRUE(GrabToPng(g->Handle(), P("none.png")));  // a real painting of no cells
  Paint(*g);
  g->FMrw = 0;
  g->FMcl = -1;
  g->MenuPopup();
  g->ShowHiddenColumn("NAME", -1);
  EXPECT_EQ(SlotNames(*g), "NAME");
}

TEST_F(GridTest, HiddenColumnsMenuListsWhatTheUserMayShow) {
  std::vector<std::int32_t> orders(40);
  for (std::size_t i = 0; i < orders.size(); ++i) orders[i] = static_cast<std::int32_t>(i + 1);
  TWGrid* g = WithColumns(form_, orders);
  BDSK none;
  g->FSource = &none;  // a source, so that the menu works
  for (std::int32_t i = 0; i < 32; ++i) g->HideColumnAt(0);
  g->GColumnName(std::string(1, 'A' + 0))->FHideForUser = true;
  g->GColumnName(std::string(1, 'A' + 1))->FHideManual = false;
  g->GColumnName("C")->FHint = "hint";
  g->GColumnName("D")->FCaption = "БД пос-к~ЮЛ Код"_w;  // two head lines
  g->FMrw = 0;
  g->FMcl = 0;
  g->MenuPopup();
  TMenuItem* sub = nullptr;
  for (int i = 0; i < g->Menu()->Items()->Count(); ++i)
    if (g->Menu()->Items()->Items(i)->MenuName == "pupHidCols") sub = g->Menu()->Items()->Items(i);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->Visible());
  ASSERT_EQ(sub->Count(), 1 + 31);
  EXPECT_FALSE(sub->Items(0)->Visible());  // "пусто" only when nothing is listed
  EXPECT_EQ(sub->Items(1)->MenuName, "B");
  EXPECT_FALSE(sub->Items(1)->Checked());
  EXPECT_TRUE(sub->Items(2)->Checked());
  EXPECT_EQ(sub->Items(2)->Caption(), "\"\" hint");
  EXPECT_EQ(sub->Items(3)->Caption(), "\"БД пос-к ЮЛ Код\" "_w);  // as the head shows it
  for (int i = 1; i < sub->Count(); ++i) EXPECT_EQ(sub->Items(i)->Break, i == 31) << i;
  // Showing one puts it where the menu was opened.
  sub->Items(2)->Click();
  EXPECT_EQ(g->Slot(0).cld->FName, "C");
  // A click outside the head hides the head items.
  g->FMrw = 3;
  g->MenuPopup();
  EXPECT_FALSE(sub->Visible());
  g->FSource = nullptr;
}

TEST_F(GridTest, AColumnPickedFromTheSecondMenuColumnShowsWhereTheMenuOpened) {
  TWGrid* g = TWGrid::CreateX("GrdMany", form_, form_, "", "");
  for (int i = 1; i <= 40; ++i) g->GColumnName("C" + std::to_string(i))->FOrder = i;
  g->GColumnName("C1")->FVisible = true;
  g->RestCols();
  BDSK none;
  g->FSource = &none;  // a source, so that the menu works
  g->FMrw = 0;
  g->FMcl = 0;
  const int builds = FaceMenuBuilds(g->Menu()->Face());
  g->Menu()->Popup(100, 100);
  EXPECT_EQ(FaceMenuBuilds(g->Menu()->Face()), builds + 1) << "the list filled item by item, built once";
  TMenuItem* sub = nullptr;
  for (int i = 0; i < g->Menu()->Items()->Count(); ++i)
    if (g->Menu()->Items()->Items(i)->MenuName == "pupHidCols") sub = g->Menu()->Items()->Items(i);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->Count(), 1 + 39);
  EXPECT_TRUE(sub->Items(31)->Break);
  EXPECT_EQ(sub->Items(33)->MenuName, "C34");
  EXPECT_TRUE(SimulateMenuClick(sub->Items(33)));
  ASSERT_EQ(g->Clq(), 2);  // shown in the place of the column under the click
  EXPECT_EQ(g->Slot(0).cld->FName, "C34");
  g->FSource = nullptr;
}

// The grid's menu over the head of a grid of 121 price columns, the first alone shown.
class HiddenListOnScreen : public GridTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    screen_ = GetParam();
    GridTest::SetUp();
    g_ = TWGrid::CreateX("GrdPrices", form_, form_, "", "");
    for (int i = 1; i <= 121; ++i) {
      TColumn* c = g_->GColumnName("PRC" + std::to_string(i));
      c->FOrder = i;
      c->FCaption = "Цена "_w + std::to_string(i);
      c->FHint = "цена для категории покупателей "_w + std::to_string(i);
    }
    g_->GColumnName("PRC1")->FVisible = true;
    g_->RestCols();
    g_->FSource = &none_;  // a source, so that the menu works
    g_->FMrw = 0;
    g_->FMcl = 0;
  }
  void TearDown() override {
    g_->FSource = nullptr;
    GridTest::TearDown();
  }
  // Pops the menu up right of the screen's middle and opens the list with the mouse.
  TMenuItem* OpenList() {
    g_->Menu()->Popup(GetParam().first * 2 / 3, 100);
    TMenuItem* list = nullptr;
    for (int i = 0; i < g_->Menu()->Items()->Count(); ++i)
      if (g_->Menu()->Items()->Items(i)->MenuName == "pupHidCols") list = g_->Menu()->Items()->Items(i);
    return list && SimulateMenuOpen(list) ? list : nullptr;
  }
  // The entries' places on the screen.
  static std::vector<TRect> Places(TMenuItem* list) {
    std::vector<TRect> r;
    for (int i = 1; i < list->Count(); ++i) r.push_back(MenuItemScreenRect(list->Items(i)));
    return r;
  }
  TWGrid* g_ = nullptr;
  BDSK none_;
};

// The list of 120 hidden columns lies whole on the screen: the screen's
// picture shows every entry, none over another, each text whole or cut with
// an ellipsis inside its entry, and the keys and the mouse pick entries of
// its last column.
TEST_P(HiddenListOnScreen, EveryEntryShowsOnTheScreenAndTheKeysAndTheMouseReachIt) {
  TMenuItem* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 1 + 120);
  const std::vector<TRect> at = Places(list);
  const std::string png = P("screen.png");
  ASSERT_TRUE(GrabScreenToPng(png));
  EXPECT_EQ(testpng::PngSize(png), GetParam());
  const std::vector<bool> inked = testpng::PngInked(png, at);
  ASSERT_EQ(inked.size(), at.size());
  const auto [width, height] = GetParam();
  for (std::size_t i = 0; i < at.size(); ++i) {
    TMenuItem* entry = list->Items(static_cast<int>(i) + 1);
    EXPECT_TRUE(inked[i]) << entry->MenuName << " at " << at[i].Left << "," << at[i].Top << " to " << at[i].Right
                          << "," << at[i].Bottom;
    EXPECT_TRUE(at[i].Left >= 0 && at[i].Top >= 0 && at[i].Right <= width && at[i].Bottom <= height)
        << entry->MenuName << " not whole on the screen: " << at[i].Left << "," << at[i].Top << " to "
        << at[i].Right << "," << at[i].Bottom;
    // Its text shows whole, or cut with an ellipsis, inside the entry.
    const TMenuItemText shown = MenuItemShownText(entry);
    const std::string& caption = entry->Caption();
    const bool whole = shown.text == caption;
    const bool cut = shown.text.size() >= 1 && shown.text.back() == '\x85' &&
                     caption.compare(0, shown.text.size() - 1, shown.text, 0, shown.text.size() - 1) == 0;
    EXPECT_TRUE(whole || cut) << entry->MenuName << " shows " << shown.text;
    EXPECT_LE(shown.need, shown.width) << entry->MenuName << ": its text " << shown.text << " is wider than it";
    if (i > 0) {
      EXPECT_TRUE(at[i].Top >= at[i - 1].Bottom || at[i].Left >= at[i - 1].Right) << "over the one before: " << i;
    }
  }

  // Home, then Right into each further column, then Enter: the last column's top entry.
  std::vector<int> lefts;
  for (const TRect& r : at)
    if (std::find(lefts.begin(), lefts.end(), r.Left) == lefts.end()) lefts.push_back(r.Left);
  ASSERT_GT(lefts.size(), 1u);
  std::size_t last = 0;
  for (std::size_t i = 0; i < at.size(); ++i)
    if (at[i].Left == lefts.back() && at[i].Top == at[0].Top) last = i;
  ASSERT_TRUE(SimulateKey(0, VK_HOME));
  for (std::size_t i = 1; i < lefts.size(); ++i) ASSERT_TRUE(SimulateKey(0, VK_RIGHT));
  ASSERT_TRUE(SimulateKey(0, VK_RETURN));
  Application->ProcessMessages();
  EXPECT_EQ(g_->Slot(0).cld->FName, "PRC" + std::to_string(last + 2));

  // The mouse picks the list's last entry where it shows.
  list = OpenList();
  ASSERT_NE(list, nullptr);
  TMenuItem* end = list->Items(list->Count() - 1);
  const std::string name = end->MenuName;
  EXPECT_TRUE(SimulateMenuClick(end)) << name;
  EXPECT_EQ(g_->Slot(0).cld->FName, name);
}

INSTANTIATE_TEST_SUITE_P(Screens, HiddenListOnScreen,
                         ::testing::Values(std::pair{800, 600}, std::pair{1280, 800}, std::pair{1366, 768},
                                           std::pair{1600, 1000}, std::pair{1920, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(GridTest, AutoWidthFitsTheTextsWithinTheScreen) {
  Table(5);
  TWGrid* g = Grid(4);
  TColumn* name = g->Slot(1).cld;
  name->FCaption = "A very long caption of the name column";
  g->AutoWidth(1, HeadFrameUbn(dat_), false);
  const int data = name->FWidth;
  EXPECT_LT(data, 60);
  g->AutoWidth(1, HeadFrameUbn(dat_), true);
  EXPECT_GT(name->FWidth, data);
  Screen->SetSizeForTest(40, 600);
  g->AutoWidth(1, HeadFrameUbn(dat_), true);
  EXPECT_EQ(name->FWidth, 40);
  Screen->SetSizeForTest(0, 0);
}

TEST_F(GridTest, WhatThePaintHookDrawsBeforeTheTextCountsInFittingAndCutting) {
  // The window's hook draws a 16-pixel image at the cell's left (moving the
  // text's rectangle) or moves the text itself: either way the text needs
  // that much more room.
  using Hook = TWGrid::TPaintCell;
  const Hook hooks[] = {
      [](TCanvas&, TRect& r, const void*, const FIPRA*, int&, int&) { r.Left += 16; },
      [](TCanvas&, TRect&, const void*, const FIPRA*, int& x, int&) { x += 16; },
  };
  Table(1);
  TWGrid* g = Grid(1);
  TColumn& name = *g->Slot(1).cld;
  for (const Hook& hook : hooks) {
    g->FPaintCell = nullptr;
    g->AutoWidth(1, HeadFrameUbn(dat_), false);
    const int plain = name.FWidth;
    g->FPaintCell = hook;
    g->AutoWidth(1, HeadFrameUbn(dat_), false);
    EXPECT_EQ(name.FWidth, plain + 16);
    g->SetColWidths(1, plain);
    EXPECT_TRUE(g->TextCut(1, 1));
    g->SetColWidths(1, plain + 16);
    EXPECT_FALSE(g->TextCut(1, 1));
  }
}

TEST_F(GridTest, AHeadLineFitsClearOfTheSortMark) {
  Table(1);
  TWGrid* g = Grid(1);
  TColumn& c = *g->Slot(1).cld;
  c.FCaption = "N";
  c.FSort = cosASC;
  g->AutoWidth(1, HeadFrameUbn(dat_), true);
  g->SetColWidths(1, c.FWidth);
  g->FftlS.CopyToFont(g->Canvas().Font);
  const int tw = g->Canvas().TextWidth("N");
  EXPECT_GE((c.FWidth + 1 - tw) / 2, 14) << "the centred head starts 2 pixels after the arrow";
  EXPECT_FALSE(g->TextCut(1, 0));
  g->SetColWidths(1, c.FWidth - 2);
  EXPECT_TRUE(g->TextCut(1, 0)) << "the arrow would cover the head";
  c.FSort = cosNIL;
  EXPECT_FALSE(g->TextCut(1, 0));
}

TEST_F(GridTest, ColumnsWithoutAWidthFitTheirHeadsAndTextsAtTheFirstPainting) {
  Table(5);
  TWGrid* g = TWGrid::CreateX("GrdGoods", form_, form_, "", "");
  struct Look {
    const char* name;
    std::string caption;
    std::int32_t width;  // 0: none given
  };
  const Look looks[] = {{"ID", "I", 0}, {"NAME", "Наименование~товара"_w, 0}, {"PRICE", "Цена"_w, 30}};
  for (const Look& l : looks) {
    TColumn* c = g->GColumnName(l.name);
    c->FVisible = true;
    c->FCaption = l.caption;
    if (l.width) c->SWidth(l.width);
  }
  g->SetBounds(10, 30, 500, HeightFor(*g, 5));
  g->FSrcO = true;
  g->SetSource(&dat_);
  g->ApplyDataProps();  // as a window does after its design: no first-paint fitting
  Paint(*g);
  EXPECT_EQ(g->CutColumns(), std::vector<std::string>{"Цена"_w}) << "the given width stays";
  EXPECT_EQ(g->GColumnName("PRICE")->FWidth, 30);
  const std::int32_t name = g->GColumnName("NAME")->FWidth;
  EXPECT_GT(g->GColumnName("ID")->FWidth, 0);
  EXPECT_GT(name, g->GColumnName("ID")->FWidth);
  // Fitted once: a width the user then sets stays through the next paintings.
  g->GColumnName("NAME")->SWidth(name + 40);
  g->RestCols();
  Paint(*g);
  EXPECT_EQ(g->GColumnName("NAME")->FWidth, name + 40);
  // A column that runs past the grid's right edge is whole, only out of sight.
  g->SetBounds(10, 30, g->GColumnName("ID")->FWidth + 12, HeightFor(*g, 5));
  Paint(*g);
  EXPECT_EQ(g->CutColumns(), std::vector<std::string>{"Цена"_w});
}

TEST_F(GridTest, AColumnWritesItsChangesWithItsName) {
  TWGrid* g = WithColumns(form_, {1});
  TColumn& c = *g->Slot(0).cld;
  const std::uint8_t design[] = {1, 1, 'X', 5, 80, 0, 0, 0, 3, 1, 255};
  TPropStream s;
  s.BegProps(design, sizeof design - 1);
  LoadPropsIn(TColumn::Table(), c, s, TUnknownProp::kPassOver);
  s.EndProps();
  EXPECT_EQ(c.FName, "X");
  EXPECT_EQ(c.FZWidth, 80);
  g->RestCols();
  std::vector<std::uint8_t> snap;
  s.BegFix();
  FixSettingsIn(TColumn::Table(), c, s);
  s.EndFix(snap);
  TSettsOut out;
  s.BegCmp(snap);
  c.TransSetts(s, out, "X");
  s.EndCmp();
  EXPECT_EQ(out.SettsTextSoFar(), "");
  g->SetColWidths(0, 120);  // the user's drag
  g->SaveColWidths();
  s.BegCmp(snap);
  c.TransSetts(s, out, "X");
  s.EndCmp();
  EXPECT_EQ(out.SettsTextSoFar(), "+ X<TColumn>;\r\n  Name=\"X\";\r\n  Width=120;\r\n  \\;\r\n");
  // Settings that named the column in another letter case: one name line, as now spelt.
  c.SetName("x");
  TSettsOut renamed;
  s.BegCmp(snap);
  c.TransSetts(s, renamed, "X");
  s.EndCmp();
  EXPECT_EQ(renamed.SettsTextSoFar(), "+ X<TColumn>;\r\n  Name=\"x\";\r\n  Width=120;\r\n  \\;\r\n");
}

TEST_F(GridTest, AFittedWidthIsFittedAgainNextTimeAndOnlyAWidthTheUserSetIsStored) {
  Table(1);
  TWGrid* g = TWGrid::CreateX("GrdGoods", form_, form_, "", "");
  TColumn& c = *g->GColumnName("NAME");
  c.FVisible = true;
  g->SetBounds(10, 30, 500, HeightFor(*g, 1));
  g->FSrcO = true;
  g->SetSource(&dat_);
  g->ApplyDataProps();
  // The settings' snapshot, taken as the window loads: no width yet.
  TPropStream s;
  std::vector<std::uint8_t> snap;
  s.BegFix();
  FixSettingsIn(TColumn::Table(), c, s);
  s.EndFix(snap);
  auto changes = [&] {
    g->SaveColWidths();
    TSettsOut out;
    s.BegCmp(snap);
    c.TransSetts(s, out, "NAME");
    s.EndCmp();
    return out.SettsTextSoFar();
  };
  Paint(*g);
  ASSERT_GT(c.FWidth, 0) << "fitted at the first painting";
  EXPECT_EQ(changes(), "");
  g->AutoWidth(0, HeadFrameUbn(dat_), true);  // the menu's fit
  EXPECT_EQ(changes(), "");
  g->SetColWidths(0, c.FWidth + 30);  // the user's drag
  EXPECT_EQ(changes(), "+ NAME<TColumn>;\r\n  Name=\"NAME\";\r\n  Width=" + std::to_string(c.FWidth) +
                           ";\r\n  \\;\r\n");
}

}  // namespace
