// The widget behind each control and the window around each form: our
// controls' input routed to their handlers before Qt sees it, their painting
// through the control's canvas, and the routines of the face that place,
// show, title, style and focus them.
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/vcl/qtface.h"

using namespace qtface;

FaceWidget::FaceWidget(TControl* c, TFaceKind k) : ctl(c), kind(k) {
  setFocusPolicy(k == TFaceKind::Label ? Qt::NoFocus : Qt::ClickFocus);
  hide();
}

FaceWidget::~FaceWidget() { delete filter; }

FaceWidget::KeyFate FaceWidget::RouteKey(QKeyEvent* e, char& ch) {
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
    // Shift+F10 asks for the pop-up menu as the Menu key does; F10 alone
    // selects the window's menu bar, where it has one.
    if (vk == VK_F10 && shift == ssShift) {
      AskContextMenu(this);
      return;
    }
    if (vk == VK_F10 && !shift && EnterMenuBar(this)) return;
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

void FaceWidget::RouteMouse(QMouseEvent* e, QPoint p) {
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

void qtface::AskContextMenu(QWidget* w) {
  if (QWindow* win = w->window()->windowHandle()) {
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(win, &e);
  }
}

// The keyboard's request for the pop-up menu: the window system sends the
// Menu key as a context-menu event to the focused widget, which a wrapped
// widget passes up here. A right click pops the menu up at its release
// (RouteMouse).
void FaceWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (!ctl || e->reason() != QContextMenuEvent::Keyboard) return e->ignore();
  AtBoundary([&] { ctl->ContextPopup(e->pos().x(), e->pos().y()); });
}

namespace {

// The widget whose keys a menu holds for a while. Qt tells the focused widget
// that the keys left when a pop-up menu opens or the menu bar takes them, and
// that they arrived when they come back; but they were only lent: its control
// is not left meanwhile (an editor that closes when left would close at F10).
// The keys going on to another widget leave it then.
QPointer<FaceWidget> gLent;

}  // namespace

void FaceWidget::FocusArrived(Qt::FocusReason why) {
  if (gLent == this) {
    gLent = nullptr;
    return;
  }
  if (QPointer<FaceWidget> lent = std::exchange(gLent, nullptr)) lent->FocusLeft(Qt::OtherFocusReason);
  auto* wc = dynamic_cast<TWinControl*>(ctl);
  if (!wc) return;
  AtBoundary([&] {
    if (auto* form = dynamic_cast<TForm*>(wc->TopParent())) {
      // Entered by Qt itself (a window's first focus): SetFocus readies a
      // control it enters before the keys arrive.
      if (form->ActiveControl() != wc && why != Qt::MouseFocusReason) wc->Entering();
      form->NoteActive(wc);
    }
    wc->DoEnter();
  });
}

void FaceWidget::FocusLeft(Qt::FocusReason why) {
  if (why == Qt::PopupFocusReason || why == Qt::MenuBarFocusReason) {
    gLent = this;
    return;
  }
  if (gLent == this) gLent = nullptr;
  auto* wc = dynamic_cast<TWinControl*>(ctl);
  if (!wc) return;
  AtBoundary([&] { wc->DoExit(); });
}

void FaceWidget::paintEvent(QPaintEvent*) {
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
void FaceWidget::keyPressEvent(QKeyEvent* e) {
  if (inner || !dynamic_cast<TWinControl*>(ctl)) {
    if (!inner) QWidget::keyPressEvent(e);
    return;
  }
  char ch = 0;
  RouteKey(e, ch);
}

void FaceWidget::mousePressEvent(QMouseEvent* e) {
  if (!inner) RouteMouse(e, e->position().toPoint());
}

void FaceWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!inner) RouteMouse(e, e->position().toPoint());
}

void FaceWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!inner) RouteMouse(e, e->position().toPoint());
}

void FaceWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!inner) RouteMouse(e, e->position().toPoint());
}

// Unhandled turns go up to the parent, as Qt passes an ignored wheel event on.
void FaceWidget::wheelEvent(QWheelEvent* e) {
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
bool FaceWidget::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && !inner && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (wc && wc->WantsKey(VK_TAB)) {
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
  }
  return QWidget::event(e);
}

