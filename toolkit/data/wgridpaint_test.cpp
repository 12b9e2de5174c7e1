// The grid's cell texts and its painting, checked at pixels of a grab.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "localdata/expconv.h"
#include "localdata/valtext.h"
#include "platform/vcl/stdctrls.h"
#include "testing/testpng.h"
#include "testing/toolkit/data/gridtest.h"
#include "toolkit/data/wedit.h"

namespace {

TEST_F(GridTest, CellTextsByBaseType) {
  TWGrid* g = TWGrid::CreateX("GrdText", form_, form_, "", "");
  TColumn& col = *g->AddColumn();
  std::uint8_t rec[64] = {};
  static const std::string_view names[] = {"ONE", "TWO", "THREE"};
  static const std::string c0 = "Нет"_w, c1 = "Да"_w, c2 = "Может"_w;
  static const std::string_view capsW[] = {c0, c1, c2};
  const HENUM e{nullptr, 3, names, capsW, "TYN", ""};
  struct Case {
    FINBAT type;
    LOGBAT logf;
    std::uint16_t len;
    std::vector<std::uint8_t> bytes;
    int letters, decimals;
    const HENUM* en;
    std::string want;
  } cases[] = {
      {fbtNone, lbtBITSET, 1, {0b101}, 0, 0, &e, "101"},
      {fbtNone, lbtBITSET, 1, {0b101}, 0, 0, nullptr, "bitset ..."},
      {fbtNone, lbtNONE, 1, {1}, 0, 0, nullptr, "7:2"},
      {fbtChar, lbtNONE, 4, {'a', 'b', 0, 'c'}, 0, 0, nullptr, "ab"},
      {fbtByte, lbtCLASS, 1, {1}, 0, 0, &e, "\x84\xA0"},  // the caption in 866
      {fbtByte, lbtCLASS, 1, {7}, 0, 0, &e, "class-item #7"},
      {fbtLint, lbtNONE, 4, {42, 0, 0, 0}, 6, 0, nullptr, "42"},  // right-aligned: no leading blanks
      {fbtStrn, lbtNONE, 4, {200, 'x', 'y', 'z', 'w'}, 0, 0, nullptr, "xyz"},  // length byte clamped
      {fbtBool, lbtNONE, 1, {0}, 0, 0, nullptr, ""},
      {fbtBool, lbtNONE, 1, {0}, 0, 1, nullptr, "0"},
      {fbtBool, lbtNONE, 1, {5}, 0, 0, nullptr, "1"},
      {fbtDaTi, lbtNONE, 4, {0, 0, 0, 0}, 0, 0, nullptr, ""},
      {fbtMemo, lbtNONE, 4, {1, 2, 3, 4}, 0, 0, nullptr, "7:2"},
  };
  for (const Case& k : cases) {
    std::memset(rec, 0, sizeof rec);
    std::memcpy(rec + 2, k.bytes.data(), k.bytes.size());
    FIPRA f = GoodsField("F", 3, k.len, k.type, 1);
    f.logf = k.logf;
    col.FFipa = &f;
    col.FHEnum = k.en;
    col.Flda = k.letters;
    col.Fldc = k.decimals;
    EXPECT_EQ(g->CellText(rec, col, "7:2", &f), k.want) << int(k.type);
  }
  col.FFipa = nullptr;
  EXPECT_EQ(g->CellText(rec, col, "7:2", nullptr), "f=NIL ?!");
}

// A real shows one text in the grid's cell, a number edit, the view's text
// and the exports, at the edges of rounding: a value that rounds to zero has
// no sign, whichever side of zero it lies; an exact half and a double just
// beside one go their own ways; texts of more than 18 significant digits end
// in zeros.
TEST_F(GridTest, ARealShowsOneTextInTheCellTheEditTheViewAndTheExport) {
  TWGrid* g = TWGrid::CreateX("GrdReal", form_, form_, "", "");
  TColumn& col = *g->AddColumn();
  TWEdit* edit = TWEdit::CreateX("EdReal", form_, form_, "", "");
  const struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {-0.001, 2, "0.00"},
      {0.001, 2, "0.00"},
      {-0.0, 2, "0.00"},
      {-0.0, 0, "0"},
      {-0.0049999, 2, "0.00"},
      {-0.005, 2, "-0.01"},  // a little beyond the half as a double
      {0.005, 2, "0.01"},
      {-0.125, 2, "-0.13"},  // an exact half
      {std::nextafter(-0.125, 0.0), 2, "-0.12"},
      {-0.4, 0, "0"},
      {-0.5, 0, "-1"},
      {-1e-300, 0, "0"},
      {-4.9e-324, 4, "0.0000"},
      {-1e-20, 17, "0.00000000000000000"},
      {-1e-17, 17, "-0.00000000000000001"},
      {1e15 + 0.125, 2, "1000000000000000.13"},
      {-std::ldexp(1.0, 70), 2, "-1180591620717411300000.00"},  // 1180591620717411303424 exactly
      {-123456789012345678901.0, 0, "-123456789012345684000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " at " << c.decimals);
    const auto trimmed = [](std::string s) { return s.erase(0, s.find_first_not_of(' ')); };
    std::uint8_t rec[8];
    std::memcpy(rec, &c.v, 8);
    FIPRA f = GoodsField("F", 1, 8, fbtDoub, 1);
    col.FFipa = &f;
    col.Flda = 30;
    col.Fldc = c.decimals;
    EXPECT_EQ(trimmed(g->CellText(rec, col, "", &f)), c.text) << "the grid's cell";
    double v = c.v, key = 0;
    edit->SetLetters(30);
    edit->SetDecimals(c.decimals);
    edit->SetDataPointer(fbtDoub, 0, &v, &key);
    edit->RegenSelf();
    EXPECT_EQ(trimmed(edit->Text()), c.text) << "the number edit";
    ShortStr view;
    TextOfTyp('y', 30, static_cast<std::uint8_t>(c.decimals), view, &c.v);
    EXPECT_EQ(trimmed(view.str()), c.text) << "the view's text";
    char exported[kNumberChars];
    EXPECT_EQ(std::string(exported, NumberChars(rec, fbtDoub, c.decimals, '.', exported)), c.text) << "the export";
  }
  col.FFipa = nullptr;
}

TEST_F(GridTest, TextHooksAndMarksChangeOnlyTheirCell) {
  Table(5);
  TWGrid* g = Grid(4);
  TColumn& name = *g->Slot(1).cld;
  g->FTextCell = [](TWGrid&, const void* rec, const FIPRA*, std::string& text) {
    if (IdOf(rec) == 2) throw std::runtime_error("bad");
    text += "!";
  };
  EXPECT_EQ(g->CellText(DataFrameUbn(dat_, 1), name, "", name.FFipa), "g1!");
  EXPECT_EQ(g->CellText(DataFrameUbn(dat_, 2), name, "", name.FFipa), "exception in FTextCell [NAME]");
  EXPECT_EQ(g->CellText(DataFrameUbn(dat_, 3), name, "", name.FFipa), "g3!");
  g->FTextCell = nullptr;
  // Upper case over 866 Cyrillic: "ан" (866) is found in "бАНк".
  name.SetLikeHighlightTags("<C=RED>like</C>");
  g->FLikeColumn = &name;
  g->FLikeText = ShortStr("\xA0\xAD");
  EXPECT_EQ(g->MarkLikeText("\xA1\x80\x8D\xAA"), "\xA1<C=RED>\x80\x8D</C>\xAA");
  EXPECT_EQ(g->MarkLikeText("xyz"), "xyz");
  g->FOrdColumn = &name;
  g->Fserif = ShortStr("G1");
  EXPECT_EQ(g->MarkSearchText("g12"), "<C=RED>g1</C>2");
  EXPECT_EQ(g->MarkSearchText("xg1"), "xg1");
}

class GridPaint : public GridTest {
 protected:
  // Colours of the grid's pixels at the points.
  std::vector<TColor> At(TWGrid& g, const std::vector<std::pair<int, int>>& points) {
    const std::string png = P("grid.png");
    EXPECT_TRUE(GrabToPng(g.Handle(), png));
    return testpng::PngPixels(png, points);
  }
  TWGrid* Shown(std::int32_t rows) {
    Table(10);
    TWGrid* g = Grid(rows);
    for (TBFont* f : {&g->FftlS, &g->FfbgS, &g->FfslS}) f->SetQuality(fqNonAntialiased);
    for (std::int32_t i = 0; i < g->Clq(); ++i) g->SetColWidths(i, 80);
    form_->Show();
    return g;
  }
  // A point inside a cell, clear of its text.
  static std::pair<int, int> Blank(TWGrid& g, int c, int r) {
    const TRect rc = g.CellRect(c, r);
    return {rc.Right - 3, rc.Bottom - 2};
  }
};

TEST_F(GridPaint, CurrentRowShowsFocusAndItsAbsence) {
  TWGrid* g = Shown(4);
  g->FCurr = 2;
  g->FCurrCol = 1;
  Application->ProcessMessages();  // the window's own focus request at its show
  ASSERT_TRUE(g->SetFocus());
  Application->ProcessMessages();
  ASSERT_TRUE(g->Focused());
  std::vector<TColor> px = At(*g, {Blank(*g, 0, 2), Blank(*g, 1, 2), Blank(*g, 0, 3)});
  ASSERT_EQ(px.size(), 3u);
  EXPECT_EQ(px[0], 8421504u);                      // the current row
  EXPECT_EQ(px[1], ScaleColor(8421504, -20));      // its focused cell, darkened
  EXPECT_EQ(px[1], static_cast<TColor>(0x666666));  // 102, 102, 102
  EXPECT_EQ(px[2], 16777215u);                     // an ordinary row
  // Another control active: ordinary colours, the inactive gradient and a dotted frame.
  auto* edit = new TEdit(form_);
  edit->SetParent(form_);
  edit->SetBounds(450, 30, 80, 20);
  g->FTopBgrColorCursNac = 0x00FF00;
  g->FBotBgrColorCursNac = 0x0000FF;
  ASSERT_TRUE(edit->SetFocus());
  const TRect rc = g->CellRect(0, 2);
  px = At(*g, {{rc.Left + 40, rc.Top}, {rc.Left + 40, rc.Top + 1}, {rc.Left + 41, rc.Top + 1}, Blank(*g, 0, 3)});
  ASSERT_EQ(px.size(), 4u);
  EXPECT_EQ(px[0], 0x00FF00u);  // the gradient's first line
  EXPECT_EQ(px[1] == 0 || px[2] == 0, true);  // the dotted line 1 pixel inside
  EXPECT_NE(px[1], px[2]);
  EXPECT_EQ(px[3], 16777215u);
}

TEST_F(GridPaint, HeadShowsGradientArrowsAndLines) {
  TWGrid* g = Shown(4);
  g->FftlS.FTopBgrColor = 0x0000FF;
  g->FftlS.FBotBgrColor = 0xFF0000;
  g->Slot(0).cld->FSort = cosASC;
  g->Slot(1).cld->FSort = cosDESC;
  g->Slot(2).cld->FCaption = "Цена~за штуку"_w;
  g->RestCols();
  g->LayoutRows();
  ASSERT_EQ(g->FRowsInHead, 2);
  g->Invalidate();
  const TRect h0 = g->CellRect(0, 0), h1 = g->CellRect(1, 0);
  const int mid = (h0.Top + h0.Bottom) / 2;
  // The first and last lines carry the head's edges: the gradient shows inside them.
  std::vector<TColor> px = At(*g, {{h0.Right - 5, h0.Top + 1},
                                   {h0.Right - 5, h0.Bottom - 2},
                                   {h0.Left + 8, mid},
                                   {h1.Left + 8, mid},
                                   {h0.Left + 8, h0.Bottom - 5},  // ascending: the point at the bottom
                                   {h1.Left + 8, h1.Top + 4}});   // descending: at the top
  ASSERT_EQ(px.size(), 6u);
  auto red = [](TColor c) { return c & 0xFF; };
  auto blue = [](TColor c) { return (c >> 16) & 0xFF; };
  EXPECT_GT(red(px[0]), 230u);
  EXPECT_LT(blue(px[0]), 25u);
  EXPECT_GT(blue(px[1]), 200u);
  EXPECT_LT(red(px[1]), 55u);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(px[i], 0u) << i;  // the arrows in the head font's colour
  EXPECT_EQ(g->RowHeights(0), 2 * g->FftlS.FStrHeight);
}

TEST_F(GridPaint, DisabledGridGreysItsTexts) {
  TWGrid* g = Shown(4);
  g->SetEnabledW(false);
  g->Invalidate();
  const TRect head = g->CellRect(0, 0), cell = g->CellRect(1, 2);
  std::vector<std::pair<int, int>> pts;
  for (int y = head.Top; y < head.Bottom; ++y)
    for (int x = head.Left; x < head.Right; ++x) pts.push_back({x, y});
  const std::size_t headCount = pts.size();
  for (int y = cell.Top; y < cell.Bottom; ++y)
    for (int x = cell.Left; x < cell.Right; ++x) pts.push_back({x, y});
  const std::vector<TColor> px = At(*g, pts);
  ASSERT_EQ(px.size(), pts.size());
  const TColor grey = ColorToRGB(clGrayText), inactive = ColorToRGB(clInactiveBorder);
  int greyHead = 0, inactiveCell = 0, black = 0;
  for (std::size_t i = 0; i < px.size(); ++i) {
    if (i < headCount) {
      greyHead += px[i] == grey;
      black += px[i] == 0;
    } else {
      inactiveCell += px[i] == inactive;
    }
  }
  EXPECT_GT(greyHead, 5);
  EXPECT_GT(inactiveCell, 5);
  EXPECT_EQ(black, 0);
}

}  // namespace

