// A client's numbers at their extremes: every numeric field of every command,
// sent by a hostile client while a good one works beside it. Each request is
// answered (or, for a length that decides what bytes follow, ends that
// session alone), and both the hostile session and the good one serve on.
#include <gtest/gtest.h>

#include <functional>

#include "dbclient/wire/huffman.h"
#include "foundation/lebytes.h"
#include "testing/framestate.h"
#include "server/catalog.h"
#include "testing/servertest.h"

namespace {

constexpr std::int64_t kWide[] = {INT64_MIN, INT32_MIN, -1, 0, INT32_MAX, INT64_MAX};
constexpr std::int32_t kNarrow[] = {INT32_MIN, -1, 0, INT32_MAX};

// STOCK rows as a 264-byte record: ID longint key at 1, NAME string at 5 (256 bytes), DD date at 261.
const std::string kWideRows = "{SUPPLY,STOCK,3,264,1,[{ID,76,1,4,7,1,1}{NAME,67,5,256,9,0,2}{DD,68,261,4,26,0,3}]}";

// One session of the raw client with a database, a cursor on STOCK's 264-byte
// rows with a frame of two rows, and a table.
struct Client {
  RawSocket m, r;
  std::int32_t db = 0, cur = 0, tab = 0;
};

class HostileTest : public ServerTest {
 protected:
  HostileTest() { shareData_ = true; }
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "STOCK", "ID LONGINT PRIMARY KEY, NAME STRING(10), DD DATE", err)) << err;
    for (int i = 1; i <= 4; ++i)
      ASSERT_TRUE(store.Run("insert into STOCK values (?, ?, '2024-01-0' || ?)",
                            {TSqlValue::MakeInt(i), TSqlValue::MakeText("item" + std::to_string(i)),
                             TSqlValue::MakeInt(i)},
                            err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    opt_.maxPayload = 1 << 20;
    StartServer();
  }

  RawFrame Ask(Client& c, const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(c.m.Send(f, tail));
    EXPECT_TRUE(c.m.Recv(r));
    return r;
  }
  std::string OpenText(const Client& c, const std::string& sel, const std::string& structure) {
    return "v1," + std::to_string(c.db) + ",?,\"" + sel + "\",0," + structure;
  }
  void Begin(Client& c) {
    Open(c.m, c.r);
    c.db = Connect(c.m, "SUPPLY", "IVANOV", "secret").I32(4);
    ASSERT_NE(c.db, 0);
    std::string text = OpenText(c, "select * from STOCK", kWideRows);
    c.cur = Ask(c, RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    ASSERT_NE(c.cur, 0);
    text = "v1," + std::to_string(c.db) + ",STOCK,0," + kWideRows;
    c.tab = Ask(c, RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
    ASSERT_NE(c.tab, 0);
    ASSERT_EQ(Ask(c, RawFrame(81).I32(86, c.cur).I32(78, frmcInit).I32(82, 2)).I32(98), 0);
  }
  // A frame request and its decoded block (empty without one).
  RawFrame Frame(Client& c, const RawFrame& f, std::string& block, const std::string& tail = {}) {
    RawFrame r = Ask(c, f, tail);
    block.clear();
    if (!(r.I32(78) & 0xFF)) return r;
    std::string coded;
    EXPECT_TRUE(c.m.RecvBytes(static_cast<std::size_t>(r.I32(86)), coded));
    block.resize(static_cast<std::size_t>(r.I32(74)));
    std::int32_t n = r.I32(74);
    EXPECT_TRUE(HuffDecode(coded.data(), static_cast<std::int32_t>(coded.size()), block.data(), n));
    return r;
  }
  RawFrame Restore(Client& c, const std::string& state, std::string& block) {
    RawFrame f = RawFrame(81).I32(86, c.cur).I32(78, frmcFrRs);
    f.I32(94, static_cast<std::int32_t>(state.size()));
    return Frame(c, f, block, state);
  }
  bool Fetch(Client& c, std::int32_t mode, std::int64_t n, std::string& rec, std::int32_t& err) {
    RawFrame r = Ask(c, RawFrame(25).I32(86, c.cur).I32(78, mode).I64(90, n).I32(74, 264));
    EXPECT_TRUE(c.m.RecvBytes(264, rec));
    err = r.I32(98);
    return r.I32(4) & 0xFF;
  }
  // The session answers: the cursor's structure comes back whole.
  void ServesOn(Client& c, const std::string& what) {
    RawFrame r = Ask(c, RawFrame(77).I32(74, c.cur));
    std::string text;
    ASSERT_TRUE(c.m.RecvBytes(static_cast<std::size_t>(r.I32(74)), text)) << what;
    EXPECT_EQ(text, "v1," + kWideRows) << what;
  }
};

// A state saved for rows of one byte, restored on a cursor of 264-byte rows.
TEST_F(HostileTest, AFrameStateForOtherRowsIsRefused) {
  Client c;
  Begin(c);
  std::string block;
  EXPECT_EQ(Restore(c, FrameState(1, 2, 0, 1, 0), block).I32(98), 284);
  EXPECT_TRUE(block.empty());
  // The rows' own state is taken, and the frame reads the rows.
  RawFrame r = Restore(c, FrameState(1, 2, 0, 264, 0), block);
  EXPECT_EQ(r.I32(98), 0);
  ASSERT_EQ(block.size(), 16u + 2 * 2 * 264);
  EXPECT_EQ(GetI32(reinterpret_cast<const unsigned char*>(block.data()) + 16), 1);  // row 1's ID
  ServesOn(c, "after the states");
}

// A frame at the last row a cursor can count moves no further down, and one
// that would end past it, or begins before the first row, is refused.
TEST_F(HostileTest, AFrameAtTheLastRowStaysWithinTheRows) {
  Client c;
  Begin(c);
  std::string block;
  const auto head = [&](int word) { return GetI32(reinterpret_cast<const unsigned char*>(block.data()) + 4 * word); };
  for (std::int32_t ron : {0, -1, INT32_MAX}) EXPECT_EQ(Restore(c, FrameState(ron, 2, 0, 264, 0), block).I32(98), 284) << ron;
  ASSERT_EQ(Restore(c, FrameState(INT32_MAX, 1, 0, 264, 0), block).I32(98), 0);  // a frame of one row may stand there
  for (FRACUC step : {frcuARU, frcuNIL}) {
    RawFrame move = RawFrame(81).I32(86, c.cur).I32(78, frmcMove);
    move.b[73] = step;
    ASSERT_EQ(Frame(c, move, block).I32(98), 0) << int(step);
    EXPECT_EQ(head(3), INT32_MAX) << int(step);  // no row after it: it stays
    EXPECT_EQ(head(0), 0);
  }
  // A page forward from past the rows lands on the last page, as from anywhere past it.
  RawFrame move = RawFrame(81).I32(86, c.cur).I32(78, frmcMove);
  move.b[73] = frcuPGU;
  ASSERT_EQ(Frame(c, move, block).I32(98), 0);
  EXPECT_EQ(head(3), 4);  // the last row of the four
  EXPECT_EQ(head(0), 1);
  // A fill of a two-row frame at the last row would end past it.
  ASSERT_EQ(Ask(c, RawFrame(81).I32(86, c.cur).I32(78, frmcInit).I32(82, 2)).I32(98), 0);
  EXPECT_EQ(Frame(c, RawFrame(81).I32(86, c.cur).I32(78, frmcFill).I64(90, INT32_MAX), block).I32(98), 284);
  EXPECT_EQ(Frame(c, RawFrame(81).I32(86, c.cur).I32(78, frmcFill).I64(90, INT32_MAX - 1), block).I32(98), 0);
  ServesOn(c, "after the moves");
}

// A relative fetch by a jump that no row can end is a move off the rows: it
// fails, sends zeros and keeps the position.
TEST_F(HostileTest, ARelativeFetchOfAnyJumpKeepsThePosition) {
  Client c;
  Begin(c);
  std::string rec;
  std::int32_t err = 0;
  ASSERT_TRUE(Fetch(c, fetFirst, 0, rec, err));
  ASSERT_TRUE(Fetch(c, fetRel, 1, rec, err));  // row 2
  for (std::int64_t n : {INT64_MAX, INT64_MIN, std::int64_t{INT32_MAX}, std::int64_t{INT32_MIN}, std::int64_t{-2}}) {
    EXPECT_FALSE(Fetch(c, fetRel, n, rec, err)) << n;
    EXPECT_EQ(err, 0) << n;
    EXPECT_EQ(rec, std::string(264, '\0')) << n;
  }
  ASSERT_TRUE(Fetch(c, fetRel, 0, rec, err));
  EXPECT_EQ(GetI32(reinterpret_cast<const unsigned char*>(rec.data())), 2);
}

// One request to vary: a valid request, the parts of its payload with the
// slots that give their lengths, and the slots that carry numbers.
struct Shape {
  const char* what;
  std::function<RawFrame(const Client&)> base;
  std::function<std::vector<std::pair<int, std::string>>(const Client&)> payload;  // (length slot, bytes)
  std::vector<int> slots;  // 73 is one byte, 90 eight, the others four
};

TEST_F(HostileTest, EveryNumericFieldAtItsExtremesIsAnsweredAndTheServerServesOn) {
  using Parts = std::vector<std::pair<int, std::string>>;
  const auto none = [](const Client&) { return Parts{}; };
  const auto len = [](int slot, const std::string& bytes) { return Parts{{slot, bytes}}; };
  const std::string rec(264, '\0');
  const std::vector<Shape> shapes = {
      {"close table", [](const Client& c) { return RawFrame(4).I32(4, c.tab); }, none, {4}},
      {"count table", [](const Client& c) { return RawFrame(5).I32(4, c.tab); }, none, {4}},
      {"read table", [](const Client& c) { return RawFrame(6).I32(4, c.tab).I32(74, 264).I32(78, 1); }, none,
       {4, 78}},
      {"append", [](const Client& c) { return RawFrame(8).I32(4, c.tab); },
       [&](const Client&) { return len(74, rec); }, {4}},
      {"connect", [](const Client&) { return RawFrame(9); }, [&](const Client&) { return len(74, "v1,0,0,"); }, {}},
      {"disconnect database", [](const Client&) { return RawFrame(12).I32(4, 7); }, none, {4}},
      {"open table", [](const Client&) { return RawFrame(17); },
       [&](const Client& c) { return len(74, "v1," + std::to_string(c.db) + ",STOCK,0," + kWideRows); }, {}},
      {"open cursor", [](const Client&) { return RawFrame(19); },
       [&](const Client& c) { return len(74, OpenText(c, "select ID from STOCK", kWideRows)); }, {}},
      {"close cursor", [](const Client&) { return RawFrame(22).I32(74, 7); }, none, {74}},
      {"fetch", [](const Client& c) { return RawFrame(25).I32(86, c.cur).I32(78, fetRel).I64(90, 1).I32(74, 264); },
       none, {86, 78, 90, 74}},
      {"count cursor", [](const Client& c) { return RawFrame(26).I32(86, c.cur); }, none, {86}},
      {"begin", [](const Client& c) { return RawFrame(35).I32(4, c.db); }, none, {4, 74, 78}},
      {"commit", [](const Client& c) { return RawFrame(36).I32(4, c.db); }, none, {4, 74, 78, 90}},
      {"rollback", [](const Client& c) { return RawFrame(37).I32(4, c.db); }, none, {4, 74, 78, 90}},
      {"execute", [](const Client& c) { return RawFrame(42).I32(4, c.db); },
       [](const Client&) { return Parts{{82, "update STOCK set NAME = NAME where ID = 0"}}; }, {4, 74, 78, 90}},
      {"set transaction", [](const Client& c) { return RawFrame(43).I32(4, c.db); }, none, {4, 74, 78, 82, 86, 90}},
      {"save", [](const Client& c) { return RawFrame(46).I32(86, c.cur).I32(78, cutUPD).I64(90, 1); },
       [&](const Client&) { return Parts{{74, std::string()}, {82, rec}}; }, {86, 78, 90}},
      {"position by key", [](const Client& c) { return RawFrame(47).I32(86, c.cur).I64(90, 2); }, none, {86, 90}},
      {"search", [](const Client& c) { return RawFrame(49).I32(86, c.cur).Text("IT"); }, none, {86, 74}},
      {"parameters", [](const Client& c) { return RawFrame(58).I32(86, c.cur); },
       [](const Client&) { return Parts{{74, ""}}; }, {86}},
      {"last key", [](const Client& c) { return RawFrame(65).I32(4, c.db); }, none, {4, 74, 78, 90}},
      {"rentgen", [](const Client& c) { return RawFrame(73).I32(4, c.cur); }, none, {4}},
      {"structure", [](const Client& c) { return RawFrame(77).I32(74, c.cur); }, none, {74}},
      {"append block", [](const Client& c) { return RawFrame(79).I32(4, c.tab).I32(74, 264).I32(78, 264); },
       [](const Client&) { return Parts{{86, "HUFF"}}; }, {4, 74, 78}},
      {"read blob", [](const Client& c) { return RawFrame(85).I32(86, c.cur).Text("NAME").I64(90, 1); }, none,
       {86, 90}},
      {"update blob", [](const Client& c) { return RawFrame(86).I32(86, c.cur).Text("NAME").I64(90, 1); },
       [](const Client&) { return Parts{{82, "x"}}; }, {86, 90}},
      {"frame init", [](const Client& c) { return RawFrame(81).I32(86, c.cur).I32(78, frmcInit).I32(82, 2); }, none,
       {86, 78, 82, 74, 4}},
      {"frame fill", [](const Client& c) { return RawFrame(81).I32(86, c.cur).I32(78, frmcFill).I64(90, 1); }, none,
       {86, 90, 82, 74, 4}},
      {"frame move", [](const Client& c) { return RawFrame(81).I32(86, c.cur).I32(78, frmcMove); }, none,
       {73, 86, 90, 82, 74}},
      {"frame save", [](const Client& c) { return RawFrame(81).I32(86, c.cur).I32(78, frmcFram); }, none, {86, 90}},
      {"frame restore", [](const Client& c) { return RawFrame(81).I32(86, c.cur).I32(78, frmcFrRs); },
       [](const Client&) { return Parts{{94, FrameState(1, 2, 0, 264, 0)}}; }, {86, 82, 74, 4}},
  };
  // The states a restore may meet: each number at its extremes.
  std::vector<std::string> states;
  for (std::int64_t v : kWide) {
    const auto n = static_cast<std::int32_t>(v);
    for (const std::string& s : {FrameState(n, 2, 0, 264, 0), FrameState(1, n, 0, 264, 0), FrameState(1, 2, n, 264, 0),
                                 FrameState(1, 2, 0, n, 0), FrameState(1, 2, 0, 264, v)})
      states.push_back(s);
  }

  Client good, bad;
  Begin(good);
  Begin(bad);
  std::size_t ended = 0, answered = 0;
  // Sends one request; false when its session ends (as only a length out of bounds may end it).
  const auto Try = [&](const std::string& what, RawFrame f, Parts parts, bool mayEnd) {
    std::string tail;
    for (const auto& [slot, bytes] : parts) tail += bytes;
    ASSERT_TRUE(bad.m.Send(f, tail)) << what;
    const std::int32_t cmd = f.I32(0);
    const auto fits = [&](std::int64_t n) { return n >= 0 && n <= static_cast<std::int64_t>(opt_.maxPayload); };
    RawFrame h;
    std::string more;
    bool got;
    if (cmd == rcmReadTab) {
      got = fits(f.I32(74)) ? bad.m.RecvBytes(static_cast<std::size_t>(f.I32(74)) + 4, more) : !bad.m.PeerClosed();
    } else if ((got = bad.m.Recv(h))) {
      std::int32_t n = 0;
      if (cmd == rcmFetchCursor) n = f.I32(74);
      if (cmd == rcmSaveCursor) n = f.I32(82);
      if (cmd == rcmFisaCursor || cmd == rcmReadKyBlob) n = h.I32(74);
      if (cmd == rcmFrameCursor && (h.I32(78) & 0xFF)) n = h.I32(86);
      EXPECT_TRUE(fits(n)) << what;
      got = fits(n) && bad.m.RecvBytes(static_cast<std::size_t>(n), more);
    }
    if (!got) {
      EXPECT_TRUE(mayEnd) << what << ": the session ended";
      ++ended;
      bad.m.Close();
      bad.r.Close();
      Begin(bad);
    } else {
      ++answered;
      ServesOn(bad, what);
    }
    ServesOn(good, "beside " + what);  // the good client beside it is served as ever
  };
  for (const Shape& s : shapes) {
    const Parts parts = s.payload(bad);
    const auto withLengths = [&](RawFrame f, const Parts& p) {
      for (const auto& [slot, bytes] : p) f.I32(slot, static_cast<std::int32_t>(bytes.size()));
      return f;
    };
    for (int slot : s.slots) {
      if (slot == 73) {
        for (int v : {0, 1, 7, 255}) {
          RawFrame f = withLengths(s.base(bad), parts);
          f.b[73] = static_cast<unsigned char>(v);
          Try(std::string(s.what) + " +73 " + std::to_string(v), f, parts, false);
        }
        continue;
      }
      for (std::int64_t v : kWide) {
        if (slot != 90 && v != static_cast<std::int32_t>(v)) continue;
        RawFrame f = withLengths(s.base(bad), parts);
        if (slot == 90) f.I64(90, v);
        else f.I32(slot, static_cast<std::int32_t>(v));
        Try(std::string(s.what) + " +" + std::to_string(slot) + " " + std::to_string(v), f, parts,
            // Fetch's and a table read's sizes say how many bytes the reply carries.
            (s.base(bad).I32(0) == rcmFetchCursor || s.base(bad).I32(0) == rcmReadTab) && slot == 74 &&
                (v < 0 || v > static_cast<std::int64_t>(opt_.maxPayload)));
      }
    }
    // Each length at its extremes: one the session can read is read (empty), any other ends it.
    for (std::size_t k = 0; k < parts.size(); ++k) {
      for (std::int32_t v : kNarrow) {
        Parts p = parts;
        p[k].second.clear();
        RawFrame f = withLengths(s.base(bad), p);
        f.I32(p[k].first, v);
        Try(std::string(s.what) + " length +" + std::to_string(p[k].first) + " " + std::to_string(v), f,
            v == 0 ? p : Parts{}, v != 0);
      }
    }
  }
  for (const std::string& state : states) {
    RawFrame f = RawFrame(81).I32(86, bad.cur).I32(78, frmcFrRs).I32(94, 24);
    Try("restore " + std::to_string(GetI32(reinterpret_cast<const unsigned char*>(state.data()))), f, {{94, state}},
        false);
  }
  // The numbers inside an open's text: database handles, window numbers, record sizes.
  for (std::int64_t v : kWide) {
    const std::string n = std::to_string(v);
    const std::string texts[] = {
        "v1," + n + ",STOCK,0," + kWideRows,
        "v1," + std::to_string(bad.db) + ",STOCK," + n + "," + kWideRows,
        "v1," + std::to_string(bad.db) + ",?,\"select ID from STOCK\"," + n + "," + kWideRows,
        "v1," + std::to_string(bad.db) + ",?,\"select ID from STOCK\",0,{SUPPLY,STOCK,3," + n +
            ",1,[{ID,76,1,4,7,1,1}{NAME,67,5,256,9,0,2}{DD,68,261,4,26,0,3}]}",
        "v1," + std::to_string(bad.db) + ",?,\"select ID from STOCK\",0,{SUPPLY,STOCK,1,264,1,[{ID,76," + n +
            ",4,7,1,1}]}",
        "v1,0,0,SUPPLY,IVANOV," + n + ",",
    };
    for (const std::string& t : texts) {
      const std::int32_t cmd = t.find("\"select") != std::string::npos ? 19 : t.find("IVANOV") != std::string::npos ? 9 : 17;
      Try("text " + t, RawFrame(cmd).I32(74, static_cast<std::int32_t>(t.size())), {{74, t}}, false);
    }
  }
  EXPECT_GT(answered, 300u);
  EXPECT_GT(ended, 10u);
}

// The ceiling of what a request may announce, at the limit and one past it:
// a payload of exactly the ceiling is read and answered, one byte more ends
// the session; a reply asked to carry the ceiling carries it.
TEST_F(HostileTest, LengthsAreTakenUpToTheCeilingAndNoFurther) {
  const auto ceiling = static_cast<std::int32_t>(opt_.maxPayload);
  Client c;
  Begin(c);
  RawFrame r = Ask(c, RawFrame(58).I32(86, c.cur).I32(74, ceiling), std::string(opt_.maxPayload, 'x'));
  EXPECT_EQ(r.I32(98), 335);  // read whole, then refused as no parameter text
  ServesOn(c, "a payload at the ceiling");
  r = Ask(c, RawFrame(25).I32(86, c.cur).I32(78, fetFirst).I32(74, ceiling));
  std::string rec;
  ASSERT_TRUE(c.m.RecvBytes(opt_.maxPayload, rec));
  EXPECT_EQ(GetI32(reinterpret_cast<const unsigned char*>(rec.data())), 1);
  ServesOn(c, "a reply at the ceiling");
  for (std::int32_t cmd : {58, 25, 6}) {
    Client d;
    Begin(d);
    const RawFrame f = RawFrame(cmd).I32(cmd == 6 ? 4 : 86, cmd == 6 ? d.tab : d.cur).I32(74, ceiling + 1);
    ASSERT_TRUE(d.m.Send(f));
    ASSERT_TRUE(d.m.PeerClosed()) << f.I32(0);
    ASSERT_TRUE(d.r.PeerClosed()) << f.I32(0);
  }
  ServesOn(c, "beside the ended ones");
  // A read channel asked for at every extreme of a registration id is refused.
  for (std::int32_t id : kNarrow) {
    RawSocket s;
    ASSERT_TRUE(s.ConnectTcp(srv_.Port()));
    ASSERT_TRUE(s.Send(RawFrame(94).I32(4, id).Text("X")));
    ASSERT_TRUE(s.PeerClosed()) << id;
  }
  ServesOn(c, "after the read channels");
}

}  // namespace
