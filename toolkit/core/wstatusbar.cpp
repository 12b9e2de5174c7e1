// The status bar's property tables, its named panels, its snapshot walk over
// the panels and the position text it shows for the browse code.
#include "toolkit/core/wstatusbar.h"

#include "foundation/cp1251.h"
#include "script/core/registry.h"
#include "toolkit/core/design.h"
#include "toolkit/core/tremult.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wtextrows.h"

namespace {

using namespace ctlrows;
// Names stand in the order of the library's enum values, because the setters below cast the stored
// number straight to the enum.
constexpr std::string_view kBevelNames[] = {"pbNone", "pbLowered", "pbRaised"};
constexpr std::string_view kStyleNames[] = {"psText", "psOwnerDraw"};

// The width a panel needs to show the text whole in the bar's font.
int PanelWidthFor(TStatusBar& bar, std::string_view text) {
  // The canvas keeps a font of its own, so it must take the bar's font before measuring. The 8
  // pixels are added to the text: one measuring 100 needs a panel of 108.
  bar.Canvas().Font.Assign(bar.Font());
  return bar.Canvas().TextWidth(text) + 8;
}

// ---- panel

using P = TWStatusPanel;

// Only Alignment is saved and has a getter; the other rows just load, hence their null getters.
// Apart from the name, which lives in TWStatusPanel, the values go on to the library's panel.
const TPropDesc<P> kPanelRows[] = {
    Str<P>(1, "Name", false, nullptr, [](P& p, std::string_view v) { p.SetName(v); }),
    Alignment<P>(2, true),
    Enum<P>(3, "Bevel", false, "TStatusPanelBevel", kBevelNames, nullptr,
            [](P& p, std::int32_t v) { p.Data().SetBevel(static_cast<TStatusPanelBevel>(v)); }),
    Enum<P>(4, "BiDiMode", false, "TBiDiMode", kBiDiNames, nullptr,
            [](P& p, std::int32_t v) { p.Data().BiDiMode = static_cast<TBiDiMode>(v); }),
    Bool<P>(5, "ParentBiDiMode", false, nullptr, [](P& p, std::int32_t v) { p.Data().ParentBiDiMode = v != 0; }),
    Enum<P>(6, "Style", false, "TStatusPanelStyle", kStyleNames, nullptr,
            [](P& p, std::int32_t v) { p.Data().SetStyle(static_cast<TStatusPanelStyle>(v)); }),
    Str<P>(7, "Text", false, nullptr, [](P& p, std::string_view v) { p.SetText(v); }),
    Int<P>(8, "Width", false, nullptr, [](P& p, std::int32_t v) { p.SetWidth(v); }),
};

// The Panel entry of the bar stands for the bar itself: the nested object is
// loaded into the panel named by its first entry. A panel's saved alignment
// is not applied back.
const TNestedOps kPanelOps = {
    "TWStatusPanel",
    [](void* bar, TPropStream& s) {
      // Peeks at the first entry to learn which panel is meant, then rewinds so the table reads
      // the object from its start, name included. An object that does not begin with entry 1 goes
      // to the panel with the empty name.
      const std::int32_t at = s.Pos();
      std::uint8_t n = 0;
      std::string name;
      if (s.NextProp(n) && n == 1) name = s.PropStr();
      s.SetPos(at);
      // The cast is exact because row 38 hands over a TWStatusBar pointer. PanelByName makes a
      // missing panel, so p is never null, and loading the same name again updates the existing
      // panel.
      TWStatusPanel* p = static_cast<TWStatusBar*>(bar)->PanelByName(name);
      ::LoadPropsIn(TWStatusPanel::Table(), *p, s, TUnknownProp::kPassOver);
    },
    [](const void*, TPropStream&) {},
    [](const void*, TPropStream&) { return false; },
    [](const void*, TPropStream&, TSettsOut&, std::string_view) {},
    [](void*, const TQYAVCL*) {},
    TWStatusPanel::RegClassQYFRE,
};

// ---- bar

using T = TWStatusBar;

// Besides its alignment with margins and its technical flag, nothing of the
// bar is saved.
const TPropDesc<T> kRows[] = {
    LoadOnly(Tag<T>(2, false)),
    AlignWithMargins<T>(3, true),
    LoadOnly(Cursor<T>(8, false)),
    LoadOnly(Hint<T>(9, false)),
    LoadOnly(HelpContext<T>(11, false)),
    LoadOnly(BoolField<T, &T::AutoHint>(14, "AutoHint", false)),
    LoadOnly(Align<T>(15, false)),
    EnumSet<T>(16, "Anchors", false, "TAnchorKind", kAnchorNames, nullptr,
               [](T& b, std::int32_t v) {
                 // The anchors are only noted here, with a flag that tells a loaded empty set from
                 // no entry at all.
                 b.FAnchorsLoaded = true;
                 b.FAnchorsLoad = static_cast<TAnchors>(v);
               }),
    LoadOnly(BiDiMode<T>(17, false)),
    Int<T>(18, "BorderWidth", false, nullptr, [](T& b, std::int32_t v) { b.SetBorderWidth(v); }),
    LoadOnly(Color<T>(19, false)),
    LoadOnly(DragCursor<T>(20, false)),
    LoadOnly(DragKind<T>(21, false)),
    LoadOnly(DragMode<T>(22, false)),
    LoadOnly(Enabled<T>(23, false)),
    Font<T>(24, false),
    LoadOnly(ParentBiDiMode<T>(27, false)),
    LoadOnly(ParentColor<T>(28, false)),
    LoadOnly(ParentFont<T>(29, false)),
    LoadOnly(ParentShowHint<T>(30, false)),
    LoadOnly(ShowHint<T>(32, false)),
    Bool<T>(33, "SimplePanel", false, nullptr, [](T& b, std::int32_t v) { b.SetSimplePanel(v != 0); }),
    Str<T>(34, "SimpleText", false, nullptr, [](T& b, std::string_view v) { b.SetSimpleText(v); }),
    Bool<T>(35, "SizeGrip", false, nullptr, [](T& b, std::int32_t v) { b.SetSizeGrip(v != 0); }),
    LoadOnly(BoolField<T, &T::UseSystemFont>(36, "UseSystemFont", false)),
    LoadOnly(Visible<T>(37, false)),
    {.num = 38, .name = "Panel", .code = pcObject, .saved = false, .nested = &kPanelOps,
     .obj = [](T& b) -> void* { return &b; }},
    Techno<T>(40, true),
};

// These must equal the numbers in kRows: the snapshot code below is written by hand and matches on
// them. It also handles the panels itself, since the snapshot functions in kPanelOps do nothing.
constexpr std::uint8_t kAlignWithMargins = 3, kPanel = 38, kTechno = 40;

// The position text of a browse context goes into the second panel, as wide
// as the text on the bar plus 8 pixels.
void ShowPosStatus(void* bar, std::string_view text) {
  // The pointer must have been stored as a TStatusBar*, because a void pointer may only be cast
  // back to the type it came from.
  auto* sb = static_cast<TStatusBar*>(bar);
  if (!sb || sb->Panels().Count() < 2) return;
  TStatusPanel* p = sb->Panels().Items(1);
  p->SetText(text);
  // Sets the width outright, so a shorter text narrows the panel again, unlike FitText.
  p->SetWidth(PanelWidthFor(*sb, text));
}

}  // namespace

