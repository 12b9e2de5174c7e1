// The toolkit's base window: the stream reader, writer and comparer of itself
// and its controls, its own property table, the lists of its controls, and its
// scaling to the screen.
//
//   auto* f = new TWForm(nullptr);           // a window without a resource
//   f->LoadProps(kDesign, sizeof kDesign - 1);
//   f->MashtForm(mshLoad);                   // scaled when the screen differs
//
// Every window gets a number (1, 2, ...; never reused), which its database
// calls carry as the window tag, and a place in one process-wide chain in
// creation order (FirstWindow, NextWindow). Show and ShowModal prepare the
// window each time (anchors, scaling, user settings, refresh); closing a
// window that was never shown modally frees it, a modal one is hidden.
//
// Property numbers (stream and script registration "TWFORM"): 3 AlignWithMargins,
// 4 Left, 5 Top, 20 AutoSize, 23 BorderStyle, 25 Caption (read only, never
// saved), 26 ClientHeight, 27 ClientWidth, 28 Color, 40 Font, 41 FormStyle,
// 54 Position, 65 WidthScreen, 66 HeightScreen, 67 NoMashtab, 68 AsMainForm,
// 69 ShowMinimizedPanel, 70 DFM, 71 ZClientWidth, 72 ZClientHeight. The first
// client size given to the window is its design client size.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"
#include "toolkit/core/enbcntr.h"
#include "toolkit/core/masht.h"
#include "toolkit/core/propstream.h"
#include "toolkit/core/protocol.h"
#include "toolkit/core/settsout.h"

// A window's outer left and top and its client size as a normal window.
struct TNormalPlace {
  int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
};

// Where a window is placed when it is first shown.
enum TPosition : std::uint8_t {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

// What a window's last load made of its stored settings text, which decides
// what its close may do with that text.
enum class TSettsLoad : std::uint8_t {
  kLoaded,   // none was there, or it applied
  kUnread,   // there, but the store could not read it: it stays for the next show
  kRefused,  // read, and it did not load: moved aside before a save deletes or replaces it
};

class TWForm;
struct BDSK;
struct FISA;
using DSOPEL = std::uint8_t;  // The open options of a data handle (localdata/bdsk.h).

// A minimized window's link in a panel of its owner window. The action-label
// unit makes links (SetFormLinkMaker); a link registers with its owner window
// (AddActRef) and, when freed, leaves that list and clears its window's
// FActRef.
class TWFormLink {
 public:
  virtual ~TWFormLink() = default;
  virtual TWForm* LinkedForm() const = 0;
  virtual void SetLinkCaption(std::string_view caption) = 0;
};
// Makes the link of window f in panel of f's owner window; null when it cannot.
using TFormLinkMaker = TWFormLink* (*)(TWForm& f, TWinControl& panel);
void SetFormLinkMaker(TFormLinkMaker maker);

// Toolkit messages of a window.
inline constexpr std::uint32_t WM_WREGEN = 1025;       // to grids and check lists before a show
inline constexpr std::uint32_t WM_WFOCUS = 1035;       // wParam: the handle of a control to focus
inline constexpr std::uint32_t WM_WEDITFIRST = 1039;   // layout-editor commands 1039 to 1055
inline constexpr std::uint32_t WM_WEDITLAST = 1055;
inline constexpr std::uint32_t WM_WRESCALED = 1056;    // to date buttons at the first paint after a rescale
inline constexpr std::uint32_t WM_WHIDECHAIN = 1057;   // hide the owner chain, bottom up
inline constexpr std::uint32_t WM_WSHOWCHAIN = 1058;   // show the owner chain, top down
inline constexpr std::uint32_t WM_WRESIZED = 1060;     // to windowed children after a resize
inline constexpr std::uint32_t WM_WSELF = 1543;        // wParam 27 closes, 1034 focuses
inline constexpr WPARAM kSelfClose = 27, kSelfFocus = 1034;

class TPopupMenu;
// The popup menu every toolkit window and control gets: "pupMenu" with one
// disabled item "(пусто)" named "pupEmpty"; owned by the control.
TPopupMenu* MakeDefaultPopup(TControl& owner);

enum TPosScr : std::uint8_t { pscCenter, pscCenterV };  // How a window is centred on the screen.

class TGruCtrl;
// What the mouse does while the layout is edited (bits of wms) and its points:
// the press (or the last point of a group move) and the band's far corner.
struct TWMSForm {
  static constexpr std::uint8_t Mov = 1, SzX = 2, SzY = 4, ALL = 8, SEL = 16, MVI = 32;
  std::uint8_t wms = 0;
  std::int32_t fmX = 0, fmY = 0, fmW = 0, fmH = 0, fcX = 0, fcY = 0;
};

// Told of each control that leaves a window's list: an index over the list
// must not keep it.
class TLCtrWatch {
 public:
  virtual void Leaves(IWProtocol* c) = 0;

