// The caption label as its owner drives it: the nested stream object, the
// fitted width, the "Comment" block of the owner's settings, what settings
// never touch, scaling by the window or by the owner, and registration.
#include "toolkit/core/wlabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/extctrls.h"
#include "toolkit/core/captions.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "testing/toolkit/core/wctltest.h"
#include "testing/toolkit/core/wsettstest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An owner as the edits are: its label under "Comment" (50), fitted after loading.
class TOwner : public TWControl<TOwner, TWinControl> {
 public:
  static constexpr std::string_view kClassName = "TOwner";
  explicit TOwner(TComponent* owner) : TWControl(owner) {}
  static std::span<const TPropDesc<TOwner>> Table();
  TWOps PublishedOps() const override { return Ops({TWOp::FixSettings, TWOp::NewSettings, TWOp::TransSetts}); }
  // The fit waits for the end of the stream, because the width depends on the caption and font the
  // nested object brings. FLab must be set by then. Unknown numbers are passed over here, while
  // the label's own reading stops at one.
  void LoadPropsIn(TPropStream& r) {
    ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver);
    FLab->FitWidth();
  }
  TWLabel* FLab = nullptr;
};

// TWLabel::Ops casts the void pointer straight back to TWLabel, so obj must hand over a TWLabel
// and nothing else.
const TPropDesc<TOwner> kOwnerRows[] = {
    {.num = 2, .name = "Tag", .code = pcInt, .saved = true,
     .get = [](const TOwner& o) { return static_cast<std::int32_t>(o.Tag); },
     .set = [](TOwner& o, std::int32_t v) { o.Tag = v; }},
    {.num = 50, .name = "Comment", .code = pcObject, .saved = true, .nested = &TWLabel::Ops,
     .obj = [](TOwner& o) -> void* { return o.FLab; }},
};
std::span<const TPropDesc<TOwner>> TOwner::Table() { return kOwnerRows; }

// Each test starts with an owner and its label wired by hand, both owned by the form and placed on
// it.
class WLabelTest : public FormTest {
 protected:
  WLabelTest() : FormTest(600, 400) {}
  void SetUp() override {
    FormTest::SetUp();
    own_ = new TOwner(form_);
    own_->SetName("EdName");
    own_->SetParent(form_);
    lab_ = TWLabel::CreateX("EdName_FLab", form_, form_, "ignored");
    own_->FLab = lab_;
  }
  // Adds the closing 0xFF of the owner's stream; the size passed on does not count that byte.
  void Load(Bytes b) {
    b.push_back(0xFF);
    own_->LoadProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
  }
  // The owner's stream with the label as the nested object 50.
  Bytes Comment(const Bytes& label) {
    // 0x32 is 50, the number of "Comment" in the owner's table. The 0xFF at the end closes the
    // label's part only, so more of the owner's properties may follow.
    Bytes b = {0x32};
    b.insert(b.end(), label.begin(), label.end());
    b.push_back(0xFF);
    return b;
  }

  TOwner* own_ = nullptr;
  TWLabel* lab_ = nullptr;
};

TEST_F(WLabelTest, TheNestedObjectLoadsAndTheWidthIsFittedToTheCaption) {
  EXPECT_EQ(lab_->Caption(), "");
  EXPECT_EQ(form_->LCtr().size(), 1u);  // the owner only
  EXPECT_EQ(lab_->PopupMenu(), nullptr);
  EXPECT_EQ(lab_->PublishedOps(), ::Ops({TWOp::ForAnchors, TWOp::EnabledA, TWOp::Masht}));
  const std::string caption = "Наименование товара: "_w;
  // The length byte in the stream below is written as 21, so the caption must be exactly that many
  // bytes in its one-byte encoding.
  ASSERT_EQ(caption.size(), 21u);
  // Left 10, Top 20, Width 200, each a number and four bytes with the lowest first, then the
  // caption with its length. The 200 is there to be replaced by the fitted width.
  Bytes label = {0x04, 0x0A, 0, 0, 0, 0x05, 0x14, 0, 0, 0, 0x06, 200, 0, 0, 0, 0x10, 21};
  label.insert(label.end(), caption.begin(), caption.end());
  label.insert(label.end(), {0x0D, 0x01, 0x05});  // anchors left and right, for ForAnchors
  Bytes b = Comment(label);
  b.insert(b.end(), {0x02, 7, 0, 0, 0});  // the owner's own properties go on after it
  Load(b);
  EXPECT_EQ(own_->Tag, 7);
  EXPECT_EQ(lab_->Left(), 10);
  EXPECT_EQ(lab_->Top(), 20);
  EXPECT_EQ(lab_->Caption(), caption);
  const int fitted = form_->TextWidthF(caption, lab_->Font());
  EXPECT_GT(fitted, 50);
  EXPECT_LT(fitted, 200);
  EXPECT_EQ(lab_->Width(), fitted);
  EXPECT_EQ(lab_->FZWidth, fitted);
  EXPECT_EQ(lab_->FZLeft, 10);
  EXPECT_EQ(lab_->FMPrp.foz, 8);
  // The streamed anchors are held back: the label keeps left and top until ForAnchors applies
  // them.
  EXPECT_EQ(lab_->Anchors(), akLeft | akTop);
  lab_->ForAnchors();
  EXPECT_EQ(lab_->Anchors(), akLeft | akRight);
}

