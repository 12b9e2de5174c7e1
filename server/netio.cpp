// Socket plumbing of the server: exact transfers and listening endpoints.
#include "server/netio.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/syserr.h"

// Moves exact byte counts over sockets, opens listening TCP and Unix endpoints and reads a peer's
// uid. WriteAll and WriteReady share one send loop and differ in MSG_DONTWAIT and in whether the
// caller sees how far it got. Most routines report failure by false or -1 with a code in err,
// usually errno mapped here, so errno is read before the descriptor is closed.
std::int32_t SockErrCode(int e) { return static_cast<std::int32_t>(SysErr(e)); }

bool ReadExact(int fd, void* buf, std::size_t n, std::int32_t& err) {
  err = 0;
  auto p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t k = recv(fd, p, n, 0);
    // A signal came before any byte did, so nothing is lost and the same request is made again.
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      // recv returns 0 when the peer has closed its side, and errno says nothing then, so the code
      // is given directly. A close before the first byte counts as a failure too.
      err = k == 0 ? 10054 : SockErrCode(errno);
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// Sends until nothing is left or, with MSG_DONTWAIT among flags, until the
// socket takes no more without waiting; p and n follow what went.
static bool SendLoop(int fd, const char*& p, std::size_t& n, int flags, std::int32_t& err) {
  err = 0;
  while (n > 0) {
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL | flags);
    if (k < 0 && errno == EINTR) continue;
    // Only a caller that asked not to wait gets true with bytes left; for WriteAll the same errno
    // is a failure, so its true means that everything was handed over.
    if (k < 0 && (flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (k <= 0) {
      err = SockErrCode(k == 0 ? EPIPE : errno);
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool WriteAll(int fd, const void* buf, std::size_t n, std::int32_t& err) {
  auto p = static_cast<const char*>(buf);
  return SendLoop(fd, p, n, 0, err);
}

bool WriteReady(int fd, const char*& buf, std::size_t& n, std::int32_t& err) {
  return SendLoop(fd, buf, n, MSG_DONTWAIT, err);
}

void ShutSock(int fd) {
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void CloseSock(int& fd) {
  if (fd >= 0) close(fd);
  // A second call then does nothing; the old number may already belong to another open descriptor.
  fd = -1;
}

bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  // Set before the address is checked, so host may change even when the result is false; port
  // changes only on success.
  host = text.substr(0, colon);
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
  unsigned long v = 0;
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<unsigned long>(text[i] - '0');
    // Checked after each digit, so v stays at or below 655359 (65535 * 10 + 9) and cannot overflow
    // however long the text is.
    if (v > 65535) return false;
  }
  port = static_cast<std::uint16_t>(v);
  return true;
}

int ListenTcp(const std::string& host, std::uint16_t& port, std::int32_t& err) {
  err = 0;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = SockErrCode(errno);
    return -1;
  }
  int one = 1;
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &sa.sin_addr);
  socklen_t len = sizeof sa;
  // getsockname replaces sa with the bound address, which is how a port of 0 becomes the one the
  // kernel chose.
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    err = SockErrCode(errno);
    CloseSock(fd);
    return -1;
  }
  port = ntohs(sa.sin_port);
  return fd;
}

int ListenUnix(const std::string& path, std::int32_t& err) {
  err = 0;
  sockaddr_un sa{};
  auto slash = path.rfind('/');
  // An equal length is refused as well, to leave room for the closing zero that sa{} supplies.
  if (path.size() >= sizeof sa.sun_path || slash == std::string::npos) {
    err = SockErrCode(ENAMETOOLONG);
    return -1;
  }
  // For "/sock" the slash is at 0, and the folder is "/" and not an empty name.
  std::string dir = path.substr(0, slash ? slash : 1);
  struct stat st{};
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    err = SockErrCode(errno);
    return -1;
  }
  // Only the owner may reach the socket: anyone who can enter the folder could
  // otherwise bind a notice channel or talk to the server.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    err = 5;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = SockErrCode(errno);
    return -1;
  }
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, path.c_str(), path.size());
  // A socket file left by an earlier run would make bind fail with EADDRINUSE.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0) {
    err = SockErrCode(errno);
    CloseSock(fd);
    return -1;
  }
  return fd;
}

long PeerUid(int fd) {
  ucred cr{};
  socklen_t len = sizeof cr;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) != 0) return -1;
  return static_cast<long>(cr.uid);
}
