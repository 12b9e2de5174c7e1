/*
 * Runs both kinds of client channel against real sockets in the same process. The TCP tests use a
 * loopback listener on a port the kernel picks; the pipe tests bind a Unix socket inside a
 * temporary runtime folder. The peer's side uses plain socket calls, so the channel's exact-count
 * transfers are checked against independent code. Covered are address parsing, failed opening,
 * whole frames both ways, a peer that closes mid-frame, and shutdown during a read. The last test
 * follows the socket library's user count through starts and stops.
 */
#include "foundation/clicha.h"

#include "foundation/pipes.h"
#include "testing/foundation/waits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<char> Bytes(std::size_t n) {
  std::vector<char> v(n);
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
  // 1, so data shifted by a block does not compare equal.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<char>(i * 7 + i / 251);
  return v;
}

// The peer's side, written with plain sockets.
bool PeerRead(int fd, char* p, std::size_t n) {
  while (n) {
    ssize_t r = recv(fd, p, n, 0);
    // 0 means the other end closed and a negative value is an error; either way the full count can
    // no longer arrive.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}
bool PeerWrite(int fd, const char* p, std::size_t n) {
  while (n) {
    // MSG_NOSIGNAL turns a closed connection into an error return; a SIGPIPE would end the whole
    // test process.
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Shutdown from another thread makes the reader's blocked ReadA return false.
void ExpectShutdownUnblocksAReader(TCliCha& ch) {
  // Starts true, so only a ReadA that returned false can satisfy the check.
  bool result = true;
  std::thread reader([&] {
    char b[10];
    result = ch.ReadA(b, 10);
  });
  // This may run before the reader has entered ReadA. The outcome is the same, since a read on a
  // socket already shut down ends at once.
  ch.Shutdown();
  // The join has to come before result is looked at, as the reader thread writes it.
  reader.join();
  EXPECT_FALSE(result);
}

// A TCP listener on a free loopback port.
struct TcpListener {
  int fd = Bounded(socket(AF_INET, SOCK_STREAM, 0));
  std::uint16_t port = 0;
  TcpListener() {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), len), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    // The port was left 0 for bind, so the kernel chose a free one; this reads it back.
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~TcpListener() { close(fd); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  int Accept() { return Bounded(accept(fd, nullptr, nullptr)); }
};

TEST(TcpChannel, AddressForms) {
  // The defaults let rejected rows give only the text and the verdict.
  struct Row { const char* text; bool ok; const char* dotted = ""; std::uint16_t port = 0; };
  const Row rows[] = {
      {"10.0.0.5:7000", true, "10.0.0.5", 7000},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"127.0.0.1:00080", true, "127.0.0.1", 80},  // five digits at most, leading zeros too
      {"127.0.0.1:65536", false}, {"127.0.0.1:000080", false},
      {"", true, "", 0},
      {"server:7000", false}, {"10.0.0.5", false},        {"10.0.0.5:x", false},
      {"255.255.255.255:1", false}, {"1.2.3.4.5:80", false}, {"10.0.0.5:70000", false},
      {"10.0.0.5:0", false}, {"10.0.0.5:", false},        {"10.0.0.5:-1", false},
      {"10.0.0.5:80:1", false}, {"10.0.0:80", false},     {"10.0.0.256:80", false},
      {" 10.0.0.5:80", false}, {"10.0.0.5:+80", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::string dotted;
    std::uint32_t addr;
    std::uint16_t port;
    ASSERT_EQ(ParseTcpAddress(r.text, dotted, addr, port), r.ok);
    // Accepted forms are only parsed; opening a channel on them would try to reach the address.
    if (r.ok) {
      EXPECT_EQ(dotted, r.dotted);
      EXPECT_EQ(port, r.port);
    } else {
      // A form that does not parse never reaches the network.
      TCliChaTcp ch(r.text);
      EXPECT_FALSE(ch.IsWrk());
      EXPECT_EQ(ch.ErrorConn(), -1);
      EXPECT_EQ(ch.ChanName(), r.text);
    }
  }
  std::string dotted;
  std::uint32_t addr;
  std::uint16_t port;
  ASSERT_TRUE(ParseTcpAddress("10.0.0.5:7000", dotted, addr, port));
  // inet_addr also gives network byte order, so the two values compare directly.
  EXPECT_EQ(addr, inet_addr("10.0.0.5"));
}

TEST(TcpChannel, RefusedConnectionGivesItsCode) {
  std::string address;
  {
    // The listener lives only in this block. Its destructor closes the socket, so the address is
    // well formed but the connection is refused.
    TcpListener l;
    address = l.Address();
  }  // nobody listens there any more
  TCliChaTcp ch(address);
  EXPECT_FALSE(ch.IsWrk());
  // The Windows Sockets number for a refused connection: the channel stores the translated code,
  // not errno itself.
  EXPECT_EQ(ch.ErrorConn(), 10061);
  char b[4];
  EXPECT_FALSE(ch.ReadA(b, 0));  // a channel that is not up reads nothing
  EXPECT_FALSE(ch.Write(b, 4));

  // The empty text parses (address 0, port 0); the connect itself fails.
  TCliChaTcp empty("");
  EXPECT_FALSE(empty.IsWrk());
  EXPECT_GT(empty.ErrorConn(), 0);
}

TEST(TcpChannel, ExactFramesBothWaysAndPeerClosingMidFrame) {
  TcpListener l;
  // Connecting succeeds before Accept is called because the kernel queues the connection for the
  // listener.
  TCliChaTcp ch(l.Address());
  ASSERT_TRUE(ch.IsWrk());
  EXPECT_EQ(ch.ErrorConn(), 0);
  int peer = l.Accept();
  ASSERT_GE(peer, 0);

  const std::vector<char> frame = Bytes(100000);
  std::thread echo([&] {
    std::vector<char> in(frame.size());
    ASSERT_TRUE(PeerRead(peer, in.data(), in.size()));
    ASSERT_TRUE(PeerWrite(peer, in.data(), in.size()));
    ASSERT_TRUE(PeerWrite(peer, in.data(), 1000));  // part of a second frame, then gone
    close(peer);
  });
  ASSERT_TRUE(ch.Write(frame.data(), static_cast<std::int32_t>(frame.size())));
  std::vector<char> back(frame.size());
  // A zero count returns before the buffer is touched, so null is allowed.
  EXPECT_TRUE(ch.ReadA(nullptr, 0));
  ASSERT_TRUE(ch.ReadA(back.data(), static_cast<std::int32_t>(back.size())));
  EXPECT_EQ(back, frame);
  // Only 1000 of the 5000 bytes come before the peer closes, so the read fails although data
  // arrived.
  EXPECT_FALSE(ch.ReadA(back.data(), 5000));
  EXPECT_EQ(ch.ErrorReadA(), 109);
  EXPECT_TRUE(ch.IsWrk());
  echo.join();
}

TEST(TcpChannel, LargeWriteToSlowReaderCompletesAndWriteToClosedPeerFails) {
  TcpListener l;
  TCliChaTcp ch(l.Address());
  ASSERT_TRUE(ch.IsWrk());
  int peer = l.Accept();

  // 8 MiB, drained at most 1500 bytes at a time, so Write has to keep going while the reader
  // catches up.
  const std::vector<char> big = Bytes(8 << 20);
  std::vector<char> got;
  std::thread reader([&] {
    char buf[1500];
    // Stops at the full size as well as at the end of the stream: the channel stays open, so one
    // more recv would block.
    for (ssize_t r; got.size() < big.size() && (r = recv(peer, buf, sizeof buf, 0)) > 0;)
      got.insert(got.end(), buf, buf + r);
    close(peer);
  });
  ASSERT_TRUE(ch.Write(big.data(), static_cast<std::int32_t>(big.size())));
  reader.join();
  EXPECT_TRUE(got == big);

  // The peer is gone: a write fails (after at most a few that the kernel still
  // takes) and the process lives on without SIGPIPE.
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) failed = !ch.Write(big.data(), 65536);
  EXPECT_TRUE(failed);
  // The TCP channel has one error field, so the failed write shows through ErrorReadA.
  EXPECT_NE(ch.ErrorReadA(), 0);
}

TEST(TcpChannel, ShutdownUnblocksAReader) {
  TcpListener l;
  TCliChaTcp ch(l.Address());
  ASSERT_TRUE(ch.IsWrk());
  int peer = l.Accept();
  ExpectShutdownUnblocksAReader(ch);
  close(peer);
}

// A private runtime folder for one test; the pipe folder is made inside it.
class PipeChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time in separate folders.
    dir_ = std::filesystem::temp_directory_path() / ("clicha_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Owner-only rights, as the XDG rules ask of a runtime folder.
    chmod(dir_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Descriptors from Listen and Accept are closed here, so a test must not close them itself:
    // the number could by then belong to something else.
    for (int fd : fds_) close(fd);
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  int Listen(const std::string& name) {
    std::string path;
    std::uint32_t err;
    // Binding at the path the pipe layer computes is what lets a TCliChaNip find this listener by
    // name.
    EXPECT_TRUE(PipeSocketPath(name, path, err));
    int fd = Bounded(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // Copies no terminator; the zeroed sockaddr_un supplies it, provided the path is shorter than
    // sun_path.
    std::memcpy(sa.sun_path, path.data(), path.size());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    fds_.push_back(fd);
    return fd;
  }
  int Accept(int l) {
    int fd = Bounded(accept(l, nullptr, nullptr));
    fds_.push_back(fd);
    return fd;
  }
  std::filesystem::path dir_;
  std::vector<int> fds_;
};

TEST_F(PipeChannel, ExactTransfersAndOtherEndClosing) {
  int l = Listen("ZuvSrv");
  TCliChaNip ch("ZuvSrv", ".", 1000);
  ASSERT_TRUE(ch.IsWrk());
  EXPECT_EQ(ch.ErrorConn(), 0);
  EXPECT_EQ(ch.ChanName(), "\\\\.\\pipe\\ZuvSrv");
  int peer = Accept(l);

  const std::vector<char> frame = Bytes(100000);
  // One thread plays both sides, so the socket buffers must hold the whole frame; a much larger
  // one would block here before ReadA runs.
  ASSERT_TRUE(PeerWrite(peer, frame.data(), frame.size()));
  std::vector<char> got(frame.size());
  ASSERT_TRUE(ch.ReadA(got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, frame);
  EXPECT_EQ(ch.ReadALast(), 100000);
  EXPECT_EQ(ch.ErrorReadA(), 0);

  ASSERT_TRUE(ch.Write(frame.data(), static_cast<std::int32_t>(frame.size())));
  ASSERT_TRUE(PeerRead(peer, got.data(), got.size()));
  EXPECT_EQ(got, frame);

  ASSERT_TRUE(PeerWrite(peer, frame.data(), 300));
  // Ends the stream without closing the descriptor, which TearDown still owns.
  shutdown(peer, SHUT_RDWR);
  EXPECT_FALSE(ch.ReadA(got.data(), 1000));
  // The 300 bytes that did arrive are counted even though the read failed.
  EXPECT_EQ(ch.ReadALast(), 300);
  EXPECT_EQ(ch.ErrorReadA(), 109);
  EXPECT_TRUE(ch.IsWrk());
  EXPECT_FALSE(ch.Write(frame.data(), 10));
  EXPECT_NE(ch.ErrorWrite(), 0u);
}

TEST_F(PipeChannel, OpenFailuresKeepTheirCode) {
  // The same unserved pipe name gives 2 on the local computer "." and 53 for another computer's
  // name.
  const std::pair<const char*, std::int32_t> rows[] = {{".", 2}, {"otherhost", 53}};
  for (auto [computer, err] : rows) {
    TCliChaNip ch("Nobody", computer, 100);
    EXPECT_FALSE(ch.IsWrk());
    EXPECT_EQ(ch.ErrorConn(), err) << computer;
    char b[1];
    // The count must not be 0 here, since an empty pipe transfer returns true even when the
    // channel is closed.
    EXPECT_FALSE(ch.ReadA(b, 1));
    EXPECT_FALSE(ch.Write(b, 1));
  }
}

TEST_F(PipeChannel, ShutdownUnblocksAReader) {
  int l = Listen("ZuvSrv");
  TCliChaNip ch("ZuvSrv", ".", 1000);
  ASSERT_TRUE(ch.IsWrk());
  Accept(l);
  ExpectShutdownUnblocksAReader(ch);
}

TEST(SocketLibrary, CountsItsUsers) {
  ASSERT_TRUE(WinSockStart());
  EXPECT_NE(WinSockDescription(), "");
  ASSERT_TRUE(WinSockStart());
  EXPECT_EQ(WinSockDescription(), "");  // already started
  EXPECT_TRUE(WinSockStop());
  EXPECT_TRUE(WinSockStop());
  // Two starts and two stops have brought the count to 0, so a third stop is refused and the count
  // stays there.
  EXPECT_FALSE(WinSockStop());  // nothing left to stop
  ASSERT_TRUE(WinSockStart());  // started afresh: the description comes again
  EXPECT_NE(WinSockDescription(), "");
  // Leaves the process-wide count at 0, so the test can be repeated in one process.
  EXPECT_TRUE(WinSockStop());
}

}  // namespace
