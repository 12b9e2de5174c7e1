// turvsqld's core: listeners, registrations, sessions, notices, shutdown.
//
// A TTurvServer serves the database server's wire protocol on a TCP address and,
// when a socket folder is given, on the Unix-domain socket "<NAME>_Channel" in
// that folder (mode 0700). Tests start it in-process on an ephemeral port:
//   TServerOptions o; o.dataFile = dir + "/data.db"; o.socketDir = dir + "/pipes";
//   TTurvServer srv; int32_t err; srv.Start(o, err);  ... srv.Port() ...  srv.Stop();
// Every accepted socket gets a thread of its own. A socket that opens with
// command 93 becomes a session's main channel and gets a registration id; a
// socket that opens with command 94 and a known, unbound id becomes that
// session's read channel, on which the server writes notices and nothing else.
// No client can stall another or the server: a notice is queued for the read
// channel's own thread, which writes it without blocking; a client whose queue
// is full, or that takes no byte of its notices or of a reply to its main
// channel within clientWaitMs, is cut off (its session ends, its transactions
// roll back). Stop sends notice 2 to every session, waits a little for the
// answers, then shuts every socket and joins every thread; nothing is killed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/wire/protocol.h"
#include "server/caps.h"
#include "server/commitsync.h"
#include "server/hooks.h"
#include "server/keys.h"
#include "server/notices.h"
#include "server/snapgate.h"
#include "server/sqlexec.h"
#include "server/writequeue.h"

// The 110 bytes of a header, as every reply and notice begins.
std::string HeaderBytes(const RSVHDR& h);

// How turvsqld is started: its data file, addresses, name, databases and limits.
struct TServerOptions {
  std::string dataFile;                 // the SQLite database file
  std::string listen = "127.0.0.1:0";   // TCP address; port 0 takes a free one
  std::string name = "TURVSQL";         // server name; the socket is "<NAME>_Channel"
  std::string socketDir;                // folder of the Unix-domain socket; empty: none
  std::vector<std::string> databases;   // database names served; empty: any name
  std::uint32_t stopWaitMs = 1000;      // how long Stop waits for the answers to notice 2
  std::int32_t handleBase = 0;          // first cursor/table handle; 0: a random one
  std::size_t maxPayload = 64u << 20;   // largest payload a request may announce
  std::size_t noticeQueue = 4096;       // notices that may wait for one client's read channel,
                                        // besides one notice 50 per cursor
  std::uint32_t clientWaitMs = 30000;   // how long a client may take no byte of what it is sent
  std::uint32_t hashIterations = 100000;  // work factor of password hashes made by CREATE/ALTER USER
  // The bounds of one client (see "A client cannot take the server" in docs/design.md).
  std::uint32_t statementMs = 60000;    // time the statements of one request may run
  int maxValueBytes = 64 << 20;         // longest text, blob or SQL text a statement may make
  std::size_t cursorBytes = 1u << 30;   // records one cursor may keep
  std::size_t maxCursors = 8192;        // open cursors and tables of one session
  std::size_t maxDatabases = 16;        // databases one session may have connected at once
  std::size_t readersPerDb = 8;         // read connections a connected database keeps for its cursors
  std::uint32_t snapshotMs = 10000;     // longest a half-read cursor keeps the snapshot it reads
  std::uint32_t gateMs = 250;           // longest a new snapshot waits for an instant's let-go (snapgate.h)
  std::int64_t logBytes = 16 << 20;     // a log left larger at an instant takes every snapshot at the next (snapgate.h)
  // The bounds of the whole server (see "The whole server's caps" in docs/design.md).
  std::size_t maxConnections = 0;       // SQLite connections, databases and readers together;
                                        // 0: as many as the descriptor limit leaves room for
  std::size_t signInReserve = 8;        // of those, kept for sign-ins (a session's first database)
  std::size_t sessionCursorBytes = 1u << 30;  // records the cursors of one session keep together
  std::size_t serverCursorBytes = 0;    // records all cursors keep together; 0: a quarter of the memory
  std::size_t frameBytes = 64u << 20;   // frame replies all sessions keep coded ahead of their asking
  std::size_t maxUnsigned = 64;         // clients not yet signed in (no database connected), each
                                        // on its two channels
  std::uint32_t headerWaitMs = 10000;   // how long a new connection may take to send its first header
  std::uint32_t signInMs = 10000;       // how long a registered connection may take to connect a database
  std::uint32_t idleTransactionMs = 30000;  // how long a transaction may wait for its client's next
                                            // request (a life signal is none) before it is rolled back
  std::string sqlLog;                   // file that receives every SQL text of command 42, passwords
                                        // masked, every cursor's SELECT ("<user> cursor: ...") and
                                        // parameter text ("<user> params: ..."); empty: none
  TSqlTranslator sqlTranslator;         // rewrite of command 42's text before the dialect's; empty: none
};

class RetryClock;
class TSession;
class TSrvCursor;

// One registration: the main socket of a client and, once bound, its read
// socket with the notices waiting for it.
struct TRegistration {
  std::int32_t id = 0;
  int mainFd = -1;
  int readFd = -1;              // -1 until command 94 binds it
  int wakeFd = -1;              // tells the read channel's thread of new notices
  std::mutex writeMu;           // guards the descriptors, the notices, takenMs and lastLife
  TNoticeQueue notices;             // waiting for the read socket (server/notices.h)
  bool cut = false;                 // the client fell behind: its socket goes unread
  // Under the server's lock: a database was connected, the connection is no
  // longer counted as not signed in, nor is the read channel, which counts with
  // it until then (readCounted).
  bool signedIn = false;
  bool readCounted = false;
  std::int64_t registeredMs = 0;    // when command 93 was answered, on the server's clock
  std::int64_t takenMs = 0;     // when the read socket last took bytes or a notice came to an
                                // empty queue, on the server's clock
  std::chrono::steady_clock::time_point lastLife;
};

