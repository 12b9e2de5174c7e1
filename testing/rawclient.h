// A raw-protocol client for the tests that speak to turvsqld frame by frame.
//
// It builds and reads frames byte by byte at the header offsets, on purpose
// without the database client's codecs, so that a fault shared by both sides
// cannot hide itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/lebytes.h"
#include "testing/foundation/waits.h"

// One frame header as raw bytes, for tests that speak the wire by hand.
struct RawFrame {
  unsigned char b[110] = {};

  RawFrame() = default;
  explicit RawFrame(std::int32_t cmd) { I32(0, cmd); }
  RawFrame& I32(int off, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return *this;
  }
  RawFrame& I64(int off, std::int64_t v) {
    for (int i = 0; i < 8; ++i) b[off + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i));
    return *this;
  }
  RawFrame& Text(const std::string& s) {
    b[8] = static_cast<unsigned char>(s.size());
    std::memcpy(b + 9, s.data(), s.size());
    return *this;
  }
  std::int32_t I32(int off) const { return GetI32(b + off); }
  std::int64_t I64(int off) const { return GetI64(b + off); }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(b + 9), b[8]); }
  std::string Bytes() const { return std::string(reinterpret_cast<const char*>(b), sizeof b); }
};

// A raw socket to the server, for tests that speak the wire by hand. Each of
// its waits is bounded by kHangMs: a server that never answers fails the test.
class RawSocket {
 public:
  RawSocket() = default;
  ~RawSocket() { Close(); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool ConnectTcp(std::uint16_t port) {
    Close();
    fd_ = Bounded(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  bool ConnectUnix(const std::string& path) {
    Close();
    fd_ = Bounded(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path, path.data(), path.size());
    return connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  bool Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t k = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (k <= 0) return false;
      done += static_cast<std::size_t>(k);
    }
    return true;
  }
  bool Send(const RawFrame& f, const std::string& tail = {}) { return Write(f.Bytes() + tail); }
  // Reads n bytes. A read that fails (the peer's end, or nothing for kHangMs)
  // closes the socket, so that every later wait on it fails at once.
  bool Read(void* buf, std::size_t n) {
    auto p = static_cast<char*>(buf);
    while (n > 0) {
      ssize_t k = recv(fd_, p, n, 0);
      if (k <= 0) {
        Close();
        return false;
      }
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  bool Recv(RawFrame& f) { return Read(f.b, sizeof f.b); }
  bool RecvBytes(std::size_t n, std::string& out) {
    out.assign(n, '\0');
    return n == 0 || Read(out.data(), n);
  }
  // True when the peer closed the socket (a read gives end of file or an
  // error); false when a byte came instead, or nothing for hangBoundMs.
  bool PeerClosed(int hangBoundMs = static_cast<int>(kHangMs)) {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    char c;
    return poll(&p, 1, hangBoundMs) > 0 && recv(fd_, &c, 1, 0) <= 0;
  }
  // Reads until the peer closes the socket; the bytes read, or -1 when nothing
  // came for hangBoundMs.
  long long ReadToEnd(int hangBoundMs) {
    long long got = 0;
    char buf[1 << 16];
    for (pollfd p{fd_, POLLIN, 0};; p.revents = 0) {
      if (poll(&p, 1, hangBoundMs) <= 0) return -1;
      const ssize_t k = recv(fd_, buf, sizeof buf, 0);
      if (k <= 0) return got;
      got += k;
    }
  }
  // Reads until the peer ends the connection, what came in got; true when it
  // ended with a reset (what the peer's end still kept for this one was
  // dropped), false when it closed in order or nothing came for hangBoundMs.
  bool ReadToReset(std::string& got, int hangBoundMs = static_cast<int>(kHangMs)) {
    char buf[1 << 16];
    for (pollfd p{fd_, POLLIN, 0};; p.revents = 0) {
      if (poll(&p, 1, hangBoundMs) <= 0) return false;
      const ssize_t k = recv(fd_, buf, sizeof buf, 0);
      if (k <= 0) return k < 0 && errno == ECONNRESET;
      got.append(buf, static_cast<std::size_t>(k));
    }
  }
  // True when nothing is waiting to be read right now.
  bool Quiet() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }
  void ShutWrite() { shutdown(fd_, SHUT_WR); }
  // Makes the socket's receive buffer small, so that a peer's writes to a
  // reader that reads nothing fill it soon.
  void ShrinkReceive() {
    int bytes = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  // The socket itself, for a test that looks at its options or its peer.
  int Fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};
