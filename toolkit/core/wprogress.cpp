// The progress bar's table, its label and its scaling.
#include "toolkit/core/wprogress.h"

#include "toolkit/core/ctlrows.h"

namespace {

namespace r = ctlrows;
using B = TWProgressBar;

// Describes the bar's properties as rows of stream number, name, getter and setter, and builds the
// bar with the label it keeps in FLab. CreateX makes both; a later LoadPropsIn fills them from a
// stream through the table, notes the font size and fits the label. Masht then uses that noted
// size after a display change. A bar made by the constructor alone has no label, so the later
// methods test FLab before using it.
constexpr std::string_view kOrientationNames[] = {"pbHorizontal", "pbVertical"};

// Rows run in rising stream number after those of Head, and registration lists them in this order.
// Comment has no getter or setter of its own: it hands out the label as a nested object, worked
// through TWLabel::Ops.
const auto kRows = r::Join(r::Head<B>(), std::to_array<TPropDesc<B>>({
    r::HelpContext<B>(11, true),
    r::Align<B>(13, true),
    r::Anchors<B>(14, true),
    r::Int<B>(15, "BorderWidth", true, [](const B& b) -> std::int32_t { return b.BorderWidth(); },
              [](B& b, std::int32_t v) { b.SetBorderWidth(v); }),
    r::DragCursor<B>(16, true),
    r::DragKind<B>(17, true),
    r::DragMode<B>(18, true),
    r::Enabled<B>(19, false),
    r::Int<B>(21, "Min", true, [](const B& b) -> std::int32_t { return b.Min(); }, [](B& b, std::int32_t v) { b.SetMin(v); }),
    r::Int<B>(22, "Max", true, [](const B& b) -> std::int32_t { return b.Max(); }, [](B& b, std::int32_t v) { b.SetMax(v); }),
    r::Enum<B>(23, "Orientation", true, "TProgressBarOrientation", kOrientationNames,
               [](const B& b) -> std::int32_t { return b.Orientation(); },
               [](B& b, std::int32_t v) { b.SetOrientation(static_cast<TProgressBarOrientation>(v)); }),
    r::ParentShowHint<B>(24, true),
    r::Int<B>(26, "Position", true, [](const B& b) -> std::int32_t { return b.Position(); },
              [](B& b, std::int32_t v) { b.SetPosition(v); }),
    r::BoolField<B, &B::Smooth>(27, "Smooth", true),
    r::IntField<B, &B::Step>(28, "Step", true),
    r::ShowHint<B>(29, true),
    r::TabOrder<B>(30, true),
    r::TabStop<B>(31, true),
    r::Visible<B>(32, false),
    {.num = 33, .name = "Comment", .code = pcObject, .saved = true, .nested = &TWLabel::Ops,
     .obj = [](B& b) -> void* { return b.Comment(); }},
    r::Font<B>(34, true),
    r::Techno<B>(36, true),
    r::IncludeIn<B>(37, true),
}));

}  // namespace

std::span<const TPropDesc<TWProgressBar>> TWProgressBar::Table() { return kRows; }

TWProgressBar::TWProgressBar(TComponent* owner) : TWControl(owner) { MakeDefaultPopup(*this); }

TWProgressBar* TWProgressBar::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                      std::string_view caption, std::string_view hint) {
  auto* b = TWControl::CreateX(name, owner, parent);
  b->FLab = TWLabel::CreateX(std::string(name) + "_FLab", owner, parent);
  // The label takes no width until LoadPropsIn has read a caption and fits it.
  b->FLab->SetWidth(0);
  // Only a bar owned directly by its window goes to the window's next free row; with another owner
  // it keeps its current top.
  const int top = b->FFrm && owner == b->FFrm ? b->FFrm->NextRowTop() : b->Top();
  b->TProgressBar::SetBounds(0, top, b->Width(), b->Height());
  if (!caption.empty()) b->SetCaption(caption);  // the bar's own text, never shown
  if (!hint.empty()) b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

void TWProgressBar::SetVisible(bool v) {
  TProgressBar::SetVisible(v);
  if (FLab) FLab->SetVisible(v);
}

// EnabledA forwards here, so a call through the protocol moves the label along with the bar.
void TWProgressBar::SetEnabled(bool v) {
  TProgressBar::SetEnabled(v);
  if (FLab) FLab->SetEnabled(v);
}

TWOps TWProgressBar::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::AnchorsNewSettings,
              TWOp::NewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn,
              TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::RegenSelfC, TWOp::RegenOfForm, TWOp::EnabledA,
              TWOp::MoveInGroup, TWOp::FontInGroup, TWOp::Masht});
}

void TWProgressBar::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Read after the table's rows, because the stream may carry a Font block; taken earlier, foz
  // would hold the size from before the load.
  FMPrp.foz = Font().Size();
  // Comes last, since the nested Comment block may have just changed the caption or width.
  if (FLab) FLab->FitWidth();
}

void TWProgressBar::Masht(TMashtMode mode) {
  // A bar that follows its parent's font is skipped, as its size is the parent's to decide. Other
  // modes leave the font alone and scale only the bounds.
  if (mode == mshDisp && !ParentFont()) Font().SetSize(FMPrp.foz);
  MashtBounds();
}
