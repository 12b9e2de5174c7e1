// The buyers window over turvsqld with the demo data: its pages following the
// current buyer, the search filter with its toggle, the flag cells, the card
// commands and the deletion's question, and the prices of a buyer's list.
#include "workstation/viewbuy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

#include "dbclient/wire/protocol.h"
#include "foundation/apsets.h"
#include "foundation/codepages.h"
#include "foundation/dates.h"
#include "foundation/errtext.h"
#include "foundation/msgbox.h"
#include "localdata/expconv.h"
#include "server/hooks.h"
#include "testing/testpng.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/data/wedit.h"
#include "workstation/editcln.h"
#include "workstation/mainform.h"
#include "testing/toolkit/data/lockprobe.h"
#include "testing/workstation/wswintest.h"

namespace {

struct CardCall {
  std::int32_t kyyRec, kyySel;
  bool operator==(const CardCall&) const = default;
};
std::vector<CardCall> gCards;

class BuyerWindowTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    gCards.clear();
    SetBuyerCardOpener([](TWForm&, std::int32_t rec, std::int32_t sel) { gCards.push_back({rec, sel}); });
  }
  void TearDown() override {
    SetBuyerCardOpener(nullptr);
    WsWindowTest::TearDown();
  }
  TVIEWCLN* Open(std::int32_t supplier = 100) {
    auto* w = new TVIEWCLN(main_, supplier);
    EXPECT_TRUE(w->ShowList());
    Application->ProcessMessages();
    Paint(w->CLTSELLIST);
    return w;
  }
  // Shows the page and paints its grids, as a click on its tab does.
  void ShowPage(TVIEWCLN* w, TWTabSheet* page, TWGrid* heads, TWGrid* lines) {
    w->PCCLT->SetActivePage(page);
    Application->ProcessMessages();
    if (heads) Paint(heads);
    if (lines) Paint(lines);
  }
  // Types the three search texts (UTF-8) into their edits and presses Enter in the first.
  void Search(TVIEWCLN* w, const char* kad, const char* inn, const char* name) {
    w->EDSEARCHSLKAD->SetText(W(kad));
    w->EDSEARCHINN->SetText(W(inn));
    w->EDSEARCHULNAM->SetText(W(name));
    char enter = 13;
    w->EDSEARCHSLKAD->KeyPress(enter);
    Paint(w->CLTSELLIST);
  }
  static std::vector<std::string> ShownCaptions(TWGrid* g) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < g->Clq(); ++i) out.push_back(cp1251::Cp1251ToUtf8(g->Slot(i).cld->FCaption));
    return out;
  }
};

const std::vector<std::int32_t> kAllOf100 = {3, 5, 4, 6, 1, 2};  // by name, then delivery code

