// The locks of the client's lists, and the check of their order.
//
// Each lock guards its list and nothing else: no thread talks to a server or
// waits for a read loop while it holds one (a loop or another request may need
// that very lock), and a thread takes them only in the order of their ranks,
// so that two threads never wait on each other. The database list's lock
// comes last: nothing of a database (its end, its users, its cursors) is done
// under it. Every lock and every talk checks the order; a fault stops a test
// build at once wherever a thread breaks it, whatever the other threads do.
//
//   std::lock_guard<TListLock> lk(FLock);   // FLock{TLockRank::Users}
//   NoListLockHeld();                       // before a request goes out
#pragma once

#include <mutex>

// The order a thread may take the lists' locks in: a lock of a rank after
// every one it holds (or one it holds again).
enum class TLockRank : int { Cursors = 1, DbCursors, Users, Databases };

// A list's recursive lock that checks the order of the calling thread's holds.
class TListLock {
 public:
  explicit TListLock(TLockRank r) : rank_(r) {}
  TListLock(const TListLock&) = delete;
  TListLock& operator=(const TListLock&) = delete;
  void lock();
  void unlock();

 private:
  std::recursive_mutex mu_;
  TLockRank rank_;
};

// Before a talk with a server or a wait for a read loop: the calling thread
// holds no list's lock.
void NoListLockHeld();
