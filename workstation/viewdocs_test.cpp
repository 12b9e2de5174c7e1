// The document windows over turvsqld with the demo data: the picture, the
// supplier's own documents only, the lines following the heads, the action's
// command row and status, its failure box and the refusals' lack of one.
#include "workstation/viewdocs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "foundation/errtext.h"
#include "testing/testpng.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/wbitmap.h"
#include "testing/workstation/wswintest.h"

namespace {

class DocWindowTest : public WsWindowTest {
 protected:
  // Kind 2 price lists, 3 orders, 4 invoices, 5 refusals, as the main window opens them.
  TViewDocs* Open(int kind, std::int32_t supplier = 100) {
    TViewDocs* w = kind == 2   ? static_cast<TViewDocs*>(new TVIEWPRL(main_, supplier))
                   : kind == 3 ? static_cast<TViewDocs*>(new TVIEWORD(main_, supplier))
                   : kind == 4 ? static_cast<TViewDocs*>(new TVIEWINV(main_, supplier))
                               : static_cast<TViewDocs*>(new TVIEWREF(main_, supplier));
    EXPECT_TRUE(w->ShowList());
    Application->ProcessMessages();
    Paint(w->Heads);
    if (w->Lines) Paint(w->Lines);
    return w;
  }
  std::int64_t Commands() { return Int("select count(*) from DKLSRCMDd"); }
};

TEST_F(DocWindowTest, EachWindowShowsItsSuppliersDocumentsOfItsKindNewestFirst) {
  struct Case {
    int kind;
    std::int32_t supplier;
    const char* caption;
    std::vector<std::int32_t> keys;
  };
  auto range = [](int from, int to) {
    std::vector<std::int32_t> v;
    for (int k = to; k >= from; --k) v.push_back(k);
    return v;
  };
  const Case cases[] = {
      {3, 100,
       "Список [Заявки] [100]", range(1, 40)},
      {3, 200,
       "Список [Заявки] [200]", range(41, 43)},
      {4, 100,
       "Список [Накладные] [100]", range(1, 25)},
      {5, 100,
       "Список [Отказы/Извещения] [100]", range(26, 35)},
      {4, 200,
       "Список [Накладные] [200]", range(36, 37)},
      {5, 300,
       "Список [Отказы/Извещения] [300]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TViewDocs* w = Open(c.kind, c.supplier);
    EXPECT_EQ(w->Caption(), W(c.caption));
    EXPECT_EQ(Column(w->Heads, "KYY"), c.keys);
    for (std::int32_t sel : Column(w->Heads, "PSELID")) EXPECT_EQ(sel, c.supplier);
    if (c.keys.empty()) {
      EXPECT_TRUE(w->Lines->GetEmpty()) << "no head, no lines";
    }
    delete w;
  }
}

TEST_F(DocWindowTest, TheLinesFollowTheCurrentHead) {
  TViewDocs* w = Open(3);
  // At construction the lines cursor had the parameter "0"; the first head's
  // lines came with the show.
  const auto params = Logged("IVANOV params: ");
  EXPECT_NE(std::find(params.begin(), params.end(), "0"), params.end());
  for (std::int32_t head : {40, 17, 3}) {
    SCOPED_TRACE(head);
    GoTo(w->Heads, head);
    Paint(w->Heads);
    Paint(w->Lines);
    ASSERT_EQ(IntOf(w->Heads, "KYY"), head);
    EXPECT_EQ(Logged("IVANOV params: ").back(), std::to_string(head));
    const auto heads = Column(w->Lines, "PHEADORD");
    EXPECT_EQ(heads, std::vector<std::int32_t>(static_cast<std::size_t>(3 + head % 10), head));
  }
  delete w;
  // Invoices: the lines of the current invoice, their own field list.
  w = Open(4);
  GoTo(w->Heads, 7);
  Paint(w->Lines);
  EXPECT_EQ(Column(w->Lines, "KYY").size(), static_cast<std::size_t>(2 + 7 % 5));
  EXPECT_EQ(Logged("IVANOV params: ").back(), "7");
  delete w;
}

TEST_F(DocWindowTest, TheActionWritesOneCommandRowAndTheRefreshShowsTheNewStatus) {
  struct Case {
    int kind;
    std::int32_t key;
    const char* row;
    const char* status;  // the field and its new caption
    const char* field;
  };
  const Case cases[] = {
      {3, 17, "DUSKOCMD/RESENDORD2/ORDKEY=17;", "Повторная выгрузка", "STSORD"},
      {4, 10, "Qoz/GETINV2/INVKEY=10;", "Повторная обработка", "STSEPD"},
  };
  std::size_t rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TViewDocs* w = Open(c.kind);
    GoTo(w->Heads, c.key);
    Paint(w->Heads);
    ASSERT_NE(StrOf(w->Heads, c.field), Dos(c.status));
    w->ActionEvent();  // the click of the action image
    Paint(w->Heads);
    auto all = Query("select SRV, TAG, PARAM from DKLSRCMDd order by KYY");
    ASSERT_EQ(all.size(), ++rows);
    EXPECT_EQ(all.back()[0].s + "/" + all.back()[1].s + "/" + all.back()[2].s, c.row);
    EXPECT_EQ(IntOf(w->Heads, "KYY"), c.key) << "the refresh keeps the current head";
    EXPECT_EQ(StrOf(w->Heads, c.field), Dos(c.status));
    EXPECT_TRUE(boxes_->Boxes().empty());
    delete w;
  }
}

TEST_F(DocWindowTest, AFailedActionShowsTheCodeAndTheRefusalsWindowHasNoAction) {
  TViewDocs* w = Open(3);
  CurrentConnection = 0;
  w->ActionEvent();
  CurrentConnection = conn_;
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, W("Ошибка [9999994]: ") + ErrorText(9999994));
  EXPECT_EQ(boxes[0].caption, "CLTSELORD(Event100)");
  EXPECT_EQ(Commands(), 0);
  delete w;

