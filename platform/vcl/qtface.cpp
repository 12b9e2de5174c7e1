// The Qt face of the class library: the Qt application and its look, the
// widget behind each control, key translation, canvases, bitmaps, timers,
// message boxes, screen size and window grabs.
//
// Widgets only show what our objects hold. Each control owns its widget; when
// a control dies while one of our Qt handlers is on the stack (a form freed
// from its own key handler), its widget is parked, hidden and unparented, and
// deleted from the loop once no handler is running.
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>
#include <QTranslator>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/textfit.h"
#include "platform/vcl/face.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/bmpdraw.h"

// The application's style (classicstyle.cpp).
QStyle* NewClassicStyle(const QColor& groove);

namespace {

QString Q(std::string_view text1251) { return QString::fromStdString(cp1251::Cp1251ToUtf8(text1251)); }

QColor QColorOf(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont QFontOf(const TFont& f) {
  QFont q(QString::fromStdString(f.FaceName()));
  q.setPixelSize(std::max(1, f.PixelSize()));
  q.setBold(f.Style() & fsBold);
  q.setItalic(f.Style() & fsItalic);
  q.setUnderline(f.Style() & fsUnderline);
  q.setStrikeOut(f.Style() & fsStrikeOut);
  if (f.Pitch() == fpFixed) q.setFixedPitch(true);
  if (f.Quality() == fqNonAntialiased) q.setStyleStrategy(QFont::NoAntialias);
  if (f.Quality() == fqAntialiased) q.setStyleStrategy(QFont::PreferAntialias);
  return q;
}

// The Qt font and its metrics of a font, kept for the last few fonts used:
// building them for every measured or drawn text dominated the painting of
// owner-drawn cells. Emptied with the Qt application.
struct FontEntry {
  std::string name;
  int size = 0;
  TFontStyles style = 0;
  TFontPitch pitch = fpDefault;
  std::uint8_t quality = 0;
  std::optional<QFont> font;
  std::optional<QFontMetrics> metrics;
};
std::array<FontEntry, 16> gFonts;
std::size_t gFontNext = 0;

const FontEntry& FontOf(const TFont& f) {
  for (const FontEntry& e : gFonts)
    if (e.font && e.size == f.Size() && e.style == f.Style() && e.pitch == f.Pitch() && e.quality == f.Quality() &&
        e.name == f.Name())
      return e;
  FontEntry& e = gFonts[gFontNext];
  gFontNext = (gFontNext + 1) % gFonts.size();
  e.name = f.Name();
  e.size = f.Size();
  e.style = f.Style();
  e.pitch = f.Pitch();
  e.quality = f.Quality();
  e.font = QFontOf(f);
  e.metrics.emplace(*e.font);
  return e;
}

void ClearFonts() {
  for (FontEntry& e : gFonts) e = FontEntry{};
}

// ---- handlers on the stack and parked objects

int gDepth = 0;                 // our Qt handlers now running
std::vector<QObject*> gParked;  // waiting for gDepth to reach 0
int gPainting = 0;              // paint events now running
// Controls given new bounds during a paint: applied from the loop afterwards.
std::vector<QPointer<QWidget>> gPendingBounds;

void FlushParked() {
  while (gDepth == 0 && !gParked.empty()) {
    QObject* o = gParked.back();
    gParked.pop_back();
    delete o;
  }
}

// Marks the span of a handler run, so that work parked during it runs after the outermost one.
struct HandlerScope {
  HandlerScope() { ++gDepth; }
  ~HandlerScope() {
    if (--gDepth == 0 && (!gParked.empty() || !gPendingBounds.empty()) && Application)
      FaceAppWake(Application->Face());
  }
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

void Park(QObject* o) {
  if (gDepth == 0) {
    delete o;
    return;
  }
  gParked.push_back(o);
}

// ---- keys

// A Qt key and the virtual-key code it is delivered as.
struct KeyPair {
  int qt;
  std::uint16_t vk;
};
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},     {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
};

// X11 key codes of the letter, digit and punctuation keys of the US layout,
// so that a Russian layout still gives the Latin and punctuation virtual keys.
struct X11Key {
  std::uint16_t vk;
  quint32 code;
  int qt;  // the key Qt names on the US layout
};
constexpr X11Key kX11Keys[] = {
    {'1', 10, Qt::Key_1}, {'2', 11, Qt::Key_2}, {'3', 12, Qt::Key_3}, {'4', 13, Qt::Key_4}, {'5', 14, Qt::Key_5},
    {'6', 15, Qt::Key_6}, {'7', 16, Qt::Key_7}, {'8', 17, Qt::Key_8}, {'9', 18, Qt::Key_9}, {'0', 19, Qt::Key_0},
    {'Q', 24, Qt::Key_Q}, {'W', 25, Qt::Key_W}, {'E', 26, Qt::Key_E}, {'R', 27, Qt::Key_R}, {'T', 28, Qt::Key_T},
    {'Y', 29, Qt::Key_Y}, {'U', 30, Qt::Key_U}, {'I', 31, Qt::Key_I}, {'O', 32, Qt::Key_O}, {'P', 33, Qt::Key_P},
    {'A', 38, Qt::Key_A}, {'S', 39, Qt::Key_S}, {'D', 40, Qt::Key_D}, {'F', 41, Qt::Key_F}, {'G', 42, Qt::Key_G},
    {'H', 43, Qt::Key_H}, {'J', 44, Qt::Key_J}, {'K', 45, Qt::Key_K}, {'L', 46, Qt::Key_L}, {'Z', 52, Qt::Key_Z},
    {'X', 53, Qt::Key_X}, {'C', 54, Qt::Key_C}, {'V', 55, Qt::Key_V}, {'B', 56, Qt::Key_B}, {'N', 57, Qt::Key_N},
    {'M', 58, Qt::Key_M},
    {VK_OEM_MINUS, 20, Qt::Key_Minus}, {VK_OEM_PLUS, 21, Qt::Key_Equal}, {VK_OEM_4, 34, Qt::Key_BracketLeft},
    {VK_OEM_6, 35, Qt::Key_BracketRight}, {VK_OEM_1, 47, Qt::Key_Semicolon}, {VK_OEM_7, 48, Qt::Key_Apostrophe},
    {VK_OEM_3, 49, Qt::Key_QuoteLeft}, {VK_OEM_5, 51, Qt::Key_Backslash}, {VK_OEM_COMMA, 59, Qt::Key_Comma},
    {VK_OEM_PERIOD, 60, Qt::Key_Period}, {VK_OEM_2, 61, Qt::Key_Slash},
};

std::uint16_t VkOf(const QKeyEvent* e) {
  const int k = e->key();
  // The keypad star is its own key whatever the layout.
  if (k == Qt::Key_Asterisk && (e->modifiers() & Qt::KeypadModifier)) return VK_MULTIPLY;
  for (const X11Key& x : kX11Keys)
    if (x.code == e->nativeScanCode()) return x.vk;
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<std::uint16_t>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<std::uint16_t>(VK_F1 + (k - Qt::Key_F1));
  for (auto& p : kKeys)
    if (p.qt == k) return p.vk;
  // Without a key code (synthetic events), punctuation goes by the US key names.
  for (const X11Key& x : kX11Keys)
    if (x.qt == k && x.vk >= VK_OEM_1) return x.vk;
  return 0;
}

int QtKeyOf(std::uint16_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk == VK_MULTIPLY) return Qt::Key_Asterisk;
  for (const X11Key& x : kX11Keys)
    if (x.vk == vk && vk >= VK_OEM_1) return x.qt;
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  for (auto& p : kKeys)
    if (p.vk == vk) return p.qt;
  return 0;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  return static_cast<TShiftState>(((m & Qt::ShiftModifier) ? ssShift : 0) | ((m & Qt::AltModifier) ? ssAlt : 0) |
                                  ((m & Qt::ControlModifier) ? ssCtrl : 0));
}

// The character of a key in 1251; Ctrl with a letter gives its control code,
// which X11 may not give with a Cyrillic layout. A character 1251 lacks is its
// look-alike when that is one character (what the edit will hold), else none.
char CharOf(const QKeyEvent* e, std::uint16_t vk, TShiftState shift) {
  if ((shift & ssCtrl) && vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 1);
  const QByteArray utf8 = e->text().toUtf8();
  const TTextFit fit = FitTo1251(std::string_view(utf8.constData(), utf8.size()), 0, 0, true);
  if (fit.text.empty() || (fit.Changed() && fit.text.size() != 1)) return 0;
  return fit.text[0];
}

}  // namespace

