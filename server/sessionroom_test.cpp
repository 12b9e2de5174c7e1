// The room a session holds: a frame's room goes back after its reply, frames
// asked at once by many sessions cost the rows they hold, the replies coded
// ahead keep within the server's bound, and a coded block of records a
// session may not write takes no room for its announced length. The heap is
// the allocator's own count (testing/heapbytes.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "dbclient/wire/huffman.h"
#include "foundation/lebytes.h"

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

// A frame request of cursor h: an op (frmcInit, frmcFill, frmcMove) with its rows and step.
RawFrame FrameAsk(std::int32_t h, std::int32_t op, std::int32_t rows, std::uint8_t step = 0) {
  RawFrame rq = RawFrame(81).I32(86, h).I32(78, op).I32(82, rows).I64(90, 1);
  rq.b[73] = step;
  return rq;
}

// Signs c in to s as GUEST and opens the list of ListLICBas there; the
// cursor's handle (0 when it did not open).
std::int32_t OpenGuestList(TTurvServer& s, Client& c) {
  c.SignIn(s.Port(), "GUEST", "g");
  return c.OpenCursor("select Kyy as ID, Num as NAME from ListLICBas");
}

// A frame reply: its header and coded block, read whole.
std::string FrameReply(Client& c) {
  RawFrame r;
  std::string coded;
  EXPECT_TRUE(c.m.Recv(r));
  EXPECT_EQ(r.I32(98), 0);
  EXPECT_TRUE(c.m.RecvBytes(static_cast<std::size_t>(r.I32(86)), coded));
  return std::string(reinterpret_cast<const char*>(r.b), sizeof r.b) + coded;
}

// Guests asking a frame at the ceiling at once (2 MiB here, all but one of
// its rows empty, coded to 256 KiB) hold no more than the server's frameBytes
// (set to two such replies) and a piece each while their replies go out,
// their clients reading nothing until all have asked: the block is coded
// from the rows the cursor keeps, never built, and a reply the frames have no
// room for goes out as it is coded (before, each took its block and its
// reply, all eight at once: 74 MB at a ceiling of 8 MiB). Each reply is the
// frame's block: the one row, then zeros, the kern rows the same again.
TEST_F(SessionRoomTest, GuestsAskingFramesAtTheCeilingAtOnceHoldAPieceEach) {
  opt_.maxPayload = 2 << 20;
  opt_.frameBytes = 512 << 10;
  StartServer();
  constexpr int kGuests = 8;
  constexpr std::int64_t kPiece = 128 << 10;  // a piece of 64 KiB, its copy as a reply and the coder
  const auto rows = static_cast<std::int32_t>((opt_.maxPayload - 16) / (2 * 15));
  Client g[kGuests];
  std::int32_t h[kGuests];
  std::string coded[kGuests], record;
  for (int i = 0; i < kGuests; ++i) {
    h[i] = OpenGuestList(srv_, g[i]);
    ASSERT_NE(h[i], 0);
    ASSERT_EQ(g[i].Ask(FrameAsk(h[i], frmcInit, rows)).I32(98), 0);
    coded[i].reserve(opt_.maxPayload / 4);  // the test's own room, taken before it measures
  }
  g[0].Ask(RawFrame(25).I32(86, h[0]).I32(78, 1).I64(90, 1).I32(74, 15));
  ASSERT_TRUE(g[0].m.RecvBytes(15, record));
  const std::int64_t before = Held();
  ResetHeapPeak();
  for (int i = 0; i < kGuests; ++i) ASSERT_TRUE(g[i].m.Send(FrameAsk(h[i], frmcFill, rows)));
  RawFrame r[kGuests];
  for (int i = 0; i < kGuests; ++i) {
    ASSERT_TRUE(g[i].m.Recv(r[i]));
    ASSERT_EQ(r[i].I32(98), 0);
    ASSERT_TRUE(g[i].m.RecvBytes(static_cast<std::size_t>(r[i].I32(86)), coded[i]));
  }
  EXPECT_LT(HeapPeakBytes() - before, static_cast<std::int64_t>(opt_.frameBytes) + kGuests * kPiece);
  std::string half = record + std::string(static_cast<std::size_t>(rows - 1) * 15, '\0');
  std::string plain(16, '\0');
  auto* head = reinterpret_cast<unsigned char*>(plain.data());
  PutI32(head, 1), PutI32(head + 4, 0), PutI32(head + 8, 15), PutI32(head + 12, 1);
  plain += half + half;
  for (int i = 0; i < kGuests; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(r[i].I32(74), static_cast<std::int32_t>(plain.size()));
    std::string block(plain.size(), '\xEE');
    auto n = static_cast<std::int32_t>(block.size());
    ASSERT_TRUE(HuffDecode(coded[i].data(), static_cast<std::int32_t>(coded[i].size()), block.data(), n, kFrameHead));
    EXPECT_TRUE(block == plain);
  }
}

