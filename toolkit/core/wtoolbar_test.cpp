// The tool bar: items from design streams (by name, refused names, records
// without a name), the snapshot with one record per item between 45 and 48,
// the settings block of one changed item, pictures of the image list, the
// release of items before their buttons, registration, and items applied
// from a settings text through the script language.
#include "toolkit/core/wtoolbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "platform/vcl/menus.h"
#include "resources/resources.h"
#include "testing/toolkit/core/wctltest.h"
#include "testing/toolkit/core/wsettstest.h"

namespace {

// Follows the tool bar from design stream to script. The first fixture feeds hand-written records
// to a bar through LoadProps, then checks the items, the snapshot and the settings text. The
// second makes a window, changes it, and makes it again from the saved file, or starts from a file
// written by hand, so values also pass through the script language and ForwSettsIn. Warnings land
// in a recording provider that the tests read back. FixSettings must run before NewSettings or
// TransSetts, which compare the bar with the snapshot it took.
constexpr std::uint8_t kLeftRight = 1 | 4;

// The window owns the bar and bar_ only points to it, so a test that deletes the bar must set bar_
// again before using it.
class WToolBarTest : public WCtlTest {
 protected:
  void SetUp() override {
    WCtlTest::SetUp();
    boxes_ = std::make_shared<RecordingBoxes>();
    // Installed before any stream is loaded, so that warnings about refused names are recorded.
    SetMesBoxProvider(boxes_);
    bar_ = new TWToolBar(form_.get());
    bar_->SetName("TOOLS");
    bar_->SetParent(form_.get());
  }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    WCtlTest::TearDown();
  }
  // Two items, SAVE and FIND, and a bar anchored left and right.
  void LoadDesign() {
    Stream s;
    s.Set(14, kLeftRight).Int(17, 30).Int(18, 40);
    // Num(47) opens an item record and the inner End closes it. The name has to be the first
    // entry, because LoadItem finds or makes the item by it.
    s.Num(47).Str(1, "SAVE").Str(3, "Save it").Enum(5, tbsCheck).End();
    s.Num(47).Str(1, "FIND").Enum(5, tbsSeparator).Int(6, 12).End();
    s.Bool(48, true).End();
    bar_->LoadProps(s.data(), s.High());
  }
  // The snapshot as numbers, each item record as [name numbers].
  std::string SnapshotShape() {
    std::string out;
    form_->BegCmp(bar_->Snapshot());
    for (std::uint8_t n; form_->NextProp(n);) {
      if (n == 47) {
        out += " 47[";
        for (std::uint8_t k; form_->NextProp(k);) {
          const TPropDesc<TWToolButton>* d = proptable::Find(TWToolButton::Table(), k);
          if (!d) return out + " ?";
          out += std::to_string(k) + (k == 1 ? ":" + form_->PropStr() : "") + " ";
          // PropStr has already consumed the name; skipping it again would eat the next entry.
          if (k != 1) Skip(d->code);
        }
        // Each entry leaves a trailing space, and the last one becomes the bracket: "7 " ends as
        // "7]".
        out.back() = ']';
        continue;
      }
      const TPropDesc<TWToolBar>* d = proptable::Find(TWToolBar::Table(), n);
      if (!d) return out + " ?";
      out += " " + std::to_string(n);
      Skip(d->code);
    }
    form_->EndCmp();
    return out;
  }
  // Consumes one value by its type code, so that the next NextProp reads a property number and not
  // part of a value. Booleans and enumerations fall to PropByte.
  void Skip(std::uint8_t code) {
    if (code == pcInt) form_->PropInt();
    else if (code == pcStr) form_->PropStr();
    else if (code == pcSet) form_->PropSet();
    else form_->PropByte();
  }

  std::shared_ptr<RecordingBoxes> boxes_;
  TWToolBar* bar_ = nullptr;
};

