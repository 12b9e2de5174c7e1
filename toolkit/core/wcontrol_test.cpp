// The control base: design values, snapshots and settings blocks through the
// window, scaling from design values, anchors and registration.
#include "toolkit/core/wcontrol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "script/core/module.h"
#include "toolkit/core/wfont.h"

namespace {

// Drives the control base through a real window. One test control publishes operations and has an
// eight-row property table; a second publishes nothing and has no rows. Both are owned by the
// fixture's form, which keeps them in its lists, supplies the loading state and the scale factors,
// and collects the settings text. Hand-built byte streams go in through LoadProps; positions,
// design values, anchors and text are then read back. The names below are indexed by bit number,
// so their order must match the bits of the anchor set.
constexpr std::string_view kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};

class TTestCtl : public TWControl<TTestCtl, TWinControl> {
 public:
  using TWControl::TWControl;
  static constexpr std::string_view kClassName = "TTestCtl";
  // Only declared here: the rows' accessors call members of TTestCtl, so the table itself has to
  // follow the complete class.
  static std::span<const TPropDesc<TTestCtl>> Table();
  // A walk asks Publishes before it calls an operation, as the settings test below does with
  // TransSetts. An operation left out of this list is skipped even though the base implements it.
  TWOps PublishedOps() const override {
    return Ops({TWOp::ForAnchors, TWOp::FixSettings, TWOp::NewSettings, TWOp::TransSetts, TWOp::Masht});
  }
};

// Anchors as loaded: bit k of the set is anchor kind k (left, top, right, bottom).
const TPropDesc<TTestCtl> kRows[] = {
    {.num = 2, .name = "Tag", .code = pcInt, .saved = true,
     .get = [](const TTestCtl& c) { return static_cast<std::int32_t>(c.Tag); },
     .set = [](TTestCtl& c, std::int32_t v) { c.Tag = v; }},
    {.num = 4, .name = "Left", .code = pcInt, .saved = true, .get = [](const TTestCtl& c) { return c.Left(); },
     .set = [](TTestCtl& c, std::int32_t v) { c.SetLeft(v); }},
    {.num = 5, .name = "Top", .code = pcInt, .saved = true, .get = [](const TTestCtl& c) { return c.Top(); },
     .set = [](TTestCtl& c, std::int32_t v) { c.SetTop(v); }},
    {.num = 6, .name = "Width", .code = pcInt, .saved = true, .get = [](const TTestCtl& c) { return c.Width(); },
     .set = [](TTestCtl& c, std::int32_t v) { c.SetWidth(v); }},
    {.num = 7, .name = "Height", .code = pcInt, .saved = true, .get = [](const TTestCtl& c) { return c.Height(); },
     .set = [](TTestCtl& c, std::int32_t v) { c.SetHeight(v); }},
    {.num = 15, .name = "Anchors", .code = pcSet, .saved = true,
     .get = [](const TTestCtl& c) { return static_cast<std::int32_t>(c.FAnchorsLoaded ? c.FAnchorsLoad : c.Anchors()); },
     .set = [](TTestCtl& c, std::int32_t v) { c.FAnchorsLoaded = true; c.FAnchorsLoad = static_cast<TAnchors>(v); },
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    {.num = 36, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](TTestCtl& c) -> void* { return &c.Font(); }},
    {.num = 57, .name = "Techno", .code = pcBool, .saved = true,
     .get = [](const TTestCtl& c) -> std::int32_t { return c.FTechno; },
     .set = [](TTestCtl& c, std::int32_t v) { c.FTechno = v != 0; }},
};

std::span<const TPropDesc<TTestCtl>> TTestCtl::Table() { return kRows; }

// Publishes nothing: the window's walks pass it over.
class TQuietCtl : public TWControl<TQuietCtl, TWinControl> {
 public:
  using TWControl::TWControl;
  static constexpr std::string_view kClassName = "TQuietCtl";
  // An empty span gives this control no streamed property, so nothing about it can be read,
  // compared or written.
  static std::span<const TPropDesc<TQuietCtl>> Table() { return {}; }
};