 protected:
  ~TLCtrWatch() = default;
};

// The toolkit's window: property stream, settings, layout editing, data handles and the control
// protocol.
class TWForm : public TForm, public IWProtocol, public TPropStream, public TSettsOut {
 public:
  explicit TWForm(TComponent* owner);
  ~TWForm() override;

  std::int32_t HandleNyr() const { return FHandleNyr; }

  // ---- the chain of all windows, in creation order
  static TWForm* FirstWindow();
  TWForm* NextWindow() const { return Fnxt; }
  // The creation step of a window made by the platform's form creation: it
  // joins the chain. Every window built here joined it in its constructor
  // already and stays where it is.
  void InDoCreate();

  // ---- showing and closing
  void Show() override;
  // -1 for a forbidden window, which is closed instead.
  TModalResult ShowModal() override;
  // Closes without asking the close-query handler, which it removes.
  void CloseA();
  void DoClose(TCloseAction& action) override;
  void WndProc(TMessage& m) override;
  // The window's own command (message 1543): kSelfClose closes it,
  // kSelfFocus gives it the focus, other values do nothing.
  void SelfCommand(WPARAM w);
  // Message 126, the screen's size changed: rescale, take the settings again;
  // an MDI frame does so for its children too.
  void DisplayChanged();
  // Scales the window for the screen it is on now (MashtForm mshDisp) and
  // its snapshots with it (wusers.cpp): a value the scaling changed is what
  // the window shows, standing for the number the user or the settings gave,
  // so that a close writes only what the user changed.
  void MashtDispSetts();
  // A restore put the window somewhere else than the normal place it held
  // (inside its room): that place is the system's, as a scaling's is, and
  // the snapshot follows it (wusers.cpp).
  void RestoredElsewhere(const TNormalPlace& held);
  // The value in p of a row of the window's normal place (Left, Top,
  // ClientWidth, ClientHeight by number); false for any other row.
  static bool NormalRow(std::uint8_t number, const TNormalPlace& p, std::int32_t& v);
  void Resize() override;
  // User settings (toolkit/core/wusers.h): applied at each show and after a
  // display change, saved on close.
  virtual void LoadSettsForm();
  virtual void SaveSettsForm();
  // Hooks of record-editing windows: load the fields, write the record, read
  // it; the base does nothing and succeeds.
  virtual void LoadFields() {}
  virtual bool UpdateRecord() { return true; }
  virtual bool LoaderRecord() { return true; }
  // The taskbar-button style: the window's own entry in the taskbar (true)
  // or none. A toolkit window starts without one; each show gives it one
  // unless its owner or its DFM forbids it (TaskbarStyle), and the owner of a
  // modal window gives its entry up while that window is shown (WSwo). The
  // window stays shown while the entry changes.
  void AppStyle(bool own) { SetTaskbarButton(own); }
  // Minimizing into the owner window's panel named ShowMinimizedPanel: true
  // when the window went there (hidden) instead of minimizing.
  bool MinimizeIntoLink();
  bool CreateHRefIntoPanel();
  TWFormLink* ActRef() const { return FActRef; }
  void SetActRef(TWFormLink* link) { FActRef = link; }
  void AddActRef(TWFormLink* link) { FActRefs.push_back(link); }
  void DelActRef(TWFormLink* link) { std::erase(FActRefs, link); }
  const std::vector<TWFormLink*>& ActRefs() const { return FActRefs; }
  // A click on the window's link in its owner's panel shows it again.
  void ShowFromLink() { Show(); }
  const std::string& CaptionShowMinimized() const { return FCaptionShowMinimized; }
  void SetCaptionShowMinimized(std::string_view caption);
  void PaintForm();
  void ClickForm() { HideCalendars(); }
  // The mouse belongs to the layout editor (toolkit/core/wgructrl.cpp): a
  // window raises no mouse events of its own, while its click still comes;
  // outside editing these do nothing.
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  // The editor's commands 1039 to 1055; nothing without a group.
  void EditorCommand(std::uint32_t msg, WPARAM w);
  // Repaints with the layout grid, the grey marks and the band.
  void EditorRepaint() { Invalidate(); }
  // One pixel of the colour at x, y = 10, 20, ... inside the window.
  void DrawDots(TColor color);

