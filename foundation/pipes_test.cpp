/*
 * Exercises the transport names, the exact-count transfers and the client side of named pipes.
 * Transfers run over a connected socket pair, where a fault hook that injects nothing serves to
 * count the pieces. The client tests play the server themselves, with a listener bound in a
 * temporary folder. Waiting for a busy pipe runs on a fake clock, so the timeout takes no real
 * time.
 */
#include "foundation/pipes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/retryclock.h"
#include "foundation/syserr.h"
#include "testing/foundation/waits.h"

namespace {

TEST(Pronip, NamesBothWays) {
  EXPECT_STREQ(PronipName(nepNIL), "Unknown");
  EXPECT_STREQ(PronipName(nepPipeN), "PIPE");
  EXPECT_STREQ(PronipName(nepTubIP), "TCPIP");
  EXPECT_STREQ(PronipName(nepTcpIP), "TCPIPs");
  EXPECT_STREQ(PronipName(9), "?");
  struct {
    const char* text;
    TPRONIP t;
  } cases[] = {{"PIPE", nepPipeN}, {"tcpip", nepTubIP}, {"tcpips", nepTcpIP}, {"TcpIpS", nepTcpIP},
               {"", nepPipeN},     {"Unknown", nepPipeN}};
  // Case does not matter on the way back, and texts that name no transport, the empty one
  // included, give the pipe.
  for (const auto& c : cases) EXPECT_EQ(PronipOfName(c.text), c.t) << c.text;
}

class ExactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    Bounded(sv_[0]);
    Bounded(sv_[1]);
  }
  void TearDown() override {
    // The hook may hold references to locals of a test that has ended, so it must go before
    // anything else transfers data.
    SetFileFault(nullptr);
    for (int fd : sv_)
      if (fd >= 0) close(fd);
  }
  // The -1 keeps TearDown from closing the same number twice, when it might already belong to
  // another descriptor.
  void CloseSide(int i) {
    close(sv_[i]);
    sv_[i] = -1;
  }
  int sv_[2] = {-1, -1};
};

TEST_F(ExactTest, TransfersInPiecesOfAtMost49152) {
  std::vector<char> out(100000), in(100000);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 7);
  int writes = 0, reads = 0;
  // Returning 0 lets the transfer go on. The writer thread touches only writes and this thread
  // only reads while both run, so plain ints are enough.
  SetFileFault([&](FileOp op) -> std::uint32_t {
    (op == FileOp::Write ? writes : reads)++;
    return 0;
  });
  // Needs a thread of its own: the socket buffer may not hold 100000 bytes, and the writer then
  // blocks until the other side reads.
  std::thread writer([&] { EXPECT_TRUE(WriteExact(static_cast<FHANDLE>(sv_[0]), out.data(), 100000)); });
  std::uint32_t got = 0;
  EXPECT_TRUE(ReadExact(static_cast<FHANDLE>(sv_[1]), in.data(), 100000, got));
  writer.join();
  EXPECT_EQ(got, 100000u);
  EXPECT_EQ(in, out);
  EXPECT_EQ(writes, 3);  // 49152, 49152, 1696
  // No exact number here, since a stream may return fewer bytes than were asked for and so need
  // more rounds.
  EXPECT_GE(reads, 3);
  EXPECT_TRUE(ReadExact(static_cast<FHANDLE>(sv_[1]), in.data(), 0, got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(WriteExact(static_cast<FHANDLE>(sv_[0]), out.data(), 0));
}

TEST_F(ExactTest, PeerClosingMidwayIsAClearFailure) {
  std::vector<char> buf(100000);
  ASSERT_TRUE(WriteExact(static_cast<FHANDLE>(sv_[0]), buf.data(), 5000));
  CloseSide(0);
  std::uint32_t got = 0;
  EXPECT_FALSE(ReadExact(static_cast<FHANDLE>(sv_[1]), buf.data(), 100000, got));
  // A failed read still reports the 5000 bytes that came before the end of the stream.
  EXPECT_EQ(got, 5000u);
  EXPECT_EQ(SysLastError(), 109u);
  // Writing to a socket and to a pipe whose reader is gone fails without SIGPIPE.
  EXPECT_FALSE(WriteExact(static_cast<FHANDLE>(sv_[1]), buf.data(), 100000));
  // A pipe is a case of its own, as MSG_NOSIGNAL works only on sockets.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  EXPECT_FALSE(WriteExact(static_cast<FHANDLE>(p[1]), buf.data(), 100));
  EXPECT_EQ(SysLastError(), 109u);
  close(p[1]);
}

class PipeCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test runs going on at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("pipes-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (listener_ >= 0) close(listener_);
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  // Plays the server on the path a client would work out for the same name. Call it once per test,
  // because TearDown closes only the latest listener.
  void Listen(const std::string& name, int backlog) {
    std::string path;
    std::uint32_t err;
    ASSERT_TRUE(PipeSocketPath(name, path, err));
    listener_ = Bounded(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // Fits, as PipeSocketPath refuses a path that leaves no room for the NUL.
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener_, backlog), 0);
  }
  std::filesystem::path dir_;
  int listener_ = -1;
};