void FaceWidget::enterEvent(QEnterEvent*) {
  if (ctl) AtBoundary([&] { ctl->MouseEnter(); });
}

void FaceWidget::leaveEvent(QEvent*) {
  if (ctl) AtBoundary([&] { ctl->MouseLeave(); });
}

// Our own show and hide (not the window system's minimising).
void FaceWidget::showEvent(QShowEvent* e) {
  if (ctl && !e->spontaneous()) AtBoundary([&] { ctl->ShowingChanged(true); });
}

void FaceWidget::hideEvent(QHideEvent* e) {
  if (ctl && !e->spontaneous()) AtBoundary([&] { ctl->ShowingChanged(false); });
}

void FaceWidget::resizeEvent(QResizeEvent*) {
  if (inner) inner->setGeometry(rect());
}

void FaceWidget::focusInEvent(QFocusEvent* e) { FocusArrived(e->reason()); }

void FaceWidget::focusOutEvent(QFocusEvent* e) { FocusLeft(e->reason()); }

// Tab and Shift+Tab go by our tab order, not Qt's focus chain.
bool FaceWidget::focusNextPrevChild(bool next) {
  auto* wc = dynamic_cast<TWinControl*>(ctl);
  TWinControl* top = wc ? wc->TopParent() : nullptr;
  if (!top) return false;
  AtBoundary([&] {
    if (TWinControl* to = top->FindNextControl(wc == top ? nullptr : wc, next)) to->SetFocus();
  });
  return true;
}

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
        face->FocusArrived(static_cast<QFocusEvent*>(e)->reason());
        return false;
      case QEvent::FocusOut:
        face->FocusLeft(static_cast<QFocusEvent*>(e)->reason());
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

namespace {

// The window's place and size as Qt has them: its window's, since the widget
// keeps a size it asked for that the window manager did not give.
QRect WindowHas(const FormFrame* fr) { return fr->windowHandle() ? fr->windowHandle()->geometry() : fr->geometry(); }

}  // namespace

// The window around a form's client area: the window system's frame, and the

FormFrame::FormFrame(FaceWidget* c) : client(c) {
  setWindowFlags(Qt::Window);
  client->setParent(this);
  client->show();
  winId();  // the platform window, so that the frame is known before a show
}

FormFrame::~FormFrame() {
  if (bar) bar->setParent(nullptr);  // the bar belongs to its menu
}

// A window manager takes its frame away while the window is hidden and puts
// it back some time after the next show: until then the window has the frame
// it last had, so that it is placed where it will stand framed.
QMargins FormFrame::Frame() const {
  if (!windowHandle() || (windowFlags() & Qt::FramelessWindowHint)) return {};
  const QMargins m = windowHandle()->frameMargins();
  if (!m.isNull()) lastFrame_ = m;
  return lastFrame_;
}

int FormFrame::BarHeight() const { return bar && !bar->actions().isEmpty() ? bar->sizeHint().height() : 0; }

void FormFrame::Place() {
  const int h = BarHeight();
  if (bar) {
    bar->setGeometry(0, 0, width(), h);
    bar->setVisible(h > 0);
  }
  client->setGeometry(0, h, width(), height() - h);
}

// Keys that reach the window itself: nothing in it has them (as once its last
// MDI child closed), or the bar passed them on. F10 selects the bar there
// too, and leaves it when the bar has the keys.
void FormFrame::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::NoModifier && EnterMenuBar(this)) return;
  QWidget::keyPressEvent(e);
}

void FormFrame::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (auto* f = dynamic_cast<TForm*>(client->ctl)) {
    AtBoundary([&] { f->Close(); });
  }
}

// The window's own ground, under a client area that paints none. A window
// manager frames a window and then maps it, which paints it: a frame that
// came without a move or a resize of the client area (placed where it was
// asked to be) is told to the form then, once the paint is over.
void FormFrame::paintEvent(QPaintEvent*) {
  if (!client->ctl) return;
  QPainter(this).fillRect(rect(), QColorOf(client->ctl->ShownColor()));
  if (NewFrame()) QTimer::singleShot(0, this, [this] { TellGeometry(WindowHas(this)); });
}