// ---- surfaces and widgets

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
// of that widget come here first (KeyFromInner, MouseFromInner), so that the
// control's handlers see them before Qt does.
struct FaceWidget : QWidget {
  FaceWidget(TControl* c, TFaceKind k) : ctl(c), kind(k) {
    setFocusPolicy(k == TFaceKind::Label ? Qt::NoFocus : Qt::ClickFocus);
    hide();
  }
  // The inner widget dies after this part of us: it must not report here.
  ~FaceWidget() override { delete filter; }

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

  KeyFate RouteKey(QKeyEvent* e, char& ch) {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (!wc) return KeyFate::Pass;
    KeyFate fate = KeyFate::Done;
    AtBoundary([&] {
      const std::uint16_t vk0 = VkOf(e);
      const TShiftState shift = ShiftOf(e->modifiers());
      // Tab belongs to the focus order unless the control wants it.
      if (vk0 == VK_TAB && inner && !wc->WantsKey(VK_TAB)) {
        fate = KeyFate::Pass;
        return;
      }
      if ((vk0 == VK_RETURN || vk0 == VK_ESCAPE) && !(shift & (ssCtrl | ssAlt)) && !wc->WantsKey(vk0)) {
        TWinControl* top = wc->TopParent();
        if (top && top->DialogKey(vk0)) return;
      }
      std::uint16_t vk = vk0;
      if (vk) wc->KeyDown(vk, shift);
      if (!ctl || (vk0 && !vk)) return;  // freed by its handler, or swallowed
      const char typed = CharOf(e, vk0, shift);
      ch = typed;
      if (ch) {
        wc->KeyPress(ch);
        if (!ctl || !ch) return;
      }
      if (!inner) {
        wc->KeyDefault(vk, shift);
        return;
      }
      if (e->matches(QKeySequence::Paste)) {
        wc->Perform(WM_PASTE, 0, 0);
        return;
      }
      fate = ch != typed ? KeyFate::Replace : KeyFate::Pass;
    });
    return fate;
  }

  // A mouse event at p in this widget's coordinates.
  void RouteMouse(QMouseEvent* e, QPoint p) {
    if (!ctl) return;
    AtBoundary([&] {
      const TShiftState shift = ShiftOf(e->modifiers());
      if (e->type() == QEvent::MouseMove) return ctl->MouseMove(shift, p.x(), p.y());
      const TMouseButton b = ButtonOf(e->button());
      if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
        clickArmed = b == mbLeft;
        ctl->MouseDown(b, shift, p.x(), p.y());
        if (e->type() == QEvent::MouseButtonDblClick && b == mbLeft && ctl) ctl->DblClick();
        return;
      }
      if (e->type() != QEvent::MouseButtonRelease) return;
      const bool click = clickArmed && b == mbLeft && rect().contains(p);
      clickArmed = false;
      ctl->MouseUp(b, shift, p.x(), p.y());
      if (click && ctl) ctl->UserClick(p.x(), p.y());  // unless MouseUp freed the control
      if (b == mbRight && ctl) ctl->ContextPopup(p.x(), p.y());
    });
  }

  void FocusArrived() {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (!wc) return;
    AtBoundary([&] {
      if (auto* form = dynamic_cast<TForm*>(wc->TopParent())) form->NoteActive(wc);
      wc->DoEnter();
    });
  }

  void FocusLeft() {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (!wc) return;
    AtBoundary([&] { wc->DoExit(); });
  }

  // Makes w (the inner widget or a part of it) report its input here.
  void Wrap(QWidget* w);

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!ctl) return;
    QPainter p(this);
    if (!clearGround) p.fillRect(rect(), QColorOf(ctl->ShownColor()));
    FaceSurface s{&p, nullptr};
    TCanvas& cv = ctl->Canvas();
    cv.Font.Assign(ctl->Font());
    cv.Brush.Color = ctl->ShownColor();
    cv.Brush.Style = bsSolid;
    cv.Pen = TPen();
    cv.Bind(&s);
    TControl* c = ctl;
    ++gPainting;
    AtBoundary([&] { c->Paint(); });
    --gPainting;
    if (ctl) cv.Bind(nullptr);  // unless Paint freed the control
  }

  // Keys and clicks of a wrapped widget were routed already; what Qt passes
  // up from it stops here.
  void keyPressEvent(QKeyEvent* e) override {
    if (inner || !dynamic_cast<TWinControl*>(ctl)) {
      if (!inner) QWidget::keyPressEvent(e);
      return;
    }
    char ch = 0;
    RouteKey(e, ch);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!inner) RouteMouse(e, e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!inner) RouteMouse(e, e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!inner) RouteMouse(e, e->position().toPoint());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!inner) RouteMouse(e, e->position().toPoint());
  }

  // Unhandled turns go up to the parent, as Qt passes an ignored wheel event on.
  void wheelEvent(QWheelEvent* e) override {
    if (!ctl || e->angleDelta().y() == 0) return e->ignore();
    bool handled = false;
    const QPoint p = e->position().toPoint();
    AtBoundary([&] {
      const TShiftState shift = ShiftOf(e->modifiers());
      handled = e->angleDelta().y() < 0 ? ctl->DoMouseWheelDown(shift, p.x(), p.y())
                                        : ctl->DoMouseWheelUp(shift, p.x(), p.y());
    });
    if (!handled) e->ignore();
  }

  // Tab reaches a control that wants it instead of moving the focus.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress && !inner && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
      auto* wc = dynamic_cast<TWinControl*>(ctl);
      if (wc && wc->WantsKey(VK_TAB)) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
      }
    }
    return QWidget::event(e);
  }

  void enterEvent(QEnterEvent*) override {
    if (ctl) AtBoundary([&] { ctl->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    if (ctl) AtBoundary([&] { ctl->MouseLeave(); });
  }
  // Our own show and hide (not the window system's minimising).
  void showEvent(QShowEvent* e) override {
    if (ctl && !e->spontaneous()) AtBoundary([&] { ctl->ShowingChanged(true); });
  }
  void hideEvent(QHideEvent* e) override {
    if (ctl && !e->spontaneous()) AtBoundary([&] { ctl->ShowingChanged(false); });
  }

  void resizeEvent(QResizeEvent*) override {
    if (inner) inner->setGeometry(rect());
  }

  void focusInEvent(QFocusEvent*) override { FocusArrived(); }
  void focusOutEvent(QFocusEvent*) override { FocusLeft(); }

  // Tab and Shift+Tab go by our tab order, not Qt's focus chain.
  bool focusNextPrevChild(bool next) override {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    TWinControl* top = wc ? wc->TopParent() : nullptr;
    if (!top) return false;
    AtBoundary([&] {
      if (TWinControl* to = top->FindNextControl(wc == top ? nullptr : wc, next)) to->SetFocus();
    });
    return true;
  }
};

namespace {

// Sends the input of a wrapped widget through its control first.
struct InnerFilter : QObject {
  explicit InnerFilter(FaceWidget* f) : QObject(f), face(f) {}
  FaceWidget* face;
  bool replacing = false;

  bool eventFilter(QObject* o, QEvent* e) override {
    if (!face->ctl) return false;
    switch (e->type()) {
      case QEvent::KeyPress: {
        if (replacing) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        char ch = 0;
        const FaceWidget::KeyFate fate = face->RouteKey(k, ch);
        if (fate == FaceWidget::KeyFate::Pass) return false;
        if (fate == FaceWidget::KeyFate::Replace) {
          QPointer<QObject> target(o);
          const QString text = Q(std::string_view(&ch, 1));
          QKeyEvent other(QEvent::KeyPress, 0, k->modifiers(), text);
          replacing = true;
          QCoreApplication::sendEvent(target, &other);
          replacing = false;
        }
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        QPointer<QObject> guard(o);
        face->RouteMouse(m, static_cast<QWidget*>(o)->mapTo(face, m->position().toPoint()));
        return !guard || !face->ctl;  // the handler freed the control
      }
      case QEvent::FocusIn:
        face->FocusArrived();
        return false;
      case QEvent::FocusOut:
        face->FocusLeft();
        return false;
      default:
        return false;
    }
  }
};

}  // namespace

void FaceWidget::Wrap(QWidget* w) {
  if (!filter) filter = new InnerFilter(this);
  w->installEventFilter(filter);
  w->setContextMenuPolicy(Qt::NoContextMenu);  // our pop-up menus serve instead
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
    area->viewport()->installEventFilter(filter);
    area->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  }
}

// The window around a form's client area: the window system's frame, and the
// menu bar above the client area.
struct FormFrame : QWidget {
  explicit FormFrame(FaceWidget* c) : client(c) {
    setWindowFlags(Qt::Window);
    client->setParent(this);
    client->show();
    winId();  // the platform window, so that the frame is known before a show
  }
  ~FormFrame() override {
    if (bar) bar->setParent(nullptr);  // the bar belongs to its menu
  }

