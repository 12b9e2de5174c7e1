// Run-time windows: small plain windows that the browse code of the record
// layer builds from lines of text, in the manner of a character screen
// (position in columns and rows, 16-colour text-mode indexes, one label per
// line, closing on a key).
//
//   OKNO o;                                  // cleared by its value-initialiser
//   o.column = 10; o.row = 3; o.textColor = 15; o.backColor = 4;
//   OknoOpen(o);                             // o.form at Left 80, Top 60
//   OknoAddLabel(o, 8, 20, "Нет записей"_w);
//   o.form->ShowModal();
//   OknoClose(o);                            // labels, objects and the window freed
//
// A run-time window is a TMForm, not a toolkit window: it has no streams,
// scaling or settings. While it lives it is the newest window of its thread's
// message-box owners, so a box raised meanwhile belongs to it. A window opened
// while another is open is owned by that one for the window system only
// (transient parent): closing the first leaves the second open.
//
// Three switches that no program sets (tests do):
// - window-application mode (SetWinAppMode): minimising a run-time window
//   minimises the application as one: the other run-time windows and the main
//   form hide, the window shows the application's title; maximising or
//   restoring it brings them all back. Opening a run-time window that is not
//   a thread window, and every message box, show them meanwhile
//   (RestoreWinApp), and closing such a window minimises the application
//   again until the user brings it back;
// - the main-form switch (SetOknoMainForm): the next OknoOpen makes the
//   application's main form, a TAplicForm, instead of a TMForm;
// - drawing and dragging (mvc.Mogut): a plain press on the window draws a
//   rectangle to the mouse until the release; Ctrl and the left button drag a
//   label.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/qbject.h"
#include "platform/vcl/forms.h"

class TKLabel;
class TMForm;
class TCustomGrid;

// A node of a window's label list; the newest label comes first.
struct OKNOLabel {
  TKLabel* label = nullptr;
  OKNOLabel* next = nullptr;
};

// The description of one run-time window; owned by the caller, who clears it
// and fills the input fields before OknoOpen.
struct OKNO {
  TForm* form = nullptr;  // a TMForm, or the TAplicForm of the main-form switch
  OKNOLabel* labels = nullptr;
  TQbject* objects[3] = {nullptr, nullptr, nullptr};  // owned; freed by OknoClose
  std::int32_t column = 0, row = 0;   // left and top edges in character cells
  std::int32_t width = 0, height = 0;  // size in cells, kept for the caller
  std::uint8_t textColor = 0;          // 16-colour indexes
  std::uint8_t backColor = 0;
  bool threadWindow = false;  // mode 1
  bool ownButton = false;     // mode 2 (its own taskbar button)
};

// Drawing and dragging state: Mogut allows them, yMoved says what the mouse
// does (wmsoMove: drawing on a window, dragging a label), fMoveX/fMoveY hold
// the press point and, on a window, fMoveW/fMoveH the rectangle's other corner.
enum WMSMODE : std::uint8_t { wmsoNone, wmsoMove, wmsoXSize, wmsoYSize };
// How a control may be moved while its window's layout is edited, and where it was moved.
struct MOVICL {
  bool Mogut = false;
  WMSMODE yMoved = wmsoNone;
  std::int32_t fMoveX = 0, fMoveY = 0, fMoveW = 0, fMoveH = 0;
};

// The window's command message and its focus request.
inline constexpr std::uint32_t WM_MSELF = 1543;
inline constexpr WPARAM kMSelfFocus = 1546;

class TMForm;
// Called on a press with Shift on a run-time window.
using ProcOnEdit = std::function<void(TMForm* sender)>;

// A plain window of the runner: a thread window or one with its own button.
class TMForm : public TForm {
 public:
  // mode 1: a thread window, 2: with its own button, other: neither. The
  // window owner is the newest run-time window, else (owner being the
  // application) the application's main form, else the given owner.
  TMForm(TComponent* owner, int mode);
  ~TMForm() override;

  // Asks for the focus (1543 with 1546 to itself), then the modal show.
  TModalResult ShowModal() override;
  void WndProc(TMessage& m) override;
  // The close handler: refuses only while yCClose is cleared.
  virtual void CloserFrm(TCloseAction& action);
  // The mouse handlers of the window's mouse events: the rectangle drawing.
  virtual void DrwBeg(TMouseButton b, TShiftState shift, int x, int y);
  virtual void DrwEnd(TMouseButton b, TShiftState shift, int x, int y);
  virtual void DrwMov(TShiftState shift, int x, int y);
  void Paint() override;

  // The newest run-time window; null when none is open.
  static TMForm* Newest();
  TMForm* Previous() const { return Fprv; }
  TMForm* Next() const { return Fnxt; }

  std::string IniTitle;  // the caption while the window shows the application's title
  OKNO* mem = nullptr;
  bool yCClose = true;
  bool yThr = false;
  bool yNoMod = false;
  MOVICL mvc;
  ProcOnEdit OnStartStopEdit;

 private:
  void Events(WPARAM w);
  // The window-application handling of a system command; false: the platform's.
  bool WinAppCommand(WPARAM cmd);
  TMForm* Fprv = nullptr;
  TMForm* Fnxt = nullptr;
  InstanceCount count_;
};

// A label of the runner's plain windows.
class TKLabel : public TLabel {
 public:
  explicit TKLabel(TComponent* owner);
  ~TKLabel() override;
  // The mouse handlers of the label's mouse events: dragging with Ctrl.
  virtual void DrwBeg(TMouseButton b, TShiftState shift, int x, int y);
  virtual void DrwEnd(TMouseButton b, TShiftState shift, int x, int y);
  virtual void DrwMov(TShiftState shift, int x, int y);
  virtual void KFTop(int v) { SetTop(v); }
  virtual void KFLeft(int v) { SetLeft(v); }
  MOVICL mvc;

 private:
  InstanceCount count_;
};

// The application's main form made by the main-form switch.
class TAplicForm : public TForm {
 public:
  using TForm::TForm;
};

// Window-application mode; switching it off brings a minimised application back.
void SetWinAppMode(bool on);
bool WinAppMode();
// The mode's "minimized" flag: the user minimised the application as one and
// has not brought it back (window-application mode).
bool WinAppMinimized();
// Shows a minimised application again: the main form and the hidden windows
// show, the minimised window gets its caption and its normal state. The flag
// stays. Nothing off the GUI thread or when not minimised now.
void RestoreWinApp();
// The next OknoOpen makes the application's main form; cleared when used.
void SetOknoMainForm(bool on);

// Instance counters of the two classes (diagnosis and tests).
extern MEMSTAT MemMForm, MemKLabel;

// Run-time windows open now.
int OknoCount();

void OknoOpen(OKNO& o);
// The same for script callers; the second argument is not read.
void OknoOpenP(OKNO& o, std::int32_t unused);
void OknoAddLabel(OKNO& o, std::int32_t x, std::int32_t y, std::string_view text);
// Frees the objects, the labels and the window, lets the pending messages
// run, and counts one window less. A window closed from its own handler is
// released from the loop.
void OknoClose(OKNO& o);

// Makes (col, row) the grid's current cell and brings it into view.
void MoveColRowX(TCustomGrid& grid, std::int32_t col, std::int32_t row, bool select, bool show);
