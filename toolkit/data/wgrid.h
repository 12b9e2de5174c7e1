// The data grid of the window toolkit (TWGrid): it shows the records of a data
// handle through a record frame of exactly its visible rows, one record per
// row under one head row, one column per visible TColumn.
//
// The grid copies no rows: the data handle keeps the frame, the grid keeps the
// current row inside it (FCurr), the frame's fill (FQfp) and its last shift
// (FQmv), and reads every cell straight from the frame. A frame start does not
// fetch: the next painting refills once, so a burst of rebuilds costs one fill.
//
//   TWGrid* g = TWGrid::CreateX("GrdGoods", form, form, "Товары"_w, "");
//   g->FSrcO = form->SelectNyr(conn, text, dat, 0);
//   g->SetSource(&dat);  g->SetSelect(text);
//   ... g->RegenSelfEx();                    // after the data changed
//
// Units: wgrid.cpp (source, frame, refresh), wgridlay.cpp (rows, companions,
// resize), wgridcol.cpp (columns, slots, column menu), wgridpaint.cpp (cells),
// wgridtip.cpp (tips and hints under the mouse).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/wire/protocol.h"
#include "foundation/shortstr.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/hintwin.h"
#include "platform/vcl/menus.h"
#include "toolkit/core/standcur.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wscrollbar.h"
#include "toolkit/data/weditgrid.h"

struct BDSK;
struct FISA;
struct FIPRA;
struct HENUM;
struct FRUHA;
class TWGrid;

// Grid events (the code handed to the window's hook).
inline constexpr std::int32_t kEvRecordChanged = 1000000, kEvCellClick = 1000001, kEvHeadClick = 1000002,
                              kEvSearchHit = 1000003, kEvKeyPress = 1000004, kEvMsg1534 = 1000006,
                              kEvMouseCell = 1000007, kEvFrameRead = 1000008, kEvCounters = 1000013,
                              kEvThumbUp = 1000014, kEvThumbDown = 1000015, kEvFilterDropped = 1000016,
                              kEvRecordMoved = 1000023, kEvLikeSet = 1000024, kEvLikeDropped = 1000025;
// Messages a grid takes besides the window's: an editor asks to close (1031),
// a double-click (1033), an editor committed (1036), a key code forwarded by a
// linked edit (1059), the warning of a frame its paint could not load, wParam
// the code (1061), the window's 1534.
inline constexpr std::uint32_t WM_WGRIDENDED = 1031, WM_WGRIDDBL = 1033, WM_WGRIDSAVED = 1036,
                               WM_WGRIDKEY = 1059, WM_WGRIDFRAME = 1061, WM_WGRID1534 = 1534;
// Messages to a grid: the fonts (1037) or colours (1038) changed; wParam the kind, lParam the slot.
inline constexpr std::uint32_t WM_WGRIDFONT = 1037, WM_WGRIDCOLOR = 1038;

// A control that follows the grid's current record and the place of its field
// in the record. The grid reports "no record" with a null address; a control
// must then drop the address it kept, since the frame may be gone.
class IEppLink {
 public:
  virtual ~IEppLink() = default;
  virtual void SetEppPointer(void* rec) = 0;
  virtual void SetEppPropers(std::string_view field, std::int32_t offset, std::uint8_t type, std::int32_t len) {
    (void)field, (void)offset, (void)type, (void)len;
  }
  virtual void SetEppHENUM(std::int32_t len, const HENUM* e) { (void)len, (void)e; }
};

// The link of a control bound to one field (Derived: its address Ffld, its
// place FEppOfs and RegenSelf). With a record the address follows it and the
// value is shown; with none the address goes, since the frame may be gone, and
// the control shows ShowNoRecord's look, which may write nowhere.
template <class Derived>
class TEppField : public IEppLink {
 public:
  void SetEppPointer(void* record) override {
    auto& c = static_cast<Derived&>(*this);
    c.Ffld = record ? static_cast<std::uint8_t*>(record) + c.FEppOfs : nullptr;
    if (c.Ffld) c.RegenSelf();
    else ShowNoRecord();
  }

 protected:
  // By default the last value stays on view.
  virtual void ShowNoRecord() {}
};

