// A cursor's rows as the client sees them: records of one size, and beside
// them the few SQL values that key positions and searches compare.
//
// A large result is kept as its records (tens of bytes a row) instead of as
// SQL values (a vector and a heap text per row), so that reading it costs no
// allocation per row and few page faults: records go into chunks that double
// up to 2 MiB and are never moved, and chunks of 2 MiB are asked for as huge
// pages. The kept values of a row follow those of the row before it in
// chunks of the same kind, read in order.
//   TRowStore s; s.Reset(recSize, 1);
//   unsigned char* rec = s.Add({&row[keyColumn]});  ... fill rec ...
//   s.CopyRecord(n, out);                          // record n (0-based)
//   for (TRowStore::TValues v(s); v.Next();) v.Value(0) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "server/caps.h"
#include "server/sqlstore.h"

// The rows of a materialised cursor, each kept once in chunks that never move.
class TRowStore {
 public:
  TRowStore() = default;
  ~TRowStore() { Reset(0, 0); }
  TRowStore(const TRowStore&) = delete;
  TRowStore& operator=(const TRowStore&) = delete;

  // From now on the bytes of the chunks count into cap (null: none), and a
  // chunk it has no room for is not taken.
  void Charge(TCap* cap) { cap_ = cap; }
  // Drops every row; records of recSize bytes and `values` values a row follow.
  void Reset(std::size_t recSize, std::size_t values);
  std::int64_t Rows() const { return rows_; }
  std::size_t RecordSize() const { return rec_; }
  // Keeps a new row's values (one per Reset's count) and gives the room of its
  // record, zero-filled; null, keeping nothing, when the cap has no room.
  unsigned char* Add(std::initializer_list<const TSqlValue*> values);
  // The record of row n (0-based, below Rows()).
  const unsigned char* Record(std::int64_t n) const;

  // The kept values of the rows in order.
  class TValues {
   public:
    explicit TValues(const TRowStore& s) : s_(s) {}
    // Steps to the next row; false after the last (at once when no values are kept).
    bool Next();
    const TSqlValue& Value(std::size_t k) const { return values_[k]; }

   private:
    const TRowStore& s_;
    std::size_t chunk_ = 0, at_ = 0;
    std::vector<TSqlValue> values_;
  };

 // A chunk of rows: the number of its first row and its bytes.
 private:
  // Bytes that never move: chunks that double up to a huge page.
  struct Chunk {
    std::int64_t first;  // the first row whose bytes it holds
    std::size_t used, size;
    std::unique_ptr<unsigned char, void (*)(void*)> bytes;
  };
  // Makes room for n bytes of row rows_ at the end of chunks: false when a
  // new chunk would pass the cap.
  bool Grow(std::vector<Chunk>& chunks, std::size_t n);
  // The room Grow made, taken.
  static unsigned char* Room(std::vector<Chunk>& chunks, std::size_t n);

  std::size_t rec_ = 0, values_ = 0;
  std::int64_t rows_ = 0;
  std::vector<Chunk> records_;
  std::vector<Chunk> kept_;  // each row's values: a kind byte, then 8 bytes or a 4-byte length and the bytes
  TCap* cap_ = nullptr;
  std::size_t charged_ = 0;  // the bytes of the chunks counted into cap_
};
