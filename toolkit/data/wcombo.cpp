// The bound combo box: items from an enumeration, the choice into the bound
// byte, grid link, layout-editing moves, scaling and its property table.
#include "toolkit/data/wcombo.h"

namespace {

using namespace boundrows;
using T = TWComboBox;

constexpr int kSizeGrip = 16;  // the width drag starts this near the right edge
inline constexpr std::string_view kComboStyleNames[] = {"csDropDown", "csSimple", "csDropDownList",
                                                         "csOwnerDrawFixed", "csOwnerDrawVariable"};

// The numbers are this class's own stream keys and differ from the check-list box's: 13 is Align
// here but TabStop there. A number already in use must not be reassigned.
const auto kRows = ctlrows::Join(ctlrows::Head<T>(), std::to_array<TPropDesc<T>>({
    HelpContext<T>(11, true),
    Align<T>(13, true),
    BevelEdges<T>(14, true),
    BevelInner<T>(15, true),
    BevelKind<T>(16, true),
    BevelOuter<T>(17, true),
    Enum<T>(18, "Style", true, "TComboBoxStyle", kComboStyleNames,
            [](const T& o) -> std::int32_t { return o.Style(); },
            [](T& o, std::int32_t v) { o.SetStyle(static_cast<TComboBoxStyle>(v)); }),
    boundrows::Anchors<T>(19),
    BiDiMode<T>(20, true),
    Enum<T>(21, "CharCase", true, "TEditCharCase", kCharCaseNames,
            [](const T& o) -> std::int32_t { return o.CharCase; },
            [](T& o, std::int32_t v) { o.CharCase = static_cast<TEditCharCase>(v); }),
    Color<T>(22, true),
    Ctl3D<T>(24),
    DragCursor<T>(25, true),
    DragKind<T>(26, true),
    DragMode<T>(27, true),
    Int<T>(28, "DropDownCount", true, [](const T& o) -> std::int32_t { return o.DropDownCount(); },
           [](T& o, std::int32_t v) { o.SetDropDownCount(v); }),
    Enabled<T>(29, false),
    Font<T>(30, true),
    ImeMode<T>(31),
    ImeName<T>(32),
    Int<T>(34, "ItemIndex", true, [](const T& o) -> std::int32_t { return o.ItemIndex(); },
           [](T& o, std::int32_t v) { o.SetItemIndex(v); }),
    Int<T>(35, "MaxLength", true, [](const T& o) -> std::int32_t { return o.MaxLength(); },
           [](T& o, std::int32_t v) { o.SetMaxLength(v); }),
    ParentBiDiMode<T>(36, true),
    ParentColor<T>(37, true),
    ParentCtl3D<T>(38),
    ParentFont<T>(39, true),
    ParentShowHint<T>(40, true),
    ShowHint<T>(42, true),
    BoolField<T, &T::Sorted>(43, "Sorted", true),
    TabOrder<T>(44, true),
    TabStop<T>(45, true),
    Str<T>(46, "Text", true, [](const T& o) { return o.Text(); }, [](T& o, std::string_view v) { o.SetText(v); }),
    Visible<T>(47, false),
    Bool<T>(49, "ReadOnly", true, [](const T& o) -> std::int32_t { return o.ReadOnly(); },
            [](T& o, std::int32_t v) { o.SetReadOnly(v != 0); }),
    boundrows::Comment<T>(50),
    ctlrows::Caption<T>(52, true),
    Techno<T>(53, true),
    IncludeIn<T>(54, true),
    SourceField<T>(55),
    GridSource<T>(56),
    GridSourceField<T>(57),
}));

}  // namespace

std::span<const TPropDesc<TWComboBox>> TWComboBox::Table() { return kRows; }

// Only a starting style: a Style value in a loaded stream replaces it, and SetGridSourceField sets
// csSimple.
TWComboBox::TWComboBox(TComponent* owner) : TWBound(owner) { SetStyle(csDropDownList); }

TWOps TWComboBox::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::AnchorsNewSettings, TWOp::BevelEdgesNewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn,
              TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::RegenSelfC,
              TWOp::RegenOfForm, TWOp::PopAnchors, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::ComzInGroup,
              TWOp::Masht, TWOp::FillItems, TWOp::SetEppPropers, TWOp::SetEppHENUM, TWOp::SetEppPointer});
}

// ---- binding

void TWComboBox::SetDataPointer(void* value, void* keyCopy, const HENUM* e) {
  // All three are stored before FillItems, because it ends in RegenSelf, which reads the byte.
  Ffld = static_cast<std::uint8_t*>(value);
  FfldK = static_cast<std::uint8_t*>(keyCopy);
  Fhel = e;
  FillItems();
}

void TWComboBox::FillItems() {
  // Without an enumeration the list is left alone, so items a window added itself stay. With one,
  // its captions go after those already there.
  if (!Fhel) return;
  for (const std::string& c : EnumCaptions(Fhel)) AddItem(c);
  RegenSelf();
}

void TWComboBox::RegenSelf() {
  if (!Ffld) return;
  // The click handler is taken off while the index is set, so that showing a value does not look
  // like a user's choice. The kept copy goes back afterwards.
  const auto keep = std::move(OnClick);
  OnClick = nullptr;
  // The byte is passed unsigned, so 255 arrives as 255 and not as -1; it stands for no item.
  SetItemIndex(*Ffld);
  OnClick = keep;
}