TEST_F(PipeCliTest, ConnectsToALocalPipe) {
  Listen("TURV", 4);
  FHANDLE h;
  std::uint32_t err = 99;
  ASSERT_TRUE(OpenPipeCli(h, "TURV", ".", err, 100, false));
  EXPECT_EQ(err, 0u);
  // The client could connect before this call because the connection waits in the backlog, so one
  // thread can play both sides.
  int server = Bounded(accept(listener_, nullptr, nullptr));
  ASSERT_TRUE(WriteExact(h, "ping", 4));
  char buf[4];
  std::uint32_t got;
  ASSERT_TRUE(ReadExact(static_cast<FHANDLE>(server), buf, 4, got));
  EXPECT_EQ(std::string(buf, 4), "ping");
  ClosePipe(h);
  close(server);
}

TEST_F(PipeCliTest, ErrorsForMissingRemoteBadAndBusyPipes) {
  FHANDLE h;
  std::uint32_t err = 0;
  EXPECT_FALSE(OpenPipeCli(h, "NONE", ".", err, 5, false));
  EXPECT_EQ(err, 2u);
  // Nothing listens at "TURV" in this test, yet the answer is 53 and not 2: the computer is
  // checked before the pipe is looked up.
  EXPECT_FALSE(OpenPipeCli(h, "TURV", "OTHERHOST", err, 5, false));
  EXPECT_EQ(err, 53u);
  EXPECT_FALSE(OpenPipeCli(h, "..", ".", err, 5, false));
  EXPECT_EQ(err, 123u);
  EXPECT_FALSE(OpenPipeCli(h, "a/b", ".", err, 5, false));
  EXPECT_EQ(err, 123u);
  // Fill the backlog of a server that accepts nothing.
  Listen("BUSY", 0);
  std::string path;
  ASSERT_TRUE(PipeSocketPath("BUSY", path, err));
  std::vector<int> pending;
  for (int i = 0; i < 64; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // Kept before the connect is tried, so the refused socket is closed at the end too. The others
    // must stay open, or their places in the backlog could come free.
    pending.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
  }
  // A whole second of waiting for a free instance, on a clock that only pretends to sleep.
  struct FakeClock : RetryClock {
    // Time moves only through SleepMs. With the deadline at 0 + 1000 and sleeps of 1 ms, the
    // client gives up after exactly 1000 ms of pretended sleep.
    std::int64_t now = 0, slept = 0;
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::uint32_t ms) override { now += ms, slept += ms; }
  };
  auto clock = std::make_shared<FakeClock>();
  SetRetryClock(clock);
  EXPECT_FALSE(OpenPipeCli(h, "BUSY", ".", err, 1000, false));
  SetRetryClock(nullptr);
  EXPECT_EQ(err, 231u);
  EXPECT_EQ(clock->slept, 1000);
  for (int fd : pending) close(fd);
}

}  // namespace
