// The status bar's property tables, its named panels, its snapshot walk over
// the panels and the position text it shows for the browse code.
#include "toolkit/core/wstatusbar.h"

#include "script/core/registry.h"
#include "toolkit/core/tremult.h"
#include "toolkit/core/wfont.h"

namespace {

constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
constexpr std::string_view kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr std::string_view kBiDiNames[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                           "bdRightToLeftReadingOnly"};
constexpr std::string_view kDragKindNames[] = {"dkDrag", "dkDock"};
constexpr std::string_view kDragModeNames[] = {"dmManual", "dmAutomatic"};
constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::string_view kBevelNames[] = {"pbNone", "pbLowered", "pbRaised"};
constexpr std::string_view kStyleNames[] = {"psText", "psOwnerDraw"};

// ---- panel

using PRow = TPropDesc<TWStatusPanel>;

const PRow kPanelRows[] = {
    {.num = 1, .name = "Name", .code = pcStr, .saved = false,
     .setS = [](TWStatusPanel& p, std::string_view v) { p.SetName(v); }},
    {.num = 2, .name = "Alignment", .code = pcEnum, .saved = true,
     .get = [](const TWStatusPanel& p) -> std::int32_t { return p.Alignment(); },
     .set = [](TWStatusPanel& p, std::int32_t v) { p.SetAlignment(static_cast<TAlignment>(v)); },
     .enumType = "TAlignment", .enumNames = kAlignmentNames},
    {.num = 3, .name = "Bevel", .code = pcEnum, .saved = false,
     .set = [](TWStatusPanel& p, std::int32_t v) { p.Data().SetBevel(static_cast<TStatusPanelBevel>(v)); },
     .enumType = "TStatusPanelBevel", .enumNames = kBevelNames},
    {.num = 4, .name = "BiDiMode", .code = pcEnum, .saved = false,
     .set = [](TWStatusPanel& p, std::int32_t v) { p.Data().BiDiMode = static_cast<TBiDiMode>(v); },
     .enumType = "TBiDiMode", .enumNames = kBiDiNames},
    {.num = 5, .name = "ParentBiDiMode", .code = pcBool, .saved = false,
     .set = [](TWStatusPanel& p, std::int32_t v) { p.Data().ParentBiDiMode = v != 0; }},
    {.num = 6, .name = "Style", .code = pcEnum, .saved = false,
     .set = [](TWStatusPanel& p, std::int32_t v) { p.Data().SetStyle(static_cast<TStatusPanelStyle>(v)); },
     .enumType = "TStatusPanelStyle", .enumNames = kStyleNames},
    {.num = 7, .name = "Text", .code = pcStr, .saved = false,
     .setS = [](TWStatusPanel& p, std::string_view v) { p.SetText(v); }},
    {.num = 8, .name = "Width", .code = pcInt, .saved = false,
     .set = [](TWStatusPanel& p, std::int32_t v) { p.SetWidth(v); }},
};

// The Panel entry of the bar stands for the bar itself: the nested object is
// loaded into the panel named by its first entry. A panel's saved alignment
// is not applied back.
const TNestedOps kPanelOps = {
    "TWStatusPanel",
    [](void* bar, TPropStream& s) {
      const std::int32_t at = s.Pos();
      std::uint8_t n = 0;
      std::string name;
      if (s.NextProp(n) && n == 1) name = s.PropStr();
      s.SetPos(at);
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

using Row = TPropDesc<TWStatusBar>;

constexpr Row IntRow(std::uint8_t num, std::string_view name, void (*set)(TWStatusBar&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcInt, .saved = false, .set = set};
}
constexpr Row BoolRow(std::uint8_t num, std::string_view name, void (*set)(TWStatusBar&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcBool, .saved = false, .set = set};
}
constexpr Row EnumRow(std::uint8_t num, std::string_view name, std::string_view type,
                      std::span<const std::string_view> names, void (*set)(TWStatusBar&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcEnum, .saved = false, .set = set, .enumType = type, .enumNames = names};
}

const Row kRows[] = {
    IntRow(2, "Tag", [](TWStatusBar& b, std::int32_t v) { b.Tag = v; }),
    {.num = 3, .name = "AlignWithMargins", .code = pcBool, .saved = true,
     .get = [](const TWStatusBar& b) -> std::int32_t { return b.AlignWithMargins; },
     .set = [](TWStatusBar& b, std::int32_t v) { b.AlignWithMargins = v != 0; }},
    IntRow(8, "Cursor", [](TWStatusBar& b, std::int32_t v) { b.SetCursor(static_cast<std::int16_t>(v)); }),
    {.num = 9, .name = "Hint", .code = pcStr, .saved = false,
     .setS = [](TWStatusBar& b, std::string_view v) { b.SetHint(v); }},
    IntRow(11, "HelpContext", [](TWStatusBar& b, std::int32_t v) { b.HelpContext = v; }),
    BoolRow(14, "AutoHint", [](TWStatusBar& b, std::int32_t v) { b.AutoHint = v != 0; }),
    EnumRow(15, "Align", "TAlign", kAlignNames,
            [](TWStatusBar& b, std::int32_t v) { b.SetAlign(static_cast<TAlign>(v)); }),
    {.num = 16, .name = "Anchors", .code = pcSet, .saved = false,
     .set = [](TWStatusBar& b, std::int32_t v) {
       b.FAnchorsLoaded = true;
       b.FAnchorsLoad = static_cast<TAnchors>(v);
     },
     .enumType = "TAnchorKind", .enumNames = kAnchorNames},
    EnumRow(17, "BiDiMode", "TBiDiMode", kBiDiNames,
            [](TWStatusBar& b, std::int32_t v) { b.BiDiMode = static_cast<TBiDiMode>(v); }),
    IntRow(18, "BorderWidth", [](TWStatusBar& b, std::int32_t v) { b.SetBorderWidth(v); }),
    IntRow(19, "Color", [](TWStatusBar& b, std::int32_t v) { b.SetColor(v); }),
    IntRow(20, "DragCursor", [](TWStatusBar& b, std::int32_t v) { b.DragCursor = static_cast<std::int16_t>(v); }),
    EnumRow(21, "DragKind", "TDragKind", kDragKindNames,
            [](TWStatusBar& b, std::int32_t v) { b.DragKind = static_cast<TDragKind>(v); }),
    EnumRow(22, "DragMode", "TDragMode", kDragModeNames,
            [](TWStatusBar& b, std::int32_t v) { b.DragMode = static_cast<TDragMode>(v); }),
    BoolRow(23, "Enabled", [](TWStatusBar& b, std::int32_t v) { b.SetEnabled(v != 0); }),
    {.num = 24, .name = "Font", .code = pcObject, .saved = false, .nested = &TWFont::Ops,
     .obj = [](TWStatusBar& b) -> void* { return &b.Font(); }},
    BoolRow(27, "ParentBiDiMode", [](TWStatusBar& b, std::int32_t v) { b.ParentBiDiMode = v != 0; }),
    BoolRow(28, "ParentColor", [](TWStatusBar& b, std::int32_t v) { b.SetParentColor(v != 0); }),
    BoolRow(29, "ParentFont", [](TWStatusBar& b, std::int32_t v) { b.SetParentFont(v != 0); }),
    BoolRow(30, "ParentShowHint", [](TWStatusBar& b, std::int32_t v) { b.ParentShowHint = v != 0; }),
    BoolRow(32, "ShowHint", [](TWStatusBar& b, std::int32_t v) { b.SetShowHint(v != 0); }),
    BoolRow(33, "SimplePanel", [](TWStatusBar& b, std::int32_t v) { b.SetSimplePanel(v != 0); }),
    {.num = 34, .name = "SimpleText", .code = pcStr, .saved = false,
     .setS = [](TWStatusBar& b, std::string_view v) { b.SetSimpleText(v); }},
    BoolRow(35, "SizeGrip", [](TWStatusBar& b, std::int32_t v) { b.SetSizeGrip(v != 0); }),
    BoolRow(36, "UseSystemFont", [](TWStatusBar& b, std::int32_t v) { b.UseSystemFont = v != 0; }),
    BoolRow(37, "Visible", [](TWStatusBar& b, std::int32_t v) { b.SetVisible(v != 0); }),
    {.num = 38, .name = "Panel", .code = pcObject, .saved = false, .nested = &kPanelOps,
     .obj = [](TWStatusBar& b) -> void* { return &b; }},
    {.num = 40, .name = "Techno", .code = pcBool, .saved = true,
     .get = [](const TWStatusBar& b) -> std::int32_t { return b.FTechno; },
     .set = [](TWStatusBar& b, std::int32_t v) { b.FTechno = v != 0; }},
};

constexpr std::uint8_t kAlignWithMargins = 3, kPanel = 38, kTechno = 40;

// The position text of a browse context goes into the second panel, as wide
// as the text on the bar plus 8 pixels.
void ShowPosStatus(void* bar, std::string_view text) {
  auto* sb = static_cast<TStatusBar*>(bar);
  if (!sb || sb->Panels().Count() < 2) return;
  TStatusPanel* p = sb->Panels().Items(1);
  p->SetText(text);
  sb->Canvas().Font.Assign(sb->Font());
  p->SetWidth(sb->Canvas().TextWidth(text) + 8);
}

}  // namespace

// ---- panel

std::span<const TPropDesc<TWStatusPanel>> TWStatusPanel::Table() { return kPanelRows; }

void TWStatusPanel::RegClassQYFRE(QYFRE* m, bool flag) {
  ::RegClassQYFRE(Table(), "TWSTATUSPANEL", m, flag);
  if (flag)
    if (QYCLP* name = proptable::RegisteredProp(m, "TWSTATUSPANEL", 1)) SetRtvNameProp(FindRtv(m, "TWSTATUSPANEL"), name);
}

// ---- bar

std::span<const TPropDesc<TWStatusBar>> TWStatusBar::Table() { return kRows; }

TWStatusBar::TWStatusBar(TComponent* owner) : TWControl(owner) {
  MakeDefaultPopup(*this);
  SetPosStatusOut(ShowPosStatus);
}

TWStatusBar* TWStatusBar::CreateX(std::string_view name, TComponent* owner, TWinControl* parent) {
  auto* b = new TWStatusBar(owner);
  b->SetName(name);
  b->SetParent(parent);
  return b;
}

TWStatusPanel* TWStatusBar::AddPanel() {
  return FPanels.emplace_back(std::make_unique<TWStatusPanel>(this, Panels().Add())).get();
}

TWStatusPanel* TWStatusBar::PanelByName(std::string_view name) {
  for (const auto& p : FPanels)
    if (p->Name() == name) return p.get();
  TWStatusPanel* p = AddPanel();
  p->SetName(name);
  return p;
}

TWStatusPanel* TWStatusBar::FirstPanel() {
  FCurrPanel = 0;
  return NextPanel();
}

TWStatusPanel* TWStatusBar::NextPanel() {
  return FCurrPanel < FPanels.size() ? FPanels[FCurrPanel++].get() : nullptr;
}

TWStatusPanel* TWStatusBar::StatPanel(std::string_view name) {
  for (const auto& p : FPanels)
    if (p->Name() == name) return p.get();
  return nullptr;
}

TWOps TWStatusBar::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
              TWOp::RegClassQYFRE});
}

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
    if (n == kAlignWithMargins && r.PropBool() != AlignWithMargins) return true;
    if (n == kTechno && r.PropBool() != FTechno) return true;
    if (n == kPanel) {
      if (panel >= FPanels.size()) return true;  // a panel of the snapshot that is gone
      if (::NewSettingsIn(TWStatusPanel::Table(), *FPanels[panel++], r)) return true;
    }
  }
  return false;
}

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
  if (fresh)
    if (QYCLP* panel = proptable::RegisteredProp(m, "TWSTATUSBAR", kPanel)) SetRtvPropClass(panel, FindRtv(m, "TWSTATUSPANEL"));
}
