// The page control's and the pages' tables, page changes, focus on show,
// tab drawing and scaling.
#include "toolkit/core/wpage.h"

#include "foundation/strings.h"
#include "foundation/winmsg.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/gridlink.h"

namespace {

namespace r = ctlrows;
using P = TWPageControl;
using S = TWTabSheet;

// The Style row casts the stored integer straight to TTabStyle, so the names must stand in the
// enum's order.
constexpr std::string_view kTabStyleNames[] = {"tsTabs", "tsButtons", "tsFlatButtons"};
constexpr std::string_view kTabPositionNames[] = {"tpTop", "tpBottom", "tpLeft", "tpRight"};

// Head puts the leading rows, the bounds among them, in front of these, and Join makes one table
// of both.
const auto kPageControlRows = r::Join(r::Head<P>(), std::to_array<TPropDesc<P>>({
    r::HelpContext<P>(11, true),
    r::Align<P>(14, true),
    r::Anchors<P>(15, true),
    r::BiDiMode<P>(16, true),
    r::BoolField<P, &P::DockSite>(18, "DockSite", true),
    r::DragCursor<P>(19, true),
    r::DragKind<P>(20, true),
    r::DragMode<P>(21, true),
    r::Enabled<P>(22, true),
    r::Font<P>(23, true),
    r::BoolField<P, &P::HotTrack>(24, "HotTrack", true),
    r::Bool<P>(26, "MultiLine", true, [](const P& p) -> std::int32_t { return p.MultiLine(); },
               [](P& p, std::int32_t v) { p.SetMultiLine(v != 0); }),
    r::Bool<P>(27, "OwnerDraw", true, [](const P& p) -> std::int32_t { return p.OwnerDraw(); },
               [](P& p, std::int32_t v) { p.SetOwnerDraw(v != 0); }),
    r::ParentBiDiMode<P>(28, true),
    r::ParentFont<P>(29, true),
    r::ParentShowHint<P>(30, true),
    r::BoolField<P, &P::RaggedRight>(32, "RaggedRight", true),
    r::BoolField<P, &P::ScrollOpposite>(33, "ScrollOpposite", true),
    r::ShowHint<P>(34, true),
    r::Enum<P>(35, "Style", true, "TTabStyle", kTabStyleNames, [](const P& p) -> std::int32_t { return p.Style; },
               [](P& p, std::int32_t v) { p.Style = static_cast<TTabStyle>(v); }),
    r::TabOrder<P>(37, true),
    r::Enum<P>(38, "TabPosition", true, "TTabPosition", kTabPositionNames,
               [](const P& p) -> std::int32_t { return p.TabPosition; },
               [](P& p, std::int32_t v) { p.TabPosition = static_cast<TTabPosition>(v); }),
    r::TabStop<P>(39, true),
    r::Visible<P>(41, true),
    r::IncludeIn<P>(42, true),
    r::Techno<P>(43, true),
}));

// Built without Head, which would bring in Left, Top, Width and Height: a page takes its bounds
// from the page control.
const TPropDesc<S> kSheetRows[] = {
    r::Tag<S>(2, true),
    r::AlignWithMargins<S>(3, true),
    r::Cursor<S>(8, true),
    r::Hint<S>(9, true),
    r::HelpContext<S>(11, true),
    r::Int<S>(13, "BorderWidth", true, [](const S& s) -> std::int32_t { return s.BorderWidth(); },
              [](S& s, std::int32_t v) { s.SetBorderWidth(v); }),
    r::Caption<S>(14, true),
    r::DragMode<S>(15, true),
    r::Enabled<S>(16, true),
    r::Font<S>(17, true),
    r::BoolField<S, &S::Highlighted>(18, "Highlighted", true),
    r::Int<S>(19, "PageIndex", true, [](const S& s) -> std::int32_t { return s.PageIndex(); },
              [](S& s, std::int32_t v) { s.SetPageIndex(v); }),
    r::ParentFont<S>(20, true),
    r::ParentShowHint<S>(21, true),
    r::ShowHint<S>(23, true),
    r::Bool<S>(24, "TabVisible", true, [](const S& s) -> std::int32_t { return s.TabVisible(); },
               [](S& s, std::int32_t v) { s.SetTabVisible(v != 0); }),
    r::Str<S>(27, "StandTopControl", true, [](const S& s) { return s.StandTopControl(); },
              [](S& s, std::string_view v) { s.SetStandTopControl(v); }),
};

// Grids under w, each windowed control walked into before it is itself switched.
void QuietGridsIn(TWinControl& w, bool quiet) {
  for (int i = 0; i < w.ControlCount(); ++i) {
    // Controls without a window are passed over: they can neither hold other controls nor be a
    // windowed grid.
    auto* c = dynamic_cast<TWinControl*>(w.Controls(i));
    if (!c) continue;
    QuietGridsIn(*c, quiet);
    // The cast gives null for a windowed control without the protocol, such as a plain library
    // panel, so GridOf and QuietGrid have to take null.
    QuietGrid(GridOf(dynamic_cast<IWProtocol*>(c)), quiet);
  }
}

// The first control named exactly name: w's own controls first, then each
// windowed control's, depth first.
TControl* FindNamed(TWinControl& w, std::string_view name) {
  // The whole level is compared before any descent, so a direct control wins even when a panel
  // holding a namesake comes earlier in the order.
  for (int i = 0; i < w.ControlCount(); ++i)
    if (w.Controls(i)->Name() == name) return w.Controls(i);
  for (int i = 0; i < w.ControlCount(); ++i)
    if (auto* c = dynamic_cast<TWinControl*>(w.Controls(i)))
      if (TControl* found = FindNamed(*c, name)) return found;
  return nullptr;
}

}  // namespace

