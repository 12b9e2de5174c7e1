// The edit buttons' property table and protocol, their following of the
// owning edit, and the mover frame.
#include "toolkit/data/wcbutton.h"

#include <vector>

#include "foundation/strings.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/data/weditnames.h"

namespace {

using Row = TPropDesc<TEdButton>;
using namespace editnames;

// The width in pixels of the strips along the mover frame's right and bottom edges where a press
// sizes instead of moving. In a frame 100 wide, a press at x 84 or beyond sizes the width.
constexpr int kSizeGrip = 16;

// Null until SetEdButtonBitmaps is called; until then SetBitmap finds a picture for no name.
TBitmapSource gBitmaps = nullptr;

// The row makers take plain function pointers, so the lambdas in the table must capture nothing.
// Each row made this way is saved; CRows alters its own copy where that must differ.
constexpr Row Int(std::uint8_t num, std::string_view name, std::int32_t (*get)(const TEdButton&),
                  void (*set)(TEdButton&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcInt, .saved = true, .get = get, .set = set};
}
constexpr Row Bool(std::uint8_t num, std::string_view name, std::int32_t (*get)(const TEdButton&),
                   void (*set)(TEdButton&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcBool, .saved = true, .get = get, .set = set};
}
constexpr Row Enum(std::uint8_t num, std::string_view name, std::string_view type,
                   std::span<const std::string_view> names, std::int32_t (*get)(const TEdButton&),
                   void (*set)(TEdButton&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcEnum, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

// Anchors from a stream wait for ForAnchors; from settings they apply at once.
void AnchorsOf(TEdButton& b, std::int32_t v) {
  if (b.FFrm && b.FFrm->Loading()) {
    // The flag tells ForAnchors that a stream did bring a value, since an empty anchor set is a
    // value too.
    b.FAnchorsLoaded = true;
    b.FAnchorsLoad = static_cast<TAnchors>(v);
  } else {
    b.SetAnchors(static_cast<TAnchors>(v));
  }
}

// The guider's table, and the source of the calendar button's. Width and Visible are set through
// SetWidthE and SetVisibleE, not the plain setters, so that loading a button's property does not
// leave the edit with another width.
const Row kRows[] = {
    Int(2, "Tag", [](const TEdButton& b) { return static_cast<std::int32_t>(b.Tag); },
        [](TEdButton& b, std::int32_t v) { b.Tag = v; }),
    Bool(3, "AlignWithMargins", [](const TEdButton& b) -> std::int32_t { return b.AlignWithMargins; },
         [](TEdButton& b, std::int32_t v) { b.AlignWithMargins = v != 0; }),
    Int(6, "Width", [](const TEdButton& b) -> std::int32_t { return b.Width(); },
        [](TEdButton& b, std::int32_t v) { b.SetWidthE(v); }),
    Int(8, "Cursor", [](const TEdButton& b) -> std::int32_t { return b.Cursor(); },
        [](TEdButton& b, std::int32_t v) { b.SetCursor(static_cast<std::int16_t>(v)); }),
    {.num = 9, .name = "Hint", .code = pcStr, .saved = true, .getS = [](const TEdButton& b) { return b.Hint(); },
     .setS = [](TEdButton& b, std::string_view v) { b.SetHint(v); }},
    Int(11, "HelpContext", [](const TEdButton& b) { return b.HelpContext; },
        [](TEdButton& b, std::int32_t v) { b.HelpContext = v; }),
    Enum(14, "Align", "TAlign", kAlignNames, [](const TEdButton& b) -> std::int32_t { return b.Align(); },
         [](TEdButton& b, std::int32_t v) { b.SetAlign(static_cast<TAlign>(v)); }),
    {.num = 15, .name = "Anchors", .code = pcSet, .saved = true,
     .get = [](const TEdButton& b) -> std::int32_t { return b.Anchors(); }, .set = AnchorsOf,
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    Enum(16, "BiDiMode", "TBiDiMode", kBiDiNames, [](const TEdButton& b) -> std::int32_t { return b.BiDiMode; },
         [](TEdButton& b, std::int32_t v) { b.BiDiMode = static_cast<TBiDiMode>(v); }),
    Bool(17, "Cancel", [](const TEdButton& b) -> std::int32_t { return b.Cancel; },
         [](TEdButton& b, std::int32_t v) { b.Cancel = v != 0; }),
    {.num = 18, .name = "Caption", .code = pcStr, .saved = true,
     .getS = [](const TEdButton& b) { return b.Caption(); },
     .setS = [](TEdButton& b, std::string_view v) { b.SetCaption(v); }},
    Bool(20, "Default", [](const TEdButton& b) -> std::int32_t { return b.Default; },
         [](TEdButton& b, std::int32_t v) { b.Default = v != 0; }),
    Int(21, "DragCursor", [](const TEdButton& b) -> std::int32_t { return b.DragCursor; },
        [](TEdButton& b, std::int32_t v) { b.DragCursor = static_cast<std::int16_t>(v); }),
    Enum(22, "DragKind", "TDragKind", kDragKindNames, [](const TEdButton& b) -> std::int32_t { return b.DragKind; },
         [](TEdButton& b, std::int32_t v) { b.DragKind = static_cast<TDragKind>(v); }),
    Enum(23, "DragMode", "TDragMode", kDragModeNames, [](const TEdButton& b) -> std::int32_t { return b.DragMode; },
         [](TEdButton& b, std::int32_t v) { b.DragMode = static_cast<TDragMode>(v); }),
    Bool(24, "Enabled", [](const TEdButton& b) -> std::int32_t { return b.Enabled(); },
         [](TEdButton& b, std::int32_t v) { b.SetEnabled(v != 0); }),
    {.num = 25, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](TEdButton& b) -> void* { return &b.Font(); }},
    Int(26, "ModalResult", [](const TEdButton& b) -> std::int32_t { return b.ModalResult; },
        [](TEdButton& b, std::int32_t v) { b.ModalResult = v; }),
    Bool(27, "ParentBiDiMode", [](const TEdButton& b) -> std::int32_t { return b.ParentBiDiMode; },
         [](TEdButton& b, std::int32_t v) { b.ParentBiDiMode = v != 0; }),
    Bool(28, "ParentFont", [](const TEdButton& b) -> std::int32_t { return b.ParentFont(); },
         [](TEdButton& b, std::int32_t v) { b.SetParentFont(v != 0); }),
    Bool(29, "ParentShowHint", [](const TEdButton& b) -> std::int32_t { return b.ParentShowHint; },
         [](TEdButton& b, std::int32_t v) { b.ParentShowHint = v != 0; }),
    Bool(31, "ShowHint", [](const TEdButton& b) -> std::int32_t { return b.ShowHint(); },
         [](TEdButton& b, std::int32_t v) { b.SetShowHint(v != 0); }),
    Int(32, "TabOrder", [](const TEdButton& b) -> std::int32_t { return static_cast<std::int16_t>(b.TabOrder()); },
        [](TEdButton& b, std::int32_t v) { b.SetTabOrder(static_cast<std::int16_t>(v)); }),
    Bool(33, "TabStop", [](const TEdButton& b) -> std::int32_t { return b.TabStop(); },
         [](TEdButton& b, std::int32_t v) { b.SetTabStop(v != 0); }),
    Bool(34, "Visible", [](const TEdButton& b) -> std::int32_t { return b.Visible(); },
         [](TEdButton& b, std::int32_t v) { b.SetVisibleE(v != 0); }),
    Enum(37, "Kind", "TBitBtnKind", kBitBtnKindNames, [](const TEdButton& b) -> std::int32_t { return b.Kind; },
         [](TEdButton& b, std::int32_t v) { b.Kind = static_cast<TBitBtnKind>(v); }),
    Enum(38, "Layout", "TButtonLayout", kButtonLayoutNames,
         [](const TEdButton& b) -> std::int32_t { return b.Layout(); },
         [](TEdButton& b, std::int32_t v) { b.SetLayout(static_cast<TButtonLayout>(v)); }),
    Int(39, "Margin", [](const TEdButton& b) -> std::int32_t { return b.Margin(); },
        [](TEdButton& b, std::int32_t v) { b.SetMargin(v); }),
    Int(40, "NumGlyphs", [](const TEdButton& b) -> std::int32_t { return b.NumGlyphs(); },
        [](TEdButton& b, std::int32_t v) { b.SetNumGlyphs(v); }),
    Enum(41, "Style", "TButtonStyle", kButtonStyleNames, [](const TEdButton& b) -> std::int32_t { return b.Style; },
         [](TEdButton& b, std::int32_t v) { b.Style = static_cast<TButtonStyle>(v); }),
    Int(42, "Spacing", [](const TEdButton& b) -> std::int32_t { return b.Spacing(); },
        [](TEdButton& b, std::int32_t v) { b.SetSpacing(v); }),
    {.num = 43, .name = "Bitmap", .code = pcStr, .saved = true, .getS = [](const TEdButton& b) { return b.Bitmap(); },
     .setS = [](TEdButton& b, std::string_view v) { b.SetBitmap(v); }},
};

// Must equal the number of the "Visible" row above: CRows finds the row by it, and after a
// renumbering of the table alone the calendar button would save its Visible again.
constexpr std::uint8_t kVisible = 34;

// The calendar button's Visible follows its edit: read from streams and
// registered, never saved or taken from settings.
const std::vector<Row>& CRows() {
  // Built once, at the first call, and kept to the program's end, because Table hands out a span
  // over these rows.
  static const std::vector<Row> rows = [] {
    std::vector<Row> r(std::begin(kRows), std::end(kRows));
    for (Row& d : r)
      if (d.num == kVisible) d.saved = false;
    return r;
  }();
  return rows;
}

// The steps common to both buttons after construction. It reads FPar and FFrm, which the
// constructor sets, and the edit's label and height, so those should be in place before a button
// is created.
TEdButton* Init(TEdButton* b, std::string_view name, TWinControl* parent, std::string_view caption) {
  b->SetName(name);
  b->SetParent(parent);
  b->SetTabStop(false);
  b->SetCaption(caption);
  // The width is measured in the font of the edit's label, or in the edit's own when it has none.
  const TFont& f = b->FPar->Comment() ? b->FPar->Comment()->Font() : b->FPar->Font();
  // Two underscores stand for the side margins: the calendar button is as wide as the text "C__".
  // Without a window there is nothing to measure with, and the width stays as it was.
  if (b->FFrm) b->SetWidth(b->FFrm->TextWidthF(std::string(caption) + "__", f));
  b->SetHeight(b->FPar->Height());
  return b;
}

// The operations by which an owner reads and writes a button as a nested object. The untyped
// pointer must have been made from a TEdButton pointer, since the cast back adjusts no address.
// The parameter picks only the class name and the registration; the rows come from Table, by the
// button's own FGuider, so the two must agree.
template <bool Guider>
const TNestedOps MakeOps() {
  return {Guider ? "TGButton" : "TCButton",
          [](void* o, TPropStream& s) { static_cast<TEdButton*>(o)->LoadPropsIn(s); },
          [](const void* o, TPropStream& s) { const_cast<TEdButton*>(static_cast<const TEdButton*>(o))->FixSettingsIn(s); },
          [](const void* o, TPropStream& s) {
            // NewSettingsIn is not a const method while the operation's signature is, hence the
            // cast; FixSettingsIn above needs the same.
            return const_cast<TEdButton*>(static_cast<const TEdButton*>(o))->NewSettingsIn(s);
          },
          [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
            static_cast<const TEdButton*>(o)->TransSettsIn(s, out, name);
          },
          [](void* o, const TQYAVCL* v) { static_cast<TEdButton*>(o)->ForwSettsIn(v); },
          Guider ? TGButton::RegClassQYFRE : TCButton::RegClassQYFRE};
}

}  // namespace

// Takes effect for later SetBitmap calls; buttons that already have their bitmap are not visited
// again.
void SetEdButtonBitmaps(TBitmapSource source) { gBitmaps = source; }

const TNestedOps TEdButton::OpsC = MakeOps<false>();
const TNestedOps TEdButton::OpsG = MakeOps<true>();

// The edit must not be null, as its window is asked for at once. The button joins the list of the
// edit's window, whatever its owner is, and the destructor takes it out of the same one.
TEdButton::TEdButton(TComponent* owner, TWEdit* edit, bool guider)
    : TBitBtn(owner), FPar(edit), FFrm(edit->PropsFixer()), FGuider(guider) {
  if (FFrm) FFrm->AddLCtr(this);
}

TEdButton::~TEdButton() {
  if (FFrm) FFrm->DelLCtr(this);
}

TCButton* TCButton::CreateX(std::string_view name, TWEdit* edit, TComponent* owner, TWinControl* parent) {
  auto* b = new TCButton(owner, edit);
  Init(b, name, parent, "C");
  return b;
}

// As for the calendar button, with a default pop-up menu besides.
TGButton* TGButton::CreateX(std::string_view name, TWEdit* edit, TComponent* owner, TWinControl* parent) {
  auto* b = new TGButton(owner, edit);
  Init(b, name, parent, "G");
  MakeDefaultPopup(*b);
  return b;
}

// Loading, saving and comparing all go through this choice. RegClassQYFRE of each class must
// register the same rows, or the registered properties would differ from those read and written.
std::span<const TPropDesc<TEdButton>> TEdButton::Table() const {
  if (FGuider) return kRows;
  return CRows();
}

// Does nothing if the stream held no anchors. The flag is not cleared, so a second call applies
// the loaded set again.
void TEdButton::ForAnchors() {
  if (FAnchorsLoaded) SetAnchors(FAnchorsLoad);
}

// The leading colons in this and the next methods reach the free templates of the same names;
// without them the lookup would stop at the member.
void TEdButton::LoadPropsIn(TPropStream& r) { ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver); }

void TEdButton::FixSettingsIn(TPropStream& w) { ::FixSettingsIn(Table(), *this, w); }

bool TEdButton::NewSettingsIn(TPropStream& r) { return ::NewSettingsIn(Table(), *this, r); }

void TEdButton::TransSettsLoop(TPropStream& r, TSettsOut& out) { ::TransSettsLoop(Table(), *this, r, out); }

void TEdButton::TransSettsIn(TPropStream& r, TSettsOut& out, std::string_view name) const {
  ::TransSettsIn(Table(), ClassName(), *this, r, out, name);
}

void TEdButton::ForwSettsIn(const TQYAVCL* values) { ::ForwSettsIn(Table(), *this, values); }

void TEdButton::RegClass(QYFRE* m, bool flag) {
  if (FGuider) TGButton::RegClassQYFRE(m, flag);
  else TCButton::RegClassQYFRE(m, flag);
}

void TCButton::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE<TEdButton>(CRows(), "TCBUTTON", m, flag); }

