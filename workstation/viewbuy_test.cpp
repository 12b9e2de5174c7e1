// The buyers window over turvsqld with the demo data: its pages following the
// current buyer, the search filter with its toggle, the flag cells, the card
// commands and the deletion's question, and the prices of a buyer's list.
#include "workstation/viewbuy.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/codepages.h"
#include "foundation/msgbox.h"
#include "toolkit/core/testpng.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wpage.h"
#include "toolkit/data/wedit.h"
#include "workstation/actimage.h"
#include "workstation/wswintest.h"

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
  EXPECT_FALSE(ActionVisible(w->IMGDEL));
  EXPECT_FALSE(ActionVisible(w->IMGUPD));
  EXPECT_TRUE(ActionVisible(w->IMGNEW));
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

}  // namespace
