// Forms, the screen, timers and the application object with its message queue
// and window registry.
#include "platform/vcl/forms.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/howt.h"
#include "foundation/logfile.h"
#include "platform/vcl/face.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner, TFaceKind::Form) {
  SetParentFont(false);
  FaceSetWindowStyle(Face(), borderStyle_, borderIcons_, formStyle_ == fsStayOnTop);
  borders_ = FaceBorders(Face());
  SetBounds(0, 0, 320 + borders_.Left + borders_.Right, 240 + borders_.Top + borders_.Bottom);
}

TForm::~TForm() {
  if (modal_) DelOwnerWnd(this);  // freed inside its own modal loop
  *alive_ = false;
  Application->FormGone(this);
}

namespace {

// The largest side of a window on a screen side; without a screen (before the
// application has one) only the geometry limit holds.
int FormSide(int screen) {
  return screen > 0 ? std::min(TForm::kScreenMultiple * screen, kGeometryLimit) : kGeometryLimit;
}

}  // namespace

void TForm::SetBounds(int left, int top, int width, int height) {
  const int w = FormSide(Screen ? Screen->Width() : 0), h = FormSide(Screen ? Screen->Height() : 0);
  TWinControl::SetBounds(left, top, std::min(width, w), std::min(height, h));
  placed_ = TPoint{Left() + borders_.Left, Top() + borders_.Top};
}

void TForm::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  FaceSetWindowStyle(Face(), borderStyle_, borderIcons_, formStyle_ == fsStayOnTop);
  UpdateBorders();
}

void TForm::SetBorderIcons(TBorderIcons i) {
  borderIcons_ = i;
  FaceSetWindowStyle(Face(), borderStyle_, borderIcons_, formStyle_ == fsStayOnTop);
  UpdateBorders();
}

void TForm::UpdateBorders() {
  const TRect now = FaceBorders(Face());
  const int cw = ClientWidth(), ch = ClientHeight();
  borders_ = now;
  // SetBounds applies nothing when the outer size happens to stay.
  SetBounds(Left(), Top(), cw + now.Left + now.Right, ch + now.Top + now.Bottom);
  ApplyBounds();
}

// A window manager frames a window around the client area where the program
// placed it: at its first show no frame is known yet, and a restored window
// is told its normal frame only after it was placed with the maximized one.
// Such a framing moves nothing the form holds: the frame goes where the form
// stands, as placing it with the frame known would have put it. Whatever
// moved or sized the client area is the user's or the window manager's place,
// taken as it is, and so is a new frame around a place the window system gave.
//
// A restore is the window system's and the program's at once: the window
// manager moves the window back to the place it kept and frames it anew while
// the program places it where the restore puts it, and which of their reports
// comes first depends on the load. Until the window stands at the place given,
// a report of another place is one from before it (the window manager's own
// move, or the program's placing with the frame of the maximized window): the
// window is placed there again with the frame it has now. Before, such a
// report was taken as the user's place, a pixel off on a loaded machine.
void TForm::UserFrame(int left, int top, int width, int height) {
  const TRect now = FaceBorders(Face());
  const bool framed = now.Left != borders_.Left || now.Top != borders_.Top || now.Right != borders_.Right ||
                      now.Bottom != borders_.Bottom;
  const int cw = ClientWidth(), ch = ClientHeight();
  const bool ours = placed_ && placed_->X == left + now.Left && placed_->Y == top + now.Top &&
                    width - now.Left - now.Right == cw && height - now.Top - now.Bottom == ch;
  borders_ = now;
  if (windowState_ != wsNormal) restoreReports_ = 0;
  if (ours && !framed) restoreReports_ = 0;  // it stands where it was put
  if (!ours && restoreReports_ > 0) {
    --restoreReports_;
    SetBounds(Left(), Top(), cw + now.Left + now.Right, ch + now.Top + now.Bottom);
    ApplyBounds();
  } else if (framed && ours && windowState_ == wsNormal) {
    SetBounds(Left(), Top(), width, height);
    ApplyBounds();
  } else {
    UserBounds(left, top, width, height);
    if (!ours) placed_.reset();
  }
  if (framed) AlignControls(nullptr);
}

