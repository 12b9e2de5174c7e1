// The picture button's table, its faces and grey copy, hover, chaining and
// scaling.
#include "toolkit/core/wpicbtn.h"

#include <algorithm>
#include <cmath>

#include "foundation/dadme.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/namedbmp.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wpanel.h"

namespace {

using B = TWImage;
namespace r = ctlrows;

// Hook shared by the picture buttons. While it is null, before SetToolPanelShow installs a
// function, DoClick does nothing.
TToolPanelShow gToolPanelShow = nullptr;

// The member pointer is a template argument, so the two lambdas capture nothing and the row can be
// constexpr. Writing through such a row just stores the value: a padding or corner size shows once
// BuildFaces runs.
template <std::int32_t B::*F>
constexpr TPropDesc<B> Field(std::uint8_t n, std::string_view name) {
  return r::Int<B>(n, name, true, [](const B& b) -> std::int32_t { return b.*F; },
                   [](B& b, std::int32_t v) { b.*F = v; });
}
template <bool B::*F>
constexpr TPropDesc<B> Flag(std::uint8_t n, std::string_view name) {
  return r::Bool<B>(n, name, true, [](const B& b) -> std::int32_t { return b.*F; },
                    [](B& b, std::int32_t v) { b.*F = v != 0; });
}
template <TColor B::*F>
constexpr TPropDesc<B> Colour(std::uint8_t n, std::string_view name) {
  return r::Int<B>(n, name, true, [](const B& b) -> std::int32_t { return static_cast<std::int32_t>(b.*F); },
                   [](B& b, std::int32_t v) { b.*F = static_cast<TColor>(v); });
}

// Rows whose value has an effect call the setter; plain ones write the field. The number ties a
// row to its value in a design stream, so renumbering a row would break existing streams.
const auto kRows = r::Join(r::Head<B>(), std::to_array<TPropDesc<B>>({
    r::Bool<B>(11, "Center", true, [](const B& b) -> std::int32_t { return b.Center(); },
               [](B& b, std::int32_t v) { b.SetCenter(v != 0); }),
    r::Bool<B>(12, "IncrementalDisplay", true, [](const B& b) -> std::int32_t { return b.IncrementalDisplay; },
               [](B& b, std::int32_t v) { b.IncrementalDisplay = v != 0; }),
    r::Bool<B>(14, "Proportional", true, [](const B& b) -> std::int32_t { return b.Proportional(); },
               [](B& b, std::int32_t v) { b.SetProportional(v != 0); }),
    r::Bool<B>(15, "Stretch", true, [](const B& b) -> std::int32_t { return b.Stretch(); },
               [](B& b, std::int32_t v) { b.SetStretch(v != 0); }),
    r::Bool<B>(16, "Transparent", true, [](const B& b) -> std::int32_t { return b.Transparent(); },
               [](B& b, std::int32_t v) { b.SetTransparent(v != 0); }),
    r::Visible<B>(17, false),
    r::Enabled<B>(18, false),
    r::Anchors<B>(19, true),
    r::Str<B>(21, "Bitmap", true, [](const B& b) { return b.Bitmap(); }, [](B& b, std::string_view v) { b.SetBitmap(v); }),
    r::Str<B>(22, "BitmapA", true, [](const B& b) { return b.FBitmapA; },
              [](B& b, std::string_view v) { b.FBitmapA = v; }),
    r::Enum<B>(23, "StandCursor", true, "TStandCursor", kStandCursorNames,
               [](const B& b) -> std::int32_t { return b.StandCursor(); },
               [](B& b, std::int32_t v) { b.SetStandCursor(static_cast<std::uint8_t>(v)); }),
    {.num = 24, .name = "Font", .code = pcObject, .saved = true, .nested = &TWFont::Ops,
     .obj = [](B& b) -> void* { return &b.FontW(); }},
    r::Caption<B>(25, true),
    r::Int<B>(26, "MouseEnterColor", true, [](const B& b) -> std::int32_t { return static_cast<std::int32_t>(b.MouseEnterColor()); },
              [](B& b, std::int32_t v) { b.SetMouseEnterColor(static_cast<TColor>(v)); }),
    Flag<&B::FDoMouseEnterLeave>(27, "DoMouseEnterLeave"),
    Flag<&B::FNoChangeBgrMouse>(28, "NoChangeBgrMouse"),
    Field<&B::FWidthBorderRound>(29, "WidthBorderRound"),
    Field<&B::FHeightBorderRound>(30, "HeightBorderRound"),
    Field<&B::FPaddingHorz>(31, "PaddingHorz"),
    Field<&B::FPaddingVert>(32, "PaddingVert"),
    Colour<&B::FColorTop>(33, "ColorTop"),
    Colour<&B::FColorBot>(34, "ColorBot"),
    r::Int<B>(35, "PrevZazor", true, [](const B& b) -> std::int32_t { return b.PrevZazor(); },
              [](B& b, std::int32_t v) { b.SetPrevZazor(v); }),
    r::Int<B>(36, "PrevTopZazor", true, [](const B& b) -> std::int32_t { return b.PrevTopZazor(); },
              [](B& b, std::int32_t v) { b.SetPrevTopZazor(v); }),
    r::Techno<B>(37, true),
    r::IncludeIn<B>(38, true),
}));

// Keeps a picture side within 1 to 4096. A caption 40 wide with padding -50 gives 40 - 100 + 1 =
// -59, which becomes 1; with padding 5000, cut to 4096 by Pad, the sum 8233 becomes 4096.
int FaceSide(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 1, TWImage::kMaxFaceSide)); }
// A padding as far as a face can show it.
int Pad(std::int32_t v) { return std::clamp(v, -TWImage::kMaxFaceSide, TWImage::kMaxFaceSide); }

}  // namespace