TEST_F(BuyerWindowTest, TheWindowShowsTheSuppliersBuyersAndThePagesFollowTheCurrentOne) {
  for (auto [supplier, keys] : {std::pair{100, kAllOf100}, std::pair{200, std::vector<std::int32_t>{8, 7}},
                                std::pair{300, std::vector<std::int32_t>{}}}) {
    SCOPED_TRACE(supplier);
    TVIEWCLN* w = Open(supplier);
    EXPECT_EQ(w->Caption(), W("Список [Клиенты] [") + std::to_string(supplier) + "]");
    EXPECT_EQ(Column(w->CLTSELLIST, "KYY"), keys);
    for (std::int32_t sel : Column(w->CLTSELLIST, "PSELID")) EXPECT_EQ(sel, supplier);
    delete w;
  }

  TVIEWCLN* w = Open();
  EXPECT_EQ(ShownCaptions(w->CLTSELLIST),
            (std::vector<std::string>{"Вкл", "БД пос-к~КАД", "БД пос-к~ЮЛ Название", "БД пос-к~ЮЛ ИНН"}));
  EXPECT_FALSE(w->IMGDEL->Visible());
  EXPECT_FALSE(w->IMGUPD->Visible());
  EXPECT_TRUE(w->IMGNEW->Visible());
  GoTo(w->CLTSELLIST, 1);
  Paint(w->CLTSELLIST);
  // The properties page: the buyer as the supplier knows it and as the central list does.
  EXPECT_EQ(w->EDSLKAD->Text(), "K-001");
  EXPECT_EQ(w->EDBUYADR->Text(), W("г. Самара, Аптека №1"));
  EXPECT_EQ(w->EDSLULINN->Text(), "6315100001");

  struct Page {
    TWTabSheet* page;
    TWGrid *heads, *lines;
    std::vector<std::int32_t> keys;  // of the heads for buyer 1
    const char* linesField;          // the lines' link to their head
    std::vector<std::string> shown;
  };
  const Page pages[] = {
      {w->TSPRL, w->CLTSELPRL, w->CLTSELPRLB, {1}, "PHEADPRL",
       {"Б", "Д", "Название", "Отпр.", "Статус", "Мин.~заказ", "Нацен."}},
      {w->TSORD, w->CLTSELORD, w->CLTSELORDB, {37, 31, 25, 19, 13, 7, 1}, "PHEADORD",
       {"БД ЩЮ~КАД", "БД пос-к~КАД", "Ном.Заказа", "Комментарий", "Экспорт", "Общая сумма,~с НДС", "Статус"}},
      {w->TSINV, w->CLTSELINV, w->CLTSELINVB, {25, 19, 13, 7, 1}, nullptr,
       {"Ном.ЭПД", "Дата ЭПД", "Имп.", "Отпр.", "БД ЩЮ~КАД", "Итого~без НДС", "Итого~НДС", "Итого~с НДС",
        "Статус", "Комм."}},
      {w->TSREF, w->CLTSELREF, w->CLTSELREFB, {31}, nullptr,
       {"Ном.Заказа", "Заказ~Отправитель", "Заказ~ЮЛ Название", "Статус", "Комм.", "Имп.", "Отпр.", "БД ЩЮ~КАД",
        "БД ЩЮ~ЮЛ Название", "БД ЩЮ~Адрес"}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.page->Name());
    ShowPage(w, p.page, p.heads, p.lines);
    EXPECT_EQ(ShownCaptions(p.heads), p.shown);
    EXPECT_EQ(Column(p.heads, "KYY"), p.keys);
    for (std::int32_t sel : Column(p.heads, "PSELID")) EXPECT_EQ(sel, 100);
    GoTo(p.heads, p.keys.back());
    Paint(p.lines);
    EXPECT_FALSE(p.lines->GetEmpty()) << "the lines of the last head";
    if (p.linesField) {
      EXPECT_EQ(IntOf(p.lines, p.linesField), p.keys.back());
    }
  }
  // Another buyer: the pages follow it.
  GoTo(w->CLTSELLIST, 2);
  ShowPage(w, w->TSORD, w->CLTSELORD, w->CLTSELORDB);
  EXPECT_EQ(Column(w->CLTSELORD, "KYY"), (std::vector<std::int32_t>{38, 32, 26, 20, 14, 8, 2}));
  delete w;
}

TEST_F(BuyerWindowTest, TheWindowWithEachPageLooksAsDesigned) {
  TVIEWCLN* w = Open();
  EXPECT_EQ(w->ClientWidth(), 1600);
  EXPECT_EQ(w->ClientHeight(), 790);
  EXPECT_EQ(w->FormStyle(), fsMDIChild);
  GoTo(w->CLTSELLIST, 1);
  TWTabSheet* pages[] = {w->TSPROP, w->TSPRL, w->TSORD, w->TSINV, w->TSREF};
  std::vector<std::vector<TColor>> pictures;
  for (TWTabSheet* page : pages) {
    SCOPED_TRACE(page->Name());
    w->PCCLT->SetActivePage(page);
    Application->ProcessMessages();
    const std::string png = dir_ + "/" + page->Name() + ".png";
    ASSERT_TRUE(GrabToPng(w->Handle(), png));
    // The search panel's free corner in the window's colour, the buyers grid's
    // cells, and on the right the free places of the page's heads and lines grids.
    const auto px = testpng::PngPixels(png, {{640, 140}, {300, 215}, {1520, 280}, {1520, 700}});
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 12105904);
    EXPECT_NE(px[1], 12105904) << "buyers grid";
    pictures.push_back({px[2], px[3]});
  }
  // The document pages show their grids where the properties page shows its panel and the page.
  for (std::size_t i = 2; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], pictures[1]) << i;
  EXPECT_EQ(pictures[1][0], pictures[1][1]) << "both grids";
  EXPECT_NE(pictures[0][0], pictures[1][0]);
  EXPECT_NE(pictures[0][1], pictures[1][1]);
  delete w;
}