namespace {

// The window that has the keys, by handle: it may go while a modal window or
// a box is up.
HWND KeysHolder() {
  const TForm* f = FaceActiveForm();
  return f ? f->Handle() : 0;
}

// The keys go back to the window that had them before a modal window or a box
// took them, if it is still shown. Left to itself, a window manager gives them
// to a window of its own choice (openbox to none of a program whose windows
// are out of the taskbar), and the keyboard was lost until a click.
void GiveKeysBack(HWND holder) {
  const auto* f = dynamic_cast<const TForm*>(Application->FindControl(holder));
  if (f && f->Visible()) FaceActivate(f->Face());
}

}  // namespace

TModalResult TForm::ShowModal() {
  if (Visible() || modal_) return mrNone;  // only a hidden form can become modal
  const std::shared_ptr<bool> alive = alive_;
  const HWND holder = KeysHolder();
  modal_ = true;
  modalResult_ = mrNone;
  // A box raised while the window is modal belongs to it, and so stands over
  // it: owned by a window under it, the box brought that one up over this.
  AddOwnerWnd(Handle(), this);
  FaceSetModal(Face(), true);
  ShowRaw();
  for (;;) {
    if (Application->Terminated()) modalResult_ = mrCancel;
    else if (modalResult_ != mrNone) CloseModal();
    if (modalResult_ != mrNone) break;
    FaceWaitEvents();
    if (!*alive) {  // freed by a handler of the loop
      GiveKeysBack(holder);
      return mrCancel;
    }
  }
  modal_ = false;
  DelOwnerWnd(this);
  Hide();
  FaceSetModal(Face(), false);
  GiveKeysBack(holder);
  return modalResult_;
}

void TForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) modalResult_ = mrNone;
  else if (action == caFree) Release();
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (formStyle_ == fsMDIChild) action = (borderIcons_ & biMinimize) ? caMinimize : caNone;
  // A box the close handler shows runs the loop, which may free this form.
  const TGuarded<TForm> self(this);
  DoClose(action);
  if (!self || action == caNone) return;
  if (Application->MainForm() == this) Application->Terminate();
  else if (action == caHide) Hide();
  else if (action == caMinimize) SetWindowState(wsMinimized);
  else Release();
}

void TForm::SetVisible(bool v) {
  if (v && Visible()) FaceSetVisible(Face(), true);  // shown again: an MDI child comes to the front
  if (v) {
    shownOnce_ = true;
    TForm* owner = WindowOwner();
    FaceSetTransientParent(Face(), owner ? owner->Face() : nullptr);
    if (!Visible()) {
      // Mapped where it will stand framed, whatever moved the hidden window:
      // a first show learns its frame before the map (it was mapped a frame's
      // height too high and moved down after) where it can. At every show the
      // window awaits its place as after a restore: the window manager's
      // placing of the window it frames is not the user's (fluxbox moved a
      // window at the top edge aside; icewm reports a modal window a title bar
      // lower than it stands; openbox's report of a closed window's place,
      // where its frame stood, may come after the next show), and the window
      // is placed again with its frame. It is mapped in the state it is shown
      // in: mapped normal and maximized after, it was framed normal first
      // (fluxbox) around a client area placed for a frame still unknown, and
      // that framing was taken for the user's normal place.
      if (FaceAskFrame(Face()) && windowState_ == wsNormal) {
        restoreReports_ = kRestoreReports;
        restoring_.reset();
      }
      UpdateBorders();
      FaceSetWindowState(Face(), windowState_);
    }
  }
  TWinControl::SetVisible(v);
  if (v) {
    FaceSetWindowState(Face(), windowState_);
    UpdateBorders();  // a window system may tell the frame only now
  }
}

TForm* TForm::WindowOwner() const {
  if (!windowOwner_) return dynamic_cast<TForm*>(Owner());
  TForm* f = dynamic_cast<TForm*>(Application->FindControl(windowOwner_));
  if (!f) f = Application->MainForm();
  return f == this ? nullptr : f;
}

void TForm::SetTaskbarButton(bool own) {
  taskbarButton_ = own;
  FaceSetTaskbarEntry(Face(), own);
}