void TGButton::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE<TEdButton>(kRows, "TGBUTTON", m, flag); }

// Records the font size and width that Masht later scales from, then puts the button against the
// edit's right side: an edit at 40 with width 100 gives left 140. The edit's own geometry must be
// loaded by then.
void TEdButton::AfterLoad() {
  FMPrp.foz = Font().Size();
  FZWidth = Width();
  SetHeight(FPar->Height());
  SetLeft(FPar->Left() + FPar->Width());
}

// Scales from the design values of AfterLoad, not from the present width, so repeated calls do not
// add up. The edit's place is read as it stands, so the edit has to be scaled first.
void TEdButton::Masht(TMashtMode mode) {
  if (!FFrm) return;
  // After a display change the font starts again from its design size; otherwise the scaling below
  // would work on a size already scaled. A font taken from the parent is left alone.
  if (mode == mshDisp && !ParentFont()) Font().SetSize(FMPrp.foz);
  if (!ParentFont()) {
    if (!Caption().empty()) FFrm->MashtFontText(Font(), Caption());
    else FFrm->MashtFont(Font());
  }
  SetWidthE(MashtInt(FZWidth, FFrm->Fkw));
  // The guider stands FAWidth further right than the calendar button would.
  SetLeft(FPar->Left() + FPar->Width() + (FGuider ? FAWidth : 0));
  // The calendar button takes the edit's height later, on WM_WRESCALED in WndProc.
  if (FGuider) SetHeight(FPar->Height());
}