  // ---- small services
  void SSelfName(std::string_view name) { SetName(name); }
  bool SelfMessage(std::uint32_t msg);
  bool SelfMessageAdr(std::uint32_t msg, WPARAM value);
  // pscCenter centres the window in its room (an MDI child in its frame's
  // area, never before its corner); other modes do nothing.
  void PosOnScreen(TPosScr mode);
  TCanvas* UseCanvas(TWForm* window) { return window ? &window->Canvas() : nullptr; }

  // ---- property stream of the window itself
  void LoadProps(const std::uint8_t* data, std::int32_t high);
  void LoadPropsIn(TPropStream& r);

  // ---- protocol: the window's own operations
  TWOps PublishedOps() const override;
  void FixSettingsIn(TPropStream& w) override;
  void FixSettings() override;
  bool NewSettingsIn(TPropStream& r) override;
  bool NewSettings() override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  // The window's changed values one level deeper, without a block of their own.
  void TransSetts() override;
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  const std::vector<std::uint8_t>& Snapshot() const { return FxProps; }
  std::vector<std::uint8_t>* DesignSnapshot(bool& every) override {
    every = false;
    return FxProps.empty() ? nullptr : &FxProps;
  }

  // ---- controls owned by the window, and controls whose window this is,
  // each in creation order. A control leaving is searched from the end:
  // controls go newest first as their window or container frees them, so a
  // close costs time in their number, not its square.
  void AddCtrl(IWProtocol* c) { FCtrl.push_back(c); }
  void DelCtrl(IWProtocol* c);
  const std::vector<IWProtocol*>& Ctrl() const { return FCtrl; }
  void AddLCtr(IWProtocol* c);
  void DelLCtr(IWProtocol* c);
  // Told of each control that leaves the list, while an index over it is kept.
  TLCtrWatch* FLCtrWatch = nullptr;
  const std::vector<IWProtocol*>& LCtr() const { return FLCtr; }
  // The entries the removals from these lists have passed over on this
  // thread: the measure of their work, for tests.
  static std::int64_t ListSteps();
  // The top for the next control of a column: the bottom edge of the control
  // added to the list just before the newest one (0 when none).
  int NextRowTop() const;
  // First control of the list with this name, case folded; grids only for FindGrid.
  IWProtocol* FindGrid(std::string_view name) const;
  IWProtocol* FindControl(std::string_view name) const;
  // First panel of that exact name over the status bars in list order.
  TWStatusPanel* FindStatPanel(std::string_view name) const;
  int HeightStatBars() const;
  // Each grid on that server cursor reloads; one that throws is logged
  // ("RegenCursor [" name "]") and the others still do.
  void RegenCursorGrids(std::int32_t cursor, bool flag);
  // Bound controls reload their values; RegenAll is the same.
  void RegenFields();
  void RegenAll() { RegenFields(); }
  void HideCalendars();
  // With a closing result that is true, memos keep their texts.
  void UpdateMemoValues();
  // Puts every control of the list at the largest left edge and fits the
  // client area around them; nothing without controls.
  void Geometr();
  // Named bitmaps of the window, each with a settings-applied flag.
  struct ElBitmap {
    IWProtocol* bmp = nullptr;
    bool fws = false;
  };
  ElBitmap* AddBitmap(IWProtocol* bmp);
  void DelBitmap(ElBitmap* e);
  std::list<ElBitmap>& Bitmaps() { return FBitmaps; }
  // Every control's ForAnchors, snapshots, and the change test, in list order.
  void ForAllAnchors();
  void FixAllSettings();
  bool AnyNewSettings();

  // ---- scaling
  void MashtForm(TMashtMode mode);
  bool NeedMasht() const;
  void MashtFont(TFont& f) const { ::MashtFont(f, Fkh); }
  void MashtFontKw(TFont& f) const { ::MashtFontKw(f, Fkw); }
  void MashtFontMin(TFont& f) const { ::MashtFontMin(f, Fkh); }
  void MashtFontText(TFont& f, std::string_view text) { ::MashtFontText(f, text, Canvas(), Fkw, Fkh); }
  int TextWidthF(std::string_view text, const TFont& f) { return TextWidthOn(Canvas(), text, f); }
  virtual void MashtSys() {}
  virtual void AfterMasht() {}

