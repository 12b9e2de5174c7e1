// Forms, the screen, timers and the application object.
//
// The application object owns the one message queue of the process and the
// registry of window handles. PostMessage works from any thread and keeps one
// order for all windows; the main loop (Run), modal loops (ShowModal), message
// boxes and ProcessMessages all deliver the same queue. Terminate is queued
// behind what was posted before it.
//
//   Application = new TApplication();   // creates the Qt application
//   auto* f = new TForm(nullptr); Application->SetMainForm(f); f->Show();
//   Application->Run();                 // until the main form closes
//   delete f; delete Application;
//
// The application installs its box as the foundation's message-box provider, so
// MessageError and its kin show Qt boxes on the GUI thread from any thread.
// Only PostMessage and MessageBox may be called off the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/msgbox.h"
#include "platform/vcl/controls.h"

// The frame of a form: none, fixed, sizeable, dialog or tool window.
enum TBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// Buttons of a form's caption bar, as bits.
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = std::uint8_t;  // A set of TBorderIcon bits.
// What closing a form does with it.
enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
// Whether a form is shown normal, minimised or maximised.
enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
// Whether a form is plain, a child or frame of a multi-document window, or stays on top.
enum TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

// System commands (wParam of WM_SYSCOMMAND, masked with 0xFFF0).
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr WPARAM SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_RESTORE = 0xF120;

using TModalResult = int;  // The result a modal form or a message box ends with.
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

class TMainMenu;

