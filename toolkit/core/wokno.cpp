// Run-time windows: the chain of open TMForm windows, their labels, the
// four routines of the window description, and the window-application mode.
#include "toolkit/core/wokno.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dadme.h"
#include "foundation/msgbox.h"
#include "platform/vcl/grids.h"

MEMSTAT MemMForm, MemKLabel;

namespace {

TMForm* gFirst = nullptr;
TMForm* gLast = nullptr;
int gOpen = 0;  // OKNO windows open now
bool gMainFormNext = false;

// Window-application mode. gMinimized is the mode's "minimized" flag: the
// user minimised the application and has not brought it back; a new window
// or a message box shows it meanwhile, and a window that goes minimises it
// again. gIconic says it is minimised now: gIcon is the window that stands
// for it (minimised, under the application's title) and gHidden the windows
// the minimise hid, by handle: they may go meanwhile.
bool gWinApp = false;
bool gMinimized = false;
bool gIconic = false;
TGuarded<TForm> gIcon;
std::vector<HWND> gHidden;

// The control's mouse events go to its (virtual) DrwBeg, DrwEnd and DrwMov.
template <class C>
void RouteMouse(C* c) {
  c->OnMouseDown = [c](TControl*, TMouseButton b, TShiftState s, int x, int y) { c->DrwBeg(b, s, x, y); };
  c->OnMouseUp = [c](TControl*, TMouseButton b, TShiftState s, int x, int y) { c->DrwEnd(b, s, x, y); };
  c->OnMouseMove = [c](TControl*, TShiftState s, int x, int y) { c->DrwMov(s, x, y); };
}

bool OnGuiThread() { return Application && Application->IsGuiThread(); }

void HideForApp(TForm* f) {
  if (!f || f == gIcon.get() || !f->Visible()) return;
  gHidden.push_back(f->Handle());
  f->Hide();
}

// Minimises the application as one with icon standing for it.
void MinimizeApp(TForm* icon) {
  gIcon = icon;
  std::erase(gHidden, icon->Handle());
  HideForApp(Application->MainForm());
  for (TMForm* f = gFirst; f; f = f->Next()) HideForApp(f);
  if (auto* m = dynamic_cast<TMForm*>(icon)) {
    m->IniTitle = m->Caption();
    m->SetCaption(Application->Title);
  }
  icon->SetWindowState(wsMinimized);
  icon->ShowRaw();
  gMinimized = gIconic = true;
}

// Minimises the application again with the newest window, else the main form.
void MinimizeAgain() {
  if (TForm* next = gLast ? gLast : Application->MainForm()) MinimizeApp(next);
}

// The window-system owner: the newest run-time window, else the main form
// when the given owner is the application, else the given owner.
TForm* WindowOwnerFor(TComponent* owner) {
  if (gLast) return gLast;
  if (owner == Application) return Application->MainForm();
  return dynamic_cast<TForm*>(owner);
}

}  // namespace

// ---- TMForm

TMForm::TMForm(TComponent* owner, int mode) : TForm(owner), count_(MemMForm) {
  yThr = mode == 1;
  yNoMod = mode == 2;
  SetTaskbarButton(yNoMod);
  if (!yThr) RestoreWinApp();
  SetWindowOwner(WindowOwnerFor(owner));
  Fprv = gLast;
  if (gLast) gLast->Fnxt = this;
  else gFirst = this;
  gLast = this;
  OnClose = [this](TForm*, TCloseAction& action) { CloserFrm(action); };
  RouteMouse(this);
  AddOwnerWnd(Handle(), this);
}

TMForm::~TMForm() {
  DelOwnerWnd(this);
  if (Fprv) Fprv->Fnxt = Fnxt;
  else gFirst = Fnxt;
  if (Fnxt) Fnxt->Fprv = Fprv;
  else gLast = Fprv;
  std::erase(gHidden, Handle());
  const bool stood = gIcon.get() == this;
  if (stood) gIcon = {};
  if (!gMinimized || !OnGuiThread()) return;
  // While the application is minimised only the window that stands for it
  // matters: another takes its place. While it is shown over the flag, a
  // window that could have shown it minimises it again.
  if (gIconic ? stood : !yThr) MinimizeAgain();
}

TMForm* TMForm::Newest() { return gLast; }

TModalResult TMForm::ShowModal() {
  Application->PostMessage(Handle(), WM_MSELF, kMSelfFocus, 0);
  return TForm::ShowModal();
}

void TMForm::WndProc(TMessage& m) {
  if (m.Msg == WM_MSELF) {
    Events(m.WParam);
    return;
  }
  if (m.Msg == WM_SYSCOMMAND && WinAppCommand(m.WParam & 0xFFF0)) return;
  TForm::WndProc(m);
}

bool TMForm::WinAppCommand(WPARAM cmd) {
  if (!gWinApp || !OnGuiThread()) return false;
  if (cmd == SC_MINIMIZE && !yNoMod) {
    // Minimised already: the window standing for it keeps its saved caption.
    if (!gIconic) MinimizeApp(this);
    return true;
  }
  // The user brings the application back; the window itself then maximises
  // or restores as the platform does it.
  if (cmd == SC_MAXIMIZE || (cmd == SC_RESTORE && !yNoMod)) {
    RestoreWinApp();
    gMinimized = false;
  }
  return false;
}

void TMForm::Events(WPARAM w) {
  if (w == kMSelfFocus) SetFocus();
}

void TMForm::CloserFrm(TCloseAction& action) {
  if (!yCClose) action = caNone;
}