  w = Open(5);
  EXPECT_EQ(w->Action, nullptr);
  w->Heads->FocusEvent(kEvDocAction);
  EXPECT_EQ(Commands(), 0);
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  delete w;
}

TEST_F(DocWindowTest, TheWindowsLookAsDesigned) {
  struct Case {
    int kind;
    TColor color;
    std::vector<std::string> heads;  // the shown columns' captions, in order
  };
  const Case cases[] = {
      {3, 12105904, {"Ном.Заказа", "Экспорт", "Статус", "БД ЩЮ~КАД", "БД ЩЮ~ЮЛ Название", "БД пос-к~КАД",
                     "БД пос-к~ЮЛ Название", "Комментарий", "Общая сумма,~с НДС"}},
      {4, 12632256, {"Ном.Заказа", "Ном.ЭПД", "Дата ЭПД", "БД ЩЮ~КАД", "БД ЩЮ~ЮЛ Название", "БД пос-к~КАД",
                     "Статус", "БД пос-к~ЮЛ Название", "Комм.", "Итого~без НДС", "Итого~НДС", "Итого~с НДС",
                     "Имп.", "Отпр."}},
      {5, 12632256, {"Ном.Заказа", "Заказ~Отправитель", "Заказ~ЮЛ Название", "Статус", "Комм.", "Имп.", "Отпр.",
                     "БД ЩЮ~КАД", "БД ЩЮ~ЮЛ Название", "БД ЩЮ~Адрес", "БД пос-к~КАД", "БД пос-к~ЮЛ Название"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TViewDocs* w = Open(c.kind);
    std::vector<std::string> shown;
    for (std::int32_t i = 0; i < w->Heads->Clq(); ++i)
      shown.push_back(cp1251::Cp1251ToUtf8(w->Heads->Slot(i).cld->FCaption));
    EXPECT_EQ(shown, c.heads);
    EXPECT_EQ(w->ClientWidth(), 1600);
    EXPECT_EQ(w->ClientHeight(), 790);
    EXPECT_EQ(w->FormStyle(), fsMDIChild);
    const std::string png = dir_ + "/w" + std::to_string(c.kind) + ".png";
    ASSERT_TRUE(GrabToPng(w->Handle(), png));
    // The panel's free corner in the window's colour, the heads and the lines
    // grids' cells, the splitter's row under the upper panel.
    const auto px = testpng::PngPixels(png, {{1500, 8}, {800, 200}, {800, 600}, {1595, 785}});
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], c.color);
    EXPECT_NE(px[1], c.color) << "heads grid";
    EXPECT_NE(px[2], c.color) << "lines grid";
    delete w;
  }
}

