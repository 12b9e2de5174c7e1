// Every write the workstation makes, over turvsqld with the demo data, when the
// server refuses it (a trigger's abort) or when its row went meanwhile (another
// session's delete): each is rolled back and shown with the server's reason,
// and the row stays as it was.
#include <gtest/gtest.h>

#include <strings.h>

#include <functional>

#include "foundation/errtext.h"
#include "toolkit/core/wapp.h"
#include "toolkit/data/wcedit.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wrecedit.h"
#include "workstation/editcln.h"
#include "workstation/viewbuy.h"
#include "workstation/viewdocs.h"
#include "testing/workstation/wswintest.h"

namespace {

// The case functions below are free functions that take a WriteTest&, so the helpers are public.
// Each of them loads a window or grid, calls Spoil and only then lets the write happen: spoiled
// earlier, the window would not hold the row it is meant to fail on.
class WriteTest : public WsWindowTest {
 public:
  TVIEWCLN* Buyers() {
    auto* w = new TVIEWCLN(main_, 100);
    EXPECT_TRUE(w->ShowList());
    Application->ProcessMessages();
    Paint(w->CLTSELLIST);
    return w;
  }
  // The card of buyer key, edited by edit and closed with Yes.
  void SaveCard(std::int32_t key, const std::function<void(TEDITCLN&)>& edit) {
    // Key 0 opens a card for a new buyer, so the same path covers the insert as well as the
    // update.
    auto* c = new TEDITCLN(main_, key, 100);
    ASSERT_TRUE(c->PrepareCard()) << c->FError;
    c->Show();
    Application->ProcessMessages();
    edit(*c);
    Spoil();
    // The scripted Yes answers the question the card asks on closing; it is that answer which
    // starts the save.
    boxes_->Script({IDYES});
    // Starts at a value other than the expected one, so caNone can only have come from DoClose
    // keeping the card open.
    TCloseAction a = caHide;
    c->DoClose(a);
    EXPECT_EQ(a, caNone) << "the card stays open";
    delete c;
  }
  // Runs the case's spoiling statement on the data file, once the window shows its rows.
  void Spoil() {
    // Runs through data_, not the window's connection, so the window learns of the change only
    // when its own write fails.
    std::int32_t err = 0;
    ASSERT_TRUE(data_.Run(spoil_, {}, err)) << data_.LastError();
    // Counted after the spoiling statement: where that statement itself deletes a buyer, the loss
    // is not charged to the write under test.
    counts_ = Counts();
  }
  std::int64_t Counts() {
    // Packs two counts into one number: 8 buyers and 5 assignments give 8005. The two cannot be
    // confused while there are fewer than 1000 assignments.
    return Int("select count(*) from LISTCLTSELBas") * 1000 + Int("select count(*) from LISTCLTPRLBas");
  }
  // No count can be -1, so a case that never reached Spoil fails the final comparison.
  std::int64_t counts_ = -1;
  // A grid over the buyers' own table on the window connection, such as a
  // user's settings may let one edit in.
  TWGrid* PlainBuyers(BDSK& dat) {
    // The caller owns dat and must keep it alive until ClosePlain, since the grid is given its
    // address.
    const std::string sql = "select Kyy, SLULCOD from LISTCLTSELBas order by Kyy";
    EXPECT_TRUE(main_->SelectNyr(CurrentConnection, sql, dat, 0));
    TWGrid* g = TWGrid::CreateX("GrdBuyers", main_, main_, "", "");
    g->FColumnsFromSrc = true;
    g->SetBounds(10, 30, 400, 200);
    g->FSrcO = true;
    g->SetSource(&dat);
    g->SetSelect(sql);
    Paint(g);
    GoTo(g, 4);
    return g;
  }
  void ClosePlain(TWGrid* g, BDSK& dat) {
    // The grid goes first because it still points at dat; closing the cursor before would leave it
    // with a closed source.
    delete g;
    main_->CloseNyr(dat);
  }
  std::shared_ptr<RecordingBoxes> Boxes() { return boxes_; }
  std::string spoil_;
  TWForm* Main() { return main_; }
  static int SlotOf(TWGrid* g, std::string_view name) {
    // The name is copied into a string because a string_view need not end in a zero, which
    // strcasecmp requires. Without a match the result is -1.
    for (int i = 0; i < g->Clq(); ++i)
      if (strcasecmp(g->Slot(i).cld->FNameO.c_str(), std::string(name).c_str()) == 0) return i;
    return -1;
  }
};

// The first code belongs to a trigger's abort, the second to a write that found no row to change.
constexpr std::int32_t kRefused = 1000300, kNoRow = 200000;
// Serves deletes and edits alike: the count drops to 0 if buyer 4 is gone or if its code became
// "X-9".
const char* const kBuyer4Kept = "select count(*) from LISTCLTSELBas where Kyy=4 and SLULCOD<>'X-9'";

std::string Refuse(const char* event, const char* table) {
  // Refuse("update", "LISTCLTSELBas") gives "create trigger T before update on LISTCLTSELBas begin
  // select raise(abort, 'no'); end". The trigger's name is fixed, so one data file takes one such
  // trigger.
  return std::string("create trigger T before ") + event + " on " + table + " begin select raise(abort, 'no'); end";
}

void BuyersDelete(WriteTest& t) {
  TVIEWCLN* w = t.Buyers();
  GoTo(w->CLTSELLIST, 4);
  t.Spoil();
  t.Boxes()->Script({IDYES});
  w->RunListCommand(TListCommand::Delete);
  delete w;
}
void CardName(WriteTest& t) { t.SaveCard(5, [](TEDITCLN& c) { c.EDSLULNAM->SetText(W("Другое")); }); }
void CardNew(WriteTest& t) { t.SaveCard(0, [](TEDITCLN& c) { c.EDSLKAD->SetText("N-1"); }); }
void CardUnassign(WriteTest& t) { t.SaveCard(1, [](TEDITCLN& c) { c.IMGDELPRLEvent(); }); }
// 7.125 is exact in binary (7 + 1/8), so the case's check "NAC<>7.125" does not hang on rounding.
void CardMarkup(WriteTest& t) { t.SaveCard(5, [](TEDITCLN& c) { c.EDNAC->SetText("7.125"); }); }
// The action of a document window on its document key.
void DocAction(WriteTest& t, TViewDocs* w, std::int32_t key) {
  ASSERT_TRUE(w->ShowList());
  Application->ProcessMessages();
  Paint(w->Heads);
  GoTo(w->Heads, key);
  t.Spoil();
  w->ActionEvent();
  // The window passed in belongs to this function, which is why the callers create it in the call
  // itself.
  delete w;
}
void OrderAction(WriteTest& t) { DocAction(t, new TVIEWORD(t.Main(), 100), 17); }
void InvoiceAction(WriteTest& t) { DocAction(t, new TVIEWINV(t.Main(), 100), 10); }
// Types "X-9" into buyer 4's legal entity code through the grid's own editor.
void CellEdit(WriteTest& t) {
  BDSK dat;
  TWGrid* g = t.PlainBuyers(dat);
  for (TColumn* c : g->Columns()) c->FEditor = true;
  g->EditOnClick(WriteTest::SlotOf(g, "SLULCOD"));
  EXPECT_NE(g->FCellEd, nullptr);
  // A plain if after the EXPECT, not an ASSERT, so that a missing editor still leads to
  // ClosePlain.
  if (g->FCellEd) {
    g->FCellEd->SetText("X-9");
    t.Spoil();
    // Key 13 is Enter, which commits the cell. The spoiling stands between the typing and this key
    // because the write follows from it.
    g->FCellEd->KeyCode(13);
    Application->ProcessMessages();
  }
  t.ClosePlain(g, dat);
}
// The same through the record editor.
void RecordEdit(WriteTest& t) {
  BDSK dat;
  TWGrid* g = t.PlainBuyers(dat);
  {
    // The inner block destroys the record editor before ClosePlain deletes the grid it was built
    // on.
    TRecEditor e(g, ediUPDATE);
    const auto rows = e.Rows();
    // FCurr counts rows from 1 while the vector counts from 0, hence the + 1.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (strcasecmp(rows[i].fld.c_str(), "SLULCOD") == 0) e.GRID->FCurr = static_cast<std::int32_t>(i) + 1;
    e.GRID->FcoRecord = nullptr;
    CallEditor(*e.GRID, e.GRID->GColumnName("VAL"));
    EXPECT_NE(e.GRID->FCellEd, nullptr);
    if (e.GRID->FCellEd) {
      e.GRID->FCellEd->SetText("X-9");
      e.GRID->FCellEd->KeyCode(13);
      Application->ProcessMessages();
    }
    // The Enter above only put the text into the editor's own row; the database is written by
    // FixData, so the spoiling comes here.
    t.Spoil();
    EXPECT_FALSE(e.FixData());
    EXPECT_EQ(e.ModalResult(), mrNone);
  }
  t.ClosePlain(g, dat);
}
void GridDelete(WriteTest& t) {
  BDSK dat;
  TWGrid* g = t.PlainBuyers(dat);
  t.Spoil();
  t.Boxes()->Script({IDYES});
  DeleteGrid(*g);
  t.ClosePlain(g, dat);
}

struct Case {
  const char* what;
  std::string spoil;  // run on the data file before the write
  std::int32_t code;
  void (*write)(WriteTest&);
  const char* caption;  // of the box
  bool statement;       // the box shows the statement (the grid's editors and delete)
  // Null where the spoiling statement removed the row itself, or where an insert leaves no row to
  // look for; Counts alone judges those.
  const char* kept;     // a count that must stay 1
};

const Case kCases[] = {
    {"BuyersDelete", Refuse("delete", "LISTCLTSELBas"), kRefused, BuyersDelete, "Список [Клиенты] [100]", false,
     kBuyer4Kept},
    {"BuyersDeleteOfABuyerGone", "delete from LISTCLTSELBas where Kyy=4", kNoRow, BuyersDelete,
     "Список [Клиенты] [100]", false, nullptr},
    {"CardUpdate", Refuse("update", "LISTCLTSELBas"), kRefused, CardName, "Статус", false,
     "select count(*) from LISTCLTSELBas where Kyy=5 and SLULNAM<>'Другое'"},
    {"CardInsert", Refuse("insert", "LISTCLTSELBas"), kRefused, CardNew, "Статус", false, nullptr},
    {"CardAssignmentDelete", Refuse("delete", "LISTCLTPRLBas"), kRefused, CardUnassign, "Статус", false,
     "select count(*) from LISTCLTPRLBas where pCLTSEL=1"},
    {"CardUpdateOfABuyerGone", "delete from LISTCLTSELBas where Kyy=5", kNoRow, CardName, "Статус", false, nullptr},
    {"CardAssignmentUpdate", Refuse("update", "LISTCLTPRLBas"), kRefused, CardMarkup, "Статус", false,
     "select count(*) from LISTCLTPRLBas where pCLTSEL=5 and NAC<>7.125"},
    {"InvoiceAction", Refuse("update", "LISTHEADEPDBas"), kRefused, InvoiceAction, "CLTSELINV(Event100)", false,
     "select count(*) from LISTHEADEPDBas where Kyy=10 and STSEPD<>1"},
    {"OrderAction", Refuse("update", "LISTHEADORDBas"), kRefused, OrderAction, "CLTSELORD(Event100)", false,
     "select count(*) from LISTHEADORDBas where Kyy=17 and STSORD<>5"},
    {"OrderActionOnAnOrderGone", "delete from LISTHEADORDBas where Kyy=17", kNoRow, OrderAction,
     "CLTSELORD(Event100)", false, nullptr},
    {"CellEditor", Refuse("update", "LISTCLTSELBas"), kRefused, CellEdit, "WriteBack", true, kBuyer4Kept},
    {"CellEditorOnABuyerGone", "delete from LISTCLTSELBas where Kyy=4", kNoRow, CellEdit, "WriteBack", true,
     nullptr},
    {"RecordEditor", Refuse("update", "LISTCLTSELBas"), kRefused, RecordEdit, "FixData", true, kBuyer4Kept},
    {"RecordEditorOnABuyerGone", "delete from LISTCLTSELBas where Kyy=4", kNoRow, RecordEdit, "FixData", true,
     nullptr},
    {"GridDelete", Refuse("delete", "LISTCLTSELBas"), kRefused, GridDelete, "DeleteGrid", true, kBuyer4Kept},
    {"GridDeleteOfABuyerGone", "delete from LISTCLTSELBas where Kyy=4", kNoRow, GridDelete, "DeleteGrid", true,
     nullptr},
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Writes : public WriteTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Writes, FailAndAreShownWithTheServersReasonAndChangeNothing) {
  const Case& c = GetParam();
  // Must be set before the write, which calls Spoil halfway through.
  spoil_ = c.spoil;
  c.write(*this);
  const auto boxes = boxes_->Boxes();
  ASSERT_FALSE(boxes.empty());
  // Only the last box is judged, so a question shown before the write does no harm.
  const auto& box = boxes.back();
  EXPECT_EQ(box.caption, W(c.caption));
  const std::string reason = ErrorText(c.code);
  if (c.statement) {
    // Only the heading and the closing reason are fixed here; the statement printed between them
    // is not compared.
    EXPECT_EQ(box.text.rfind(W("Ошибка выполнения запроса          \r\n"), 0), 0u) << box.text;
    // The min keeps the start from wrapping below zero: a text shorter than the reason is compared
    // whole and fails as a mismatch instead of throwing.
    EXPECT_EQ(box.text.substr(box.text.size() - std::min(box.text.size(), reason.size())), reason) << box.text;
  } else {
    EXPECT_EQ(box.text, W("Ошибка [") + std::to_string(c.code) + "]: " + reason);
  }
  EXPECT_EQ(Counts(), counts_) << "no buyer nor assignment more or less";
  if (c.kept) {
    EXPECT_EQ(Int(c.kept), 1);
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryWindow, Writes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
