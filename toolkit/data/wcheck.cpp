// The bound check box: state to byte, size from the caption, grid link,
// layout-editing moves, scaling and its property table.
#include "toolkit/data/wcheck.h"

#include "toolkit/core/masht.h"

namespace {

using namespace boundrows;
using T = TWCheckBox;

constexpr int kCheckMarkWidth = 13;  // the system's check-mark width
constexpr int kBorderWidth = 1;      // the system's border width

TPropDesc<T> AlignmentRow() {
  TPropDesc<T> r = Enum<T>(16, "Alignment", true, "TAlignment", kAlignmentNames,
                           [](const T& o) -> std::int32_t { return o.Alignment; },
                           [](T& o, std::int32_t v) { o.Alignment = static_cast<TAlignment>(v); });
  r.enumWritten = 2;  // a check box is left or right justified
  return r;
}

// The first number of each row is the property's number in the stream: the test loads Left and Top
// as 4 and 5. Changing a number changes how saved data is read.
const TPropDesc<T> kRows[] = {
    Tag<T>(2, true),
    AlignWithMargins<T>(3, true),
    Left<T>(4, true),
    Top<T>(5, true),
    Cursor<T>(8, true),
    Hint<T>(9, true),
    HelpContext<T>(11, true),
    TabStop<T>(13, true),
    Align<T>(15, true),
    AlignmentRow(),
    BoolField<T, &T::AllowGrayed>(17, "AllowGrayed", true),
    boundrows::Anchors<T>(18),
    BiDiMode<T>(19, true),
    ctlrows::Caption<T>(20, true),
    Color<T>(22, true),
    Ctl3D<T>(24),
    DragCursor<T>(25, true),
    DragKind<T>(26, true),
    DragMode<T>(27, true),
    Enabled<T>(28, false),
    Font<T>(29, true),
    ParentBiDiMode<T>(30, true),
    ParentColor<T>(31, true),
    ParentCtl3D<T>(32),
    ParentFont<T>(33, true),
    ParentShowHint<T>(34, true),
    ShowHint<T>(36, true),
    TabOrder<T>(38, true),
    Visible<T>(39, false),
    Bool<T>(41, "ReadOnly", true, [](const T& o) -> std::int32_t { return o.ReadOnly(); },
            [](T& o, std::int32_t v) { o.SetReadOnly(v != 0); }),
    boundrows::Comment<T>(42),
    IncludeIn<T>(44, true),
    Techno<T>(45, true),
    SourceField<T>(46),
    GridSource<T>(47),
    GridSourceField<T>(48),
};

}  // namespace

std::span<const TPropDesc<TWCheckBox>> TWCheckBox::Table() { return kRows; }

TWCheckBox* TWCheckBox::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                std::string_view caption, std::string_view hint) {
  // The base gets an empty caption, and the real one goes through SetCaption so that the width is
  // set with it.
  auto* c = TWLabeled::CreateX(name, owner, parent, "", hint);
  c->SetCaption(caption);
  return c;
}

TWOps TWCheckBox::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::ForwSettsEnd, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn,
              TWOp::AnchorsNewSettings, TWOp::NewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn,
              TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::SetEppPropers,
              TWOp::SetEppPointer, TWOp::RegenSelfC, TWOp::RegenOfForm, TWOp::PopAnchors, TWOp::EnabledA,
              TWOp::MoveInGroup, TWOp::FontInGroup, TWOp::ComzInGroup, TWOp::Masht});
}

// ---- binding

void TWCheckBox::SetDataPointer(FINBAT fbt, std::int32_t size, void* value, void* keyCopy) {
  Ffbt = fbt;
  // A size of 1 is kept as 2; zero or a negative size leaves the earlier Fsst standing.
  if (size > 0) Fsst = size + 1;
  Ffld = static_cast<std::uint8_t*>(value);
  FfldK = static_cast<std::uint8_t*>(keyCopy);
}

// A bound 2 comes back as 1: the state set here passes the state message too.
void TWCheckBox::RegenSelf() {
  if (!Ffld) return;
  // Clicks are held off so that showing a stored value does not run the click event. The earlier
  // setting is put back, not simply false, so a caller that had already disabled clicks keeps them
  // disabled.
  const bool keep = ClicksDisabled;
  ClicksDisabled = true;
  SetChecked(*Ffld != 0);
  ClicksDisabled = keep;
}

void TWCheckBox::WndProc(TMessage& m) {
  if (m.Msg == BM_SETCHECK) {
    // The byte and key copy are written before the base handles the message, so a click handler
    // already reads the new state. Either pointer may be null.
    const auto v = static_cast<std::uint8_t>(m.WParam);
    if (Ffld) *Ffld = v;
    if (FfldK) *FfldK = v;
  } else if (m.Msg == WM_WFITSIZE) {
    FitCheckBoxSize();
    return;
  }
  TCheckBox::WndProc(m);
}