TEST_F(DocWindowTest, NoCaptionOrColumnIsCutOrOutsideItsParentOnAnySupportedScreen) {
  for (const auto& screen : kScreens) {
    SCOPED_TRACE(ScreenName(screen));
    Screen->SetSizeForTest(screen.first, screen.second);
    UseProgramMainWindow();
    for (int kind : {2, 3, 4, 5}) {
      TViewDocs* w = Open(kind);
      EXPECT_EQ(PlaceFaults(*w), std::vector<std::string>{}) << kind;
      EXPECT_EQ(CaptionFaults(w), std::vector<std::string>{}) << kind;
      EXPECT_EQ(CutColumnsOf(w), std::vector<std::string>{}) << kind;
      delete w;
    }
  }
}

// Each list window opened at one supported screen and the screen set to
// another, either way: no column cuts a head or a text it showed whole.
TEST_F(DocWindowTest, NoColumnIsCutAfterTheScreenChanges) {
  const std::pair<int, int> changes[][2] = {{{1366, 768}, {1600, 1000}}, {{1600, 1000}, {1366, 768}},
                                            {{1280, 800}, {1920, 1080}}, {{1920, 1080}, {1280, 800}}};
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(ScreenName(from) + " to " + ScreenName(to));
    for (int kind : {2, 3, 4, 5}) {
      Screen->SetSizeForTest(from.first, from.second);
      UseProgramMainWindow();
      TViewDocs* w = Open(kind);
      ASSERT_EQ(CutColumnsOf(w), std::vector<std::string>{}) << kind;
      Screen->SetSizeForTest(to.first, to.second);
      w->DisplayChanged();
      for (TWGrid* g : {w->Heads, w->Lines})
        if (g) Paint(g);
      EXPECT_EQ(CutColumnsOf(w), std::vector<std::string>{}) << kind;
      delete w;
    }
  }
}

// The main window and a list window inside it, both left normal or both
// maximized, taken through a change of the screen (the maximized ones then
// restored, the main window first): the main window lies on the screen and
// the list window inside its area, and back on the first screen each is
// where it was. Before, the invoices window opened at 1600 x 1000 ended 6 px
// past the bottom of the main window's area at 1366 x 768 and 1280 x 800,
// and maximized windows came back restored at the old screen's size.
TEST_F(DocWindowTest, ListWindowsFitTheMainWindowAfterTheScreenChangesAndComeBack) {
  const std::pair<int, int> changes[][2] = {{{1600, 1000}, {1366, 768}}, {{1600, 1000}, {1280, 800}},
                                            {{1920, 1080}, {1366, 768}}, {{1366, 768}, {1920, 1080}}};
  auto place = [](const TWForm& f) {
    return std::array<int, 4>{f.Left(), f.Top(), f.ClientWidth(), f.ClientHeight()};
  };
  auto change = [this](std::pair<int, int> screen) {
    Screen->SetSizeForTest(screen.first, screen.second);
    main_->DisplayChanged();  // the main window passes it on to its list windows
    Application->ProcessMessages();
  };
  for (const bool maximized : {false, true})
    for (const auto& [from, to] : changes) {
      SCOPED_TRACE(ScreenName(from) + " to " + ScreenName(to) + (maximized ? " maximized" : ""));
      for (int kind : {2, 3, 4, 5}) {
        Screen->SetSizeForTest(from.first, from.second);
        UseProgramMainWindow();
        TViewDocs* w = Open(kind);
        const std::array<int, 4> mainWas = place(*main_), was = place(*w);
        const std::array<TWForm*, 2> windows{main_, w};
        for (TWForm* f : windows)
          if (maximized) f->SetWindowState(wsMaximized);
        Application->ProcessMessages();
        change(to);
        for (TWForm* f : windows)
          if (maximized) {
            f->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);  // the window system's restore
            Application->ProcessMessages();
          }
        EXPECT_EQ(PlaceFaults(*main_), std::vector<std::string>{}) << kind;
        EXPECT_EQ(PlaceFaults(*w), std::vector<std::string>{}) << kind;
        change(from);
        EXPECT_EQ(place(*main_), mainWas) << kind;
        EXPECT_EQ(place(*w), was) << kind;
        delete w;
      }
    }
}

