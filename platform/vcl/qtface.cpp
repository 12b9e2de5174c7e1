// The Qt face of the class library: the Qt application and its look, the
// widget behind each control, key translation, canvases, bitmaps, timers,
// message boxes, screen size and window grabs.
//
// Widgets only show what our objects hold. Each control owns its widget; when
// a control dies while one of our Qt handlers is on the stack (a form freed
// from its own key handler), its widget is parked, hidden and unparented, and
// deleted from the loop once no handler is running.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/face.h"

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

// ---- handlers on the stack and parked objects

int gDepth = 0;                 // our Qt handlers now running
std::vector<QObject*> gParked;  // waiting for gDepth to reach 0

void FlushParked() {
  while (gDepth == 0 && !gParked.empty()) {
    QObject* o = gParked.back();
    gParked.pop_back();
    delete o;
  }
}

struct HandlerScope {
  HandlerScope() { ++gDepth; }
  ~HandlerScope() {
    if (--gDepth == 0 && !gParked.empty() && Application) FaceAppWake(Application->Face());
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

// X11 key codes of the letter and digit keys of the US layout, so that a
// Russian layout still gives the Latin virtual keys.
std::uint16_t VkOfX11(quint32 code) {
  static constexpr char kRows[][2] = {
      {'1', 10}, {'2', 11}, {'3', 12}, {'4', 13}, {'5', 14}, {'6', 15}, {'7', 16}, {'8', 17},
      {'9', 18}, {'0', 19}, {'Q', 24}, {'W', 25}, {'E', 26}, {'R', 27}, {'T', 28}, {'Y', 29},
      {'U', 30}, {'I', 31}, {'O', 32}, {'P', 33}, {'A', 38}, {'S', 39}, {'D', 40}, {'F', 41},
      {'G', 42}, {'H', 43}, {'J', 44}, {'K', 45}, {'L', 46}, {'Z', 52}, {'X', 53}, {'C', 54},
      {'V', 55}, {'B', 56}, {'N', 57}, {'M', 58}};
  for (auto& r : kRows)
    if (static_cast<quint32>(r[1]) == code) return static_cast<std::uint16_t>(r[0]);
  return 0;
}

std::uint16_t VkOf(const QKeyEvent* e) {
  if (std::uint16_t vk = VkOfX11(e->nativeScanCode())) return vk;
  const int k = e->key();
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<std::uint16_t>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<std::uint16_t>(VK_F1 + (k - Qt::Key_F1));
  for (auto& p : kKeys)
    if (p.qt == k) return p.vk;
  return 0;
}

int QtKeyOf(std::uint16_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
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
// which X11 may not give with a Cyrillic layout.
char CharOf(const QKeyEvent* e, std::uint16_t vk, TShiftState shift) {
  if ((shift & ssCtrl) && vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 1);
  const QByteArray utf8 = e->text().toUtf8();
  if (utf8.isEmpty()) return 0;
  return cp1251::Utf8To1251(std::string_view(utf8.constData(), utf8.size()))[0];
}

}  // namespace

// ---- surfaces and widgets

struct FaceSurface {
  QPainter* painter = nullptr;  // a control inside its paint
  QImage* image = nullptr;      // a bitmap
};

struct FaceImage {
  QImage image;
  FaceSurface surface;
};

struct FormFrame;

// The client area of a control; for a form it sits inside the form's frame.
struct FaceWidget : QWidget {
  FaceWidget(TControl* c, TFaceKind k) : ctl(c), kind(k) {
    setFocusPolicy(k == TFaceKind::Label ? Qt::NoFocus : Qt::ClickFocus);
    hide();
  }

  TControl* ctl;  // null once the control is gone
  TFaceKind kind;
  FormFrame* frame = nullptr;  // a form's top-level window
  bool clickArmed = false;     // a left press came in; its release inside clicks

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!ctl) return;
    QPainter p(this);
    p.fillRect(rect(), QColorOf(ctl->ShownColor()));
    FaceSurface s{&p, nullptr};
    TCanvas& cv = ctl->Canvas();
    cv.Font.Assign(ctl->Font());
    cv.Brush.Color = ctl->ShownColor();
    cv.Brush.Style = bsSolid;
    cv.Bind(&s);
    TControl* c = ctl;
    AtBoundary([&] { c->Paint(); });
    if (ctl) cv.Bind(nullptr);  // unless Paint freed the control
  }

