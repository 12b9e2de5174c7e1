// The bound check-list box: items from an enumeration, checks to and from
// the bound set, grid link, layout-editing moves and sizing, scaling and its
// property table.
#include "toolkit/data/wchklist.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace boundrows;
using T = TWCheckListBox;

constexpr int kCornerGrip = 32;  // sizing starts this near the right or bottom edge
inline constexpr std::string_view kListStyleNames[] = {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"};

TPropDesc<T> BorderStyleRow() {
  // The row is taken as a local so that enumWritten can be set before the row joins kRows; the
  // builder itself is handed the whole shared name table.
  TPropDesc<T> r = Enum<T>(23, "BorderStyle", true, "TFormBorderStyle", kBorderStyleNames,
                           [](const T& o) -> std::int32_t { return o.BorderStyle(); },
                           [](T& o, std::int32_t v) { o.SetBorderStyle(static_cast<TBorderStyle>(v)); });
  r.enumWritten = 2;  // a box names only bsNone and bsSingle
  return r;
}

// Each row's number is the property's key in saved streams, so a number already in use must not be
// reassigned. Gaps such as 12, 26, 44 and 53 have no row here.
const auto kRows = ctlrows::Join(ctlrows::Head<T>(), std::to_array<TPropDesc<T>>({
    HelpContext<T>(11, true),
    TabStop<T>(13, true),
    Align<T>(14, true),
    BoolField<T, &T::AllowGrayed>(15, "AllowGrayed", true),
    boundrows::Anchors<T>(16),
    BevelEdges<T>(17, true),
    BevelInner<T>(18, true),
    BevelOuter<T>(19, true),
    BevelKind<T>(20, true),
    Int<T>(21, "BevelWidth", true, [](const T& o) -> std::int32_t { return o.BevelWidth(); },
           [](T& o, std::int32_t v) { o.SetBevelWidth(v); }),
    BiDiMode<T>(22, true),
    BorderStyleRow(),
    Color<T>(24, true),
    IntField<T, &T::Columns>(25, "Columns", true),
    Ctl3D<T>(27),
    DragCursor<T>(28, true),
    DragKind<T>(29, true),
    DragMode<T>(30, true),
    Enabled<T>(31, false),
    BoolField<T, &T::Flat>(32, "Flat", true),
    Font<T>(33, true),
    ImeMode<T>(34),
    ImeName<T>(35),
    BoolField<T, &T::IntegralHeight>(36, "IntegralHeight", true),
    ParentBiDiMode<T>(39, true),
    ParentColor<T>(40, true),
    ParentCtl3D<T>(41),
    ParentFont<T>(42, true),
    ParentShowHint<T>(43, true),
    ShowHint<T>(45, true),
    BoolField<T, &T::Sorted>(46, "Sorted", true),
    Enum<T>(47, "Style", true, "TListBoxStyle", kListStyleNames, [](const T& o) -> std::int32_t { return o.Style; },
            [](T& o, std::int32_t v) { o.Style = static_cast<std::uint8_t>(v); }),
    TabOrder<T>(48, true),
    IntField<T, &T::TabWidth>(49, "TabWidth", true),
    Visible<T>(50, false),
    Bool<T>(51, "ReadOnly", true, [](const T& o) -> std::int32_t { return o.ReadOnly(); },
            [](T& o, std::int32_t v) { o.SetReadOnly(v != 0); }),
    boundrows::Comment<T>(52),
    ctlrows::Caption<T>(54, true),
    Techno<T>(55, true),
    IncludeIn<T>(56, true),
    SourceField<T>(57),
    GridSource<T>(58),
    GridSourceField<T>(59),
}));

}  // namespace

std::span<const TPropDesc<TWCheckListBox>> TWCheckListBox::Table() { return kRows; }

TWCheckListBox* TWCheckListBox::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                        std::string_view caption, std::string_view hint) {
  auto* c = TWLabeled::CreateX(name, owner, parent, caption, hint);
  // The three underscores are measured along with the caption, so the box comes out a little wider
  // than its label's text. The measuring goes through the form, so without one the width stays as
  // it was created.
  if (c->FFrm) c->SetWidth(c->FFrm->TextWidthF(std::string(caption) + "___", c->FLab->Font()));
  return c;
}

