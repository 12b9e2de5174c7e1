// The notices waiting for one client's read channel.
//
// A session's thread queues a notice and the read channel's own thread writes
// it as the socket takes it, so that no committing session ever waits for a
// reader. The queue is bounded: at most `cap` notices wait, and besides them
// one notice 50 (a cursor's rows changed) per cursor, at most `cursorCap`: a
// change to a cursor whose notice 50 still waits is told by that notice, so
// one commit over many cursors never queues more than the client has cursors.
// A client that does not read is cut off when the queue is full.
//   TNoticeQueue q(4096, 8192);
//   if (!q.Push(n)) cut the client off;
//   send(fd, q.Front().data(), q.Front().size()) ... q.Wrote(k);
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>

#include "dbclient/wire/protocol.h"

// A bounded queue of a client's notices, each cursor's change told once.
class TNoticeQueue {
 public:
  TNoticeQueue(std::size_t cap = 0, std::size_t cursorCap = 0) : cap_(cap), cursorCap_(cursorCap) {}
  // Queues n; a notice 50 whose cursor has one waiting is merged into it.
  // False, queuing nothing, when the queue is full.
  bool Push(const RSVHDR& n);
  bool Empty() const { return q_.empty(); }
  // Notices waiting, the one being written included.
  std::size_t Size() const { return q_.size(); }
  // The bytes of the oldest notice still to be written.
  std::string_view Front() const { return std::string_view(q_.front().bytes).substr(sent_); }
  // k more bytes of the oldest notice were written.
  void Wrote(std::size_t k);
  void Clear();

 private:
  // One notice waiting: its bytes and the cursor it tells of.
  struct Waiting {
    std::string bytes;
    std::int32_t cursor;  // the cursor of a notice 50, else 0
  };
  std::deque<Waiting> q_;
  std::set<std::int32_t> cursors_;  // the cursors whose notice 50 waits
  std::size_t sent_ = 0, cap_, cursorCap_;
};
