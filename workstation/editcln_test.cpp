// The buyer card over turvsqld with the demo data: loading a new and an
// existing buyer, the picture with each lookup open, the checks with their
// focus, the saves of the buyer and of its price-list assignment, a failed
// save that must not keep its rolled-back key, and the commands that may only
// follow a commit.
#include "workstation/editcln.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dbclient/wire/protocol.h"
#include "dbclient/zuv.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "localdata/frames.h"
#include "localdata/recutil.h"
#include "server/hooks.h"
#include "platform/vcl/forms.h"
#include "testing/testpng.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/data/wcheck.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "workstation/buycard.h"
#include "workstation/connect.h"
#include "workstation/recseams.h"
#include "workstation/rowtypes.h"
#include "testing/earlierkeys.h"
#include "testing/toolkit/data/lockprobe.h"
#include "testing/workstation/wswintest.h"

namespace {

std::int32_t I32(const void* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
double F64(const void* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#define REC(card, name) (reinterpret_cast<const std::uint8_t*>(&(card)->FsCLTSELLIST) + offsetof(_sCLTSELLIST, name))

class BuyerCardTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    current_ = this;
  }
  void TearDown() override {
    current_ = nullptr;
    WsWindowTest::TearDown();
  }
  // The card shown (not modally, so that the test can work it).
  TEDITCLN* Open(std::int32_t key, std::int32_t supplier = 100) {
    auto* c = new TEDITCLN(main_, key, supplier);
    EXPECT_TRUE(c->PrepareCard()) << c->FError;
    c->Show();
    Application->ProcessMessages();
    return c;
  }
  // The close step as the window runs it; true when the card may close.
  bool Close(TEDITCLN* c, std::initializer_list<int> answers) {
    boxes_->Script(answers);
    TCloseAction a = caHide;
    c->DoClose(a);
    return a != caNone;
  }
  static void Type(TWEdit* e, const char* utf8) { e->SetText(W(utf8)); }
  // Enter on the row of the lookup grid whose field has that value.
  static void Pick(TWGrid* g, std::string_view field, std::int32_t value) {
    GoTo(g, value, field);
    ASSERT_EQ(IntOf(g, field), value);
    g->DoKeyCommand(13);
  }
  // The price list picked in the card's lookup.
  static void PickList(TEDITCLN& c, std::int32_t list) {
    c.IMGEDTPRLEvent();
    Pick(c.PRLLIST, "Kyy", list);
  }
  // Firm 200's card over its deleted newest buyer (see the test of that name).
  void TheKeyOfADeletedBuyerIsNotGivenAgain();
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const auto& r : Query("select SRV, TAG, PARAM from DKLSRCMDd order by KYY"))
      out.push_back(r[0].s + "/" + r[1].s + "/" + r[2].s);
    return out;
  }


 public:
  static BuyerCardTest* Current() { return current_; }
  // Rows of that delivery code that another connection sees: committed ones.
  std::int64_t CommittedNew(const char* kad) {
    return Int("select count(*) from LISTCLTSELBas where SLKAD=?", {TSqlValue::MakeText(kad)});
  }

 protected:
  static inline BuyerCardTest* current_ = nullptr;
};

// ---- loading and the picture ---------------------------------------------------------------

TEST_F(BuyerCardTest, ANewAndAnExistingBuyerLoadWithTheSuppliersSwitches) {
  struct Case {
    std::int32_t key;
    const char* caption;
    const char* kad;
    std::int32_t buy, cltprl, prl;
    double nac;
  };
  const Case cases[] = {
      {0, "Создание новой записи", "", 0, 0, 0, 0},
      {5, "Редактирование записи [5]", "K-005", 14, 4, 2, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TEDITCLN* card = Open(c.key);
    EXPECT_EQ(card->Caption(), W(c.caption));
    EXPECT_EQ(card->FsCLTSELLIST.SLKAD.view(), c.kad);
    EXPECT_EQ(I32(REC(card, pBUYID)), c.buy);
    EXPECT_EQ(I32(REC(card, pCLTPRL)), c.cltprl);
    EXPECT_EQ(I32(REC(card, pPRL)), c.prl);
    EXPECT_EQ(F64(REC(card, NAC)), c.nac);
    EXPECT_EQ(I32(REC(card, PSELID)), 100) << "from the supplier's settings";
    EXPECT_EQ(card->FsCLTSELLIST.ySEL, 1);
    EXPECT_EQ(card->EDSLKAD->Text(), c.kad);
    EXPECT_FALSE(card->PNEDITDATAKM->Visible());
    EXPECT_FALSE(card->PNEDITDATAPRL->Visible());
    EXPECT_TRUE(Close(card, {})) << "an unchanged card closes without a question";
    EXPECT_TRUE(boxes_->Boxes().empty());
    delete card;
  }
}

TEST_F(BuyerCardTest, NoCaptionOrColumnIsCutOrOutsideItsParentOnAnySupportedScreen) {
  for (const auto& screen : kScreens) {
    SCOPED_TRACE(ScreenName(screen));
    Screen->SetSizeForTest(screen.first, screen.second);
    UseProgramMainWindow();
    for (std::int32_t key : {0, 1}) {
      TEDITCLN* card = Open(key);
      EXPECT_EQ(PlaceFaults(*card), std::vector<std::string>{}) << key;
      EXPECT_EQ(CaptionFaults(card), std::vector<std::string>{}) << key;
      EXPECT_EQ(CaptionsUnderBorder(card, dir_ + "/panel.png"), std::vector<std::string>{}) << key;
      EXPECT_EQ(CutColumnsOf(card), std::vector<std::string>{}) << key;
      delete card;
    }
  }
}

// Each lookup list, its scroll bar and its frame lie inside the lookup's
// panel at every supported screen: the bar ended at 1093 in a 1082 panel.
TEST_F(BuyerCardTest, EachLookupListWithItsScrollBarLiesInsideItsPanelOnEverySupportedScreen) {
  using Show = void (TEDITCLN::*)();
  const struct {
    Show show, hide;
    TWPanel* TEDITCLN::*panel;
  } lookups[] = {{&TEDITCLN::IMGEDTEvent, &TEDITCLN::IMGCLOSEEvent, &TEDITCLN::PNEDITDATAKM},
                 {&TEDITCLN::IMGEDTPRLEvent, &TEDITCLN::IMGCLOSEPRLEvent, &TEDITCLN::PNEDITDATAPRL}};
  for (const auto& screen : kScreens) {
    SCOPED_TRACE(ScreenName(screen));
    Screen->SetSizeForTest(screen.first, screen.second);
    UseProgramMainWindow();
    TEDITCLN* card = Open(5);
    for (const auto& l : lookups) {
      (card->*l.show)();
      Application->ProcessMessages();
      TWPanel* p = card->*l.panel;
      ASSERT_TRUE(p->Visible());
      int shown = 0;
      for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (!c->Visible() || c->Width() == 0 || c->Height() == 0) continue;  // nothing of it shows
        ++shown;
        EXPECT_TRUE(c->Left() >= 0 && c->Top() >= 0 && c->Left() + c->Width() <= p->ClientWidth() &&
                    c->Top() + c->Height() <= p->ClientHeight())
            << p->Name() << ": " << c->Name() << " at " << c->Left() << "," << c->Top() << " " << c->Width() << "x"
            << c->Height() << " in " << p->ClientWidth() << "x" << p->ClientHeight();
      }
      EXPECT_GT(shown, 3) << "the grid, its bar and its frame among them";
      (card->*l.hide)();
    }
    delete card;
  }
}

