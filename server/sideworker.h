// One job at a time on a thread of its own, beside a session's thread.
//
// A session gives it work that only it would otherwise do while it waits for
// its client (coding the next page ahead), and waits for that work to end
// before it touches the work's data again: so the two threads never share
// data while both run, and the waiting hands the job's results over.
//
//   worker.Start([&] { CodeSomething(); });   // the session reads the next request meanwhile
//   worker.Wait();                             // the job's results are this thread's again
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TSideWorker {
 public:
  TSideWorker() = default;
  TSideWorker(const TSideWorker&) = delete;
  TSideWorker& operator=(const TSideWorker&) = delete;
  // Waits for the job given, then ends the thread.
  ~TSideWorker();

  // Runs job on the worker's thread, made at the first job; the last must have ended (Wait).
  void Start(std::function<void()> job);
  // Returns once the job given last has ended (at once when none runs).
  void Wait();

 private:
  void Loop();

  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void()> job_;  // given and not yet ended
  bool stop_ = false;
  std::thread thread_;
};
