// Our handlers on Qt's stack: an exception one lets escape ends at the
// boundary, and what a handler cannot do while Qt is inside its own code
// (delete a widget, give a control new bounds during a paint) waits until no
// handler runs, when the loop is woken to do it.
#include "platform/vcl/qtface.h"

namespace qtface {

int gDepth = 0;
int gPainting = 0;
std::vector<QPointer<QWidget>> gPendingBounds;

namespace {
std::vector<QObject*> gParked;  // waiting for gDepth to reach 0
}  // namespace

void FlushParked() {
  while (gDepth == 0 && !gParked.empty()) {
    QObject* o = gParked.back();
    gParked.pop_back();
    delete o;
  }
}

HandlerScope::~HandlerScope() {
  if (--gDepth == 0 && (!gParked.empty() || !gPendingBounds.empty()) && Application)
    FaceAppWake(Application->Face());
}

void Park(QObject* o) {
  if (gDepth == 0) {
    delete o;
    return;
  }
  gParked.push_back(o);
}

void ApplyPendingBounds() {
  std::vector<QPointer<QWidget>> pending;
  pending.swap(gPendingBounds);
  for (const QPointer<QWidget>& p : pending) {
    auto* w = static_cast<FaceWidget*>(p.data());
    if (w && w->ctl) FaceSetBounds(w, w->ctl->Left(), w->ctl->Top(), w->ctl->Width(), w->ctl->Height());
  }
}

}  // namespace qtface