// Sets the button's width and puts the edit's back to what it was, so that sizing the button
// cannot change the edit.
void TEdButton::SetWidthE(int v) {
  const int keep = FPar->Width();
  SetWidth(v);
  FPar->SetWidth(keep);
}

void TEdButton::SetVisibleE(bool v) {
  const int keep = FPar->Width();
  SetVisible(v);
  // For the guider the edit's width is not put back: a change that showing or hiding it makes
  // there stays.
  if (!FGuider) FPar->SetWidth(keep);
}

// The name is stored first and stays even when no picture is found for it.
void TEdButton::SetBitmap(std::string_view name) {
  FBitmap = name;
  // Only a bare name is looked up. One with a slash, a backslash or two dots in a row counts as
  // having no bitmap: "open.bmp" passes, "a/open.bmp" does not.
  const bool plain = name.find_first_of("/\\") == std::string_view::npos && name.find("..") == std::string_view::npos;
  const std::string_view bmp = plain && gBitmaps ? gBitmaps(name) : std::string_view();
  if (!bmp.empty() && Glyph().LoadFromBytes(bmp.data(), bmp.size())) return;
  // Reached when there is no picture or it did not load: the old glyph is cleared so that it does
  // not stay under the new name. An empty name is the way to remove a bitmap and reports nothing.
  Glyph().SetSize(0, 0);
  if (!name.empty()) OutExcept(std::string(ClassName()) + " " + Name() + ": no bitmap " + std::string(name));
}