void TMForm::DrwBeg(TMouseButton, TShiftState shift, int x, int y) {
  if (shift & ssShift) {
    if (OnStartStopEdit) OnStartStopEdit(this);
    return;
  }
  if (!mvc.Mogut) return;
  mvc.yMoved = wmsoMove;
  mvc.fMoveX = mvc.fMoveW = x;
  mvc.fMoveY = mvc.fMoveH = y;
  Invalidate();
}

void TMForm::DrwMov(TShiftState, int x, int y) {
  if (mvc.yMoved != wmsoMove) return;
  mvc.fMoveW = x;
  mvc.fMoveH = y;
  Invalidate();
}

void TMForm::DrwEnd(TMouseButton, TShiftState, int, int) {
  if (mvc.yMoved != wmsoMove) return;
  mvc.yMoved = wmsoNone;
  Invalidate();
}

namespace {

// The outline routines of the foundation drawing on a library canvas.
struct CanvasLines : TDrawCanvas {
  explicit CanvasLines(TCanvas& c) : cv(c) {}
  void MoveTo(std::int16_t x, std::int16_t y) override { cv.MoveTo(x, y); }
  void LineTo(std::int16_t x, std::int16_t y) override { cv.LineTo(x, y); }
  TCanvas& cv;
};

}  // namespace

// The rectangle is painted from the state, as drawing outside a paint does
// not last here; in the labels' text colour.
void TMForm::Paint() {
  TForm::Paint();
  if (mvc.yMoved != wmsoMove) return;
  TCanvas& cv = Canvas();
  const TPen saved = cv.Pen;
  cv.Pen.Color = ColorOfIndex(mem ? mem->textColor : 0);
  CanvasLines lines(cv);
  TDrawCanvas* old = SetDrawCanvas(&lines);
  DrawRect(mvc.fMoveX, mvc.fMoveY, mvc.fMoveW, mvc.fMoveH);
  SetDrawCanvas(old);
  cv.Pen = saved;
}

// ---- TKLabel

TKLabel::TKLabel(TComponent* owner) : TLabel(owner), count_(MemKLabel) {
  RouteMouse(this);
}
TKLabel::~TKLabel() = default;

void TKLabel::DrwBeg(TMouseButton b, TShiftState shift, int x, int y) {
  if (!mvc.Mogut || b != mbLeft || !(shift & ssCtrl)) return;
  mvc.yMoved = wmsoMove;
  mvc.fMoveX = x;
  mvc.fMoveY = y;
}

// The press point stays under the mouse.
void TKLabel::DrwMov(TShiftState, int x, int y) {
  if (mvc.yMoved != wmsoMove) return;
  KFLeft(x + Left() - mvc.fMoveX);
  KFTop(y + Top() - mvc.fMoveY);
}

void TKLabel::DrwEnd(TMouseButton, TShiftState, int, int) { mvc.yMoved = wmsoNone; }

// ---- window-application mode and the main-form switch

void SetWinAppMode(bool on) {
  if (!on) {
    RestoreWinApp();
    gMinimized = false;
  }
  gWinApp = on;
  SetBeforeMesBox(on ? RestoreWinApp : nullptr);
}

bool WinAppMode() { return gWinApp; }
bool WinAppMinimized() { return gMinimized; }

void RestoreWinApp() {
  if (!gIconic || !OnGuiThread()) return;
  gIconic = false;
  TForm* icon = std::exchange(gIcon, {}).get();
  if (auto* m = dynamic_cast<TMForm*>(icon)) m->SetCaption(m->IniTitle);
  if (icon) icon->SetWindowState(wsNormal);
  for (HWND h : std::exchange(gHidden, {}))
    if (auto* f = dynamic_cast<TForm*>(Application->FindControl(h))) f->ShowRaw();
}

void SetOknoMainForm(bool on) { gMainFormNext = on; }

// ---- the window description

int OknoCount() { return gOpen; }

void OknoOpen(OKNO& o) {
  ++gOpen;
  o.labels = nullptr;
  TForm* f = nullptr;
  if (std::exchange(gMainFormNext, false)) {
    // The application's main form, which owns the boxes of threads without a window.
    f = new TAplicForm(Application);
    Application->SetMainForm(f);
    SetBeforeMesBox(RestoreWinApp);
  } else {
    auto* m = new TMForm(Application, o.threadWindow ? 1 : o.ownButton ? 2 : 0);
    m->mem = &o;
    f = m;
  }
  o.form = f;
  f->SetColor(ColorOfIndex(o.backColor));
  f->SetLeft(o.column * 8);
  f->SetTop(o.row * 20);
  Application->HintHidePause = 3600000;  // hints stay an hour, from now on
  for (TQbject*& x : o.objects) x = nullptr;
}

void OknoOpenP(OKNO& o, std::int32_t) { OknoOpen(o); }

void OknoAddLabel(OKNO& o, std::int32_t x, std::int32_t y, std::string_view text) {
  auto* l = new TKLabel(o.form);
  l->SetParent(o.form);
  l->KFLeft(x);
  l->KFTop(y);
  l->SetAutoSize(true);
  l->SetCaption(text);
  l->Font().SetColor(ColorOfIndex(o.textColor));
  o.labels = new OKNOLabel{l, o.labels};
}

void OknoClose(OKNO& o) {
  for (TQbject*& x : o.objects) {
    delete x;
    x = nullptr;
  }
  while (OKNOLabel* n = o.labels) {
    o.labels = n->next;
    delete n->label;
    delete n;
  }
  delete o.form;
  o.form = nullptr;
  Application->ProcessMessages();
  --gOpen;
}

void MoveColRowX(TCustomGrid& grid, std::int32_t col, std::int32_t row, bool, bool) {
  // The library grid has no separate anchor and always brings its current cell into view.
  grid.FocusCell(col, row);
}
