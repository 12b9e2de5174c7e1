// The button: the sign-in dialog's design streams, scaling with the right
// anchor at 1280 x 1024, Default on Enter and Esc closing the window, the grid
// link, the group switch, what the snapshot and the settings cover, and the
// registration.
#include "toolkit/core/wbutton.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "testing/toolkit/core/wctltest.h"

namespace {

// Drives the button through a copy of a sign-in dialog with a client area of 598 by 227, designed
// for a 1920 by 1080 screen. Two helpers stream its buttons: one with a glyph, anchored right and
// bottom, and one with a caption that is the default button. The tests build on these for placing,
// scaling, keys, grid links, the group switch and settings. Most need no visible window; those
// that send keys or clicks show it first.
class WButtonTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    // The sign-in dialog: designed for 1920 x 1080 with a 598 x 227 client area.
    form_->FWidthScreen = 1920;
    form_->FHeightScreen = 1080;
    form_->SetClientWidth(598);
    form_->SetClientHeight(227);
  }
  // The button ends 3 pixels before the client edge, 598 - 570 - 25, and that margin is what the
  // scaling test follows. Its anchors are loaded but not yet applied.
  TWButton* Ext() {
    auto* b = TWButton::CreateX("BTNEXT", form_.get(), form_.get());
    Stream s;
    s.Set(15, akRight | akBottom).Bool(33, false).Str(18, "").Str(44, "DOWNB_BMP").Bool(46, true);
    s.Int(4, 570).Int(5, 54).Int(6, 25).Int(7, 20);
    b->LoadProps(s.data(), s.High());
    return b;
  }
  // Its right edge, 460 + 138, is exactly the client width, but it has no right anchor, so it
  // scales from its left edge.
  TWButton* Connect() {
    auto* b = TWButton::CreateX("BTNCONNECT", form_.get(), form_.get());
    Stream s;
    s.Str(18, "Соединиться"_w).Bool(20, true).Bool(46, true).Int(4, 460).Int(5, 200).Int(6, 138).Int(7, 27);
    b->LoadProps(s.data(), s.High());
    return b;
  }
};

TEST_F(WButtonTest, DesignStreamsPlaceTheButtonAndLoadItsGlyph) {
  auto* bare = TWButton::CreateX("BARE", form_.get(), form_.get(), "", "подсказка"_w);
  EXPECT_EQ(bare->Left(), 0);
  EXPECT_EQ(bare->Top(), 0);
  // Creation by name leaves the design place unset, although the button already stands at 0, 0.
  EXPECT_EQ(bare->FZLeft, -1);
  EXPECT_TRUE(bare->ShowHint());
  EXPECT_EQ(bare->PopupMenu()->Name(), "pupMenu");

  TWButton* ext = Ext();
  EXPECT_EQ(ext->Anchors(), akLeft | akTop);  // waits for ForAnchors
  EXPECT_TRUE(ext->FAnchorsLoaded);
  ext->ForAnchors();
  EXPECT_EQ(ext->Anchors(), akRight | akBottom);
  EXPECT_FALSE(ext->TabStop());
  EXPECT_EQ(ext->Bitmap(), "DOWNB_BMP");
  EXPECT_EQ(ext->Glyph().Width(), 16);
  EXPECT_EQ(ext->Glyph().Height(), 16);
  EXPECT_EQ((std::vector<int>{ext->FZLeft, ext->FZTop, ext->FZWidth, ext->FZHeight}),
            (std::vector<int>{570, 54, 25, 20}));
  EXPECT_EQ(ext->FMPrp.foz, ext->Font().Size());
  // A later stream does not move the design values; a name found nowhere keeps the glyph.
  Stream again;
  // A second stream, as a window might load later: it moves the button and stores the new bitmap
  // name, while FZLeft and the glyph stay with the first stream.
  again.Int(4, 10).Str(44, "NOWHERE_BMP").End();
  ext->LoadProps(again.data(), again.High());
  EXPECT_EQ(ext->Left(), 10);
  EXPECT_EQ(ext->FZLeft, 570);
  EXPECT_EQ(ext->Bitmap(), "NOWHERE_BMP");
  EXPECT_EQ(ext->Glyph().Width(), 16);
}