  FaceWidget* client;
  QPointer<QMenuBar> bar;

  QMargins Frame() const {
    return windowHandle() && !(windowFlags() & Qt::FramelessWindowHint) ? windowHandle()->frameMargins() : QMargins();
  }
  // A bar with no visible item takes no room.
  int BarHeight() const { return bar && !bar->actions().isEmpty() ? bar->sizeHint().height() : 0; }
  void Place() {
    const int h = BarHeight();
    if (bar) {
      bar->setGeometry(0, 0, width(), h);
      bar->setVisible(h > 0);
    }
    client->setGeometry(0, h, width(), height() - h);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (auto* f = dynamic_cast<TForm*>(client->ctl)) {
      AtBoundary([&] { f->Close(); });
    }
  }
  // The window's own ground, under a client area that paints none.
  void paintEvent(QPaintEvent*) override {
    if (client->ctl) QPainter(this).fillRect(rect(), QColorOf(client->ctl->ShownColor()));
  }
  void moveEvent(QMoveEvent* e) override { UserGeometry(e); }
  void resizeEvent(QResizeEvent* e) override {
    Place();
    UserGeometry(e);
  }
  // The user minimised, maximised or restored the window: asked of the form
  // as a system command, which may refuse it; the window then shows our state.
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    auto* f = dynamic_cast<TForm*>(client->ctl);
    if (e->type() != QEvent::WindowStateChange || !f || !e->spontaneous()) return;
    AtBoundary([&] {
      const Qt::WindowStates st = windowState();
      const WPARAM cmd = (st & Qt::WindowMinimized)   ? SC_MINIMIZE
                         : (st & Qt::WindowMaximized) ? SC_MAXIMIZE
                                                      : SC_RESTORE;
      const QPointer<QWidget> self(this);
      f->Perform(WM_SYSCOMMAND, cmd, 0);
      if (self && client->ctl) FaceSetWindowState(client, f->WindowState());
    });
  }

 private:
  // Only a change the user made is stored back; our own changes are already held.
  void UserGeometry(QEvent* e) {
    if (!client->ctl || !e->spontaneous()) return;
    const QMargins m = Frame();
    const QRect g = geometry();
    AtBoundary([&] {
      client->ctl->UserBounds(g.x() - m.left(), g.y() - m.top(), g.width() + m.left() + m.right(),
                              g.height() + m.top() + m.bottom());
    });
  }
};

namespace {
// The widget that is the control's window: a form's frame, else the control's own.
QWidget* Outer(FaceWidget* w) {
  if (w->sub) return w->sub;
  return w->frame ? static_cast<QWidget*>(w->frame) : w;
}

// The window of an MDI child inside its frame's area.
struct MdiSub : QMdiSubWindow {
  explicit MdiSub(FaceWidget* c) : client(c) { setWidget(c); }
  FaceWidget* client;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (auto* f = dynamic_cast<TForm*>(client->ctl)) AtBoundary([&] { f->Close(); });
  }
  // The area moves and sizes its windows itself when the user drags them:
  // whatever differs from what the form holds came from the user.
  void moveEvent(QMoveEvent* e) override {
    QMdiSubWindow::moveEvent(e);
    UserGeometry();
  }
  void resizeEvent(QResizeEvent* e) override {
    QMdiSubWindow::resizeEvent(e);
    UserGeometry();
  }

 private:
  void UserGeometry() {
    TControl* c = client->ctl;
    if (!c || widget() != client) return;
    const QRect g = geometry();
    if (g != QRect(c->Left(), c->Top(), c->Width(), c->Height()))
      AtBoundary([&] { c->UserBounds(g.x(), g.y(), g.width(), g.height()); });
  }
};

// Takes an MDI child's client area out of its window back into its own frame.
void Unmdi(FaceWidget* w) {
  if (!w->sub) return;
  MdiSub* sub = static_cast<MdiSub*>(w->sub);
  w->sub = nullptr;
  sub->hide();
  // Out of the area first: a parked window must not die with the area.
  if (QMdiArea* area = sub->mdiArea()) area->removeSubWindow(sub);
  sub->setWidget(nullptr);
  w->setParent(w->frame);
  w->frame->Place();
  w->show();
  Park(sub);
}
}  // namespace

namespace {

TScrollCode CodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    default: return scTrack;
  }
}

// A scroll bar whose user actions go to its control before the value moves.
QScrollBar* NewScrollBar(FaceWidget* w) {
  auto* bar = new QScrollBar(w);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, [w, bar](int action) {
    auto* sb = dynamic_cast<TScrollBar*>(w->ctl);
    if (!sb || action == QAbstractSlider::SliderNoAction) return;
    AtBoundary([&] { sb->Scrolled(CodeOf(action), bar->sliderPosition()); });
    // Qt sets the value from the slider position next: ours, as the control holds it.
    if (w->ctl) bar->setSliderPosition(sb->Position());
  });
  return bar;
}