TEST_F(BuyerWindowTest, NoCaptionOrColumnIsCutOrOutsideItsParentOnAnySupportedScreen) {
  for (const auto& screen : kScreens) {
    SCOPED_TRACE(ScreenName(screen));
    Screen->SetSizeForTest(screen.first, screen.second);
    UseProgramMainWindow();
    TVIEWCLN* w = Open();
    EXPECT_EQ(PlaceFaults(*w), std::vector<std::string>{});
    for (TWTabSheet* page : {w->TSPROP, w->TSPRL, w->TSORD, w->TSINV, w->TSREF}) {
      ShowPage(w, page, nullptr, nullptr);
      EXPECT_EQ(CaptionFaults(w), std::vector<std::string>{}) << page->Name();
      EXPECT_EQ(CaptionsUnderBorder(w, dir_ + "/panel.png"), std::vector<std::string>{}) << page->Name();
      EXPECT_EQ(CutColumnsOf(w), std::vector<std::string>{}) << page->Name();
    }
    delete w;
  }
}

// The window opened at one supported screen and the screen set to another:
// no column cuts a head or a text it showed whole before. From 1366 x 768 to
// 1600 x 1000 every column cut its text («АО "Здоровь», «6315100», «БД по»):
// the widths fitted at the old screen were scaled as design widths.
TEST_F(BuyerWindowTest, NoColumnIsCutAfterTheScreenChangesFromOneSupportedSizeToAnother) {
  for (const auto& from : kScreens)
    for (const auto& to : kScreens) {
      if (from == to) continue;
      SCOPED_TRACE(ScreenName(from) + " to " + ScreenName(to));
      Screen->SetSizeForTest(from.first, from.second);
      UseProgramMainWindow();
      TVIEWCLN* w = Open();
      ASSERT_EQ(CutColumnsOf(w), std::vector<std::string>{});
      Screen->SetSizeForTest(to.first, to.second);
      w->DisplayChanged();
      Paint(w->CLTSELLIST);
      EXPECT_EQ(CutColumnsOf(w), std::vector<std::string>{});
      delete w;
    }
}

// The buyers window maximized at 1600 x 1000, the screen set to 1366 x 768 and
// then 1280 x 800, and the window restored by the window system: it lies
// inside the main window's area, and back at 1600 x 1000 it is where it was.
// Before, it came back at the old screen's size, 206 px past the right of the
// area and 124 px past its bottom.
TEST_F(BuyerWindowTest, TheBuyersWindowRestoredAfterScreenChangesFitsAndComesBack) {
  Screen->SetSizeForTest(1600, 1000);
  UseProgramMainWindow();
  TVIEWCLN* w = Open();
  const std::array<int, 4> was{w->Left(), w->Top(), w->ClientWidth(), w->ClientHeight()};
  w->SetWindowState(wsMaximized);
  Application->ProcessMessages();
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1280, 800}}) {
    Screen->SetSizeForTest(width, height);
    main_->DisplayChanged();  // the main window passes it on
    Application->ProcessMessages();
  }
  w->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  Application->ProcessMessages();
  EXPECT_EQ(w->WindowState(), wsNormal);
  EXPECT_EQ(PlaceFaults(*w), std::vector<std::string>{});
  Screen->SetSizeForTest(1600, 1000);
  main_->DisplayChanged();
  Application->ProcessMessages();
  EXPECT_EQ((std::array<int, 4>{w->Left(), w->Top(), w->ClientWidth(), w->ClientHeight()}), was);
  delete w;
}

