// The room a session holds: a frame's room goes back after its reply, and a
// coded block of records a session may not write takes no room for its
// announced length. The heap is the allocator's own count (testing/heapbytes.h).
#include <gtest/gtest.h>

#include <string>

#include "server/signinstore_test.h"
#include "server/srverr.h"
#include "server/testclient.h"
#include "testing/heapbytes.h"
#include "testing/servertest.h"

namespace {

constexpr std::int64_t kRoom = 1 << 20;  // what a step may leave or take beside the memory it is about

// GUEST reads the sign-in's table ListLICBas; PETROV writes GOODS.
class SessionRoomTest : public ServerTest {
 protected:
  SessionRoomTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override { SetUpSignInStore(store); }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.hashIterations = 1000;
  }
  static std::int64_t Held() { return static_cast<std::int64_t>(HeapBytes()); }
};

// A guest's frame at the ceiling (8 MiB here; its reply coded to an eighth,
// a bit for every byte of a block that is mostly empty rows) takes its room
// while it is served and gives it back after the reply, whether filled or
// paged forward, where a page forward would otherwise code the next page in
// advance and keep it; a small frame served after it works as before.
TEST_F(SessionRoomTest, AFramesRoomGoesBackAfterItsReply) {
  opt_.maxPayload = 8 << 20;
  StartServer();
  Client g;
  g.SignIn(srv_.Port(), "GUEST", "g");
  const std::int32_t h = g.OpenCursor("select Kyy as ID, Num as NAME from ListLICBas");
  ASSERT_NE(h, 0);
  // A frame request; whether the reply said done. Its coded block is read and dropped.
  const auto frame = [&](std::int32_t op, std::int32_t rows, std::uint8_t step = 0) {
    RawFrame rq = RawFrame(81).I32(86, h).I32(78, op).I32(82, rows).I64(90, 1);
    rq.b[73] = step;
    const RawFrame r = g.Ask(rq);
    std::string coded;
    if (op != frmcInit && (r.I32(78) & 0xFF)) { EXPECT_TRUE(g.m.RecvBytes(static_cast<std::size_t>(r.I32(86)), coded)); }
    return r.I32(98) == 0;
  };
  ASSERT_TRUE(frame(frmcInit, 30));
  ASSERT_TRUE(frame(frmcFill, 30));
  const std::int64_t before = Held();
  const auto rows = static_cast<std::int32_t>((opt_.maxPayload - 16) / (2 * 15));
  ASSERT_TRUE(frame(frmcInit, rows));
  const struct {
    const char* what;
    std::int32_t op;
    std::uint8_t step;
  } asks[] = {{"fill", frmcFill, 0}, {"page forward", frmcMove, frcuPGU}};
  for (const auto& k : asks) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(frame(k.op, rows, k.step));
    EXPECT_EQ(g.Count(h), 1);  // the session has ended the request
    EXPECT_LT(Held() - before, kRoom);
  }
  ASSERT_TRUE(frame(frmcInit, 30));
  EXPECT_TRUE(frame(frmcFill, 30));
}

// A coded block of records (command 79) announcing the ceiling's plain length
// in 16 bytes: a session whose role may not write the table is refused for
// that (335) before the block takes any room; one that may write has the block
// looked at and refused as malformed (13).
TEST_F(SessionRoomTest, ABlockASessionMayNotWriteTakesNoRoom) {
  const struct {
    const char *login, *password, *table;
    std::int32_t code;
  } cases[] = {{"GUEST", "g", "ListLICBas", kErrSyntax}, {"PETROV", "p", "GOODS", errRsvBadData}};
  StartServer();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.login);
    Client c;
    c.SignIn(srv_.Port(), k.login, k.password);
    const std::string text = "v1," + std::to_string(c.db) + "," + k.table + ",0," + kRows;
    const std::int32_t t = c.Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    ASSERT_NE(t, 0);
    const std::string block(16, '\x55');
    const auto plain = static_cast<std::int32_t>(opt_.maxPayload);
    ResetHeapPeak();
    const RawFrame r = c.Ask(RawFrame(79).I32(4, t).I32(74, 15).I32(78, plain).I32(86, 16), block);
    EXPECT_EQ(r.I32(98), k.code);
    EXPECT_EQ(r.I32(78) & 0xFF, 0);
    if (k.code == kErrSyntax) { EXPECT_LT(static_cast<std::int64_t>(HeapPeakBytes()) - Held(), kRoom); }
  }
}

// A guest's save through a cursor (46) and blob update (86), which its role
// refuses (335), are refused before their payload takes room or their turn is
// taken: answered at once while a writer holds the turn, the process's peak
// rising by less than 1 MiB for a payload of 8 MiB; a refused record comes
// back as sent. Before, the guest waited for the turn with the payload kept.
TEST_F(SessionRoomTest, AWriteAGuestMayNotMakeTakesNoRoomAndNoTurn) {
  StartServer();
  Client w, g;
  w.SignIn(srv_.Port(), "PETROV", "p");
  g.SignIn(srv_.Port(), "GUEST", "g");
  const std::int32_t h = g.OpenCursor("select Kyy as ID, Num as NAME from ListLICBas");
  ASSERT_NE(h, 0);
  const std::int64_t t = w.Begin();  // holds the writers' turn
  ASSERT_NE(t, 0);
  constexpr std::int32_t kPayload = 8 << 20;
  const struct {
    const char* what;
    RawFrame rq;
    std::size_t reply;  // bytes after the reply's header
  } asks[] = {
      {"save", RawFrame(46).I32(86, h).I32(78, cutUPD).I32(74, 0).I32(82, kPayload), kPayload},
      {"blob", RawFrame(86).I32(86, h).I32(82, kPayload).I64(90, 1).Text("NAME"), 0},
  };
  const std::string step(64 << 10, 'x');
  for (const auto& k : asks) {
    SCOPED_TRACE(k.what);
    ResetHeapPeak();
    ASSERT_TRUE(g.m.Send(k.rq));
    for (std::int32_t sent = 0; sent < kPayload; sent += static_cast<std::int32_t>(step.size()))
      ASSERT_TRUE(g.m.Write(step));
    RawFrame r;
    ASSERT_TRUE(g.m.Recv(r));
    EXPECT_EQ(r.I32(98), kErrSyntax);
    EXPECT_LT(static_cast<std::int64_t>(HeapPeakBytes()) - Held(), kRoom);
    std::string tail;
    ASSERT_TRUE(g.m.RecvBytes(k.reply, tail));
  }
  // A record refused gives the record back, as every failed save does.
  const std::string rec(15, '\x07');
  EXPECT_EQ(g.Ask(RawFrame(46).I32(86, h).I32(78, cutUPD).I32(74, 0).I32(82, 15), rec).I32(98), kErrSyntax);
  std::string back;
  ASSERT_TRUE(g.m.RecvBytes(rec.size(), back));
  EXPECT_EQ(back, rec);
  EXPECT_EQ(w.End(t, true), 0);
}

}  // namespace
