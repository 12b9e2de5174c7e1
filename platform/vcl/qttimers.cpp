// Timers on Qt's timer events; a timer's event runs its OnTimer as one of
// our handlers.
#include <QTimerEvent>

#include "platform/vcl/qtface.h"

using namespace qtface;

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