// On the smallest screen and the largest the buyers grid's fonts scale with
// the window, and the columns fitted to them lie whole inside the grid.
TEST_F(BuyerWindowTest, TheBuyersColumnsLieInsideTheirGridOnTheSmallestAndTheLargestScreen) {
  for (const auto& screen : {std::pair{800, 600}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(ScreenName(screen));
    Screen->SetSizeForTest(screen.first, screen.second);
    UseProgramMainWindow();
    TVIEWCLN* w = Open();
    TWGrid* g = w->CLTSELLIST;
    Paint(g);  // the first painting fits the columns
    int right = 0;
    for (int i = 0; i < g->Clq(); ++i) right += g->ColWidths(i) + g->GridLineWidth();
    EXPECT_LE(right, g->ClientWidth());
    EXPECT_EQ(CutColumnsOf(w), std::vector<std::string>{});
    delete w;
  }
}

TEST_F(BuyerWindowTest, TheMainWindowsBuyersItemOpensTheWindowForTheSignedInSupplier) {
  SetApplicSetsDir(dir_ + "/");
  std::unique_ptr<TApplicSets> sets(NewApplicSets("Brenmoor"));
  auto* f = new TFormMAIN(nullptr, sets.get(), InstallSettings{});
  Application->SetMainForm(f);
  f->Auth().FSELID = 200;
  InstallBuyerWindow();
  f->MI01->Click();  // "[Клиенты]"
  Application->ProcessMessages();
  ASSERT_EQ(f->MDIChildCount(), 1);
  auto* w = dynamic_cast<TVIEWCLN*>(f->MDIChildren(0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), W("Список [Клиенты] [200]"));
  EXPECT_EQ(Column(w->CLTSELLIST, "KYY"), (std::vector<std::int32_t>{8, 7}));
  Application->SetMainForm(main_);
  // The main window goes with its list windows, which close their cursors
  // before it closes the connection.
  delete f;
  EXPECT_EQ(CurrentConnection, 0);
  conn_ = 0;
  SetListWindowMaker(1, nullptr);
  sets.reset();
  SetApplicSetsDir("");
}

// ---- the search ----------------------------------------------------------------------------

std::vector<std::int32_t> Sorted(std::vector<std::int32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(BuyerWindowTest, TheSearchFiltersByItsTextsLiterallyAndTheSameSearchAgainDropsTheFilter) {
  // Names with a quote and SQL words after it, and with a backslash.
  Query("update LISTCLTSELBas set SLULNAM = ? where Kyy = 6", {TSqlValue::MakeText("ИП O'Hara order by \"x\"")});
  Query("update LISTCLTSELBas set SLULNAM = ? where Kyy = 5", {TSqlValue::MakeText("АО \\ склад where 1")});
  TVIEWCLN* w = Open();
  const std::vector<std::int32_t> all = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(Sorted(Column(w->CLTSELLIST, "KYY")), all);
  struct Case {
    const char *kad, *inn, *name;
    std::vector<std::int32_t> keys;
    bool on;
    const char* typedFirst = nullptr;  // a code typed before kad, as when a character is typed and deleted
  };
  const Case cases[] = {
      {"K-002", "", "", {2, 3}, true},
      {"K-002", "", "", all, false},  // the same texts again: off
      {"K-002", "", "", {2, 3}, true},
      {"K-005", "", "", {5}, true},   // changed: the new filter at once
      {"K-005", "", "", all, false, "K-0051"},
      {"", "", "здоровье", {3}, true},  // Cyrillic in another case
      {"", "100004", "", {4}, true},
      {"K-00", "", "плюс", {1, 2}, true},  // both texts; supplier 200's "Аптека Плюс" stays out
      {"", "", "O'Hara order by \"x", {6}, true},
      {"", "", "\\ склад where", {5}, true},
      {"", "", "%", all, true},  // the user's own wildcard
      {"", "", "", all, false},
      {"", "", "", all, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kad) + "/" + c.inn + "/" + c.name);
    if (c.typedFirst) w->EDSEARCHSLKAD->SetText(c.typedFirst);
    Search(w, c.kad, c.inn, c.name);
    EXPECT_EQ(Sorted(Column(w->CLTSELLIST, "KYY")), c.keys);
    EXPECT_EQ(w->FOnFiltr, c.on);
  }
  // The quote stayed inside its literal: the text the server got.
  const auto texts = Logged("IVANOV cursor: ");
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const std::string& t) {
                           return t.find("A.SLULNAM like '%O\\39Hara order by \"x%'") != std::string::npos;
                         }),
            texts.end());
  delete w;
}

TEST_F(BuyerWindowTest, EnterInASearchEditSearchesAndEnterAndEscAreSwallowed) {
  TVIEWCLN* w = Open();
  for (auto [key, after] : {std::pair{13, 0}, std::pair{27, 0}, std::pair{65, 65}}) {
    std::int32_t k = key;
    w->SearchKeyDown(k);
    EXPECT_EQ(k, after) << key;
  }
  EXPECT_FALSE(w->FOnFiltr) << "all texts empty";
  w->EDSEARCHINN->SetText("100003");
  char enter = 13, esc = 27;
  w->EDSEARCHINN->KeyPress(enter);
  EXPECT_TRUE(w->FOnFiltr);
  EXPECT_EQ(Column(w->CLTSELLIST, "KYY"), (std::vector<std::int32_t>{3}));
  w->EDSEARCHULNAM->KeyPress(esc);
  Application->ProcessMessages();
  EXPECT_TRUE(w->Visible()) << "Esc does not close the window";
  delete w;
}