void FormFrame::CheckFrame() {
  if (NewFrame()) TellGeometry(WindowHas(this));
}

bool FormFrame::NewFrame() const {
  if (!client->ctl) return false;
  const TRect now = FaceBorders(client), known = client->ctl->Borders();
  return now.Left != known.Left || now.Top != known.Top || now.Right != known.Right || now.Bottom != known.Bottom;
}

void FormFrame::moveEvent(QMoveEvent* e) { UserGeometry(e); }

void FormFrame::resizeEvent(QResizeEvent* e) {
  Place();
  UserGeometry(e);
}

void qtface::TellUserState(QWidget* window, FaceWidget* client) {
  auto* f = dynamic_cast<TForm*>(client->ctl);
  if (!f) return;
  const Qt::WindowStates st = window->windowState();
  const WPARAM cmd = (st & Qt::WindowMinimized)   ? SC_MINIMIZE
                     : (st & Qt::WindowMaximized) ? SC_MAXIMIZE
                                                  : SC_RESTORE;
  AtBoundary([&] {
    const QPointer<QWidget> self(window);
    f->Perform(WM_SYSCOMMAND, cmd, 0);
    if (self && client->ctl) FaceSetWindowState(client, f->WindowState());
  });
}

// A window the window system maximized tells its place anew: what it told
// before its state came to a form that held it normal, which took none of it
// (a window manager's step, a report awaiting an answer), and the form held
// the maximized window with its normal size.
void FormFrame::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || !e->spontaneous()) return;
  TellUserState(this, client);
  const auto* f = dynamic_cast<const TForm*>(client->ctl);
  if (f && f->WindowState() == wsMaximized && isVisible()) TellGeometry(WindowHas(this));
}

namespace {

// Only these parts of a window's state count here: it also carries whether
// the window is active.
constexpr Qt::WindowStates kStateKinds = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
// Answers that never come (a window manager that merges two quick changes
// into one report) are forgotten past this many.
constexpr std::size_t kMaxAsked = 8;

}  // namespace

void FormFrame::AskState(Qt::WindowStates s) {
  QWindow* h = windowHandle();
  if (h != asker_) {
    asked_.clear();
    asker_ = h;
    if (h) h->installEventFilter(this);
  }
  asked_.push_back(s);
  if (asked_.size() > kMaxAsked) asked_.erase(asked_.begin());
}

// The window system answers each state asked of it, in order, though it may
// pass over answers already outdated. An answer to one of ours ends the wait
// for it and for the ones before it; while a later state of ours is still to
// be answered, Qt is kept from taking the outdated one for the window's state,
// which would pass it on as a change. A state we did not ask for is the window
// system's own (the user's): it goes on as before.
bool FormFrame::eventFilter(QObject* o, QEvent* e) {
  if (o != asker_ || e->type() != QEvent::WindowStateChange || !e->spontaneous()) return false;
  const Qt::WindowStates now = asker_->windowStates() & kStateKinds;
  const auto it = std::find(asked_.begin(), asked_.end(), now);
  if (it == asked_.end()) {
    asked_.clear();
    return false;
  }
  asked_.erase(asked_.begin(), it + 1);
  return (windowState() & kStateKinds) != now;
}

// Only a change the user or the window manager made is stored back; our own
// changes are already held. The window manager's framing of a shown window
// comes this way too: its borders change, not the client area. A hidden
// window is the program's alone: what a window manager does with it (openbox
// moves a withdrawn dialog when the screen changes) is no user's place; the
// next show puts it where the form holds it.
//
// A window manager may maximize a window in two steps, one way and then the
// other, and tell the first step's place before it puts the state on the
// window (fluxbox at a pager's request): a normal form's window that comes
// to fill its screen's work area one way may be half maximized. That report
// waits for the window manager's answer to a barrier, when the step is done
// and its state is on the window (PlaceFormsAgain). Before, the first step's
// place (the whole height at the window's left) became the user's normal
// place when the state came after it.
void FormFrame::UserGeometry(QEvent* e) {
  if (!e->spontaneous() || !isVisible()) return;
  const QRect g = WindowHas(this);
  auto* f = dynamic_cast<TForm*>(client->ctl);
  if (f && f->WindowState() == wsNormal && FillsOneWay(g) && AwaitPlace()) {
    held = true;
    return;
  }
  TellGeometry(g);
}

