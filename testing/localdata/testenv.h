// For tests of the record layer: a scratch log root with its SYS folder, a clock
// whose pauses only count, recorded message boxes and a fixed log stamp.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/retryclock.h"
#include "testing/foundation/testdir.h"

// A retry clock that counts its pauses and moves on without sleeping. A test
// server's threads read it too, so its counts are atomic.
struct CountingClock : RetryClock {
  std::atomic<std::int64_t> now{0}, slept{0};  // the clock's time and the milliseconds it was asked to sleep
  std::atomic<int> pauses{0};  // the number of pauses
  std::int64_t NowMs() override { return now; }
  void SleepMs(std::uint32_t ms) override { now += ms, slept += ms, ++pauses; }
};

// A real full disk for the file writes of this process: while it lives, no
// file grows past `bytes` (a write that would is cut there, then refused with
// EFBIG; SIGXFSZ is ignored meanwhile). Lift() ends the limit early, as a user
// freeing space would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    Lift();
    std::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  void Lift() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};  // the limits before
  void (*oldSignal_)(int) = SIG_DFL;  // SIGXFSZ's handler before
};

// The test rig of the record layer: a scratch folder and a counting retry clock.
class RecordLayerTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    std::filesystem::create_directories(dir_ / "Vontel" / "Zuv" / "SYS");
    SetRetryClock(clock_);
    SetMesBoxProvider(boxes_);
    SetLogStamp([] { return std::string("STAMP"); });
  }
  void TearDown() override {
    SetFileFault(nullptr);
    SetRetryClock(nullptr);
    SetMesBoxProvider(nullptr);
    SetLogStamp(nullptr);
    ScratchTest::TearDown();
  }
  // The lines of a log under SYS, without their line ends.
  std::vector<std::string> LogLines(const std::string& name) const {
    std::vector<std::string> out;
    const std::string s = Slurp((dir_ / "Vontel" / "Zuv" / "SYS" / name).string());
    for (std::size_t at = 0; at < s.size();) {
      std::size_t end = s.find("\r\n", at);
      if (end == std::string::npos) end = s.size();
      out.push_back(s.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }

  // the retry clock put in for the test
  std::shared_ptr<CountingClock> clock_ = std::make_shared<CountingClock>();
  // the message boxes shown during the test
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
};

// The record layer's rig with the temporary folder (TMPDIR) inside the scratch
// folder, for tests of the files the program keeps there.
class TmpFolderTest : public RecordLayerTest {
 protected:
  void SetUp() override {
    RecordLayerTest::SetUp();
    if (const char* t = getenv("TMPDIR")) oldTmp_ = t;
    std::filesystem::create_directories(dir_ / "tmp");
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (oldTmp_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp_.c_str(), 1);
    RecordLayerTest::TearDown();
  }

 private:
  std::string oldTmp_;  // TMPDIR as it was before the test
};