  // ---- message boxes owned by the window (message first, caption second)
  void MassInformX(const std::string& message, const std::string& caption);
  void MassWarningX(const std::string& message, const std::string& caption);
  void MassErrorX(const std::string& message, const std::string& caption);
  // Yes and No; true for Yes.
  bool MassOKX(const std::string& message, const std::string& caption);
  // Lets the pending messages run, so that a long loop keeps the window alive.
  void EstafetaX();

  // ---- database calls tagged with the window number (connection handles of
  // the database service; transaction ids 0 for none)
  bool SelectNyr(std::int32_t conn, const std::string& select, BDSK& dat, DSOPEL opts);
  bool TempTableNyr(std::int32_t conn, const std::string& name, const FISA& fis, BDSK& dat, DSOPEL opts);
  void CloseNyr(BDSK& dat);
  bool BeginTransactionNyr(std::int32_t conn, bool yA);
  // An auto-commit transaction that does not lock on read.
  bool BeginTransactionAUT(std::int32_t conn);
  std::int64_t BeginTransactionEx(std::int32_t conn, bool yA, std::int32_t& err);
  bool CommitTransactionNyr(std::int32_t conn);
  bool CommitTransaction(std::int32_t conn, std::int32_t& err);
  void RollbackTransactionNyr(std::int32_t conn);
  void RollbackTransaction(std::int32_t conn, std::int32_t& err);
  bool SetTransaction(std::int32_t conn, std::uint32_t apl, std::uint32_t dpl, std::int32_t& err);
  bool SqlNyr(std::int32_t conn, const std::string& sql);
  bool ExecuteSQL(std::int32_t conn, const std::string& sql, std::int32_t& err, std::int32_t& rows);
  std::int64_t LastInsertKey(std::int32_t conn, std::int32_t& err);
  // Every grid of the window closes its data handle.
  void CloseSourcesNyr();

  // ---- properties
  bool AlignWithMargins() const { return FAlignWithMargins; }
  void SetAlignWithMargins(bool v) { FAlignWithMargins = v; }
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  // The place and client size the window has as a normal window: while it is
  // maximized or minimized, the bounds it had as it left the normal state, or
  // those a scaling or its settings gave it since for its return to normal
  // (its settings never take the bounds the window system gives it then).
  int NormalLeft() const;
  int NormalTop() const;
  int NormalClientWidth() const;
  int NormalClientHeight() const;
  // Sets one side of the normal place: at once on a normal window, else as
  // the place its return to normal gives.
  void SetNormal(int TNormalPlace::*side, int v);
  // Where a show puts the window: poScreenCenter and poDesktopCenter centre
  // it on the screen (the desktop is the one screen), the other values leave
  // it where it is. Setting a new value on a visible window places it at once.
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition p);
  bool AsMainForm() const { return FAsMainForm; }
  void SetAsMainForm(bool v);
  // AutoSize takes the maximize icon away; off gives it back.
  void SetAutoSize(bool v);

  std::string FSettsName;  // the name of the window's user settings; empty: none
  bool FSettsFixed = false;  // the snapshots of the design values are taken
  TSettsLoad FSettsLoad = TSettsLoad::kLoaded;  // what the last load made of the stored text
  std::string FSettsText;     // the stored text the last load read
  std::string FSettsWhere;    // where the store keeps it (WhereKept)
  bool FSettsAgain = false;   // the load after a change of the screen: the same text is not applied again
  std::int32_t FWidthScreen = 0, FHeightScreen = 0;
  std::int32_t FZClientWidth = -1, FZClientHeight = -1;
  double Fkw = 1.0, Fkh = 1.0;
  std::int32_t FQMasht = 0;
  std::int32_t FWidthDisp = 0, FHeightDisp = 0;
  TMshProp FMPrp;
  std::int32_t FScaledLeft = 0, FScaledTop = 0;  // where the last scaling placed the window
  bool FUserPlaced = false;  // moved by the user since its show placed it
  std::int32_t FXClientWidth = 0, FXClientHeight = 0;
  bool FyMasht = false;
  bool FNoMashtab = false;
  std::string FShowMinimizedPanel;
  std::string FDFM;
  bool FNewInSetts = false;
  bool FVerboten = false;       // showing closes the window instead
  bool FShowModal = false;      // shown modally once; stays set
  std::int64_t FShowStart = 0;  // performance counter at the last show
  bool FyEdit = false;          // layout editing is on (only while FGruCtrl is set)
  TGruCtrl* FGruCtrl = nullptr;  // the selection group of layout editing
  TWMSForm FMov;
  std::int32_t FXMouse = 0, FYMouse = 0;
  bool FNoErrorSourcesOpen = false;
  bool FAsTrayButtonVerboten = false;
  bool FAppStyleVerboten = false;
  bool* FAClosedResult = nullptr;
  std::int32_t FHReg = 0;  // connection the window is registered on; 0: none
  std::int32_t FCommand = 0;
  std::string FUpdateBeg, FUpdateEnd;
  // A saved block of enabled states; the window frees it when it goes.
  std::vector<TEControl> FEnbCntr;
  void FreeEnbCntr() { FEnbCntr.clear(); }