// ---- the price lists ------------------------------------------------------------------------

TEST_F(DocWindowTest, ThePriceListsShowTheSwitchedOnListsWithTicksAndCrosses) {
  TViewDocs* w = Open(2);
  EXPECT_EQ(w->Caption(), W("Список [Прайс-Лист] [100]"));
  EXPECT_EQ(w->Lines, nullptr);
  EXPECT_EQ(w->ClientWidth(), 1424);
  EXPECT_EQ(Column(w->Heads, "KYY"), (std::vector<std::int32_t>{2, 1})) << "by name; the switched-off one absent";
  for (std::int32_t on : Column(w->Heads, "YON")) EXPECT_EQ(on & 0xFF, 1);
  // The flag cells: a tick or a cross at the cell's top left. Row 1 (list 2)
  // is neither main nor demo, row 2 (list 1) is the main one.
  std::vector<std::string> captions;
  for (std::int32_t i = 0; i < w->Heads->Clq(); ++i)
    captions.push_back(cp1251::Cp1251ToUtf8(w->Heads->Slot(i).cld->FCaption));
  ASSERT_EQ(captions, (std::vector<std::string>{"Вкл", "Б", "Д", "Файл", "Колонка", "Название"}));
  const int bw = w->BMPTICK->Bmp().Width(), bh = w->BMPTICK->Bmp().Height();
  ASSERT_GT(bw, 0);
  // The bitmap's area of a cell, pictured with the current record on the
  // other row: the focused grid draws its current row highlighted under the image.
  const std::string png = dir_ + "/prl.png";
  auto picture = [&](int col, int row) {
    w->Heads->GoEdge(true);
    if (row == 1) w->Heads->DoKeyCommand(1248);  // the arrow down
    Paint(w->Heads);
    EXPECT_TRUE(GrabToPng(w->Heads->Handle(), png));
    const TRect r = w->Heads->CellRect(col, row);
    std::vector<std::pair<int, int>> points;
    for (int x = 0; x < bw; x += 2)
      for (int y = 0; y < bh; y += 2) points.emplace_back(r.Left + x, r.Top + y);
    const auto px = testpng::PngPixels(png, points);
    EXPECT_EQ(px.size(), points.size());
    return px;
  };
  EXPECT_EQ(picture(0, 1), picture(0, 2)) << "both switched on";
  EXPECT_NE(picture(1, 1), picture(1, 2)) << "a cross above a tick";
  EXPECT_EQ(picture(1, 1), picture(2, 1)) << "crosses";
  EXPECT_EQ(picture(0, 1), picture(1, 2)) << "ticks";
  // A flag column with a "1" ("Вкл", "Б") holds its image and, after it, the
  // text within its gaps.
  TCanvas& cv = w->Heads->Canvas();
  w->Heads->FfbgS.CopyToFont(cv.Font);
  for (std::int32_t i = 0; i < 2; ++i) {
    const TColumn& c = *w->Heads->Slot(i).cld;
    EXPECT_GE(w->Heads->ColWidths(i), bw + cv.TextWidth("1") + 2 * c.FZazorH) << cp1251::Cp1251ToUtf8(c.FCaption);
  }
  delete w;
  // Every list of a supplier switched off: an empty list.
  Query("update LISTSETPRLBas set yON = 0 where Kyy = 4");
  w = Open(2, 200);
  EXPECT_TRUE(w->Heads->GetEmpty());
  delete w;
}

TEST(PriceListFlags, OnlyTheThreeFlagFieldsInAnyCase) {
  for (const char* name : {"yON", "YMAIN", "ydemo", "Yon"}) EXPECT_TRUE(IsFlagField(name)) << name;
  for (const char* name : {"yONX", "Kyy", "", "yMAI", "COLNAM"}) EXPECT_FALSE(IsFlagField(name)) << name;
}

}  // namespace