// A reply held whole, the one sent and the one coded ahead of its asking,
// takes room among the server's frameBytes: at the bytes of one reply both
// are held whole in turn, one byte less and neither is (the reply goes in
// pieces, the page is coded when asked); the page forward gives the same
// bytes either way, and any other request gives the room back.
TEST_F(SessionRoomTest, RepliesHeldWholeKeepWithinTheServersFrameBytes) {
  // After a page forward: the reply's take and the take of the page coded
  // ahead (a server that never asks fails at the hang bound).
  const auto twoTakes = [](TTurvServer& s) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
    while (s.FrameBytes().Asked() < 2) {
      ASSERT_LT(std::chrono::steady_clock::now(), bound);
      std::this_thread::yield();
    }
  };
  // Signs g in to s as a guest, opens the list in it (h) and pages forward
  // once, until the server holds both takes.
  const auto firstPage = [&](TTurvServer& s, Client& g, std::int32_t& h) {
    h = OpenGuestList(s, g);
    ASSERT_EQ(g.Ask(FrameAsk(h, frmcInit, 30)).I32(98), 0);
    ASSERT_TRUE(g.m.Send(FrameAsk(h, frmcMove, 30, frcuPGU)));
    FrameReply(g);
    ASSERT_NO_FATAL_FAILURE(twoTakes(s));
  };
  StartServer();
  std::string second;  // the second page forward's reply
  std::size_t whole = 0;
  {
    Client g;
    std::int32_t h = 0;
    ASSERT_NO_FATAL_FAILURE(firstPage(srv_, g, h));
    whole = srv_.FrameBytes().Used();
    ASSERT_GT(whole, 0u);
    ASSERT_TRUE(g.m.Send(FrameAsk(h, frmcMove, 30, frcuPGU)));
    second = FrameReply(g);
    EXPECT_EQ(whole, second.size());
  }
  srv_.Stop();
  for (const std::size_t cap : {whole, whole - 1}) {
    SCOPED_TRACE(cap);
    TServerOptions o = opt_;
    o.frameBytes = cap;
    TTurvServer srv;
    std::int32_t err = 0;
    ASSERT_TRUE(srv.Start(o, err));
    Client g;
    std::int32_t h = 0;
    ASSERT_NO_FATAL_FAILURE(firstPage(srv, g, h));
    EXPECT_EQ(srv.FrameBytes().Used(), cap == whole ? whole : 0);
    EXPECT_EQ(srv.FrameBytes().Refused(), cap == whole ? 0u : 2u);
    ASSERT_TRUE(g.m.Send(FrameAsk(h, frmcMove, 30, frcuPGU)));
    EXPECT_EQ(FrameReply(g), second);
    EXPECT_EQ(g.Count(h), 1);
    EXPECT_EQ(srv.FrameBytes().Used(), 0u);
    srv.Stop();
  }
}

