// The control protocol: the operations by which a window creates, loads,
// snapshots, compares, writes back, applies settings to, scales and registers
// its controls.
//
// A class publishes a subset of the operations, and inherits its ancestors'.
// The window calls an operation only on objects that publish it and passes the
// others over without error:
//
//   for (IWProtocol* c : controls)
//     if (c->Publishes(TWOp::Masht)) c->Masht(mshLoad);
//
// A class ORs its own operations onto its base's answer:
//
//   TWOps PublishedOps() const override { return Base::PublishedOps() | Ops(TWOp::Masht, TWOp::ForAnchors); }
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "toolkit/core/masht.h"
#include "toolkit/core/propstream.h"
#include "toolkit/core/settsout.h"

struct QYFRE;
struct TQYAVCL;
class TWStatusPanel;
class TWPanel;
class TControl;
class TFont;

// The kinds of control the window treats by kind (posts, closes, finders).
enum class TWKind : std::uint8_t { Other, Grid, CheckListBox, StatusBar, DateButton, MonthCalendar, Panel };

// The operations of the control protocol that a control class may take part in.
enum class TWOp : std::uint8_t {
  ForAnchors, FixSettingsIn, FixSettings, NewSettingsIn, NewSettings, TransSettsLoop, TransSettsIn,
  TransSetts, ForwSettsIn, ForwSetts, ForwSettsEnd, RegClassQYFRE, RegenSelfC, UseCanvas, EnabledA,
  MoveInGroup, FontInGroup, ComzInGroup, DisableSelfContextSys, Masht, MashtRG, SetEppPointer,
  SetEppPropers, SetEppHENUM, RegenOfForm, PopAnchors, FillItems, SetHandleDB, SetMemoSource, SaveValue,
  NewFrame, ReOpenEx, DoFixSetts, UpdateMemoValues, AnchorsNewSettings, BevelEdgesNewSettings,
  BorderShapeNewSettings, EdgeBordersNewSettings, EvnMaskedNewSettings,
};

// What a picture button reports to its tool panel's scaling: its edges before
// or after it scaled.
enum TMashtRGMode : std::uint8_t { mshrgBefor, mshrgAfter };

using TWOps = std::uint64_t;  // A set of TWOp bits.
constexpr TWOps Ops(std::initializer_list<TWOp> ops) {
  TWOps m = 0;
  for (TWOp o : ops) m |= TWOps{1} << static_cast<unsigned>(o);
  return m;
}

// The protocol as the window drives it. Every operation does nothing in the
// base; what an object publishes decides whether the window calls it.
class IWProtocol {
 public:
  virtual ~IWProtocol() = default;

  virtual TWOps PublishedOps() const { return 0; }
  bool Publishes(TWOp op) const { return (PublishedOps() >> static_cast<unsigned>(op)) & 1; }

  virtual void ForAnchors() {}
  // The snapshot entries and the end byte, into the open writer.
  virtual void FixSettingsIn(TPropStream& w) { (void)w; }
  // The object's own snapshot.
  virtual void FixSettings() {}
  // The snapshot the object's values are compared with at the close, null
  // while it has none; every is set for a control a settings text made, whose
  // snapshot (the one it was made with) holds every row (TPropStream::BegFix).
  virtual std::vector<std::uint8_t>* DesignSnapshot(bool& every) { return (void)every, nullptr; }
  virtual bool NewSettingsIn(TPropStream& r) { (void)r; return false; }
  virtual bool NewSettings() { return false; }
  virtual void TransSettsLoop(TPropStream& r, TSettsOut& out) { (void)r, (void)out; }
  // The object's block of changed values; nothing when none changed.
  virtual void TransSetts() {}
  virtual void ForwSettsIn(const TQYAVCL* values) { (void)values; }
  virtual void ForwSettsEnd() {}
  virtual void RegClass(QYFRE* m, bool flag) { (void)m, (void)flag; }
  virtual void Masht(TMashtMode mode) { (void)mode; }
  // A control a settings text made takes the bounds it has now as those of
  // the window's factors (before a scaling: what the user gave it since the
  // last one); nothing for any other.
  virtual void TakeMadeBounds() {}
  virtual void EnabledA(bool on) { (void)on; }
  virtual void SaveValue() {}

  // ---- what the window asks of its controls by kind; nothing in the base
  virtual TWKind WKind() const { return TWKind::Other; }
  // The place a control takes in a column of controls (NextRowTop, Geometr):
  // the plain control's top and height unless the class keeps its own.
  virtual int RowTop() const;
  virtual int RowHeight() const;
  // Bound controls reload their shown values from their data.
  virtual void RegenSelf() {}
  // Grids: refresh when showing the server cursor, close the data handle, end
  // an edit in progress in a cell.
  virtual void RegenCursor(std::int32_t cursor, bool flag) { (void)cursor, (void)flag; }
  virtual void CloseSourceNyr() {}
  virtual void CloseCellEditor() {}
  // Status bars: the panel of that name (exact case), null when none.
  virtual TWStatusPanel* StatPanel(std::string_view name) { (void)name; return nullptr; }

  // ---- containers and tool panels
  // Containers and the grid: disable (yD) every child but x, or give them
  // back what they had.
  virtual void DisableSelfContextSys(bool yD, TControl* x) { (void)yD, (void)x; }
  // Picture buttons: their right and bottom edge (MashtRG published).
  virtual void MashtRG(TMashtRGMode mode, int& right, int& bottom) { (void)mode, (void)right, (void)bottom; }
  // Action labels and picture buttons: the tool panel their click shows.
  virtual void SetToolPanel(TWPanel* panel) { (void)panel; }
  // Grids: the panel becomes the head tool panel of the first column of that
  // name (case folded); nothing without one.
  virtual void ColumnPanel(TWPanel* panel, std::string_view column) { (void)panel, (void)column; }
  // Grids: run a key-command code as if its key had been pressed in the grid.
  virtual void DoKeyCommand(std::uint32_t code) { (void)code; }
  // The Enabled a container saves and sets when it disables its context: the
  // library control's, unless the class keeps its own (the picture button).
  virtual bool EnabledW() const;
  virtual void SetEnabledW(bool v);

  // ---- group editing of the layout editor (toolkit/core/wgructrl.h), for
  // objects that publish MoveInGroup, FontInGroup or ComzInGroup
  // Moves by x - x0 and y - y0: the plain control's Left and Top unless the
  // class moves itself.
  virtual void MoveInGroup(int x, int y, int x0, int y0);
  // The font a group font change reaches: mode 0 the control's own, 1 its
  // caption label's; stage 0 only asks, 1 comes before the change, 2 after
  // it. The plain control gives its own font and has no caption label.
  virtual TFont* GroupFont(std::uint8_t mode, std::uint8_t stage);
  // Puts the caption label gap pixels left of the control, centred on it
  // when asked.
  virtual void ComzInGroup(int gap, bool centre) { (void)gap, (void)centre; }
  // The control whose box the editor's marks surround (grids: their frame,
  // which is never selected itself); null: the control itself.
  virtual TControl* GroupBox() { return nullptr; }
};
