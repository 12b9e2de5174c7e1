// turvsqld's core: listeners, registrations, the read channels and shutdown.
#include "server/server.h"

#include <openssl/rand.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "foundation/keepalive.h"
#include "foundation/retryclock.h"

#include "server/netio.h"
#include "server/cursor.h"
#include "server/session.h"
#include "server/sqlfold.h"
#include "server/sqlstore.h"
#include "server/strucat.h"
#include "server/users.h"

namespace {

std::int32_t RandomPositive() {
  std::uint32_t v = 0;
  while (v == 0) {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) v = 0;
    v &= 0x7FFFFFFF;
  }
  return static_cast<std::int32_t>(v);
}

// Each SQLite connection holds two descriptors (the data file and its log;
// the shared-memory index is one per process), and in the worst case brings a
// session of its own: its main and read sockets and its read channel's wake.
// A client comes on two channels, each a connection not signed in until the
// client signs in.
constexpr std::size_t kConnectionFds = 2, kSessionFds = 3, kClientChannels = 2;

// The connections the soft limit of open files leaves room for, after the
// listeners, the wake pipe, the spare descriptor, the connections not yet
// signed in and a margin for files SQLite and the logs open.
std::size_t ConnectionsTheDescriptorsAllow(const TServerOptions& o) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const std::size_t fixed = 5 + o.maxUnsigned * kSessionFds + 32;
  const std::size_t fds = static_cast<std::size_t>(files.rlim_cur);
  return fds > fixed ? (fds - fixed) / (kConnectionFds + kSessionFds) : 1;
}

std::size_t QuarterOfTheMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(size) : SIZE_MAX;
}

}  // namespace

std::string HeaderBytes(const RSVHDR& h) {
  std::string s(kRsvHdrSize, '\0');
  RsvEncode(h, reinterpret_cast<unsigned char*>(s.data()));
  return s;
}

TTurvServer::TTurvServer() = default;

TTurvServer::~TTurvServer() { Stop(); }

bool TTurvServer::Start(const TServerOptions& options, std::int32_t& err) {
  err = 0;
  opt_ = options;
  clock_ = GetRetryClock();
  connections_ = std::make_unique<TCap>(opt_.maxConnections ? opt_.maxConnections : ConnectionsTheDescriptorsAllow(opt_),
                                        opt_.signInReserve);
  recordBytes_ = std::make_unique<TCap>(opt_.serverCursorBytes ? opt_.serverCursorBytes : QuarterOfTheMemory());
  frameBytes_ = std::make_unique<TCap>(opt_.frameBytes);
  gate_ = std::make_unique<TSnapshotGate>(opt_.gateMs);
  {
    // The file must open and hold the account table and the structure
    // catalogue, which clients read, before anyone connects; a table of an
    // earlier build that might give a key twice is taken over first.
    TSqlStore store;
    TUserStore users(store);
    if (!store.Open(opt_.dataFile, err) || !TakeOverKeys(store, keysTaken_, err) || !users.Prepare(err) ||
        !PrepareStructureCatalog(store, err))
      return false;
  }
  std::string host;
  if (!ParseHostPort(opt_.listen, host, port_)) {
    err = errRsvBadParameter;
    return false;
  }
  tcpFd_ = ListenTcp(host, port_, err);
  if (tcpFd_ < 0) return false;
  if (!opt_.socketDir.empty()) {
    std::string name = opt_.name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    socketPath_ = opt_.socketDir + "/" + name + "_Channel";
    unixFd_ = ListenUnix(socketPath_, err);
    if (unixFd_ < 0) {
      socketPath_.clear();
      CloseSock(tcpFd_);
      return false;
    }
  }
  spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (pipe2(wakeFd_, O_CLOEXEC) != 0) {
    err = SockErrCode(errno);
    Stop();
    return false;
  }
  nextHandle_ = opt_.handleBase ? opt_.handleBase : RandomPositive() % 0x3FFFFFFF + 1;
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TTurvServer::AcceptLoop() {
  pollfd fds[3] = {{tcpFd_, POLLIN, 0}, {unixFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
  for (;;) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents) return;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        // No descriptor is left: the waiting connection is taken with the
        // spare one and closed, so that the listener is not ready again at
        // once (a busy loop) and the client hears no at once.
        CloseSock(spareFd_);
        fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) close(fd);
        spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (spareFd_ < 0) poll(fds + 2, 1, 100);  // not even that: the wake pipe or a pause
        continue;
      }
      if (fd < 0) continue;
      std::unique_lock<std::mutex> lk(mu_);
      // The folder's mode keeps others out already; the peer's uid says so again.
      // Clients not signed in yet are few: past the cap on their channels
      // connections are closed unread.
      if ((fds[i].fd == unixFd_ && PeerUid(fd) != static_cast<long>(geteuid())) ||
          TServerHooks::Take(hooks_.dropConnections) || unsigned_ >= opt_.maxUnsigned * kClientChannels) {
        close(fd);
        continue;
      }
      if (stopping_) {
        close(fd);
        return;
      }
      if (fds[i].fd == tcpFd_) {
        KeepAlive(fd);
        NoDelay(fd);
      }
      // The first header comes within headerWaitMs or the connection ends.
      const std::uint32_t waitMs = std::max<std::uint32_t>(opt_.headerWaitMs, 1);
      timeval tv{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>(waitMs % 1000 * 1000)};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ++unsigned_;
      // Finished threads are joined here so that a long run keeps no dead ones.
      for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->done) {
          it->t.join();
          it = threads_.erase(it);
        } else {
          ++it;
        }
      }
      openFds_.push_back(fd);
      Worker& w = threads_.emplace_back();
      w.t = std::thread([this, fd, &w] {
        Serve(fd);
        w.done = true;
      });
    }
  }
}