void TWCheckBox::Toggle() {
  // Only the toggle is refused. SetChecked and SetState do not pass here, so a read-only box can
  // still show a new record.
  if (!FReadOnly) TCheckBox::Toggle();
}

// ---- grid link

void TWCheckBox::SetGridSourceField(std::string_view v) {
  // A failed link leaves ReadOnly and ParentColor as they were.
  if (!LinkGridField(v)) return;
  SetReadOnly(true);
  SetParentColor(true);
}

void TWCheckBox::SetEppPropers(std::string_view, std::int32_t ofs, std::uint8_t fbt, std::int32_t len) {
  FEppOfs = ofs;
  Ffbt = static_cast<FINBAT>(fbt);
  // The length is kept as given, without the extra one that SetDataPointer adds.
  Fsst = len;
}

// ---- caption and size

void TWCheckBox::SetCaption(std::string_view t) {
  TCheckBox::SetCaption(t);
  // Measured in the label's font, not the box's; without a window or label the width stays
  // unchanged.
  if (FFrm && FLab) SetWidth(FFrm->TextWidthF(std::string(t) + "___", FLab->Font()));
}

void TWCheckBox::FitCheckBoxSize() {
  if (!FFrm) return;
  const int w = FFrm->TextWidthF(" " + Caption(), Font());
  SetHeight(TextHeightOn(FFrm->Canvas(), Caption(), Font()));
  // Uses the box's own font: a measured text of 60 gives 13 + 4 + 60 = 77.
  SetWidth(kCheckMarkWidth + 4 * kBorderWidth + w);
}

TFont* TWCheckBox::FontInGroup(TMFontInGroup m, TEFontInGroup e) {
  if (m != mfinSelf) return nullptr;
  if (e == efinAft) {
    // The label takes the new font first, because SetCaption measures with it. The caption is
    // passed as a copy, since SetCaption would otherwise get a view of the very string it
    // replaces.
    if (FLab) FLab->Font().Assign(Font());
    SetCaption(std::string(Caption()));
  }
  return &Font();
}

// ---- loading and scaling

void TWCheckBox::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Font and caption are final only after the base has read the stream, so the size is taken from
  // them here.
  FMPrp.foz = Font().Size();
  FitCheckBoxSize();
  if (FLab) FLab->FitWidth();
}

void TWCheckBox::Masht(TMashtMode mode) {
  if (!FFrm) return;
  RestoreFont(mode);
  const bool right = (Anchors() & akRight) != 0;
  // The gap needs the width from before FitCheckBoxSize, while the new left edge needs the one
  // after it. With client width 600, left 500 and width 60 the gap is 40; at scale 0.5 the box
  // ends 20 from the right edge.
  const int gap = right ? FFrm->FZClientWidth - FZLeft - Width() : 0;
  if (!ParentFont()) FFrm->MashtFontText(Font(), Caption());
  FitCheckBoxSize();
  SetTop(MashtInt(FZTop, Kh()));
  SetLeft(right ? FFrm->ClientWidth() - MashtInt(gap, Kw()) - Width() : MashtInt(FZLeft, Kw()));
  MashtLabel(mode);
}

// ---- keys and the layout editor's moves

void TWCheckBox::KeyPress(char& ch) {
  // The base may change ch through the reference, so the Esc check uses the key as typed.
  const char typed = ch;
  TCheckBox::KeyPress(ch);
  CloseOnEsc(FFrm, typed);
}

void TWCheckBox::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || b != mbLeft || !(shift & ssCtrl)) return;
  // The grab point is in the box's own coordinates; the label's offset is taken once, for the
  // whole move.
  FMov = {wmsMov, x, y, Width(), Height()};
  FLabDx = FLab ? FLab->Left() - Left() : 0;
  FLabDy = FLab ? FLab->Top() - Top() : 0;
}

void TWCheckBox::MouseMove(TShiftState, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || FMov.mode != wmsMov) return;
  // Because x is relative to the box, the distance from the grab point is added to the current
  // position: grabbed at 5, pointer at 8, Left goes from 100 to 103. The label is placed after
  // each step, from the box's new edge.
  SetLeft(Left() + x - FMov.x);
  if (FLab) FLab->SetLeft(Left() + FLabDx);
  SetTop(Top() + y - FMov.y);
  if (FLab) FLab->SetTop(Top() + FLabDy);
}

// Releasing any button ends the move.
void TWCheckBox::MouseUp(TMouseButton, TShiftState, int, int) { FMov.mode = wmsNone; }
