// Named kernel objects; see kobjects.h.
#include "foundation/kobjects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "foundation/cp1251.h"
#include "foundation/handles.h"
#include "foundation/liveness.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/qbject.h"
#include "foundation/retryclock.h"
#include "foundation/syserr.h"
#include "foundation/threads.h"

ShortStr ObjNamePrefix;

namespace {

constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// Objects named within the process: one object per name, shared by its handles.
// A child made by fork starts its own objects rather than sharing the parent's.
template <class T>
std::shared_ptr<T> Named(const std::string& name, const std::function<std::shared_ptr<T>()>& make) {
  // Each T has its own mutex and map, so an event and a timer of one name are two separate
  // objects.
  static std::mutex mu;
  // The weak pointers leave the lifetime to the owners: once the last one is gone, lock() gives
  // null and the name gets a new object.
  static auto& names = *new std::map<std::string, std::pair<pid_t, std::weak_ptr<T>>>;
  if (name.empty()) return make();
  std::lock_guard<std::mutex> lock(mu);
  auto& slot = names[name];
  std::shared_ptr<T> obj = slot.first == getpid() ? slot.second.lock() : nullptr;
  // make runs under the lock, so two threads asking for a new name at once cannot make two
  // objects. If it returns null, nothing is stored and the caller gets null.
  if (!obj && (obj = make())) slot = {getpid(), obj};
  return obj;
}

std::string Prefixed(const std::string& name, bool prefixed) {
  return prefixed && !name.empty() ? std::string(ObjNamePrefix.view()) + name : name;
}

void LogCreateFailure(const char* routine, const std::string& name, std::uint32_t err) {
  LogError(std::string(routine) + ": NULL");
  if (err == kErrAccessDenied) LogError(std::string(routine) + ": " + name + " - отказ в доступе"_w);
}

// An event: set, reset and waited for, with manual or automatic reset.
class KEvent : public KObject {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mu_);
    set_ = true;
    cv_.notify_one();
  }
  bool Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(mu_);
    auto ready = [&] { return set_; };
    if (ms == kInfinite) cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) return false;
    // The reset happens under the lock that saw the flag set, so no second waiter can pass on the
    // same Set.
    set_ = false;
    return true;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Re-entrant for its owner thread; a lock file shared by name excludes other
