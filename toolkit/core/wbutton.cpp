// The button's property table, its glyph and grid link, Esc and scaling.
#include "toolkit/core/wbutton.h"

#include "toolkit/core/ctlrows.h"
#include "toolkit/core/gridlink.h"
#include "toolkit/core/namedbmp.h"

namespace {

using B = TWButton;
namespace r = ctlrows;

// Describes the button's properties as one table and adds what sets it apart from other controls:
// a glyph loaded by name, a link to a grid command, Esc, and its own scaling. Loading a stream
// fills the design values and the design font size; Masht later works from those, so repeated
// scaling does not add up rounding losses in the bounds. A click goes through the OnClick handler
// set in the constructor to DoClick and on to the linked grid.
constexpr std::string_view kKindNames[] = {"bkCustom", "bkOK",    "bkCancel", "bkHelp",  "bkYes",  "bkNo",
                                           "bkClose",  "bkAbort", "bkRetry",  "bkIgnore", "bkAll"};
constexpr std::string_view kLayoutNames[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"};
constexpr std::string_view kStyleNames[] = {"bsAutoDetect", "bsWin31", "bsNew"};
// In the order of TCloseFormButton, so that the position is the value: entry 2 is bcfNOU. The two
// lists must change together.
constexpr std::string_view kCloseNames[] = {"bcfNIL", "bcfYES", "bcfNOU"};

// Head supplies the rows 2 to 9. The numbers are what design streams store, so an existing row
// must keep its number; gaps such as 19 and 43 are not used here. Rows with side effects call the
// setter, so that a streamed Bitmap also loads the glyph.
const auto kRows = r::Join(r::Head<B>(), std::to_array<TPropDesc<B>>({
    r::HelpContext<B>(11, true),
    r::Align<B>(14, true),
    r::Anchors<B>(15, true),
    r::BiDiMode<B>(16, true),
    r::Bool<B>(17, "Cancel", true, [](const B& b) -> std::int32_t { return b.Cancel; },
               [](B& b, std::int32_t v) { b.Cancel = v != 0; }),
    r::Caption<B>(18, true),
    r::Bool<B>(20, "Default", true, [](const B& b) -> std::int32_t { return b.Default; },
               [](B& b, std::int32_t v) { b.Default = v != 0; }),
    r::DragCursor<B>(21, true),
    r::DragKind<B>(22, true),
    r::DragMode<B>(23, true),
    r::Enabled<B>(24, false),
    r::Font<B>(25, true),
    r::Int<B>(26, "ModalResult", true, [](const B& b) -> std::int32_t { return b.ModalResult; },
              [](B& b, std::int32_t v) { b.ModalResult = static_cast<TModalResult>(v); }),
    r::ParentBiDiMode<B>(27, true),
    r::ParentFont<B>(28, true),
    r::ParentShowHint<B>(29, true),
    r::ShowHint<B>(31, true),
    r::TabOrder<B>(32, true),
    r::TabStop<B>(33, true),
    r::Visible<B>(34, false),
    r::Enum<B>(37, "Kind", true, "TBitBtnKind", kKindNames, [](const B& b) -> std::int32_t { return b.Kind; },
               [](B& b, std::int32_t v) { b.Kind = static_cast<TBitBtnKind>(v); }),
    r::Enum<B>(38, "Layout", true, "TButtonLayout", kLayoutNames, [](const B& b) -> std::int32_t { return b.Layout(); },
               [](B& b, std::int32_t v) { b.SetLayout(static_cast<TButtonLayout>(v)); }),
    r::Int<B>(39, "Margin", true, [](const B& b) -> std::int32_t { return b.Margin(); },
              [](B& b, std::int32_t v) { b.SetMargin(v); }),
    r::Int<B>(40, "NumGlyphs", true, [](const B& b) -> std::int32_t { return b.NumGlyphs(); },
              [](B& b, std::int32_t v) { b.SetNumGlyphs(static_cast<std::uint8_t>(v)); }),
    r::Enum<B>(41, "Style", true, "TButtonStyle", kStyleNames, [](const B& b) -> std::int32_t { return b.Style; },
               [](B& b, std::int32_t v) { b.Style = static_cast<TButtonStyle>(v); }),
    r::Int<B>(42, "Spacing", true, [](const B& b) -> std::int32_t { return b.Spacing(); },
              [](B& b, std::int32_t v) { b.SetSpacing(v); }),
    r::Str<B>(44, "Bitmap", true, [](const B& b) { return b.Bitmap(); },
              [](B& b, std::string_view v) { b.SetBitmap(v); }),
    r::Enum<B>(45, "CloseFormType", true, "TCloseFormButton", kCloseNames,
               [](const B& b) -> std::int32_t { return b.CloseFormType(); },
               [](B& b, std::int32_t v) { b.SetCloseFormType(static_cast<TCloseFormButton>(v)); }),
    r::Techno<B>(46, true),
    r::IncludeIn<B>(47, true),
    r::Str<B>(48, "GridEvent", true, [](const B& b) { return b.GridEvent(); },
              [](B& b, std::string_view v) { b.SetGridEvent(v); }),
}));

}  // namespace

std::span<const TPropDesc<TWButton>> TWButton::Table() { return kRows; }

TWButton::TWButton(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  OnClick = [this](TControl*) { DoClick(); };
}

TWButton* TWButton::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                            std::string_view hint) {
  auto* b = TWControl::CreateX(name, owner, parent);
  if (!caption.empty()) b->SetCaption(caption);
  // An empty hint leaves ShowHint alone; a given one switches it on, since the text by itself
  // would not be displayed.
  if (!hint.empty()) {
    b->SetHint(hint);
    b->SetShowHint(true);
  }
  // The next row of the window is taken and given up again: a button made by
  // name waits at the corner for its stream.
  b->TBitBtn::SetBounds(0, 0, b->Width(), b->Height());
  return b;
}

