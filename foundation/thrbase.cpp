// Thread base with a cooperative stop, and delayed coalesced window messages.
#include "foundation/thrbase.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "foundation/cp1251.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/numtext.h"
#include "foundation/retryclock.h"
#include "foundation/sysinfo.h"
#include "foundation/threads.h"

namespace {

void DefaultThreadErr(const std::string& text) {
  std::fprintf(stderr, "ThreadID=%u\n%s\n", CurThreadID(), text.c_str());
  _exit(1);
}

std::atomic<RaiseThreadErrProc> gThreadErr{DefaultThreadErr};

// Pauses and events of threads that did not end in time: the late thread may
// still use them, so they live on with the process (never destroyed).
std::mutex gLateMx;
auto* const gLatePauses = new std::vector<TPause*>;

}  // namespace

void SetRaiseThreadErr(RaiseThreadErrProc proc) { gThreadErr.store(proc ? proc : DefaultThreadErr); }
void RaiseThreadErr(const std::string& text) { gThreadErr.load()(text); }

// ---- TThrItr

TThrItr::TThrItr(std::uint32_t delay) : FSlep(new TPause(delay)), Fsyts(InitEvent("")) {}

TThrItr::~TThrItr() { Stop(); }

void TThrItr::OutProt(const std::string& text) { MessageWarning(text, "TThrItr"); }

void TThrItr::Stop() {
  if (stopped_) return;
  stopped_ = true;
  stop_.store(true);
  FSlep->BreakPause();
  const std::uint32_t ms = FDesp ? FDesp : 3 * FSlep->FDelay;
  std::uint64_t ns = 0;
  bool ended = true;
  if (FHtrs) {
    // Both waits leave a late thread running on its own; none is ever killed.
    ended = Fterm ? WaitOrKill(FHtrs, ms, ns) : WaitThread(FHtrs, ms, ns);
    FHtrs = 0;
  }
  if (!ended) {
    OutProt("ERROR * TThrItr: поток не завершен за время "_w + std::to_string(ms) + " мс, "_w +
            NsToStr(static_cast<std::int64_t>(ns)).str());
    std::lock_guard<std::mutex> g(gLateMx);
    gLatePauses->push_back(FSlep);
    FSlep = nullptr;
    return;  // the event stays open for the same reason
  }
  delete FSlep;
  FSlep = nullptr;
  DoneEvent(Fsyts);
  Fsyts = 0;
}

// ---- TCtrMes

struct TCtrMes::Entry {
  TCtrMes* owner;
  std::int32_t n;       // the message's first parameter
  std::int32_t l;       // its second parameter (0)
  WATIM* timer;
  std::uint32_t thread;
  bool cut;             // woken early by Clear or destruction: posts nothing
};

namespace {

// Fires an entry's timer now, waking its thread; also a timer that a delay of
// 0 left unarmed.
void FireNow(WATIM* t) {
  t->due = -10000;  // 1 ms, in 100-ns units
  t->period = 0;
  t->armed = true;
  RestWATIM(t);
}

}  // namespace

TCtrMes::TCtrMes(HWND wnd, std::uint32_t msg, std::uint32_t delay) : FhWnd(wnd), FMsg(msg), Fpau(delay) {}

TCtrMes::~TCtrMes() {
  std::size_t pending;
  {
    Guard g(*this);
    Fdes = true;
    pending = static_cast<std::size_t>(Count());
  }
  // Pending messages may still come due and be posted within the grace time.
  {
    std::unique_lock<std::mutex> l(waitMx_);
    const auto clock = GetRetryClock();
    clock->WaitUntilMs(waitCv_, l, clock->NowMs() + static_cast<std::int64_t>(pending * Fpau * 2),
                       [&] { return pending_ == 0; });
  }
  ClearAndJoin();  // wakes the rest
}

void TCtrMes::ClearAndJoin() {
  Clear();
  {
    std::unique_lock<std::mutex> l(waitMx_);
    waitCv_.wait(l, [&] { return live_ == 0; });
  }
  Reap();
}