TEST_F(WButtonTest, ScalesToTheScreenKeepingTheRightMarginAndRestoresItsFontOnADisplayChange) {
  TWButton* ext = Ext();
  TWButton* con = Connect();
  auto* own = TWButton::CreateX("OWN", form_.get(), form_.get());
  auto* bare = TWButton::CreateX("GLYPH", form_.get(), form_.get());
  for (TWButton* b : {own, bare}) {
    Stream s;
    // Number 25 opens the font's own properties, closed by the first End; the numbers after it
    // belong to the button again. Loading a font also turns ParentFont off, and without that Masht
    // would leave the font alone.
    s.Num(25).Str(4, "Arial").Int(6, 12).End().Int(4, 10).Int(5, 10).Int(6, 50).Int(7, 20);
    b->LoadProps(s.data(), s.High());
    EXPECT_FALSE(b->ParentFont());
  }
  // Only this one gets a caption, so the two buttons differ in nothing else that decides between
  // the width and the height factor.
  own->SetCaption("OK");
  // Must come before the scaling, which looks at the applied anchors to find the right-anchored
  // button.
  form_->ForAllAnchors();
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);

  // kw = 2/3, kh = 1024/1080; the window's client width becomes 398.
  ASSERT_EQ(form_->ClientWidth(), 398);
  struct Want {
    TWButton* b;
    int left, top, width, height;
  } want[] = {
      {ext, 398 - 2 - 16, 51, 16, 18},  // right margin 3 x kw = 2
      {con, 306, 189, 92, 25},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(w.b->Name());
    // Each part is cut to a whole number by itself: for the captioned button 460 gives 306.67 and
    // so 306, 200 gives 189.6 and so 189, 27 gives 25.6 and so 25.
    EXPECT_EQ((std::vector<int>{w.b->Left(), w.b->Top(), w.b->Width(), w.b->Height()}),
              (std::vector<int>{w.left, w.top, w.width, w.height}));
  }
  EXPECT_EQ(own->Font().Size(), 8);    // a caption: 12 x kw, rounded
  EXPECT_EQ(bare->Font().Size(), 11);  // none: 12 x kh
  // A button that takes its parent's font is not scaled separately and must not lose that tie.
  EXPECT_TRUE(con->ParentFont());

  Screen->SetSizeForTest(1920, 1080);
  form_->MashtForm(mshDisp);
  // Back at the design screen both factors are 1, so 12 can only come from the stored design size;
  // the present sizes were 8 and 11.
  EXPECT_EQ(own->Font().Size(), 12);
  EXPECT_EQ(bare->Font().Size(), 12);
  EXPECT_EQ(ext->Left(), 570);
  EXPECT_EQ(con->Width(), 138);
}

TEST_F(WButtonTest, EnterClicksTheDefaultButtonAndEscOnAButtonClosesItsWindow) {
  TWButton* con = Connect();
  auto* edit = new TEdit(form_.get());
  edit->SetParent(form_.get());
  edit->SetBounds(10, 10, 100, 24);
  int clicks = 0;
  // Replaces the handler that runs the grid link, so the count shows only clicks on the button.
  con->OnClick = [&clicks](TControl*) { ++clicks; };  // the window's own handler
  form_->ShowRaw();
  ASSERT_TRUE(edit->SetFocus());
  // The key goes to the edit, not to the button: Enter must find the window's default button from
  // another control.
  SimulateKey(edit->Handle(), VK_RETURN);
  EXPECT_EQ(clicks, 1);

  ASSERT_TRUE(con->SetFocus());
  // An ordinary letter comes first, with the message loop run after it, to show that it is Esc and
  // not just any key that closes the window.
  SimulateKey(con->Handle(), 'A');
  Application->ProcessMessages();
  ASSERT_TRUE(form_);
  SimulateKey(con->Handle(), VK_ESCAPE);
  EXPECT_TRUE(form_);  // closes from the loop, after the key
  Application->ProcessMessages();
  // The window has taken the button and the edit with it, so neither pointer may be used after
  // this.
  EXPECT_FALSE(form_);
}