// A memo's lines break at CR LF in our text, at LF in Qt's.
std::string MemoLines(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Qt's text in 1251 and back.
std::string From(const QString& q, bool memo) {
  const QByteArray utf8 = q.toUtf8();
  std::string s = cp1251::Utf8To1251(std::string_view(utf8.constData(), utf8.size()));
  return memo ? MemoLines(s) : s;
}

QString To(std::string_view text, bool memo) {
  QString q = Q(text);
  if (memo) q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

// Our own changes to a wrapped widget raise no notices.
struct Quiet {
  explicit Quiet(FaceWidget* f) : w(f) { ++w->quiet; }
  ~Quiet() { --w->quiet; }
  FaceWidget* w;
};

// What the user made of a text widget's text (shown, the caret at cursor in
// UTF-16 units), fitted to 1251: what it lacks takes a look-alike or goes.
TTextFit FitShown(const QString& shown, int cursor, int maxLen, bool lookAlikes) {
  const QByteArray utf8 = shown.toUtf8();
  const auto caret = static_cast<std::size_t>(shown.left(cursor).toUcs4().size());
  return FitTo1251(std::string_view(utf8.constData(), utf8.size()), static_cast<std::size_t>(std::max(maxLen, 0)),
                   caret, lookAlikes);
}

// The fitted text of a widget: put back into the widget (put, quietly) when
// the fit changed it, then handed to the control (take), then told (a
// secret's characters never named).
template <class Put, class Take>
void TakeTyped(FaceWidget* w, const TTextFit& fit, Put put, Take take, bool secret = false) {
  if (fit.Changed()) {
    const Quiet q(w);
    put(static_cast<int>(fit.caret));
  }
  AtBoundary([&] {
    take();
    TellTypedFit(fit, secret);
  });
}

// What the edit holds: the text as shown (a mask's literals and blanks
// included), or, for a password, the text behind its echo characters.
QString Held(const QLineEdit* e) { return e->echoMode() == QLineEdit::Normal ? e->displayText() : e->text(); }

// Typed text reaches the control as 1251; a character the code page lacks is
// replaced in the widget at once (the caret where the user left it), so that
// the widget never shows other text than its control holds, and the user is
// told. A password takes no look-alikes: what it lacks is only taken out.
QLineEdit* NewEdit(FaceWidget* w) {
  auto* e = new QLineEdit(w);
  QObject::connect(e, &QLineEdit::textChanged, [w, e] {
    auto* ed = dynamic_cast<TCustomEdit*>(w->ctl);
    if (!ed || w->quiet) return;
    const TTextFit fit = FitShown(Held(e), e->cursorPosition(), ed->MaxLength(), e->echoMode() == QLineEdit::Normal);
    TakeTyped(
        w, fit,
        [&](int caret) {
          e->setText(Q(fit.text));
          e->setCursorPosition(caret);
        },
        [&] { ed->TextFromFace(fit.text); }, e->echoMode() != QLineEdit::Normal);
  });
  return e;
}

QPlainTextEdit* NewMemo(FaceWidget* w) {
  auto* e = new QPlainTextEdit(w);
  QObject::connect(e, &QPlainTextEdit::textChanged, [w, e] {
    auto* ed = dynamic_cast<TCustomEdit*>(w->ctl);
    if (!ed || w->quiet) return;
    const TTextFit fit = FitShown(e->toPlainText(), e->textCursor().position(), ed->MaxLength(), true);
    TakeTyped(
        w, fit,
        [&](int caret) {
          e->setPlainText(Q(fit.text));
          QTextCursor c = e->textCursor();
          c.setPosition(caret);
          e->setTextCursor(c);
        },
        [&] { ed->TextFromFace(MemoLines(fit.text)); });
  });
  return e;
}

QComboBox* NewCombo(FaceWidget* w) {
  auto* cb = new QComboBox(w);
  QObject::connect(cb, &QComboBox::activated, [w](int i) {
    auto* c = dynamic_cast<TComboBox*>(w->ctl);
    if (c && !w->quiet) AtBoundary([&] { c->ChosenByUser(i); });
  });
  QObject::connect(cb, &QComboBox::editTextChanged, [w, cb](const QString& text) {
    auto* c = dynamic_cast<TComboBox*>(w->ctl);
    if (!c || w->quiet) return;
    QLineEdit* e = cb->lineEdit();
    const TTextFit fit = FitShown(text, e ? e->cursorPosition() : static_cast<int>(text.size()), c->MaxLength(), true);
    TakeTyped(
        w, fit,
        [&](int caret) {
          cb->setEditText(Q(fit.text));
          if (e) e->setCursorPosition(caret);
        },
        [&] { c->TextFromFace(fit.text); });
  });
  return cb;
}

QListWidget* NewList(FaceWidget* w) {
  auto* l = new QListWidget(w);
  QObject::connect(l, &QListWidget::currentRowChanged, [w](int row) {
    auto* c = dynamic_cast<TCheckListBox*>(w->ctl);
    if (c && !w->quiet) c->IndexFromFace(row);
  });
  return l;
}

}  // namespace

// A tree widget item that knows its node.
struct FaceTreeItem : QTreeWidgetItem {
  explicit FaceTreeItem(TTreeNode* n) : node(n) {}
  TTreeNode* node;
};

namespace {

QTreeWidget* NewTree(FaceWidget* w) {
  auto* t = new QTreeWidget(w);
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  QObject::connect(t, &QTreeWidget::currentItemChanged, [w](QTreeWidgetItem* cur) {
    auto* tv = dynamic_cast<TTreeView*>(w->ctl);
    if (!tv || w->quiet) return;
    auto* item = static_cast<FaceTreeItem*>(cur);
    AtBoundary([&] { tv->SelectedFromFace(item ? item->node : nullptr); });
  });
  auto expanded = [w](bool v) {
    return [w, v](QTreeWidgetItem* it) {
      if (w->ctl) static_cast<FaceTreeItem*>(it)->node->ExpandedFromFace(v);
    };
  };
  QObject::connect(t, &QTreeWidget::itemExpanded, expanded(true));
  QObject::connect(t, &QTreeWidget::itemCollapsed, expanded(false));
  return t;
}

}  // namespace

FaceTreeItem* FaceTreeInsert(FaceWidget* w, FaceTreeItem* parent, TTreeNode* node, std::string_view text) {
  auto* t = static_cast<QTreeWidget*>(w->inner);
  const Quiet q(w);
  auto* item = new FaceTreeItem(node);
  item->setText(0, Q(text));
  if (parent) parent->addChild(item);
  else t->addTopLevelItem(item);
  return item;
}

void FaceTreeFree(FaceTreeItem* item) {
  if (!item) return;
  QTreeWidget* t = item->treeWidget();
  auto* w = t ? static_cast<FaceWidget*>(t->parentWidget()) : nullptr;
  if (w) ++w->quiet;
  delete item;  // leaves its tree
  if (w) --w->quiet;
}

void FaceTreeSetText(FaceTreeItem* item, std::string_view text) { item->setText(0, Q(text)); }

void FaceTreeSetExpanded(FaceTreeItem* item, bool v) { item->setExpanded(v); }

void FaceTreeSelect(FaceWidget* w, FaceTreeItem* item) {
  auto* t = static_cast<QTreeWidget*>(w->inner);
  const Quiet q(w);
  t->setCurrentItem(item);
  if (!item) t->clearSelection();
}

void FaceTreeApply(FaceWidget* w, bool rootDecorated, int indent, bool, bool border) {
  auto* t = static_cast<QTreeWidget*>(w->inner);
  t->setRootIsDecorated(rootDecorated);
  t->setIndentation(indent);
  t->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

FaceWidget* FaceCreate(TControl* c, TFaceKind kind) {
  auto* w = new FaceWidget(c, kind);
  switch (kind) {
    case TFaceKind::Form: w->frame = new FormFrame(w); break;
    case TFaceKind::ScrollBar: w->inner = NewScrollBar(w); break;
    case TFaceKind::ProgressBar: {
      auto* bar = new QProgressBar(w);
      bar->setTextVisible(false);
      w->inner = bar;
      break;
    }
    case TFaceKind::Edit: w->inner = NewEdit(w); break;
    case TFaceKind::Memo: w->inner = NewMemo(w); break;
    case TFaceKind::ComboBox: w->inner = NewCombo(w); break;
    case TFaceKind::ListBox: w->inner = NewList(w); break;
    case TFaceKind::TreeView: w->inner = NewTree(w); break;
    default: break;
  }
  if (w->inner) {
    w->Wrap(w->inner);
    w->setFocusProxy(w->inner);
  }
  return w;
}

void FaceEditApply(FaceWidget* w, const FaceEditLook& look) {
  const Quiet q(w);
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    e->setMaxLength(look.maxLength > 0 ? look.maxLength : 32767);
    e->setReadOnly(look.readOnly);
    e->setEchoMode(look.password ? QLineEdit::Password : QLineEdit::Normal);
    e->setFrame(look.border);
    e->setAlignment(look.alignment == taRightJustify ? Qt::AlignRight
                    : look.alignment == taCenter     ? Qt::AlignHCenter
                                                     : Qt::AlignLeft);
    if (e->inputMask() != Q(look.mask)) e->setInputMask(Q(look.mask));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    m->setReadOnly(look.readOnly);
    m->setFrameShape(look.border ? QFrame::StyledPanel : QFrame::NoFrame);
    m->setTabChangesFocus(!look.wantTabs);
    // Horizontal scrolling needs unwrapped lines, as in the old library.
    const bool wrap = look.wordWrap && look.scrollBars != ssHorizontal && look.scrollBars != ssBoth;
    m->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool h = look.scrollBars == ssHorizontal || look.scrollBars == ssBoth;
    const bool v = look.scrollBars == ssVertical || look.scrollBars == ssBoth;
    m->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

void FaceSetText(FaceWidget* w, std::string_view text) {
  const Quiet q(w);
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    if (Held(e) != Q(text)) e->setText(Q(text));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    if (m->toPlainText() != To(text, true)) m->setPlainText(To(text, true));
  } else if (auto* cb = qobject_cast<QComboBox*>(w->inner)) {
    if (cb->isEditable() && cb->currentText() != Q(text)) cb->setEditText(Q(text));
  }
}

std::string FaceText(FaceWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) return From(Held(e), false);
  if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) return From(m->toPlainText(), true);
  if (auto* cb = qobject_cast<QComboBox*>(w->inner)) return From(cb->currentText(), false);
  return {};
}

void FaceEditSelect(FaceWidget* w, int start, int length) {
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    e->setSelection(start, length);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    QTextCursor c = m->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

void FaceEditSelection(FaceWidget* w, int& start, int& length) {
  start = length = 0;
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    length = static_cast<int>(e->selectedText().size());
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    const QTextCursor c = m->textCursor();
    start = c.selectionStart();
    length = c.selectionEnd() - c.selectionStart();
  }
}

void FaceEditPaste(FaceWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) e->paste();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) m->paste();
}

void FaceComboApply(FaceWidget* w, const std::vector<std::string>& items, int itemIndex, bool editable,
                    int dropDownCount, int maxLength) {
  auto* cb = qobject_cast<QComboBox*>(w->inner);
  if (!cb) return;
  const Quiet q(w);
  QStringList list;
  for (const std::string& s : items) list << Q(s);
  bool same = cb->count() == list.size();
  for (int i = 0; same && i < cb->count(); ++i) same = cb->itemText(i) == list[i];
  if (!same) {
    cb->clear();
    cb->addItems(list);
  }
  if (cb->isEditable() != editable) {
    cb->setEditable(editable);
    if (editable) {
      w->Wrap(cb->lineEdit());
      cb->setInsertPolicy(QComboBox::NoInsert);
    }
  }
  if (editable) cb->lineEdit()->setMaxLength(maxLength > 0 ? maxLength : 32767);
  cb->setMaxVisibleItems(dropDownCount);
  cb->setCurrentIndex(itemIndex);
}

