// The group sync of the log behind the commits; see commitsync.h.
#include "server/commitsync.h"

#include <chrono>

#include "server/sqlstore.h"
#include "server/srverr.h"
#include "server/writequeue.h"

TCommitSync::TCommitSync(TWriteQueue* writers)
    : writers_(writers), step_([](TSqlStore& store, std::int32_t& err) { return store.SyncLog(err); }) {}

std::uint64_t TCommitSync::Committed() {
  std::lock_guard<std::mutex> lk(mu_);
  return ++given_;
}

bool TCommitSync::Wait(std::uint64_t n, TSqlStore& store, std::int32_t& err) {
  std::unique_lock<std::mutex> lk(mu_);
  while (n > synced_ && !failed_ && syncing_) {
    ++waiting_;
    asked_.notify_all();
    done_.wait(lk);
    --waiting_;
  }
  if (n <= synced_) return true;
  if (failed_) return err = failed_.load(), false;
  // This one leads: the sync that starts after the note covers every commit numbered so far.
  syncing_ = true;
  const std::uint64_t upto = given_;
  lk.unlock();
  std::int32_t code = 0;
  const bool ok = step_(store, code);
  if (!ok && !code) code = kErrLogNotOnDisk;
  lk.lock();
  syncing_ = false;
  if (ok) synced_ = upto;
  else failed_ = code;
  if (!ok && writers_) writers_->Close(kErrWritesStopped);
  done_.notify_all();
  if (!ok) err = code;
  return ok;
}

bool TCommitSync::WaitWaiting(std::size_t n, int ms) {
  std::unique_lock<std::mutex> lk(mu_);
  return asked_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return waiting_ >= n; });
}