// The card's number edits show their whole value at every supported screen,
// opened there or after a change from another: «Минимальная сумма» showed
// «1500.7(» and «Наценка» «3.0(» at 1600 x 1000, the value padded with blanks to
// its 15 letters in an edit whose width followed the screen's width factor.
TEST_F(BuyerCardTest, NumberEditsShowTheirWholeValueOnEverySupportedScreen) {
  for (const auto& screen : kScreens) {
    SCOPED_TRACE(ScreenName(screen));
    Screen->SetSizeForTest(screen.first, screen.second);
    UseProgramMainWindow();
    TEDITCLN* card = Open(1);
    auto check = [&](const char* when) {
      for (auto [edit, value] : {std::pair{card->EDORDMINSUM, 1500.75}, {card->EDNAC, 3.0}}) {
        std::memcpy(edit->Field().fld, &value, sizeof value);
        edit->RegenSelf();
      }
      Application->ProcessMessages();
      EXPECT_EQ(CutNumberEdits(card), std::vector<std::string>{}) << when;
    };
    check("opened");
    for (const auto& other : kScreens) {
      Screen->SetSizeForTest(other.first, other.second);
      card->DisplayChanged();
      Screen->SetSizeForTest(screen.first, screen.second);
      card->DisplayChanged();
    }
    check("after changes to every other screen and back");
    delete card;
  }
}

// The card shown centred at 1366 x 768 keeps its place, scaled, when the
// screen is set to 1600 x 1000, and comes back to it; it went to the
// screen's top-left corner (its design place) before.
TEST_F(BuyerCardTest, TheCardKeepsItsPlaceScaledWhenTheScreenChanges) {
  Screen->SetSizeForTest(1366, 768);
  UseProgramMainWindow();
  TEDITCLN* card = Open(1);
  const int left = card->Left(), top = card->Top();
  ASSERT_GT(left, 0);
  ASSERT_GT(top, 0);
  Screen->SetSizeForTest(1600, 1000);
  card->DisplayChanged();
  EXPECT_NEAR(card->Left(), left * 1600.0 / 1366, 2.0);
  EXPECT_NEAR(card->Top(), top * 1000.0 / 768, 2.0);
  Screen->SetSizeForTest(1366, 768);
  card->DisplayChanged();
  EXPECT_EQ(card->Left(), left);
  EXPECT_EQ(card->Top(), top);
  delete card;
}

TEST_F(BuyerCardTest, ACardThatDoesNotLoadShowsNothing) {
  struct Case {
    std::int32_t key, supplier, error;
  };
  const Case cases[] = {{0, 300, 310007}, {999, 100, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TEDITCLN card(main_, c.key, c.supplier);
    EXPECT_EQ(card.FError, c.error);
    EXPECT_EQ(card.ShowCard(), 0);
    EXPECT_FALSE(card.Visible());
    EXPECT_EQ(OpenBuyerCard(main_, c.key, c.supplier), 0);
  }
}

// The supplier's settings come, the buyer's row does not: no card of empty fields.
TEST_F(BuyerCardTest, ABuyerRowThatCannotBeReadShowsNoCard) {
  TFault refused = TFault::Patch(rcmFrameCursor, 4, 0);
  refused.skip = 7;  // the seven frame replies before it (the card's lists, the settings row) go through
  srv_.Hooks().Arm(refused);
  TEDITCLN card(main_, 5, 100);
  ASSERT_EQ(card.FError, kScanMoveFailed);
  EXPECT_EQ(card.ShowCard(), 0);
  EXPECT_FALSE(card.Visible());
}

TEST_F(BuyerCardTest, EachLookupOpensOverTheLowerPartOfTheCard) {
  TEDITCLN* card = Open(5);
  EXPECT_EQ(card->ClientWidth(), 1100);
  EXPECT_EQ(card->ClientHeight(), 840);
  const TColor color = 12105904;
  // Points: the buyer lookup's grid, the price-list lookup's grid, the
  // card's free strip right of the check boxes.
  const std::vector<std::pair<int, int>> points = {{600, 560}, {600, 760}, {900, 20}};
  auto grab = [&](const char* name) {
    const std::string png = dir_ + "/" + name + ".png";
    EXPECT_TRUE(GrabToPng(card->Handle(), png));
    return testpng::PngPixels(png, points);
  };
  const auto closed = grab("closed");
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[1], color) << "below the panels";
  EXPECT_EQ(closed[2], color);

  card->IMGEDTEvent();
  Application->ProcessMessages();
  EXPECT_TRUE(card->PNEDITDATAKM->Visible());
  EXPECT_FALSE(card->CLTLIST->GetEmpty());
  EXPECT_EQ(IntOf(card->CLTLIST, "pBUYID"), 14) << "on the buyer's central address";
  const auto buyers = grab("buyers");
  EXPECT_NE(buyers[0], closed[0]) << "the grid covers the price-list panel";
  EXPECT_NE(buyers[0], color);

  card->IMGCLOSEEvent();
  card->IMGEDTPRLEvent();
  Application->ProcessMessages();
  EXPECT_FALSE(card->PNEDITDATAKM->Visible());
  EXPECT_TRUE(card->PNEDITDATAPRL->Visible());
  EXPECT_EQ(IntOf(card->PRLLIST, "Kyy"), 2) << "on the assigned list";
  const auto prices = grab("prices");
  EXPECT_EQ(prices[0], closed[0]);
  EXPECT_NE(prices[1], color) << "the price-list grid";
  delete card;
}

// ---- checks ---------------------------------------------------------------------------------

