// Threads and critical sections.
//
// A worker thread is started, waited for and forgotten in one pattern:
//   uint32_t id; uint32_t h = StartThr(Fn, param, id);
//   ... unblock it (shut its channel, set its event) ...
//   uint64_t ns; if (!WaitThread(h, 1000, ns)) { log it }
// Threads are never killed: a wait that times out leaves the thread running on
// its own (detached) and reports false. Critical sections are re-entrant.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The critical section embedded in every locked list, array and registry.
struct THECSE {
  std::recursive_mutex Secta;
};

inline void EnterCS(THECSE& cs) { cs.Secta.lock(); }
inline void LeaveCS(THECSE& cs) { cs.Secta.unlock(); }

// A section on its own, from the counted allocator; the name is not kept.
THECSE* NewCS(std::string_view name);
// Deletes a section made by NewCS and sets the variable to null.
void FreeCS(THECSE*& cs);

// Holds a section for a scope.
class CSLock {
 public:
  explicit CSLock(THECSE& cs) : cs_(cs) { EnterCS(cs_); }
  ~CSLock() { LeaveCS(cs_); }
  CSLock(const CSLock&) = delete;
  CSLock& operator=(const CSLock&) = delete;

 private:
  THECSE& cs_;
};

// Holds the lock of a list, an array or a registry (anything with Lock and
// UnLock) for a scope, released however the scope ends, an exception included.
template <class T>
class ScopedLock {
 public:
  explicit ScopedLock(T& t) : t_(t) { t_.Lock(); }
  ~ScopedLock() { t_.UnLock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  T& t_;
};

using ThreadFunc = std::uint32_t (*)(void* param);  // The routine a new thread runs.

std::uint32_t CurThreadID();
// Starts fn(param) on a new thread; returns its handle (0 on failure, err set).
std::uint32_t StartThread(ThreadFunc fn, void* param, std::uint32_t& threadId, std::uint32_t& err);
std::uint32_t StartThr(ThreadFunc fn, void* param, std::uint32_t& threadId);

// Waits at most ms for the thread to end and closes its handle whatever happens.
// On time-out text is "WAIT_TIMEOUT, error <code>, handle=<handle>" and the
// thread keeps running on its own. ns gets the time spent waiting.
bool WaitThreadT(std::uint32_t handle, std::uint32_t ms, std::uint64_t& ns, std::string& text);
bool WaitThread(std::uint32_t handle, std::uint32_t ms, std::uint64_t& ns);
// The thread-stop wait of owners that used to terminate a late thread: the owner
// has already asked the thread to end; a thread still running after ms is left
// detached, never killed, and the result is false.
bool WaitOrKill(std::uint32_t handle, std::uint32_t ms, std::uint64_t& ns);