  void keyPressEvent(QKeyEvent* e) override {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (!wc) return QWidget::keyPressEvent(e);
    AtBoundary([&] {
      const std::uint16_t vk0 = VkOf(e);
      const TShiftState shift = ShiftOf(e->modifiers());
      std::uint16_t vk = vk0;
      if (vk) wc->KeyDown(vk, shift);
      if (!ctl || (vk0 && !vk)) return;  // freed by its handler, or swallowed
      char ch = CharOf(e, vk0, shift);
      if (ch) wc->KeyPress(ch);
    });
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (!ctl) return;
    AtBoundary([&] {
      const TMouseButton b = ButtonOf(e->button());
      clickArmed = b == mbLeft;
      const QPoint p = e->position().toPoint();
      ctl->MouseDown(b, ShiftOf(e->modifiers()), p.x(), p.y());
    });
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!ctl) return;
    AtBoundary([&] {
      const TMouseButton b = ButtonOf(e->button());
      const QPoint p = e->position().toPoint();
      const bool click = clickArmed && b == mbLeft && rect().contains(p);
      clickArmed = false;
      ctl->MouseUp(b, ShiftOf(e->modifiers()), p.x(), p.y());
      if (click && ctl) ctl->Click();  // unless MouseUp freed the control
      if (b == mbRight && ctl) ctl->ContextPopup(p.x(), p.y());
    });
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    if (!ctl) return;
    AtBoundary([&] {
      const QPoint p = e->position().toPoint();
      ctl->MouseMove(ShiftOf(e->modifiers()), p.x(), p.y());
    });
  }

  void focusInEvent(QFocusEvent*) override {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (!wc) return;
    AtBoundary([&] {
      if (auto* form = dynamic_cast<TForm*>(wc->TopParent())) form->NoteActive(wc);
      if (wc->OnEnter) wc->OnEnter(wc);
    });
  }

  void focusOutEvent(QFocusEvent*) override {
    auto* wc = dynamic_cast<TWinControl*>(ctl);
    if (!wc || !wc->OnExit) return;
    AtBoundary([&] {
      wc->OnExit(wc);
    });
  }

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
QWidget* Outer(FaceWidget* w) { return w->frame ? static_cast<QWidget*>(w->frame) : w; }
}  // namespace

FaceWidget* FaceCreate(TControl* c, TFaceKind kind) {
  auto* w = new FaceWidget(c, kind);
  if (kind == TFaceKind::Form) w->frame = new FormFrame(w);
  return w;
}

void FaceDestroy(FaceWidget* w) {
  w->ctl = nullptr;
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
  if (w->frame) w->frame->setVisible(v);
  else w->setVisible(v && w->parentWidget());  // a control without a parent has nowhere to show
}

void FaceSetEnabled(FaceWidget* w, bool v) { w->setEnabled(v); }

void FaceSetTitle(FaceWidget* w, std::string_view text) {
  if (w->frame) w->frame->setWindowTitle(Q(text));
}

void FaceSetWindowStyle(FaceWidget* w, TBorderStyle style, TBorderIcons icons) {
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
  if (w->frame->windowState() != want) w->frame->setWindowState(want);
}

TRect FaceBorders(FaceWidget* w) {
  if (!w->frame) return {};
  const QMargins m = w->frame->Frame();
  return {m.left(), m.top() + w->frame->BarHeight(), m.right(), m.bottom()};
}

void FaceToScreen(FaceWidget* w, int& x, int& y) {
  const QPoint p = w->mapToGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}

// ---- menus

struct FaceMenu {
  QMenu* menu = nullptr;  // a pop-up menu
  QMenuBar* bar = nullptr;
  std::vector<QMenu*> subs;  // the sub-menus of the last build

  QWidget* W() const { return bar ? static_cast<QWidget*>(bar) : menu; }
};

namespace {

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
    } else {
      a = new QAction(Q(item->Caption()), target);
      // The menu is rebuilt at every change, so the item outlives the action.
      QObject::connect(a, &QAction::triggered, [item] {
        AtBoundary([&] { item->Click(); });
      });
    }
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

void FaceSetFocus(FaceWidget* w) {
  Outer(w)->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

bool FaceHasFocus(const FaceWidget* w) { return w->hasFocus(); }

// ---- canvas

namespace {

template <class F>
void Draw(FaceSurface* s, F draw) {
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

}  // namespace

int TCanvas::TextWidth(std::string_view text) const {
  return QFontMetrics(QFontOf(Font)).horizontalAdvance(Q(text));
}

int TCanvas::TextHeight(std::string_view) const { return QFontMetrics(QFontOf(Font)).height(); }

void TCanvas::LineTo(int x, int y) {
  Record(TCanvasCall::Line, {penX_, penY_, x, y});
  Draw(surface_, [&](QPainter& p) {
    p.setPen(QPen(QColorOf(Pen.Color), Pen.Width));
    p.drawLine(penX_, penY_, x, y);
  });
  penX_ = x;
  penY_ = y;
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Record(TCanvasCall::Rectangle, {left, top, right, bottom});
  Draw(surface_, [&](QPainter& p) {
    if (Brush.Style == bsSolid) p.fillRect(QRect(left, top, right - left, bottom - top), QColorOf(Brush.Color));
    p.setPen(QPen(QColorOf(Pen.Color), Pen.Width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
  });
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int w, int h) {
  Record(TCanvasCall::RoundRect, {left, top, right, bottom});
  Draw(surface_, [&](QPainter& p) {
    p.setPen(QPen(QColorOf(Pen.Color), Pen.Width));
    p.setBrush(Brush.Style == bsSolid ? QBrush(QColorOf(Brush.Color)) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), w / 2.0, h / 2.0);
  });
}

void TCanvas::FillRect(const TRect& r) {
  Record(TCanvasCall::Fill, r);
  if (Brush.Style != bsSolid) return;
  Draw(surface_, [&](QPainter& p) {
    p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), QColorOf(Brush.Color));
  });
}

namespace {

void DrawText(QPainter& p, const TCanvas& c, int x, int y, std::string_view text) {
  const QFont f = QFontOf(c.Font);
  const QFontMetrics fm(f);
  const QString s = Q(text);
  if (c.Brush.Style == bsSolid) p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), QColorOf(c.Brush.Color));
  p.setFont(f);
  p.setPen(QColorOf(c.Font.Color()));
  p.drawText(x, y + fm.ascent(), s);
}

}  // namespace