TEST_F(BuyerCardTest, ARefusedCheckKeepsTheCardWithTheCodeAndTheFocusOnTheField) {
  struct Case {
    std::int32_t key;
    const char* kad;         // typed; null keeps it
    std::int32_t buy;        // -1 keeps it
    std::int32_t err;
    bool focusKad;
  };
  const Case cases[] = {
      {0, "", -1, 310003, true},      {1, "0", -1, 310003, true},
      {1, "K-002", -1, 310001, true}, {0, "K-005", -1, 310001, true},
      {1, nullptr, 13, 310002, false}, {0, "NEW-1", 11, 310002, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.kad ? c.kad : "") + " " + std::to_string(c.err));
    TEDITCLN* card = Open(c.key);
    const auto before = Query("select count(*), max(mUpd) from LISTCLTSELBas")[0];
    if (c.kad) Type(card->EDSLKAD, c.kad);
    if (c.buy >= 0) std::memcpy(const_cast<std::uint8_t*>(REC(card, pBUYID)), &c.buy, 4);
    if (!c.kad || !*c.kad) card->CBYHDFL->SetChecked(true);  // a change, so that closing asks
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_FALSE(Close(card, {IDYES}));
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), seen + 2);
    EXPECT_EQ(boxes[seen].text, W("Текущие настройки были изменены. Сохранить изменения?"));
    EXPECT_EQ(boxes[seen].style & MB_BUTTONMASK, MB_YESNOCANCEL);
    EXPECT_EQ(boxes[seen + 1].text, W("Ошибка [") + std::to_string(c.err) + "]: " + ErrorText(c.err));
    EXPECT_EQ(boxes[seen + 1].caption, W("Статус"));
    EXPECT_EQ(card->ActiveControl(), c.focusKad ? static_cast<TWinControl*>(card->EDSLKAD) : card->EDPBUYID);
    const auto after = Query("select count(*), max(mUpd) from LISTCLTSELBas")[0];
    EXPECT_EQ(after[0].i, before[0].i);
    EXPECT_EQ(after[1].s, before[1].s) << "nothing written";
    delete card;
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(BuyerCardTest, KeepingItsOwnCodeAndHavingNoCentralLinkPass) {
  // Buyer 4 has no central link and keeps its own code: its own row does not
  // count. Buyers 2 and 3 share "K-002" in the demo data, so 2 is refused.
  TEDITCLN* card = Open(4);
  std::int32_t err = -1;
  EXPECT_TRUE(card->CheckClient(err));
  EXPECT_EQ(err, 0);
  delete card;
  card = Open(2);
  EXPECT_FALSE(card->CheckClient(err));
  EXPECT_EQ(err, 310001);
  delete card;
}

// ---- saving ---------------------------------------------------------------------------------

TEST_F(BuyerCardTest, TheAssignmentIsInsertedUpdatedOrDeletedWithTheBuyer) {
  struct Case {
    std::int32_t key;
    const char* what;
  };
  const Case cases[] = {{4, "insert"}, {5, "update"}, {1, "delete"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEDITCLN* card = Open(c.key);
    Type(card->EDSLULNAM, "ООО \"Ромашка\" 'склад' \\ 2");
    if (c.key == 4) {
      card->IMGEDTPRLEvent();
      Pick(card->PRLLIST, "Kyy", 1);
      EXPECT_FALSE(card->PNEDITDATAPRL->Visible());
      EXPECT_EQ(card->EDPRLNAM->Text(), W("Основной"));
      Type(card->EDORDMINSUM, "123.25");
    } else if (c.key == 5) {
      Type(card->EDNAC, "7.125");
    } else {
      card->IMGDELPRLEvent();
      EXPECT_EQ(card->EDPRLNAM->Text(), "");
    }
    EXPECT_TRUE(Close(card, {IDYES}));
    delete card;
    EXPECT_EQ(Query("select SLULNAM from LISTCLTSELBas where Kyy=?", {TSqlValue::MakeInt(c.key)})[0][0].s,
              "ООО \"Ромашка\" 'склад' \\ 2")
        << "866 on the wire, UTF-8 in the store";
    const auto rows = Query("select Kyy, pPRL, ORDMINSUM, NAC, yDemo from LISTCLTPRLBas where pCLTSEL=?",
                            {TSqlValue::MakeInt(c.key)});
    if (c.key == 4) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][1].i, 1);
      EXPECT_EQ(rows[0][2].r, 123.25);
    } else if (c.key == 5) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][0].i, 4);
      EXPECT_EQ(rows[0][3].r, 7.125);
      EXPECT_EQ(rows[0][4].i, 1) << "yDemo saved as it was loaded";
    } else {
      EXPECT_TRUE(rows.empty());
    }
  }
  // Supplier 100 is switched on: each save asked for the two refreshes.
  const std::string one[] = {"Qoz/GETPLLIST2/SELKEY=100;", "Qoz/GETKLIENTS2/SELKEY=100;"};
  const auto cmds = Commands();
  ASSERT_EQ(cmds.size(), 6u);
  for (std::size_t i = 0; i < cmds.size(); ++i) EXPECT_EQ(cmds[i], one[i % 2]);
}