// The record commands a grid runs itself when its EvnMasked allows them.
enum TEventGrid : std::uint8_t { evgUPDATE, evgINSERT, evgDELETE, evgCOPYAP, evgCRCLOS, evgMOVERC };
using TBEventGrid = std::uint8_t;  // A set of TEventGrid bits: bit e for member e.
// Which column heads sort: none, the marked ones, all but the refused ones, all.
enum TGridColsSort : std::uint8_t { grsNIL, grsLST, grsALL, grsFUL };

// The record commands of the grid's keys: the record editor (wrecedit.h)
// unless a test installs its own; null gives the record editor back.
enum class TGridRecordCmd : std::uint8_t { Edit, Copy, Append, Delete };
// Runs a record command (edit, append, delete) for a grid.
using TGridRecordSeam = void (*)(TWGrid& grid, TGridRecordCmd cmd);
void SetGridRecordSeam(TGridRecordSeam seam);
// The clock of the grid's waits (the click guard, the like filter's quiet
// time), in the performance counter's ticks; null gives QPCNow back.
void SetGridClock(std::int64_t (*now)());
std::int64_t GridNow();

// The drag of the layout-editing mode: moving, or sizing the width and/or the height.
enum TWMSMode : std::uint8_t { wmsNone = 0, wmsMov = 1, wmsSzX = 2, wmsSzY = 4 };
// A layout drag under way: its kind and the rectangle it started from.
struct TWMS {
  TWMSMode mode = wmsNone;
  int x = 0, y = 0, width = 0, height = 0;
};

// One master field of a detail grid: where it lies in the master's records.
struct TLinkEntry {
  std::string name;
  std::int32_t offset = 0;  // zero-based
  std::uint8_t type = 0;    // FINBAT
  std::int32_t len = 0;
};

// Horizontal alignment of a column's cells.
enum TAlignH : std::uint8_t { clhLeft, clhRight, clhCenter };
// Vertical alignment of a column's cells.
enum TAlignV : std::uint8_t { clvTop, clvBottom, clvCenter };
enum TColSort : std::uint8_t { cosNIL, cosASC, cosDESC };  // The sort order a column shows.
// Whether a column may be sorted by a click on its head.
enum TColumnSort : std::uint8_t { csmNIL, csmYES, csmDIS };

// The cell gaps (ZazorH, ZazorV) as the design gave them, taken at the first
// scaling: each scaling starts from them, so that changes of the screen back
// and forth do not wear the gaps down (2 became 1 and stayed 1).
struct TGaps {
  std::int32_t h = -1, v = -1;
};

// One column of a grid: bound by name to a field of the source's structure.
class TColumn {
 public:
  // The lines of the head: the caption (the field's name when it is empty)
  // split at each "~".
  std::vector<std::string> HeadLines() const;
  // The head's first pixels the sort mark takes, 0 while the column shows
  // none: the arrow stands 8 pixels in, 3 wide to either side, and a text
  // keeps 2 pixels from it. A centred head line must start after them.
  int SortMarkRoom() const { return FSort == cosASC || FSort == cosDESC ? 14 : 0; }
  explicit TColumn(TWGrid* grid);
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  void SetName(std::string_view name);
  // A width given by a design, the settings or the user: shown and stored.
  void SWidth(std::int32_t n);
  // A width the grid fitted to the texts: shown, never stored (the stored
  // one stays), so a later session fits its own texts again.
  void FitWidth(std::int32_t n);
  void SetAlignH(TAlignH a);
  TAlignH GetAlignHor() const;
  void SetLikeHighlightTags(std::string_view text);
  // Binds the field (nothing when bound to it already) and tells the linked
  // controls its new place.
  void SetField(const FIPRA* f);
  void AddLinked(IEppLink* c);
  void SetHndEnum(const HENUM* e);
  // The column's properties as a nested object of its grid's settings ("TCOLUMN").
  static std::span<const TPropDesc<TColumn>> Table();
  static void RegClassQYFRE(QYFRE* m, bool flag);
  void TransSetts(TPropStream& s, TSettsOut& out, std::string_view name);