void FaceListApply(FaceWidget* w, const std::vector<std::string>& items, const std::vector<std::uint8_t>& states,
                   int itemIndex, bool border) {
  auto* l = qobject_cast<QListWidget*>(w->inner);
  if (!l) return;
  const Quiet q(w);
  l->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
  while (l->count() > static_cast<int>(items.size())) delete l->takeItem(l->count() - 1);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    QListWidgetItem* it = i < l->count() ? l->item(i) : new QListWidgetItem(l);
    it->setText(Q(items[i]));
    const std::uint8_t st = states[i];
    // The user's checks come through the control, never straight from Qt.
    it->setFlags((st & 4) ? Qt::ItemIsSelectable : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    it->setCheckState((st & 3) == cbChecked ? Qt::Checked : (st & 3) == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  l->setCurrentRow(itemIndex);
}

int FaceListItemAt(FaceWidget* w, int x, int y, bool& onCheck) {
  onCheck = false;
  auto* l = qobject_cast<QListWidget*>(w->inner);
  if (!l) return -1;
  const QPoint p = l->viewport()->mapFrom(w, QPoint(x, y));
  QListWidgetItem* it = l->itemAt(p);
  if (!it) return -1;
  const QRect r = l->visualItemRect(it);
  // The square and its margins open the item's row.
  onCheck = p.x() - r.left() < l->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
  return l->row(it);
}

void FaceScrollBarSet(FaceWidget* w, bool vertical, int min, int max, int position, int page, int small,
                      int large) {
  auto* bar = static_cast<QScrollBar*>(w->inner);
  const QSignalBlocker quiet(bar);
  bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  // Our Max is the range's end; Qt's maximum is the last position a page may
  // start at, reckoned in 64 bits since both ends may be any integer.
  const std::int64_t last = std::int64_t{max} - std::max(page, 1) + 1;
  bar->setRange(min, static_cast<int>(std::max<std::int64_t>(min, last)));
  bar->setPageStep(page > 0 ? page : large);
  bar->setSingleStep(small);
  bar->setValue(position);
}

void FaceProgressSet(FaceWidget* w, bool vertical, int min, int max, int position) {
  auto* bar = static_cast<QProgressBar*>(w->inner);
  bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  bar->setRange(min, std::max(min, max));
  bar->setValue(std::clamp(position, min, std::max(min, max)));
}

void FaceSetHint(FaceWidget* w, std::string_view text) {
  w->setToolTip(Q(text));
  if (w->inner) w->inner->setToolTip(Q(text));
}

void FaceSetFont(FaceWidget* w, const TFont& f) {
  if (w->inner) w->inner->setFont(QFontOf(f));
}

void FaceSetCursor(FaceWidget* w, std::int16_t cursor) {
  static constexpr struct {
    std::int16_t cr;
    Qt::CursorShape shape;
  } kShapes[] = {{crArrow, Qt::ArrowCursor},       {crCross, Qt::CrossCursor},     {crIBeam, Qt::IBeamCursor},
                 {crSizeNESW, Qt::SizeBDiagCursor}, {crSizeNS, Qt::SizeVerCursor},  {crSizeNWSE, Qt::SizeFDiagCursor},
                 {crSizeWE, Qt::SizeHorCursor},     {crHourGlass, Qt::WaitCursor},  {crNo, Qt::ForbiddenCursor},
                 {crHSplit, Qt::SplitHCursor},      {crVSplit, Qt::SplitVCursor},   {crHandPoint, Qt::PointingHandCursor},
                 {crSizeAll, Qt::SizeAllCursor}};
  for (const auto& k : kShapes)
    if (k.cr == cursor) return w->setCursor(k.shape);
  w->unsetCursor();  // crDefault and shapes of our own
}

void FaceDestroy(FaceWidget* w) {
  w->ctl = nullptr;
  if (w->area) {
    // The children's windows would die with the area: their forms live on.
    for (QMdiSubWindow* sub : w->area->subWindowList())
      if (auto* ms = dynamic_cast<MdiSub*>(sub)) Unmdi(ms->client);
  }
  Unmdi(w);
  QWidget* outer = Outer(w);  // a form's frame takes its client along
  if (gDepth > 0) {
    outer->hide();
    outer->setParent(nullptr);
  }
  Park(outer);
}

void FaceSetParent(FaceWidget* w, FaceWidget* parent) {
  if (w->kind == TFaceKind::Form) return;  // forms stay windows of their own
  w->setParent(parent);
  if (w->kind == TFaceKind::Label) w->lower();  // graphic controls lie under windowed ones
}

void FaceSetBounds(FaceWidget* w, int left, int top, int width, int height) {
  if (gPainting > 0) {
    // Qt takes no new geometry inside a paint: the control holds it already.
    gPendingBounds.emplace_back(w);
    return;
  }
  if (w->sub) {
    w->sub->setGeometry(left, top, std::max(0, width), std::max(0, height));
    return;
  }
  if (!w->frame) {
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    return;
  }
  // Placed by the area inside the frame, from the margins we know: Qt's own
  // frame-inclusive move uses margins it may have kept from an older window.
  const QMargins m = w->frame->Frame();
  const QSize size(std::max(0, width - m.left() - m.right()), std::max(0, height - m.top() - m.bottom()));
  if (w->frame->minimumSize() == w->frame->maximumSize()) w->frame->setFixedSize(size);
  w->frame->setGeometry(QRect(QPoint(left + m.left(), top + m.top()), size));
  w->frame->Place();
}

void FaceSetVisible(FaceWidget* w, bool v) {
  if (w->sub) {
    w->sub->setVisible(v);
    if (v) w->sub->mdiArea()->setActiveSubWindow(w->sub);
  } else if (w->frame) w->frame->setVisible(v);
  else w->setVisible(v && w->parentWidget());  // a control without a parent has nowhere to show
}

void FaceRaise(FaceWidget* w) { w->raise(); }

void FaceSetEnabled(FaceWidget* w, bool v) { w->setEnabled(v); }

void FaceSetTitle(FaceWidget* w, std::string_view text) {
  if (w->frame) w->frame->setWindowTitle(Q(text));
  if (w->sub) w->sub->setWindowTitle(Q(text));
}

void FaceSetWindowStyle(FaceWidget* w, TBorderStyle style, TBorderIcons icons, bool stayOnTop) {
  FormFrame* fr = w->frame;
  if (!fr) return;
  Qt::WindowFlags f = style == bsDialog ? Qt::Dialog
                      : (style == bsToolWindow || style == bsSizeToolWin) ? Qt::Tool
                                                                          : Qt::Window;
  if (style == bsNone) {
    f |= Qt::FramelessWindowHint;
  } else {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & biSystemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((icons & biMinimize) && style != bsDialog) f |= Qt::WindowMinimizeButtonHint;
    if ((icons & biMaximize) && style != bsDialog) f |= Qt::WindowMaximizeButtonHint;
    if (icons & biHelp) f |= Qt::WindowContextHelpButtonHint;
  }
  if (stayOnTop) f |= Qt::WindowStaysOnTopHint;
  const bool shown = fr->isVisible();
  fr->setWindowFlags(f);  // hides the window and drops its platform window
  fr->winId();
  if (style == bsSingle || style == bsDialog || style == bsToolWindow) {
    fr->setFixedSize(fr->size());
  } else {
    fr->setMinimumSize(0, 0);
    fr->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (shown) fr->show();
}

void FaceSetTipWindow(FaceWidget* w) {
  FormFrame* fr = w->frame;
  if (!fr) return;
  fr->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  fr->setAttribute(Qt::WA_ShowWithoutActivating);
  fr->winId();
}

void FaceSetModal(FaceWidget* w, bool modal) {
  Outer(w)->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

void FaceSetTransientParent(FaceWidget* w, FaceWidget* owner) {
  if (!w->frame) return;
  QWindow* own = owner && owner->frame ? owner->frame->windowHandle() : nullptr;
  w->frame->windowHandle()->setTransientParent(own);
}

void FaceSetWindowState(FaceWidget* w, TWindowState s) {
  if (!w->frame) return;
  const Qt::WindowStates want = s == wsMinimized   ? Qt::WindowMinimized
                                : s == wsMaximized ? Qt::WindowMaximized
                                                   : Qt::WindowNoState;
  // Only these three count: the state also carries whether the window is active.
  const Qt::WindowStates kinds = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  QWidget* o = Outer(w);
  if ((o->windowState() & kinds) != want) o->setWindowState((o->windowState() & ~kinds) | want);
}

TRect FaceBorders(FaceWidget* w) {
  if (w->sub) {
    const QMargins m = w->sub->contentsMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
  }
  if (!w->frame) return {};
  const QMargins m = w->frame->Frame();
  return {m.left(), m.top() + w->frame->BarHeight(), m.right(), m.bottom()};
}

void FaceSetMdiFrame(FaceWidget* w, bool on) {
  if (on == (w->area != nullptr)) return;
  if (on) {
    w->area = new QMdiArea(w);
    w->area->setBackground(QColorOf(clAppWorkSpace));
    w->area->lower();  // under the frame's own children
    w->area->show();
    return;
  }
  for (QMdiSubWindow* sub : w->area->subWindowList())
    if (auto* ms = dynamic_cast<MdiSub*>(sub)) Unmdi(ms->client);
  Park(w->area);
  w->area = nullptr;
}

void FaceSetMdiArea(FaceWidget* w, const TRect& r) {
  if (w->area) w->area->setGeometry(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
}

bool FaceSetMdiChild(FaceWidget* w, FaceWidget* frame) {
  if (!frame) {
    Unmdi(w);
    return true;
  }
  if (!frame->area || !w->frame) return false;
  Unmdi(w);
  auto* sub = new MdiSub(w);
  sub->hide();
  frame->area->addSubWindow(sub);
  w->sub = sub;
  w->frame->hide();
  return true;
}

std::vector<TControl*> FaceMdiChildren(FaceWidget* frame) {
  std::vector<TControl*> out;
  if (!frame->area) return out;
  const QList<QMdiSubWindow*> list = frame->area->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (auto* ms = dynamic_cast<MdiSub*>(*it); ms && ms->client->ctl) out.push_back(ms->client->ctl);
  return out;
}

void FaceToScreen(FaceWidget* w, int& x, int& y) {
  const QPoint p = w->mapToGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}

// ---- menus

// The Qt menu or menu bar that shows a menu.
struct FaceMenu {
  QMenu* menu = nullptr;  // a pop-up menu
  QMenuBar* bar = nullptr;
  std::vector<QMenu*> subs;  // the sub-menus of the last build

  QWidget* W() const { return bar ? static_cast<QWidget*>(bar) : menu; }
};

namespace {

// The action's item, for a simulated pick.
constexpr char kItemOfAction[] = "brenmoorItem";

void Fill(FaceMenu* m, QWidget* target, TMenuItem* root) {
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible()) continue;
    QAction* a = nullptr;
    if (item->Count() > 0) {
      auto* sub = new QMenu(Q(item->Caption()));
      m->subs.push_back(sub);
      Fill(m, sub, item);
      a = sub->menuAction();
    } else if (item->IsLine()) {
      a = new QAction(target);
      a->setSeparator(true);
    } else {
      a = new QAction(Q(item->Caption()), target);
      // The menu is rebuilt at every change, so the item outlives the action.
      QObject::connect(a, &QAction::triggered, [item] {
        AtBoundary([&] { item->Click(); });
      });
    }
    a->setProperty(kItemOfAction, QVariant::fromValue(static_cast<void*>(item)));
    a->setEnabled(item->Enabled());
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    target->addAction(a);
  }
}

}  // namespace

FaceMenu* FaceMenuNew(bool bar) {
  auto* m = new FaceMenu;
  if (bar) m->bar = new QMenuBar;
  else m->menu = new QMenu;
  return m;
}

void FaceMenuFree(FaceMenu* m) {
  for (QMenu* s : m->subs) Park(s);
  Park(m->W());
  delete m;
}

void FaceMenuBuild(FaceMenu* m, TMenuItem* root) {
  // The old actions may be running their handler: parked, not deleted.
  QWidget* w = m->W();
  for (QAction* a : w->actions()) {
    w->removeAction(a);
    if (a->parent() == w) {
      a->setParent(nullptr);
      Park(a);
    }
  }
  for (QMenu* s : m->subs) Park(s);
  m->subs.clear();
  Fill(m, w, root);
  if (QWidget* frame = m->bar ? m->bar->parentWidget() : nullptr) static_cast<FormFrame*>(frame)->Place();
}

void FaceMenuPopup(FaceMenu* m, int x, int y, TPopupAlignment a) {
  if (!m->menu) return;
  const int w = m->menu->sizeHint().width();
  if (a == paRight) x -= w;
  else if (a == paCenter) x -= w / 2;
  m->menu->popup(QPoint(x, y));
}

void FaceSetMenuBar(FaceWidget* w, FaceMenu* bar) {
  FormFrame* fr = w->frame;
  if (!fr) return;
  if (fr->bar) {
    fr->bar->hide();
    fr->bar->setParent(nullptr);
  }
  fr->bar = bar ? bar->bar : nullptr;
  if (fr->bar) fr->bar->setParent(fr);
  fr->Place();
}

void FaceUpdate(FaceWidget* w) { w->update(); }

void FacePaintNow(FaceWidget* w) {
  QWidget* outer = Outer(w);
  if (!outer->isVisible()) return;
  // A window manager maps a new window some time after the show; until then
  // nothing painted reaches the screen.
  if (QWindow* win = outer->window()->windowHandle(); win && !win->isExposed()) {
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(5000);
    while (!win->isExposed() && limit.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  outer->repaint();
  QGuiApplication::sync();  // the window system has drawn what was sent
}

void FaceSetClearGround(FaceWidget* w, bool clear) { w->clearGround = clear; }

void FaceSetFocus(FaceWidget* w) {
  Outer(w)->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

bool FaceHasFocus(const FaceWidget* w) { return w->hasFocus(); }

// ---- canvas

namespace {

template <class F>
void DrawOn(FaceSurface* s, F draw) {
  if (!s) return;  // a control outside its paint draws nothing
  if (s->painter) {
    s->painter->save();
    draw(*s->painter);
    s->painter->restore();
  } else if (s->image && !s->image->isNull()) {
    QPainter p(s->image);
    draw(p);
  }
}

QPen PenOf(const TPen& pen) {
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                             Qt::DashDotDotLine, Qt::NoPen};
  QPen p(QColorOf(pen.Color), pen.Width);
  p.setStyle(kStyles[std::min<int>(pen.Style, psClear)]);
  return p;
}

QBrush BrushOf(const TBrush& b) {
  return b.Style == bsSolid ? QBrush(QColorOf(b.Color)) : QBrush(Qt::NoBrush);
}

const QImage& ImageOf(const TBitmap& b) { return b.Image()->image; }

// The bitmap's pixels with its transparent colour made clear.
QImage Drawable(const TBitmap& b) {
  const QImage& img = ImageOf(b);
  if (!b.Transparent || b.Empty()) return img;
  const TColor t = ColorToRGB(b.TransparentColor());
  const QRgb key = qRgb(t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF);
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
  }
  return out;
}

}  // namespace

int TCanvas::TextWidth(std::string_view text) const {
  return FontOf(Font).metrics->horizontalAdvance(Q(text));
}

int TCanvas::TextHeight(std::string_view) const { return FontOf(Font).metrics->height(); }

void TCanvas::LineTo(int x, int y) {
  Record(TCanvasCall::Line, {penX_, penY_, x, y});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.drawLine(penX_, penY_, x, y);
  });
  penX_ = x;
  penY_ = y;
  if (OnChange && surface_) OnChange();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Record(TCanvasCall::Rectangle, {left, top, right, bottom});
  DrawOn(surface_, [&](QPainter& p) {
    if (Brush.Style == bsSolid) p.fillRect(QRect(left, top, right - left, bottom - top), QColorOf(Brush.Color));
    p.setPen(PenOf(Pen));
    p.setBrush(Qt::NoBrush);
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int w, int h) {
  Record(TCanvasCall::RoundRect, {left, top, right, bottom});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.setBrush(BrushOf(Brush));
    p.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), w / 2.0, h / 2.0);
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  Record(TCanvasCall::Ellipse, {left, top, right, bottom});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.setBrush(BrushOf(Brush));
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::Polygon(const TPoint* points, int count) {
  if (count <= 0) return;
  int l = points[0].X, t = points[0].Y, r = l, b = t;
  QPolygon poly;
  for (int i = 0; i < count; ++i) {
    poly << QPoint(points[i].X, points[i].Y);
    l = std::min(l, points[i].X), t = std::min(t, points[i].Y);
    r = std::max(r, points[i].X), b = std::max(b, points[i].Y);
  }
  Record(TCanvasCall::Polygon, {l, t, r, b});
  DrawOn(surface_, [&](QPainter& p) {
    p.setPen(PenOf(Pen));
    p.setBrush(BrushOf(Brush));
    p.drawPolygon(poly);
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::Draw(int x, int y, const TBitmap& bmp) {
  Record(TCanvasCall::Draw, {x, y, x + bmp.Width(), y + bmp.Height()});
  if (bmp.Empty()) return;
  DrawOn(surface_, [&](QPainter& p) { p.drawImage(x, y, Drawable(bmp)); });
  if (OnChange && surface_) OnChange();
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bmp) {
  Record(TCanvasCall::Draw, r);
  if (bmp.Empty()) return;
  DrawOn(surface_, [&](QPainter& p) {
    p.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), Drawable(bmp));
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  Record(TCanvasCall::Pixel, {x, y, x + 1, y + 1});
  DrawOn(surface_, [&](QPainter& p) {
    p.fillRect(QRect(x, y, 1, 1), QColorOf(c));
  });
  if (OnChange && surface_) OnChange();
}

void TCanvas::FillRect(const TRect& r) {
  Record(TCanvasCall::Fill, r);
  if (Brush.Style != bsSolid) return;
  DrawOn(surface_, [&](QPainter& p) {
    p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), QColorOf(Brush.Color));
  });
  if (OnChange && surface_) OnChange();
}

namespace {

void DrawText(QPainter& p, const TCanvas& c, int x, int y, std::string_view text) {
  const FontEntry& e = FontOf(c.Font);
  const QFont& f = *e.font;
  const QFontMetrics& fm = *e.metrics;
  const QString s = Q(text);
  if (c.Brush.Style == bsSolid) p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), QColorOf(c.Brush.Color));
  p.setFont(f);
  p.setPen(QColorOf(c.Font.Color()));
  p.drawText(x, y + fm.ascent(), s);
}

}  // namespace

void TCanvas::TextOut(int x, int y, std::string_view text) {
  Record(TCanvasCall::Text, {x, y, x, y}, text);
  DrawOn(surface_, [&](QPainter& p) { DrawText(p, *this, x, y, text); });
  if (OnChange && surface_) OnChange();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  Record(TCanvasCall::Text, {x, y, x, y}, text, r);
  DrawOn(surface_, [&](QPainter& p) {
    const QRect clip(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (Brush.Style == bsSolid) p.fillRect(clip, QColorOf(Brush.Color));
    p.setClipRect(clip);
    DrawText(p, *this, x, y, text);
  });
  if (OnChange && surface_) OnChange();
}

TColor TCanvas::Pixel(int x, int y) const {
  if (!surface_ || !surface_->image || !surface_->image->valid(x, y)) return clNone;
  const QRgb c = surface_->image->pixel(x, y);
  return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

// ---- bitmap

namespace {

void EndPainter(FaceImage* img) {
  delete img->surface.painter;
  img->surface.painter = nullptr;
}

}  // namespace

TBitmapDrawing::TBitmapDrawing(TBitmap& bmp) : img_(bmp.Image()) {
  if (img_->surface.painter || img_->image.isNull()) {
    img_ = nullptr;  // drawn already, or nothing to draw on
    return;
  }
  img_->surface.painter = new QPainter(&img_->image);
}

TBitmapDrawing::~TBitmapDrawing() {
  if (img_) EndPainter(img_);
}

TBitmap::TBitmap() : image_(new FaceImage) {
  image_->surface.image = &image_->image;
  canvas_.Bind(&image_->surface);
  canvas_.OnChange = [this] { Changed(); };
}

TBitmap::~TBitmap() {
  EndPainter(image_);
  delete image_;
}

void TBitmap::SetSize(int w, int h) {
  EndPainter(image_);  // no painter outlives the pixels it paints
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  image_->image = QImage(width_, height_, QImage::Format_RGB32);
  image_->image.fill(Qt::white);
  Changed();
}

void TBitmap::Assign(const TBitmap& o) {
  if (this == &o) return;
  EndPainter(image_);
  image_->image = o.image_->image.copy();
  width_ = o.width_;
  height_ = o.height_;
  Transparent = o.Transparent;
  transparentColor_ = o.transparentColor_;
  Changed();
}

namespace {

// A picture of at most 16384 x 16384 pixels as 32-bit RGB; null otherwise.
QImage ReadPicture(QImageReader& r) {
  r.setAllocationLimit(1024);  // megabytes: 16384 x 16384 x 4
  const QSize sz = r.size();
  if (sz.isValid() && (sz.width() > 16384 || sz.height() > 16384)) return {};
  QImage img = r.read();
  if (img.isNull() || img.width() > 16384 || img.height() > 16384) return {};
  return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool TBitmap::LoadFromFile(const std::string& fileName) {
  QFile f(Q(fileName));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  return LoadFromBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool TBitmap::LoadFromBytes(const void* data, std::size_t size) {
  QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buf(&bytes);
  QImageReader r(&buf);
  QImage img = ReadPicture(r);
  if (img.isNull()) return false;
  EndPainter(image_);
  image_->image = std::move(img);
  width_ = image_->image.width();
  height_ = image_->image.height();
  Changed();
  return true;
}

bool TBitmap::SaveToPng(const std::string& fileName) const {
  return image_->image.save(Q(fileName), "PNG");
}

// ---- timers

// The Qt timer object of a timer.
struct FaceTimer : QObject {
  explicit FaceTimer(TTimer* t) : timer(t) {}
  TTimer* timer;
  int id = 0;

 protected:
  void timerEvent(QTimerEvent*) override {
    if (!timer || !timer->OnTimer) return;
    AtBoundary([&] { timer->OnTimer(timer); });
  }
};

FaceTimer* FaceTimerNew(TTimer* t) { return new FaceTimer(t); }

void FaceTimerFree(FaceTimer* f) {
  FaceTimerStop(f);
  f->timer = nullptr;
  Park(f);
}

void FaceTimerStart(FaceTimer* f, std::uint32_t ms) { f->id = f->startTimer(static_cast<int>(ms), Qt::PreciseTimer); }

void FaceTimerStop(FaceTimer* f) {
  if (f->id) f->killTimer(f->id);
  f->id = 0;
}

bool FaceTimerActive(const FaceTimer* f) { return f->id != 0; }

// ---- application

namespace {

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

void ApplyPendingBounds() {
  std::vector<QPointer<QWidget>> pending;
  pending.swap(gPendingBounds);
  for (const QPointer<QWidget>& p : pending) {
    auto* w = static_cast<FaceWidget*>(p.data());
    if (w && w->ctl) FaceSetBounds(w, w->ctl->Left(), w->ctl->Top(), w->ctl->Width(), w->ctl->Height());
  }
}

// Receives the wake event that runs posted messages and parked work on the GUI thread.
struct Dispatcher : QObject {
  bool event(QEvent* e) override {
    if (e->type() != kWake) return QObject::event(e);
    FlushParked();
    ApplyPendingBounds();
    if (Application) AtBoundary([] { Application->Wake(); });
    return true;
  }
};

// The palette of the system colours, the same on every desktop.
QPalette FixedPalette() {
  QPalette p;
  const struct {
    QPalette::ColorRole role;
    TColor color;
  } roles[] = {
      {QPalette::Window, clBtnFace},          {QPalette::WindowText, clWindowText},
      {QPalette::Base, clWindow},             {QPalette::AlternateBase, clBtnFace},
      {QPalette::Text, clWindowText},         {QPalette::Button, clBtnFace},
      {QPalette::ButtonText, clBtnText},      {QPalette::Highlight, clHighlight},
      {QPalette::HighlightedText, clHighlightText}, {QPalette::ToolTipBase, clInfoBk},
      {QPalette::ToolTipText, clInfoText},    {QPalette::Light, clBtnHighlight},
      {QPalette::Midlight, cl3DLight},        {QPalette::Mid, clBtnShadow},
      {QPalette::Dark, clBtnShadow},          {QPalette::Shadow, cl3DDkShadow},
      {QPalette::BrightText, clWhite},        {QPalette::PlaceholderText, clGrayText},
      {QPalette::Link, clHotLight},
  };
  for (auto& r : roles) p.setColor(r.role, QColorOf(r.color));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColorOf(clGrayText));
  return p;
}

int gArgc = 1;
char gArg0[] = "brenmoor";
char* gArgv[] = {gArg0, nullptr};

}  // namespace

// The Qt application with its dispatcher and its Russian translations.
struct FaceApp {
  QApplication* app = nullptr;
  Dispatcher* dispatcher = nullptr;
  QTranslator* russian = nullptr;  // Qt's own texts: its dialogs' and boxes' captions and buttons
};

FaceApp* FaceAppNew(TApplication*) {
  // Device pixel ratio 1 and no desktop theme: windows look and measure the same everywhere.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  QGuiApplication::setDesktopSettingsAware(false);
  auto* f = new FaceApp;
  f->app = new QApplication(gArgc, gArgv);
  QApplication::setStyle(NewClassicStyle(QColorOf(clScrollBar)));
  QApplication::setPalette(FixedPalette());
  QApplication::setFont(QFontOf(TFont()));
  // Every dialog and box speaks Russian, Qt's own too, whatever the user's locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  f->russian = new QTranslator;
  if (f->russian->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(f->russian);
  f->dispatcher = new Dispatcher;
  return f;
}

void FaceAppFree(FaceApp* f) {
  FlushParked();
  ClearFonts();
  delete f->dispatcher;
  delete f->russian;
  delete f->app;
  delete f;
}

void FaceAppWake(FaceApp* f) { QCoreApplication::postEvent(f->dispatcher, new QEvent(kWake)); }

void FaceWaitEvents() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void FaceProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int FaceShowBox(const TBoxRequest& r) {
  QWidget* parent = nullptr;
  if (TWinControl* c = Application->FindControl(r.Owner)) parent = c->Face()->window();
  QMessageBox box(parent);
  box.setWindowTitle(Q(r.Caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(r.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (r.Style & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  box.setWindowModality(Qt::ApplicationModal);
  const bool withCancel = (r.Style & 0x0F) == MB_YESNOCANCEL;
  const bool yesNo = (r.Style & 0x0F) == MB_YESNO || withCancel;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* ok = nullptr;
  if (yesNo) {
    yes = box.addButton(Q("Да"_w), QMessageBox::YesRole);
    no = box.addButton(Q("Нет"_w), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    if (withCancel) box.setEscapeButton(box.addButton(Q("Отмена"_w), QMessageBox::RejectRole));
  } else {
    ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  {
    HandlerScope scope;
    box.exec();
  }
  QAbstractButton* b = box.clickedButton();
  if (yesNo) return b == yes ? IDYES : b == no || !withCancel ? IDNO : IDCANCEL;
  return IDOK;
}

namespace {

// Qt's font dialog finds the start font's style in its list by the style's
// name, which Qt's translation gives in Russian while the list keeps the
// font's own names: unnamed, any start would show the list's first style.
void NameOwnStyle(QFont& f) {
  for (const QString& style : QFontDatabase::styles(f.family())) {
    const QFont candidate = QFontDatabase::font(f.family(), style, f.pointSize());
    if (candidate.bold() == f.bold() && candidate.italic() == f.italic()) {
      f.setStyleName(style);
      return;
    }
  }
}

// Qt's font dialog that keeps itself open over a face whose name 1251
// cannot hold.
class FontWindow : public QFontDialog {
 public:
  using QFontDialog::QFontDialog;
  std::string picked;  // the accepted face's name, in 1251

  void done(int result) override {
    if (result == Accepted) {
      const QByteArray utf8 = currentFont().family().toUtf8();
      if (!TakePickedName(std::string_view(utf8.constData(), utf8.size()), "Выбор шрифта"_w,
                          "Выберите другой шрифт."_w, picked))
        return;
    }
    QFontDialog::done(result);
  }
};

}  // namespace

bool FaceFontDialog(HWND owner, TFont& font) {
  QWidget* parent = nullptr;
  if (TWinControl* c = Application->FindControl(owner)) parent = c->Face()->window();
  QFont start = QFontOf(font);
  start.setPointSize(std::max(1, font.Size()));
  NameOwnStyle(start);
  FontWindow dlg(start, parent);
  dlg.setOption(QFontDialog::DontUseNativeDialog);
  dlg.setWindowModality(Qt::ApplicationModal);
  int answer = QDialog::Rejected;
  {
    HandlerScope scope;
    answer = dlg.exec();
  }
  if (answer != QDialog::Accepted) return false;
  const QFont q = dlg.selectedFont();
  font.SetName(dlg.picked);
  if (q.pointSize() > 0) font.SetSize(q.pointSize());
  font.SetStyle((q.bold() ? fsBold : 0) | (q.italic() ? fsItalic : 0) | (q.underline() ? fsUnderline : 0) |
                (q.strikeOut() ? fsStrikeOut : 0));
  return true;
}

// ---- screen, keys, grabs

int FaceScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }
int FaceScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

void FaceCursorPos(int& x, int& y) {
  const QPoint p = QCursor::pos();
  x = p.x();
  y = p.y();
}

namespace {

// The widget that takes the keys of a window (0: the active modal window, else
// the focused widget, else the active window).
QWidget* KeyTarget(HWND wnd) {
  QWidget* target = nullptr;
  if (wnd) {
    if (TWinControl* c = Application->FindControl(wnd)) target = c->Face();
    // A wrapped widget takes its control's keys.
    while (target && target->focusProxy()) target = target->focusProxy();
  } else {
    target = QApplication::activeModalWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
  }
  return target;
}

}  // namespace

bool SimulateTyping(HWND wnd, std::string_view utf8) {
  QPointer<QWidget> target(KeyTarget(wnd));
  if (!target) return false;
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (qsizetype i = 0; i < text.size() && target;) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
    QCoreApplication::sendEvent(target, &down);
    i += n;
  }
  return true;
}

bool SimulateKey(HWND wnd, std::uint16_t vk, TShiftState shift) {
  QWidget* target = KeyTarget(wnd);
  const int key = QtKeyOf(vk);
  if (!target || !key) return false;
  Qt::KeyboardModifiers mods;
  if (shift & ssShift) mods |= Qt::ShiftModifier;
  if (shift & ssAlt) mods |= Qt::AltModifier;
  if (shift & ssCtrl) mods |= Qt::ControlModifier;
  if (vk == VK_MULTIPLY) mods |= Qt::KeypadModifier;
  QString text;
  if (vk >= 'A' && vk <= 'Z') text = QChar((shift & ssShift) ? vk : vk + 32);
  else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
    text = QChar(vk);
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  // The target may be freed by the press (a form closed by its key): look it up again.
  QPointer<QWidget> guard(target);
  QCoreApplication::sendEvent(target, &down);
  if (guard) QCoreApplication::sendEvent(target, &up);
  return true;
}

bool SimulateClick(TControl* c, int x, int y, int upX, int upY, TMouseButton b) {
  if (!c) return false;
  const Qt::MouseButton qb = b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
  FaceWidget* face = c->Face();
  QWidget* target = face;
  QPointF down(x, y), up(upX, upY);
  // The part of a wrapped widget under the point takes the press.
  QWidget* at = face->inner ? face->childAt(QPoint(x, y)) : nullptr;
  if (at && (at == face->inner || face->inner->isAncestorOf(at))) {
    down = at->mapFrom(target, down.toPoint());
    up = at->mapFrom(target, up.toPoint());
    target = at;
  }
  QPointer<QWidget> guard(target);
  QMouseEvent press(QEvent::MouseButtonPress, down, target->mapToGlobal(down), qb, qb, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  if (!guard) return true;  // freed by its press
  if (up != down) {  // dragged there with the button held
    QMouseEvent move(QEvent::MouseMove, up, target->mapToGlobal(up), Qt::NoButton, qb, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!guard) return true;
  }
  QMouseEvent release(QEvent::MouseButtonRelease, up, target->mapToGlobal(up), qb, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  return true;
}

namespace {

// Presses and releases the left button at p; false when the press freed w.
bool ClickAt(QWidget* w, QPoint p) {
  QPointer<QWidget> guard(w);
  QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  if (!guard) return false;
  QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
  return true;
}

}  // namespace

bool SimulateMenuClick(TMenuItem* item) {
  TMenu* menu = item ? item->Menu() : nullptr;
  QMenuBar* bar = menu ? menu->Face()->bar : nullptr;
  if (!bar || !bar->isVisible() || item->Count() > 0 || item == menu->Items()) return false;
  std::vector<TMenuItem*> path;  // the item and its parents below the root
  for (TMenuItem* i = item; i->Parent(); i = i->Parent()) path.push_back(i);
  std::vector<QPointer<QMenu>> opened;
  QPointer<QWidget> at = bar;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    QAction* a = nullptr;
    if (at && at->isVisible())
      for (QAction* c : at->actions())
        if (c->property(kItemOfAction).value<void*>() == *it) a = c;
    if (!a || !a->isEnabled()) break;
    const QRect r = at == bar ? bar->actionGeometry(a) : static_cast<QMenu*>(at.get())->actionGeometry(a);
    QMenu* sub = a->menu();
    if (!ClickAt(at, r.center())) break;
    // The item's own click may have rebuilt or freed the menu: nothing is touched after it.
    if (!sub) return true;
    if (!sub->isVisible() && at != bar) {
      // A sub-menu opens on a click only after a pause; the arrow key opens it at once.
      QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QCoreApplication::sendEvent(at, &right);
    }
    opened.emplace_back(sub);
    at = sub;
  }
  for (auto m = opened.rbegin(); m != opened.rend(); ++m)
    if (*m) (*m)->close();
  return false;
}

bool SimulateWheel(TControl* c, int x, int y, int delta) {
  if (!c) return false;
  const QPointF at(x, y);
  QWheelEvent e(at, c->Face()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(c->Face(), &e);
  return true;
}

bool GrabToPng(HWND wnd, const std::string& fileName) {
  TWinControl* c = Application->FindControl(wnd);
  if (!c) return false;
  HandlerScope scope;
  return c->Face()->grab().save(Q(fileName), "PNG");
}

bool GrabFormToPng(HWND wnd, const std::string& fileName) {
  TWinControl* c = Application->FindControl(wnd);
  if (!c) return false;
  HandlerScope scope;
  return c->Face()->window()->grab().save(Q(fileName), "PNG");
}