// A grid re-sends its column's enumeration whenever the column is bound anew.
void TWComboBox::SetEppHENUM(std::int32_t, const HENUM* e) {
  // The same address means the same items, so nothing is refilled and the binding stays. The
  // length is not used, since the choice takes one byte.
  if (e == Fhel) return;
  // FillItems appends, so the former enumeration's captions must be removed first.
  if (Fhel) ClearItems();
  // The byte's address is dropped with the old enumeration; SetEppPointer brings the new one.
  SetDataPointer(nullptr, nullptr, e);
}

void TWComboBox::SetGridSourceField(std::string_view v) {
  if (!LinkGridField(v)) return;
  // This flag, not ReadOnly, is what keeps Change from writing, so a linked box stays enabled. It
  // is set only when the link was made.
  FGridLinked = true;
  SetParentColor(true);
  SetStyle(csSimple);
}

void TWComboBox::Change() {
  // The user's handler is held back while the library handles the change; otherwise it could run
  // before the byte is written. It is called once, at the end.
  const auto handler = std::move(OnChange);
  OnChange = nullptr;
  TComboBox::Change();
  // A grid-linked box only shows: its byte lies in the grid's frame.
  if (Ffld && !FGridLinked) {
    // With no item chosen ItemIndex is -1, which the cast to one byte turns into 255, as when text
    // that is not an item is typed.
    const auto v = static_cast<std::uint8_t>(ItemIndex());
    *Ffld = v;
    if (FfldK) *FfldK = v;
  }
  // Put back before the call, so the property is whole again if the handler itself sets off
  // another change.
  OnChange = handler;
  if (OnChange) OnChange(this);
}

void TWComboBox::SetReadOnly(bool v) {
  FReadOnly = v;
  // The call is qualified to reach the library's version for the box alone; the label keeps its
  // own state.
  TComboBox::SetEnabled(!v);
}

void TWComboBox::ComzInGroup(int n, bool yC) {
  if (!FLab) return;
  // With the box at 120 and n = 4 the label ends at 116. Only the vertical centring needs the
  // form, for measuring the text.
  FLab->SetLeft(Left() - GetLabLen() - n);
  if (yC && FFrm) FLab->SetTop(Top() + (Height() - TextHeightOn(FFrm->Canvas(), FLab->Caption(), FLab->Font())) / 2);
}

// ---- loading, scaling, messages

void TWComboBox::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  EndOfStream();
}

void TWComboBox::Masht(TMashtMode mode) {
  if (!FFrm) return;
  RestoreFont(mode);
  DefaultDesignSize();
  // The gap between label and box is taken in design units, from the FZ fields. A box designed at
  // 200 with its label at 60 has a gap of 140 less the label's design width.
  const int gap = FLab ? FZLeft - FLab->FZLeft - FLab->FZWidth : 0;
  if (!ParentFont()) FFrm->MashtFontKw(Font());
  MashtGeometry();
  MashtLabel(mode);
  // Comes last because the label's place depends on the box's new left edge and on the label's own
  // scaled width.
  PlaceLabelGap(gap);
}

void TWComboBox::WndProc(TMessage& m) {
  if (!MoverMessage(m)) TComboBox::WndProc(m);
}

void TWComboBox::KeyPress(char& ch) {
  // A handler may change the character through the reference, so Esc is tested on the one typed.
  const char typed = ch;
  TComboBox::KeyPress(ch);
  CloseOnEsc(FFrm, typed);
}

// ---- the layout editor's moves and sizing; outside it the mouse raises nothing

void TWComboBox::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || b != mbLeft || !(shift & ssCtrl)) return;
  // Only the right edge sizes, and only the width: a box 100 wide does so from x = 84. A press
  // elsewhere moves the box.
  FMov = {x >= Width() - kSizeGrip ? wmsSzX : wmsMov, x, y, Width(), Height()};
  // The label's offset at the press, -140 for a label at 60 and a box at 200, lets MouseMove carry
  // it along.
  FLabDx = FLab ? FLab->Left() - Left() : 0;
  FLabDy = FLab ? FLab->Top() - Top() : 0;
}

void TWComboBox::MouseMove(TShiftState, int x, int y) {
  // The editor flag is tested again here, so a drag has no effect once layout editing is off.
  if (!FFrm || !FFrm->FyEdit || FMov.mode == wmsNone) return;
  if (FMov.mode == wmsSzX) {
    // Worked out from the width at the press, because the left edge does not move. The label stays
    // where it is for the same reason.
    SetWidth(x + FMov.width - FMov.x);
    return;
  }
  // Positions are relative to the box, so each step adds the distance from the press point. The
  // box moves first, since the label is placed from its new Left and Top.
  SetLeft(Left() + x - FMov.x);
  if (FLab) FLab->SetLeft(Left() + FLabDx);
  SetTop(Top() + y - FMov.y);
  if (FLab) FLab->SetTop(Top() + FLabDy);
}

void TWComboBox::MouseUp(TMouseButton, TShiftState, int, int) { FMov.mode = wmsNone; }