namespace {

TEST_F(GridTest, FontMessageRefreshesSlotsAndRows) {
  Table(10);
  TWGrid* g = Grid(4);
  const int rowH = g->RowHeights(1), rows = g->RowCount();
  g->FfbgS.SetSize(20);
  g->Perform(WM_WGRIDFONT, 2, 0);
  for (std::int32_t i = 0; i < g->Clq(); ++i) EXPECT_EQ(g->Slot(i).fbg.Size, 20);
  EXPECT_TRUE(g->FfbgS.FNotDefault);
  EXPECT_GT(g->RowHeights(1), rowH);
  EXPECT_LT(g->RowCount(), rows);
  // A colour change of one column's current-row font reaches that slot only.
  g->Slot(1).cld->FCurrFont.FBgrColor = 0x123456;
  g->Perform(WM_WGRIDCOLOR, 3, 2);
  EXPECT_EQ(g->Slot(1).fsl.ColorBgr, 0x123456u);
  EXPECT_EQ(g->Slot(0).fsl.ColorBgr, 8421504u);
}

TEST_F(GridTest, PointerOverCellsFollowsTheColumn) {
  Table(10);
  TWGrid* g = Grid(4);
  g->Slot(0).cld->FCursor = crsSize;
  g->Slot(1).cld->FEditor = true;
  const TRect a = g->CellRect(0, 2), b = g->CellRect(1, 2), c = g->CellRect(2, 2);
  g->MouseMove(0, a.Left + 2, a.Top + 2);
  EXPECT_EQ(g->Cursor(), crSizeAll);
  EXPECT_EQ(g->FCurrMR, 2);
  g->MouseMove(0, b.Left + 2, b.Top + 2);
  EXPECT_EQ(g->Cursor(), crIBeam);
  g->MouseMove(0, c.Left + 2, c.Top + 2);
  EXPECT_EQ(g->Cursor(), crDefault);
  g->MouseLeave();
  EXPECT_EQ(g->FCurrMR, -1);
  EXPECT_EQ(g->FCurrColMR, -1);
}

}  // namespace