void SetToolPanelShow(TToolPanelShow show) { gToolPanelShow = show; }

std::span<const TPropDesc<TWImage>> TWImage::Table() { return kRows; }

TWImage::TWImage(TComponent* owner) : TWControl(owner) {
  // The window's font is the starting point, so a stream that gives just a size keeps the window's
  // font name.
  if (FFrm) CopyFontTo(FFrm->Font(), FFont);
  MakeDefaultPopup(*this);
  // Installed as an ordinary handler, so assigning OnClick later replaces the tool panel behaviour
  // altogether.
  OnClick = [this](TControl*) { DoClick(); };
  OnMouseEnter = [this](TControl*) { HoverEnter(); };
  OnMouseLeave = [this](TControl*) { HoverLeave(); };
}

TWImage* TWImage::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                          std::string_view hint) {
  auto* b = TWControl::CreateX(name, owner, parent);
  if (!caption.empty()) b->SetCaption(caption);
  if (!hint.empty()) b->SetHint(hint);
  b->SetShowHint(true);
  // Moves the button to the parent's corner but passes its present size back, so the size
  // SetCaption has just measured survives.
  b->SetBounds(0, 0, b->Width(), b->Height());
  return b;
}

TWOps TWImage::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::AnchorsNewSettings,
              TWOp::NewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn,
              TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::RegenSelfC, TWOp::RegenOfForm, TWOp::MoveInGroup,
              TWOp::Masht, TWOp::MashtRG});
}

// ---- properties

void TWImage::SetToolPanel(TWPanel* panel) { FToolPanel = panel; }

// A caption button measures its caption in its font, in either mode; a
// bitmap button gives its design size before scaling and its size after.
void TWImage::MashtRG(TMashtRGMode mode, int& right, int& bottom) {
  if (CaptionButton() && FFrm) {
    right = Left() + FFrm->TextWidthF(Caption(), FFont);
    bottom = Top() + TextHeightOn(FFrm->Canvas(), Caption(), FFont);
  } else if (mode == mshrgBefor) {
    right = Left() + FZWidth;
    bottom = Top() + FZHeight;
  } else {
    right = Left() + Width();
    bottom = Top() + Height();
  }
}