void TEdButton::WndProc(TMessage& m) {
  // The calendar button ends the message here; the guider, which got its height in Masht, passes
  // it on.
  if (m.Msg == WM_WRESCALED && !FGuider) {
    SetHeight(FPar->Height());
    return;
  }
  TBitBtn::WndProc(m);
}

// ---- the layout-editing mode: Ctrl and the left button size the width

void TEdButton::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || b != mbLeft || !(shift & ssCtrl)) return;
  // The press point and the size at that moment, from which MouseMove reckons.
  FMov = {wmsSzX, x, y, Width(), Height()};
}

void TEdButton::MouseMove(TShiftState, int x, int) {
  // The left side stays put, so the new width is the starting one plus the whole distance from the
  // press: width 20, pressed at 5, pointer now at 12, gives 27.
  if (FFrm && FFrm->FyEdit && FMov.mode == wmsSzX) SetWidthE(FMov.width + x - FMov.x);
}

void TEdButton::MouseUp(TMouseButton, TShiftState, int, int) { FMov.mode = wmsNone; }

// ---- the mover frame

TCBevel::TCBevel(TComponent* owner, TWinControl* own) : TBevel(owner), FOwn(own), FEna(own->Enabled()) {}

// Gives the control back the enabled state it had when the frame was made. The control must
// therefore outlive its frame, which is why TWLabeled deletes the frame in its own destructor.
TCBevel::~TCBevel() { FOwn->SetEnabled(FEna); }

