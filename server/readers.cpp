// A database's read connections lent to its cursors; see readers.h.
#include "server/readers.h"

#include <algorithm>

TSqlStore* TReaderPool::Take(const void* holder, std::function<void()> finish) {
  Give(holder);
  if (idle_.empty() && all_.size() < cap_) {
    auto r = std::make_unique<TSqlStore>();
    std::int32_t err = 0;
    if (r->OpenReader(store_, err)) {
      idle_.push_back(r.get());
      all_.push_back(std::move(r));
    }
  }
  // Every reader lent: the oldest holder reads to its end and gives its back.
  if (idle_.empty() && !lent_.empty()) {
    const std::function<void()> f = lent_.front().finish;
    f();
  }
  if (idle_.empty()) return nullptr;
  TSqlStore* r = idle_.back();
  idle_.pop_back();
  lent_.push_back({holder, r, std::move(finish)});
  return r;
}

void TReaderPool::Give(const void* holder) {
  const auto it = std::find_if(lent_.begin(), lent_.end(), [&](const Lent& l) { return l.holder == holder; });
  if (it == lent_.end()) return;
  idle_.push_back(it->reader);
  lent_.erase(it);
}