bool TForm::SetFormStyle(TFormStyle s) {
  if (s == formStyle_) return true;
  if (s == fsMDIChild) {
    TForm* frame = Application->MainForm();
    if (!frame || frame == this || frame->formStyle_ != fsMDIForm || !FaceSetMdiChild(Face(), frame->Face()))
      return false;
  } else if (formStyle_ == fsMDIChild) {
    FaceSetMdiChild(Face(), nullptr);
  }
  FaceSetMdiFrame(Face(), s == fsMDIForm);
  formStyle_ = s;
  FaceSetWindowStyle(Face(), borderStyle_, borderIcons_, s == fsStayOnTop);
  UpdateBorders();
  if (Visible()) FaceSetVisible(Face(), true);
  AlignControls(nullptr);
  return true;
}

void TForm::AlignRest(const TRect& r) {
  mdiArea_ = r;
  FaceSetMdiArea(Face(), r);
}

std::vector<TForm*> TForm::MdiList() const {
  std::vector<TForm*> out;
  for (TControl* c : FaceMdiChildren(Face()))
    if (auto* f = dynamic_cast<TForm*>(c)) out.push_back(f);
  return out;
}

int TForm::MDIChildCount() const { return static_cast<int>(MdiList().size()); }

TForm* TForm::MDIChildren(int i) const {
  const std::vector<TForm*> list = MdiList();
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : nullptr;
}

// A window that leaves normal before it stood where its restore put it keeps
// that place for its next restore: a window manager may restore a maximized
// window and maximize it again on its own (fluxbox when the screen changes),
// and then gives back at the user's restore the place it had before.
void TForm::SetWindowState(TWindowState s) {
  const bool restored = s == wsNormal && windowState_ != wsNormal;
  if (windowState_ == wsNormal && s != wsNormal) {
    if (AwaitsPlace()) restorePlace_ = restoring_;
    restoring_.reset();
    LeavesNormal();
  }
  windowState_ = s;
  if (Visible()) FaceSetWindowState(Face(), s);
  if (!restored || !restorePlace_) return;
  const RestorePlace p = *restorePlace_;
  restorePlace_.reset();
  Restore(p, true);
}

void TForm::SetRestorePlace(int left, int top, int clientWidth, int clientHeight) {
  const RestorePlace p{left, top, clientWidth, clientHeight};
  if (windowState_ != wsNormal) {
    restorePlace_ = p;
    return;
  }
  restorePlace_.reset();
  Restore(p, false);
}

// The window system has put a restored window back where it was: the place is
// given again over what it restored, with the borders the window has now, and
// inside the room when asked (the room may have shrunk since the place was
// given: a frame restored first). A window manager may tell the normal
// frame's borders only after the restore: the client area then stays where
// it was placed, and the frame around it lies off by their difference.
void TForm::Restore(const RestorePlace& p, bool inside) {
  borders_ = FaceBorders(Face());
  const int width = ClampSize(p.clientWidth) + borders_.Left + borders_.Right,
            height = ClampSize(p.clientHeight) + borders_.Top + borders_.Bottom;
  int left = p.left, top = p.top;
  if (inside) {
    const TRect room = Room();
    left = std::min(left, std::max(0, room.Right - width));
    top = std::min(top, std::max(0, room.Bottom - height));
  }
  if (Visible()) {
    restoreReports_ = kRestoreReports;  // before the placing, which asks to hear where it stands
    restoring_ = p;
  }
  SetBounds(left, top, width, height);
  ApplyBounds();
  Restored();
}

TRect TForm::Room() const {
  const TForm* frame = Application->MainForm();
  const TRect area = frame ? frame->MDIArea() : TRect{};
  if (formStyle_ != fsMDIChild || area.Right <= area.Left || area.Bottom <= area.Top)
    return {0, 0, Screen->Width(), Screen->Height()};
  return {0, 0, area.Right - area.Left, area.Bottom - area.Top};
}