TEST_F(WLabelTest, ChangedValuesMakeACommentBlockButVisibilityAndEnabledNever) {
  lab_->SetCaption("A");
  lab_->SetAutoSize(false);
  lab_->SetParentFont(false);
  // The snapshot that later values are compared with. Caption, AutoSize and ParentFont were set
  // before it, so the text below has no lines for them.
  form_->FixAllSettings();
  lab_->SetVisible(false);
  lab_->SetEnabled(false);
  EXPECT_FALSE(own_->NewSettings());

  lab_->SetAnchors(0);
  lab_->Font().SetStyle(fsBold);
  EXPECT_TRUE(own_->NewSettings());
  own_->TransSetts();
  // A block opens with the name and class and closes with a backslash line, each level two spaces
  // deeper. The owner gets a block although only its label changed, because the label's lines need
  // one around them.
  EXPECT_EQ(form_->SettsTextSoFar(),
            "+ EdName<TOwner>;\r\n"
            "  + Comment<TWLabel>;\r\n"
            "    Anchors=[];\r\n"
            "    + Font<TWFont>;\r\n"
            "      Style=[fsBold];\r\n"
            "      \\;\r\n"
            "    \\;\r\n"
            "  \\;\r\n");

  // Compiled values: Visible and Enabled are not applied, the anchors at once.
  SettsValues v;
  QYFRE* m = v.Module();
  // The class must be registered in the module before its properties can be looked up by name
  // below.
  TWLabel::RegClassQYFRE(m, true);
  // Both are switched on first, so that a 0 wrongly applied would show.
  lab_->SetVisible(true);
  lab_->SetEnabled(true);
  v.Value(v.Prop("TWLABEL", "Visible"), 0);
  v.Value(v.Prop("TWLABEL", "Enabled"), 0);
  v.Value(v.Prop("TWLABEL", "Left"), 33);
  v.Value(v.Prop("TWLABEL", "Anchors"), "\x03");
  v.Value(v.Prop("TWLABEL", "WordWrap"), 1);
  TQYAVCL all = v.Chain();
  // Goes through the table of nested operations, the way an owner reaches its label.
  TWLabel::Ops.forw(lab_, &all);
  EXPECT_TRUE(lab_->WordWrap());
  EXPECT_TRUE(lab_->Visible());
  EXPECT_TRUE(lab_->Enabled());
  EXPECT_EQ(lab_->Left(), 33);
  EXPECT_EQ(lab_->FZLeft, -1);  // settings give no design values
  EXPECT_EQ(lab_->Anchors(), akLeft | akTop);
  // Nothing is left waiting for ForAnchors, unlike after a stream.
  EXPECT_FALSE(lab_->FAnchorsLoaded);

  // Registered in number order, once.
  TWLabel::RegClassQYFRE(m, true);
  QYRTC* cls = FindRtv(m, "TWLABEL");
  std::vector<int> nums;
  for (QYCLP* p = cls->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  // 10, 18, 23 and 29 are not used by the label. A second registration that added rows again would
  // repeat numbers here.
  EXPECT_EQ(nums, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25, 26,
                                    27, 28, 30, 31, 32, 33, 34, 35}));
  EXPECT_NE(FindRtv(m, "TWFONT"), nullptr);
}