bool TCtrMes::Send(std::int32_t n) {
  Reap();
  Guard g(*this);
  if (Fdes) return true;
  for (void* p = First(); p; p = Next()) {
    auto* e = static_cast<Entry*>(p);
    if (e->n != n || e->cut) continue;
    if (!RestWATIM(e->timer))
      MessageError("RestWATIM: err=" + std::to_string(e->timer->error) + std::string(10, ' ') + "\r\n",
                   "TCtrMes.Send");
    return false;
  }
  auto* e = static_cast<Entry*>(AddMemZ(sizeof(Entry)));
  e->owner = this;
  e->n = n;
  e->timer = InitWATIM("", Fpau, 0, true);
  std::uint32_t id = 0;
  e->thread = StartThr(Proc, e, id);
  if (!e->thread) {
    DoneWATIM(e->timer);
    DelMem(e);
    return false;
  }
  ++pending_;
  ++live_;  // before the thread can end: it needs the lock held here
  return true;
}

void TCtrMes::DbgOut(const std::string& text) {
  Guard g(*this);
  LogToFile("TCtrMes.txt", "[" + std::to_string(CurThreadID()) + "] " + text, 0);
}

void TCtrMes::OutProt(const std::string& text) { MessageWarning(text, "TCtrMes"); }

// Wakes every pending thread and waits until they have left the list; they post nothing.
void TCtrMes::Clear() {
  {
    Guard g(*this);
    for (void* p = First(); p; p = Next()) {
      auto* e = static_cast<Entry*>(p);
      if (e->cut) continue;
      e->cut = true;
      ++cut_;
      FireNow(e->timer);
    }
  }
  std::unique_lock<std::mutex> l(waitMx_);
  waitCv_.wait(l, [&] { return cut_ == 0; });
}

std::uint32_t TCtrMes::Proc(void* param) {
  auto* e = static_cast<Entry*>(param);
  TCtrMes* self = e->owner;  // alive until it has joined this thread
  std::uint32_t thread = 0;
  try {
    self->Wait(e);
    thread = self->Post(e);
  } catch (const std::exception& x) {
    self->OutProt("EXCEPTION in TCtrMesProc");
    RaiseThreadErr(x.what());
  } catch (...) {
    self->OutProt("EXCEPTION in TCtrMesProc");
    RaiseThreadErr("EXCEPTION in TCtrMesProc");
  }
  self->Ended(thread);
  return 0;
}

void TCtrMes::Wait(Entry* e) {
  const std::string hex(IntHexH(e->n).view());
  DbgOut("WaitWATIM " + hex + " ...");
  WaitWATIM(e->timer);  // each Send of the same n pushes the moment out
  DbgOut("WaitWATIM " + hex + " +++");
}

// Posts unless cut, removes the entry and gives the entry's thread handle.
std::uint32_t TCtrMes::Post(Entry* e) {
  std::uint32_t thread;
  {
    Guard g(*this);
    if (!e->cut) {
      DbgOut("WaitWATIM " + std::string(IntHexH(e->n).view()) + " PostMessage");
      PostMessage(FhWnd, FMsg, static_cast<WPARAM>(e->n), e->l);
    }
    thread = e->thread;
    if (e->cut) --cut_;
    --pending_;
    DoneWATIM(e->timer);
    DelMem(e);
  }
  Notify();
  DbgOut("WaitWATIM end");
  return thread;
}

// The thread's last step: after it, only its return is left.
void TCtrMes::Ended(std::uint32_t thread) {
  {
    std::lock_guard<std::mutex> l(waitMx_);
    if (thread) finished_.push_back(thread);
  }
  --live_;
  Notify();
}

// Passing through waitMx_ orders the change before a waiter's next check.
void TCtrMes::Notify() {
  {
    std::lock_guard<std::mutex> l(waitMx_);
  }
  waitCv_.notify_all();
}

// Joins the finished threads; they hold no lock and are about to return.
void TCtrMes::Reap() {
  std::vector<std::uint32_t> done;
  {
    std::lock_guard<std::mutex> l(waitMx_);
    done.swap(finished_);
  }
  for (std::uint32_t h : done) {
    std::uint64_t ns = 0;
    WaitThread(h, 5000, ns);
  }
}