TEST_F(WToolBarTest, ItemsComeFromStreamRecordsByName) {
  Stream s;
  s.Set(14, kLeftRight).Set(26, 0);
  s.Num(47).Str(1, "SAVE").Str(3, "Save it").Enum(5, tbsCheck).End();
  s.Num(47).Str(1, "FIND").Enum(5, tbsSeparator).Int(6, 50).End();
  // This record has no Style, so the tbsCheck of the first SAVE record remains while the hint is
  // replaced.
  s.Num(47).Str(1, "SAVE").Str(3, "Save now").End();  // the same item again: its values win
  s.Num(47).Int(6, 9).Str(1, "LATE").End();           // no name first: passed over
  // The component lookup ignores letter case and returns SAVE, but ButtonByName then compares the
  // names exactly and gives null.
  s.Num(47).Str(1, "save").Int(6, 9).End();           // another component's name in other case
  // The lookup finds the menu, which has no entry in FItemOf.
  s.Num(47).Str(1, "pupMenu").End();                  // the bar's pop-up menu
  // No component has this name, so it is the probe's SetName that refuses it, before a button is
  // made.
  s.Num(47).Str(1, "1st").End();                      // no identifier
  // These values apply only if each skipped record was read exactly up to its end byte.
  s.Bool(48, true).Int(17, 30).End();
  bar_->LoadProps(s.data(), s.High());

  ASSERT_EQ(bar_->ItemCount(), 2);
  EXPECT_EQ(bar_->ButtonCount(), 2);
  TWToolButton* save = bar_->Item(0);
  TWToolButton* find = bar_->Item(1);
  EXPECT_EQ(save->Name(), "SAVE");
  EXPECT_EQ(save->Button()->Hint(), "Save now");
  EXPECT_EQ(save->Button()->Style(), tbsCheck);
  EXPECT_EQ(find->Name(), "FIND");
  EXPECT_EQ(find->Button()->Width(), 50);
  EXPECT_EQ(find->Button()->Parent(), bar_);
  EXPECT_EQ(find->Button()->Owner(), bar_);
  // Values after the records still apply; anchors wait for ForAnchors.
  EXPECT_TRUE(bar_->FTechno);
  EXPECT_EQ(bar_->ButtonHeight(), 30);
  EXPECT_EQ(bar_->EdgeBorders(), 0);
  EXPECT_EQ(bar_->Anchors(), akLeft | akTop);
  bar_->ForAnchors();
  EXPECT_EQ(bar_->Anchors(), kLeftRight);

  const auto boxes = boxes_->Boxes();
  // One box each for save, pupMenu and 1st. The record without a leading name never reaches
  // NamedItem and gives none.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Кнопка [save] панели [TOOLS] не создана: имя не годится"_w);
  EXPECT_EQ(boxes[0].caption, "ButtonByName");

  // Names match byte for byte; the chain walks in order.
  EXPECT_EQ(bar_->ButtonByName("FIND"), find);
  EXPECT_EQ(bar_->ButtonByName("Find"), nullptr);
  EXPECT_EQ(bar_->FirstButton(), save);
  EXPECT_EQ(bar_->NextButton(), find);
  EXPECT_EQ(bar_->NextButton(), nullptr);
  // The position went 0, 1, 2 and stops at the item count, so further calls keep giving null until
  // FirstButton resets it.
  EXPECT_EQ(bar_->NextButton(), nullptr);
}

TEST_F(WToolBarTest, TheSnapshotHoldsTheItemsBetween45And48) {
  LoadDesign();
  bar_->FixSettings();
  // Row 47 is not marked saved; FixSettingsIn writes the item records itself when it meets that
  // row, which puts them between 45 and 48.
  EXPECT_EQ(SnapshotShape(),
            " 2 3 4 5 6 7 8 9 11 13 14 15 16 17 18 19 20 22 23 25 26 27 28 29 30 31 32 33 35 37 38 42 43 44 45"
            " 47[1:SAVE 2 3 4 5 6 7] 47[1:FIND 2 3 4 5 6 7] 48");
  EXPECT_FALSE(bar_->NewSettings());

  // Items appended later are neither compared nor written.
  TWToolButton* late = bar_->AppendButton();
  late->Button()->SetWidth(77);
  EXPECT_FALSE(bar_->NewSettings());
}

