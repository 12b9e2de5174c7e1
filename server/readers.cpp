// A database's read connections lent to its cursors; see readers.h.
#include "server/readers.h"

#include <algorithm>

// Lends read connections: Take opens one while there is room or else takes back the oldest loan,
// and a lease's Reset returns its reader through Give, which moves it from lent_ to idle_.
TReaderPool::TLease& TReaderPool::TLease::operator=(TLease&& o) noexcept {
  if (this != &o) {
    Reset();
    std::swap(pool_, o.pool_);
    std::swap(reader_, o.reader_);
    std::swap(brief_, o.brief_);
  }
  return *this;
}

void TReaderPool::TLease::Reset() {
  if (pool_) pool_->Give(reader_);
  pool_ = nullptr;
  reader_ = nullptr;
  brief_ = false;
}

TReaderPool::~TReaderPool() {
  if (shared_) shared_->Give(all_.size());
}

TReaderPool::TLease TReaderPool::Take(std::function<void()> takeBack) {
  const bool brief = pass_ && pass_();
  // The shared count is taken last, only when a reader is about to be opened; a failed open gives
  // it back.
  if (idle_.empty() && all_.size() < cap_ && (!shared_ || shared_->TakeCount(1))) {
    auto r = std::make_unique<TSqlStore>();
    std::int32_t err = 0;
    if (r->OpenReader(store_, err)) {
      idle_.push_back(r.get());
      all_.push_back(std::move(r));
    } else if (shared_) {
      shared_->Give(1);
    }
  }
  // Every reader lent: the oldest lease ends and its reader comes back.
  if (idle_.empty() && !lent_.empty()) {
    // Copied, because the call ends the lease, and Give then erases the loan that holds the
    // original function.
    const std::function<void()> f = lent_.front().takeBack;
    f();
  }
  if (idle_.empty()) return {};
  TSqlStore* r = idle_.back();
  idle_.pop_back();
  lent_.push_back({r, std::move(takeBack)});
  return TLease(this, r, brief);
}

void TReaderPool::Give(TSqlStore* reader) {
  const auto it = std::find_if(lent_.begin(), lent_.end(), [&](const Loan& l) { return l.reader == reader; });
  if (it == lent_.end()) return;
  idle_.push_back(reader);
  lent_.erase(it);
}
