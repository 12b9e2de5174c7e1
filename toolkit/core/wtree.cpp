// The tree's table, its label that follows it, and its scaling.
#include "toolkit/core/wtree.h"

#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wtextrows.h"

namespace {

namespace r = ctlrows;
using V = TWTreeView;

// All six names are listed though the tree takes only two. The type is shared with the window's
// BorderStyle, and a shared enumeration type gets its values from whichever class registers first,
// so a shorter list here could cut the window's values. The order is that of the enumeration's
// values, with bsNone at 0.
constexpr std::string_view kBorderNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                             "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr std::string_view kSortNames[] = {"stNone", "stData", "stText", "stBoth"};

// The first argument is the number that stands for the property in streams, so a row keeps its
// number for good and gaps such as 10, 12 and 27 stay open. The flag after the name tells whether
// settings save the row; it is false for Enabled and Visible alone.
const TPropDesc<V> kRows[] = {
    r::Str<V>(1, "Name", true, [](const V& t) { return t.Name(); }, [](V& t, std::string_view v) { t.SetName(v); }),
    r::Tag<V>(2, true),
    r::AlignWithMargins<V>(3, true),
    r::Left<V>(4, true),
    r::Top<V>(5, true),
    r::Width<V>(6, true),
    r::Height<V>(7, true),
    r::Cursor<V>(8, true),
    r::Hint<V>(9, true),
    r::HelpContext<V>(11, true),
    r::Align<V>(13, true),
    r::Anchors<V>(14, true),
    r::BoolField<V, &V::AutoExpand>(15, "AutoExpand", true),
    r::BevelEdges<V>(16, true),
    r::BevelInner<V>(17, true),
    r::BevelOuter<V>(18, true),
    r::BevelKind<V>(19, true),
    r::Int<V>(20, "BevelWidth", true, [](const V& t) -> std::int32_t { return t.BevelWidth(); },
              [](V& t, std::int32_t v) { t.SetBevelWidth(v); }),
    r::BiDiMode<V>(21, true),
    r::Enum<V>(22, "BorderStyle", true, "TFormBorderStyle", kBorderNames,
               [](const V& t) -> std::int32_t { return t.BorderStyle(); },
               [](V& t, std::int32_t v) {
                 // Any other style is dropped without an error and the tree keeps the one it had:
                 // bsDialog sent to a bsSingle tree leaves bsSingle.
                 if (v == bsNone || v == bsSingle) t.SetBorderStyle(static_cast<TBorderStyle>(v));
               }),
    r::Int<V>(23, "BorderWidth", true, [](const V& t) -> std::int32_t { return t.BorderWidth(); },
              [](V& t, std::int32_t v) { t.SetBorderWidth(v); }),
    r::IntField<V, &V::ChangeDelay>(24, "ChangeDelay", true),
    r::Color<V>(25, true),
    r::BoolField<V, &V::Ctl3D>(26, "Ctl3D", true),
    r::DragKind<V>(28, true),
    r::DragCursor<V>(29, true),
    r::DragMode<V>(30, true),
    r::Enabled<V>(31, false),
    r::Font<V>(32, true),
    r::Bool<V>(33, "HideSelection", true, [](const V& t) -> std::int32_t { return t.HideSelection(); },
               [](V& t, std::int32_t v) { t.SetHideSelection(v != 0); }),
    r::BoolField<V, &V::HotTrack>(34, "HotTrack", true),
    r::Int<V>(36, "Indent", true, [](const V& t) -> std::int32_t { return t.Indent(); },
              [](V& t, std::int32_t v) { t.SetIndent(v); }),
    r::ParentBiDiMode<V>(37, true),
    r::ParentColor<V>(38, true),
    r::BoolField<V, &V::ParentCtl3D>(39, "ParentCtl3D", true),
    r::ParentFont<V>(40, true),
    r::ParentShowHint<V>(41, true),
    r::BoolField<V, &V::ReadOnly>(43, "ReadOnly", true),
    r::BoolField<V, &V::RightClickSelect>(44, "RightClickSelect", true),
    r::Bool<V>(45, "RowSelect", true, [](const V& t) -> std::int32_t { return t.RowSelect(); },
               [](V& t, std::int32_t v) { t.SetRowSelect(v != 0); }),
    r::Bool<V>(46, "ShowButtons", true, [](const V& t) -> std::int32_t { return t.ShowButtons(); },
               [](V& t, std::int32_t v) { t.SetShowButtons(v != 0); }),
    r::ShowHint<V>(47, true),
    r::Bool<V>(48, "ShowLines", true, [](const V& t) -> std::int32_t { return t.ShowLines(); },
               [](V& t, std::int32_t v) { t.SetShowLines(v != 0); }),
    r::Bool<V>(49, "ShowRoot", true, [](const V& t) -> std::int32_t { return t.ShowRoot(); },
               [](V& t, std::int32_t v) { t.SetShowRoot(v != 0); }),
    r::Enum<V>(50, "SortType", true, "TSortType", kSortNames, [](const V& t) -> std::int32_t { return t.SortType; },
               [](V& t, std::int32_t v) { t.SortType = static_cast<TSortType>(v); }),
    r::TabOrder<V>(52, true),
    r::TabStop<V>(53, true),
    r::BoolField<V, &V::ToolTips>(54, "ToolTips", true),
    r::Visible<V>(55, false),
    r::Techno<V>(58, true),
    r::IncludeIn<V>(59, true),
};

}  // namespace