using Bytes = std::vector<std::uint8_t>;

// Builds a bare property stream from number and value pairs, in the order given. Repeated numbers
// are kept, which the first test relies on.
Bytes Stream(std::initializer_list<std::pair<std::uint8_t, std::int32_t>> ints) {
  TPropStream s;
  s.BegFix();
  for (auto [n, v] : ints) s.FixInt(n, v);
  Bytes b;
  s.EndFix(b);
  // An integer entry is one number byte and four value bytes, so two pairs make 10 bytes. The cut
  // drops whatever EndFix put behind the entries.
  std::size_t used = ints.size() * 5;
  b.resize(used);
  return b;
}

class WControlTest : public ::testing::Test {
 protected:
  // Qt reads the platform name when the application object is made, so it has to be set before the
  // first SetUp. The last argument replaces a value already in the environment.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    // The pointer is not kept here; TearDown deletes the object through the global Application. It
    // must exist before the form is made.
    new TApplication();
    form_ = new TWForm(nullptr);
    // The screen size the form was designed for. Scaling compares the current screen with it, so
    // 1920 x 1080 gives factors of 1.
    form_->FWidthScreen = 1920;
    form_->FHeightScreen = 1080;
    form_->SetClientWidth(800);
    form_->SetClientHeight(600);
  }
  // The form goes first, while the application it depends on still exists. Resetting the screen
  // keeps the size forced by the scaling test out of the next test.
  void TearDown() override {
    delete form_;
    Screen->SetSizeForTest(0, 0);
    delete Application;
  }

  // Makes a control on the form and reads its design stream. The form owns it, so a test need not
  // delete it. LoadProps takes the index of the last byte, not the count, hence the minus one;
  // design must therefore hold at least one byte.
  TTestCtl* Make(const char* name, const Bytes& design) {
    auto* c = new TTestCtl(form_);
    c->SetName(name);
    c->SetParent(form_);
    c->LoadProps(design.data(), static_cast<std::int32_t>(design.size()) - 1);
    return c;
  }

  TWForm* form_ = nullptr;
};

TEST_F(WControlTest, DesignValuesOnlyWhileAStreamIsRead) {
  auto* c = new TTestCtl(form_);
  EXPECT_EQ(c->FFrm, form_);
  // The form is the direct owner and the control is listed by default, so the constructor enters
  // it in both lists.
  EXPECT_EQ(form_->LCtr().size(), 1u);
  EXPECT_EQ(form_->Ctrl().size(), 1u);
  // No stream is being read, so the move takes effect but Record leaves the design value at its
  // mark of -1.
  c->SetLeft(7);
  EXPECT_EQ(c->FZLeft, -1);
  // Number 4 comes twice, first with 100 and last with 120, to tell the design value from the
  // current one.
  const Bytes d = Stream({{4, 100}, {5, 50}, {6, 300}, {7, 200}, {4, 120}});
  c->LoadProps(d.data(), static_cast<std::int32_t>(d.size()) - 1);
  EXPECT_EQ(c->Left(), 120);  // each occurrence is applied in turn
  EXPECT_EQ(c->FZLeft, 100);  // the first becomes the design value
  EXPECT_EQ(c->FZTop, 50);
  EXPECT_EQ(c->FZWidth, 300);
  EXPECT_EQ(c->FZHeight, 200);
  // The destructor has to take the control out of both lists, or the form's walks would reach a
  // deleted object.
  delete c;
  EXPECT_TRUE(form_->LCtr().empty());
  EXPECT_TRUE(form_->Ctrl().empty());
}