TWOps TWCheckListBox::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn,
              TWOp::AnchorsNewSettings, TWOp::BevelEdgesNewSettings, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE,
              TWOp::SetEppPropers, TWOp::SetEppHENUM, TWOp::SetEppPointer, TWOp::RegenSelfC, TWOp::RegenOfForm,
              TWOp::PopAnchors, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::ComzInGroup, TWOp::Masht,
              TWOp::FillItems});
}

// ---- binding

void TWCheckListBox::SetDataPointer(std::int32_t size, void* set, void* keyCopy, const HENUM* e) {
  // Size, addresses and enumeration are all stored before FillItems, because that ends in
  // RegenSelf, which reads the four together. Items already in the list are not removed here:
  // binding a 10-value enumeration twice leaves 20 items.
  Fsiz = size;
  Ffld = static_cast<std::uint8_t*>(set);
  FfldK = static_cast<std::uint8_t*>(keyCopy);
  Fhel = e;
  FillItems();
}

void TWCheckListBox::FillItems() {
  if (!Fhel) return;
  for (const std::string& c : EnumCaptions(Fhel)) AddItem(c);
  RegenSelf();
}

std::int32_t TWCheckListBox::Bits() const {
  if (!Fhel) return 0;
  // The smallest of three limits: values in the enumeration, bits in the set, items in the list.
  // With 20 values and 2 bytes it is min(20, 16, 20) = 16. A negative Fsiz counts as 0, so no bit
  // is touched.
  return std::min({Fhel->qel, 8 * std::max(Fsiz, 0), Count()});
}

// Items past the set's bytes show unchecked: nothing beyond them is read.
void TWCheckListBox::RegenSelf() {
  // With no set bound the checks are left as they stand rather than cleared, which is how the last
  // record's checks stay on view.
  if (!Ffld || !Fhel) return;
  const std::int32_t bits = Bits();
  // The loop runs over the enumeration's items, not just over Bits(), so that items without a bit
  // lose a stale check. The test i < bits must stand before the read of Ffld. Item 9 is bit 1 of
  // byte 1: with 0x02 there it shows checked. Repeated captions past qel are not touched.
  for (std::int32_t i = 0; i < std::min(Fhel->qel, Count()); ++i)
    SetChecked(i, i < bits && ((Ffld[i / 8] >> (i % 8)) & 1) != 0);
}

void TWCheckListBox::ClickCheck() {
  if (FReadOnly) {
    // The user's toggle is already on screen, so it is undone by showing the set again.
    RegenSelf();
  } else if (Ffld && Fhel) {
    const std::size_t n = static_cast<std::size_t>(std::max(Fsiz, 0));
    // The set is cleared and rebuilt from the checks rather than having one bit flipped, so bits
    // with no item behind them end up 0: with 10 values in 2 bytes, bits 10 to 15. The key copy
    // must have room for the same Fsiz bytes.
    std::memset(Ffld, 0, n);
    if (FfldK) std::memset(FfldK, 0, n);
    for (std::int32_t i = 0; i < Bits(); ++i) {
      if (!Checked(i)) continue;
      const auto bit = static_cast<std::uint8_t>(1u << (i % 8));
      Ffld[i / 8] |= bit;
      if (FfldK) FfldK[i / 8] |= bit;
    }
  }
  // Called last on both paths, so the user's check event finds the set and its key copy already
  // rewritten, or the toggle already undone.
  TCheckListBox::ClickCheck();
}

// A grid re-sends its column's enumeration whenever the column is bound anew.
void TWCheckListBox::SetEppHENUM(std::int32_t len, const HENUM* e) {
  // The comparison is by address: the same enumeration sent again keeps the items, the binding and
  // the checks.
  if (e == Fhel) return;
  // FillItems only appends, so the former enumeration's captions have to go first. Items present
  // before any enumeration was bound are kept.
  if (Fhel) SetItems({});
  // The set's address is dropped along with the old enumeration; it arrives separately through
  // SetEppPointer.
  SetDataPointer(len, nullptr, nullptr, e);
}