// Two sign-ins of the supplier edit one buyer: the first loads its card, the
// second loads, changes and saves, then the first changes and saves. A save
// writes only what its user changed; one that would write over what the other
// changed is refused with a box naming the fields, and the card stays open
// with the user's values, the focus on the first field named. A buyer never
// holds two price-list assignments.
TEST_F(BuyerCardTest, ASaveWritesWhatItsUserChangedAndNeverOverAnotherUsersChange) {
  std::int32_t kod = 0, err = 0;
  std::int32_t other = ZuvConnToDB("SUPPLY", "TurvSQL", Endpoint(), nepTubIP, "IVANOV", "secret", kod, err);
  ASSERT_NE(other, 0) << err;
  using Edit = void (*)(TEDITCLN&);
  struct Case {
    const char* what;
    std::int32_t key;
    Edit theirs, mine;
    const char* named;  // the fields the refusal names; null: saved
    const char* focus;  // the field that has the focus after the refusal
    const char* kept;   // true on the data file afterwards
  };
  const Case cases[] = {
      {"other fields", 5, [](TEDITCLN& c) { Type(c.EDSLFADR, "г. Самара, точка 5, корп. А"); },
       [](TEDITCLN& c) { Type(c.EDSLULINN, "7700000005"); }, nullptr, nullptr,
       "select count(*) from LISTCLTSELBas where Kyy=5 and SLFADR='г. Самара, точка 5, корп. А' and "
       "SLULINN='7700000005'"},
      {"one field", 5, [](TEDITCLN& c) { Type(c.EDSLFADR, "г. Самара, точка 5, корп. Б"); },
       [](TEDITCLN& c) { Type(c.EDSLFADR, "г. Самара, точка 5, корп. В"); }, "[Адрес доставки]", "EDSLFADR",
       "select count(*) from LISTCLTSELBas where Kyy=5 and SLFADR='г. Самара, точка 5, корп. Б'"},
      {"the markup", 5, [](TEDITCLN& c) { Type(c.EDNAC, "15"); }, [](TEDITCLN& c) { Type(c.EDNAC, "20"); },
       "[Наценка для прайс-листа]", "EDNAC", "select count(*) from LISTCLTPRLBas where pCLTSEL=5 and NAC=15"},
      {"the markup and the address", 5, [](TEDITCLN& c) { Type(c.EDNAC, "17.5"); },
       [](TEDITCLN& c) { Type(c.EDSLFADR, "г. Самара, точка 5, корп. Г"); }, nullptr, nullptr,
       "select count(*) from LISTCLTSELBas A join LISTCLTPRLBas P on P.pCLTSEL=A.Kyy where A.Kyy=5 and "
       "A.SLFADR='г. Самара, точка 5, корп. Г' and P.NAC=17.5"},
      {"two price lists for a buyer without one", 4, [](TEDITCLN& c) { PickList(c, 1); },
       [](TEDITCLN& c) { PickList(c, 2); }, "[Название прайс-листа]", "EDPRLNAM",
       "select count(*) = 1 and max(pPRL) = 1 from LISTCLTPRLBas where pCLTSEL=4"},
      {"one price list picked by both", 6, [](TEDITCLN& c) { PickList(c, 1); }, [](TEDITCLN& c) { PickList(c, 1); },
       nullptr, nullptr, "select count(*) = 1 and max(pPRL) = 1 from LISTCLTPRLBas where pCLTSEL=6"},
      {"the price list removed by both", 1, [](TEDITCLN& c) { c.IMGDELPRLEvent(); },
       [](TEDITCLN& c) { c.IMGDELPRLEvent(); }, nullptr, nullptr,
       "select count(*) = 0 from LISTCLTPRLBas where pCLTSEL=1"},
      {"the markup of a price list removed meanwhile", 6, [](TEDITCLN& c) { c.IMGDELPRLEvent(); },
       [](TEDITCLN& c) { Type(c.EDNAC, "5"); }, "[Наценка для прайс-листа]", "EDNAC",
       "select count(*) = 0 from LISTCLTPRLBas where pCLTSEL=6"},
      {"a price list removed over another's markup", 5, [](TEDITCLN& c) { Type(c.EDNAC, "25"); },
       [](TEDITCLN& c) { c.IMGDELPRLEvent(); }, "[Наценка для прайс-листа]", "EDNAC",
       "select count(*) from LISTCLTPRLBas where pCLTSEL=5 and NAC=25"},
      {"a price list given meanwhile beside the address", 6, [](TEDITCLN& c) { PickList(c, 1); },
       [](TEDITCLN& c) { Type(c.EDSLFADR, "г. Самара, точка 6, корп. А"); }, nullptr, nullptr,
       "select count(*) from LISTCLTSELBas A join LISTCLTPRLBas P on P.pCLTSEL=A.Kyy where A.Kyy=6 and "
       "A.SLFADR='г. Самара, точка 6, корп. А' and P.pPRL=1"},
  };
  auto texts = [](TEDITCLN* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->ComponentCount(); ++i)
      if (auto* e = dynamic_cast<TWEdit*>(c->Components(i))) out.push_back(e->Text());
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEDITCLN* card = Open(c.key);
    CurrentConnection = other;
    TEDITCLN* theirs = Open(c.key);
    c.theirs(*theirs);
    EXPECT_TRUE(Close(theirs, {IDYES}));
    delete theirs;
    CurrentConnection = conn_;
    const auto opened = texts(card);
    c.mine(*card);
    const auto shown = texts(card);
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_EQ(Close(card, {IDYES}), c.named == nullptr);
    const auto boxes = boxes_->Boxes();
    if (c.named) {
      ASSERT_EQ(boxes.size(), seen + 2) << "the question and the refusal";
      EXPECT_EQ(boxes.back().text, W("Ошибка [310009]: ") + ErrorText(310009) + std::string(10, ' ') + "\r\n" +
                                       W(c.named));
      EXPECT_EQ(boxes.back().caption, W("Статус"));
      EXPECT_EQ(card->ActiveControl() ? card->ActiveControl()->Name() : "", c.focus);
      const auto now = texts(card);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != opened[i]) {
          EXPECT_EQ(now[i], shown[i]) << "the user's values stay";
        }
      }
    } else {
      EXPECT_EQ(boxes.size(), seen + 1) << "the question alone";
    }
    delete card;
    EXPECT_EQ(Int(c.kept), 1) << c.kept;
  }
  ZuvDisConnDB(other, err);
  // The store itself refuses a second assignment of a buyer.
  EXPECT_FALSE(data_.Run("insert into LISTCLTPRLBas (Kyy, pSELID, pCLTSEL, pPRL) values (90, 100, 5, 1)", {}, err));
}