void TForm::Release() {
  releasePending_ = true;
  Application->PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TForm::WndProc(TMessage& m) {
  if (m.Msg == CM_RELEASE) {
    delete this;
    return;
  }
  if (m.Msg == WM_SYSCOMMAND) {
    switch (m.WParam & 0xFFF0) {
      case SC_MINIMIZE: SetWindowState(wsMinimized); return;
      case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
      case SC_RESTORE: SetWindowState(wsNormal); return;
      default: break;
    }
  }
  TWinControl::WndProc(m);
}

TWinControl* TForm::ActiveControl() const { return Application->FindControl(activeControl_); }

// ---- focus

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;  // the top of the chain, the form, is visible: shown
}

bool TWinControl::Focused() const { return FaceHasFocus(Face()); }

bool TWinControl::SetFocus() {
  TForm* form = dynamic_cast<TForm*>(TopParent());
  if (!form || !CanFocus()) return false;
  if (form->ActiveControl() != this) Entering();
  form->NoteActive(this);
  FaceSetFocus(Face());
  return true;
}

bool TForm::SetFocus() {
  TWinControl* to = ActiveControl();
  if (!to || to == this || !to->CanFocus()) to = FindNextControl(nullptr, true);
  if (to && to != this) return to->SetFocus();
  return TWinControl::SetFocus();
}

void TForm::DefocusControl(TControl* hidden) {
  TWinControl* active = ActiveControl();
  bool inside = false;
  for (TControl* c = active; c && !inside; c = c->Parent()) inside = c == hidden;
  if (!inside) return;
  const bool had = active->Focused();
  NoteActive(nullptr);
  if (had) FaceSetFocus(Face());
}

// ---- TScreen

int TScreen::Width() const { return testWidth_ > 0 ? testWidth_ : FaceScreenWidth(); }
int TScreen::Height() const { return testHeight_ > 0 ? testHeight_ : FaceScreenHeight(); }

TForm* TScreen::ActiveForm() const { return FaceActiveForm(); }

void TScreen::CursorPos(int& x, int& y) const {
  if (CursorPosSource) CursorPosSource(x, y);
  else FaceCursorPos(x, y);
}

void TScreen::SetSizeForTest(int width, int height) {
  testWidth_ = width;
  testHeight_ = height;
}

// ---- TTimer

namespace {
bool gManualTimers = false;
std::uint64_t gManualNow = 0;
std::vector<TTimer*> gTimers;  // live timers, in creation order
}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), face_(FaceTimerNew(this)) {
  gTimers.push_back(this);
  Update();
}

TTimer::~TTimer() {
  gTimers.erase(std::find(gTimers.begin(), gTimers.end(), this));
  FaceTimerFree(face_);
}

void TTimer::UseManualTimers(bool on) {
  if (!gTimers.empty()) return;
  gManualTimers = on;
  gManualNow = 0;
}

void TTimer::AdvanceTimers(std::uint32_t ms) {
  const std::uint64_t until = gManualNow + ms;
  for (;;) {
    TTimer* next = nullptr;  // looked for anew: a handler may make or free timers
    for (TTimer* t : gTimers)
      if (t->running_ && t->due_ <= until && (!next || t->due_ < next->due_)) next = t;
    if (!next) break;
    gManualNow = next->due_;
    next->due_ += next->interval_;
    if (next->OnTimer) next->OnTimer(next);
  }
  gManualNow = until;
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Update();
}

// The system's timer counts in a signed int: a longer interval would turn
// negative there and never fire, so it is held at the longest one it takes.
void TTimer::SetInterval(std::uint32_t ms) {
  ms = std::min<std::uint32_t>(ms, std::numeric_limits<std::int32_t>::max());
  if (ms == interval_) return;
  interval_ = ms;
  Stop();  // a new interval starts a new schedule
  Update();
}

void TTimer::Stop() {
  running_ = false;
  FaceTimerStop(face_);
}

void TTimer::Update() {
  if (!enabled_ || interval_ == 0) Stop();
  else if (gManualTimers) {
    if (!running_) due_ = gManualNow + interval_;
    running_ = true;
  } else if (!FaceTimerActive(face_)) FaceTimerStart(face_, interval_);
}

// ---- TApplication: queue and registry

namespace {

// A message box asked for on another thread, with the answer it waits for.
struct BoxCall {
  TBoxRequest req;
  std::mutex mx;
  std::condition_variable cv;
  bool done = false;
  int answer = 0;