// ---- panel

void LoadProgressPanels(TWStatusBar* bar) {
  // Each object begins with its name (entry 1), which the nested loader needs to pick the panel.
  // Loading into a bar that already has these names changes those panels instead of adding four
  // more.
  TDesign d;
  d.Obj(38).Str(1, "TEXT").Str(7, "Ход выполнения операции: "_w).Int(8, 210).End();
  d.Obj(38).Str(1, "STS").Str(7, "").Int(8, 50).End();
  d.Obj(38).Str(1, "RAZDEL").Str(7, "РАЗДЕЛ"_w).Int(8, 200).End();
  d.Obj(38).Str(1, "METOD").Str(7, "ОПЕРАЦИЯ"_w).End();
  ApplyDesign(bar, d);
  // Must follow ApplyDesign, which sets the text to be measured. The designed 210 acts as a
  // minimum: a need of 230 widens the panel, a need of 190 leaves it at 210.
  bar->Panel(0)->FitText();  // the fixed text reads whole in the bar's font
}

void TWStatusPanel::FitText() {
  const int w = PanelWidthFor(*FOwn, Text());
  if (Width() < w) SetWidth(w);
}

std::span<const TPropDesc<TWStatusPanel>> TWStatusPanel::Table() { return kPanelRows; }

void TWStatusPanel::RegClassQYFRE(QYFRE* m, bool flag) {
  ::RegClassQYFRE(Table(), "TWSTATUSPANEL", m, flag);
  // Marks entry 1 as the property that holds the panel's name for the script side; this applies
  // only when registering.
  if (flag)
    if (QYCLP* name = proptable::RegisteredProp(m, "TWSTATUSPANEL", 1)) SetRtvNameProp(FindRtv(m, "TWSTATUSPANEL"), name);
}