// A user told of another user's change keeps what was typed and sees what the
// other stored in the fields this user left; the next «Да» saves the typed
// values and still never writes a field only the other user changed. A field
// the other user changes again after the box is refused again.
TEST_F(BuyerCardTest, AUserToldOfAnotherUsersChangeSavesWhatWasTypedWithTheNextYes) {
  std::int32_t kod = 0, err = 0;
  std::int32_t other = ZuvConnToDB("SUPPLY", "TurvSQL", Endpoint(), nepTubIP, "IVANOV", "secret", kod, err);
  ASSERT_NE(other, 0) << err;
  using Edit = void (*)(TEDITCLN&);
  struct Case {
    const char* what;
    std::int32_t key;
    Edit theirs, mine;
    const char* named;         // the fields the refusal names
    const char *edit, *shows;  // an edit this user left, and the stored value it shows after the box
    Edit again;                // the other user's change after the box; null: none
    const char* saved;         // true on the data file after the last «Да»
  };
  const Case cases[] = {
      {"the address by both, the INN mine, the name theirs", 5,
       [](TEDITCLN& c) {
         Type(c.EDSLFADR, "г. Самара, точка 5, корп. Д");
         Type(c.EDSLULNAM, "АО \"Здоровье-2\"");
       },
       [](TEDITCLN& c) {
         Type(c.EDSLFADR, "г. Самара, точка 5, корп. Е");
         Type(c.EDSLULINN, "7700000055");
       },
       "[Адрес доставки]", "EDSLULNAM", "select SLULNAM from LISTCLTSELBas where Kyy=5", nullptr,
       "select count(*) from LISTCLTSELBas where Kyy=5 and SLFADR='г. Самара, точка 5, корп. Е' and "
       "SLULINN='7700000055' and SLULNAM='АО \"Здоровье-2\"'"},
      {"the address by both, the central address theirs", 1,
       [](TEDITCLN& c) {
         Type(c.EDSLFADR, "г. Самара, точка 1, корп. Д");
         c.IMGEDTEvent();
         Pick(c.CLTLIST, "pBUYID", 18);
       },
       [](TEDITCLN& c) { Type(c.EDSLFADR, "г. Самара, точка 1, корп. Е"); }, "[Адрес доставки]", "EDFADR",
       "select FAdr from ListStoresBas where Kyy=18", nullptr,
       "select count(*) from LISTCLTSELBas where Kyy=1 and SLFADR='г. Самара, точка 1, корп. Е' and pBUYID=18"},
      {"two price lists for a buyer without one", 4,
       [](TEDITCLN& c) {
         PickList(c, 1);
         Type(c.EDORDMINSUM, "700");
       },
       [](TEDITCLN& c) { PickList(c, 2); }, "[Название прайс-листа]", nullptr, nullptr, nullptr,
       "select count(*) = 1 and max(pPRL) = 2 and max(ORDMINSUM) = 700 from LISTCLTPRLBas where pCLTSEL=4"},
      {"the markup of a price list removed meanwhile", 1, [](TEDITCLN& c) { c.IMGDELPRLEvent(); },
       [](TEDITCLN& c) { Type(c.EDNAC, "5"); }, "[Наценка для прайс-листа]", "EDPRLNAM", "select ''", nullptr,
       "select count(*) = 0 from LISTCLTPRLBas where pCLTSEL=1"},
      {"a price list removed over another's markup", 5, [](TEDITCLN& c) { Type(c.EDNAC, "25"); },
       [](TEDITCLN& c) { c.IMGDELPRLEvent(); }, "[Наценка для прайс-листа]", nullptr, nullptr, nullptr,
       "select count(*) = 0 from LISTCLTPRLBas where pCLTSEL=5"},
      {"the code changed again after the box", 6, [](TEDITCLN& c) { Type(c.EDSLKAD, "K-006A"); },
       [](TEDITCLN& c) { Type(c.EDSLKAD, "K-006B"); }, "[Код адреса доставки]", nullptr, nullptr,
       [](TEDITCLN& c) { Type(c.EDSLKAD, "K-006C"); },
       "select count(*) from LISTCLTSELBas where Kyy=6 and SLKAD='K-006B'"},
  };
  auto theirs = [&](std::int32_t key, Edit edit) {
    CurrentConnection = other;
    TEDITCLN* card = Open(key);
    edit(*card);
    EXPECT_TRUE(Close(card, {IDYES}));
    delete card;
    CurrentConnection = conn_;
  };
  // Refused with the box naming the fields, the card open.
  auto refused = [&](TEDITCLN* card, const char* named) {
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_FALSE(Close(card, {IDYES}));
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), seen + 2) << "the question and the refusal";
    EXPECT_EQ(boxes.back().text, W("Ошибка [310009]: ") + ErrorText(310009) + std::string(10, ' ') + "\r\n" +
                                     W(named));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEDITCLN* card = Open(c.key);
    theirs(c.key, c.theirs);
    c.mine(*card);
    refused(card, c.named);
    if (c.edit) {
      auto* e = dynamic_cast<TWEdit*>(card->FindComponent(c.edit));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Text(), W(Query(c.shows)[0][0].s.c_str())) << "the other user's value shows";
    }
    if (c.again) {
      theirs(c.key, c.again);
      refused(card, c.named);
    }
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_TRUE(Close(card, {IDYES})) << "the next «Да» saves";
    EXPECT_EQ(boxes_->Boxes().size(), seen + 1) << "the question alone";
    delete card;
    EXPECT_EQ(Int(c.saved), 1) << c.saved;
  }
  ZuvDisConnDB(other, err);
}

// A check reads a field the user did not change as it is stored now: another
// user moved buyer 5 to another delivery code (or central address) and gave
// its old one to buyer 6, and this user's card of buyer 5, opened before,
// saves the INN typed into it.
TEST_F(BuyerCardTest, AFieldTheUserDidNotChangeIsCheckedAsStoredNow) {
  std::int32_t kod = 0, err = 0;
  std::int32_t other = ZuvConnToDB("SUPPLY", "TurvSQL", Endpoint(), nepTubIP, "IVANOV", "secret", kod, err);
  ASSERT_NE(other, 0) << err;
  using Edit = void (*)(TEDITCLN&);
  struct Case {
    const char* what;
    Edit moveFive, giveSix;
    const char *inn, *saved;
  };
  const Case cases[] = {
      {"the delivery code", [](TEDITCLN& c) { Type(c.EDSLKAD, "K-005A"); },
       [](TEDITCLN& c) { Type(c.EDSLKAD, "K-005"); }, "7700000051",
       "select count(*) from LISTCLTSELBas where Kyy=5 and SLKAD='K-005A' and SLULINN='7700000051'"},
      {"the central address",
       [](TEDITCLN& c) {
         c.IMGEDTEvent();
         Pick(c.CLTLIST, "pBUYID", 18);
       },
       [](TEDITCLN& c) {
         c.IMGEDTEvent();
         Pick(c.CLTLIST, "pBUYID", 14);
       },
       "7700000052", "select count(*) from LISTCLTSELBas where Kyy=5 and pBUYID=18 and SLULINN='7700000052'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEDITCLN* card = Open(5);
    CurrentConnection = other;
    for (auto [key, edit] : {std::pair{5, c.moveFive}, {6, c.giveSix}}) {
      TEDITCLN* theirs = Open(key);
      edit(*theirs);
      EXPECT_TRUE(Close(theirs, {IDYES}));
      delete theirs;
    }
    CurrentConnection = conn_;
    Type(card->EDSLULINN, c.inn);
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_TRUE(Close(card, {IDYES}));
    EXPECT_EQ(boxes_->Boxes().size(), seen + 1) << "the question alone";
    delete card;
    EXPECT_EQ(Int(c.saved), 1) << c.saved;
  }
  ZuvDisConnDB(other, err);
}

// Told of another user's change, a user who types back what the other stored
// has nothing left to save: the close compares the card with what was taken
// in, and asks nothing; a user who keeps the typed value is asked.
TEST_F(BuyerCardTest, AfterARefusalTheCloseComparesWithWhatWasTakenIn) {
  std::int32_t kod = 0, err = 0;
  std::int32_t other = ZuvConnToDB("SUPPLY", "TurvSQL", Endpoint(), nepTubIP, "IVANOV", "secret", kod, err);
  ASSERT_NE(other, 0) << err;
  const struct {
    const char* what;
    std::int32_t key;
    bool typedBack;  // the user types the stored address back after the box
  } cases[] = {{"the stored value typed back", 5, true}, {"the typed value kept", 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TEDITCLN* card = Open(c.key);
    CurrentConnection = other;
    TEDITCLN* theirs = Open(c.key);
    Type(theirs->EDSLFADR, "г. Самара, корп. Ж");
    Type(theirs->EDSLULNAM, "АО \"Здоровье-3\"");
    EXPECT_TRUE(Close(theirs, {IDYES})) << boxes_->Boxes().back().text;
    delete theirs;
    CurrentConnection = conn_;
    Type(card->EDSLFADR, "г. Самара, корп. З");
    EXPECT_FALSE(Close(card, {IDYES})) << "310009";
    if (c.typedBack) Type(card->EDSLFADR, "г. Самара, корп. Ж");
    const std::size_t seen = boxes_->Boxes().size();
    const bool closed = c.typedBack ? Close(card, {}) : Close(card, {IDCANCEL});
    EXPECT_EQ(closed, c.typedBack);
    EXPECT_EQ(boxes_->Boxes().size(), seen + (c.typedBack ? 0 : 1)) << "the question";
    delete card;
    EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where Kyy=" + std::to_string(c.key) +
                  " and SLFADR='г. Самара, корп. Ж' and SLULNAM='АО \"Здоровье-3\"'"),
              1);
  }
  ZuvDisConnDB(other, err);
}

