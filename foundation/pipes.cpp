// Named pipes over Unix-domain sockets and exact-count transfers; see pipes.h.
#include "foundation/pipes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/ospath.h"
#include "foundation/retryclock.h"
#include "foundation/syserr.h"

namespace {

// Stores the code both in err and as the last error, so the two agree for the caller. code is
// passed by value, so Fail(err, err) is fine: it publishes a code that a callee left in err.
bool Fail(std::uint32_t& err, std::uint32_t code) {
  err = code;
  SetSysLastError(code);
  return false;
}

// Changes only a to z, whatever the locale; bytes of other alphabets stay as they are.
std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Compares with the first label of the host name, ignoring ASCII case: on a host called "db1.lan",
// "DB1" is local but "db1.lan" is not.
bool IsLocalComputer(const std::string& name) {
  if (name == ".") return true;
  char host[256] = {};
  // The last byte of the zeroed buffer is held back, so the name ends in NUL even if it was cut.
  gethostname(host, sizeof host - 1);
  std::string h = host;
  return AsciiUpper(name) == AsciiUpper(h.substr(0, h.find('.')));
}

}  // namespace

const char* PronipName(int transport) {
  switch (transport) {
    case nepNIL: return "Unknown";
    case nepPipeN: return "PIPE";
    case nepTubIP: return "TCPIP";
    case nepTcpIP: return "TCPIPs";
    default: return "?";
  }
}

// Any text but the two TCP names means a pipe, so "Unknown" does not come back as nepNIL.
TPRONIP PronipOfName(const std::string& text) {
  std::string up = AsciiUpper(text);
  if (up == "TCPIP") return nepTubIP;
  if (up == "TCPIPS") return nepTcpIP;
  return nepPipeN;
}

bool PipeSocketPath(const std::string& pipeName, std::string& path, std::uint32_t& err) {
  // A slash or a dot name would lead out of the per-user folder.
  if (pipeName.empty() || pipeName == "." || pipeName == ".." ||
      pipeName.find_first_of("/\\") != std::string::npos)
    return Fail(err, kErrInvalidName);
  std::string dir;
  if (!PrivateDir("pipe", dir, err)) return Fail(err, err);
  path = dir + "/" + cp1251::Cp1251ToUtf8(pipeName);
  // Measured after the conversion to UTF-8, which can lengthen the name; ">=" leaves room for the
  // NUL.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return Fail(err, kErrFileNameTooLong);
  err = 0;
  return true;
}

bool OpenPipeCli(FHANDLE& h, const std::string& pipeName, const std::string& serverName, std::uint32_t& err,
                 std::uint32_t waitMs, bool /*overlapped*/) {
  h = kBadHandle;
  if (!IsLocalComputer(serverName)) return Fail(err, kErrBadNetPath);
  std::string path;
  if ((err = FileFault(FileOp::Open)) != 0 || !PipeSocketPath(pipeName, path, err)) return Fail(err, err);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  auto clock = GetRetryClock();
  // The deadline is checked only after a failed attempt, so a waitMs of 0 still tries once.
  const std::int64_t until = clock->NowMs() + waitMs;
  for (;;) {
    // Non-blocking, so that a full backlog answers EAGAIN at once instead of holding connect past
    // the deadline.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Fail(err, SysErr(errno));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // Back to blocking: ReadExact and WriteExact would take an EAGAIN for a failure.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      h = static_cast<FHANDLE>(fd);
      err = 0;
      SetSysLastError(0);
      return true;
    }
    // Saved first, since close may overwrite errno.
    int e = errno;
    close(fd);
    // Either no socket file exists or one is there with nobody listening; both count as a missing
    // pipe.
    if (e == ENOENT || e == ECONNREFUSED) return Fail(err, kErrFileNotFound);
    if (e != EAGAIN) return Fail(err, SysErr(e));
    // Every instance busy (the server's backlog is full): wait for one to come free.
    if (clock->NowMs() >= until) return Fail(err, kErrPipeBusy);
    clock->SleepMs(1);
  }
}

bool ClosePipe(FHANDLE h) { return FClose(h); }

bool ReadExact(FHANDLE h, void* buf, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < count) {
    if (FileFault(FileOp::Read) != 0) return false;
    long r = SysRead(static_cast<int>(h), p + got, std::min(count - got, kPipePiece));
    // 0 is the end of the stream, reported as a broken pipe; got keeps the bytes that arrived
    // before it.
    if (r <= 0) {
      SetSysLastError(r < 0 ? SysErr(errno) : kErrBrokenPipe);
      return false;
    }
    got += static_cast<std::uint32_t>(r);
  }
  SetSysLastError(0);
  return true;
}

bool WriteExact(FHANDLE h, const void* buf, std::uint32_t count) {
  const auto* p = static_cast<const char*>(buf);
  for (std::uint32_t sent = 0; sent < count;) {
    if (FileFault(FileOp::Write) != 0) return false;
    std::uint32_t piece = std::min(count - sent, kPipePiece);
    long w = SysWrite(static_cast<int>(h), p + sent, piece);
    // Unlike a short read, a short write is not continued, so the descriptor should be a blocking
    // one.
    if (w != static_cast<long>(piece)) {
      SetSysLastError(w < 0 ? SysErr(errno) : kErrBrokenPipe);
      return false;
    }
    sent += piece;
  }
  SetSysLastError(0);
  return true;
}
