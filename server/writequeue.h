// Writers of the data file, served in the order they asked.
//
// SQLite's busy handler keeps no order: a writer waiting for the write lock
// retries at growing intervals and may lose every race to writers that came
// later. A session therefore takes its turn here before it takes SQLite's
// write lock (a transaction's begin, a write outside one, a guest's account
// statement), and gives it back when its last write transaction ends. The turn
// is the session's, so a session that holds it takes it again at once:
//   if (!queue.Take(this, bound, err)) ... err: the bound's code ...
//   ... begin immediate ... commit ...
//   queue.Give(this);
// A waiter waits no longer than its request's bound (or the server's stop).
// Once a sync of the log has failed the queue is closed for good: the holder's
// turn is taken back and no turn is given any more, so no write of any writer
// runs until the server starts again (server/commitsync.h):
//   if (!queue.Holds(this, err)) ... roll back what was written in the turn ...
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

class TRequestBound;

// The writers of one data file, each waiting for its turn in the order it asked.
class TWriteQueue {
 public:
  // Waits for owner's turn behind every writer that asked before it; false
  // with the bound's code when the bound ends the wait first, or with the
  // closing code once the queue is closed.
  bool Take(const void* owner, TRequestBound& bound, std::int32_t& err);
  // Whether owner still holds a turn it took; false with the closing code
  // once the queue has closed.
  bool Holds(const void* owner, std::int32_t& err);
  // Closes the queue for good: the holder's turn ends and every Take, waiting
  // or to come, is refused with code.
  void Close(std::int32_t code);
  // Gives owner's turn to the next writer; nothing when owner holds none.
  void Give(const void* owner);
  // Makes every waiter look at its bound again (the server stops).
  void Wake();
  // For tests: waits up to ms until n writers wait for their turn.
  bool WaitWaiting(std::size_t n, int ms);

 private:
  // One writer waiting, woken alone when its turn may have come (waking them
  // all at every hand-over would cost each turn a dozen context switches).
  struct TWaiter {
    const void* owner;
    std::condition_variable cv;
  };
  // Wakes the first waiter, or all; under mu_.
  void WakeFirst();
  void WakeAll();

  std::mutex mu_;
  std::condition_variable asked_;  // a writer began to wait (WaitWaiting)
  const void* holder_ = nullptr;
  std::int32_t closed_ = 0;  // the code every Take is refused with once closed
  std::list<TWaiter> waiting_;  // in the order they asked
};