// ---- page

std::span<const TPropDesc<TWTabSheet>> TWTabSheet::Table() { return kSheetRows; }

TWTabSheet::TWTabSheet(TComponent* owner) : TWControl(owner) {
  // The base constructor has already entered the page in the window's lists. DelCtrl takes it out
  // of the one of all controls, while the ordered list, which LiftControl searches, keeps it.
  if (FFrm) FFrm->DelCtrl(this);
  MakeDefaultPopup(*this);
  OnClick = [this](TControl*) {
    if (FFrm) FFrm->HideCalendars();
  };
}

TWTabSheet* TWTabSheet::CreateX(std::string_view name, TComponent* owner, TPageControl* pages) {
  auto* s = new TWTabSheet(owner);
  s->SetName(name);
  s->SetPageControl(pages);
  return s;
}

// "EdName" is kept as "EDNAME". FindNamed compares exactly and does not fold the control's own
// name, so the control itself must be named in upper case.
void TWTabSheet::SetStandTopControl(std::string_view name) { FStandTopControl = UpStr(name); }

void TWTabSheet::StandTop(bool active) {
  // The grids are switched before the handler runs, so OnStandTop already finds them in their new
  // state. Quiet is the reverse of active.
  QuietGridsIn(*this, !active);
  if (OnStandTop) OnStandTop(active);
}

void TWTabSheet::FocusStandTop() {
  // Controls without a name would match an empty string, so an unset name has to end here.
  if (FStandTopControl.empty() || !FFrm) return;
  // The search ends at the first match. When that one has no window the cast gives null, and no
  // further namesake is tried.
  auto* c = dynamic_cast<TWinControl*>(FindNamed(*this, FStandTopControl));
  if (c) FFrm->SelfMessageAdr(WM_WFOCUS, c->Handle());
}

TWOps TWTabSheet::PublishedOps() const {
  // ForAnchors and MoveInGroup, which the page control publishes, are left out because a page has
  // no place of its own to anchor or move.
  return Ops({TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE,
              TWOp::UseCanvas, TWOp::Masht});
}

void TWTabSheet::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  // Taken after the table has been read, since the stream may set the font. Masht returns to this
  // size on a display change.
  FMPrp.foz = Font().Size();
}

void TWTabSheet::Masht(TMashtMode mode) {
  // A size of 9 with a design size of 12 becomes 12 here and is not scaled further. A page using
  // its parent's font is left alone, as that font is handled by the page control.
  if (mode == mshDisp && !ParentFont()) Font().SetSize(FMPrp.foz);
  for (int i = 0; i < ControlCount(); ++i) {
    auto* c = dynamic_cast<IWProtocol*>(Controls(i));
    // Publishes is asked first, so that a control which has the protocol but does not offer
    // scaling is skipped.
    if (c && c->Publishes(TWOp::Masht)) c->Masht(mode);
  }
}

void TWTabSheet::ShowingChanged(bool showing) {
  TTabSheet::ShowingChanged(showing);
  // This runs on each showing, also when the window itself comes up, and not just on a change of
  // page.
  if (showing) FocusStandTop();
}

