// Commits told only once they are on disk, with one sync of the log for
// every commit that came while the last sync ran.
//
// The store writes each commit into its write-ahead log without syncing it
// (server/sqlstore.h). A session whose statement committed takes a number
// and, before it answers, waits until the log has been synced past it:
//   const auto n = commits.Committed();
//   ... give the writers' turn back ...
//   if (!commits.Wait(n, store, err)) ... err: the log could not be synced ...
// The first waiter leads: it notes the last number given, syncs the log
// through its own store's connection (every connection writes the same log
// file, so no thread touches a connection it does not own) and wakes every
// waiter that number covers; the others wait for it, and one that the sync
// did not cover leads the next. The writers' turn goes back before the wait,
// so the next writers commit while the leader syncs and share the next sync.
// A sync that fails stays failed: what it did not write may be gone from the
// system's cache, and every commit after it stands on it in the log. Its
// waiters, and those of every commit not synced before it, are told that
// their log could not be put on disk (kErrLogNotOnDisk), and from then on the
// server takes no write until it starts again and SQLite reads the log anew:
// the sync closes the writers' queue (TWriteQueue::Close, kErrWritesStopped),
// the one place every writer takes its turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

class TSqlStore;
class TWriteQueue;

// The commits of one data file and how far its log is synced.
class TCommitSync {
 public:
  // Syncs the log of the data file through store's connection; false with
  // the error code when it could not.
  using TStep = std::function<bool(TSqlStore& store, std::int32_t& err)>;

  // writers, when given, is closed when a sync fails.
  explicit TCommitSync(TWriteQueue* writers = nullptr);
  // Replaces the sync step (tests put a seam over it before sessions run).
  void Step(TStep step) { step_ = std::move(step); }
  // The number of a commit that has just returned.
  std::uint64_t Committed();
  // Waits until the log is synced past commit n, leading a sync through
  // store when none runs; false with the sync's error code when it failed.
  bool Wait(std::uint64_t n, TSqlStore& store, std::int32_t& err);
  // For tests: waits up to ms until n sessions wait behind a running sync.
  bool WaitWaiting(std::size_t n, int ms);

 private:
  TWriteQueue* writers_;
  TStep step_;
  std::mutex mu_;
  std::condition_variable done_;    // a sync ended
  std::condition_variable asked_;   // a waiter began to wait behind a sync (WaitWaiting)
  std::uint64_t given_ = 0;         // the last commit's number
  std::uint64_t synced_ = 0;        // every commit up to it is on disk
  bool syncing_ = false;            // a leader's sync runs
  std::size_t waiting_ = 0;         // waiters behind it
  std::atomic<std::int32_t> failed_ = 0;  // the code of a sync that failed
};