void TWImage::SetEnabled(bool on) {
  TImage::SetEnabled(on);
  // Before the window's first scaling the font still has its design size, and faces drawn now
  // would be wrong. The base class already holds the new state, and Masht shows it later.
  if (FFrm && FFrm->NeedMasht() && FFrm->FShowStart == 0) return;
  ShowEnabled(on);
}

void TWImage::SetBitmap(std::string_view name) {
  // The name is stored even when no bitmap can be loaded for it; ShowBitmap then returns early and
  // the button keeps its size.
  FBitmap = name;
  ShowBitmap(name);
}

// The caption it has already changes nothing: a settings text applied again
// at a later show gives it once more, and measured again the button would
// lose the padding and the pixel its faces take.
void TWImage::SetCaption(std::string_view text) {
  if (!text.empty() && text == Caption()) return;
  TImage::SetCaption(text);
  // Measures on the picture's own canvas with the button's font, so the font has to be set before
  // the caption. Just the control's size changes here: paddings and pixels are the work of
  // BuildFaces.
  TCanvas& cv = Picture().Canvas();
  cv.Font.Assign(FFont);
  SetWidth(cv.TextWidth(text));
  SetHeight(cv.TextHeight(text));
}

void TWImage::SetMouseEnterColor(TColor c) {
  FMouseEnterColor = c;
  // ShowHover tests this flag, not the colour, so a colour of 0 given on purpose still switches
  // the hover face on.
  Fclx = true;
}

void TWImage::SetStandCursor(std::uint8_t v) {
  FStandCursor = v;
  if (v < std::size(kStandCursors)) SetCursor(kStandCursors[v]);
}

// Looks at the one control directly before this one in the parent's child order, and gives null
// when that is no picture button or this is the first child. The gaps are not examined here, so
// each caller tests the one it needs.
TWImage* TWImage::ChainedBefore() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  for (int i = 1; i < p->ControlCount(); ++i)
    if (p->Controls(i) == this) return dynamic_cast<TWImage*>(p->Controls(i - 1));
  return nullptr;
}

void TWImage::SetPrevZazor(std::int32_t gap) {
  FPrevZazor = gap;
  if (gap <= 0) return;
  TWImage* prev = ChainedBefore();
  // Both neighbours need a positive gap: the first button of a row carries one merely to mark
  // itself as part of the chain.
  if (!prev || prev->FPrevZazor <= 0) return;
  // Uses the previous button's place at this moment, so that button must be placed first; moving
  // it later does not pull this one along. Left 100, width 40 and gap 5 give 145.
  SetLeft(prev->Left() + prev->Width() + gap);
  if (FZTop == -1) SetTop(prev->Top());
}

void TWImage::SetPrevTopZazor(std::int32_t gap) {
  FPrevTopZazor = gap;
  if (gap <= 0) return;
  TWImage* prev = ChainedBefore();
  if (!prev || prev->FPrevTopZazor <= 0) return;
  SetTop(prev->Top() + prev->Height() + gap);
  if (FZLeft == -1) SetLeft(prev->Left());
}

// ---- protocol

void TWImage::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Remembered after the table's reading, when the font has its design size. Masht goes back to
  // this value in mode mshDisp.
  FMPrp.foz = FFont.Size();
  // On a window that needs scaling the faces wait for Masht, which draws them in the scaled font.
  if ((FFrm && FFrm->NeedMasht()) || !CaptionButton()) return;
  BuildFaces();
  // BuildFaces leaves the plain face in the picture, so the look is set again for a button that is
  // disabled.
  SetEnabled(Enabled());
}

