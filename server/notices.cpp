// The notices waiting for one client's read channel; see notices.h.
#include "server/notices.h"

#include "server/server.h"

// Holds notices as bytes and drops each once its last byte is written, keeping cursors_ equal to
// the cursors whose change still waits.
bool TNoticeQueue::Push(const RSVHDR& n) {
  const bool change = n.cmd == rntCursorChanged && n.ChangeKind() == csmChange && n.hnd != 0;
  if (change && cursors_.count(n.hnd)) return true;
  // The difference counts the other notices, so each kind has its own limit.
  if (change ? cursors_.size() >= cursorCap_ : q_.size() - cursors_.size() >= cap_) return false;
  q_.push_back({HeaderBytes(n), change ? n.hnd : 0});
  if (change) cursors_.insert(n.hnd);
  return true;
}

void TNoticeQueue::Wrote(std::size_t k) {
  sent_ += k;
  if (sent_ < q_.front().bytes.size()) return;
  // For other notices this erases 0, which Push never inserts.
  cursors_.erase(q_.front().cursor);
  q_.pop_front();
  sent_ = 0;
}

void TNoticeQueue::Clear() {
  q_.clear();
  cursors_.clear();
  sent_ = 0;
}