TEST_F(WLabelTest, TheWindowScalesItOnlyWithoutFNoMasht) {
  const std::string caption = "Поставщик"_w;
  // The 0x1B row switches ParentFont off; with it on, Masht would leave the label's font alone.
  Bytes label = {0x04, 100, 0, 0, 0, 0x05, 40, 0, 0, 0, 0x1B, 0x00, 0x10, static_cast<std::uint8_t>(caption.size())};
  label.insert(label.end(), caption.begin(), caption.end());
  Load(Comment(label));
  const int width = lab_->Width();
  form_->FWidthScreen = 1920;
  form_->FHeightScreen = 1080;
  // Against the design screen of 1920 by 1080 the width factor is 1280/1920, two thirds, and the
  // height factor 1024/1080, about 0.948.
  Screen->SetSizeForTest(1280, 1024);
  lab_->FNoMasht = true;
  form_->MashtForm(mshLoad);
  EXPECT_EQ(lab_->Left(), 100);
  EXPECT_EQ(lab_->Width(), width);
  EXPECT_EQ(lab_->Font().Size(), 8);

  // As its owner scales it: the design place times the factors, the font
  // fitted to the narrower room, the width of the caption in it.
  lab_->FNoMasht = false;
  lab_->Masht(mshLoad);
  // 100 times two thirds is 66.7 and 40 times 0.948 is 37.9; both lose their fraction, giving 66
  // and 37.
  EXPECT_EQ(lab_->Left(), 66);
  EXPECT_EQ(lab_->Top(), 37);
  EXPECT_LT(lab_->Font().Size(), 8);
  EXPECT_GE(lab_->Font().Size(), 3);
  EXPECT_EQ(lab_->Width(), form_->TextWidthF(caption, lab_->Font()));
  EXPECT_LE(lab_->Width(), width * 2 / 3 + 2);
  // Back on the design screen the font starts from its design size again.
  Screen->SetSizeForTest(1920, 1080);
  // mshDisp puts the font back to its design size before fitting it. With mshLoad the fitting
  // would start from the size already made smaller.
  form_->MashtForm(mshDisp);
  EXPECT_EQ(lab_->Font().Size(), 8);
  EXPECT_EQ(lab_->Left(), 100);
  EXPECT_EQ(lab_->Width(), width);
}

TEST_F(WLabelTest, CaptionFaultsNameCaptionsStartingOutsideTheirParentOrCut) {
  auto* panel = new TPanel(form_);
  panel->SetName("Panel");
  panel->SetParent(form_);
  panel->SetBounds(10, 10, 200, 100);
  // Makes plain library labels, which size themselves to their captions; the widths used below
  // rely on that.
  auto label = [&](TWinControl* parent, const char* name, int left, std::string_view caption) {
    auto* l = new TLabel(form_);
    l->SetName(name);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetLeft(left);
    return l;
  };
  label(panel, "Inside", 0, "Наименование"_w);
  // Starts outside the panel, but with no text there is nothing to report.
  label(panel, "Empty", -2, "");
  label(panel, "Hidden", -5, "x")->SetVisible(false);
  EXPECT_TRUE(CaptionFaults(form_).empty());

  label(panel, "Before", -1, "Наименование"_w);
  TLabel* past = label(panel, "Past", 0, "Наименование юридического лица"_w);
  // Puts the right edge at 201, one pixel beyond the panel's width of 200.
  past->SetLeft(201 - past->Width());
  TLabel* cut = label(form_, "Cut", 0, "Наименование"_w);
  // Without this the label would widen itself again; one pixel less than the caption needs is
  // enough to count as cut.
  cut->SetAutoSize(false);
  cut->SetWidth(cut->Width() - 1);
  auto* hidden = new TPanel(form_);
  hidden->SetParent(form_);
  hidden->SetVisible(false);
  // The label itself is visible and starts at -5, but its panel is hidden, so it is missing from
  // the expected faults.
  label(hidden, "InHidden", -5, "x");
  std::vector<std::string> faults = CaptionFaults(form_);
  // Sorted so that the check does not depend on the order in which the controls are visited.
  std::sort(faults.begin(), faults.end());
  EXPECT_EQ(faults, (std::vector<std::string>{"Before: starts or ends outside Panel", "Cut: cut",
                                              "Past: starts or ends outside Panel"}));
}

}  // namespace
