// Client channels over Unix-domain and TCP stream sockets, and the socket
// library's reference count.
#include "foundation/clicha.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "foundation/keepalive.h"
#include "foundation/pipes.h"
#include "foundation/syserr.h"

namespace {

std::int32_t LastErr() { return static_cast<std::int32_t>(SysLastError()); }

std::atomic<int> gSockUsers{0};
std::mutex gSockDescMutex;
// Allocated once and never deleted, so it stays usable while static objects are destroyed at exit.
std::string& gSockDesc = *new std::string;

}  // namespace

TCliChaNip::TCliChaNip(const std::string& pipeName, const std::string& computer, std::int32_t timeoutMs)
    : FServName(computer), FPipeName(pipeName) {
  FChanName = "\\\\" + computer + "\\pipe\\" + pipeName;
  // Both flags take the one result: FyConn is what IsWrk reports, FyClientCreate guards the
  // handle. A negative timeout counts as 0.
  FyConn = FyClientCreate =
      OpenPipeCli(Fhnd, pipeName, computer, FErrorConn, static_cast<std::uint32_t>(std::max(timeoutMs, 0)), false);
}

TCliChaNip::~TCliChaNip() {
  if (FyClientCreate) ClosePipe(Fhnd);
}

bool TCliChaNip::ReadA(void* x, std::int32_t n) {
  // An empty transfer succeeds here even on a channel that never opened; the TCP channel refuses
  // it.
  if (n == 0) return true;
  if (n < 0 || !FyClientCreate) return false;
  std::uint32_t got = 0;
  const bool ok = ReadExact(Fhnd, x, static_cast<std::uint32_t>(n), got);
  // Kept on failure too: if the peer closes after 300 of 1000 bytes, this is 300.
  FReadALast = static_cast<std::int32_t>(got);
  FErrorReadA = ok ? 0 : SysLastError();
  return ok;
}

bool TCliChaNip::Write(const void* x, std::int32_t n) {
  if (n == 0) return true;
  if (n < 0 || !FyClientCreate) return false;
  const bool ok = WriteExact(Fhnd, x, static_cast<std::uint32_t>(n));
  FErrorWrite = ok ? 0 : SysLastError();
  return ok;
}

void TCliChaNip::Shutdown() {
  // The descriptor is not closed here, so its number cannot be reused while another thread is
  // still reading from it.
  if (FyClientCreate) shutdown(static_cast<int>(Fhnd), SHUT_RDWR);
}

bool ParseTcpAddress(const std::string& text, std::string& dotted, std::uint32_t& addr, std::uint16_t& port) {
  // Cleared first, so a failed parse leaves empty and zero results.
  dotted.clear();
  addr = 0;
  port = 0;
  if (text.empty()) return true;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  // Five digits at most keep stoi from overflowing, and the digit test rejects signs, spaces and a
  // second colon, since the split is at the first one.
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return false;
  const int p = std::stoi(digits);
  in_addr a{};
  // inet_pton takes exactly four dotted decimal pieces and never looks a name up.
  if (p < 1 || p > 65535 || inet_pton(AF_INET, host.c_str(), &a) != 1 || a.s_addr == INADDR_NONE) return false;
  dotted = host;
  addr = a.s_addr;
  port = static_cast<std::uint16_t>(p);
  return true;
}

TCliChaTcp::TCliChaTcp(const std::string& address) {
  FChanName = address;
  // On failure no socket is made; -1 marks a bad address, apart from the codes that come from
  // errno.
  if (!ParseTcpAddress(address, FSadr, FAddr, FPort)) {
    FErr = -1;
    return;
  }
  FSockWrk = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FSockWrk < 0) {
    FErr = static_cast<std::int32_t>(SysErr(errno));
    return;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = FAddr;
  sa.sin_port = htons(FPort);
  int rc;
  do rc = connect(FSockWrk, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // The code is taken before close, which may change errno.
    FErr = static_cast<std::int32_t>(SysErr(errno));
    close(FSockWrk);
    FSockWrk = -1;
    return;
  }
  KeepAlive(FSockWrk);
  NoDelay(FSockWrk);
  FErr = 0;
  // Set only here, after everything has succeeded. Later transfer errors do not clear it, so IsWrk
  // tells only how the opening went.
  FWrk = true;
}

TCliChaTcp::~TCliChaTcp() {
  if (FSockWrk >= 0) close(FSockWrk);
}

// The exact-count transfers of the pipe layer serve sockets as well.
bool TCliChaTcp::ReadA(void* x, std::int32_t n) {
  // This test comes before the one for zero, so even an empty read fails on a channel that is not
  // up.
  if (!FWrk || n < 0) return false;
  if (n == 0) return true;
  std::uint32_t got = 0;
  const bool ok = ReadExact(static_cast<FHANDLE>(FSockWrk), x, static_cast<std::uint32_t>(n), got);
  // Connecting, reading and writing share FErr: a later success resets it to 0, and ErrorReadA
  // also reports a failed write.
  FErr = ok ? 0 : LastErr();
  return ok;
}

bool TCliChaTcp::Write(const void* x, std::int32_t n) {
  if (!FWrk || n < 0) return false;
  if (n == 0) return true;
  const bool ok = WriteExact(static_cast<FHANDLE>(FSockWrk), x, static_cast<std::uint32_t>(n));
  FErr = ok ? 0 : LastErr();
  return ok;
}

void TCliChaTcp::Shutdown() {
  if (FSockWrk >= 0) shutdown(FSockWrk, SHUT_RDWR);
}

bool WinSockStart() {
  std::lock_guard<std::mutex> lock(gSockDescMutex);
  // Each start clears the text and only the step from 0 to 1 users sets it, so a second start
  // leaves it empty.
  gSockDesc.clear();
  // Sockets need no start on this system; the first user only gets the description.
  if (gSockUsers.fetch_add(1) == 0) gSockDesc = "Berkeley sockets 2.0 Running";
  return true;
}

bool WinSockStop() {
  // Lowers the count only while it is above 0, so surplus stops cannot make it negative. When
  // another thread changes the count first, the failed exchange reloads users and the test for 0
  // runs again.
  int users = gSockUsers.load();
  do {
    if (users <= 0) return false;  // never started
  } while (!gSockUsers.compare_exchange_weak(users, users - 1));
  return true;
}

std::string WinSockDescription() {
  // The copy is made under the lock because a start in another thread may be changing the string.
  std::lock_guard<std::mutex> lock(gSockDescMutex);
  return gSockDesc;
}