// ---- flag cells ------------------------------------------------------------------------------

TEST_F(BuyerWindowTest, FlagCellsShowATickForOneAndACrossOtherwise) {
  TVIEWCLN* w = Open();
  const int bw = w->BMPTICK->Bmp().Width(), bh = w->BMPTICK->Bmp().Height();
  ASSERT_GT(bw, 0);
  // The bitmap's area of the given cells of a grid's picture, one list per cell.
  auto pictures = [&](TWGrid* g, std::vector<std::pair<int, int>> cells) {
    const std::string png = dir_ + "/" + g->Name() + ".png";
    EXPECT_TRUE(GrabToPng(g->Handle(), png));
    std::vector<std::pair<int, int>> points;
    for (auto [col, row] : cells) {
      const TRect r = g->CellRect(col, row);
      for (int x = 0; x < bw; x += 2)
        for (int y = 0; y < bh; y += 2) points.emplace_back(r.Left + x, r.Top + y);
    }
    const auto px = testpng::PngPixels(png, points);
    std::vector<std::vector<TColor>> out;
    const std::size_t n = px.size() / cells.size();
    for (std::size_t i = 0; i < cells.size(); ++i) out.emplace_back(px.begin() + i * n, px.begin() + (i + 1) * n);
    return out;
  };
  // "Вкл" of the buyers 3, 5, 4, 6 (switched off), 1, with the current
  // record on the sixth row: the focused grid draws it highlighted under the image.
  GoTo(w->CLTSELLIST, 2);
  ASSERT_EQ(IntOf(w->CLTSELLIST, "KYY"), 2);
  const auto buyers = pictures(w->CLTSELLIST, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}});
  EXPECT_EQ(buyers[0], buyers[1]);
  EXPECT_EQ(buyers[0], buyers[2]);
  EXPECT_EQ(buyers[0], buyers[4]);
  EXPECT_NE(buyers[0], buyers[3]) << "a cross for the switched-off buyer";
  // Buyer 1's price list is the main one and no demo: "Б" ticked, "Д" crossed.
  GoTo(w->CLTSELLIST, 1);
  ShowPage(w, w->TSPRL, w->CLTSELPRL, w->CLTSELPRLB);
  const auto lists = pictures(w->CLTSELPRL, {{0, 1}, {1, 1}});
  EXPECT_EQ(lists[0], buyers[0]);
  EXPECT_EQ(lists[1], buyers[3]);
  // "Б" holds its tick and, after it, its "1" within its gaps.
  TCanvas& cv = w->CLTSELPRL->Canvas();
  w->CLTSELPRL->FfbgS.CopyToFont(cv.Font);
  EXPECT_GE(w->CLTSELPRL->ColWidths(0), bw + cv.TextWidth("1") + 2 * w->CLTSELPRL->Slot(0).cld->FZazorH);

  // Which fields the painters take: only theirs, in any case, the text moved past the image.
  TBitmap canvas;
  canvas.SetSize(40, 40);
  for (auto [name, client, prices] : {std::tuple{"yON", true, false}, std::tuple{"YFND", true, false},
                                      std::tuple{"yhdfl", true, false}, std::tuple{"yMAIN", false, true},
                                      std::tuple{"ydemo", false, true}, std::tuple{"yDemo", false, true},
                                      std::tuple{"ySEL", false, false}, std::tuple{"yONX", false, false}}) {
    SCOPED_TRACE(name);
    FIPRA f;
    f.tit = name;
    f.ofset = 1;
    const std::uint8_t rec[1] = {2};
    TRect a{0, 0, 40, 20}, b{0, 0, 40, 20};
    w->PaintClientFlags(canvas.Canvas(), a, rec, &f);
    w->PaintPriceListFlags(canvas.Canvas(), b, rec, &f);
    EXPECT_EQ(a.Left, client ? bw : 0);
    EXPECT_EQ(b.Left, prices ? bw : 0);
  }
  // A row lower than the image (800x600) gets it whole and smaller: the text
  // moves past the smaller image.
  FIPRA on;
  on.tit = "yON";
  on.ofset = 1;
  for (const std::uint8_t value : {1, 0}) {
    const std::uint8_t rec[1] = {value};
    TRect low{0, 0, 40, bh / 2};
    w->PaintClientFlags(canvas.Canvas(), low, rec, &on);
    EXPECT_EQ(low.Left, bw / 2) << int(value);
  }
  delete w;
}

