// Menus: menu bars and pop-up menus rebuilt from our items, once after any
// number of changes (see menus.h for when); a picked action clicks its item.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

void Fill(FaceMenu* m, QWidget* target, TMenuItem* root) {
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible()) continue;
    QAction* a = nullptr;
    if (item->Count() > 0) {
      QMenu* sub = NewColumnMenu(Q(item->Caption()));
      m->subs.push_back(sub);
      Fill(m, sub, item);
      a = sub->menuAction();
    } else if (item->IsLine()) {
      a = new QAction(target);
      a->setSeparator(true);
    } else {
      a = new QAction(Q(item->Caption()), target);
      // The action may outlive its item until the next rebuild.
      QObject::connect(a, &QAction::triggered, [item = TGuarded<TMenuItem>(item)] {
        if (TMenuItem* i = item.get()) AtBoundary([&] { i->Click(); });
      });
    }
    a->setProperty(kItemOfAction, QVariant::fromValue(static_cast<void*>(item)));
    MarkColumnStart(a, item->Break);
    a->setEnabled(item->Enabled());
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    target->addAction(a);
  }
}

}  // namespace

FaceMenu* FaceMenuNew(TMenu* menu, bool bar) {
  auto* m = new FaceMenu(menu);
  if (bar) m->bar = new QMenuBar;
  else m->popup = NewColumnMenu({});
  return m;
}

void FaceMenuFree(FaceMenu* m) {
  for (QMenu* s : m->subs) Park(s);
  Park(m->W());
  delete m;
}

void FaceMenuChanged(FaceMenu* m) {
  m->stale = true;
  if (m->asked || (m->popup && !m->popup->isVisible())) return;
  m->asked = true;
  QMetaObject::invokeMethod(
      m,
      [m] {
        m->asked = false;
        AtBoundary([&] { m->menu->Update(); });
      },
      Qt::QueuedConnection);
}

bool FaceMenuBuild(FaceMenu* m, TMenuItem* root) {
  if (!m->stale) return false;
  m->stale = false;
  ++m->builds;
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
  return true;
}

int FaceMenuBuilds(const FaceMenu* m) { return m->builds; }

void FaceMenuPopup(FaceMenu* m, int x, int y, TPopupAlignment a) {
  if (!m->popup) return;
  const int w = m->popup->sizeHint().width();
  if (a == paRight) x -= w;
  else if (a == paCenter) x -= w / 2;
  m->popup->popup(QPoint(x, y));
}

// Qt's bar goes into its keyboard mode when Alt is pressed and released
// alone on its window: it watches its window's events for the window
// system's question whether the pressed Alt is a shortcut, then for Alt's
// release. Both are told it here as the window system tells them (a key
// event carries the modifiers from before the key). The bar then takes the
// arrows, Enter and Esc itself, and when it is left gives the keys back to
// the widget that had them. It would start at the item the pointer last
// marked: told first that the pointer left, it starts at the first.
bool qtface::EnterMenuBar(QWidget* w) {
  auto* fr = dynamic_cast<FormFrame*>(w->window());
  QMenuBar* bar = fr ? fr->bar.data() : nullptr;
  if (!bar || !bar->isVisible()) return false;
  if (!bar->hasFocus()) {
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &left);
  }
  QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::sendEvent(fr, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QCoreApplication::sendEvent(bar, &release);
  return true;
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