void TWImage::Masht(TMashtMode mode) {
  if (!FFrm) return;
  const double kw = FFrm->Fkw, kh = FFrm->Fkh;
  // In the default rounding mode nearbyint takes halves to the even number: 10 * 1.25 = 12.5
  // becomes 12. The result replaces the field, so a further scaling starts from it.
  FHeightBorderRound = static_cast<std::int32_t>(std::nearbyint(FHeightBorderRound * kh));
  FWidthBorderRound = static_cast<std::int32_t>(std::nearbyint(FWidthBorderRound * kw));
  // Restarts from the design size; otherwise a font that is already scaled would be scaled a
  // second time.
  if (mode == mshDisp) FFont.SetSize(FMPrp.foz);
  const bool right = Anchors() & akRight;
  // The design distance to the window's right edge. In a client width of 600, a button at 500 that
  // is 60 wide has a gap of 40.
  const int gap = right ? FFrm->FZClientWidth - (FZLeft + FZWidth) : 0;
  // A bitmap button or a member of a row or column scales its font without regard to its text; a
  // caption button standing alone passes its caption along.
  if (!CaptionButton() || FPrevTopZazor > 0 || FPrevZazor > 0) FFrm->MashtFont(FFont);
  else FFrm->MashtFontText(FFont, Caption());
  if (CaptionButton()) {
    // Read before BuildFaces, which empties the disabled copy.
    const bool hadDisabled = !FDco.Empty();
    BuildFaces();
    // The present look, also for a state set while the window awaited this scaling.
    if (hadDisabled || !Enabled()) ShowEnabled(Enabled());
  } else if (!Enabled()) {
    // SetEnabled may have put off the grey look until this scaling, so it is shown now.
    ShowEnabled(false);
  }
  int top = MashtInt(FZTop, kh);
  // A design top of 2 at half scale would give 1 and is held at 2, while design tops of 0 and 1
  // scale freely.
  if (FZTop > 1 && top < 2) top = 2;
  SetTop(top);
  // Comes after BuildFaces because a right-anchored button needs its new width: the scaled gap and
  // that width are taken off the present client width.
  SetLeft(right ? FFrm->ClientWidth() - MashtInt(gap, kw) - Width() : MashtInt(FZLeft, kw));
  // The gaps come last, so a place in a chain overrides the scaled Left and Top. A gap never
  // shrinks below 1, since 0 would take the button out of the chain.
  if (FPrevTopZazor > 0) SetPrevTopZazor(std::max(1, MashtInt(FPrevTopZazor, kh)));
  if (FPrevZazor > 0) SetPrevZazor(std::max(1, MashtInt(FPrevZazor, kw)));
}

// ---- events

void TWImage::DoClick() {
  // The guarded pointer is read once and tested together with the hook. The rectangle's right and
  // bottom are the last pixels inside: a button 20 high passes 19.
  if (TControl* panel = FToolPanel.get(); panel && gToolPanelShow)
    gToolPanelShow(panel, this, {0, 0, Width() - 1, Height() - 1});
}

void TWImage::HoverEnter() {
  if (!FDoMouseEnterLeave) return;
  // With no BitmapA the call returns at once and the normal bitmap stays. The ShowHover that
  // follows acts on caption buttons alone.
  if (Enabled()) ShowBitmap(FBitmapA);
  ShowHover(true);
}

void TWImage::HoverLeave() {
  if (!FDoMouseEnterLeave) return;
  if (Enabled()) ShowBitmap(FBitmap);
  ShowHover(false);
}

// ---- looks

TColor TWImage::BackColor() const {
  auto* p = dynamic_cast<IWProtocol*>(Parent());
  // For a parent of another kind the window's colour is used, not the parent's own.
  if (p && (p->WKind() == TWKind::Panel || dynamic_cast<TWTabSheet*>(p))) return Parent()->Color();
  return FFrm ? FFrm->Color() : Color();
}

