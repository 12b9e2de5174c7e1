// The splitter's property table, its minimum sizes, hide side, panel finding
// and scaling.
#include "toolkit/core/wsplitter.h"

#include "foundation/logfile.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wpanel.h"

namespace {

// The index of a name is the value kept in the stream, so byte 2 in entry 18 means rsUpdate.
// Reordering the names would change what existing streams mean.
constexpr std::string_view kResizeNames[] = {"rsNone", "rsLine", "rsUpdate", "rsPattern"};
constexpr std::string_view kHideNames[] = {"shsNone", "shsLeft", "shsRight"};

using namespace ctlrows;
using T = TWSplitter;

// The first argument of a row is its number in the design streams and must stay with its property:
// 23, 200, 0, 0, 0 sets FLeftMinSize to 200. The numbers belong to this class alone; Align is 11
// here but 13 for the scroll bar.
const TPropDesc<T> kRows[] = {
    Tag<T>(2, true),
    AlignWithMargins<T>(3, true),
    Left<T>(4, true),
    Top<T>(5, true),
    Cursor<T>(8, true),
    Hint<T>(9, true),
    Align<T>(11, true),
    BoolField<T, &T::AutoSnap>(12, "AutoSnap", true),
    Bool<T>(13, "Beveled", true, [](const T& s) -> std::int32_t { return s.Beveled; },
            [](T& s, std::int32_t v) {
              // Beveled is assigned as a plain field, so the repaint has to be asked for
              // separately.
              s.Beveled = v != 0;
              s.Invalidate();
            }),
    Color<T>(14, true),
    IntField<T, &T::MinSize>(16, "MinSize", true),
    ParentColor<T>(17, true),
    Enum<T>(18, "ResizeStyle", true, "TResizeStyle", kResizeNames,
            [](const T& s) -> std::int32_t { return s.ResizeStyle; },
            [](T& s, std::int32_t v) { s.ResizeStyle = static_cast<TResizeStyle>(v); }),
    Visible<T>(19, true),
    IncludeIn<T>(21, true),
    Techno<T>(22, true),
    IntField<T, &T::FLeftMinSize>(23, "LeftMinSize", true),
    IntField<T, &T::FRightMinSize>(24, "RightMinSize", true),
    Enum<T>(25, "HideSide", true, "TSplitHideSide", kHideNames,
            [](const T& s) -> std::int32_t { return s.FHideSide; },
            [](T& s, std::int32_t v) { s.FHideSide = static_cast<TSplitHideSide>(v); }),
    StrField<T, &T::FLeftPanelName>(26, "LeftPanelName", true),
    StrField<T, &T::FRightPanelName>(27, "RightPanelName", true),
};

// An alignment such as alNone or alClient is neither vertical nor horizontal, so callers must
// handle a splitter without an axis.
bool Vertical(TAlign a) { return a == alLeft || a == alRight; }
bool Horizontal(TAlign a) { return a == alTop || a == alBottom; }

}  // namespace

std::span<const TPropDesc<TWSplitter>> TWSplitter::Table() { return kRows; }

TWSplitter::TWSplitter(TComponent* owner) : TWControl(owner) {
  // These defaults hold until a stream brings entry 12 or 18.
  AutoSnap = false;
  ResizeStyle = rsUpdate;
}

TWOps TWSplitter::PublishedOps() const {
  return Ops({TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE,
              TWOp::Masht});
}

void TWSplitter::Masht(TMashtMode) {
  SetBounds(MashtInt(FZLeft, Kw()), MashtInt(FZTop, Kh()), Width(), Height());
  // Without an axis the factor is 1.0 and the minimum sizes stay as they are.
  const double f = Vertical(Align()) ? Kw() : Horizontal(Align()) ? Kh() : 1.0;
  // The result replaces the value it came from, so passes build on each other: 200 at 2/3 gives
  // 133, and a following pass at 5/6 gives 110, not 166.
  FLeftMinSize = MashtInt(FLeftMinSize, f);
  FRightMinSize = MashtInt(FRightMinSize, f);
}

// N is the size of the control the drag resizes; the other side is the
// parent's whole extent less N.
bool TWSplitter::CanResize(int& newSize) {
  // A refusal by the library's splitter is final; the minimum sizes are checked only after it
  // agrees.
  if (!TSplitter::CanResize(newSize)) return false;
  if (!Parent() || !(Vertical(Align()) || Horizontal(Align()))) return true;
  const int p = Vertical(Align()) ? Parent()->Width() : Parent()->Height();
  const bool nearSide = Align() == alLeft || Align() == alTop;  // N is the left (upper) side
  bool ok = true;
  // For alRight in a parent 1000 wide, newSize 850 leaves 150 on the left; with a left minimum of
  // 200, newSize becomes 800 and the move is refused.
  if (FLeftMinSize > 0) {
    const int left = nearSide ? newSize : p - newSize;
    if (left < FLeftMinSize) {
      newSize = nearSide ? FLeftMinSize : p - FLeftMinSize;
      ok = false;
    }
  }
  // This works on newSize as the left check left it, so when both minimums cannot fit, the right
  // one wins.
  if (FRightMinSize > 0) {
    const int right = nearSide ? p - newSize : newSize;
    if (right < FRightMinSize) {
      newSize = nearSide ? p - FRightMinSize : FRightMinSize;
      ok = false;
    }
  }
  // False refuses the move even though newSize now holds the nearest allowed size; a refused drag
  // leaves the pane at its old size.
  return ok;
}

void TWSplitter::FindPanels() {
  // One known panel is enough to end the search, so a lone match is kept and the other side stays
  // empty.
  if (FLPanel || FRPanel || !Parent()) return;
  TWinControl* p = Parent();
  // A single given name switches the whole search to names, and positions then play no part.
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
    // The left panel must end exactly at the splitter, while the right one need only start beyond
    // it. With several candidates the last in control order wins: for a splitter at 200, a later
    // panel at 650 replaces the one directly beside it.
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
  // The tab that folds goes on the panel of the hide side. The tab that restores goes on the
  // opposite panel, which remains visible, and is given the folded panel to bring back.
  const bool left = FHideSide == shsLeft;
  if (Vertical(Align())) {
    (left ? l : r)->ShowHideTabAtY(y, left);
    (left ? r : l)->ShowRestoreTabAtY(y, left, left ? l : r);
  } else if (Horizontal(Align())) {
    (left ? l : r)->ShowHideTabAtX(x, left);
    (left ? r : l)->ShowRestoreTabAtX(x, left, left ? l : r);
  }
}