TEST_F(WToolBarTest, OneChangedItemWritesOnlyItsBlockNameFirst) {
  LoadDesign();
  bar_->FixSettings();
  bar_->Item(1)->Button()->SetHint("Find it");
  // The change of style also moves the width from the design's 12 to the bar's ButtonWidth of 40,
  // which is why a Width line appears below.
  bar_->Item(1)->Button()->SetStyle(tbsDropDown);  // from a separator
  bar_->SetEdgeBorders(ebLeft | ebBottom);
  ASSERT_TRUE(bar_->NewSettings());
  form_->ClearSetts();
  bar_->TransSetts();
  // SAVE is unchanged and leaves no block. FIND's name is equal to the snapshot too, but its row
  // is marked always, so that the block can be matched to its item when it is read.
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ TOOLS<TWToolBar>;\r\n"
            "  EdgeBorders=[ebLeft,ebBottom];\r\n"
            "  + ToolButton<TWToolButton>;\r\n"
            "    Name=\"FIND\";\r\n"
            "    Hint=\"Find it\";\r\n"
            "    Style=tbsDropDown;\r\n"
            "    Width=40;\r\n"  // a button is as wide as the bar's buttons
            "    \\;\r\n"
            "  \\;\r\n");
}

TEST_F(WToolBarTest, EachBitmapAddsOnePictureOfTheFirstSize) {
  const std::string_view res = BitmapResource("ACTION_CHECK_BMP");
  ASSERT_FALSE(res.empty());
  TBitmap check;
  ASSERT_TRUE(check.LoadFromBytes(res.data(), res.size()));
  ASSERT_EQ(check.Width(), 16);
  ASSERT_EQ(check.Height(), 16);
  const TColor corner = check.Canvas().Pixel(0, 0);

  LoadDesign();  // buttons 40 x 30
  TWToolButton* save = bar_->Item(0);
  save->SetBitmap("ACTION_CHECK_BMP");
  ASSERT_NE(bar_->Images(), nullptr);
  EXPECT_EQ(bar_->Images()->Width(), 40);
  EXPECT_EQ(bar_->Images()->Height(), 30);
  // SetBitmap does not compare with the old name, so the same picture is added again and the index
  // becomes Count() - 1 = 1.
  save->SetBitmap("ACTION_CHECK_BMP");  // again: a second picture, shown
  EXPECT_EQ(bar_->Images()->Count(), 2);
  EXPECT_EQ(save->Button()->ImageIndex(), 1);
  EXPECT_EQ(save->Bitmap(), "ACTION_CHECK_BMP");

  // Centred on the corner colour, which is transparent.
  const TBitmap* pic = bar_->Images()->Image(1);
  EXPECT_TRUE(pic->Transparent);
  EXPECT_EQ(pic->TransparentColor(), corner);
  EXPECT_EQ(pic->Canvas().Pixel(0, 0), corner);
  // A 16 x 16 picture centred in 40 x 30 starts at (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7.
  // Pixels 0, 5, 10 and 15 are sampled each way.
  for (int y = 0; y < 16; y += 5)
    for (int x = 0; x < 16; x += 5) EXPECT_EQ(pic->Canvas().Pixel(12 + x, 7 + y), check.Canvas().Pixel(x, y));

  // The size stays; a name found nowhere still takes its place, blank.
  bar_->SetButtonWidth(16);
  bar_->SetButtonHeight(16);
  // A missing bitmap must still add an image: the index is taken as Count() - 1, and without a new
  // entry it would be 1, the picture of SAVE.
  bar_->Item(1)->SetBitmap("NONE_BMP");
  EXPECT_EQ(bar_->Images()->Count(), 3);
  EXPECT_EQ(bar_->Images()->Width(), 40);
  EXPECT_EQ(bar_->Item(1)->Button()->ImageIndex(), 2);
  const TBitmap* blank = bar_->Images()->Image(2);
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 7) EXPECT_EQ(blank->Canvas().Pixel(x, y), blank->TransparentColor());

  // A list of the bitmap's size takes it as it is.
  auto* bar2 = new TWToolBar(form_.get());
  // Sizes are set before the first bitmap, since the image list takes them when it is made.
  bar2->SetButtonWidth(16);
  bar2->SetButtonHeight(16);
  bar2->AppendButton()->SetBitmap("ACTION_CHECK_BMP");
  const TBitmap* same = bar2->Images()->Image(0);
  EXPECT_EQ(same->TransparentColor(), corner);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(same->Canvas().Pixel(x, y), check.Canvas().Pixel(x, y)) << x << "," << y;
}