// ---- the commands ----------------------------------------------------------------------------

TEST_F(BuyerWindowTest, InsAndSpaceOpenTheCardAndAnEmptyListOnlyTakesIns) {
  TVIEWCLN* w = Open(300);
  ASSERT_TRUE(w->CLTSELLIST->GetEmpty());
  w->RunListCommand(TListCommand::Edit);
  w->RunListCommand(TListCommand::Delete);
  w->RunListCommand(TListCommand::Refresh);
  EXPECT_TRUE(gCards.empty());
  EXPECT_TRUE(boxes_->Boxes().empty());
  w->RunListCommand(TListCommand::New);
  EXPECT_EQ(gCards, (std::vector<CardCall>{{0, 300}}));
  delete w;

  gCards.clear();
  w = Open(100);
  GoTo(w->CLTSELLIST, 5);
  w->RunListCommand(TListCommand::Edit);
  w->CLTSELLIST->DoKeyCommand(1305);  // Ins in the grid
  w->CLTSELLIST->DoKeyCommand(32);    // Space
  EXPECT_EQ(gCards, (std::vector<CardCall>{{5, 100}, {0, 100}, {5, 100}}));
  EXPECT_TRUE(boxes_->Boxes().empty());
  delete w;
}

// The shown buyer card, if any.
TEDITCLN* ShownCard() {
  for (TWForm* f = TWForm::FirstWindow(); f; f = f->NextWindow())
    if (auto* c = dynamic_cast<TEDITCLN*>(f); c && c->Visible()) return c;
  return nullptr;
}

// The card opened from the buyers grid by Space (buyer 5, whose own code is
// "UL-5") and by Ins (a new buyer) takes the keys in the first control of its
// tab order, the buyer's own code, its text selected: a letter typed at once
// replaces it. Closed with «Нет», nothing is saved.
TEST_F(BuyerWindowTest, TheCardOpenedByKeysTakesALetterTypedAtOnceInItsFirstField) {
  SetBuyerCardOpener(nullptr);  // the program's own card
  TVIEWCLN* w = Open();
  const struct {
    std::uint16_t vk;
    const char* typed;
  } cases[] = {{VK_SPACE, "q"}, {VK_INSERT, "q"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vk);
    GoTo(w->CLTSELLIST, 5);
    ASSERT_TRUE(w->CLTSELLIST->SetFocus());
    Application->ProcessMessages();
    std::string typed = "no card";
    TTimer tick(nullptr);
    tick.SetInterval(1);
    tick.OnTimer = [&](TTimer*) {
      TEDITCLN* card = ShownCard();
      if (!card) return;
      tick.SetEnabled(false);
      Application->ProcessMessages();  // the card's own focus request after its show
      EXPECT_TRUE(SimulateKey(0, 'Q'));
      typed = card->EDSLULCOD->Text();
      boxes_->Script({IDNO});
      card->Close();
    };
    ASSERT_TRUE(SimulateKey(0, c.vk));
    EXPECT_EQ(typed, c.typed);
  }
  EXPECT_EQ(Query("select SLULCOD from LISTCLTSELBas where Kyy=5")[0][0].s, "UL-5");
  delete w;
}

TEST_F(BuyerWindowTest, DelAsksWithTheBuyersCodeAndNameAndDeletesOnlyOnYes) {
  TVIEWCLN* w = Open();
  GoTo(w->CLTSELLIST, 4);
  boxes_->Script({IDNO, IDYES});
  w->RunListCommand(TListCommand::Delete);
  auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, W("Вы действительно хотите удалить запись [K-004][ИП Смирнова А.В.]?"));
  EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONINFORMATION);
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where Kyy = 4"), 1);
  EXPECT_EQ(Sorted(Column(w->CLTSELLIST, "KYY")), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));

  GoTo(w->CLTSELLIST, 4);
  w->CLTSELLIST->DoKeyCommand(1306);  // Del in the grid
  EXPECT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where Kyy = 4"), 0);
  EXPECT_EQ(Sorted(Column(w->CLTSELLIST, "KYY")), (std::vector<std::int32_t>{1, 2, 3, 5, 6}));

  // A buyer with a price list: the assignment goes with it, the others stay.
  GoTo(w->CLTSELLIST, 1);
  boxes_->Script({IDYES});
  w->RunListCommand(TListCommand::Delete);
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where Kyy = 1"), 0);
  EXPECT_EQ(Int("select count(*) from LISTCLTPRLBas where pCLTSEL = 1"), 0);
  EXPECT_EQ(Int("select count(*) from LISTCLTPRLBas"), 3);
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas"), 6) << "supplier 200's buyers untouched";
  delete w;
}