TEST_F(WButtonTest, APressRunsTheKeyCommandOfTheLinkedGrid) {
  auto* grid = new FakeGrid(form_.get());
  grid->SetName("GRID");
  grid->SetParent(form_.get());
  TWButton* b = Connect();
  form_->ShowRaw();

  // Written in lower case on purpose: the grid is called GRID and must still be found, while
  // FGridName keeps the spelling given.
  b->SetGridEvent("grid.DEL");
  EXPECT_EQ(b->GridEvent(), "DEL");
  EXPECT_EQ(b->GridLink().FGridName, "grid");
  EXPECT_EQ(b->GridLink().FGridCode, 1306u);
  ASSERT_TRUE(SimulateClick(b, 5, 5, 5, 5));
  b->SetGridEvent("INS");  // a key alone keeps the grid
  ASSERT_TRUE(SimulateClick(b, 5, 5, 5, 5));
  // An unknown key gives code 0, and the click after it must send nothing. That is why the grid
  // has recorded two codes after three clicks.
  b->SetGridEvent("GRID.NOSUCHKEY");
  EXPECT_EQ(b->GridLink().FGridCode, 0u);
  ASSERT_TRUE(SimulateClick(b, 5, 5, 5, 5));
  EXPECT_EQ(grid->codes, (std::vector<std::uint32_t>{1306, 1305}));

  // A grid made after the link was set stays unlinked.
  TWButton* early = Ext();
  early->SetGridEvent("LATER.DEL");
  auto* later = new FakeGrid(form_.get());
  later->SetName("LATER");
  later->SetParent(form_.get());
  EXPECT_EQ(early->GridLink().FGridObj, nullptr);
  // Called directly, a click without a grid must simply do nothing; the grid of that name, made
  // since, gets no code.
  early->DoClick();
  EXPECT_TRUE(later->codes.empty());
}

TEST_F(WButtonTest, OnlyAButtonWithoutClosingKindFollowsTheGroupSwitch) {
  TWButton* b = Connect();
  const struct {
    TCloseFormButton kind;
    bool enabled;
  } cases[] = {{bcfNIL, false}, {bcfYES, true}, {bcfNOU, true}};
  for (const auto& c : cases) {
    // The first case leaves the button disabled, so each one starts from an enabled button again.
    b->SetEnabled(true);
    b->SetCloseFormType(c.kind);
    b->EnabledA(false);
    EXPECT_EQ(b->Enabled(), c.enabled) << int(c.kind);
  }
}

TEST_F(WButtonTest, SnapshotAndSettingsLeaveOutEnabledAndVisible) {
  TWButton* b = Connect();
  b->FixSettings();
  EXPECT_FALSE(b->NewSettings());
  b->SetEnabled(false);
  b->SetVisible(false);
  // Both properties now differ from the state at the snapshot, yet the button reports no change,
  // and the text stays empty too.
  EXPECT_FALSE(b->NewSettings());
  b->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "");

  b->SetAnchors(akLeft | akTop | akRight);
  b->SetCaption("Войти"_w);
  // The form has no grid F, but the key part is kept all the same, and it alone appears in the
  // settings text.
  b->SetGridEvent("F.^F05");
  // The text below has no TabOrder line, so a value of -2 must leave the tab order as it was in
  // the snapshot.
  b->SetTabOrder(-2);
  EXPECT_TRUE(b->NewSettings());
  b->TransSetts();
  EXPECT_EQ(form_->SettsTextSoFar(), "+ BTNCONNECT<TWButton>;\r\n"
                                     "  Anchors=[akLeft,akTop,akRight];\r\n"
                                     "  Caption=\"" + "Войти"_w + "\";\r\n"
                                     "  GridEvent=\"^F05\";\r\n"
                                     "  \\;\r\n");
}

