// What the files of the Qt face share (private to platform/vcl: only the qt*.cpp
// files include it, since it names Qt types). The face is split by job:
//
//   qtlook.cpp      text, colours and fonts to Qt's
//   qthandlers.cpp  our handlers on Qt's stack, parked objects, deferred bounds
//   qtkeys.cpp      keys, buttons and shift states
//   qtwidgets.cpp   the widget of each control, the frame of each form
//   qtwrapped.cpp   the Qt widgets of wrapped controls (edits, lists, tree, bars)
//   qtmdi.cpp       MDI frames and children
//   qttaskbar.cpp   a form's taskbar entry (X11)
//   qtplace.cpp     where a form's window stands, its frame before the map,
//                   the window manager's work area and barriers (X11)
//   qtkeyboard.cpp  the keyboard's language and Caps Lock (X11)
//   qtmenus.cpp     menu bars and pop-up menus
//   qtmenucols.cpp  menus whose items start new columns
//   qtcanvas.cpp    the canvas's drawing
//   qtbitmaps.cpp   bitmaps
//   qttimers.cpp    timers
//   qtapp.cpp       the Qt application, its look and wake-ups, the screen
//   qtdialogs.cpp   the message box and the font dialog
//   qtsiminput.cpp  simulated input and window grabs for the tests
//   qtdrawntext.cpp the texts a widget's paint draws, for the tests
//   classicstyle.cpp  the application's style
//
// Widgets only show what our objects hold. Each control owns its widget; when
// a control dies while one of our Qt handlers is on the stack (a form freed
// from its own key handler), its widget is parked, hidden and unparented, and
// deleted from the loop once no handler is running. Every Qt handler that
// calls into our objects does so through AtBoundary.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMargins>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Menus whose items may start a new column (qtmenucols.cpp).
class QMenu;
class QAction;
QMenu* NewColumnMenu(const QString& title);
void MarkColumnStart(QAction* a, bool on);
QRect ItemRect(QWidget* menu, QAction* a);

// A text a widget's paint drew and the rectangle it took (qtdrawntext.cpp).
struct DrawnText {
  QString text;
  QRectF at;  // in the widget's coordinates: from the text's start, ascent and descent
};
// Every text the widget's paint draws, in the order drawn; for tests.
std::vector<DrawnText> DrawnTexts(QWidget* w);

#include "platform/vcl/face.h"

class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace qtface {

// ---- text, colours and fonts (qtlook.cpp)

QString Q(std::string_view text1251);  // 1251 to Qt's text
QColor QColorOf(TColor c);
QFont QFontOf(const TFont& f);

// The Qt font and its metrics of a font, kept for the last few fonts used:
// building them for every measured or drawn text dominated the painting of
// owner-drawn cells. Emptied with the Qt application (ClearFonts).
struct FontEntry {
  std::string name;
  int size = 0;
  TFontStyles style = 0;
  TFontPitch pitch = fpDefault;
  std::uint8_t quality = 0;
  std::optional<QFont> font;
  std::optional<QFontMetrics> metrics;
};
const FontEntry& FontOf(const TFont& f);
void ClearFonts();

// ---- handlers on the stack and parked objects (qthandlers.cpp)

extern int gDepth;     // our Qt handlers now running
extern int gPainting;  // paint events now running
// Controls given new bounds during a paint: applied from the loop afterwards.
extern std::vector<QPointer<QWidget>> gPendingBounds;

// Marks the span of a handler run, so that work parked during it runs after the outermost one.
struct HandlerScope {
  HandlerScope() { ++gDepth; }
  ~HandlerScope();  // the last one out wakes the loop for what waits on it
};

// Runs one of our handlers from a Qt handler: an exception it lets escape
// ends here, logged and reported by the application, and the program goes on.
template <class F>
void AtBoundary(F&& f) {
  HandlerScope scope;
  try {
    f();
  } catch (const std::exception& e) {
    if (Application) Application->HandleException(e.what());
  } catch (...) {
    if (Application) Application->HandleException("unknown exception");
  }
}

void Park(QObject* o);   // deleted now, or once no handler runs
void FlushParked();      // from the loop
void ApplyPendingBounds();

// ---- keys and buttons (qtkeys.cpp)

std::uint16_t VkOf(const QKeyEvent* e);  // 0: a key of no virtual key
int QtKeyOf(std::uint16_t vk);           // 0: none
TMouseButton ButtonOf(Qt::MouseButton b);
TShiftState ShiftOf(Qt::KeyboardModifiers m);
// The character of a key in 1251; 0: none.
char CharOf(const QKeyEvent* e, std::uint16_t vk, TShiftState shift);

}  // namespace qtface