TEST_F(WControlTest, ScalingStartsFromDesignValuesAndSkipsControlsWithoutMasht) {
  TTestCtl* c = Make("C1", Stream({{4, 100}, {5, 50}, {6, 300}, {7, 200}}));
  auto* quiet = new TQuietCtl(form_);
  quiet->SetParent(form_);
  quiet->SetBounds(10, 10, 90, 30);
  c->SetLeft(5);  // a later move by code does not count
  // The factors become 1280/1920 = 0.667 across and 1024/1080 = 0.948 down. Fractions are cut: 100
  // gives 66, 50 gives 47 and 200 gives 189.
  Screen->SetSizeForTest(1280, 1024);
  form_->MashtForm(mshLoad);
  EXPECT_EQ(c->Left(), 66);
  EXPECT_EQ(c->Top(), 47);
  EXPECT_EQ(c->Width(), 200);
  EXPECT_EQ(c->Height(), 189);
  EXPECT_EQ(quiet->Left(), 10);
  EXPECT_EQ(quiet->Width(), 90);
  // Back at the design screen the factors are 1, so the exact design values return. Scaling from
  // the current bounds would have kept the 66 and the 189.
  Screen->SetSizeForTest(1920, 1080);
  form_->MashtForm(mshDisp);
  EXPECT_EQ(c->Left(), 100);
  EXPECT_EQ(c->Height(), 200);
}

TEST_F(WControlTest, SettingsBlocksOfChangedControlsOnly) {
  TTestCtl* a = Make("A", Stream({{4, 10}, {5, 20}, {6, 30}, {7, 40}}));
  TTestCtl* b = Make("B", Stream({{4, 50}}));
  auto* created = new TTestCtl(form_);  // made later, as settings make controls: no snapshot
  created->SetName("New");
  created->SetParent(form_);
  form_->FixAllSettings();
  // Moved after the snapshot, so the difference shows up as the single line Left=1 in the text
  // below.
  created->SetLeft(1);
  // FixAllSettings gave the late control a snapshot too; one made after it has none.
  auto* later = new TTestCtl(form_);
  later->SetParent(form_);
  // Without a snapshot there is nothing to compare with, so the control reports no change and adds
  // no block to the text.
  EXPECT_FALSE(later->NewSettings());
  EXPECT_FALSE(a->NewSettings());

  a->SetTop(25);
  a->Font().SetStyle(fsBold);
  b->FTechno = true;
  // Starts the text one level deep, which is why the block heads below are indented by two spaces.
  form_->FsUr = 1;
  for (IWProtocol* c : form_->LCtr())
    if (c->Publishes(TWOp::TransSetts)) c->TransSetts();
  // Blocks follow the order in which the controls registered, and lines follow the table. The
  // nested font closes its own block before its owner closes.
  EXPECT_EQ(form_->SettsTextSoFar(),
            "  + A<TTestCtl>;\r\n"
            "    Top=25;\r\n"
            "    + Font<TWFont>;\r\n"
            "      Style=[fsBold];\r\n"
            "      \\;\r\n"
            "    \\;\r\n"
            "  + B<TTestCtl>;\r\n"
            "    Techno=T;\r\n"
            "    \\;\r\n"
            "  + New<TTestCtl>;\r\n"
            "    Left=1;\r\n"
            "    \\;\r\n");
}

TEST_F(WControlTest, AnchorsFromTheStreamAndRegistrationOnce) {
  TTestCtl* c = Make("A", Stream({{4, 10}}));
  // Number 15, one set byte, then 0x05: bits 0 and 2, which are left and right.
  TTestCtl* d = Make("B", {15, 1, 0x05});
  form_->ForAllAnchors();
  // This stream had no anchor entry, so ForAnchors leaves the control's default set alone.
  EXPECT_EQ(c->Anchors(), akLeft | akTop);
  EXPECT_EQ(d->Anchors(), akLeft | akRight);

  QYFRE* m = NewQYFRE("T", "");
  TTestCtl::RegClassQYFRE(m, true);
  // A second registration must add nothing: the count stays at the eight rows of the table. The
  // font class comes along through the nested Font row.
  TTestCtl::RegClassQYFRE(m, true);
  QYRTC* cls = FindRtv(m, "TTESTCTL");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->cnt, 8);
  EXPECT_NE(FindRtv(m, "TWFONT"), nullptr);
  DoneQYFRE(m);
}

}  // namespace
