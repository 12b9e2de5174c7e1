// For tests: waits for the very thing a test then asserts, however loaded the
// machine and however slowly another thread runs.
//
//   ASSERT_TRUE(Eventually([&] { return host.Calls().size() == 18; }));
//   std::unique_lock<std::mutex> l(mx);
//   ASSERT_TRUE(WaitOn(cv, l, [&] { return posts.size() >= 2; }));
//   ASSERT_TRUE(ByteWithin(ready[0], c));  // a pipe from a child
//   EXPECT_EQ(ExitCode(pid), 0);           // a child that hangs is killed
//   RunsToItsEnd([&] { ZuvDisConnDB(h, err); }, "the sign-out");
//
// kHangMs is no guess at how long anything takes: a wait lasts that long only
// when what it waits for never comes, and then the test fails instead of
// hanging the run.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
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

// Gives every blocking read, write and accept on the socket fd the bound
// kHangMs: a peer that never answers makes the call fail instead of hanging.
inline int Bounded(int fd) {
  const timeval tv{static_cast<time_t>(kHangMs / 1000), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

// Reads one byte from fd (a pipe) into c; false at its end, on an error, or
// when nothing comes for kHangMs.
inline bool ByteWithin(int fd, char& c) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(kHangMs)) == 1 && read(fd, &c, 1) == 1;
}

// The text fd gives up to its next newline, which is not kept.
inline std::string LineWithin(int fd) {
  std::string line;
  for (char c; ByteWithin(fd, c) && c != '\n';) line += c;
  return line;
}

// Waits for the child pid to end and gives its wait status. A child still
// running after kHangMs is killed, so its test fails instead of hanging.
inline int ChildStatus(pid_t pid) {
  int status = 0;
  if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) != 0; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return status;
}

// The child's exit code, or -1 when a signal ended it (a hang among them).
inline int ExitCode(pid_t pid) {
  const int status = ChildStatus(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs f on a thread of its own and waits for it to return. A call that has not
// returned after kHangMs hangs: it can neither be joined nor be left running
// under the test's teardown, so the process ends at once naming what hung, and
// the run counts a failure instead of hanging.
inline void RunsToItsEnd(const std::function<void()>& f, const std::string& what) {
  std::mutex mx;
  std::condition_variable cv;
  bool done = false;
  std::thread t([&] {
    f();
    std::lock_guard<std::mutex> l(mx);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> l(mx);
  if (!WaitOn(cv, l, [&] { return done; })) {
    std::fprintf(stderr, "HANG: %s did not end\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  }
  l.unlock();
  t.join();
}