// ---- surfaces and widgets (qtwidgets.cpp)

// Where a canvas draws: a control during its paint, or a bitmap.
struct FaceSurface {
  QPainter* painter = nullptr;  // a control inside its paint
  QImage* image = nullptr;      // a bitmap
};

// The image of a bitmap with its drawing surface.
struct FaceImage {
  QImage image;
  FaceSurface surface;
};

struct FormFrame;

// The client area of a control; for a form it sits inside the form's frame.
// A wrapped control's Qt widget (inner) fills it; the keys and mouse events
// of that widget come here first (RouteKey, RouteMouse), so that the
// control's handlers see them before Qt does.
struct FaceWidget : QWidget {
  FaceWidget(TControl* c, TFaceKind k);
  // The inner widget dies after this part of us: it must not report here.
  ~FaceWidget() override;

  TControl* ctl;  // null once the control is gone
  TFaceKind kind;
  FormFrame* frame = nullptr;  // a form's top-level window
  QMdiSubWindow* sub = nullptr;  // an MDI child's window inside its frame's area
  QMdiArea* area = nullptr;      // an MDI frame's client area for its children
  QWidget* inner = nullptr;      // the Qt widget a wrapped control shows, filling it
  bool clickArmed = false;     // a left press came in; its release inside clicks
  bool clearGround = false;    // no fill in the control's colour before its Paint
  int quiet = 0;               // our own changes to the inner widget: no notices
  QObject* filter = nullptr;   // routes the inner widget's input here

  // What became of a key: Qt may still handle it (Pass), with another
  // character (Replace, in ch), or the control took it (Done).
  enum class KeyFate { Pass, Replace, Done };

  KeyFate RouteKey(QKeyEvent* e, char& ch);
  // A mouse event at p in this widget's coordinates.
  void RouteMouse(QMouseEvent* e, QPoint p);
  void FocusArrived(Qt::FocusReason why);
  // Why tells keys that only a menu holds for a while from keys gone.
  void FocusLeft(Qt::FocusReason why);
  // Makes w (the inner widget or a part of it) report its input here.
  void Wrap(QWidget* w);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool focusNextPrevChild(bool next) override;
};

// The window around a form's client area: the window system's frame, and the
// menu bar above the client area.
struct FormFrame : QWidget {
  explicit FormFrame(FaceWidget* c);
  ~FormFrame() override;

  FaceWidget* client;
  QPointer<QMenuBar> bar;
  // In the taskbar or out of it, as the form asked; unset: as the window
  // manager decides.
  std::optional<bool> taskbarEntry;

  // The window system's frame around the window, or the last one it had
  // while it has none (hidden, or shown and not yet framed again).
  QMargins Frame() const;
  void ForgetFrame() { lastFrame_ = {}; }
  // The frame the window system said it will give the window, before its map.
  void KnowFrame(const QMargins& m) { lastFrame_ = m; }
  // A bar with no visible item takes no room.
  int BarHeight() const;
  void Place();  // the bar and the client area inside the window
  // We ask the window system for a state (minimised, maximised, neither): its
  // answer comes later and must not read as the user's change.
  void AskState(Qt::WindowStates s);
  // The window system's frame compared with the form's borders: a new one is
  // told to the form as a move would be.
  void CheckFrame();
  // Where the window (the area inside the window manager's frame) goes for
  // the form's outer place and size, with the frame it has or last had.
  QRect PlaceFor(int left, int top, int width, int height) const;
  // The window's place and size (g, inside the frame) as the window system
  // has them, to the form with the frame.
  void TellGeometry(const QRect& g);
  // Where the X server last said the window stands, when it was asked
  // (PlaceFormsAgain): a window manager may refuse a placing without a word,
  // and Qt then holds the place it asked for as had. A placing asked while
  // the window stands elsewhere is asked of the window system itself.
  std::optional<QRect> shown;
  // A report of the window's place waits for the window manager's answer
  // (UserGeometry).
  bool held = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Sees every state the window system reports, before the frame does.
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // The window system's frame differs from the form's borders.
  bool NewFrame() const;
  void UserGeometry(QEvent* e);
  // The window's frame, were the window at g, fills the screen's work area
  // across or from top to bottom.
  bool FillsOneWay(const QRect& g) const;

  // The states asked for whose answers may still come, oldest first, and the
  // window they were asked of.
  std::vector<Qt::WindowStates> asked_;
  QPointer<QWindow> asker_;
  mutable QMargins lastFrame_;
};