  TWGrid* FPar;
  std::string FName, FNameO, FCaption, FHint;
  bool FVisible = false, FDisable = false;
  std::int32_t FOrder = 0, FWidth = 0, FZWidth = -1, Flda = 0, Fldc = 0;
  std::int32_t FSetWidth = 0;  // the last width SWidth took: what the settings hold
  // The width the last scaling gave (-1: none yet, the design width stands),
  // and whether the width the column scales from is one the user gave: that
  // width with its grid line (FUserSpan), at the factor of the columns'
  // scaling it was given at.
  std::int32_t FScaledWidth = -1;
  bool FUserWidth = false;
  TScaledNum FUserSpan;
  // The width was fitted to the texts (AutoWidth), not given (SWidth): such a
  // column is fitted again, at the new fonts, when the screen changes.
  bool FFitted = false;
  bool FEditor = false, FHideForUser = false;
  TBFont FSimpFont{2}, FCurrFont{3};
  bool FSelfFont = false;
  std::int32_t FZazorH = 0, FZazorV = 0;
  TGaps FDesignGaps;
  TAlignH FAlignH = clhLeft;
  TAlignV FAlignV = clvTop;
  bool FNoDefAlignH = false, FVariableWidth = false, FZVariableWidth = false;
  const FIPRA* FFipa = nullptr;
  const HENUM* FHEnum = nullptr;
  bool FHideManual = false;
  std::int32_t FdWid = 0;
  std::vector<IEppLink*> FXEpp;
  TColSort FSort = cosNIL;
  TColumnSort FSortMode = csmNIL;
  bool FLiked = false;
  std::string FHiLike, FHiLikeO, FHiLikeC;
  TBitmap Fbmp;
  bool FFromSrc = false;
  TStandCursor FCursor = crsDefault;
  TWinControl* FHeadPanel = nullptr;  // tool panel under the head

 private:
  void SendPlace(IEppLink* c) const;
};

// A column slot: the column shown at one place and the fonts it is drawn with.
struct ECLT {
  TColumn* cld = nullptr;
  EFNT fbg, fsl;
  std::int32_t qrw = 1;
  std::int32_t wih = 0;
};

// The frame drawn round the grid and its scroll bars ("TGRIDBEVEL").
class TGridBevel : public TWControl<TGridBevel, TBevel> {
 public:
  static constexpr std::string_view kClassName = "TGridBevel";
  explicit TGridBevel(TComponent* owner) : TWControl(owner) {}
  static std::span<const TPropDesc<TGridBevel>> Table();
  TWOps PublishedOps() const override;
};

class TWEdit;
class TWText;
class TTimer;
class TWCEdit;
// Frees an in-cell editor (toolkit/data/wcedit.h).
struct TCellEdFree {
  void operator()(TWCEdit* e) const;
};

// The toolkit's data grid: columns bound to the fields of a data handle, painted from its frame.
class TWGrid : public TWControl<TWGrid, TDrawGrid>, public IEppGrid, public IEppLink {
 public:
  static constexpr std::string_view kClassName = "TWGrid";
  // Sees a key before the grid does and may change or drop it.
  using TKeybHook = std::function<void(TWGrid&, std::int32_t& code)>;
  // Gives the text of a cell in place of the field's own.
  using TTextCell = std::function<void(TWGrid&, const void* rec, const FIPRA* f, std::string& text)>;
  // Sets the colours of a cell before it is painted.
  using TColorCell = std::function<void(TCanvas&, const void* rec, const FIPRA* f, bool curRow, bool curCol)>;
  // Paints a cell in place of the grid.
  using TPaintCell = std::function<void(TCanvas&, TRect&, const void* rec, const FIPRA* f, int& x, int& y)>;
  using TRegenHook = std::function<void(TWGrid&)>;  // Called after the grid was refreshed.
  // Called before a typed search in the visible rows.
  using TBefSearchInVisi = std::function<void(TWGrid&, const ShortStr& text)>;
  // The hint of a cell: (grid, field name, record, converted record, hint).
  using THintCell = std::function<void(TWGrid&, std::string_view field, const void* rec, const void* krec,
                                       std::string& hint)>;
  // The application tip of a cell: (grid, field name, rectangle in screen
  // coordinates, text, data); an empty text hides the tip.
  using TAHintCell =
      std::function<void(TWGrid&, std::string_view field, TRect& r, std::string& text, void*& data)>;

