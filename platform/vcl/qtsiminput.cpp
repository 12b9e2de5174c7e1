// Simulated input and window grabs, for the tests: typed text, keys, clicks,
// drags, menu picks and wheel turns sent as Qt events to the widget that would
// get them, so that they take the same road as the user's.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

// The widget that takes the keys of a window (0: the open pop-up menu, else
// the active modal window's focused widget or the window itself, else the
// focused widget, else the active window).
QWidget* KeyTarget(HWND wnd) {
  QWidget* target = nullptr;
  if (wnd) {
    if (TWinControl* c = Application->FindControl(wnd)) target = c->Face();
    // A wrapped widget takes its control's keys.
    while (target && target->focusProxy()) target = target->focusProxy();
  } else {
    target = QApplication::activePopupWidget();
    if (QWidget* modal = target ? nullptr : QApplication::activeModalWidget())
      target = modal->focusWidget() ? modal->focusWidget() : modal;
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
  // The window system asks for the pop-up menu before it hands on the Menu key.
  if (vk == VK_APPS) AskContextMenu(target);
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

// Presses and releases the left button at p; false when p lies off the
// screen, where no mouse reaches, or when the press freed w.
bool ClickAt(QWidget* w, QPoint p) {
  if (!w->screen() || !w->screen()->geometry().contains(w->mapToGlobal(p))) return false;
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

namespace {

// Clicks, with the mouse, each item on the way to item in its shown menu bar
// or pop-up menu, and then item: a leaf is picked, an item with sub-items
// opens its menu, which stays open. False (the menus opened on the way closed
// again) when an item is missing, hidden, disabled or off the screen.
bool WalkToItem(TMenuItem* item) {
  TMenu* menu = item ? item->Menu() : nullptr;
  if (menu) menu->Update();  // as the loop would have before the user could pick
  QWidget* top = menu ? menu->Face()->W() : nullptr;
  if (!top || !top->isVisible() || item == menu->Items()) return false;
  const QWidget* bar = menu->Face()->bar;
  std::vector<TMenuItem*> path;  // the item and its parents below the root
  for (TMenuItem* i = item; i->Parent(); i = i->Parent()) path.push_back(i);
  std::vector<QPointer<QMenu>> opened;
  QPointer<QWidget> at = top;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    QAction* a = nullptr;
    if (at && at->isVisible())
      for (QAction* c : at->actions())
        if (c->property(kItemOfAction).value<void*>() == *it) a = c;
    if (!a || !a->isEnabled()) break;
    const QRect r = ItemRect(at, a);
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
    if (std::next(it) == path.rend() && sub->isVisible()) return true;
  }
  for (auto m = opened.rbegin(); m != opened.rend(); ++m)
    if (*m) (*m)->close();
  return false;
}

}  // namespace

bool SimulateMenuClick(TMenuItem* item) { return item && item->Count() == 0 && WalkToItem(item); }

bool SimulateMenuOpen(TMenuItem* item) { return item && item->Count() > 0 && WalkToItem(item); }

bool SimulateWheel(TControl* c, int x, int y, int delta) {
  if (!c) return false;
  const QPointF at(x, y);
  QWheelEvent e(at, c->Face()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(c->Face(), &e);
  return true;
}

namespace {

// The shown menu and action of a shown item; false when it is not shown.
bool ShownItem(TMenuItem* item, QWidget*& menuWidget, QAction*& action) {
  TMenu* menu = item ? item->Menu() : nullptr;
  if (!menu) return false;
  std::vector<QWidget*> shown{menu->Face()->W()};
  shown.insert(shown.end(), menu->Face()->subs.begin(), menu->Face()->subs.end());
  for (QWidget* w : shown) {
    if (!w || !w->isVisible()) continue;
    for (QAction* a : w->actions())
      if (a->property(kItemOfAction).value<void*>() == item) {
        menuWidget = w;
        action = a;
        return true;
      }
  }
  return false;
}

}  // namespace

TRect MenuItemScreenRect(TMenuItem* item) {
  QWidget* w = nullptr;
  QAction* a = nullptr;
  if (!ShownItem(item, w, a)) return {};
  const QRect r = ItemRect(w, a);
  if (r.isNull()) return {};
  const QPoint at = w->mapToGlobal(r.topLeft());
  return {at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
}

// The texts the menu's paint draws whose start lies in the item, joined in
// the order drawn; the right end of the last is the room they take.
TMenuItemText MenuItemShownText(TMenuItem* item) {
  QWidget* w = nullptr;
  QAction* a = nullptr;
  if (!ShownItem(item, w, a)) return {};
  const QRect r = ItemRect(w, a);
  QString text;
  int right = r.left();
  for (const DrawnText& d : DrawnTexts(w))
    if (r.contains(d.at.topLeft().toPoint() + QPoint(0, static_cast<int>(d.at.height() / 2)))) {
      text += d.text;
      right = std::max(right, static_cast<int>(std::ceil(d.at.right())));
    }
  const QByteArray utf8 = text.toUtf8();
  return {cp1251::Utf8To1251(std::string_view(utf8.constData(), utf8.size())), right - r.left(), r.width()};
}

namespace {

// How many shown menus lead to a pop-up: it lies over each of them.
int PopupDepth(const QWidget* w) {
  int depth = 0;
  for (const auto* m = qobject_cast<const QMenu*>(w); m && depth < 64; ++depth) {
    const QMenu* by = nullptr;
    for (QObject* o : m->menuAction()->associatedObjects())
      if (auto* q = qobject_cast<const QMenu*>(o); q && q != m && q->isVisible()) by = q;
    m = by;
  }
  return depth;
}

}  // namespace

bool GrabScreenToPng(const std::string& fileName) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  HandlerScope scope;
  std::vector<QWidget*> windows, popups;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) (w->windowType() == Qt::Popup ? popups : windows).push_back(w);
  std::stable_sort(popups.begin(), popups.end(),
                   [](const QWidget* a, const QWidget* b) { return PopupDepth(a) < PopupDepth(b); });
  QImage shot(screen->geometry().size(), QImage::Format_RGB32);
  shot.fill(QColor(0, 0, 0));
  QPainter p(&shot);
  p.translate(-screen->geometry().topLeft());
  for (const auto* list : {&windows, &popups})
    for (QWidget* w : *list) p.drawPixmap(w->geometry().topLeft(), w->grab());
  p.end();
  return shot.save(Q(fileName), "PNG");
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