// The name is stored whether or not the load succeeds, so Bitmap() can name a picture that the
// glyph does not show.
void TWButton::SetBitmap(std::string_view name) {
  FBitmap = name;
  LoadNamedBitmap(Glyph(), name);
}

void TWButton::SetGridEvent(std::string_view text) { SetGridLink(FEGrid, text, FFrm); }

TWOps TWButton::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::AnchorsNewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn,
              TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::RegenSelfC, TWOp::RegenOfForm, TWOp::EnabledA,
              TWOp::MoveInGroup, TWOp::FontInGroup, TWOp::Masht});
}

void TWButton::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Has to follow the table's reading, which may have changed the font. Unlike FZLeft, which a
  // second stream leaves alone, this size is taken again at every load.
  FMPrp.foz = Font().Size();
}

// Recomputes font and bounds for the window's present factors. It reads Anchors(), so anchors from
// a stream must have been applied before, or a right-anchored button is placed like a
// left-anchored one.
void TWButton::Masht(TMashtMode mode) {
  if (!FFrm) return;
  const double kw = FFrm->Fkw, kh = FFrm->Fkh;
  if (!ParentFont()) {
    // The font is scaled from its present size, so on a display change the design size comes back
    // first. Otherwise a 12 that became 8 at two thirds would stay 8 on returning to the full
    // size.
    if (mode == mshDisp) Font().SetSize(FMPrp.foz);
    if (!Caption().empty()) FFrm->MashtFontKw(Font());
    else FFrm->MashtFont(Font());
  }
  const int width = MashtInt(FZWidth, kw);
  // The window must already have its new client width. With a design client width of 598, Left 570
  // and Width 25, the right margin is 3; at two thirds the client width is 398, the margin 2 and
  // the width 16, so Left becomes 398 - 2 - 16 = 380.
  const int left = (Anchors() & akRight)
                       ? FFrm->ClientWidth() - MashtInt(FFrm->FZClientWidth - FZLeft - FZWidth, kw) - width
                       : MashtInt(FZLeft, kw);
  SetBounds(left, MashtInt(FZTop, kh), width, MashtInt(FZHeight, kh));
}

void TWButton::EnabledA(bool on) {
  if (FCloseFormType == bcfNIL) SetEnabled(on);
}

void TWButton::DoClick() { RunGridLink(FEGrid); }

void TWButton::KeyPress(char& ch) {
  // The library comes first and gets the character by reference, so CloseOnEsc judges what is left
  // of it after that handling.
  TBitBtn::KeyPress(ch);
  CloseOnEsc(FFrm, ch);
}