// A reply is held whole only up to 1 MiB (its header and coded block) and
// goes in pieces past it, however much room the server's frames have: of the
// frames of one row asked at a ceiling of 16 MiB, the one whose reply is the
// largest within 1 MiB takes its room among the frames, the next larger asks
// none. Both replies are the sizes the coder gives their blocks.
TEST_F(SessionRoomTest, RepliesHeldWholeAreAtMostAMebibyte) {
  constexpr std::int64_t kWhole = 1 << 20;
  opt_.maxPayload = 16 << 20;
  StartServer();
  Client g;
  const std::int32_t h = OpenGuestList(srv_, g);
  ASSERT_NE(h, 0);
  std::string record;
  g.Ask(RawFrame(25).I32(86, h).I32(78, 1).I64(90, 1).I32(74, 15));
  ASSERT_TRUE(g.m.RecvBytes(15, record));
  // The reply to a fill of a frame of `rows` rows, as the coder sizes it.
  const auto replySize = [&](std::int32_t rows) {
    static const std::string zeros(64 << 10, '\0');
    unsigned char head[kFrameHead];
    PutI32(head, 1), PutI32(head + 4, 0), PutI32(head + 8, 15), PutI32(head + 12, 1);
    const THuffWalk w(kFrameHead + 2 * rows * 15, kFrameHead, [&](const HuffPut& put) {
      put(head, sizeof head);
      put(record.data(), record.size());
      for (std::size_t left = static_cast<std::size_t>(rows - 1) * 15, n; left > 0; left -= n)
        put(zeros.data(), n = std::min(left, zeros.size()));
    });
    return kRsvHdrSize + std::int64_t{w.BlockSize()};
  };
  std::int32_t lo = 1, hi = static_cast<std::int32_t>((opt_.maxPayload - kFrameHead) / 30);
  ASSERT_LE(replySize(lo), kWhole);
  ASSERT_GT(replySize(hi), kWhole);
  while (hi - lo > 1) {  // the largest frame whose reply is held whole is lo
    const std::int32_t mid = lo + (hi - lo) / 2;
    (replySize(mid) <= kWhole ? lo : hi) = mid;
  }
  for (const std::int32_t rows : {lo, hi}) {
    SCOPED_TRACE(rows);
    ASSERT_EQ(g.Ask(FrameAsk(h, frmcInit, rows)).I32(98), 0);
    const std::size_t asked = srv_.FrameBytes().Asked();
    ASSERT_TRUE(g.m.Send(FrameAsk(h, frmcFill, rows)));
    EXPECT_EQ(static_cast<std::int64_t>(FrameReply(g).size()), replySize(rows));
    EXPECT_EQ(srv_.FrameBytes().Asked() - asked, rows == lo ? 1u : 0u);
  }
}

// A guest's frame at the ceiling (8 MiB here; its reply coded to an eighth,
// a bit for every byte of a block that is mostly empty rows) takes its room
// while it is served and gives it back after the reply, whether filled or
// paged forward, where a page forward would otherwise code the next page in
// advance and keep it; a small frame served after it works as before.
TEST_F(SessionRoomTest, AFramesRoomGoesBackAfterItsReply) {
  opt_.maxPayload = 8 << 20;
  StartServer();
  Client g;
  const std::int32_t h = OpenGuestList(srv_, g);
  ASSERT_NE(h, 0);
  // A frame request; whether the reply said done. Its coded block is read and dropped.
  const auto frame = [&](std::int32_t op, std::int32_t rows, std::uint8_t step = 0) {
    const RawFrame r = g.Ask(FrameAsk(h, op, rows, step));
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
// rising by less than 1 MiB over what it held before the request for a
// payload of 8 MiB; a refused record comes back as sent. The peak is read
// when the reply's header has come: a payload kept would be held then, so it
// is measured against the room held before, not the room held now. Before,
// the guest waited for the turn with the payload kept.
TEST_F(SessionRoomTest, AWriteAGuestMayNotMakeTakesNoRoomAndNoTurn) {
  StartServer();
  Client w, g;
  w.SignIn(srv_.Port(), "PETROV", "p");
  const std::int32_t h = OpenGuestList(srv_, g);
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
    const std::int64_t before = Held();
    ASSERT_TRUE(g.m.Send(k.rq));
    for (std::int32_t sent = 0; sent < kPayload; sent += static_cast<std::int32_t>(step.size()))
      ASSERT_TRUE(g.m.Write(step));
    RawFrame r;
    ASSERT_TRUE(g.m.Recv(r));
    EXPECT_EQ(r.I32(98), kErrSyntax);
    EXPECT_LT(static_cast<std::int64_t>(HeapPeakBytes()) - before, kRoom);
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