void TCBevel::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (b != mbLeft || !(shift & ssCtrl)) {
    TBevel::MouseDown(b, shift, x, y);
    return;
  }
  const bool high = y >= Height() - kSizeGrip, wide = x >= Width() - kSizeGrip;
  // With both edges hit this picks the width alone; the line after the comment below then sets
  // both bits.
  FMov = {high || wide ? (wide ? wmsSzX : wmsSzY) : wmsMov, x, y, Width(), Height()};
  // Both edges: sizing in both directions.
  if (high && wide) FMov.mode = static_cast<TWMSMode>(wmsSzX | wmsSzY);
}

// Posted, not sent, so the control changes only after this mouse handler has returned. A negative
// place survives the cast, because MoverMessage casts the parameter back to int.
void TCBevel::Tell(std::uint32_t msg, int value) {
  PostMessage(FOwn->Handle(), msg, static_cast<WPARAM>(value), 0);
}

void TCBevel::MouseMove(TShiftState shift, int x, int y) {
  if (FMov.mode == wmsNone) {
    TBevel::MouseMove(shift, x, y);
    return;
  }
  // Tested by equality and before the sizing bits, which may be set together.
  if (FMov.mode == wmsMov) {
    // Here x is measured from the frame's own corner, which moves along, so each step adds only
    // the new distance. Pressed at 10 with the pointer at 15, the frame goes 5 to the right and
    // the pointer is at 10 in it again; FMov.x needs no update.
    SetLeft(Left() + x - FMov.x);
    // The place is read back from the frame, so the control gets what the frame really took.
    Tell(WM_MOVERFIRST, Left());
    SetTop(Top() + y - FMov.y);
    Tell(WM_MOVERFIRST + 1, Top());
    return;
  }
  // The corner is fixed while sizing, so the size is reckoned from the one at the press. In a drag
  // of both edges this step and the next both run.
  if (FMov.mode & wmsSzX) {
    SetWidth(FMov.width + x - FMov.x);
    Tell(WM_MOVERFIRST + 2, Width());
  }
  if (FMov.mode & wmsSzY) {
    SetHeight(FMov.height + y - FMov.y);
    Tell(WM_MOVERFIRST + 3, Height());
  }
}

void TCBevel::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (FMov.mode == wmsNone) {
    TBevel::MouseUp(b, shift, x, y);
    return;
  }
  // The control has been told of every step already, so ending the drag only clears the mode;
  // later moves go to TBevel again.
  FMov.mode = wmsNone;
}
