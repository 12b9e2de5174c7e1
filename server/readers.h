// The read connections a connected database lends its cursors.
//
// A cursor whose SELECT runs outside a transaction reads on a connection of
// its own, so that it sees every commit made before it opened while the
// session's other half-read cursors keep their snapshots. Opening a SQLite
// connection for each open costs as much as the open itself, so a database
// keeps its readers: a cursor takes one for as long as its statement is left
// half-read and gives it back when the statement ends; the next cursor reuses
// it, in a new snapshot. At most `cap` readers are open (each holds file
// descriptors); when every one is lent, the one lent longest ago is taken back
// by reading its cursor to the end (the finish routine it lent with).
//   TSqlStore* r = pool.Take(this, [this] { ReadToEnd(); });  // null: none to be had
//   ... statement on *r ...  pool.Give(this);
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "server/sqlstore.h"

// A database's read connections and the cursors they are lent to.
class TReaderPool {
 public:
  TReaderPool(const TSqlStore& store, std::size_t cap) : store_(store), cap_(cap) {}
  TReaderPool(const TReaderPool&) = delete;
  TReaderPool& operator=(const TReaderPool&) = delete;

  // A reader lent to holder until Give, or null when none can be had (a cap of
  // 0, a reader that cannot be opened). finish must end with Give(holder).
  TSqlStore* Take(const void* holder, std::function<void()> finish);
  void Give(const void* holder);
  // Readers open (lent or idle).
  std::size_t Open() const { return all_.size(); }

 private:
  // A reader lent: to whom, and how it is taken back.
  struct Lent {
    const void* holder;
    TSqlStore* reader;
    std::function<void()> finish;
  };
  const TSqlStore& store_;
  std::size_t cap_;
  std::vector<std::unique_ptr<TSqlStore>> all_;
  std::vector<TSqlStore*> idle_;
  std::deque<Lent> lent_;  // oldest first
};
