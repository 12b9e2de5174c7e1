// The read connections a connected database lends its cursors.
//
// A cursor whose SELECT runs outside a transaction reads on a connection of
// its own, so that it sees every commit made before it opened while the
// session's other half-read cursors keep their snapshots. Opening a SQLite
// connection for each open costs as much as the open itself, so a database
// keeps its readers: a cursor holds one by a lease for as long as its
// statement is left half-read; the reader goes back when the lease ends,
// however the cursor ends (read to its end, failed, closed, freed), and the
// next cursor reuses it in a new snapshot. At most `cap` readers are open
// (each holds file descriptors); when every one is lent, the one lent longest
// ago is taken back by the routine it was lent with, which must end its lease.
// Readers count among the whole server's connections too (caps.h).
//   TReaderPool::TLease lease = pool.Take([this] { StopReading(); });
//   if (lease) ... statement on *lease.Reader() ...   // the reader goes back with lease
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "server/caps.h"
#include "server/sqlstore.h"

// A database's read connections and the leases they are lent by.
class TReaderPool {
 public:
  // One reader lent; it goes back to its pool when the lease is reset,
  // replaced or destroyed. An empty lease holds none.
  class TLease {
   public:
    TLease() = default;
    TLease(TLease&& o) noexcept : pool_(o.pool_), reader_(o.reader_), brief_(o.brief_) {
      o.pool_ = nullptr, o.reader_ = nullptr, o.brief_ = false;
    }
    TLease& operator=(TLease&& o) noexcept;
    TLease(const TLease&) = delete;
    TLease& operator=(const TLease&) = delete;
    ~TLease() { Reset(); }
    TSqlStore* Reader() const { return reader_; }
    explicit operator bool() const { return reader_ != nullptr; }
    // Whether the snapshot read on it is brief: its pass said it must go at
    // its session's next look (snapgate.h).
    bool Brief() const { return brief_; }
    void Reset();

   private:
    friend class TReaderPool;
    TLease(TReaderPool* pool, TSqlStore* reader, bool brief) : pool_(pool), reader_(reader), brief_(brief) {}
    TReaderPool* pool_ = nullptr;
    TSqlStore* reader_ = nullptr;
    bool brief_ = false;
  };

  // shared, when given, counts every reader among the server's connections:
  // a reader is opened only while it has room (a reserved take never); pass,
  // when given, runs before every lease: where a new snapshot waits its turn
  // (the session's way through the snapshot gate, snapgate.h), true when the
  // snapshot is to be brief.
  TReaderPool(const TSqlStore& store, std::size_t cap, TCap* shared = nullptr, std::function<bool()> pass = {})
      : store_(store), cap_(cap), shared_(shared), pass_(std::move(pass)) {}
  ~TReaderPool();
  TReaderPool(const TReaderPool&) = delete;
  TReaderPool& operator=(const TReaderPool&) = delete;

  // A reader lent until the lease ends; an empty lease when none can be had
  // (a cap of 0, a reader that cannot be opened). takeBack is how the pool
  // takes the reader back when it is the oldest lent and every one is lent:
  // it must end the lease.
  TLease Take(std::function<void()> takeBack);
  // Readers open (lent or idle), and lent.
  std::size_t Open() const { return all_.size(); }
  std::size_t Lent() const { return lent_.size(); }

 private:
  // A reader lent, and how it is taken back.
  struct Loan {
    TSqlStore* reader;
    std::function<void()> takeBack;
  };
  void Give(TSqlStore* reader);

  const TSqlStore& store_;
  std::size_t cap_;
  TCap* shared_;
  std::function<bool()> pass_;
  std::vector<std::unique_ptr<TSqlStore>> all_;
  std::vector<TSqlStore*> idle_;
  std::deque<Loan> lent_;  // oldest first
};