  explicit TWGrid(TComponent* owner);
  ~TWGrid() override;
  // Creates a named grid with its caption label under parent.
  static TWGrid* CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                         std::string_view hint);
  static std::span<const TPropDesc<TWGrid>> Table();
  TWKind WKind() const override { return TWKind::Grid; }

  // ---- settings (wgridprops.cpp)
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void ForAnchors() override;
  // The columns take their shown widths first: widths dragged by the user are settings.
  void FixSettingsIn(TPropStream& w) override;
  bool NewSettingsIn(TPropStream& r) override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  void ForwSettsIn(const TQYAVCL* values) override;
  void ForwSettsEnd() override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  void EnabledA(bool on) override { SetEnabledW(on); }
  void DisableSelfContextSys(bool yD, TControl* x) override;
  void MoveInGroup(int x, int y, int x0, int y0) override {
    SetLeft(Left() + x - x0);
    SetTop(Top() + y - y0);
  }
  // The layout editor marks the grid's frame and never selects the frame itself.
  TControl* GroupBox() override { return Ram(); }
  void DoFixSetts() { SetHint(FSelfHint); }
  void NewFrame() {
    StartFrame(-1);
    Invalidate();
  }
  void ReOpenEx() { ReOpen(); }
  // Scales to the window's factors from the design values; a column width
  // the user gave since the last scaling is taken as design first.
  void Masht(TMashtMode mode) override;
  void TakeColWidth(TColumn& c, int shown) const;
  std::int32_t FZFontSize[3] = {0, 0, 0};  // design sizes of the head, cell and current-row fonts
  double FColK = 1.0;  // the factor of the columns' last scaling
  // BorderStyle as the settings know it; only bsNone and bsSingle act on the grid.
  void SetBorderStyleX(std::uint8_t v);
  std::uint8_t FBorderStyleX = 1;
  mutable std::size_t FColCursor = 0;  // the column a snapshot's next entry 57 is compared with
  static const TNestedOps ColumnOps;
  TColumn* ColumnOfEntry(TPropStream& s);

  // ---- source and SELECT (wgrid.cpp)
  void SetSource(BDSK* handle);
  void SetSelect(std::string_view text);
  void SetShowOrderColumn(std::string_view name);
  void SetSelectParams(std::string_view text);
  void ConstrParams(std::string_view text) { FSelectParams = text; }
  bool OpenSource(bool closeFirst);
  void CloseSourceNyr() override;
  void RebuildFromSource(bool keepColumns);
  void ReadOrderColumn();
  const FISA* GSourceFids() const;
  void* GetcoRecord() const { return FcoRecordAlt ? FcoRecordAlt : FcoRecord; }
  bool GetEmpty() const { return FrameRows() == 0; }
  // The grid may read rows: its source is open and, as a detail, it has a
  // usable record of its master (a cursor's parameters of another record
  // would show rows that belong to it).
  bool Reads() const { return FSrcO && FSource && !FNoMasterRow; }
  // The head of the frame the grid shows: null while it reads nothing, so
  // that nothing is measured or counted from rows it no longer shows.
  const FRUHA* ShownHead() const;
  std::int32_t FrameRows() const { return FSrcO ? FQfp : 0; }
  void InputKey(std::int64_t key) { FInputKey = key; }

  // ---- frame and refresh
  void StartFrame(std::int32_t row);
  // Makes the frame on the source and takes its header.
  void LoadFrame();
  void ReadFrameHead();
  void RegenSelf() override;
  void RegenSelfEx();
  void DisRegEx(bool off);
  void RegenCursor(std::int32_t cursor, bool flag) override;
  void PosOnKey(std::int64_t key);
  void MoveFrame(FRACUC step);
  void MoveToEdge(bool first);
  void GoEdge(bool first);
  void MoveRows(std::int32_t delta, FRACUC step);
  void MoveRowsTimes(std::int32_t delta, FRACUC step, std::int32_t times);
  // A current row above the first shown row or below the last moves the frame
  // by step instead and stays at that edge.
  void MoveFrameAtEdge(FRACUC step);
  void MoveRecord(std::int32_t delta);
  void SetRecNumNoNyr(std::int32_t n);
  void SyncRecNum();
  bool SetFocus() override;
  void WndProc(TMessage& m) override;

  // ---- keys, events and navigation (wgridkey.cpp)
  // The one entry of key commands and events: true when the grid handled the
  // code itself. Codes it does not handle go to the window's hook.
  bool DoKeyCommand(std::int32_t code);
  void DoKeyCommand(std::uint32_t code) override { DoKeyCommand(static_cast<std::int32_t>(code)); }
  void CallOnKeyb(std::int32_t& code);
  void FocusEvent(std::int32_t code);
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& ch) override;
  bool SearchChar(char ch);
  static bool IsSearchChar(char dos, bool fresh);
  void ShowSearch(std::string_view suffix);
  void ClearSearch();
  void ResetSearchPanel();
  bool ClickCell(std::int32_t col, std::int32_t row, std::string& field, bool& head);
  void GridMouseDown(TMouseButton b, int x, int y);
  void GridMouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void DblClick() override;
  bool DoMouseWheelDown(TShiftState shift, int x, int y) override;
  bool DoMouseWheelUp(TShiftState shift, int x, int y) override;
  void DoEnter() override;
  void DoExit() override;
  void VScroll(TScrollCode code, int& position);
  void HScroll(TScrollCode code, int& position);
  // Closes the open in-cell editor (saving unless it was told not to); true
  // when it committed (toolkit/data/wcedit.cpp).
  bool EndEditor();
  // Opens the in-cell editor of the column in slot on the current row.
  void EditOnClick(std::int32_t slot);
  bool Has(TEventGrid e) const { return (FEvnMasked >> e) & 1; }

  // ---- links and counters (wgridlink.cpp)
  void NotifyLinked(std::string_view why);
  void AddEppLink(IEppLink* c) { FLEpp.push_back(c); }
  void DelEppLink(IEppLink* c) { std::erase(FLEpp, c); }
  void RegEppField(IEppLink* c, std::string_view field);
  void RegEppField(TWEdit* edit, std::string_view field) override;
  // A linked control (a detail grid) that goes away leaves the lists.
  void UnlinkControl(IEppLink* c);
  void CtrlEppField(IEppLink* c) { FLEpp.push_back(c); }
  void AddEppField(IEppLink* c, std::string_view field);
  void SetGridSourceFields(std::string_view text);
  void SetGridSource(std::string_view name);
  void SetLinkField(std::string_view field, std::int32_t offset, std::uint8_t type, std::int32_t len);
  void ApplyMasterRecord();
  void SetEppPropers(std::string_view field, std::int32_t offset, std::uint8_t type, std::int32_t len) override {
    SetLinkField(field, offset, type, len);
  }
  void SetEppPointer(void* rec) override;
  void SetDisableEmpty(std::string_view text);
  void EnableByRecords();
  void SetCounterCaption(std::string_view text);
  void SetCounterPanel(std::string_view name);
  void SetCounterEdit(TWEdit* edit) override;
  void SetSearchEdit(TWEdit* edit) override;
  void ShowCounters();
  void FilterStateText(TWText* text);

  // ---- filters and sorting (wgridsort.cpp)
  void SortOnHead(std::int32_t column);
  // The condition comes from the window's own search fields, which build
  // their literals with SqlEscape: the grid merges the text as it is.
  void SetFilter(std::string_view filter);
  void DelFilter();
  void SetLikeFilter(TWEdit* edit) override;
  void DelLikeFilter() override;
  void DoSetLikeFilter();
  void SelectContra(std::string_view filter, std::string& result) const;
  // Whether the filter merges into base; a warning box names it when not.
  bool FilterMerges(std::string_view filter, const std::string& base) const;
  // No column marked and no text highlighted as the like filter's.
  void DropLikeMarks();
  // Closes and reopens the cursor on FSelect; false when it does not open.
  bool ReOpen();

  // ---- layout and geometry (wgridlay.cpp)
  bool LayoutRows();
  void FitWindowToRows(std::int32_t n);
  void ApplyDataProps();
  void MeasureFont(TBFont& f);
  void SetGridStyle();
  void SetGridOptions();
  void DefaultFonts();
  void DefaultGaps();
  void CreateParts();
  void SetBounds(int left, int top, int width, int height) override;
  void Resize() override;
  void SetVisibleW(bool v);
  void SetEnabledW(bool v) override;
  void SetParentW(TWinControl* parent);
  void SetAnchorsW(TAnchors a);
  void Reanchor();
  TLabel* Lab() const { return FLab.get(); }
  TWScrollBar* Scv() const { return FScv.get(); }
  TWScrollBar* Sch() const { return FSch.get(); }
  TGridBevel* Ram() const { return FRam.get(); }

  // ---- columns (wgridcol.cpp)
  TColumn* AddColumn();
  bool HasColumn(std::string_view name) const;
  TColumn* GColumnName(std::string_view name);
  const std::vector<TColumn*>& Columns() const { return FColumns; }
  void RestCols();
  void ColumnsFromSource();
  void DropSourceColumns();
  void SaveColWidths();
  void AutoWidth(std::int32_t slot, const FRUHA* head, bool withHead);
  void AutoWidthAll(bool withHead);
  // Fits the shown columns that have no width yet (none given in code or a
  // design, stored by the user's settings or dragged) to their heads and the
  // frame's texts; the painting runs it, so the frame is read by then. A
  // detail without its master's record fits them once it shows rows again.
  void FitUnsizedColumns();
  // The slot's column loses its width: the next painting fits it to the rows
  // it then shows and its head, as a window opened afresh.
  void Unsize(std::int32_t slot);
  void UpdateHScroll();
  void ColumnMoved(int from, int to) override;
  // The panel becomes the head tool panel of the first column of that name.
  void ColumnPanel(TWPanel* panel, std::string_view name) override;
  std::int32_t Clq() const { return static_cast<std::int32_t>(Fcol.size()); }
  const ECLT& Slot(std::int32_t i) const { return Fcol[static_cast<std::size_t>(i)]; }
  TPopupMenu* Menu() const { return FMenu; }
  // What the column menu does, by the column under the last mouse-down.
  void MenuPopup();
  void HideColumnAt(std::int32_t slot);
  void ShowHiddenColumn(std::string_view name, std::int32_t slot);

  // ---- painting (wgridpaint.cpp)
  void DrawCell(int c, int r, const TRect& rect, TGridDrawState state) override;
  std::string CellText(const void* rec, TColumn& col, std::string text, const FIPRA* f);
  std::string MarkLikeText(std::string_view text) const;
  std::string MarkSearchText(std::string_view text) const;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseLeave() override { HideTips(); }
  // The mouse pointer over a column's cells: its own, or the text beam over an editor.
  void SetMouseCursor(const TColumn& col);

  // ---- tips and hints (wgridtip.cpp)
  // The text of a cell as painted, without markup (1251), and its painted
  // width; rect gets the cell's rectangle and indent how far the window's
  // paint hook moves the text right (an image drawn before it). The canvas
  // keeps the cell's font.
  int CellHintText(std::int32_t slot, std::int32_t row, std::string& text, const void* rec, TRect& rect,
                   int& indent);
  // How far the paint hook moves the text of the column's cell showing rec
  // right: the hook runs on a canvas that draws nothing, in a cell of the
  // given size, with the canvas's font.
  int HookIndent(const TColumn& col, const void* rec, const TCanvas& cv, int width, int height);
  // True when the text of the slot's cell at the frame row (row 0: a line of
  // its head) is wider than the column shows it.
  bool TextCut(std::int32_t slot, std::int32_t row);
  // The captions of the shown columns that cut a head line or a frame row's text.
  std::vector<std::string> CutColumns();
  void ShowCellTip();
  void RefreshCellTip();
  void ShowAppTip();
  void UpdateHint();
  void HeadHint(std::int32_t slot);
  // The grid's hint: switched off while it shows, so that the next hover shows the new text.
  void SetHintX(std::string_view text);
  void ClearHint() { SetShowHint(false); }
  void HideTips();
  THintWindow* TipWindow() const { return FHiw.get(); }
  // Messages 1037 and 1038: kind 1 head, 2 cells, 3 current row; slot 0 all columns.
  void FontColorChanged(std::uint32_t msg, std::int32_t kind, std::int32_t slot);

  // ---- state (names as the grid's protocol knows them)
  BDSK* FSource = nullptr;
  bool FSrcO = false;
  DSOPEL Fdol = 0;
  std::int32_t FHdb = 0;
  std::string FSelect, FSelectParams, FInputStr, FShowOrderColumn;
  std::int64_t FInputKey = 0;
  std::int32_t FInputOrd = 0, FRecNumNoNyr = 0;
  TColumn* FOrdColumn = nullptr;
  TColumn* FLikeColumn = nullptr;
  ShortStr FLikeText;
  std::int32_t FCurr = 1, FCurrCol = 0, FQfp = 0, FQmv = 0, FRowsPerRec = 1, FNextRowNum = 0, FRowRec = 0;
  void* FcoRecord = nullptr;
  void* FcoRecordAlt = nullptr;
  void* FkrRecord = nullptr;
  bool FDisRegEx = false;
  std::int32_t FDqnRegEx = 0;
  bool FAsProtocol = false, FAsProtocolTop = false;
  bool FEventRG = false;
  TRegenHook FOnRegenCursor;
  TKeybHook FOnKeyb;
  ShortStr Fserif;           // the search text of the incremental search
  bool FNoClearSearch = false;
  // Keys and events.
  TBEventGrid FEvnMasked = 0;
  bool FUserKeysFF = true, FDisableSearchSymbol = false, FYKeyPress = false, FOnMCH = false;
  bool FLeftHeld = false;  // the left button is down over the grid (the current record follows a drag)
  TWMS FMov;               // the layout editor's drag of the grid
  std::int32_t FScrMul = 1, FScvPos = 50;
  TGuarded<TWEdit> Fseser;
  std::string FSearchPanel, FMcf;
  TBefSearchInVisi FBefSearchInVisi;
  char FKeyPressChar = 0;
  void* FSelectedRec = nullptr;
  bool* FSelectedFlg = nullptr;
  TPoint FMClick{};
  TRect FMClickRect{};
  // Links and counters.
  std::string FGridSource, FGridSourceFields, FSetFilterEpp, FDisableEmpty;
  TGuarded<TWGrid> FGridObj;
  std::vector<TLinkEntry> FCEpp;
  void* FEppRec = nullptr;
  bool FNoMasterRow = false;  // the master last gave no record, or one whose fields make no parameters
  bool FFrameDue = false;     // a frame start waits for a master's record
  std::vector<TGuarded<TControl>> FLDis;
  std::string FCounterPanel, FCounterCaption, FCaptionBeforCounter, FCounterBefor, FCounterAfter;
  TGuarded<TWEdit> FCounterEpp;
  // Filters and sorting.
  std::string FFSel, FFSelLike, FShowLikeColumn;
  bool FActLike = false;
  TGuarded<TWEdit> FLikeSource;
  TTimer* FLikeTimer = nullptr;
  std::int64_t FLikeLst = 0;
  TGuarded<TWText> FFilterStateText;
  TGridColsSort FColumnsSortMode = grsNIL;
  std::string FUserOrder;  // the order of the last head click, kept through filter steps
  bool Fedf = false;         // an in-cell editor is open
  // In-cell editors (wcedit.h): the open one, the column asked for (a hook of
  // 1000009 that clears it cancels), the hooks' refusal of a commit and their
  // wish to roll the UPDATE back; the handler that makes the editor of a
  // column without its own, and the one that takes committed texts instead
  // of the database.
  std::unique_ptr<TWCEdit, TCellEdFree> FCellEd;
  TColumn* FEditorColumn = nullptr;
  bool FNoCloseEditor = false, FRollTransEditor = false;
  std::function<TWCEdit*(TWGrid&, TColumn*, void* rec)> OnMouseEditor;
  std::function<void(TWGrid&, const std::string& text)> OnSaveEditor;
  bool FColumnsFromSrc = false;
  std::int32_t FRowsInHead = 1;
  // Layout.
  std::int32_t FZftlS = 0, FZfbgS = 0, FZfslS = 0, FZazorH = 2, FZazorV = 0, FRHeight = 0, FRowsPerWindow = 0;
  TGaps FDesignGaps;
  bool FDataPropsDef = false;
  bool FUnsized = false;  // a slot's column has no width yet
  std::int32_t FWidthResize = 0, Fforw = 0;
  bool FAkBottom = false, FAkRight = false;
  std::int32_t FDHeight = 0, FDWidth = 0;
  std::string FSelfHint;
  bool FSchVisible = false;
  std::int32_t Fclw = 1;
  TBFont FftlS{1}, FfbgS{2}, FfslS{3};
  TColor FTopBgrColorCursNac = 0, FBotBgrColorCursNac = 0;
  // Painting.
  TColumn* FOutTextColumn = nullptr;
  TTextCell FTextCell;
  TColorCell FColorCell;
  TPaintCell FPaintCell;
  std::int32_t FMcl = -1;  // column of the last mouse-down, -1 none
  std::int32_t FMrw = -1;  // row of the last mouse-down
  std::int32_t FCurrMR = -1, FCurrColMR = -1;  // record row and column under the mouse
  std::int32_t FQCurrMR = 0;                   // repeated hover events on the same cell or head
  std::int32_t FHeadMR = -2;                   // the head column last hinted (-1 outside, -2 none)
  void* FmrRecord = nullptr;                   // the record under the mouse, read afresh at each use
  void* FmkRecord = nullptr;
  THintCell FHintCell;
  TAHintCell FAHintCell;
  TGuarded<THintWindow> FApplHint;  // the window's application tip window

 // The current row kept inside the frame after a fill, and the record it shows.
  void Clamp();

 private:
  // A text the grid's own filter steps turn to, with the user's sort put in.
  void UseSelect(const std::string& text);
  // The parameters again after a reopen (a warning under caption when they
  // do not apply), a refresh and the record change.
  void AfterReopen(std::string_view caption);
  // False when the frame could not be loaded.
  bool Refill();
  void RefillFollowing(const std::string& head);
  // The warning of a frame that could not move or load, with its code.
  void WarnFrame(std::int32_t code);
  // Warns when the frame did not load: its rows, fewer or none, are not all
  // the source holds there.
  void FrameLoaded(bool ok);
  // Records a frame holds at the grid's present height.
  std::int32_t FrameCapacity() const;
  // The current record's number in its source; 0 when there is none.
  std::int32_t CurrentRecordNumber() const;
  std::int32_t FrameRowOf(std::int32_t n);
  void Repaint() { Invalidate(); }
  void ProtLine(const std::string& line) const;
  void PlaceParts();
  void ShareWidth();
  void FreeSlots();
  void CreatePopup();
  void FillHiddenMenu();
  void ShiftOrders(std::int32_t from, std::int32_t to);
  void PaintHead(TCanvas& cv, ECLT& s, const TRect& r);
  void PaintData(TCanvas& cv, ECLT& s, int row, int slot, const TRect& r);
  void HeadLine(TCanvas& cv, std::string text, const TRect& r, int& y, bool first, bool last);
  bool CellColors(TCanvas& cv, const ECLT& s, bool curRow, bool curCol, TColor& top, TColor& bot);

  TGuarded<TLabel> FLab;
  TGuarded<TWScrollBar> FScv, FSch;
  TGuarded<TGridBevel> FRam;
  TGuarded<THintWindow> FHiw;  // the tip of cut cell texts, made at its first show
  TPopupMenu* FMenu = nullptr;
  TMenuItem* FHidCols = nullptr;
  std::vector<TColumn*> FColumns;  // the column list, in list order
  std::vector<ECLT> Fcol;          // the slots, in display order
  std::vector<IEppLink*> FLEpp;    // controls following the current record
  bool FInResize = false;
  std::int32_t FFillAt = 0;  // the record the next fill starts at; 0: the frame's own first
};

// Where the grid writes its protocol lines (the database service's protocol
// unless a test installs its own); null restores the service's.
using TGridProtOut = void (*)(const std::string& line);
void SetGridProtOut(TGridProtOut out);
// Installs the grid's side of the toolkit's grid seams (gridlink.h, the
// static text's filter state); every grid made does it. Settings modules know
// the grid's class once the program registers it (SetUserClassReg).
void InstallGridSeams();
void GridOutProt(const std::string& line);

// For picture checks: the columns the window's shown grids with rows cut,
// "GRID [caption]" each (captions in 1251). A grid is shown when it and all
// its parents are visible; each is painted first, as its first painting fits
// its columns.
std::vector<std::string> CutColumnsOf(TComponent* window);
