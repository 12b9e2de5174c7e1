// The bound radio group: buttons from an enumeration, the choice into the
// bound byte, grid link, scaling and its property table.
#include "toolkit/data/wradio.h"

namespace {

using namespace boundrows;
using T = TWRadioGroup;

// Lets a group of radio buttons edit one byte whose value is the index of the chosen button.
// SetDataPointer stores the byte, its copy and the enumeration, and adds a button for each
// caption. Clicked carries the choice into the byte and then calls the user's handler, while
// RegenSelf carries the byte back to the buttons with clicks turned off. In a grid the enumeration
// comes through SetEppHENUM.
const auto kRows = ctlrows::Join(ctlrows::Head<T>(), std::to_array<TPropDesc<T>>({
    HelpContext<T>(11, true),
    Align<T>(13, true),
    boundrows::Anchors<T>(14),
    BiDiMode<T>(15, true),
    ctlrows::Caption<T>(16, true),
    Color<T>(17, true),
    Int<T>(18, "Columns", true, [](const T& o) -> std::int32_t { return o.Columns(); },
           [](T& o, std::int32_t v) { o.SetColumns(v); }),
    Ctl3D<T>(19),
    DragCursor<T>(20, true),
    DragKind<T>(21, true),
    DragMode<T>(22, true),
    Enabled<T>(23, false),
    Font<T>(24, true),
    ParentBiDiMode<T>(28, true),
    ParentColor<T>(29, true),
    ParentCtl3D<T>(30),
    ParentFont<T>(31, true),
    ParentShowHint<T>(32, true),
    ShowHint<T>(34, true),
    TabOrder<T>(35, true),
    TabStop<T>(36, true),
    Visible<T>(37, false),
    boundrows::Comment<T>(38),
    Bool<T>(40, "ReadOnly", true, [](const T& o) -> std::int32_t { return o.ReadOnly(); },
            [](T& o, std::int32_t v) { o.SetReadOnly(v != 0); }),
    Techno<T>(41, true),
    IncludeIn<T>(42, true),
    SourceField<T>(43),
    GridSource<T>(44),
    GridSourceField<T>(45),
}));

}  // namespace

std::span<const TPropDesc<TWRadioGroup>> TWRadioGroup::Table() { return kRows; }

TWRadioGroup::TWRadioGroup(TComponent* owner) : TWBound(owner) {
  // While the flag is set, SetOnClick fills the control's own OnClick with Clicked. Handlers set
  // later go to FOnClick, so they cannot replace the code that writes the byte.
  FyCreate = true;
  SetOnClick([this](TControl*) { Clicked(); });
  FyCreate = false;
}

TWRadioGroup* TWRadioGroup::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                    std::string_view caption, std::string_view hint) {
  auto* g = new TWRadioGroup(owner);
  // The constructor has lowered the flag again, so it is raised anew around InitX.
  g->FyCreate = true;
  g->InitX(name, parent, caption, hint);
  g->FyCreate = false;
  return g;
}

TWOps TWRadioGroup::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::AnchorsNewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts,
              TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::RegenSelfC, TWOp::RegenOfForm,
              TWOp::PopAnchors, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::Masht, TWOp::SetEppPropers,
              TWOp::SetEppHENUM, TWOp::SetEppPointer});
}

void TWRadioGroup::SetOnClick(TClick h) {
  if (FyCreate) OnClick = std::move(h);
  else FOnClick = std::move(h);
}

// The byte holds the choice before the user's handler runs.
void TWRadioGroup::Clicked() {
  // While the form's FyEdit is set, a click neither changes the byte nor reaches the user's
  // handler.
  if (FFrm && FFrm->FyEdit) return;
  const auto v = static_cast<std::uint8_t>(ItemIndex());
  if (Ffld) *Ffld = v;
  // The copy is written only along with the byte itself; choosing the third button stores 2 in
  // both.
  if (Ffld && FfldK) *FfldK = v;
  if (FOnClick) FOnClick(this);
}

// ---- binding

void TWRadioGroup::SetDataPointer(void* value, void* keyCopy, const HENUM* e) {
  // The pointers are kept, not the values, so both bytes must live as long as the group may use
  // them.
  Ffld = static_cast<std::uint8_t*>(value);
  FfldK = static_cast<std::uint8_t*>(keyCopy);
  Fhel = e;
  // Captions are added to those already there, so the buttons of an earlier enumeration have to be
  // cleared first, as SetEppHENUM does.
  for (const std::string& c : EnumCaptions(e)) AddItem(c);
}

void TWRadioGroup::RegenSelf() {
  if (!Ffld) return;
  // The earlier state is kept and restored, so a caller that had already turned clicks off finds
  // them still off. Without the switch, showing a value could run Clicked as if the user had
  // chosen it.
  const bool keep = ClicksDisabled;
  ClicksDisabled = true;
  SetItemIndex(*Ffld);
  ClicksDisabled = keep;
}

// A grid re-sends its column's enumeration whenever the column is bound anew.
void TWRadioGroup::SetEppHENUM(std::int32_t, const HENUM* e) {
  // The same enumeration sent again returns here, which keeps the buttons and the bound byte as
  // they are.
  if (e == Fhel) return;
  if (Fhel) SetItems({});
  // Both data pointers become null, so Clicked and RegenSelf touch no byte until the group is
  // bound to one again.
  SetDataPointer(nullptr, nullptr, e);
}

void TWRadioGroup::SetGridSourceField(std::string_view v) {
  // A field that cannot be linked leaves ReadOnly and the colour as they were.
  if (!LinkGridField(v)) return;
  FReadOnly = true;
  SetParentColor(true);
}

// ---- loading, scaling, messages

void TWRadioGroup::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  EndOfStream();
}

void TWRadioGroup::Masht(TMashtMode mode) {
  if (!FFrm) return;
  RestoreFont(mode);
  // Comes before MashtGeometry, so that the design size is settled when the geometry is scaled.
  DefaultDesignSize();
  if (!ParentFont()) FFrm->MashtFont(Font());
  MashtGeometry();
  MashtLabel(mode);
}

void TWRadioGroup::WndProc(TMessage& m) {
  // TRadioGroup sees only the messages that MoverMessage has not taken.
  if (!MoverMessage(m)) TRadioGroup::WndProc(m);
}