bool FormFrame::FillsOneWay(const QRect& g) const {
  const QScreen* s = screen();
  if (!s) return false;
  const QRect area = s->availableGeometry(), outer = g.marginsAdded(Frame());
  return (outer.left() <= area.left() && outer.right() >= area.right()) ||
         (outer.top() <= area.top() && outer.bottom() >= area.bottom());
}

void FormFrame::TellGeometry(const QRect& g) {
  if (!client->ctl) return;
  // A window manager may maximize or restore a window in two steps, one way
  // and then the other (fluxbox at a pager's request), and Qt sees it
  // maximized only at the second: what the first step gives a normal form's
  // window is no normal place of the user's.
  if (auto* f = dynamic_cast<TForm*>(client->ctl); f && f->WindowState() == wsNormal && ManagerMaximizes(this)) return;
  const QMargins m = Frame();
  AtBoundary([&] {
    const int left = g.x() - m.left(), top = g.y() - m.top(), width = g.width() + m.left() + m.right(),
              height = g.height() + m.top() + m.bottom();
    if (auto* f = dynamic_cast<TForm*>(client->ctl)) f->UserFrame(left, top, width, height);
    else client->ctl->UserBounds(left, top, width, height);
  });
}

namespace {

// The widget that is the control's window: an MDI child's window, a form's
// frame, else the control's own.
QWidget* Outer(FaceWidget* w) {
  if (w->sub) return w->sub;
  return w->frame ? static_cast<QWidget*>(w->frame) : w;
}

// Shows a form's window with the taskbar entry it asks for: told before the
// map, so that the window manager takes the window in with it, and again
// after, since a window manager may clear the state of a withdrawn window
// late, after the first telling.
void ShowFrame(FormFrame* fr) {
  ApplyTaskbarEntry(fr);
  fr->show();
  ApplyTaskbarEntry(fr);
}

}  // namespace

FaceWidget* FaceCreate(TControl* c, TFaceKind kind) {
  auto* w = new FaceWidget(c, kind);
  if (kind == TFaceKind::Form) w->frame = new FormFrame(w);
  else w->inner = NewInner(w, kind);
  if (w->inner) {
    w->Wrap(w->inner);
    w->setFocusProxy(w->inner);
  }
  return w;
}

void FaceSetHint(FaceWidget* w, std::string_view text) {
  w->setToolTip(Q(text));
  if (w->inner) w->inner->setToolTip(Q(text));
}