  void Answer(int a) {
    std::lock_guard<std::mutex> g(mx);
    answer = a;
    done = true;
    cv.notify_all();
  }
};

// A posted message waiting in the queue.
struct Posted {
  HWND wnd = 0;
  std::uint32_t msg = 0;
  WPARAM w = 0;
  LPARAM l = 0;
  std::shared_ptr<BoxCall> box;  // a box asked for on another thread
};

std::mutex gQueueMx;
std::deque<Posted> gQueue;
bool gWakePending = false;
bool gClosing = false;

std::mutex gRegMx;
std::unordered_map<HWND, TWinControl*> gWindows;
HWND gLastHandle = 0;

std::thread::id gGuiThread;
TBoxFace gBoxFace;

bool SeamPost(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l) {
  return Application && Application->PostMessage(wnd, msg, w, l);
}

void SeamProcess() {
  if (Application && Application->IsGuiThread()) Application->ProcessMessages();
}

const TWinMsgSeam kSeam{SeamPost, SeamProcess};

// The foundation's boxes, shown by the application from any thread.
class AppBoxes : public MesBoxProvider {
 public:
  int Show(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) override {
    return Application ? Application->MessageBox(owner, text, caption, style) : IDOK;
  }
};

// Queues one entry and makes sure the loop will look at the queue.
bool Enqueue(Posted p) {
  std::lock_guard<std::mutex> g(gQueueMx);
  if (gClosing) return false;
  gQueue.push_back(std::move(p));
  if (!gWakePending) {
    gWakePending = true;
    FaceAppWake(Application->Face());
  }
  return true;
}

int ShowBoxHere(const TBoxRequest& r) {
  const HWND holder = KeysHolder();
  const int answer = gBoxFace ? gBoxFace(r) : FaceShowBox(r);
  GiveKeysBack(holder);
  return answer;
}

// A message delivered by the queue or sent: what its handler lets escape ends
// here, as at every Qt handler.
LRESULT Deliver(TWinControl* c, std::uint32_t msg, WPARAM w, LPARAM l) {
  try {
    return c->Perform(msg, w, l);
  } catch (const std::exception& e) {
    Application->HandleException(e.what());
  } catch (...) {
    Application->HandleException("unknown exception");
  }
  return 0;
}

}  // namespace

void TScreen::SimulateDisplayChange(int width, int height) {
  SetSizeForTest(width, height);
  TellDisplayChange();
}

void TScreen::TellDisplayChange() {
  std::vector<HWND> forms;
  {
    std::lock_guard<std::mutex> g(gRegMx);
    for (const auto& [wnd, c] : gWindows) {
      const auto* f = dynamic_cast<const TForm*>(c);
      if (f && !f->Parent() && f->FormStyle() != fsMDIChild && f->ShownOnce()) forms.push_back(wnd);
    }
  }
  std::sort(forms.begin(), forms.end());  // handles grow with creation
  for (HWND wnd : forms) Application->PostMessage(wnd, WM_DISPLAYCHANGE, 0, 0);
}

TApplication::TApplication() : TComponent(nullptr) {
  gGuiThread = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> g(gQueueMx);
    gClosing = false;
    gWakePending = false;
  }
  Application = this;
  face_ = FaceAppNew(this);
  Screen = new TScreen();
  SetWinMsgSeam(&kSeam);
  SetMesBoxProvider(std::make_shared<AppBoxes>());
}

TApplication::~TApplication() {
  SetWinMsgSeam(nullptr);
  SetMesBoxProvider(nullptr);
  std::deque<Posted> rest;
  {
    std::lock_guard<std::mutex> g(gQueueMx);
    gClosing = true;
    rest.swap(gQueue);
  }
  // A worker still waiting for a box gets no answer (0) rather than waiting forever.
  for (Posted& p : rest)
    if (p.box) p.box->Answer(0);
  delete Screen;
  Screen = nullptr;
  FaceAppFree(face_);
  gBoxFace = nullptr;
  Application = nullptr;
}

bool TApplication::IsGuiThread() const { return std::this_thread::get_id() == gGuiThread; }

HWND TApplication::RegisterWindow(TWinControl* c) {
  std::lock_guard<std::mutex> g(gRegMx);
  gWindows[++gLastHandle] = c;
  return gLastHandle;
}