void TTurvServer::Unsign() {
  std::lock_guard<std::mutex> lk(mu_);
  --unsigned_;
}

void TTurvServer::SignedIn(TRegistration& reg) {
  std::lock_guard<std::mutex> lk(mu_);
  if (reg.signedIn) return;
  reg.signedIn = true;
  unsigned_ -= reg.readCounted ? 2 : 1;
  reg.readCounted = false;
}

std::size_t TTurvServer::Unsigned() {
  std::lock_guard<std::mutex> lk(mu_);
  return unsigned_;
}

void TTurvServer::TrackFd(int fd, bool add) {
  std::lock_guard<std::mutex> lk(mu_);
  if (add) {
    openFds_.push_back(fd);
  } else {
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
  }
}

void TTurvServer::Serve(int fd) {
  unsigned char buf[kRsvHdrSize];
  RSVHDR rq;
  std::int32_t err = 0;
  const bool header = ReadExact(fd, buf, sizeof buf, err) && RsvDecode(buf, sizeof buf, rq, err);
  // After the first header a connection waits for its client as long as it takes.
  timeval none{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  if (header && rq.cmd == rcmRegister) {
    // A main channel counts as not signed in until its session connects a database.
    Register(fd, rq);
  } else if (header && rq.cmd == rcmOpenReadChannel) {
    OpenReadChannel(fd, rq);
  } else {
    Unsign();
  }
  TrackFd(fd, false);
  close(fd);
}

void TTurvServer::Register(int fd, const RSVHDR&) {
  RSVHDR reply;
  reply.cmd = rcmRegister;
  std::int32_t err = 0;
  if (TServerHooks::Take(hooks_.refuseRegistrations)) {
    Unsign();
    std::string bytes = HeaderBytes(reply);
    WriteAll(fd, bytes.data(), bytes.size(), err);
    return;
  }
  // A reply the client takes no byte of within the limit ends its session.
  const std::uint32_t waitMs = std::max<std::uint32_t>(opt_.clientWaitMs, 1);
  timeval tv{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>(waitMs % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  auto reg = std::make_shared<TRegistration>();
  reg->mainFd = fd;
  reg->notices = TNoticeQueue(opt_.noticeQueue, opt_.maxCursors);
  reg->lastLife = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopping_) return static_cast<void>(--unsigned_);
    do reg->id = RandomPositive(); while (regs_.count(reg->id));
    regs_[reg->id] = reg;
    ++activeSessions_;
  }
  reply.hnd = reg->id;
  reg->registeredMs = clock_->NowMs();  // before the client can know it is registered
  std::string bytes = HeaderBytes(reply);
  if (WriteAll(fd, bytes.data(), bytes.size(), err)) {
    TSession session(*this, reg);
    session.Run();
  }
  DropRegistration(reg->id);
  SignedIn(*reg);  // the connection ends: it is counted no more
  {
    // The descriptor is closed by the caller; its number may be reused at once.
    std::lock_guard<std::mutex> wl(reg->writeMu);
    reg->mainFd = -1;
  }
  std::lock_guard<std::mutex> lk(mu_);
  --activeSessions_;
  cv_.notify_all();
}

void TTurvServer::OpenReadChannel(int fd, const RSVHDR& rq) {
  std::shared_ptr<TRegistration> reg;
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return Unsign();
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = regs_.find(rq.hnd);
    // An unknown id or one whose channel is bound already is refused by closing:
    // no other process can take over a session's notices.
    if (rq.hnd == 0 || it == regs_.end() || it->second->readFd >= 0) {
      --unsigned_;
      return static_cast<void>(close(wake));
    }
    reg = it->second;
    // The channel is its client's: it counts with the main one until the
    // client signs in, so a burst of clients signing in finds room for both.
    if (reg->signedIn) --unsigned_;
    else reg->readCounted = true;
    std::lock_guard<std::mutex> wl(reg->writeMu);
    reg->readFd = fd;
    reg->wakeFd = wake;
  }
  // The acknowledgement names only its command; every other byte is zero.
  RSVHDR ack;
  ack.cmd = rcmOpenReadChannel;
  std::string bytes = HeaderBytes(ack);
  std::int32_t err = 0;
  if (hooks_.failReadAck || !WriteAll(fd, bytes.data(), bytes.size(), err)) {
    DropRegistration(reg->id);
  } else {
    cv_.notify_all();
    if (!hooks_.closeReadAfterAck) WriteNotices(*reg);
  }
  {
    // The channel ends: it counts no more, its client signed in or not. The
    // server's lock comes before a registration's, never inside it.
    std::lock_guard<std::mutex> lk(mu_);
    if (reg->readCounted) --unsigned_;
    reg->readCounted = false;
  }
  std::lock_guard<std::mutex> wl(reg->writeMu);
  if (reg->cut) {
    // What the client never took is dropped, not kept for it in the kernel.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  reg->readFd = -1;
  close(reg->wakeFd);
  reg->wakeFd = -1;
  reg->notices.Clear();
  ShutSock(reg->mainFd);
}

void TTurvServer::WriteNotices(TRegistration& reg) {
  const int fd = reg.readFd, wake = reg.wakeFd;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Notices are small: the kernel keeps no more than a modest buffer of them
  // for a client; the rest wait in the queue, which has its bound.
  int buffer = 64 << 10;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  for (;;) {
    int timeout = -1;
    short events = POLLIN;
    {
      std::lock_guard<std::mutex> wl(reg.writeMu);
      // The clock is read once a pass, under the lock, so that what a pass
      // decides is what the time it read says.
      const std::int64_t now = clock_->NowMs();
      const bool held = hooks_.holdNotices;
      // Write what the socket takes now.
      while (!reg.notices.Empty() && !held) {
        const std::string_view n = reg.notices.Front();
        const ssize_t k = send(fd, n.data(), n.size(), MSG_NOSIGNAL);
        if (k < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (k <= 0) return;
        reg.takenMs = now;
        reg.notices.Wrote(static_cast<std::size_t>(k));
      }
      if (!reg.notices.Empty()) {
        const std::int64_t left = reg.takenMs + opt_.clientWaitMs - now;
        if (left <= 0) return static_cast<void>(reg.cut = true);
        // The wait ends when the socket takes bytes, a notice comes or the
        // limit passes; a clock that is not the real one is looked at again
        // after the same number of real milliseconds at the latest.
        timeout = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
        if (!held) events |= POLLOUT;
      }
    }
    pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    if (poll(p, 2, timeout) < 0 && errno != EINTR) return;
    eventfd_t v;
    if (p[1].revents) eventfd_read(wake, &v);
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // The client never writes here: a read ends only when the socket goes.
      char c[64];
      const ssize_t k = recv(fd, c, sizeof c, 0);
      if (k == 0 || (k < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }
}

void TTurvServer::DropRegistration(std::int32_t id) {
  std::shared_ptr<TRegistration> reg;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = regs_.find(id);
    if (it == regs_.end()) return;
    reg = it->second;
    regs_.erase(it);
  }
  cv_.notify_all();
  std::lock_guard<std::mutex> wl(reg->writeMu);
  ShutSock(reg->readFd);
  ShutSock(reg->mainFd);
}

std::shared_ptr<TRegistration> TTurvServer::FindRegistration(std::int32_t id) {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = regs_.find(id);
  return it == regs_.end() ? nullptr : it->second;
}

std::vector<std::int32_t> TTurvServer::Registrations() {
  std::lock_guard<std::mutex> lk(mu_);
  std::vector<std::int32_t> ids;
  for (auto& [id, reg] : regs_) {
    std::lock_guard<std::mutex> wl(reg->writeMu);
    if (reg->readFd >= 0) ids.push_back(id);
  }
  return ids;
}

bool TTurvServer::WaitRegistrations(std::size_t n, std::uint32_t ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (Registrations().size() >= n) return true;
    std::unique_lock<std::mutex> lk(mu_);
    if (cv_.wait_until(lk, until) == std::cv_status::timeout) return Registrations().size() >= n;
  }
}

bool TTurvServer::SendNotice(std::int32_t regId, const RSVHDR& notice, std::int32_t& err) {
  err = errRsvNoServer;
  auto reg = FindRegistration(regId);
  if (!reg) return false;
  std::lock_guard<std::mutex> wl(reg->writeMu);
  if (reg->readFd < 0 || reg->wakeFd < 0) return false;
  const bool idle = reg->notices.Empty();
  if (!reg->notices.Push(notice)) {
    // A client this far behind is cut off; its thread ends the session.
    reg->cut = true;
    ShutSock(reg->readFd);
    return false;
  }
  // A client with nothing waiting was not behind: its time starts now.
  if (idle) reg->takenMs = clock_->NowMs();
  eventfd_write(reg->wakeFd, 1);
  err = 0;
  return true;
}

bool TTurvServer::LastLife(std::int32_t regId, std::chrono::steady_clock::time_point& t) {
  auto reg = FindRegistration(regId);
  if (!reg) return false;
  std::lock_guard<std::mutex> wl(reg->writeMu);
  t = reg->lastLife;
  return true;
}

std::int32_t TTurvServer::NewHandle() {
  std::lock_guard<std::mutex> lk(mu_);
  if (nextHandle_ <= 0) nextHandle_ = 1;
  return nextHandle_++;
}

void TTurvServer::WatchCursor(std::int32_t regId, std::int32_t handle, TSrvCursor* cur) {
  std::lock_guard<std::mutex> lk(watchMu_);
  watched_[handle] = {regId, cur, cur->ReadTables()};
}

void TTurvServer::UnwatchCursor(std::int32_t handle) {
  std::lock_guard<std::mutex> lk(watchMu_);
  watched_.erase(handle);
}

void TTurvServer::TableChanged(std::int32_t regId, const std::string& table) {
  std::vector<std::pair<std::int32_t, std::int32_t>> tell;  // registration, cursor
  {
    std::lock_guard<std::mutex> lk(watchMu_);
    for (auto& [handle, w] : watched_) {
      if (!w.tables.count(FoldUpperUtf8(table))) continue;
      w.cur->MarkStale();
      if (w.regId != regId) tell.emplace_back(w.regId, handle);
    }
  }
  for (auto [reg, handle] : tell) {
    RSVHDR n;
    n.cmd = rntCursorChanged;
    n.hnd = handle;
    n.ChangeKind() = csmChange;
    std::int32_t err = 0;
    SendNotice(reg, n, err);
  }
}

void TTurvServer::Parked(std::size_t n) {
  if (n == 0) return;
  {
    std::lock_guard<std::mutex> lk(mu_);
    parked_ += n;
  }
  cv_.notify_all();
}

bool TTurvServer::WaitParked(std::size_t n, std::uint32_t ms) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return parked_ >= n; });
}