void TWImage::ShowBitmap(std::string_view name) {
  if (name.empty() || !LoadNamedBitmap(Picture(), name)) return;
  TBitmap& pic = Picture();
  SetWidth(pic.Width());
  SetHeight(pic.Height());
  // A picture smaller than 2 x 2 has no pixel (1, 1), so no transparent colour.
  if (pic.Width() < 2 || pic.Height() < 2) return;
  TCanvas& cv = pic.Canvas();
  // Read before the loop, which overwrites pixel (1, 1) itself. The replacement goes into the
  // picture's pixels, so a window colour set later shows after the bitmap is loaded again.
  const TColor clear = cv.Pixel(1, 1);
  const TColor window = ColorToRGB(FFrm ? FFrm->Color() : Color());
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x)
      if (cv.Pixel(x, y) == clear) cv.SetPixel(x, y, window);
}

void TWImage::BuildFaces() {
  SetCursor(crHandPoint);
  TBitmap& pic = Picture();
  TCanvas& cv = pic.Canvas();
  cv.Font.Assign(FFont);
  const std::string& text = Caption();
  // Text, both paddings and one extra pixel: a caption 40 wide with padding 10 gives 61. Pad
  // bounds each padding before it is doubled, so a huge value cannot overflow.
  SetWidth(FaceSide(std::int64_t{cv.TextWidth(text)} + 2 * Pad(FPaddingHorz) + 1));
  SetHeight(FaceSide(std::int64_t{cv.TextHeight(text)} + 2 * Pad(FPaddingVert) + 1));
  pic.SetSize(Width(), Height());
  // Copies of the former size or look are dropped. The hover and plain faces are made again below,
  // the disabled one when ShowEnabled next needs it.
  FDco = {};
  FAco = {};
  FLco = {};
  const TColor bg = ColorToRGB(BackColor());
  cv.Brush.Color = bg;
  cv.FillRect({0, 0, Width(), Height()});
  const TColor fontColor = cv.Font.Color();
  // The hover face is drawn first and the plain one last, so the picture ends up showing the plain
  // face.
  cv.Font.SetColor(FMouseEnterColor);
  cv.Brush.Color = ScaleColor(bg, 10);
  cv.Pen.Color = ScaleColor(bg, -30);
  cv.Pen.Width = 1;
  DrawFace(FAco);
  cv.Font.SetColor(fontColor);
  cv.Brush.Color = bg;
  // Pen and brush both match the background, so the rounded rectangle wipes out the hover face and
  // leaves no visible frame. Each row is then a single run of the pen's colour, and FillGradient
  // fills nothing.
  cv.Pen.Color = bg;
  DrawFace(FLco);
}

void TWImage::DrawFace(TPixelCopy& face) {
  TCanvas& cv = Picture().Canvas();
  if (!FNoChangeBgrMouse) cv.RoundRect(0, 0, Width(), Height(), FWidthBorderRound, FHeightBorderRound);
  // A colour of 0 counts as not given, so a gradient needs two nonzero ends. It is filled before
  // the text because it finds the frame by colour, and glyph pixels could disturb that search.
  if (FColorTop != 0 && FColorBot != 0) FillGradient();
  const TBrushStyle brush = cv.Brush.Style;
  // With a clear brush the text does not paint a box over the gradient.
  cv.Brush.Style = bsClear;
  cv.TextOut(Pad(FPaddingHorz), Pad(FPaddingVert), Caption());
  cv.Brush.Style = brush;
  SavePixels(face);
}

