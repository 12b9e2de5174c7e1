// For tests of jobs that write files: the job runs again and again with the
// k-th operation of the file layer failing (an open, read, write, flush, close
// or rename, whichever comes k-th), k = 1, 2, ..., until a run meets fewer than k
// operations, which then ran with no fault at all. After every run the test's
// check looks at the files and at what the job reported.
//
//   const auto hits = SweepFileFaults([&] { return Export(dest); },
//                                     [&](const FileFaultHit* hit, bool ok) {
//                                       // hit: the failed operation, null on the clean run
//                                     });
//
// Only the calling thread's operations count, so that a server or a helper on
// another thread neither takes the fault nor shifts the count.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files.h"

struct FileFaultHit {
  int k;             // the operation's place in the run, from 1
  FileOp op;
  std::string path;  // as the seam named it (files.h)
};

inline const char* FileOpName(FileOp op) {
  static const char* const kNames[] = {"open", "read", "write", "flush", "close", "rename"};
  return kNames[static_cast<int>(op)];
}

// Every fault injected, in order; the sweep gives up after `limit` runs.
inline std::vector<FileFaultHit> SweepFileFaults(const std::function<bool()>& job,
                                                 const std::function<void(const FileFaultHit*, bool ok)>& check,
                                                 std::uint32_t err = 112, int limit = 2000) {
  std::vector<FileFaultHit> hits;
  const std::thread::id self = std::this_thread::get_id();
  for (int k = 1; k <= limit; ++k) {
    int n = 0;
    std::optional<FileFaultHit> hit;
    SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
      if (std::this_thread::get_id() != self || ++n != k) return 0;
      hit = FileFaultHit{k, op, path};
      return err;
    });
    const bool ok = job();
    SetFileFault(nullptr);
    SCOPED_TRACE(hit ? "fault at file operation " + std::to_string(k) + ", " + FileOpName(hit->op) + " of " + hit->path
                     : std::string("no fault"));
    check(hit ? &*hit : nullptr, ok);
    if (!hit) return hits;
    hits.push_back(*hit);
  }
  ADD_FAILURE() << "the job still met a fault after " << limit << " runs";
  return hits;
}

// The kinds of operation the sweep failed.
inline std::set<FileOp> FaultKinds(const std::vector<FileFaultHit>& hits) {
  std::set<FileOp> kinds;
  for (const auto& h : hits) kinds.insert(h.op);
  return kinds;
}