// ---- bar

std::span<const TPropDesc<TWStatusBar>> TWStatusBar::Table() { return kRows; }

TWStatusBar::TWStatusBar(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  // Every bar installs the same function, and the bar to write to arrives as its argument, so
  // making a second bar does not redirect the text of the first.
  SetPosStatusOut(ShowPosStatus);
}

TWStatusPanel* TWStatusBar::AddPanel() {
  // Adds the library's panel and its named partner together, which keeps index i the same in both
  // lists. The returned pointer survives later additions, since the vector moves only the owning
  // pointers.
  return FPanels.emplace_back(std::make_unique<TWStatusPanel>(this, Panels().Add())).get();
}

TWStatusPanel* TWStatusBar::PanelByName(std::string_view name) {
  for (const auto& p : FPanels)
    if (p->Name() == name) return p.get();
  TWStatusPanel* p = AddPanel();
  // Named at once, so the next lookup finds this panel rather than making another.
  p->SetName(name);
  return p;
}

TWStatusPanel* TWStatusBar::FirstPanel() {
  // The walk's position is kept in the bar, so two walks at the same time would disturb each
  // other.
  FCurrPanel = 0;
  return NextPanel();
}

TWStatusPanel* TWStatusBar::NextPanel() {
  // After the last panel this keeps returning null until FirstPanel starts over or a panel is
  // added.
  return FCurrPanel < FPanels.size() ? FPanels[FCurrPanel++].get() : nullptr;
}

TWStatusPanel* TWStatusBar::StatPanel(std::string_view name) {
  // Same exact match as PanelByName, but a miss gives null and adds nothing, so asking for an
  // unknown name leaves the bar unchanged.
  for (const auto& p : FPanels)
    if (p->Name() == name) return p.get();
  return nullptr;
}

TWOps TWStatusBar::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
              TWOp::RegClassQYFRE});
}

// Writes the entries by hand because the panel entry repeats, once per panel in creation order.
// Names are not written, so readers pair the entries with panels by position.
void TWStatusBar::FixSettingsIn(TPropStream& w) {
  w.FixBool(kAlignWithMargins, AlignWithMargins);
  for (const auto& p : FPanels) {
    w.FixB(kPanel);
    ::FixSettingsIn(TWStatusPanel::Table(), *p, w);
  }
  w.FixBool(kTechno, FTechno);
  w.FixEnd();
}

bool TWStatusBar::NewSettingsIn(TPropStream& r) {
  std::size_t panel = 0;
  for (std::uint8_t n; r.NextProp(n);) {
    // PropBool also moves the stream past the value, so it must run only for its own number; the
    // && sees to that.
    if (n == kAlignWithMargins && r.PropBool() != AlignWithMargins) return true;
    if (n == kTechno && r.PropBool() != FTechno) return true;
    if (n == kPanel) {
      if (panel >= FPanels.size()) return true;  // a panel of the snapshot that is gone
      // The nested call reads one panel's entries up to their end mark, and the index moves on so
      // that the next 38 meets the next panel.
      if (::NewSettingsIn(TWStatusPanel::Table(), *FPanels[panel++], r)) return true;
    }
  }
  return false;
}

// Walks the snapshot as NewSettingsIn does, but writes each differing value as it stands now
// instead of stopping at the first difference.
void TWStatusBar::TransSettsLoop(TPropStream& r, TSettsOut& out) {
  std::size_t panel = 0;
  for (std::uint8_t n; r.NextProp(n);) {
    if (n == kAlignWithMargins) {
      if (r.PropBool() != AlignWithMargins) out.SettsBool("AlignWithMargins", AlignWithMargins);
    } else if (n == kTechno) {
      if (r.PropBool() != FTechno) out.SettsBool("Techno", FTechno);
    } else if (n == kPanel) {
      if (panel >= FPanels.size()) return;
      ::TransSettsIn(TWStatusPanel::Table(), "TWStatusPanel", *FPanels[panel++], r, out, "Panel");
    }
  }
}

void TWStatusBar::RegClassQYFRE(QYFRE* m, bool flag) {
  // Once per module: linking the panels' class again would leak its reference.
  const bool fresh = flag && !FindRtv(m, "TWSTATUSBAR");
  ::RegClassQYFRE(Table(), "TWSTATUSBAR", m, flag);
  // The link can be made only after the table is registered, because both the Panel property and
  // the panel class must exist by then.
  if (fresh)
    if (QYCLP* panel = proptable::RegisteredProp(m, "TWSTATUSBAR", kPanel)) SetRtvPropClass(panel, FindRtv(m, "TWSTATUSPANEL"));
}