namespace qtface {

// The Qt widget a wrapped control of this kind shows (qtwrapped.cpp); null
// for a control drawn by the library.
QWidget* NewInner(FaceWidget* w, TFaceKind kind);

// Asks for the pop-up menu of whatever has the keyboard in w's window, as the
// window system asks for it on the Menu key (qtwidgets.cpp).
void AskContextMenu(QWidget* w);

// Selects the first menu of the bar of w's window, as Alt pressed and
// released alone does, and gives the bar the keys until it is left; false
// where the window shows no bar (qtmenus.cpp).
bool EnterMenuBar(QWidget* w);

// MDI (qtmdi.cpp): an MDI child's client area taken out of its window back
// into its own frame; every child of a frame's area so.
void Unmdi(FaceWidget* w);
void UnmdiAll(FaceWidget* frame);
// An MDI child's window takes a state asked by the form: what its title bar's
// buttons do goes to the form as a system command, this does not.
void SetSubState(QMdiSubWindow* sub, Qt::WindowStates s);

// The user changed the state of a form's window (its frame, or its window in
// an MDI frame's area) through the window system: asked of the form as a
// system command, which may refuse it; the window then shows the form's state.
void TellUserState(QWidget* window, FaceWidget* client);

// Where the X server has each shown normal form's window, told to a form
// that awaits its place (TForm::AwaitsPlace), which places it again when it
// stands elsewhere; with all (the window manager took a new screen: its work
// area changed), every such form whose window does not stand at the place and
// size it holds asks for them again. A window manager may refuse a placing
// without a word, and Qt holds what it asked for as had, and passes no report
// of a window that stands where it was asked: the form heard nothing either
// way and awaited its place for ever, taking the user's next moves back.
void PlaceFormsAgain(bool all);

// Under X11, has a form's frame check its borders whenever the window
// manager tells the window's frame extents anew, and the forms their places
// whenever its work area changes (qtplace.cpp); off undoes it. Nothing on
// other platforms.
void WatchFrames(bool on);

// Under X11, where the X server has the window now (the area inside the
// window manager's frame, on the screen); none on other platforms.
std::optional<QRect> StandsAt(FormFrame* fr);

// Under X11, asks the window manager for an answer after everything asked of
// it before (qtplace.cpp): with it, or at the end of a bound when none comes,
// the forms that await their places are told where their windows stand
// (PlaceFormsAgain). Asks that come while one is out are answered by one more
// after it. False, and nothing asked, on other platforms.
bool AwaitPlace();

// Under X11, the window manager holds the window maximized one way or both
// (its _NET_WM_STATE, read now); false on other platforms (qtplace.cpp).
bool ManagerMaximizes(FormFrame* fr);

// Asks the window for its whole place and size: through Qt where Qt holds
// another for it, else, under X11, of the X server itself (Qt would see
// nothing to change).
void AskPlace(FormFrame* fr, const QRect& r);

// Tells the window manager the taskbar entry a form's window asks for
// (qttaskbar.cpp): on the window's own state while it is unmapped, by a
// request to the window manager while it is mapped. Nothing where the
// platform has no such switch.
void ApplyTaskbarEntry(FormFrame* fr);

// Under X11, asks the window manager what frame it will give a window not
// mapped yet whose frame is not known from an earlier show, and tells the
// frame (qtplace.cpp), waiting for its answer at most a bound; it is not
// asked where no window manager runs, where the running one left such a
// request unanswered and has answered none since, or on other platforms.
// A window shown before waits first, a bound at most, until the window
// manager has withdrawn it. True where a running window manager will frame
// and place the window, its frame learnt or not.
bool AskFrame(FormFrame* fr);

// Makes KbdLang and CapsLockOn read the keyboard of the application's display
// (qtkeyboard.cpp), or gives them back their "no display" answers (false, or
// a display that is not X11's).
void InstallKeyboardProvider(bool on);

}  // namespace qtface

// ---- menus (qtmenus.cpp)

// The Qt menu or menu bar that shows a menu; a QObject so that a rebuild it
// asked the loop for goes with it.
struct FaceMenu : QObject {
  explicit FaceMenu(TMenu* owner) : menu(owner) {}

  TMenu* menu;
  QMenu* popup = nullptr;
  QMenuBar* bar = nullptr;
  std::vector<QMenu*> subs;  // the sub-menus of the last build
  bool stale = false;        // the items changed since the last build
  bool asked = false;        // the loop will call TMenu::Update
  int builds = 0;

  QWidget* W() const { return bar ? static_cast<QWidget*>(bar) : popup; }
};

namespace qtface {
// The property of an action that holds its item, for a simulated pick.
inline constexpr char kItemOfAction[] = "brenmoorItem";
}  // namespace qtface