void TWCheckListBox::SetGridSourceField(std::string_view v) {
  // When the link is not made, neither the read-only flag nor the colour changes.
  if (!LinkGridField(v)) return;
  FReadOnly = true;
  SetParentColor(true);
}

int TWCheckListBox::GetLabHeight() const {
  return FLab && FFrm ? TextHeightOn(FFrm->Canvas(), FLab->Caption(), FLab->Font()) : 0;
}

void TWCheckListBox::ComzInGroup(int n, bool xC) {
  if (!FLab) return;
  FLab->SetTop(Top() - GetLabHeight() - n);
  // A label wider than the box gets a negative offset and overhangs both sides: a 190 pixel label
  // over a box of 150 starts 20 pixels left of it.
  if (xC) FLab->SetLeft(Left() + (Width() - GetLabLen()) / 2);
}

// ---- loading, scaling, messages

void TWCheckListBox::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Runs once the whole stream has been applied, so it sees the final values whatever order they
  // came in.
  EndOfStream();
}

void TWCheckListBox::Masht(TMashtMode mode) {
  if (!FFrm) return;
  // The font is restored before MashtFont so that scaling starts from the restored size. A box
  // that takes its parent's font is not scaled here, since its font is not its own.
  RestoreFont(mode);
  if (!ParentFont()) FFrm->MashtFont(Font());
  const int columns = Columns;
  // The geometry is changed with no columns set, and the count is put back once the new size is in
  // place.
  Columns = 0;
  MashtGeometry();
  Columns = columns;
  MashtLabel(mode);
}

void TWCheckListBox::WndProc(TMessage& m) {
  if (m.Msg == WM_WREGEN) {
    // The height goes one pixel up and back, say 200 to 201 to 200, so that the control handles a
    // size change; the message goes no further.
    SetHeight(Height() + 1);
    SetHeight(Height() - 1);
    return;
  }
  if (!MoverMessage(m)) TCheckListBox::WndProc(m);
}

void TWCheckListBox::KeyPress(char& ch) {
  // The handler gets the character by reference and may change it, so the typed one is kept for
  // the Esc test.
  const char typed = ch;
  TCheckListBox::KeyPress(ch);
  CloseOnEsc(FFrm, typed);
}

// ---- the layout editor's moves and sizing from the bottom-right corner

void TWCheckListBox::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || b != mbLeft || !(shift & ssCtrl)) {
    TCheckListBox::MouseDown(b, shift, x, y);
    return;
  }
  int mode = 0;
  // A box 150 by 200 sizes its width from x = 118 and its height from y = 168; a press at (140,
  // 190) does both, one at (10, 10) does neither and becomes a move.
  if (y >= Height() - kCornerGrip) mode |= wmsSzY;
  if (x >= Width() - kCornerGrip) mode |= wmsSzX;
  FMov = {mode ? static_cast<TWMSMode>(mode) : wmsMov, x, y, Width(), Height()};
}

void TWCheckListBox::MouseMove(TShiftState shift, int x, int y) {
  if (FMov.mode == wmsNone) {
    TCheckListBox::MouseMove(shift, x, y);
    return;
  }
  if (FMov.mode == wmsMov) {
    // Mouse positions are relative to the box, which moves along, so each step adds only the
    // distance from the press point: pressed at 10, now at 15, Left goes from 100 to 105.
    SetLeft(Left() + x - FMov.x);
    SetTop(Top() + y - FMov.y);
    return;
  }
  // Here the left and top edges stay put, so the new size is worked out from the size at the
  // press, not the current one: 160 + 150 - 140 = 170.
  if (FMov.mode & wmsSzX) SetWidth(x + FMov.width - FMov.x);
  if (FMov.mode & wmsSzY) SetHeight(y + FMov.height - FMov.y);
}

void TWCheckListBox::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (FMov.mode == wmsNone) {
    TCheckListBox::MouseUp(b, shift, x, y);
    return;
  }
  // The library did not see the press that began this drag, so it is not given the release either.
  FMov.mode = wmsNone;
}