void TTurvServer::WaitForStop() {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [this] { return stopping_.load(); });
}

void TTurvServer::Stop() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopping_ && !acceptThread_.joinable() && threads_.empty()) return;
    stopping_ = true;
  }
  cv_.notify_all();
  writers_.Wake();
  if (wakeFd_[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t k = write(wakeFd_[1], &c, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  CloseSock(tcpFd_);
  CloseSock(unixFd_);
  CloseSock(wakeFd_[0]);
  CloseSock(wakeFd_[1]);
  CloseSock(spareFd_);
  if (!socketPath_.empty()) unlink(socketPath_.c_str());

  // Ask every client to let go (notice 2); each answers with command 1 on its
  // main channel, which ends its session.
  RSVHDR bye;
  bye.cmd = rntDisconnect;
  std::int32_t err = 0;
  std::vector<std::int32_t> told;
  for (std::int32_t id : Registrations())
    if (SendNotice(id, bye, err)) told.push_back(id);
  {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait_for(lk, std::chrono::milliseconds(opt_.stopWaitMs), [&] {
      for (std::int32_t id : told)
        if (regs_.count(id)) return false;
      return true;
    });
    for (int fd : openFds_) ShutSock(fd);
  }
  std::list<Worker> threads;
  {
    std::lock_guard<std::mutex> lk(mu_);
    threads.swap(threads_);
  }
  for (auto& w : threads) w.t.join();
}