// The question comes before the delete's transaction and the error after it, so
// that a user who takes his time keeps no other supplier's write waiting; a
// commit that the server answers with 10060 (it rolled back a transaction idle
// past its bound) is shown with that code and its text.
TEST_F(BuyerWindowTest, DelShowsNoBoxInsideItsTransaction) {
  auto probe = std::make_shared<LockProbeBoxes>(opt_.dataFile);
  boxes_ = probe;
  SetMesBoxProvider(boxes_);
  TVIEWCLN* w = Open();
  GoTo(w->CLTSELLIST, 4);
  srv_.Hooks().Arm(TFault::Refuse(rcmCommitTransaction, 10060));
  boxes_->Script({IDYES});
  w->RunListCommand(TListCommand::Delete);
  const auto boxes = probe->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, W("Ошибка [1010060]: ") + ErrorText(1010060));
  EXPECT_EQ(probe->Free(), (std::vector<bool>{true, true}));
  delete w;
}

// ---- prices ----------------------------------------------------------------------------------

TEST(BuyerPrices, TheListsPriceColumnWithTheMarkupBoundedByMinAndMax) {
  InitWindowTypes();
  const FISA* x = WindowType("sCLTSELPRLBLIST");
  ASSERT_NE(x, nullptr);
  std::vector<char> rec(x->siz);
  auto set = [&](std::string_view name, double v) {
    for (const FIPRA& f : x->paf)
      if (strcasecmp(f.tit.c_str(), std::string(name).c_str()) == 0) std::memcpy(&rec[f.ofset - 1u], &v, 8);
  };
  struct Case {
    std::uint8_t type;
    std::int32_t sernum;
    double nac, prc, column, min, max;  // column: the price in the list's column PRC<sernum>
    const char* field;
    const char* text;  // null: the grid's own text
  };
  const Case cases[] = {
      {0, 0, 10, 100, 0, 0, 0, "PRCOUT", "    110.00"},  // no upper bound with max 0
      {0, 0, 10, 100, 0, 0, 105, "PRCOUT", "    105.00"},
      {0, 0, 10, 100, 0, 0, 120, "prcout", "    110.00"},
      {0, 0, 10, 100, 0, 115, 0, "PRCOUT", "    115.00"},
      {0, 0, 10, 100, 0, 0, 0, "PRC", "    100.00"},
      {1, 3, 10, 100, 50, 0, 0, "PRC", "     50.00"},
      {1, 3, 10, 100, 50, 0, 0, "PRCOUT", "     55.00"},
      {0, 0, 0, 123456789.5, 0, 0, 0, "PRC", "123456789.50"},  // wider than 10: not cut
      {1, 0, 10, 100, 50, 0, 0, "PRC", nullptr},
      {1, 199, 10, 100, 70, 0, 0, "PRC", "     70.00"},  // the last price column
      {1, 200, 10, 100, 50, 0, 0, "PRCOUT", nullptr},
      {0, 0, 10, 100, 0, 0, 0, "NAME", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.prc) + " " + std::to_string(c.sernum));
    _sCLTSELPRLLIST prl{};
    prl.nTYPPRL = c.type;
    prl.SERNUM = c.sernum;
    prl.NAC = c.nac;
    set("PRC", c.prc);
    set("PRC" + std::to_string(c.sernum), c.column);  // the price list's column, where the lines have it
    set("PRCMIN", c.min);
    set("PRCMAX", c.max);
    std::string text = "own";
    EXPECT_EQ(PriceCellText(x, rec.data(), c.field, prl, text), c.text != nullptr);
    EXPECT_EQ(text, c.text ? c.text : "own");
  }
  DoneWindowTypes();
}