// The font's colour is the text's in every state but disabled, which keeps
// the palette's grey.
void FaceSetFont(FaceWidget* w, const TFont& f) {
  if (!w->inner) return;
  w->inner->setFont(QFontOf(f));
  QPalette p = w->inner->palette();
  for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
    for (const QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(g, r, QColorOf(f.Color()));
  w->inner->setPalette(p);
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

void FaceDetach(FaceWidget* w) { w->ctl = nullptr; }

void FaceDestroy(FaceWidget* w) {
  FaceDetach(w);
  // The children's windows would die with the area: their forms live on.
  UnmdiAll(w);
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
  FormFrame* fr = w->frame;
  QWindow* win = fr->windowHandle();
  const bool visible = win && fr->isVisible();
  // Qt takes a window placed while maximized out of that state: the window
  // system has it, and the form holds its normal place for the restore.
  // Before, a show of a shown form at a change of the screen placed the
  // window with bounds the window manager's report had not yet replaced,
  // and the window came out of its maximized state.
  if (auto* f = dynamic_cast<TForm*>(w->ctl); visible && f && f->WindowState() == wsMaximized) return;
  const QRect r = fr->PlaceFor(left, top, width, height);
  if (fr->minimumSize() == fr->maximumSize()) fr->setFixedSize(r.size());
  // Qt's widget keeps a size it asked for that its window did not get (a
  // report from before the ask moved the window alone), and places the
  // window by what the widget believes: a move alone, which carried the
  // window's old size past the size asked before it (back at a larger
  // screen the frame kept the smaller one). A placing the window manager
  // refused without a word Qt holds as had. Either way the window is asked
  // for the whole place and size.
  const std::optional<QRect> stands = std::exchange(fr->shown, std::nullopt);
  fr->setGeometry(r);
  if (visible && (win->geometry() != r || (stands && *stands != r))) AskPlace(fr, r);
  fr->Place();
  if (auto* f = dynamic_cast<TForm*>(w->ctl); visible && f && f->AwaitsPlace()) AwaitPlace();
}

// Placed by the area inside the frame, from the margins we know: Qt's own
// frame-inclusive move uses margins it may have kept from an older window.
QRect FormFrame::PlaceFor(int left, int top, int width, int height) const {
  const QMargins m = Frame();
  return {left + m.left(), top + m.top(), std::max(0, width - m.left() - m.right()),
          std::max(0, height - m.top() - m.bottom())};
}

void qtface::PlaceFormsAgain(bool all) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* fr = dynamic_cast<FormFrame*>(w);
    auto* f = fr ? dynamic_cast<TForm*>(fr->client->ctl) : nullptr;
    if (!f) continue;
    // A report held for the answer (UserGeometry) is told at the answer,
    // whatever the window's state is by then; a window whose report is held
    // is not placed again at a change of the work area before it.
    const bool held = !all && std::exchange(fr->held, false);
    const bool normal = f->WindowState() == wsNormal;
    const bool tell = held || (normal && f->AwaitsPlace()), check = all && normal && !fr->held;
    if (!fr->isVisible() || !(tell || check)) continue;
    const std::optional<QRect> at = StandsAt(fr);
    if (!at) continue;
    fr->shown = at;
    if (tell) fr->TellGeometry(*at);
    else if (*at != fr->PlaceFor(f->Left(), f->Top(), f->Width(), f->Height()))
      FaceSetBounds(fr->client, f->Left(), f->Top(), f->Width(), f->Height());
    fr->shown.reset();
  }
}

void FaceSetVisible(FaceWidget* w, bool v) {
  if (w->sub) {
    w->sub->setVisible(v);
    if (v) w->sub->mdiArea()->setActiveSubWindow(w->sub);
  } else if (w->frame) {
    if (v) ShowFrame(w->frame);
    else w->frame->hide();
  } else w->setVisible(v && w->parentWidget());  // a control without a parent has nowhere to show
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
  if (fr->windowFlags() != f) fr->ForgetFrame();  // another style has another frame
  fr->setWindowFlags(f);  // hides the window and drops its platform window
  fr->winId();
  if (style == bsSingle || style == bsDialog || style == bsToolWindow) {
    fr->setFixedSize(fr->size());
  } else {
    fr->setMinimumSize(0, 0);
    fr->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (shown) ShowFrame(fr);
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
  QWidget* o = Outer(w);
  if ((o->windowState() & kStateKinds) == want) return;
  if (w->sub) return SetSubState(w->sub, (o->windowState() & ~kStateKinds) | want);
  if (o->isVisible()) w->frame->AskState(want);
  o->setWindowState((o->windowState() & ~kStateKinds) | want);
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


void FaceToScreen(FaceWidget* w, int& x, int& y) {
  const QPoint p = w->mapToGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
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

TForm* FaceActiveForm() {
  auto* fr = dynamic_cast<FormFrame*>(QApplication::activeWindow());
  return fr ? dynamic_cast<TForm*>(fr->client->ctl) : nullptr;
}

void FaceActivate(FaceWidget* w) {
  QWidget* win = Outer(w)->window();
  if (win != QApplication::activeWindow()) win->activateWindow();
}
