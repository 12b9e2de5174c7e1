// The memo: its text from and to one field of a table row by key, its label,
// keys, mover messages, scaling and property table.
#include "toolkit/data/wmemo.h"

#include "foundation/cp1251.h"
#include "localdata/ubina.h"

namespace {

using namespace boundrows;
using T = TWMemo;

// Ties a memo to one text field of one table row. SetMemoSource builds the select and reads the
// text by key, and SaveValue opens the same select again to write it back. FLoaded and FLoadedText
// carry the result of the load to the save, so the connection has to be set before SetMemoSource,
// and a memo that was not loaded is not saved. The table kRows gives streams, settings and scripts
// access to the properties, and the other methods place the label, scale the memo and pass on
// keys.
inline constexpr std::string_view kScrollNames[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};

// Built outside the table because the row that Enum returns is changed before it is joined in.
TPropDesc<T> BorderStyleRow() {
  TPropDesc<T> r = Enum<T>(22, "BorderStyle", true, "TFormBorderStyle", kBorderStyleNames,
                           [](const T& o) -> std::int32_t { return o.BorderStyle(); },
                           [](T& o, std::int32_t v) { o.SetBorderStyle(static_cast<TBorderStyle>(v)); });
  r.enumWritten = 2;  // a memo's settings name only bsNone and bsSingle
  return r;
}

// The numbers are those used in property streams, so a new row must not shift the number of an
// existing one.
const auto kRows = ctlrows::Join(ctlrows::Head<T>(), std::to_array<TPropDesc<T>>({
    HelpContext<T>(11, true),
    TabStop<T>(13, true),
    Align<T>(14, true),
    Enum<T>(15, "Alignment", true, "TAlignment", kAlignmentNames,
            [](const T& o) -> std::int32_t { return o.Alignment(); },
            [](T& o, std::int32_t v) { o.SetAlignment(static_cast<TAlignment>(v)); }),
    boundrows::Anchors<T>(16),
    BevelEdges<T>(17, true),
    BevelInner<T>(18, true),
    BevelKind<T>(19, true),
    BevelOuter<T>(20, true),
    BiDiMode<T>(21, true),
    BorderStyleRow(),
    Color<T>(23, true),
    Ctl3D<T>(25),
    DragCursor<T>(26, true),
    DragKind<T>(27, true),
    DragMode<T>(28, true),
    Enabled<T>(29, false),
    Font<T>(30, true),
    BoolField<T, &T::HideSelection>(31, "HideSelection", true),
    ImeMode<T>(32),
    ImeName<T>(33),
    Int<T>(35, "MaxLength", true, [](const T& o) -> std::int32_t { return o.MaxLength(); },
           [](T& o, std::int32_t v) { o.SetMaxLength(v); }),
    BoolField<T, &T::OEMConvert>(36, "OEMConvert", true),
    ParentBiDiMode<T>(37, true),
    ParentColor<T>(38, true),
    ParentCtl3D<T>(39),
    ParentFont<T>(40, true),
    ParentShowHint<T>(41, true),
    Bool<T>(43, "ReadOnly", true, [](const T& o) -> std::int32_t { return o.ReadOnly(); },
            [](T& o, std::int32_t v) { o.SetReadOnly(v != 0); }),
    Enum<T>(44, "ScrollBars", true, "TScrollStyle", kScrollNames,
            [](const T& o) -> std::int32_t { return o.ScrollBars(); },
            [](T& o, std::int32_t v) { o.SetScrollBars(static_cast<TScrollStyle>(v)); }),
    ShowHint<T>(45, true),
    TabOrder<T>(46, true),
    Visible<T>(47, false),
    BoolField<T, &T::WantReturns>(48, "WantReturns", true),
    Bool<T>(49, "WantTabs", true, [](const T& o) -> std::int32_t { return o.WantTabs(); },
            [](T& o, std::int32_t v) { o.SetWantTabs(v != 0); }),
    Bool<T>(50, "WordWrap", true, [](const T& o) -> std::int32_t { return o.WordWrap(); },
            [](T& o, std::int32_t v) { o.SetWordWrap(v != 0); }),
    boundrows::Comment<T>(52),
    ctlrows::Caption<T>(53, true),
    Techno<T>(54, true),
    IncludeIn<T>(55, true),
}));

// One data handle for one read or write, released in every case.
struct SourceHandle {
  BDSK dat{};
  bool open = false;
  // A select that failed leaves open false, and then there is no handle to close.
  ~SourceHandle() {
    if (open) CloseUbnNyr(dat);
  }
};

}  // namespace

std::span<const TPropDesc<TWMemo>> TWMemo::Table() { return kRows; }