// Fills each row between its left and right frame pixels (the first two runs
// of the pen's colour) in the row's gradient colour.
void TWImage::FillGradient() {
  TCanvas& cv = Picture().Canvas();
  const TColor pen = cv.Pen.Color;
  const int w = Picture().Width(), h = Picture().Height();
  auto channel = [](TColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  for (int y = 0; y < h; ++y) {
    bool on = false;
    int runs = 0, start = 0;
    for (int x = 0; x < w; ++x) {
      const bool frame = cv.Pixel(x, y) == pen;
      if (frame && !on) {
        on = true;
        // The second run is the right frame. Later runs in the row count on to 3 and beyond and
        // fill nothing, and a row with one run, such as a straight top edge, stays as it is.
        if (++runs == 2) {
          TColor c = 0;
          for (int shift : {0, 8, 16}) {
            const int top = channel(FColorTop, shift), d = channel(FColorBot, shift) - top;
            // Linear from top to bottom with the fraction dropped: from 0 to 200 at row 5 of 20
            // gives 50. The last row is y = h - 1, so it stops just short of the bottom colour.
            c |= static_cast<TColor>(std::min(255, top + static_cast<int>(std::int64_t{d} * y / h))) << shift;
          }
          cv.Pen.Color = c;
          cv.MoveTo(start + 1, y);
          // LineTo leaves out its end point, so the right frame pixel at x keeps its colour.
          cv.LineTo(x, y);
          cv.Pen.Color = pen;
        }
      } else if (!frame && on) {
        on = false;
        start = x - 1;
      }
    }
  }
}

void TWImage::ShowEnabled(bool on) {
  if (CaptionButton()) {
    if (!HasFaces()) BuildFaces();
    // Drawn at the first disabling and kept until BuildFaces empties it.
    if (!on && FDco.Empty()) {
      TCanvas& cv = Picture().Canvas();
      cv.Brush.Color = ColorToRGB(BackColor());
      cv.FillRect({0, 0, Width(), Height()});
      const TColor fontColor = cv.Font.Color();
      cv.Font.SetColor(clGrayText);
      cv.TextOut(1, 1, Caption());
      const TBrushStyle brush = cv.Brush.Style;
      // The light text goes over the grey one, shifted by a pixel; an opaque brush would erase the
      // grey text that forms the shadow.
      cv.Brush.Style = bsClear;
      cv.Font.SetColor(clInactiveBorder);
      cv.TextOut(0, 0, Caption());
      cv.Brush.Style = brush;
      SavePixels(FDco);
      cv.Font.SetColor(fontColor);
    }
    PutPixels(on ? FLco : FDco);
    return;
  }
  if (FDbi.Empty()) {
    SavePixels(FDbi);
    for (TColor& c : FDbi.px) {
      // Weighted brightness with the fraction dropped: pure red gives 0.299 * 255 = 76.
      const int g = std::min(255, static_cast<int>(0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) +
                                                   0.114 * ((c >> 16) & 0xFF)));
      c = static_cast<TColor>(g | g << 8 | g << 16);
    }
  }
  // No coloured copy is kept, so enabling loads the named bitmap again.
  if (on) ShowBitmap(FBitmap);
  else PutPixels(FDbi);
}

void TWImage::ShowHover(bool on) {
  // While disabled neither entering nor leaving touches the picture, so the disabled face stays in
  // place.
  if (!CaptionButton() || !Enabled() || !Fclx) return;
  if (!HasFaces()) BuildFaces();
  PutPixels(on ? FAco : FLco);
}

void TWImage::SavePixels(TPixelCopy& copy) {
  const TCanvas& cv = Picture().Canvas();
  copy.w = Picture().Width();
  copy.h = Picture().Height();
  copy.px.assign(static_cast<std::size_t>(copy.w) * static_cast<std::size_t>(copy.h), 0);
  for (int y = 0; y < copy.h; ++y)
    for (int x = 0; x < copy.w; ++x) copy.px[static_cast<std::size_t>(y) * copy.w + x] = cv.Pixel(x, y);
}

// Within both the copy's size and the picture's.
void TWImage::PutPixels(const TPixelCopy& copy) {
  TCanvas& cv = Picture().Canvas();
  // The bitmap under the mouse may differ in size from the one the copy was taken from: a 4 x 4
  // copy on a 1 x 3 picture writes 1 x 3 pixels.
  const int w = std::min(copy.w, Picture().Width()), h = std::min(copy.h, Picture().Height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) cv.SetPixel(x, y, copy.px[static_cast<std::size_t>(y) * copy.w + x]);
}