 protected:
  // Before every show: anchors, scaling, user settings, 1025 to grids and
  // check lists, a focus request to itself, refresh, the show's moment.
  void BeforeShow();
  // The place a restore gave (the scaled one, moved inside where the window
  // is seen) is the scaling's own, not the user's.
  void Restored() override;
  // The window's bounds as it leaves the normal state are its normal place.
  void LeavesNormal() override;
  // The place the user gave the window is the place it scales from, taken at
  // the factors it was given at, so that scaling keeps it and the way back is
  // exact; its Position no longer places it.
  void TakePlace(int left, int top);
  // A client size the user gave (or the settings) other than the one the
  // last scaling gave becomes the size the scaling starts from, taken at the
  // factors it was given at, so that it follows the screen; an auto-sized
  // window has none.
  void TakeSize(int clientWidth, int clientHeight);
  bool Centred() const { return FPosition == poScreenCenter || FPosition == poDesktopCenter; }
  // The place that centres a window of this outer size in its room (an MDI
  // child never starts before its area's corner).
  void CentreIn(int width, int height, int& left, int& top) const;

 private:
  void EnsureLists();
  void MakePopupForm();
  void TaskbarStyle();
  void WSwo(bool modal);
  void PlaceByPosition();
  void UnRegWindow();
  void LinkWindow();
  void UnlinkWindow();
  TWForm* OwnerForm() const { return dynamic_cast<TWForm*>(Owner()); }
  bool MdiKind() const { return FormStyle() == fsMDIChild || FormStyle() == fsMDIForm; }

  TNormalPlace FNormal;  // the normal place while the window is not normal
  // The place and client size the scaling starts from: the design's, or
  // those the user or the settings gave.
  TScaledNum FLeftFrom, FTopFrom, FWidthFrom, FHeightFrom;
  TWForm* Fprv = nullptr;
  TWForm* Fnxt = nullptr;
  TWFormLink* FActRef = nullptr;
  std::vector<TWFormLink*> FActRefs;
  std::string FCaptionShowMinimized;
  std::list<ElBitmap> FBitmaps;
  std::vector<std::uint8_t> FxProps;
  std::vector<IWProtocol*> FCtrl;
  std::vector<IWProtocol*> FLCtr;
  std::int32_t FHandleNyr = 0;
  bool FAsMainForm = false;
  bool FAlignWithMargins = false;
  TPosition FPosition = poDesigned;
};

// The first window whose AsMainForm was set; null until then and once it goes.
extern TWForm* ToolkitMainForm;

// The application window takes the style that keeps it from being activated
// when the first main window is set. There is no application window here:
// only the flag is kept.
void NoActivateApp();
bool AppNoActivate();

// The settings steps every streamed part of a window shares, on the window's
// stream reader and writer: the snapshot of the design values, the change test
// against it, and the settings block under head ("+ NAME<CLASS>;"); every:
// the part is a control a settings text made (TPropStream::BegFix).
void FixSettingsOn(TWForm& frm, IWProtocol& part, std::vector<std::uint8_t>& snapshot, bool every = false);
bool NewSettingsOn(TWForm& frm, IWProtocol& part, std::vector<std::uint8_t>& snapshot, bool every = false);
void TransSettsOn(TWForm& frm, IWProtocol& part, std::vector<std::uint8_t>& snapshot, const std::string& head,
                  bool every = false);
