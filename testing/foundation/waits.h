// For tests: waits for the very thing a test then asserts, however loaded the
// machine and however slowly another thread runs.
//
//   ASSERT_TRUE(Eventually([&] { return host.Calls().size() == 18; }));
//   std::unique_lock<std::mutex> l(mx);
//   ASSERT_TRUE(WaitOn(cv, l, [&] { return posts.size() >= 2; }));
//
// kHangMs is no guess at how long anything takes: a wait lasts that long only
// when what it waits for never comes, and then the test fails instead of
// hanging the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

inline constexpr std::uint32_t kHangMs = 120000;

// Looks at pred every millisecond until it holds; false only for a hang.
inline bool Eventually(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits on cv, whose notifier makes pred true; false only for a hang.
template <class Pred>
bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Pred pred) {
  return cv.wait_for(lock, std::chrono::milliseconds(kHangMs), pred);
}
