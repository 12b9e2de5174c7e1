// The splitter's property table, its minimum sizes, hide side, panel finding
// and scaling.
#include "toolkit/core/wsplitter.h"

#include "foundation/logfile.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wpanel.h"

namespace {

using ctlrows::kAlignNames;
constexpr std::string_view kResizeNames[] = {"rsNone", "rsLine", "rsUpdate", "rsPattern"};
constexpr std::string_view kHideNames[] = {"shsNone", "shsLeft", "shsRight"};

using Row = TPropDesc<TWSplitter>;
using Get = std::int32_t (*)(const TWSplitter&);
using Set = void (*)(TWSplitter&, std::int32_t);
using GetS = std::string (*)(const TWSplitter&);
using SetS = void (*)(TWSplitter&, std::string_view);

constexpr Row IntRow(std::uint8_t num, std::string_view name, Get get, Set set, std::uint8_t code = pcInt) {
  return {.num = num, .name = name, .code = code, .saved = true, .get = get, .set = set};
}
constexpr Row StrRow(std::uint8_t num, std::string_view name, GetS get, SetS set) {
  return {.num = num, .name = name, .code = pcStr, .saved = true, .getS = get, .setS = set};
}
constexpr Row EnumRow(std::uint8_t num, std::string_view name, std::string_view type,
                      std::span<const std::string_view> names, Get get, Set set) {
  return {.num = num, .name = name, .code = pcEnum, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

const Row kRows[] = {
    IntRow(2, "Tag", [](const TWSplitter& s) { return static_cast<std::int32_t>(s.Tag); },
           [](TWSplitter& s, std::int32_t v) { s.Tag = v; }),
    IntRow(3, "AlignWithMargins", [](const TWSplitter& s) -> std::int32_t { return s.AlignWithMargins; },
           [](TWSplitter& s, std::int32_t v) { s.AlignWithMargins = v != 0; }, pcBool),
    IntRow(4, "Left", [](const TWSplitter& s) { return s.Left(); }, [](TWSplitter& s, std::int32_t v) { s.SetLeft(v); }),
    IntRow(5, "Top", [](const TWSplitter& s) { return s.Top(); }, [](TWSplitter& s, std::int32_t v) { s.SetTop(v); }),
    IntRow(8, "Cursor", [](const TWSplitter& s) -> std::int32_t { return s.Cursor(); },
           [](TWSplitter& s, std::int32_t v) { s.SetCursor(static_cast<std::int16_t>(v)); }),
    StrRow(9, "Hint", [](const TWSplitter& s) { return s.Hint(); },
           [](TWSplitter& s, std::string_view v) { s.SetHint(v); }),
    EnumRow(11, "Align", "TAlign", kAlignNames, [](const TWSplitter& s) -> std::int32_t { return s.Align(); },
            [](TWSplitter& s, std::int32_t v) { s.SetAlign(static_cast<TAlign>(v)); }),
    IntRow(12, "AutoSnap", [](const TWSplitter& s) -> std::int32_t { return s.AutoSnap; },
           [](TWSplitter& s, std::int32_t v) { s.AutoSnap = v != 0; }, pcBool),
    IntRow(13, "Beveled", [](const TWSplitter& s) -> std::int32_t { return s.Beveled; },
           [](TWSplitter& s, std::int32_t v) {
             s.Beveled = v != 0;
             s.Invalidate();
           }, pcBool),
    IntRow(14, "Color", [](const TWSplitter& s) { return s.Color(); },
           [](TWSplitter& s, std::int32_t v) { s.SetColor(v); }),
    IntRow(16, "MinSize", [](const TWSplitter& s) { return s.MinSize; },
           [](TWSplitter& s, std::int32_t v) { s.MinSize = v; }),
    IntRow(17, "ParentColor", [](const TWSplitter& s) -> std::int32_t { return s.ParentColor(); },
           [](TWSplitter& s, std::int32_t v) { s.SetParentColor(v != 0); }, pcBool),
    EnumRow(18, "ResizeStyle", "TResizeStyle", kResizeNames,
            [](const TWSplitter& s) -> std::int32_t { return s.ResizeStyle; },
            [](TWSplitter& s, std::int32_t v) { s.ResizeStyle = static_cast<TResizeStyle>(v); }),
    IntRow(19, "Visible", [](const TWSplitter& s) -> std::int32_t { return s.Visible(); },
           [](TWSplitter& s, std::int32_t v) { s.SetVisible(v != 0); }, pcBool),
    StrRow(21, "IncludeIn", [](const TWSplitter& s) { return s.FIncludeIn; },
           [](TWSplitter& s, std::string_view v) { s.FIncludeIn = v; }),
    IntRow(22, "Techno", [](const TWSplitter& s) -> std::int32_t { return s.FTechno; },
           [](TWSplitter& s, std::int32_t v) { s.FTechno = v != 0; }, pcBool),
    IntRow(23, "LeftMinSize", [](const TWSplitter& s) { return s.FLeftMinSize; },
           [](TWSplitter& s, std::int32_t v) { s.FLeftMinSize = v; }),
    IntRow(24, "RightMinSize", [](const TWSplitter& s) { return s.FRightMinSize; },
           [](TWSplitter& s, std::int32_t v) { s.FRightMinSize = v; }),
    EnumRow(25, "HideSide", "TSplitHideSide", kHideNames,
            [](const TWSplitter& s) -> std::int32_t { return s.FHideSide; },
            [](TWSplitter& s, std::int32_t v) { s.FHideSide = static_cast<TSplitHideSide>(v); }),
    StrRow(26, "LeftPanelName", [](const TWSplitter& s) { return s.FLeftPanelName; },
           [](TWSplitter& s, std::string_view v) { s.FLeftPanelName = v; }),
    StrRow(27, "RightPanelName", [](const TWSplitter& s) { return s.FRightPanelName; },
           [](TWSplitter& s, std::string_view v) { s.FRightPanelName = v; }),
};

bool Vertical(TAlign a) { return a == alLeft || a == alRight; }
bool Horizontal(TAlign a) { return a == alTop || a == alBottom; }

}  // namespace

std::span<const TPropDesc<TWSplitter>> TWSplitter::Table() { return kRows; }

TWSplitter::TWSplitter(TComponent* owner) : TWControl(owner) {
  AutoSnap = false;
  ResizeStyle = rsUpdate;
}

TWSplitter* TWSplitter::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view,
                                std::string_view) {
  auto* s = new TWSplitter(owner);
  s->SetName(name);
  s->SetParent(parent);
  return s;
}

TWOps TWSplitter::PublishedOps() const {
  return Ops({TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE,
              TWOp::Masht});
}

void TWSplitter::Masht(TMashtMode) {
  SetBounds(MashtInt(FZLeft, Kw()), MashtInt(FZTop, Kh()), Width(), Height());
  const double f = Vertical(Align()) ? Kw() : Horizontal(Align()) ? Kh() : 1.0;
  FLeftMinSize = MashtInt(FLeftMinSize, f);
  FRightMinSize = MashtInt(FRightMinSize, f);
}

// N is the size of the control the drag resizes; the other side is the
// parent's whole extent less N.
bool TWSplitter::CanResize(int& newSize) {
  if (!TSplitter::CanResize(newSize)) return false;
  if (!Parent() || !(Vertical(Align()) || Horizontal(Align()))) return true;
  const int p = Vertical(Align()) ? Parent()->Width() : Parent()->Height();
  const bool nearSide = Align() == alLeft || Align() == alTop;  // N is the left (upper) side
  bool ok = true;
  if (FLeftMinSize > 0) {
    const int left = nearSide ? newSize : p - newSize;
    if (left < FLeftMinSize) {
      newSize = nearSide ? FLeftMinSize : p - FLeftMinSize;
      ok = false;
    }
  }
  if (FRightMinSize > 0) {
    const int right = nearSide ? p - newSize : newSize;
    if (right < FRightMinSize) {
      newSize = nearSide ? p - FRightMinSize : FRightMinSize;
      ok = false;
    }
  }
  return ok;
}

void TWSplitter::FindPanels() {
  if (FLPanel || FRPanel || !Parent()) return;
  TWinControl* p = Parent();
  const bool byName = !FLeftPanelName.empty() || !FRightPanelName.empty();
  const bool vertical = Vertical(Align());
  if (!byName && !vertical && !Horizontal(Align())) return;
  for (int i = 0; i < p->ControlCount(); ++i) {
    auto* panel = dynamic_cast<TWPanel*>(p->Controls(i));
    if (!panel) continue;
    if (byName) {
      if (panel->Name() == FLeftPanelName) FLPanel = panel;
      else if (panel->Name() == FRightPanelName) FRPanel = panel;
      continue;
    }
    const int end = vertical ? panel->Left() + panel->Width() : panel->Top() + panel->Height();
    const int at = vertical ? Left() : Top();
    const int start = vertical ? panel->Left() : panel->Top();
    if (end == at) {
      FLPanel = panel;
      FLeftPanelName = panel->Name();
    } else if (start > at) {
      FRPanel = panel;
      FRightPanelName = panel->Name();
    }
  }
  if (!byName && vertical)
    LogToFile("SPanels.txt", "FLeftPanelName=[" + FLeftPanelName + "], FRightPanelName=[" + FRightPanelName + "]", 0);
}

void TWSplitter::MouseMove(TShiftState shift, int x, int y) {
  TSplitter::MouseMove(shift, x, y);
  if (FHideSide == shsNone) return;
  FindPanels();
  TWPanel *l = FLPanel.get(), *r = FRPanel.get();
  if (!l || !r) return;
  const bool left = FHideSide == shsLeft;
  if (Vertical(Align())) {
    (left ? l : r)->ShowHideTabAtY(y, left);
    (left ? r : l)->ShowRestoreTabAtY(y, left, left ? l : r);
  } else if (Horizontal(Align())) {
    (left ? l : r)->ShowHideTabAtX(x, left);
    (left ? r : l)->ShowRestoreTabAtX(x, left, left ? l : r);
  }
}