// The database server: listens, accepts connections and runs a session for each.
class TTurvServer {
 public:
  TTurvServer();
  ~TTurvServer();
  TTurvServer(const TTurvServer&) = delete;
  TTurvServer& operator=(const TTurvServer&) = delete;

  bool Start(const TServerOptions& options, std::int32_t& err);
  void Stop();

  const TServerOptions& Options() const { return opt_; }
  std::uint16_t Port() const { return port_; }
  std::string SocketPath() const { return socketPath_; }
  TServerHooks& Hooks() { return hooks_; }
  // The clock of the server's waits on its clients (the retry clock as Start found it).
  const std::shared_ptr<RetryClock>& Clock() const { return clock_; }
  // The writers of the data file in the order they asked (server/writequeue.h).
  TWriteQueue& Writers() { return writers_; }
  // The sync of the log that every commit waits for before it is told (server/commitsync.h).
  TCommitSync& Commits() { return commits_; }
  // The tables of an earlier build's data file that Start took over so that
  // they never give a key twice (server/keys.h); empty when there were none.
  const std::vector<TKeysTaken>& KeysTaken() const { return keysTaken_; }

  // Ids of the registrations whose read channel is bound, in no order.
  std::vector<std::int32_t> Registrations();
  // Waits at most ms until n read channels are bound.
  bool WaitRegistrations(std::size_t n, std::uint32_t ms);
  // Queues one 110-byte notice for the read channel of a registration; false
  // when it has none, or when its queue is full (the client is then cut off).
  bool SendNotice(std::int32_t regId, const RSVHDR& notice, std::int32_t& err);
  // Time of the last life signal (command 102) of a registration.
  bool LastLife(std::int32_t regId, std::chrono::steady_clock::time_point& t);

  // Used by sessions.
  std::int32_t NewHandle();
  // The whole server's SQLite connections and bytes of records kept by cursors.
  TCap& Connections() { return *connections_; }
  TCap& RecordBytes() { return *recordBytes_; }
  // The bytes of the frame replies that sessions keep coded ahead.
  TCap& FrameBytes() { return *frameBytes_; }
  // Where new snapshots wait while an instant's snapshots let go.
  TSnapshotGate& Gate() { return *gate_; }
  // The cursors of all sessions by the tables they read (as the cursor
  // learned them at its open): a change to a table marks every cursor that
  // reads it for a new read and tells the other sessions with notice 50
  // (csmChange).
  void WatchCursor(std::int32_t regId, std::int32_t handle, TSrvCursor* cur);
  void UnwatchCursor(std::int32_t handle);
  void TableChanged(std::int32_t regId, const std::string& table);
  bool Stopping() const { return stopping_; }
  const std::atomic<bool>& StopFlag() const { return stopping_; }
  // The session of reg connected its first database: its connections (the
  // main one and its bound read channel) no longer count against maxUnsigned.
  void SignedIn(TRegistration& reg);
  // Connections accepted and not yet signed in, each client's two channels
  // counted (at most maxUnsigned clients' worth).
  std::size_t Unsigned();
  // A session let go of the snapshots of n half-read cursors past snapshotMs;
  // WaitParked waits at most ms until n have been, server-wide.
  void Parked(std::size_t n);
  bool WaitParked(std::size_t n, std::uint32_t ms);
  // Blocks until the server stops (the "never answer" fault).
  void WaitForStop();
  void DropRegistration(std::int32_t id);
  std::shared_ptr<TRegistration> FindRegistration(std::int32_t id);

 private:
  void AcceptLoop();
  void Serve(int fd);
  void OpenReadChannel(int fd, const RSVHDR& rq);
  // Writes reg's notices as its read socket takes them, until the socket goes
  // or the client takes nothing for clientWaitMs.
  void WriteNotices(TRegistration& reg);
  void Register(int fd, const RSVHDR& rq);
  void TrackFd(int fd, bool add);

  TServerOptions opt_;
  TServerHooks hooks_;
  std::uint16_t port_ = 0;
  std::string socketPath_;
  int tcpFd_ = -1, unixFd_ = -1, wakeFd_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  // The clock of clientWaitMs for notices: the retry clock as Start found it,
  // so that tests move a client's wait on by hand.
  std::shared_ptr<RetryClock> clock_;
  TWriteQueue writers_;
  TCommitSync commits_{&writers_};
  std::vector<TKeysTaken> keysTaken_;
  std::thread acceptThread_;
  int spareFd_ = -1;  // given up for a moment to refuse a connection when no descriptor is left
  // Takes a connection off the count of those not yet signed in.
  void Unsign();
  std::size_t unsigned_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::int32_t, std::shared_ptr<TRegistration>> regs_;
  // A session thread and whether it has ended.
  struct Worker {
    std::thread t;
    std::atomic<bool> done{false};
  };
  std::list<Worker> threads_;
  std::vector<int> openFds_;
  std::size_t activeSessions_ = 0;
  std::size_t parked_ = 0;
  std::unique_ptr<TCap> connections_, recordBytes_, frameBytes_;
  std::unique_ptr<TSnapshotGate> gate_;
  std::int32_t nextHandle_ = 0;
  // A cursor watched for changes by a registration.
  struct Watched {
    std::int32_t regId;
    TSrvCursor* cur;
    std::set<std::string> tables;  // upper-cased, fixed at the watch: another session's thread reads them
  };
  std::mutex watchMu_;
  std::map<std::int32_t, Watched> watched_;
};