TEST_F(WButtonTest, CompiledSettingsApplyByNameAndTypeButNotEnabledOrVisible) {
  auto* grid = new FakeGrid(form_.get());
  // The grid gets its name before the link is set, because the link looks it up only at that
  // moment.
  grid->SetName("GRID");
  TWButton* b = Connect();
  b->SetGridEvent("GRID.DEL");
  b->RegClass(m_, true);
  Value(Prop("TWBUTTON", "Caption"), "Выход"_w);
  Value(Prop("TWBUTTON", "Enabled"), 0);
  Value(Prop("TWBUTTON", "Visible"), 0);
  // Bits 0 and 2 make 5, which is akLeft and akRight; the length is given because a set is raw
  // bytes and not text.
  Value(Prop("TWBUTTON", "Anchors"), std::string_view("\x05", 1));
  Value(Prop("TWBUTTON", "GridEvent"), "INS");
  Value(Prop("TWBUTTON", "Left"), 33);
  Value(Prop("TWBUTTON", "CloseFormType"), bcfYES);
  QYRTC* other = RegRtvClass(m_, "TOTHER");
  // The button has Techno on from its stream. This value would turn it off if settings went by
  // name alone, so FTechno staying true shows that the type code counts as well.
  Value(AddRtvProp(m_, other, "Techno", pcInt, 9), 0);  // the name with another type code
  const TQYAVCL values = Chain();
  b->ForwSettsIn(&values);
  EXPECT_EQ(b->Caption(), "Выход"_w);
  EXPECT_TRUE(b->Enabled());
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(b->Anchors(), akLeft | akRight);  // at once, not waiting for ForAnchors
  // The setting held only a key, so the code changes from 1306 to 1305 and the grid linked before
  // stays.
  EXPECT_EQ(b->GridLink().FGridCode, 1305u);
  EXPECT_EQ(b->GridLink().FGridObj, FakeGrid::Of(grid));
  EXPECT_EQ(b->Left(), 33);
  // Settings move the button but not its design place, so a later scaling starts from 460 and not
  // from 33.
  EXPECT_EQ(b->FZLeft, 460);
  EXPECT_EQ(b->CloseFormType(), bcfYES);
  EXPECT_TRUE(b->FTechno);
}

TEST_F(WButtonTest, RegistersItsTableOnceWithTheFontClass) {
  TWButton::RegClassQYFRE(m_, false);
  // With false the call must leave the module untouched; the two calls with true after it must
  // still give a single set of properties.
  EXPECT_EQ(FindRtv(m_, "TWBUTTON"), nullptr);
  TWButton::RegClassQYFRE(m_, true);
  TWButton::RegClassQYFRE(m_, true);
  QYRTC* c = FindRtv(m_, "TWBUTTON");
  ASSERT_NE(c, nullptr);
  // The Font property is a class of its own, so registering the button has to bring that class
  // along.
  EXPECT_NE(FindRtv(m_, "TWFONT"), nullptr);
  std::vector<int> nums, codes;
  for (QYCLP* p = c->dsc->fir; p; p = p->nxt) {
    nums.push_back(p->nup);
    codes.push_back(p->fbt);
  }
  EXPECT_EQ(nums, (std::vector<int>{2,  3,  4,  5,  6,  7,  8,  9,  11, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25,
                                    26, 27, 28, 29, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 44, 45, 46, 47, 48}));
  // Runs parallel to the numbers above: the 20th entry, 33, belongs to property 25, Font, and the
  // 11th, 30, to property 15, Anchors. A new table row needs an entry in both lists.
  EXPECT_EQ(codes, (std::vector<int>{7,  10, 7,  7,  7,  7,  7,  18, 7,  29, 30, 29, 10, 18, 10, 7,  29, 29, 10, 33,
                                     7,  10, 10, 10, 10, 7,  10, 10, 29, 29, 7,  7,  29, 7,  18, 29, 10, 18, 18}));
  const auto* kind = As<QYENU>(Prop("TWBUTTON", "CloseFormType")->abt);
  ASSERT_NE(kind, nullptr);
  // One for each name in the button's list of closing kinds.
  EXPECT_EQ(kind->qen, 3);
}

}  // namespace
