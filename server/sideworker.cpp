// One job at a time on a thread of its own (see sideworker.h).
#include "server/sideworker.h"

TSideWorker::~TSideWorker() {
  {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [this] { return !job_; });
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TSideWorker::Start(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    job_ = std::move(job);
  }
  // A job set before the thread exists is not missed: Loop tests job_ before it sleeps.
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  cv_.notify_all();
}

void TSideWorker::Wait() {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [this] { return !job_; });
}

void TSideWorker::Loop() {
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    cv_.wait(lk, [this] { return job_ || stop_; });
    if (!job_) return;
    // The job runs unlocked, but job_ stays set until it has ended, which is what Wait and the
    // destructor test.
    lk.unlock();
    job_();
    lk.lock();
    job_ = nullptr;
    cv_.notify_all();
  }
}