void TWTabSheet::Resize() {
  TTabSheet::Resize();
  // Posted rather than sent, so the controls handle it after this resize has finished.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* c = dynamic_cast<TWinControl*>(Controls(i))) PostMessage(c->Handle(), WM_WRESIZED, 0, 0);
}

// ---- page control

std::span<const TPropDesc<TWPageControl>> TWPageControl::Table() { return kPageControlRows; }

TWPageControl::TWPageControl(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  SetMultiLine(true);
  SetOwnerDraw(true);
  OnClick = [this](TControl*) {
    if (FFrm) FFrm->HideCalendars();
  };
  // A user's click raises OnChanging while the old page is still active and OnChange once the new
  // one is, so the same call reaches two different pages. The flag that could forbid the change is
  // left as it is.
  OnChanging = [this](TControl*, bool&) { StandTopActive(false); };
  OnChange = [this](TControl*) { StandTopActive(true); };
}

TWPageControl* TWPageControl::CreateX(std::string_view name, TComponent* owner, TWinControl* parent) {
  auto* p = TWControl::CreateX(name, owner, parent);
  // The next free row is taken only when the window itself is the owner; with another owner the
  // top stays as created.
  if (p->FFrm && owner == p->FFrm) p->TPageControl::SetTop(p->FFrm->NextRowTop());
  return p;
}

void TWPageControl::StandTopActive(bool active) {
  // With no active page, or one that is not a TWTabSheet, the cast gives null and nothing happens.
  if (auto* s = dynamic_cast<TWTabSheet*>(ActivePage())) s->StandTop(active);
}

void TWPageControl::SetActivePage(TTabSheet* page) {
  // This must come before the base call, because StandTopActive looks up the active page at the
  // time it runs. Choosing the page that is already active still takes it through off and on.
  StandTopActive(false);
  TPageControl::SetActivePage(page);
  StandTopActive(true);
}

TWOps TWPageControl::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::AnchorsNewSettings,
              TWOp::NewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn,
              TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::MoveInGroup, TWOp::Masht});
}

void TWPageControl::LoadPropsIn(TPropStream& r) {
  TWControl::LoadPropsIn(r);
  FMPrp.foz = Font().Size();
  // Only grids already on the pages are reached, so they must be created before this load. With no
  // active page the index matches none and each sheet goes quiet.
  for (int i = 0; i < PageCount(); ++i)
    if (TWTabSheet* s = Sheet(i)) s->StandTop(i == ActivePageIndex());
}

void TWPageControl::Masht(TMashtMode mode) {
  if (!FFrm) return;
  if (!ParentFont()) {
    // Going back to the design size first keeps MashtFont from scaling a size that was scaled
    // before.
    if (mode == mshDisp) Font().SetSize(FMPrp.foz);
    FFrm->MashtFont(Font());
  }
  const double kw = FFrm->Fkw, kh = FFrm->Fkh;
  // The bounds come from the design values and not from the current ones, so repeated scaling does
  // not pile up rounding. At factors 1.5 and 1.25, a design of 2, 5, 916, 780 gives 3, 6, 1374,
  // 975.
  SetBounds(MashtInt(FZLeft, kw), MashtInt(FZTop, kh), MashtInt(FZWidth, kw), MashtInt(FZHeight, kh));
  for (int i = 0; i < PageCount(); ++i)
    if (TWTabSheet* s = Sheet(i)) s->Masht(mode);
}

void TWPageControl::KeyPress(char& ch) {
  TPageControl::KeyPress(ch);
  // Kept last, because Esc may close the window that owns this control.
  CloseOnEsc(FFrm, ch);
}

void TWPageControl::DrawTab(int pageIndex, const TRect& r, bool active) {
  if (!OwnerDraw()) return TPageControl::DrawTab(pageIndex, r, active);
  TCanvas& cv = Canvas();
  // The fill needs the brush as it was set up for the tab, so it comes before the style is changed
  // to clear.
  cv.FillRect(r);
  const std::string& text = Pages(pageIndex)->Caption();
  const int w = cv.TextWidth(text), h = cv.TextHeight(text);
  const TBrushStyle brush = cv.Brush.Style;
  cv.Brush.Style = bsClear;
  // A caption wider than its tab gets a negative offset: 10 pixels too wide starts 5 to the left
  // of the tab, and TextRect clips both ends to r.
  cv.TextRect(r, r.Left + (r.Right - r.Left - w) / 2, r.Top + (r.Bottom - r.Top - h) / 2, text);
  // The canvas is used again for the next tab, whose FillRect would paint nothing with a clear
  // brush.
  cv.Brush.Style = brush;
}