// A top-level window: caption, frame, menu, modal showing and closing.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons i);
  // MDI. An MDI frame (fsMDIForm) shows its children in an area that takes
  // what the aligned controls leave of its client area. An MDI child lives
  // in the main form's area (false, and nothing changes, when the main form
  // is no MDI frame): Left and Top count from the area, and its borders are
  // its window's frame there. A style may change at any time; a child set
  // back to fsNormal returns to a window of its own. A frame freed first
  // leaves its children hidden in windows of their own.
  TFormStyle FormStyle() const { return formStyle_; }
  bool SetFormStyle(TFormStyle s);
  // The children of an MDI frame, the most recently activated first.
  int MDIChildCount() const;
  TForm* MDIChildren(int i) const;
  // The frame's area in its client coordinates (empty before the first
  // alignment): where its children are placed and seen.
  TRect MDIArea() const { return mdiArea_; }

  // The frame the window system draws (none for bsNone) and the menu bar.
  // When they change, the client size stays and the outer size follows.
  TRect Borders() const override { return borders_; }
  // A window is at most kScreenMultiple screens wide and high: a larger one
  // shows nothing more and costs memory and time in proportion to its area.
  static constexpr int kScreenMultiple = 2;
  void SetBounds(int left, int top, int width, int height) override;

  // Two kinds of show. Show and ShowModal are virtual, for a class that
  // prepares itself before each show; ShowRaw (and Visible) only makes the
  // window visible and never reaches them. An owning form is the window's
  // transient parent for the window system, nothing more: hiding the owner
  // hides nothing else.
  virtual void Show() { ShowRaw(); }
  void ShowRaw() { SetVisible(true); }
  void SetVisible(bool v) override;
  // Set once the form has been shown; display changes reach it from then on.
  bool ShownOnce() const { return shownOnce_; }
  // The window that owns this one for the window system only (its transient
  // parent), kept by handle apart from the component owner: freeing it frees
  // nothing here. While it lives it replaces the owning form; once it is gone
  // the application's main form takes its place.
  void SetWindowOwner(TForm* f) { windowOwner_ = f ? f->Handle() : 0; }
  TForm* WindowOwner() const;
  // Whether the window has an entry of its own in the window system's
  // taskbar; a new form has one. Switched at once, shown or not; where the
  // window system leaves the taskbar to itself (Wayland) only kept.
  bool TaskbarButton() const { return taskbarButton_; }
  void SetTaskbarButton(bool own);
  void Hide() { SetVisible(false); }
  // Shows the form (raw) modal to the whole application and runs a loop
  // until ModalResult is set, the form is closed or freed, or the
  // application ends; the keys then go back to the window that had them (as
  // after a box). A ModalResult runs the close steps: CloseQuery, then
  // DoClose with caHide; caNone clears ModalResult and the loop goes on.
  virtual TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Modal() const { return modal_; }
  // Asks CloseQuery, then DoClose with the default action (caHide; for an
  // MDI child caMinimize, or caNone without a minimize icon); caHide hides,
  // caMinimize minimises, caFree releases the form. Closing the main form
  // ends the application.
  void Close();
  virtual bool CloseQuery();
  // Raises OnClose; a class may override it without raising the event.
  virtual void DoClose(TCloseAction& action);
  // Minimised, maximised or normal; kept while hidden and applied at show.
  // The window system's own changes arrive as WM_SYSCOMMAND through WndProc,
  // whose base handling takes them; a class that swallows the message keeps
  // the window as it was.
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  // The place the window takes when it next leaves the minimised or maximised
  // state for normal: its outer left and top and its client size. The window
  // system would give back the place the window had before, which a change
  // of the screen since may have left off the new one. Kept until then (a
  // later call replaces it), when a window that would pass the right or
  // bottom of its room moves back in, never before the room's corner; a
  // normal window takes it at once, as given. Restored tells that the window
  // took the place.
  void SetRestorePlace(int left, int top, int clientWidth, int clientHeight);
  // Where the window is seen, in its own coordinates: an MDI child's frame's
  // area (the screen while the frame has none laid out), the screen for any
  // other window.
  TRect Room() const;
  // Frees the form from the loop, after the handler that asks for it returns.
  void Release();
  // True once Release was asked for: the form is closed and only waits for the
  // loop. An owner that must see it gone before going on may free it itself.
  bool ReleasePending() const { return releasePending_; }

  // The menu bar (menus.cpp); null for none. Unset when the menu is freed.
  TMainMenu* Menu() const { return menu_.get(); }
  void SetMenu(TMainMenu* m);
  void MenuChanged();

  // The windowed control that has (or last had) the focus on this form.
  TWinControl* ActiveControl() const;
  // A form asked for the focus gives it to its active control, as the
  // keyboard expects it there; a form without one that can take it (a window
  // opened for the first time) gives it to the first control of its tab order
  // that can, as Tab would find it. The form's own window takes it only when
  // no control of it can.
  bool SetFocus() override;
  bool SetActiveControl(TWinControl* c) { return c ? c->SetFocus() : false; }

  std::function<void(TForm*, bool& canClose)> OnCloseQuery;
  std::function<void(TForm*, TCloseAction& action)> OnClose;

  void WndProc(TMessage& m) override;
  // Called by the focus code and the Qt face.
  void NoteActive(TWinControl* c) { activeControl_ = c ? c->Handle() : 0; }
  // A control of this form is being hidden, and a hidden control takes no
  // keys: an active control inside it is forgotten, and the keyboard it had
  // stays with the form's own window.
  void DefocusControl(TControl* hidden);
  // Called by the Qt face when the window system moved or sized the window
  // (its outer place, frame included): the form takes it, with the borders
  // the window system gives now, since a window manager frames a window some
  // time after it was shown; the controls are aligned to that client area.
  void UserFrame(int left, int top, int width, int height);
  // The window was placed by a restore or a change of the screen and no
  // report has told yet that it stands there: the Qt face then asks the
  // window system where it stands once its window manager has handled the
  // placing, and tells the form by UserFrame.
  bool AwaitsPlace() const { return restoreReports_ > 0; }

 protected:
  virtual void Restored() {}
  // The window is about to leave the normal state (to minimized or
  // maximized, asked by the program or the user): its bounds are still the
  // normal ones, which the window system may replace at once.
  virtual void LeavesNormal() {}

 private:
  void UpdateBorders();
  void AlignRest(const TRect& r) override;
  std::vector<TForm*> MdiList() const;

  TWindowState windowState_ = wsNormal;
  TFormStyle formStyle_ = fsNormal;
  TBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  // Left, top, client width and client height for the next return to normal.
  struct RestorePlace {
    int left, top, clientWidth, clientHeight;
  };
  void Restore(const RestorePlace& p, bool inside);
  std::optional<RestorePlace> restorePlace_;
  // Reports of another place the window system may still send from before it
  // took the place a restore, a change of the screen or a show with its frame
  // unknown gave: each places the window there again. Past this many the
  // window system is taken to keep the window elsewhere.
  static constexpr int kRestoreReports = 8;
  int restoreReports_ = 0;
  // The place the last restore gave while the window awaits it.
  std::optional<RestorePlace> restoring_;
  TRect borders_;
  // Where the program last placed the client area (menu bar included); none
  // once the window system placed it.
  std::optional<TPoint> placed_;
  TRect mdiArea_;
  TGuarded<TMainMenu> menu_;
  HWND activeControl_ = 0;  // by handle: the control may die first
  HWND windowOwner_ = 0;
  void CloseModal();
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  bool shownOnce_ = false;
  bool releasePending_ = false;
  bool taskbarButton_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The screen: its size, the forms on it and the mouse pointer shape.
class TScreen : public TComponent {
 public:
  TScreen() : TComponent(nullptr) {}
  int Width() const;
  int Height() const;
  // The form whose window has the keys (an MDI frame for its children); null
  // while no window of the program has them.
  TForm* ActiveForm() const;
  // Posts WM_DISPLAYCHANGE to every top-level form that has been shown,
  // hidden ones included, in the order they were created: what the face does
  // whenever the primary screen's size changes.
  void TellDisplayChange();
  // Test seams. A size set here replaces the display's (0, 0 gives it back).
  void SetSizeForTest(int width, int height);
  // Sets the size and tells the forms, as a change of the display would.
  void SimulateDisplayChange(int width, int height);
  // The mouse pointer on the screen: from CursorPosSource when a test sets
  // one, else from the display.
  void CursorPos(int& x, int& y) const;
  std::function<void(int& x, int& y)> CursorPosSource;