// A price's cells and the exported list hold one text: an exact half goes
// away from zero (0.125 is exact in binary), a value that only looks like a
// half keeps its own digits (2.675 is 2.67499999...).
TEST(BuyerPrices, ThePriceCellsShowTheExportsText) {
  InitWindowTypes();
  const FISA* x = WindowType("sCLTSELPRLBLIST");
  ASSERT_NE(x, nullptr);
  const struct {
    double price;
    const char* text;
  } cases[] = {{10.125, "     10.13"}, {0.125, "      0.13"}, {0.625, "      0.63"},
               {2.675, "      2.67"}, {1.005, "      1.00"}, {1e15 + 0.125, "1000000000000000.13"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    std::vector<char> rec(x->siz);
    for (const FIPRA& f : x->paf)
      if (strcasecmp(f.tit.c_str(), "PRC") == 0) std::memcpy(&rec[f.ofset - 1u], &c.price, 8);
    char exported[kNumberChars];
    const std::string_view out(exported, NumberChars(reinterpret_cast<const std::uint8_t*>(&c.price), fbtDoub, 2, '.',
                                                     exported));
    for (const char* field : {"PRC", "PRCOUT"}) {
      std::string text;
      EXPECT_TRUE(PriceCellText(x, rec.data(), field, _sCLTSELPRLLIST{}, text));
      EXPECT_EQ(text, c.text) << field;
      EXPECT_EQ(text.substr(text.find_first_not_of(' ')), out) << field;
    }
  }
  DoneWindowTypes();
}

TEST_F(BuyerWindowTest, ThePriceLinesArePricedByTheCurrentAssignedList) {
  TVIEWCLN* w = Open();
  // Buyer 2's list has a type and prices from its third column with a 5 % markup.
  GoTo(w->CLTSELLIST, 2);
  ShowPage(w, w->TSPRL, w->CLTSELPRL, w->CLTSELPRLB);
  ASSERT_FALSE(w->CLTSELPRLB->GetEmpty());
  const std::int32_t sernum = w->FsCLTSELPRLLIST.SERNUM;  // copies: the record is packed
  const double nac = w->FsCLTSELPRLLIST.NAC;
  EXPECT_EQ(sernum, 3);
  EXPECT_EQ(nac, 5);
  TWGrid* g = w->CLTSELPRLB;
  auto cell = [&](const char* field) {
    TColumn* col = g->GColumnName(field);
    return g->CellText(g->GetcoRecord(), *col, "", col->FFipa);
  };
  double prc3 = 0;
  std::memcpy(&prc3, static_cast<const char*>(g->GetcoRecord()) + FieldOf(g, "PRC3")->ofset - 1, 8);
  EXPECT_EQ(cell("PRC"), PriceText(prc3));
  EXPECT_NE(cell("PRCOUT"), cell("PRC"));
  // The expiry date, declared before the cursor came, with its year.
  BZDATEL ubf{};
  std::memcpy(&ubf, static_cast<const char*>(g->GetcoRecord()) + FieldOf(g, "UBF")->ofset - 1, sizeof ubf);
  EXPECT_EQ(cell("UBF"), DatelToStr(ubf, 8, 0));
  EXPECT_EQ(cell("UBF").size(), 8u);
  // The list's own numbers with their 2 decimals.
  TWGrid* lists = w->CLTSELPRL;
  for (auto [field, text] : {std::pair{"ORDMINSUM", "2000.00"}, std::pair{"NAC", "5.00"}}) {
    TColumn* col = lists->GColumnName(field);
    EXPECT_EQ(lists->CellText(lists->GetcoRecord(), *col, "", col->FFipa), text) << field;
  }
  // A buyer without a list: no price list, no lines, the copy cleared.
  GoTo(w->CLTSELLIST, 4);
  Paint(w->CLTSELPRL);
  Paint(w->CLTSELPRLB);
  EXPECT_TRUE(w->CLTSELPRL->GetEmpty());
  const std::int32_t cleared = w->FsCLTSELPRLLIST.SERNUM;
  EXPECT_EQ(cleared, 0);
  // Its empty lines, clicked and typed in, show none of the last list's lines.
  TWGrid* lines = w->CLTSELPRLB;
  ASSERT_TRUE(lines->GetEmpty());
  lines->SetFocus();
  for (const std::int32_t code : {1000004, 1282, 1281, 1248}) {
    SCOPED_TRACE(code);
    if (code == 1000004) {
      char typed = W("Ц")[0];
      lines->KeyPress(typed);
    } else {
      lines->DoKeyCommand(code);
    }
    Paint(lines);
    EXPECT_TRUE(lines->GetEmpty());
    EXPECT_EQ(lines->GetcoRecord(), nullptr);
  }
  delete w;
}

}  // namespace