TWOps TWMemo::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::AnchorsNewSettings, TWOp::BevelEdgesNewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn,
              TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::RegenSelfC,
              TWOp::RegenOfForm, TWOp::PopAnchors, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::Masht,
              TWOp::SetHandleDB, TWOp::SetMemoSource, TWOp::SaveValue});
}

// ---- the text source

void TWMemo::SetMemoSource(std::string_view table, std::int64_t key) {
  FPKey = key;
  FSSel = "select " + Name() + " from " + std::string(table);
  // Cleared before any early return, so a memo bound to a new row whose read fails cannot save the
  // text of the row before.
  FLoaded = false;
  SourceHandle h;
  // The result is stored in h.open inside the condition, so the destructor closes the handle on
  // every way out after a successful select. The select has no where clause; the row is picked by
  // FPKey in the call that reads.
  if (!FFrm || !(h.open = FFrm->SelectNyr(FHdb, FSSel, h.dat, 0))) return;
  std::int32_t err = 0;
  SetText(ReadKyStringUbn(h.dat, Name(), err, FPKey));
  FLoaded = err == 0;
  // Read back from the control and not taken from the string that was read, so a change the
  // control itself makes to the text does not count as an edit.
  FLoadedText = Text();
}

// Nothing is written over the stored text unless it was read and has changed:
// a memo that could not read its field must not empty it.
void TWMemo::SaveValue() {
  if (FSSel.empty() || !FLoaded || Text() == FLoadedText || !FFrm) return;
  SourceHandle h;
  if (!(h.open = FFrm->SelectNyr(FHdb, FSSel, h.dat, 0))) return;
  std::int32_t err = 0;
  if (UpdateKyStringUbn(h.dat, Name(), Text(), err, FPKey)) {
    // Moves the point of comparison, so a second save of the same text does nothing. After a
    // failure it stays as it was, and the next SaveValue tries again.
    FLoadedText = Text();
    return;
  }
  const std::string tail = std::string(10, ' ') + "\r\n";
  FFrm->MassWarningX("Не записать текст ["_w + FSSel + "]" + tail + "Ошибка "_w + std::to_string(err) + tail,
                     "SaveValue");
}

void TWMemo::RegenSelf() {
  if (!FTextEdit) return;
  std::string s;
  FTextEdit(this, s);
  // A longer answer is cut: of 300 bytes the first 255 are shown. An empty answer leaves the
  // present text alone.
  if (s.size() > 255) s.resize(255);
  if (!s.empty()) SetText(s);
}

void TWMemo::SetCaption(std::string_view t) {
  if (!FLab) return;
  // Must be asked before the new caption is set, because only a label that was empty gets placed.
  const bool wasEmpty = FLab->Caption().empty();
  FLab->SetCaption(t);
  // With the memo at 200 and a label length of 30 the label goes to 200 - 30 - 5 = 165. While the
  // window is loading, its place is left alone.
  if (wasEmpty && !(FFrm && FFrm->Loading())) FLab->SetLeft(Left() - GetLabLen() - 5);
}

// ---- loading, scaling, messages and keys

void TWMemo::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  EndOfStream();
}

void TWMemo::Masht(TMashtMode mode) {
  if (!FFrm) return;
  RestoreFont(mode);
  // With ParentFont the font is the parent's, so it is not scaled here.
  if (!ParentFont()) FFrm->MashtFont(Font());
  // Worked out from the design places before anything below scales them: a memo at 400 and a label
  // at 300 that is 60 wide give a gap of 40. PlaceLabelGap needs it at the end, when the memo and
  // the label have their new sizes.
  const int gap = FLab ? FZLeft - (FLab->Width() + FLab->FZLeft) : 0;
  MashtGeometry();
  MashtLabel(mode);
  PlaceLabelGap(gap);
}

void TWMemo::WndProc(TMessage& m) {
  // A message that MoverMessage takes does not reach TMemo.
  if (!MoverMessage(m)) TMemo::WndProc(m);
}

void TWMemo::KeyDown(std::uint16_t& key, TShiftState shift) {
  // The hook gets this local copy, so whatever it leaves there is dropped and TMemo receives the
  // key as it came.
  std::int32_t code = KeybCodeVK(key, shift & ssShift, shift & ssCtrl, shift & ssAlt);
  if (FOnKeyb) FOnKeyb(this, code);
  TMemo::KeyDown(key, shift);
}

void TWMemo::KeyPress(char& ch) {
  if (KeybCodeCh(static_cast<std::uint8_t>(ch)) == 27) {
    // Posted and not sent, so the window closes only after this handler has returned and the memo
    // is no longer in use. The zero in ch and the return keep Esc out of the text.
    if (FFrm) PostMessage(FFrm->Handle(), WM_WSELF, kSelfClose, 0);
    ch = 0;
    return;
  }
  TMemo::KeyPress(ch);
}