// Under AddressSanitizer: an item frees its button's pop-up menu, so the
// items must go while the buttons still live.
TEST_F(WToolBarTest, ItemsGoBeforeTheirButtons) {
  LoadDesign();
  ASSERT_NE(bar_->Item(0)->Button()->PopupMenu(), nullptr);
  EXPECT_EQ(bar_->Item(0)->Button()->PopupMenu()->Name(), "pupMenu");
  // Two menus can both be called pupMenu because component names need to be unique only within one
  // owner.
  EXPECT_EQ(bar_->PopupMenu()->Name(), "pupMenu");
  bool clicked = false;
  // AppendButton copies the handler at the time of the call, so it must be set first; SAVE and
  // FIND, loaded earlier, do not get it.
  bar_->FOnClickButton = [&clicked](TControl*) { clicked = true; };
  bar_->AppendButton()->Button()->OnClick(nullptr);
  EXPECT_TRUE(clicked);
  // The bar's destructor clears its items in its body, while each can still reach its button
  // through FData and free the menu.
  delete bar_;
  EXPECT_EQ(form_->FindControl("TOOLS"), nullptr);
  // The old pointer dangles after the delete, and LoadDesign works through bar_.
  bar_ = new TWToolBar(form_.get());
  bar_->SetParent(form_.get());
  LoadDesign();  // freed with the window
}

TEST_F(WToolBarTest, RegistersBothClassesOnceWithTheItemsClassAndName) {
  bar_->RegClass(m_, true);
  // Registering again must add nothing: the exact lists below would show a repeated row. The item
  // class is already there through the bar's ToolButton row.
  bar_->RegClass(m_, true);
  TWToolButton::RegClassQYFRE(m_, true);
  QYRTC* bar = FindRtv(m_, "TWTOOLBAR");
  QYRTC* item = FindRtv(m_, "TWTOOLBUTTON");
  ASSERT_TRUE(bar && item);
  // Number:type code, as the property tables of the two classes give them.
  const auto shape = [](QYRTC* c) {
    std::string out;
    for (QYCLP* p = c->dsc->fir; p; p = p->nxt) out += " " + std::to_string(p->nup) + ":" + std::to_string(p->fbt);
    return out;
  };
  EXPECT_EQ(shape(bar),
            " 2:7 3:10 4:7 5:7 6:7 7:7 8:7 9:18 11:7 13:29 14:30 15:10 16:7 17:7 18:7 19:18 20:7 22:10 23:10 25:29"
            " 26:30 27:29 28:29 29:10 30:10 31:7 32:7 33:10 35:7 37:7 38:10 42:10 43:10 44:10 45:10 47:33 48:10");
  EXPECT_EQ(shape(item), " 1:18 2:10 3:18 4:18 5:29 6:7 7:10");
  // The class's name property is its first one, number 1, set by SetRtvNameProp.
  EXPECT_EQ(item->dsc->nam, item->dsc->fir);
  QYCLP* items = proptable::RegisteredProp(m_, "TWTOOLBAR", 47);
  ASSERT_NE(items, nullptr);
  // RegItems links the ToolButton row to the item class, which it registers just before.
  EXPECT_EQ(items->poc->abt, item->tyc);
  EXPECT_EQ(items->fbt, pcObject);
  // The window's scaling passes a bar over.
  EXPECT_FALSE(bar_->Publishes(TWOp::Masht));
  EXPECT_TRUE(bar_->Publishes(TWOp::ForAnchors));
}

// ---- through the script language

class WToolBarSettsTest : public SettsTest {
 protected:
  // Serves as the factory for Session and is called again for a second window. Both start from the
  // same design, so a difference between them comes from the settings text. A test that calls it
  // directly owns the result.
  static TWForm* MakeWindow() {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "MAIN";
    f->SetBounds(100, 50, 400, 300);
    auto* bar = new TWToolBar(f);
    bar->SetName("TOOLS");
    bar->SetParent(f);
    Stream s;
    s.Set(14, kLeftRight);
    s.Num(47).Str(1, "SAVE").End();
    s.Num(47).Str(1, "FIND").Enum(5, tbsDivider).Int(6, 50).End();
    s.End();
    bar->LoadProps(s.data(), s.High());
    return f;
  }
  // Null when the window has no control of that name or it is not a tool bar.
  static TWToolBar* Bar(TWForm* f) { return dynamic_cast<TWToolBar*>(f->FindControl("TOOLS")); }
};