std::span<const TPropDesc<TWTreeView>> TWTreeView::Table() { return kRows; }

TWTreeView::TWTreeView(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  // Node actions run through this one slot, so code that assigns its own OnChange to a tree stops
  // them unless it calls the actions itself.
  OnChange = [this](TTreeView*, TTreeNode* n) { NodeChange(n); };
}

TWTreeView* TWTreeView::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                std::string_view caption, std::string_view hint) {
  auto* t = TWControl::CreateX(name, owner, parent);
  TWLabel* lab = TWLabel::CreateX(std::string(name) + "_FLab", owner, parent);
  lab->SetCaption(caption);
  // Keeps the label out of scaling on its own; Masht lifts the flag just around its call, so the
  // label scales once, after its tree.
  lab->FNoMasht = true;
  // Must come before SetLeft below: without FLab, LabLen gives 0 and the label would not move
  // along.
  t->FLab = lab;
  if (!hint.empty()) t->SetHint(hint);
  t->SetShowHint(true);
  // The label moves by the same amount, so with both at 0 and a caption 60 wide, tree and label
  // both end up at 60.
  t->SetLeft(t->LabLen());
  // Only a tree owned by its own window takes the next row; with another owner Top stays as it
  // was.
  if (t->FFrm && owner == t->FFrm) t->SetTop(t->FFrm->NextRowTop());
  return t;
}

int TWTreeView::LabLen() const {
  TWLabel* lab = FLab.get();
  return lab ? lab->Canvas().TextWidth(lab->Caption()) : 0;
}

void TWTreeView::SetLeft(int v) {
  // Read before the base call changes it. The label shifts by the difference and keeps its offset:
  // a tree going from 100 to 130 takes a label at 40 to 70.
  const int was = Left();
  TWControl::SetLeft(v);
  if (TWLabel* lab = FLab.get()) lab->SetLeft(lab->Left() + v - was);
}

void TWTreeView::SetTop(int v) {
  const int was = Top();
  TWControl::SetTop(v);
  if (TWLabel* lab = FLab.get()) lab->SetTop(lab->Top() + v - was);
}

void TWTreeView::SetVisible(bool v) {
  TTreeView::SetVisible(v);
  if (TWLabel* lab = FLab.get()) lab->SetVisible(v);
}

void TWTreeView::SetEnabled(bool v) {
  TTreeView::SetEnabled(v);
  if (TWLabel* lab = FLab.get()) lab->SetEnabled(v);
}

void TWTreeView::NodeChange(TTreeNode* node) {
  // A cleared selection arrives as null. The cast is unchecked, so Data must hold nothing or the
  // address of a TNodeAction that is still alive.
  if (node && node->Data) (*static_cast<TNodeAction*>(node->Data))(node);
}

TWOps TWTreeView::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::RegenSelfC, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn,
              TWOp::AnchorsNewSettings, TWOp::BevelEdgesNewSettings, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE,
              TWOp::MoveInGroup, TWOp::Masht});
}

void TWTreeView::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Taken after the rows are read, since they may set the font; Masht goes back to this size when
  // the screen changes.
  FMPrp.foz = Font().Size();
  if (TWLabel* lab = FLab.get()) lab->FitWidth();
}

void TWTreeView::Masht(TMashtMode mode) {
  if (!FFrm) return;
  if (!ParentFont()) {
    // The font already carries the last scaling, so it returns to the design size first; otherwise
    // each change of screen would multiply the one before.
    if (mode == mshDisp) Font().SetSize(FMPrp.foz);
    FFrm->MashtFont(Font());
  }
  const double kw = FFrm->Fkw, kh = FFrm->Fkh;
  TWLabel* lab = FLab.get();
  // Measured in design units before anything moves. A tree at 120 with a label at 10, 50 wide,
  // gives 60; a label starting at 120 gives -50 and keeps its own scaled place.
  const int gap = lab ? FZLeft - (lab->Width() + lab->FZLeft) : 0;
  // Places come from the design values, not the current ones, so repeated calls do not add up: 120
  // at 1.5 is 180 each time.
  SetLeft(MashtInt(FZLeft, kw));
  SetTop(MashtInt(FZTop, kh));
  SetWidth(MashtInt(FZWidth, kw));
  SetHeight(MashtInt(FZHeight, kh));
  if (!lab) return;
  lab->FNoMasht = false;
  lab->Masht(mode);
  lab->FNoMasht = true;
  // The label's width follows its font rather than kw, so its right edge is what gets placed,
  // using the tree's new Left: a gap of 60 at 1.5 ends it 90 before the tree.
  if (gap > 0) lab->EndAt(Left(), MashtInt(gap, kw));
}
