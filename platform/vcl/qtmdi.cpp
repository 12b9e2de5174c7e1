// MDI: a frame's area for its children, each child's client area moved
// between its own frame and a window inside that area.
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

// The window of an MDI child inside its frame's area.
struct MdiSub : QMdiSubWindow {
  explicit MdiSub(FaceWidget* c) : client(c) { setWidget(c); }
  FaceWidget* client;
  bool asked = false;  // the state changing now is the form's own

 protected:
  // The user minimised, maximised or restored the window with its title
  // bar's buttons. Qt's own handling changes the state again inside (and
  // places the window after): only the outer change is told, once it is done.
  void changeEvent(QEvent* e) override {
    ++depth_;
    QMdiSubWindow::changeEvent(e);
    --depth_;
    if (e->type() == QEvent::WindowStateChange && !asked && depth_ == 0 && widget() == client)
      TellUserState(this, client);
  }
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
  int depth_ = 0;  // state changes being handled
  void UserGeometry() {
    TControl* c = client->ctl;
    if (!c || widget() != client) return;
    const QRect g = geometry();
    if (g != QRect(c->Left(), c->Top(), c->Width(), c->Height()))
      AtBoundary([&] { c->UserBounds(g.x(), g.y(), g.width(), g.height()); });
  }
};

}  // namespace

void qtface::SetSubState(QMdiSubWindow* sub, Qt::WindowStates s) {
  auto* ms = static_cast<MdiSub*>(sub);
  ms->asked = true;
  ms->setWindowState(s);
  ms->asked = false;
}

void qtface::Unmdi(FaceWidget* w) {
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

void qtface::UnmdiAll(FaceWidget* frame) {
  if (!frame->area) return;
  for (QMdiSubWindow* sub : frame->area->subWindowList())
    if (auto* ms = dynamic_cast<MdiSub*>(sub)) Unmdi(ms->client);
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
  UnmdiAll(w);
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
  sub->setWindowTitle(w->frame->windowTitle());  // the caption given while the form had a window of its own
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