void TCanvas::TextOut(int x, int y, std::string_view text) {
  Record(TCanvasCall::Text, {x, y, x, y}, text);
  Draw(surface_, [&](QPainter& p) { DrawText(p, *this, x, y, text); });
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  Record(TCanvasCall::Text, {x, y, x, y}, text, r);
  Draw(surface_, [&](QPainter& p) {
    const QRect clip(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (Brush.Style == bsSolid) p.fillRect(clip, QColorOf(Brush.Color));
    p.setClipRect(clip);
    DrawText(p, *this, x, y, text);
  });
}

TColor TCanvas::Pixel(int x, int y) const {
  if (!surface_ || !surface_->image || !surface_->image->valid(x, y)) return clNone;
  const QRgb c = surface_->image->pixel(x, y);
  return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

// ---- bitmap

TBitmap::TBitmap() : image_(new FaceImage) {
  image_->surface.image = &image_->image;
  canvas_.Bind(&image_->surface);
}

TBitmap::~TBitmap() { delete image_; }

void TBitmap::SetSize(int w, int h) {
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  image_->image = QImage(width_, height_, QImage::Format_RGB32);
  image_->image.fill(Qt::white);
}

bool TBitmap::SaveToPng(const std::string& fileName) const {
  return image_->image.save(Q(fileName), "PNG");
}

// ---- timers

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

struct Dispatcher : QObject {
  bool event(QEvent* e) override {
    if (e->type() != kWake) return QObject::event(e);
    FlushParked();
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

struct FaceApp {
  QApplication* app = nullptr;
  Dispatcher* dispatcher = nullptr;
};

FaceApp* FaceAppNew(TApplication*) {
  // Device pixel ratio 1 and no desktop theme: windows look and measure the same everywhere.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  QGuiApplication::setDesktopSettingsAware(false);
  auto* f = new FaceApp;
  f->app = new QApplication(gArgc, gArgv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(FixedPalette());
  QApplication::setFont(QFontOf(TFont()));
  f->dispatcher = new Dispatcher;
  return f;
}

void FaceAppFree(FaceApp* f) {
  FlushParked();
  delete f->dispatcher;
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
  const bool yesNo = (r.Style & 0x0F) == MB_YESNO;
  QPushButton* yes = nullptr;
  QPushButton* ok = nullptr;
  if (yesNo) {
    yes = box.addButton(Q("Да"_w), QMessageBox::YesRole);
    box.addButton(Q("Нет"_w), QMessageBox::NoRole);
    box.setDefaultButton(yes);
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
  if (yesNo) return b == yes ? IDYES : IDNO;
  return IDOK;
}

// ---- screen, keys, grabs

int FaceScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }
int FaceScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

void FaceCursorPos(int& x, int& y) {
  const QPoint p = QCursor::pos();
  x = p.x();
  y = p.y();
}

bool SimulateKey(HWND wnd, std::uint16_t vk, TShiftState shift) {
  QWidget* target = nullptr;
  if (wnd) {
    if (TWinControl* c = Application->FindControl(wnd)) target = c->Face();
  } else {
    target = QApplication::activeModalWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
  }
  const int key = QtKeyOf(vk);
  if (!target || !key) return false;
  Qt::KeyboardModifiers mods;
  if (shift & ssShift) mods |= Qt::ShiftModifier;
  if (shift & ssAlt) mods |= Qt::AltModifier;
  if (shift & ssCtrl) mods |= Qt::ControlModifier;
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
  QWidget* target = c->Face();
  QPointer<QWidget> guard(target);
  const QPointF down(x, y), up(upX, upY);
  QMouseEvent press(QEvent::MouseButtonPress, down, target->mapToGlobal(down), qb, qb, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  if (!guard) return true;  // freed by its press
  QMouseEvent release(QEvent::MouseButtonRelease, up, target->mapToGlobal(up), qb, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  return true;
}

bool GrabToPng(HWND wnd, const std::string& fileName) {
  TWinControl* c = Application->FindControl(wnd);
  if (!c) return false;
  HandlerScope scope;
  return c->Face()->grab().save(Q(fileName), "PNG");
}
