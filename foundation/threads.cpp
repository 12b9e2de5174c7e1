// Threads behind 32-bit handles, with a timed join built from a completion flag.
#include "foundation/threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <new>
#include <system_error>
#include <thread>

#include "foundation/handles.h"
#include "foundation/qbject.h"

namespace {

// A thread started by StartThr, with what its handle reports.
struct ThreadRec : KObject {
  std::thread thread;
  std::mutex mu;
  std::condition_variable cv;
  // Both flags change only under mu: started tells StartThread that id is filled in, done tells
  // WaitThreadT that fn has returned.
  bool started = false, done = false;
  std::uint32_t id = 0;

  ~ThreadRec() override {
    // After a timed-out wait the thread's own reference can be the last one, so this may run on
    // that very thread, which cannot join itself. Destroying a std::thread that is still joinable
    // would end the process.
    if (thread.joinable()) thread.detach();
  }
};

std::uint64_t ElapsedNs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

THECSE* NewCS(std::string_view) {
  THECSE* cs;
  // KGetCS supplies only the storage; the mutex is constructed in place, and FreeCS undoes the two
  // steps in reverse order.
  KGetCS(cs, sizeof(THECSE));
  return new (cs) THECSE;
}

void FreeCS(THECSE*& cs) {
  if (!cs) return;
  cs->~THECSE();
  KFreeCS(cs, sizeof(THECSE));
  cs = nullptr;
}

std::uint32_t CurThreadID() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

std::uint32_t StartThread(ThreadFunc fn, void* param, std::uint32_t& threadId, std::uint32_t& err) {
  auto rec = std::make_shared<ThreadRec>();
  err = 0;
  try {
    // The record is shared with the thread, so a detached thread never outlives it.
    rec->thread = std::thread([rec, fn, param] {
      {
        std::lock_guard lock(rec->mu);
        rec->id = CurThreadID();
        rec->started = true;
      }
      rec->cv.notify_all();
      fn(param);
      std::lock_guard lock(rec->mu);
      // Set under the lock, so a waiter cannot test the flag and then miss the wake-up.
      rec->done = true;
      rec->cv.notify_all();
    });
  } catch (const std::system_error& e) {
    err = static_cast<std::uint32_t>(e.code().value());
    threadId = 0;
    return 0;
  }
  std::unique_lock lock(rec->mu);
  // Waits for the new thread to record its id, so that threadId is valid on return. If the thread
  // was quicker, the flag is already set and nothing is waited for.
  rec->cv.wait(lock, [&] { return rec->started; });
  threadId = rec->id;
  lock.unlock();
  return KHandleAdd(rec);
}

std::uint32_t StartThr(ThreadFunc fn, void* param, std::uint32_t& threadId) {
  std::uint32_t err;
  return StartThread(fn, param, threadId, err);
}

bool WaitThreadT(std::uint32_t handle, std::uint32_t ms, std::uint64_t& ns, std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  text.clear();
  // The reference is taken before the handle is closed, so the record outlives the closing.
  auto rec = KHandleAs<ThreadRec>(handle);
  KCloseHandle(handle, 1);
  if (!rec) {
    ns = ElapsedNs(start);
    text = "WAIT_FAILED, error 6, handle=" + std::to_string(handle);
    return false;
  }
  bool ended;
  {
    std::unique_lock lock(rec->mu);
    // With ms of 0 the flag is still tested once, so a thread that has already ended counts as
    // ended.
    ended = rec->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return rec->done; });
  }
  // Once done is set only the thread's last few steps remain, so this join is short even though it
  // has no time limit.
  if (ended) rec->thread.join();
  ns = ElapsedNs(start);
  if (!ended) text = "WAIT_TIMEOUT, error 0, handle=" + std::to_string(handle);
  return ended;
}

bool WaitThread(std::uint32_t handle, std::uint32_t ms, std::uint64_t& ns) {
  std::string text;
  return WaitThreadT(handle, ms, ns, text);
}

bool WaitOrKill(std::uint32_t handle, std::uint32_t ms, std::uint64_t& ns) { return WaitThread(handle, ms, ns); }