// processes, and the kernel lets it go when its holder dies.
class KMutex : public KObject {
 public:
  explicit KMutex(int fd) : fd_(fd) {}
  ~KMutex() override {
    if (fd_ >= 0) close(fd_);
  }
  // Takes the mutex, waiting without limit or (wait false) only when it is free now.
  bool Lock(bool wait) {
    // Inside the process owner_ and depth_ decide. The file lock cannot, because the threads share
    // one descriptor and flock would succeed for each of them.
    std::unique_lock<std::mutex> lock(mu_);
    auto me = std::this_thread::get_id();
    if (owner_ == me) {
      ++depth_;
      return true;
    }
    if (!wait && depth_ != 0) return false;
    cv_.wait(lock, [&] { return depth_ == 0; });
    owner_ = me;
    depth_ = 1;
    // mu_ is dropped before flock, which may block for long while another process holds the file.
    // owner_ is already set, so other threads wait on cv_ or fail their try at once.
    lock.unlock();
    if (fd_ < 0) return true;
    int r;
    while ((r = flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    if (r == 0 || wait) return true;
    lock.lock();  // another process holds it
    Release();
    return false;
  }
  void UnLock() {
    std::lock_guard<std::mutex> lock(mu_);
    // A thread that is not the owner changes nothing. Taken twice, the mutex goes from depth 2 to
    // 1 here and stays held; the second call brings 0 and releases it.
    if (owner_ != std::this_thread::get_id() || --depth_ > 0) return;
    // The file is unlocked while mu_ still keeps the next thread out. Done later, this call could
    // drop the lock that thread had just taken through the same descriptor.
    if (fd_ >= 0) flock(fd_, LOCK_UN);
    Release();
  }

 private:
  // Lets the next thread of this process in; mu_ is held.
  void Release() {
    owner_ = {};
    depth_ = 0;
    cv_.notify_one();
  }

  int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::thread::id owner_;
  int depth_ = 0;
};

// A named semaphore (with its liveness object) or, without a name, one of this process.
class KSemaphore : public KObject {
 public:
  KSemaphore(sem_t* sem, int live) : sem_(sem), live_(live) {}
  explicit KSemaphore(std::uint32_t count) : sem_(&own_) { sem_init(&own_, 0, count); }
  ~KSemaphore() override {
    if (sem_ == &own_) {
      sem_destroy(&own_);
      return;
    }
    // The liveness descriptor goes last, so that its lock shows the name as in use until the
    // semaphore is closed.
    sem_close(sem_);
    close(live_);
  }
  bool Wait(std::uint32_t ms) {
    struct timespec until;
    // sem_timedwait takes an absolute CLOCK_REALTIME deadline, so a retry after a signal does not
    // lengthen the wait. With ms 0 a free unit is still taken.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
    // Carries a full second: 0.7 s plus 500 ms gives 1200000000 ns, which becomes one more second
    // and 200000000 ns. sem_timedwait rejects a tv_nsec of 1000000000 or more.
    if (until.tv_nsec >= 1000000000) until.tv_sec += 1, until.tv_nsec -= 1000000000;
    for (;;) {
      if (sem_timedwait(sem_, &until) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

 private:
  sem_t own_;
  sem_t* sem_;
  int live_ = -1;
};

// An auto-reset timer on the retry clock, so that a test's clock moves it. It
// fires at the first whole millisecond after its delay has passed (never early),
// then every period; one wait takes every firing that came due before it.
class KTimer : public KObject {
 public:
  // A delay of 0 disarms it.
  void Arm(std::int64_t delayMs, std::int32_t period) {
    std::lock_guard<std::mutex> lock(mu_);
    armed_ = delayMs > 0;
    // The extra 1 covers the part of a millisecond the clock does not show: armed at 5.9 ms with
    // the clock reading 5, a delay of 3 must end at 9, since 8 would come after only 2.1 ms.
    fire_ = GetRetryClock()->NowMs() + delayMs + 1;
    period_ = period;
    ++arms_;
    cv_.notify_all();
  }
  bool Wait(std::uint32_t ms) {
    const auto clock = GetRetryClock();
    std::unique_lock<std::mutex> lock(mu_);
    const std::int64_t until = ms == kInfinite ? kNever : clock->NowMs() + ms;
    for (;;) {
      const std::int64_t now = clock->NowMs();
      if (armed_ && now >= fire_) {
        // Moves to the first period boundary after now: fire_ 100, period 10 and now 125 give 100
        // + (25 / 10 + 1) * 10 = 130, so the firings at 110 and 120 are taken with this one.
        if (period_ > 0) fire_ += ((now - fire_) / period_ + 1) * period_;
        else armed_ = false;
        return true;
      }
      if (now >= until) return false;
      const std::int64_t next = std::min(until, armed_ ? fire_ : kNever);
      // The count is read under mu_, so an Arm during the wait changes it and ends the wait; the
      // loop then works out the new deadline.
      const std::uint64_t arms = arms_;
      const std::function<bool()> rearmed = [&] { return arms_ != arms; };
      if (next == kNever) cv_.wait(lock, rearmed);
      else clock->WaitUntilMs(cv_, lock, next, rearmed);
    }
  }

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  std::mutex mu_;
  std::condition_variable cv_;
  bool armed_ = false;
  std::int64_t fire_ = 0;  // on the retry clock
  std::int32_t period_ = 0;
  std::uint64_t arms_ = 0;
};

template <class T>
T* NewRecord() {
  return new (CountedAlloc(MemGeneral, sizeof(T))) T{};
}

template <class T>
void FreeRecord(T*& rec) {
  if (!rec) return;
  rec->~T();
  CountedFree(MemGeneral, rec, sizeof(T));
  rec = nullptr;
}

}  // namespace

void SetObjPrefix(const std::string& prefix) { ObjNamePrefix = ShortStr(prefix.substr(0, 32)); }

SENyr* InitSENyr(const std::string& name, std::uint32_t count, bool prefixed) {
  std::string full = Prefixed(name, prefixed);
  SENyr* rec = NewRecord<SENyr>();
  rec->name = ShortStr(full.substr(0, 64));
  rec->count = count;
  if (full.empty()) {
    rec->handle = KHandleAdd(std::make_shared<KSemaphore>(count));
    SetSysLastError(0);
    return rec;
  }
  std::uint32_t err = 0;
  // The semaphore and its liveness object share the name ("sem." goes in front of the former).
  std::string osName = KObjOsName(full + ".sem");
  bool first = false;
  // While first is true, other openers wait inside LivenessOpen until LivenessReady, so none of
  // them can open the old semaphore before it is replaced.
  int live = LivenessOpen(osName, first, err);
  sem_t* sem = SEM_FAILED;
  if (live >= 0) {
    if (first) sem_unlink(osName.c_str());  // left behind by a process that died
    // The first opener insists on a new semaphore, which starts with count. A later one gets the
    // existing semaphore, and its own count is ignored.
    sem = sem_open(osName.c_str(), O_CREAT | (first ? O_EXCL : 0), 0600, count);
    if (sem == SEM_FAILED) err = SysErr(errno, ErrKind::Object);
    if (first) LivenessReady(live);
  }
  if (sem == SEM_FAILED) {
    if (live >= 0) close(live);
    SetSysLastError(err);
    LogCreateFailure("InitSENyr", full, err);
    // The record comes back even on failure: handle 0 tells the caller, and DoneSENyr then frees
    // just the record.
    return rec;
  }
  rec->handle = KHandleAdd(std::make_shared<KSemaphore>(sem, live));
  SetSysLastError(first ? 0 : kErrAlreadyExists);
  return rec;
}

void DoneSENyr(SENyr*& rec) {
  if (rec && rec->handle) KCloseHandle(rec->handle, 6);
  FreeRecord(rec);
}

bool WaitSENyr(const SENyr* rec, std::uint32_t ms) {
  auto s = rec ? KHandleAs<KSemaphore>(rec->handle) : nullptr;
  return s && s->Wait(ms);
}

std::uint32_t InitEvent(const std::string& name) {
  return KHandleAdd(Named<KEvent>(name, [] { return std::make_shared<KEvent>(); }));
}
void DoneEvent(std::uint32_t h) { KCloseHandle(h, 4); }
void SetEvt(std::uint32_t h) {
  if (auto e = KHandleAs<KEvent>(h)) e->Set();
}
void WaitEvt(std::uint32_t h) { WaitEvtT(h, kInfinite); }
bool WaitEvtT(std::uint32_t h, std::uint32_t ms) {
  auto e = KHandleAs<KEvent>(h);
  return e && e->Wait(ms);
}

std::uint32_t InitMutex(const std::string& name) {
  auto m = Named<KMutex>(name, [&]() -> std::shared_ptr<KMutex> {
    if (name.empty()) return std::make_shared<KMutex>(-1);
    std::uint32_t err;
    // Reached just when this process has no live mutex of the name; further handles share its
    // descriptor. The suffix keeps the file apart from that of a semaphore with the same name.
    int fd = KObjOpen(KObjOsName(name + ".mutex"), err);
    if (fd < 0) return SetSysLastError(err), nullptr;
    return std::make_shared<KMutex>(fd);
  });
  return m ? KHandleAdd(m) : 0;
}
void DoneMutex(std::uint32_t h) { KCloseHandle(h, 7); }
void LockMutex(std::uint32_t h) {
  if (auto m = KHandleAs<KMutex>(h)) m->Lock(true);
}
bool TryLockMutex(std::uint32_t h) {
  auto m = KHandleAs<KMutex>(h);
  return m && m->Lock(false);
}
void UnLockMutex(std::uint32_t h) {
  if (auto m = KHandleAs<KMutex>(h)) m->UnLock();
}

WATIM* InitWATIM(const std::string& name, std::uint32_t delay, std::int32_t period, bool prefixed) {
  std::string full = Prefixed(name, prefixed);
  WATIM* rec = NewRecord<WATIM>();
  rec->name = ShortStr(full);
  auto t = Named<KTimer>(full, [] { return std::make_shared<KTimer>(); });
  rec->handle = KHandleAdd(t);
  if (delay != 0) {
    // A delay of 500 ms is stored as -5000000; RestWATIM negates it and divides by 10000 to get
    // 500 back.
    rec->due = static_cast<std::int64_t>(delay) * -10000;
    rec->period = period;
    t->Arm(delay, period);
    rec->armed = true;
  }
  return rec;
}

void DoneWATIM(WATIM*& rec) {
  if (rec && rec->handle) KCloseHandle(rec->handle, 8);
  FreeRecord(rec);
}

void WaitWATIM(const WATIM* rec) { WaitWATIMT(rec, kInfinite); }

bool WaitWATIMT(const WATIM* rec, std::uint32_t ms) {
  auto t = rec ? KHandleAs<KTimer>(rec->handle) : nullptr;
  return t && t->Wait(ms);
}

bool RestWATIM(WATIM* rec) {
  // rec->armed says that a delay was given at creation. It stays true after a one-shot firing,
  // which clears just the timer's own flag, so a restart is still possible. rec must not be null.
  if (!rec->armed) {
    std::string blanks(10, ' ');
    MessageWarning("Таймер не приспособлен для перезапуска."_w + blanks + "\r\n" + "Имя ["_w +
                       std::string(rec->name.view()) + "]" + blanks + "\r\n",
                   "RestWATIM");
    return false;
  }
  auto t = KHandleAs<KTimer>(rec->handle);
  if (!t) {
    rec->error = kErrInvalidHandle;
    return false;
  }
  t->Arm(-rec->due / 10000, rec->period);
  return true;
}

TPause::TPause(std::uint32_t delay) : FDelay(delay), FBreakWait(InitEvent("")) {}

TPause::~TPause() {
  DoneEvent(FBreakWait);
  CntFree(MemPause, 1);
}

// A break before the pause is kept by the event and ends the next call at once. That call resets
// it, so the following one sleeps the full delay.
bool TPause::Pause() { return WaitEvtT(FBreakWait, FDelay); }
void TPause::BreakPause() { SetEvt(FBreakWait); }

void SharedObjAttr(SECURITY_ATTRIBUTES& sa) {
  sa.nLength = sizeof(SECURITY_ATTRIBUTES);
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = true;
}
