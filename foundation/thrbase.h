// Thread base and delayed window messages.
//
// TThrItr owns one worker thread that sleeps in a breakable pause between its
// passes of work. The descendant starts the thread and lets it loop until
// Stopping(); Stop breaks the pause, raises the stop flag and waits for the
// thread within the time allowed. A descendant calls Stop first thing in its
// own destructor, so that the thread ends before the descendant's members go
// and OutProt reaches the descendant's override.
//
//   class TLife : public TThrItr {
//     TLife() : TThrItr(1000) { FHtrs = StartThr(Loop, this, Fthrs); }
//     ~TLife() override { Stop(); }
//     static uint32_t Loop(void* p) { auto* s = static_cast<TLife*>(p);
//       while (!s->Stopping()) { ...work...; s->FSlep->Pause(); } return 0; }
//   };
//
// TCtrMes posts window message FMsg to FhWnd a delay after Send(n), with n as
// the first parameter. Sending the same n again while it is pending pushes the
// moment out, so a burst of sends gives one message. Each pending n has its own
// timer and waiting thread. Destruction waits a grace time for pending messages
// to be posted, then wakes the rest (which post nothing) and joins every thread.
// A Send that re-arms while the thread is already past its wait returns false,
// and the restart is lost: the earlier post still happens.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/kobjects.h"
#include "foundation/qbject.h"
#include "foundation/winmsg.h"
#include "foundation/xlist.h"

// A worker thread that pauses between steps and is stopped by a flag, never killed.
class TThrItr : public TQbject {
 public:
  explicit TThrItr(std::uint32_t delay);
  ~TThrItr() override;

  virtual void OutProt(const std::string& text);
  // Ends the thread: idempotent; the destructor calls it when the descendant did not.
  void Stop();
  bool Stopping() const { return stop_.load(); }

  TPause* FSlep;               // the thread's breakable pause and its delay
  std::uint32_t FHtrs = 0;     // thread handle (StartThr)
  std::uint32_t Fthrs = 0;     // thread id
  std::uint32_t Fsyts;         // an event owned by the object
  bool Fterm = false;          // the owner used to terminate a late thread; it is never killed
  std::uint32_t FDesp = 0;     // ms allowed for the thread to end; 0: three pauses

 private:
  InstanceCount count_{MemThrItr};
  std::atomic<bool> stop_{false};
  bool stopped_ = false;
};

// Posts a message to a window a little after the last change, so that changes in a row post once.
class TCtrMes : public TPList {
 public:
  TCtrMes(HWND wnd, std::uint32_t msg, std::uint32_t delay);
  ~TCtrMes() override;

  // True when a new pending message was started, or when closing; false when a
  // pending one was pushed out.
  bool Send(std::int32_t n);
  void DbgOut(const std::string& text);
  virtual void OutProt(const std::string& text);
  void Clear() override;
  // Clear, and then waits until every thread has ended: a derived class calls
  // it first in its destructor, so that no thread still works on the object
  // while its parts go.
  void ClearAndJoin();

  HWND FhWnd;
  std::uint32_t FMsg;
  std::uint32_t Fpau;
  bool Fdes = false;

 private:
  struct Entry;
  static std::uint32_t Proc(void* param);
  void Wait(Entry* e);
  std::uint32_t Post(Entry* e);
  void Ended(std::uint32_t thread);
  void Reap();
  void Notify();

  // Waits never take the list lock while holding waitMx_; the counters change
  // under the list lock and are announced through waitMx_ and waitCv_.
  std::mutex waitMx_;                    // guards finished_
  std::condition_variable waitCv_;       // an entry left the list, a thread ended
  std::vector<std::uint32_t> finished_;  // threads with nothing left to do, to join
  std::atomic<int> pending_{0};          // entries in the list
  std::atomic<int> cut_{0};              // entries woken to post nothing, still in the list
  std::atomic<int> live_{0};             // threads started and not yet finished
};

// The last-resort handler of a failing client thread (the database client
// installs its own); the default writes the text to standard error and ends the
// process with exit code 1.
using RaiseThreadErrProc = void (*)(const std::string& text);
void SetRaiseThreadErr(RaiseThreadErrProc proc);
void RaiseThreadErr(const std::string& text);
