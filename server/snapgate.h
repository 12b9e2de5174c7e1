// Where the server's new snapshots wait while an instant's snapshots let go.
//
// SQLite starts its log over only at a commit that finds every commit in the
// log copied into the data file and no snapshot reading the log. Half-read
// cursors let go of their snapshots together, at instants (cursor.h); a read
// that began between the first let-go at an instant and the last copy would
// take a place in the log and keep it from starting over until its own
// instant, and with lists opening all the time one nearly always did. So once
// an instant has come, a new snapshot waits until every session that held one
// due at it has let go and the last of them has copied the log, at most
// gateMs on the retry clock: past that it begins anyway (the bound never fails
// the read). A session waiting here holds none of the snapshots others wait
// for: its own due ones do not close the gate while it waits. Nor does a
// session waiting on its client's socket (a reply its client takes slowly or
// not at all): it lets go of its snapshots as they fall due between the
// bytes its client takes, and others need not wait for it meanwhile.
//
// A snapshot its client is using is kept past an instant (cursor.h), so that
// a list read without a pause reads on at its pace; but such snapshots, one
// after another, would keep the log from starting over for as long as clients
// read. So when the last at an instant leaves a log larger than the server's
// bound (logBytes), the gate takes every snapshot at the next instant, in use
// or not (TakesAll), until a last leaves the log within it again; a session
// holding one in use therefore looks at the gate at every instant.
//   gate.Due(session, next, now, nextInUse)  // after each let-go: true when the last,
//                                            // which then copies and calls Copied(past the bound)
//   gate.Pass(session)                       // before a statement begins a snapshot
//   gate.Aside(session, true) ... blocked on the client ... gate.Aside(session, false)
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

// The server-wide gate new snapshots pass.
class TSnapshotGate {
 public:
  explicit TSnapshotGate(std::int64_t boundMs) : boundMs_(boundMs) {}
  // The session's earliest snapshot still held falls due at next (INT64_MAX:
  // none), and its earliest kept in use goes at nextInUse should the gate take
  // every snapshot then; true when it was the last holding one that fell at
  // now, which must then copy the log and call Copied (the gate stays shut
  // meanwhile).
  bool Due(const void* session, std::int64_t next, std::int64_t now, std::int64_t nextInUse = INT64_MAX);
  // The copy is done; takeAll: the log it left is past the bound, so every
  // snapshot goes at the next instant.
  void Copied(bool takeAll = false);
  // Whether every snapshot, in use or not, goes at the instants from now on.
  bool TakesAll();
  // The session holds no snapshot any more (it ends).
  void Leave(const void* session);
  // Waits until no other session holds a snapshot due by now and no copy
  // runs, at most the bound.
  void Pass(const void* session);
  // The session waits (aside) or no longer waits on something outside the
  // server, its client's socket: meanwhile its snapshots shut the gate for
  // no one.
  void Aside(const void* session, bool aside);
  // For tests: the sessions that wait here, and those holding snapshots that
  // wait on their clients.
  std::size_t Away();

 private:
  // One session's earliest due snapshot, and whether it waits, here or on
  // its client, so that its snapshots do not shut the gate.
  struct THolder {
    std::int64_t due = 0;
    std::int64_t dueAll = 0;  // when the gate takes every snapshot
    bool waiting = false;  // at the gate itself
    bool aside = false;    // on its client's socket
  };
  bool Shut(std::int64_t now) const;

  const std::int64_t boundMs_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<const void*, THolder> holders_;
  std::size_t passing_ = 0;  // sessions waiting here
  bool copying_ = false;
  bool takeAll_ = false;
};