 private:
  int testWidth_ = 0, testHeight_ = 0;
};

struct FaceTimer;  // defined by the Qt face

// Fires OnTimer on the GUI thread every Interval ms while Enabled. Enabling a
// running timer keeps its schedule; an Interval of 0 stops it.
//
// Tests switch every timer to a clock advanced by hand: AdvanceTimers fires,
// in time order (creation order on a tie), each tick that falls due.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  // Switches between Qt's clock and the hand-advanced one; only while no
  // timer lives.
  static void UseManualTimers(bool on);
  static void AdvanceTimers(std::uint32_t ms);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);
  std::function<void(TTimer*)> OnTimer;

 private:
  void Update();
  void Stop();
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  bool running_ = false;     // on the manual clock
  std::uint64_t due_ = 0;    // the manual clock's time of the next tick
  FaceTimer* face_ = nullptr;
};

// A message box as asked for: owner, text, caption and style; the provider answers it.
struct TBoxRequest {
  HWND Owner = 0;
  std::string Text, Caption;  // 1251; CR LF breaks lines
  std::uint32_t Style = 0;
};
// Shows a box on the GUI thread and returns its answer; the Qt box by default.
using TBoxFace = std::function<int(const TBoxRequest&)>;

struct FaceApp;  // defined by the Qt face

// The program: its main form, its message loop, posted messages and message boxes.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l);
  LRESULT SendMessage(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l);
  // Delivers what is pending now, then returns.
  void ProcessMessages();
  // Runs the main loop until Terminate is delivered.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  bool IsGuiThread() const;

  TForm* MainForm() const { return mainForm_; }
  // The main form ends the application when closed, owns the boxes of
  // threads without a window of their own (the foundation's default owner)
  // and stands for the program in the taskbar: it is given an entry.
  void SetMainForm(TForm* form);
  int HintHidePause = 2500;
  // The application's name where the window system shows the application as
  // a whole (the caption of its minimised window), and the title of a box
  // asked for without a caption; 1251.
  std::string Title;
  // The picture of every window of the application in its title bar and the
  // taskbar: a BMP file's bytes; empty: the window system's own.
  void SetIcon(std::string_view bmp);
  const std::string& Icon() const { return icon_; }

  // The windowed control of a handle on the GUI thread; null when gone.
  TWinControl* FindControl(HWND wnd) const;

  // Shows a box from any thread: a worker waits while the GUI thread shows it.
  int MessageBox(HWND owner, std::string_view text, std::string_view caption, std::uint32_t style);
  // Replaces what shows the box on the GUI thread (empty: the Qt box).
  void SetBoxFace(TBoxFace face);
  // The Qt box itself, on the GUI thread: for a face that notes each box and
  // still leaves it to the user.
  static int ShowWindowBox(const TBoxRequest& r);

  // An exception that a handler let escape, caught where Qt called us: the
  // text goes as a time-stamped line to "except.txt" in the current folder,
  // and a box with it is shown from the loop, after the handler is gone.
  void HandleException(std::string_view text);

  // Used by controls and the Qt face.
  HWND RegisterWindow(TWinControl* c);
  void UnregisterWindow(HWND wnd);
  void FormGone(TForm* f);
  FaceApp* Face() const { return face_; }
  // Delivers the oldest queued message; false when the queue was empty.
  bool DispatchOne();
  // The loop's turn after a wake-up: frees parked widgets, delivers one message.
  void Wake();

 private:
  FaceApp* face_ = nullptr;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::string icon_;
};

extern TApplication* Application;
extern TScreen* Screen;

// Presses and releases a key on a window as the keyboard would (wnd 0: the
// open pop-up menu, else the control with the keys in the active modal
// window, else the one in the active window: none when no window of the
// program has the keys); for tests and key macros.
bool SimulateKey(HWND wnd, std::uint16_t vk, TShiftState shift = 0);
// Types UTF-8 text into a window (as SimulateKey picks it) a character at a
// time, as an input method gives characters no key names; for tests.
bool SimulateTyping(HWND wnd, std::string_view utf8);
// Presses a mouse button at (x, y) and releases it at (upX, upY), in the
// control's own coordinates, as the mouse would; for tests.
// A release elsewhere than the press comes after a move there with the
// button held (a drag).
bool SimulateClick(TControl* c, int x, int y, int upX, int upY, TMouseButton b = mbLeft);
// Turns the wheel over the control at x, y: delta 120 a notch away from the
// user (up), -120 towards him (down); for tests.
bool SimulateWheel(TControl* c, int x, int y, int delta);
// Renders a window with its children into a PNG file (name in 1251).
bool GrabToPng(HWND wnd, const std::string& fileName);
// Renders the screen as the user sees it into a PNG file: every shown window
// in its place, pop-ups over them (a sub-menu over its menu), what lies off
// the screen cut away and the empty screen black.
bool GrabScreenToPng(const std::string& fileName);
// The same for the whole top-level window of a control: a form's menu bar
// with its client area (the window system's border is not drawn).
bool GrabFormToPng(HWND wnd, const std::string& fileName);
