// The guard of the application's callback object (TServErrs).
//
// The read loops of every connection and the threads that register call the
// one object, and the names a call hands it in ErrorServerName and
// ErrorComputerName must stay the caller's while it runs: the guard lets one
// callback run at a time. A callback may call the library, and that call may
// reach a callback again: on the thread that runs the callback, or on a read
// loop the call waits for (a request's verdict on a break, a connection's
// end). Such a callback is nested in the running one: it runs at once, never
// waiting for the guard its own caller holds, and the names of the callback
// it interrupts are given back after it. So is one of a loop that a thread
// waits for while the running callback waits for that thread (a read loop's
// end waits for the connections its callbacks made), however long the chain. A nesting deeper than kServErrsDepth
// runs as without a callback object (the library tells the user itself), so a
// callback that makes itself called again still ends.
//
//   guard.Run(errs, [&](TServErrs* se) { return se && se->BreakServer(kind, code, text); });
//   { TErrsGuard::TWaitFor w(guard, loop.get_id()); loop.join(); }
//
// Whether the calling thread runs a callback (InCallback) rules what the
// library lets it do: nothing that would end the read loop it may run on.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/serverrs.h"

// Callbacks running nested in each other at most: the outer one and what the
// library calls it back with.
inline constexpr int kServErrsDepth = 3;

// Lets one callback of the application's object run at a time, nested ones at once.
class TErrsGuard {
 public:
  // f(errs), or f(none) when there is no object or the nesting is too deep.
  template <class F>
  auto Run(TServErrs* errs, F f) {
    if (!errs) return f(nullptr);
    const int depth = Enter();
    if (depth == 0) return f(nullptr);
    // Declared in this order, the names come back before the guard is let go.
    TExit exit{*this};
    TNames names{depth > 1 ? errs : nullptr};
    return f(errs);
  }
  // The calling thread runs a callback (or one nested in it).
  bool InCallback();

  // While it lives, the calling thread waits for the thread loop; when the
  // caller runs a callback, or is waited for by one that may, the callbacks of
  // loop run nested in the running one. Its end waits until a callback nested
  // over the caller's own has returned.
  class TWaitFor {
   public:
    TWaitFor(TErrsGuard& g, std::thread::id loop);
    ~TWaitFor();
    TWaitFor(const TWaitFor&) = delete;
    TWaitFor& operator=(const TWaitFor&) = delete;

   private:
    TErrsGuard& g_;
    std::thread::id loop_;
  };

 private:
  // The names of an interrupted callback, given back at the end of the nested one.
  struct TNames {
    explicit TNames(TServErrs* e) : errs(e) {
      if (errs) server = errs->ErrorServerName, computer = errs->ErrorComputerName;
    }
    ~TNames() {
      if (errs) errs->ErrorServerName = server, errs->ErrorComputerName = computer;
    }
    TServErrs* errs;
    std::string server, computer;
  };
  // Lets the guard go at the end of a callback, however it ends.
  struct TExit {
    TErrsGuard& g;
    ~TExit() { g.Exit(); }
  };
  // Waits until the calling thread may run a callback; its depth, 0 past the budget.
  int Enter();
  void Exit();
  // Under mu_: thread x runs the innermost callback, or the thread that does
  // waits for x, itself or through threads that wait for each other.
  bool Mine(std::thread::id x) const;
  // Under mu_: x runs a callback that another one interrupted (or x's own).
  bool Interrupted(std::thread::id x) const;

  // A thread waiting for a loop.
  struct TWait {
    std::thread::id waiter, loop;
  };

  std::mutex mu_;
  std::condition_variable cv_;
  int depth_ = 0;                         // callbacks running, nested in each other
  std::thread::id owner_;                 // the thread of the innermost one
  std::vector<std::thread::id> outer_;    // the threads of the ones it interrupted
  std::vector<TWait> waits_;              // every thread waiting for a loop
};