// A buyer another user deleted while its card was open, and a save whose
// UPDATE meets no row of the buyer (a trigger skips it, as a row gone
// between the save's read and its write would): «Да» is told 200000, the
// card stays open, and nothing of the save is kept.
TEST_F(BuyerCardTest, ASaveThatMeetsNoRowOfItsBuyerIsToldAndKeepsNothing) {
  const struct {
    const char* what;
    std::int32_t key;
    const char *spoil, *undo;
  } cases[] = {
      {"a row skipped by a trigger", 5,
       "create trigger SkipBuyer before update on LISTCLTSELBas begin select raise(ignore); end",
       "drop trigger SkipBuyer"},
      {"the buyer deleted by another user", 1, "delete from LISTCLTSELBas where Kyy=1", nullptr},
  };
  std::int32_t err = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TEDITCLN* card = Open(c.key);
    Type(card->EDSLULINN, "7700000555");
    Type(card->EDNAC, "33");
    ASSERT_TRUE(data_.Run(c.spoil, {}, err)) << data_.LastError();
    const std::int64_t rows = Int("select count(*) from LISTCLTSELBas") * 1000 + Int("select count(*) from LISTCLTPRLBas");
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_FALSE(Close(card, {IDYES}));
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), seen + 2) << "the question and the error";
    EXPECT_EQ(boxes.back().text, W("Ошибка [200000]: ") + ErrorText(200000));
    delete card;
    EXPECT_EQ(Int("select count(*) from LISTCLTSELBas") * 1000 + Int("select count(*) from LISTCLTPRLBas"), rows);
    EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where SLULINN='7700000555'"), 0);
    EXPECT_EQ(Int("select count(*) from LISTCLTPRLBas where NAC=33"), 0);
    if (c.undo) {
      ASSERT_TRUE(data_.Run(c.undo, {}, err));
    }
  }
}

// Should a key ever lead to another supplier's buyer, the card neither loads
// that row nor saves over it (310000), and nothing is written.
TEST_F(BuyerCardTest, ARowOfAnotherSupplierIsNeitherLoadedNorSaved) {
  auto* foreign = new TEDITCLN(main_, 8, 100);
  EXPECT_EQ(foreign->FError, kErrCardNoBuyer) << "firm 200's buyer in firm 100's card";
  EXPECT_FALSE(foreign->PrepareCard());
  delete foreign;
  TEDITCLN* card = Open(8, 200);
  std::int32_t err = 0;
  ASSERT_TRUE(data_.Run("update LISTCLTSELBas set PSELID=100 where Kyy=8", {}, err));
  Type(card->EDSLULINN, "7700000200");
  EXPECT_FALSE(Close(card, {IDYES}));
  EXPECT_EQ(boxes_->Boxes().back().text, W("Ошибка [310000]: ") + ErrorText(310000));
  delete card;
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where SLULINN='7700000200'"), 0);
}

// Firm 200's card of its buyer 8, the newest (the highest key), stays open
// while a colleague deletes the buyer and a user of firm 100 makes a buyer of
// its own: the new buyer takes a key never given before, so «Да» over the
// card is told 200000 and writes nothing into firm 100's buyer, and firm
// 200's documents of the deleted buyer name no other buyer.
void BuyerCardTest::TheKeyOfADeletedBuyerIsNotGivenAgain() {
  ASSERT_EQ(Int("select max(Kyy) from LISTCLTSELBas"), 8);
  ASSERT_GT(Int("select count(*) from LISTHEADEPDBas where pCLTSEL=8"), 0) << "firm 200's documents of buyer 8";
  TEDITCLN* card = Open(8, 200);
  std::int32_t err = 0;
  ASSERT_TRUE(data_.Run("delete from LISTCLTSELBas where Kyy=8", {}, err));
  TEDITCLN* made = Open(0, 100);
  Type(made->EDSLKAD, "K-900");
  EXPECT_TRUE(Close(made, {IDYES}));
  delete made;
  EXPECT_EQ(Int("select Kyy from LISTCLTSELBas where SLKAD='K-900'"), 9) << "a key never given before";
  Type(card->EDSLULINN, "7700000200");
  const std::size_t seen = boxes_->Boxes().size();
  EXPECT_FALSE(Close(card, {IDYES, IDYES}));
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), seen + 2) << "the question and the error";
  EXPECT_EQ(boxes.back().text, W("Ошибка [200000]: ") + ErrorText(200000));
  delete card;
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas where SLULINN='7700000200'"), 0);
  EXPECT_EQ(Int("select count(*) from LISTHEADEPDBas H join LISTCLTSELBas B on B.Kyy=H.pCLTSEL where H.pCLTSEL=8"),
            0);
}

TEST_F(BuyerCardTest, TheKeyOfADeletedBuyerIsNotGivenAgain) { TheKeyOfADeletedBuyerIsNotGivenAgain(); }

// The same on a data file the build before made, which the server took over at its start.
class BuyerCardOnAnEarlierDataFileTest : public BuyerCardTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    BuyerCardTest::SetUpData(store);
    std::int32_t err = 0;
    ASSERT_TRUE(AsTheEarlierBuildMadeThem(store, err)) << err;
  }
};

TEST_F(BuyerCardOnAnEarlierDataFileTest, TheKeyOfADeletedBuyerIsNotGivenAgain) {
  bool buyers = false;
  for (const TKeysTaken& k : srv_.KeysTaken()) buyers = buyers || (k.table == "LISTCLTSELBas" && k.rows == 8);
  EXPECT_TRUE(buyers) << "the buyers' table taken over with its 8 rows";
  TheKeyOfADeletedBuyerIsNotGivenAgain();
}

// Records, at each command, whether the buyer's row was already visible to
// another connection, i.e. committed.
std::vector<std::int64_t> gCommittedAtSend;
std::uint8_t CheckingSender(std::int32_t& db, const ShortStr& group, const ShortStr& command, const ShortStr& params,
                            bool wait);

