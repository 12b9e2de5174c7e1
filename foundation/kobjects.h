// Named kernel objects: mutexes, semaphores, events, waitable timers, and the
// breakable pause.
//
//   uint32_t m = InitMutex("MuxVoskoProtocol");  LockMutex(m); ... UnLockMutex(m);  DoneMutex(m);
//   SENyr* s = InitSENyr("SemOtladThread", 1, false);  ...  DoneSENyr(s);
//   WATIM* t = InitWATIM("", 500, 0, true);  WaitWATIM(t);  DoneWATIM(t);
//
// Objects are per user. Mutexes and semaphores reach other processes of the
// user: a mutex is a lock on a file of the private folder PrivateDir("kobj"),
// so the kernel frees it when its holder dies; a semaphore is a POSIX named
// semaphore whose name carries the user id, started afresh when no live process
// holds it. Events and timers are named within the process: nothing shares them
// between processes. Timers run on the retry clock (retryclock.h), so that a
// test's clock decides when they fire. Handles come from the table of
// handles.h; all waits here are without time limit, the object classes offer
// timed waits to callers that need them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/qbject.h"
#include "foundation/shortstr.h"

// Put in front of semaphore and timer names when the caller asks; at most 32 characters.
extern ShortStr ObjNamePrefix;
void SetObjPrefix(const std::string& prefix);

// Named semaphore: initial and maximum count both count.
struct SENyr {
  std::uint32_t handle;
  ShortStr name;  // at most 64 characters
  std::uint32_t count;
};
SENyr* InitSENyr(const std::string& name, std::uint32_t count, bool prefixed);
void DoneSENyr(SENyr*& rec);
// Takes one unit of the semaphore within ms (0: only when free now); true when taken.
bool WaitSENyr(const SENyr* rec, std::uint32_t ms);

// Auto-reset events, not set at creation; 0 on failure.
std::uint32_t InitEvent(const std::string& name);
void DoneEvent(std::uint32_t h);
void SetEvt(std::uint32_t h);
void WaitEvt(std::uint32_t h);
// Waits at most ms; true when the event was set (and is now reset).
bool WaitEvtT(std::uint32_t h, std::uint32_t ms);

// Mutexes: re-entrant for the owning thread, shared by name with other processes
// of the user; an abandoned mutex (its holder died) is simply taken.
std::uint32_t InitMutex(const std::string& name);
void DoneMutex(std::uint32_t h);
void LockMutex(std::uint32_t h);
// Takes the mutex only when no other thread or process holds it; true when taken.
bool TryLockMutex(std::uint32_t h);
void UnLockMutex(std::uint32_t h);

// An auto-reset waitable timer on the retry clock, made by InitWATIM and waited
// for with WaitWATIM; each delayed message of TCtrMes has one.
struct WATIM {
  std::uint32_t handle;
  ShortStr name;
  bool armed;
  std::uint32_t error;
  std::int64_t due;       // 100-nanosecond units, negative: relative
  std::int32_t period;    // milliseconds
  void* routine;          // always null
  void* argument;         // always null
  bool resume;            // always false
};
WATIM* InitWATIM(const std::string& name, std::uint32_t delay, std::int32_t period, bool prefixed);
void DoneWATIM(WATIM*& rec);
void WaitWATIM(const WATIM* rec);
// Waits at most ms; true when the timer fired.
bool WaitWATIMT(const WATIM* rec, std::uint32_t ms);
// Arms the timer again with its due time and period; a timer never armed shows a warning.
bool RestWATIM(WATIM* rec);

// A pause of FDelay milliseconds that BreakPause ends at once.
class TPause : public TQbject {
 public:
  explicit TPause(std::uint32_t delay);
  ~TPause() override;
  TPause(const TPause&) = delete;
  TPause& operator=(const TPause&) = delete;
  // Sleeps the delay; true when the pause was broken.
  bool Pause();
  void BreakPause();
  std::uint32_t FDelay;

 private:
  std::uint32_t FBreakWait;
};

// Security attributes in their Windows shape, kept for the callers that fill
// them; objects here are owner-only and never inherited (close-on-exec).
struct SECURITY_ATTRIBUTES {
  std::uint32_t nLength;
  void* lpSecurityDescriptor;
  bool bInheritHandle;
};
void SharedObjAttr(SECURITY_ATTRIBUTES& sa);