TEST_F(WToolBarSettsTest, ItemsGoToTheTextAndComeBack) {
  Session(MakeWindow, [](TWForm* f) {
    Bar(f)->Item(1)->Button()->SetHint("Find it");
    Bar(f)->Item(1)->SetBitmap("ACTION_CHECK_BMP");
  });
  EXPECT_EQ(Slurp(File()), Head() +
                               "  + TOOLS<TWToolBar>;\r\n"
                               "    + ToolButton<TWToolButton>;\r\n"
                               "      Name=\"FIND\";\r\n"
                               "      Hint=\"Find it\";\r\n"
                               "      Bitmap=\"ACTION_CHECK_BMP\";\r\n"
                               "      \\;\r\n"
                               "    \\;\r\n"
                               "  \\;\r\n");
  std::unique_ptr<TWForm> f(MakeWindow());
  f->Show();
  TWToolBar* bar = Bar(f.get());
  ASSERT_EQ(bar->ItemCount(), 2);
  EXPECT_EQ(bar->Item(1)->Button()->Hint(), "Find it");
  // The name read from the text went through SetBitmap, which made the list and added its first
  // picture, so the index is 0.
  EXPECT_EQ(bar->Item(1)->Button()->ImageIndex(), 0);
  EXPECT_EQ(bar->Item(0)->Button()->Hint(), "");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(WToolBarSettsTest, ATextAppendsUnknownItemsAndSkipsRefusedOnes) {
  Spit(File(), Head() +
                   "  + TOOLS<TWToolBar>;\r\n"
                   "    Anchors=[];\r\n"
                   "    EdgeBorders=[];\r\n"
                   "    Margins=1;\r\n"
                   "    + ToolButton<TWToolButton>;\r\n      Name=\"NEW1\";\r\n      Style=tbsDivider;\r\n      Width=33;\r\n      \\;\r\n"
                   "    + ToolButton<TWToolButton>;\r\n      Name=\"find\";\r\n      Width=34;\r\n      \\;\r\n"
                   "    + ToolButton<TWToolButton>;\r\n      Width=35;\r\n      Hint=\"no name\";\r\n      \\;\r\n"
                   "    + ToolButton<TWToolButton>;\r\n      Name=\"NEW3\";\r\n      Style=tbsSeparator;\r\n      \\;\r\n"
                   "    Flat=F;\r\n"
                   "    \\;\r\n"
                   "  \\;\r\n");
  std::unique_ptr<TWForm> f(MakeWindow());
  f->Show();
  TWToolBar* bar = Bar(f.get());
  // Two items come from the design, and NEW1 and NEW3 are appended. The objects named find and
  // without a name add nothing.
  ASSERT_EQ(bar->ItemCount(), 4);
  // ItemObjects reverses the compiled chain back to the order of the text, so NEW1 takes place 2
  // and NEW3 place 3.
  EXPECT_EQ(bar->Item(2)->Name(), "NEW1");
  EXPECT_EQ(bar->Item(2)->Button()->Width(), 33);
  EXPECT_EQ(bar->Item(3)->Name(), "NEW3");
  EXPECT_EQ(bar->Item(3)->Button()->Style(), tbsSeparator);
  // The refused object's Width=34 must not reach FIND, which keeps the design's 50.
  EXPECT_EQ(bar->Item(1)->Button()->Width(), 50);
  EXPECT_EQ(bar->Anchors(), 0);
  EXPECT_EQ(bar->EdgeBorders(), 0);
  // Flat stands after the skipped objects in the text and still applies, as ForwSettsIn sets the
  // bar's own rows before it walks the items.
  EXPECT_FALSE(bar->Flat());
  const auto boxes = boxes_->Boxes();
  // The object without a name is dropped by ItemName before NamedItem could warn, so the one box
  // is for find.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Кнопка [find] панели [TOOLS] не создана: имя не годится"_w);
}

}  // namespace