// The card's question comes before its transactions and its error box after
// them, so that a user who takes his time keeps no other supplier's write
// waiting. A commit that the server answers with 10060 (it rolled back a
// transaction left idle past its bound), the check's or the save's, keeps the
// card open with that code and its text.
TEST_F(BuyerCardTest, NoBoxOfTheCardIsUpInsideATransaction) {
  auto probe = std::make_shared<LockProbeBoxes>(opt_.dataFile);
  boxes_ = probe;
  SetMesBoxProvider(boxes_);
  struct Case {
    const char* kad;
    std::int32_t commitCut;  // commits answered before the one answered 10060; -1 none
    std::int32_t err;
  };
  const Case cases[] = {{"", -1, 310003}, {"K-002", -1, 310001}, {"K-777", 0, PubErrorCode(10060)},
                        {"K-777", 1, PubErrorCode(10060)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kad) + " " + std::to_string(c.commitCut));
    TEDITCLN* card = Open(1);
    Type(card->EDSLKAD, c.kad);
    if (c.commitCut >= 0) {
      TFault f = TFault::Refuse(rcmCommitTransaction, 10060);
      f.skip = c.commitCut;
      srv_.Hooks().Arm(f);
    }
    const std::size_t seen = probe->Boxes().size();
    EXPECT_FALSE(Close(card, {IDYES}));
    const auto boxes = probe->Boxes();
    ASSERT_EQ(boxes.size(), seen + 2) << "the question and the error";
    EXPECT_EQ(boxes[seen + 1].text, W("Ошибка [") + std::to_string(c.err) + "]: " + ErrorText(c.err));
    EXPECT_EQ(probe->Free(), std::vector<bool>(boxes.size(), true));
    delete card;
  }
}

TEST_F(BuyerCardTest, AFailedSaveOfANewBuyerLeavesNoKeyAndTheNextSaveInserts) {
  std::int32_t err = 0;
  ASSERT_TRUE(data_.Run("create trigger NoAssign before insert on LISTCLTPRLBas "
                        "begin select raise(abort, 'refused'); end",
                        {}, err));
  const std::int64_t buyers = Int("select count(*) from LISTCLTSELBas");
  TEDITCLN* card = Open(0);
  card->FSendCommand = CheckingSender;
  gCommittedAtSend.clear();
  Type(card->EDSLKAD, "N-'1'");
  card->IMGEDTEvent();
  Pick(card->CLTLIST, "pBUYID", 18);
  EXPECT_EQ(I32(REC(card, pBUYID)), 18);
  EXPECT_FALSE(card->PNEDITDATAKM->Visible());
  card->IMGEDTPRLEvent();
  Pick(card->PRLLIST, "Kyy", 2);

  EXPECT_FALSE(Close(card, {IDYES}));
  EXPECT_EQ(I32(REC(card, Kyy)), 0) << "the rolled-back key is not kept";
  EXPECT_EQ(Int("select count(*) from LISTCLTSELBas"), buyers);
  EXPECT_TRUE(gCommittedAtSend.empty()) << "no command for a change that was rolled back";
  EXPECT_EQ(boxes_->Boxes().back().caption, W("Статус"));

  ASSERT_TRUE(data_.Run("drop trigger NoAssign", {}, err));
  EXPECT_TRUE(Close(card, {IDYES}));
  delete card;
  const auto rows = Query("select Kyy, pBUYID, PSELID from LISTCLTSELBas where SLKAD=?", {TSqlValue::MakeText("N-'1'")});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1].i, 18);
  EXPECT_EQ(rows[0][2].i, 100);
  const auto assigned = Query("select pPRL, pSELID from LISTCLTPRLBas where pCLTSEL=?", {TSqlValue::MakeInt(rows[0][0].i)});
  ASSERT_EQ(assigned.size(), 1u);
  EXPECT_EQ(assigned[0][0].i, 2);
  EXPECT_EQ(gCommittedAtSend, (std::vector<std::int64_t>{1, 1})) << "both commands after the commit";
  EXPECT_EQ(Commands().size(), 2u);
}

std::uint8_t CheckingSender(std::int32_t& db, const ShortStr& group, const ShortStr& command, const ShortStr& params,
                            bool wait) {
  gCommittedAtSend.push_back(BuyerCardTest::Current()->CommittedNew("N-'1'"));
  return SendServerCommand(db, group, command, params, wait);
}

// What the user types that the record's code page lacks is saved as the
// look-alikes the edit showed; what has none is named in a box and left out.
TEST_F(BuyerCardTest, TypedTextIsSavedAsTheCardShowedIt) {
  TEDITCLN* card = Open(5);
  struct Case {
    TWEdit* edit;
    const char* column;
    const char *typed, *saved;
  };
  const Case cases[] = {
      {card->EDSLULCOD, "SLULCOD", "K–1 «A»", "K-1 \"A\""},
      {card->EDSLULNAM, "SLULNAM", "«Здоровье» — 3 €", "\"Здоровье\" - 3 EUR"},
      {card->EDSLULINN, "SLULINN", "7701 № 5", "7701 № 5"},
      {card->EDSLKAD, "SLKAD", "K-5…", "K-5..."},
      {card->EDSLFADR, "SLFADR", "ул. Лесная § 5", "ул. Лесная  5"},
  };
  for (const Case& c : cases) {
    c.edit->TextFromFace(W(c.typed));
    EXPECT_EQ(c.edit->Text(), W(c.saved)) << c.column;
  }
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, W("Поле не хранит эти символы, они убраны из текста: §"));
  EXPECT_TRUE(Close(card, {IDYES}));
  delete card;
  for (const Case& c : cases)
    EXPECT_EQ(Query(std::string("select ") + c.column + " from LISTCLTSELBas where Kyy=5")[0][0].s, c.saved);
}

// Typing as a user does, one character at a time.
void TypeKeys(TWEdit* e, const char* utf8) {
  const std::string all = W(utf8);
  e->TextFromFace("");
  for (std::size_t n = 1; n <= all.size(); ++n) e->TextFromFace(all.substr(0, n));
}

// Buyer 5's price list (assignment 4) holds 500 and 12.5. A number typed with
// the point or with a Russian keyboard's comma is stored as shown; a cleared
// one stores zero, which the card then shows.
TEST_F(BuyerCardTest, ANumberTypedEitherWayIsStoredAsShown) {
  const struct {
    const char *sum, *nac;
    double savedSum, savedNac;
  } cases[] = {{"1500,75", "7,5", 1500.75, 7.5}, {"1500.5", "7.25", 1500.5, 7.25}, {"", "", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sum) + " " + c.nac);
    TEDITCLN* card = Open(5);
    TypeKeys(card->EDORDMINSUM, c.sum);
    TypeKeys(card->EDNAC, c.nac);
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_TRUE(Close(card, {IDYES}));
    ASSERT_EQ(boxes_->Boxes().size(), seen + 1) << "the question alone";
    EXPECT_EQ(boxes_->Boxes()[seen].text, W("Текущие настройки были изменены. Сохранить изменения?"));
    delete card;
    const auto row = Query("select ORDMINSUM, NAC from LISTCLTPRLBas where Kyy=4");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0].r, c.savedSum);
    EXPECT_EQ(row[0][1].r, c.savedNac);
    card = Open(5);
    EXPECT_EQ(F64(REC(card, NAC)), c.savedNac) << "read back as stored";
    delete card;
  }
}

