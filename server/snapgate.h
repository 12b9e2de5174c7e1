// Where the server's new snapshots learn how long they may live, and wait
// while the log starts over.
//
// SQLite starts its log over only when every commit in it is copied into the
// data file and no snapshot reads it; a snapshot that begins while commits
// are left to copy takes a place in the log and keeps it from starting over
// until the snapshot ends. Half-read cursors let go of their snapshots
// together, at instants (cursor.h); the last session to let go at an instant
// then copies the log and starts it over, and each instant's round of this
// goes as follows:
//  - from the instant until its copy is done, the gate stays open: a new
//    snapshot begins at once but is brief (Pass answers true): its session
//    lets go of it at its next look, as the request that began it ends. So
//    however long the copy of a large log runs, no list open waits for it,
//    and no snapshot begun meanwhile holds the log for an interval.
//  - once the copy is done, the gate shuts (Close) until every brief
//    snapshot has gone: the last to let go, or the copier when none is held,
//    then copies the rest and starts the log over in the writers' turn. Only
//    then does a new snapshot wait, and never longer than boundMs on the
//    retry clock (the bound never fails the read): a waiter that finds the
//    gate still shut at its bound, with no one starting the log over, opens
//    it again and the round goes on, the next session that finds every
//    snapshot due or brief let go copying and closing once more. The gate
//    opens again as soon as the rest is copied, before the log is cut.
// A session waiting here holds none of the snapshots others wait for: its
// own do not keep the gate shut while it waits.
//
// A snapshot its client is using is kept past an instant (cursor.h), so that
// a list read without a pause reads on at its pace; but such snapshots, one
// after another, would keep the log from starting over for as long as clients
// read. So when a round leaves a log larger than the server's bound
// (logBytes), the gate takes every snapshot at the next instant, in use or
// not (TakesAll), until a round leaves the log within it again; a session
// holding one in use therefore looks at the gate at every instant.
//   switch (gate.Due(session, next, now, nextInUse, canCopy)) {  // after each let-go
//     case TSnapshotGate::kCopy: ... copy the log ...; if (!gate.Close()) break;  // else on:
//     case TSnapshotGate::kStartOver: ... start the log over ...; gate.Copied(past the bound);
//   }
//   const bool brief = gate.Pass(session);   // before a statement begins a snapshot
//   gate.Aside(session, true) ... blocked on the client ... gate.Aside(session, false)
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

// The server-wide gate new snapshots pass.
class TSnapshotGate {
 public:
  // What a session must do after a let-go.
  enum TStep {
    kNothing,
    kCopy,       // it is the copier: copy the log, then Close
    kStartOver,  // the gate is shut and every brief snapshot gone: start the log over, then Copied
  };
  explicit TSnapshotGate(std::int64_t boundMs) : boundMs_(boundMs) {}
  // The session, having let go of what was due at now, holds its earliest
  // snapshot until next (INT64_MAX: none), and its earliest kept in use goes
  // at nextInUse should the gate take every snapshot then. When an instant's
  // round is on, every snapshot due by now or brief has gone, no one else
  // copies and the session can copy (canCopy: it has a connection outside a
  // transaction), the session copies (the gate open) or starts the log over
  // (the gate shut).
  TStep Due(const void* session, std::int64_t next, std::int64_t now, std::int64_t nextInUse = INT64_MAX,
            bool canCopy = true);
  // The copier's copy is done: shuts the gate to new snapshots. True when no
  // brief one is held: the copier starts the log over. False when some are:
  // the last of them to let go does (Due answers it kStartOver).
  bool Close();
  // The one starting the log over has copied it whole in the writers' turn:
  // a snapshot begun from now on reads the data file alone and keeps the log
  // from starting over no more, so the gate opens, and such a snapshot is
  // not brief.
  void Reopen();
  // The round is over; takeAll: the log it left is past the bound, so every
  // snapshot goes at the next instant.
  void Copied(bool takeAll = false);
  // Whether every snapshot, in use or not, goes at the instants from now on.
  bool TakesAll();
  // The session holds no snapshot any more (it ends).
  void Leave(const void* session);
  // Before a snapshot of the session begins: waits while the gate is shut, at
  // most the bound (wait false: not at all, for a session holding the
  // writers' turn), opening it again when no one is starting the log over by
  // then; true when the snapshot is brief, begun during a round.
  bool Pass(const void* session, bool wait = true);
  // The session waits (aside) or no longer waits on something outside the
  // server, its client's socket (it looks at its snapshots between the bytes
  // its client takes).
  void Aside(const void* session, bool aside);
  // For tests: the sessions that wait here, and those holding snapshots that
  // wait on their clients; whether a round is on.
  std::size_t Away();
  bool InRound();

 private:
  // One session's earliest due snapshot, and whether it waits, here or on
  // its client.
  struct THolder {
    std::int64_t due = 0;
    std::int64_t dueAll = 0;  // when the gate takes every snapshot
    bool waiting = false;  // at the gate itself
    bool aside = false;    // on its client's socket
  };
  // Whether a session not waiting here holds a snapshot due by now (a brief
  // one is due from its start).
  bool Pending(std::int64_t now) const;
  // Whether a round is on, noting one that an instant began.
  bool Round(std::int64_t now);

  const std::int64_t boundMs_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<const void*, THolder> holders_;
  std::size_t passing_ = 0;  // sessions waiting here
  bool round_ = false;    // an instant has come and its log has not yet been started over
  bool copying_ = false;  // the copier copies, or a session starts the log over
  bool shut_ = false;     // new snapshots wait
  bool takeAll_ = false;
  std::int64_t latest_ = 0;  // the latest time a session told or the gate read
};