void TApplication::UnregisterWindow(HWND wnd) {
  std::lock_guard<std::mutex> g(gRegMx);
  gWindows.erase(wnd);
}

TWinControl* TApplication::FindControl(HWND wnd) const {
  std::lock_guard<std::mutex> g(gRegMx);
  auto it = gWindows.find(wnd);
  return it == gWindows.end() ? nullptr : it->second;
}

bool TApplication::PostMessage(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l) {
  {
    std::lock_guard<std::mutex> g(gRegMx);
    if (!gWindows.count(wnd)) return false;
  }
  return Enqueue({wnd, msg, w, l, nullptr});
}

LRESULT TApplication::SendMessage(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l) {
  if (!IsGuiThread()) return 0;  // only posting crosses threads
  TWinControl* c = FindControl(wnd);
  return c ? Deliver(c, msg, w, l) : 0;
}

void TApplication::Terminate() { Enqueue({0, WM_QUIT, 0, 0, nullptr}); }

bool TApplication::DispatchOne() {
  Posted p;
  {
    std::lock_guard<std::mutex> g(gQueueMx);
    if (gQueue.empty()) return false;
    p = std::move(gQueue.front());
    gQueue.pop_front();
    // Keep a wake-up pending while more wait, so that a loop nested inside this
    // delivery (a modal form, a box) goes on with the queue.
    if (!gQueue.empty() && !gWakePending) {
      gWakePending = true;
      FaceAppWake(face_);
    }
  }
  if (p.box) {
    p.box->Answer(ShowBoxHere(p.box->req));
  } else if (p.wnd == 0 && p.msg == WM_QUIT) {
    terminated_ = true;
  } else if (TWinControl* c = FindControl(p.wnd)) {
    Deliver(c, p.msg, p.w, p.l);
  }  // else the window died after the post: dropped
  return true;
}

void TApplication::Wake() {
  {
    std::lock_guard<std::mutex> g(gQueueMx);
    gWakePending = false;
  }
  DispatchOne();
}

void TApplication::ProcessMessages() {
  FaceProcessEvents();
  // What was queued when the call began is delivered; what it posts waits.
  std::size_t n;
  {
    std::lock_guard<std::mutex> g(gQueueMx);
    n = gQueue.size();
  }
  while (n-- && DispatchOne()) {
  }
}

void TApplication::Run() {
  while (!terminated_) FaceWaitEvents();
}

// The main form stands for the program in the window system's taskbar (there
// is no hidden application window that would): it has an entry of its own,
// whatever kind of window it is.
void TApplication::SetMainForm(TForm* form) {
  mainForm_ = form;
  if (form) form->SetTaskbarButton(true);
  DefOwnerWnd.store(form ? form->Handle() : 0);
}

void TApplication::FormGone(TForm* f) {
  if (mainForm_ == f) SetMainForm(nullptr);
}

int TApplication::MessageBox(HWND owner, std::string_view text, std::string_view caption,
                             std::uint32_t style) {
  TBoxRequest r{owner, std::string(text), std::string(caption), style};
  if (IsGuiThread()) return ShowBoxHere(r);
  auto call = std::make_shared<BoxCall>();
  call->req = std::move(r);
  if (!Enqueue({0, 0, 0, 0, call})) return 0;
  std::unique_lock<std::mutex> g(call->mx);
  call->cv.wait(g, [&] { return call->done; });
  return call->answer;
}

void TApplication::SetIcon(std::string_view bmp) {
  icon_ = bmp;
  FaceSetAppIcon(bmp);
}

void TApplication::SetBoxFace(TBoxFace face) { gBoxFace = std::move(face); }

int TApplication::ShowWindowBox(const TBoxRequest& r) { return FaceShowBox(r); }

void TApplication::HandleException(std::string_view text) {
  LogToFile("except.txt", std::string(text), 0);
  auto call = std::make_shared<BoxCall>();  // nobody waits for the answer
  call->req = {mainForm_ ? mainForm_->Handle() : 0, std::string(text), "", MB_OK | MB_ICONERROR};
  Enqueue({0, 0, 0, 0, call});
}