// A text that is no number keeps the card open, the record unsaved, with a
// box that names the field and the text and the focus on that field: also
// when nothing else changed, where the card would close without a question.
TEST_F(BuyerCardTest, ATextThatIsNoNumberIsNamedAndNothingIsSaved) {
  const struct {
    TWEdit* TEDITCLN::*edit;
    const char *typed, *field;
  } cases[] = {{&TEDITCLN::EDNAC, "7,5x", "Наценка для прайс-листа"},
               {&TEDITCLN::EDNAC, "7,5,1", "Наценка для прайс-листа"},
               {&TEDITCLN::EDORDMINSUM, "1 500,75", "Минимальная сумма заявки для прайс-листа"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TEDITCLN* card = Open(5);
    TWEdit* e = card->*c.edit;
    TypeKeys(e, c.typed);
    card->EDSLULNAM->SetFocus();
    const std::size_t seen = boxes_->Boxes().size();
    EXPECT_FALSE(Close(card, {IDYES}));
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), seen + 1) << "no question before the text is a number";
    EXPECT_EQ(boxes[seen].text,
              W("Значение [") + W(c.typed) + W("] поля «") + W(c.field) + W("» не соответствует формату поля"));
    EXPECT_EQ(boxes[seen].caption, W("Ввод значения"));
    EXPECT_EQ(card->ActiveControl(), e);
    EXPECT_EQ(e->Text(), W(c.typed)) << "the text stays for the user to mend";
    delete card;
    const auto row = Query("select ORDMINSUM, NAC from LISTCLTPRLBas where Kyy=4");
    EXPECT_EQ(row[0][0].r, 500);
    EXPECT_EQ(row[0][1].r, 12.5);
  }
}

TEST_F(BuyerCardTest, NoSendsNothingAndCancelKeepsTheEdits) {
  TEDITCLN* card = Open(3);
  Type(card->EDSLKAD, "K-002-longer");
  Type(card->EDSLKAD, "K-002");
  EXPECT_TRUE(Close(card, {})) << "an edit back to the loaded value is no change";
  EXPECT_TRUE(boxes_->Boxes().empty());
  Type(card->EDSLFADR, "новый адрес");
  const std::size_t lines = Logged("").size();
  EXPECT_FALSE(Close(card, {IDCANCEL}));
  EXPECT_EQ(card->EDSLFADR->Text(), W("новый адрес"));
  EXPECT_TRUE(Close(card, {IDNO}));
  EXPECT_EQ(Logged("").size(), lines) << "no statement at all";
  delete card;
  EXPECT_EQ(Query("select SLFADR from LISTCLTSELBas where Kyy=3")[0][0].s, "г. Самара, точка 3");
}

// ---- the buyer lookup's search ----------------------------------------------------------------

TEST_F(BuyerCardTest, TheSearchToggles) {
  TEDITCLN* card = Open(0);
  card->IMGEDTEvent();
  auto keys = [&] {
    std::vector<std::int32_t> out;
    TWGrid* g = card->CLTLIST;
    g->GoEdge(true);
    Paint(g);
    for (int i = 0; i < 50 && !g->GetEmpty(); ++i) {
      const std::int32_t k = IntOf(g, "pBUYID");
      if (!out.empty() && out.back() == k) break;
      out.push_back(k);
      g->DoKeyCommand(1248);
      Paint(g);
    }
    return out;
  };
  const auto all = keys();
  Type(card->EDFULNAM, "здоров");
  std::int32_t enter = 13;
  card->LookupSearchKeyDown(enter);
  EXPECT_EQ(enter, 0);
  EXPECT_TRUE(card->FOnFiltr);
  EXPECT_EQ(keys(), (std::vector<std::int32_t>{13, 14, 17})) << "case-insensitive, Cyrillic";
  card->FindInClientList();
  EXPECT_FALSE(card->FOnFiltr) << "unchanged texts drop the filter";
  EXPECT_EQ(keys(), all);
  card->FindInClientList();
  EXPECT_TRUE(card->FOnFiltr);
  Type(card->EDFULNAM, "");
  card->FindInClientList();
  EXPECT_FALSE(card->FOnFiltr) << "no condition";
  // Enter on an empty lookup grid changes nothing.
  Type(card->EDFARD, "нет такого");
  card->FindInClientList();
  EXPECT_TRUE(card->CLTLIST->GetEmpty());
  const auto before = card->FsCLTSELLIST;
  card->CLTLIST->DoKeyCommand(13);
  EXPECT_EQ(std::memcmp(&before, &card->FsCLTSELLIST, sizeof before), 0);
  card->IMGCLOSEEvent();
  EXPECT_EQ(card->EDFARD->Text(), "") << "hiding resets the search";
  delete card;
}

// The search by number takes the number shown: one that is no number is named
// and the search stays as it was; a cleared one is no number at all.
TEST_F(BuyerCardTest, TheSearchByNumberTakesTheNumberShownOrSaysWhyNot) {
  TEDITCLN* card = Open(0);
  card->IMGEDTEvent();
  TypeKeys(card->EDFPBUYID, "14");
  card->FindInClientList();
  ASSERT_TRUE(card->FOnFiltr);
  EXPECT_EQ(IntOf(card->CLTLIST, "pBUYID"), 14);
  TypeKeys(card->EDFPBUYID, "13x");
  card->EDFULNAM->SetFocus();
  const std::size_t seen = boxes_->Boxes().size();
  card->FindInClientList();
  ASSERT_EQ(boxes_->Boxes().size(), seen + 1);
  EXPECT_EQ(boxes_->Boxes()[seen].text, W("Значение [13x] поля «КАД» не соответствует формату поля"));
  EXPECT_EQ(card->ActiveControl(), card->EDFPBUYID);
  EXPECT_TRUE(card->FOnFiltr) << "the search in force stays";
  EXPECT_EQ(IntOf(card->CLTLIST, "pBUYID"), 14);
  TypeKeys(card->EDFPBUYID, "");
  card->FindInClientList();
  EXPECT_FALSE(card->FOnFiltr) << "a cleared number is none";
  EXPECT_EQ(boxes_->Boxes().size(), seen + 1);
  delete card;
}

}  // namespace
