// The request bytes of every command, checked on their way to a real turvsqld.
#include "dbclient/rsvqbj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dbclient/wire/fisatext.h"
#include "dbclient/wire/huffman.h"
#include "dbclient/rsvlog.h"
#include "testing/servertest.h"

namespace {

// Checks the bytes that TRsvQbj's remote calls write and the results they read back.
// RequestBytesTest works against a started server: Open signs in through a Recorder, one request
// is made, and the recorded bytes are compared with a frame built slot by slot. EdgeTest and
// FrameReplyTest put a Scripted channel in the network's place, so a test sets the reply bytes
// first and then looks at reads, writes and leftovers. Probe makes the registration checks pass in
// both. Whoever sets Fchma hands the channel to the probe, which deletes it.
const std::string kGoods =
    "{SUPPLY,GOODS,4,31,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}"
    "{NOTE,87,24,8,31,0,4}]}";
const std::string kSelect = "select ID, NAME, PRICE, NOTE from GOODS order by ID";

// Forwards to a real channel and keeps the bytes written while recording.
class Recorder : public TCliCha {
 public:
  // Takes over inner and deletes it, but only borrows the sink, which has to outlive this object.
  Recorder(TCliCha* inner, std::string* sink) : in_(inner), sink_(sink) {}
  ~Recorder() override { delete in_; }
  bool GetIsWrk() const override { return in_->IsWrk(); }
  bool ReadA(void* x, std::int32_t n) override { return in_->ReadA(x, n); }
  bool Write(const void* x, std::int32_t n) override {
    // Bytes are kept before they are forwarded, so a write that the inner channel refuses is
    // recorded too.
    if (on) sink_->append(static_cast<const char*>(x), static_cast<std::size_t>(n));
    return in_->Write(x, n);
  }
  void Shutdown() override { in_->Shutdown(); }
  bool on = false;

 private:
  TCliCha* in_;
  std::string* sink_;
};

// The request side alone: every check passes, so each routine sends.
class Probe : public TRsvQbj {
 public:
  Probe() : TRsvQbj(false) {}
  // A failed exchange can leave Fchma null, as the tests below check; deleting null does nothing.
  ~Probe() override { delete Fchma; }
  // These overrides leave their reference arguments alone, so a changed err in a test comes from
  // the request routine itself.
  bool GetIsWrkServ() override { return true; }
  bool IsWrkServCursor(std::int32_t&) override { return true; }
  bool IsWrkServDB(std::int32_t&) override { return true; }
  bool UnRegCurHnd(std::int32_t) override { return true; }
};

class RequestBytesTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text, PRICE real, NOTE text)", {}, err));
    // The row's key 11 is the one that the save, blob and positioning requests below refer to.
    ASSERT_TRUE(store.Run("insert into GOODS (ID, NAME, PRICE, NOTE) values (11, 'Apple', 1.5, 'n')", {}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    std::string msg;
    // The expected payloads contain kGoods verbatim, so goods_, parsed here, has to be written
    // back as exactly the same text.
    ASSERT_TRUE(FisaFromText("v1," + kGoods, goods_, msg)) << msg;
    StartServer();
  }
  // A registered probe with the database and a cursor open; recording from now on.
  void Open(Probe& p, Recorder*& rec) {
    rec = new Recorder(new TCliChaTcp("127.0.0.1:" + std::to_string(srv_.Port())), &sent_);
    // Attached before the first assertion, so the probe releases the recorder and its TCP channel
    // even when Open stops early.
    p.Fchma = rec;
    unsigned char b[110];
    ASSERT_TRUE(rec->Write(RawFrame(93).Text("406.0.6.1").b, 110));
    // The reply to the first frame is read and dropped; left in the stream, it would be taken for
    // the answer to the sign-in.
    ASSERT_TRUE(rec->ReadA(b, 110));
    std::int32_t kod = 0, err = 0;
    h_ = p.RemoteConnToDB("SUPPLY", "IVANOV", "secret", false, 0, kod, err);
    ASSERT_NE(h_, 0) << err;
    c_ = p.RemoteOpenCursor(h_, "SUPPLY", err, "?", kSelect, 0, &goods_);
    ASSERT_NE(c_, 0) << err;
    // sent_ is shared by all rows of the table test, so the bytes of the previous row have to go
    // before recording starts.
    sent_.clear();
    rec->on = true;
  }
  FISA goods_;
  std::string sent_;
  std::int32_t h_ = 0, c_ = 0;
};

// Gives each row its own connection, handle and cursor, so that no request depends on the state an
// earlier one left on the server. What the calls return is ignored here; only the written bytes
// count.
TEST_F(RequestBytesTest, EveryCommandWritesItsSlotsAndPayload) {
  std::int32_t err = 0, i32 = 0, z = 0, n = 5, zr = 0, zk = 0, za = 4, ren = 3;
  // Wider than 32 bits on purpose: the expected frames hold its low half, 2, in a 32-bit slot and
  // the full value in the 64-bit slot at 90.
  const std::int64_t id = 0x100000002;
  // The scratch buffer has room for the 110-byte header and a 31-byte record; the four key bytes
  // are 11 in little-endian order.
  unsigned char scratch[110 + 31], rec[31] = {}, key[4] = {11, 0, 0, 0};
  char sabuf[4] = {'a', 'b', 'c', 'd'};
  void* sa = sabuf;
  void* blob = nullptr;
  auto frame = [](std::int32_t cmd) { return RawFrame(cmd); };
  struct Row {
    const char* what;
    std::function<void(Probe&)> call;
    // Runs after the call and captures by reference, so it sees the h_ and c_ that Open set for
    // this row. Arguments a call may change, such as ren, therefore appear in it as literals.
    std::function<std::string()> want;
  };
  const std::string rec31(31, '\0');
  const Row rows[] = {
      {"9", [&](Probe& p) { p.RemoteConnToDB("SUPPLY", "IVANOV", "p,w\"d", true, 3, i32, err); },
       [&] {
         // The password goes in raw, with its comma and quote neither escaped nor enclosed. Slot
         // 74 holds the length of the whole text, here 27 bytes.
         const std::string t = "v1,1,3,SUPPLY,IVANOV,p,w\"d,";
         return frame(9).I32(74, static_cast<std::int32_t>(t.size())).Bytes() + t;
       }},
      {"12", [&](Probe& p) { std::int32_t h = h_; p.RemoteDisConnDB(h, err); },
       [&] { return frame(12).I32(4, h_).Bytes(); }},
      {"17", [&](Probe& p) { p.RemoteOpenTableName(h_, "SUPPLY", err, "GOODS", 7, &goods_, i32); },
       [&] {
         const std::string t = "v1," + std::to_string(h_) + ",GOODS,7," + kGoods;
         return frame(17).I32(74, static_cast<std::int32_t>(t.size())).Bytes() + t;
       }},
      {"19", [&](Probe& p) { p.RemoteOpenCursor(h_, "SUPPLY", err, "V", kSelect, 7, &goods_); },
       [&] {
         // The select contains commas and is enclosed in quotes, while the view name before it
         // stands bare.
         const std::string t = "v1," + std::to_string(h_) + ",V,\"" + kSelect + "\",7," + kGoods;
         return frame(19).I32(74, static_cast<std::int32_t>(t.size())).Bytes() + t;
       }},
      {"22", [&](Probe& p) { p.RemoteCloseCursor(err, c_); }, [&] { return frame(22).I32(74, c_).Bytes(); }},
      {"25", [&](Probe& p) { p.RemoteFetchCursor(err, c_, scratch, rec, 31, fetRel, -2); },
       [&] { return frame(25).I32(86, c_).I32(78, 2).I64(90, -2).I32(74, 31).Bytes(); }},
      {"25 z=0", [&](Probe& p) { p.RemoteFetchCursor(err, c_, scratch, rec, 0, fetFirst, 0); },
       [&] { return frame(25).I32(86, c_).Bytes(); }},
      {"26", [&](Probe& p) { p.RemoteCountCursor(err, c_); }, [&] { return frame(26).I32(86, c_).Bytes(); }},
      {"35", [&](Probe& p) { p.RemoteBeginTransaction(h_, true, 7, err); },
       [&] { return frame(35).I32(4, h_).I32(74, 1).I32(78, 7).Bytes(); }},
      {"36", [&](Probe& p) { p.RemoteCommitTransaction(h_, id, 7, err); },
       [&] { return frame(36).I32(4, h_).I32(74, 2).I64(90, id).I32(78, 7).Bytes(); }},
      {"37", [&](Probe& p) { p.RemotRollbackTransaction(h_, id, 7, err); },
       [&] { return frame(37).I32(4, h_).I32(74, 2).I64(90, id).I32(78, 7).Bytes(); }},
      {"42", [&](Probe& p) { p.RemoteExecuteSQL(h_, err, "delete from GOODS", 7, id, i32); },
       [&] { return frame(42).I32(4, h_).I32(74, 2).I64(90, id).I32(82, 17).I32(78, 7).Bytes() + "delete from GOODS"; }},
      {"43", [&](Probe& p) { p.RemoteSetTransaction(h_, id, 9, 4, 7, err); },
       [&] { return frame(43).I32(4, h_).I32(74, 9).I32(78, 4).I32(82, 2).I64(90, id).I32(86, 7).Bytes(); }},
      {"46", [&](Probe& p) { p.RemoteSaveCursor(err, c_, key, 4, rec, 31, cutUPD, ren); },
       [&] {
         // Key length, record length and ren sit in slots 74, 82 and 90; the key and the record
         // follow the header in that order. The key literal needs its explicit length 4, since it
         // contains zero bytes.
         return frame(46).I32(86, c_).I32(78, 1).I32(74, 4).I32(82, 31).I64(90, 3).Bytes() +
                std::string("\x0b\0\0\0", 4) + rec31;
       }},
      {"47", [&](Probe& p) { p.RemotePosKeyCursor(err, c_, 12); },
       [&] { return frame(47).I32(86, c_).I64(90, 12).Bytes(); }},
      {"49", [&](Probe& p) { p.RemoteSearchOrderCursor(err, c_, "Ap", seacTopMax, i32); },
       [&] { return frame(49).I32(86, c_).Text("Ap").I32(74, 1).Bytes(); }},
      {"58", [&](Probe& p) { p.RemoteParamsCursor(err, c_, "1,2"); },
       [&] { return frame(58).I32(86, c_).I32(74, 3).Bytes() + "1,2"; }},
      {"65", [&](Probe& p) { p.RemoteLastInsertKey(h_, 7, err, id); },
       [&] { return frame(65).I32(4, h_).I32(74, 2).I64(90, id).I32(78, 7).Bytes(); }},
      {"73", [&](Probe& p) { p.RemoteRentgenCursor(err, c_); }, [&] { return frame(73).I32(4, c_).Bytes(); }},
      {"77", [&](Probe& p) { p.RemoteFisaCursor(c_, err); }, [&] { return frame(77).I32(74, c_).Bytes(); }},
      {"81 FrRs",
       [&](Probe& p) { p.RemoteFrameCursor(err, c_, frmcFrRs, 3, 4, nullptr, z, n, frcuPGD, zr, zk, sa, za, true); },
       [&] {
         RawFrame f = frame(81).I32(86, c_).I32(78, frmcFrRs).I32(82, 3).I32(74, 4).I32(90, 5).I32(94, 4).I32(4, 1);
         // This slot is a single byte, directly in front of the 32-bit slot at 74, so it is set in
         // the array and not through I32.
         f.b[73] = frcuPGD;
         return f.Bytes() + "abcd";
       }},
      {"81 Data",
       [&](Probe& p) {
         // z and n are passed by reference and shared between rows, so the earlier frame call may
         // have changed them; slots 94 and 90 are expected to carry these values.
         z = 16;
         n = 5;
         p.RemoteFrameCursor(err, c_, frmcData, 3, 4, rec, z, n, frcuTOP, zr, zk, sa, za, false);
       },
       [&] {
         // Slot 94 carries the size of the caller's buffer here, 16, where the frmcFrRs row has
         // the size of sa. The final false leaves slot 4 unset, and no payload follows.
         RawFrame f = frame(81).I32(86, c_).I32(78, frmcData).I32(82, 3).I32(74, 4).I32(90, 5).I32(94, 16);
         f.b[73] = frcuTOP;
         return f.Bytes();
       }},
      {"85", [&](Probe& p) { p.RemoteReadKyBlobCursor(c_, err, 11, "NOTE", blob, z); },
       [&] { return frame(85).I32(86, c_).Text("NOTE").I64(90, 11).Bytes(); }},
      {"86", [&](Probe& p) { p.RemoteUpdateKyBlobCursor(c_, err, 11, "NOTE", "xyz", 3); },
       [&] { return frame(86).I32(86, c_).Text("NOTE").I64(90, 11).I32(82, 3).Bytes() + "xyz"; }},
      {"86 z=0", [&](Probe& p) { p.RemoteUpdateKyBlobCursor(c_, err, 11, "NOTE", nullptr, 0); },
       [&] { return frame(86).I32(86, c_).Text("NOTE").I64(90, 11).Bytes(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Probe p;
    Recorder* rc = nullptr;
    Open(p, rc);
    r.call(p);
    EXPECT_EQ(sent_, r.want());
    // Only the row for command 85 passes blob. It is released with the size returned by that same
    // call, then set to null so the next row does not release it again.
    if (blob) CountedFree(MemRsv, blob, static_cast<std::size_t>(z));
    blob = nullptr;
  }
}

TEST_F(RequestBytesTest, RepliesFillTheResults) {
  Probe p;
  Recorder* rc = nullptr;
  Open(p, rc);
  std::int32_t err = 0;
  // SetUpData stored one row, with key 11, so both the position and the count are 1.
  EXPECT_EQ(p.RemotePosKeyCursor(err, c_, 11), 1);
  EXPECT_EQ(p.RemoteCountCursor(err, c_), 1);
  // A cursor the server does not know: the server's code comes back unchanged.
  EXPECT_EQ(p.RemoteCountCursor(err, c_ + 1), 0);
  EXPECT_NE(err, 0);
  EXPECT_NE(err, 2);
  // The call sets its handle argument to 0, so it gets a copy and h_ keeps its value.
  std::int32_t h = h_;
  p.RemoteDisConnDB(h, err);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(err, 0);
}

}  // namespace

namespace {

// A main channel whose replies the test scripts, for the edges turvsqld does not
// produce; it keeps the size of every read and the bytes of every write.
class Scripted : public TCliCha {
 public:
  bool GetIsWrk() const override { return true; }
  bool ReadA(void* x, std::int32_t n) override {
    // Noted before the check below, so a read that fails still shows up in the list.
    reads.push_back(n);
    // Asking for more than is left fails and consumes nothing; there is no waiting and no partial
    // read.
    if (n < 0 || static_cast<std::size_t>(n) > in.size()) return false;
    std::memcpy(x, in.data(), static_cast<std::size_t>(n));
    in.erase(0, static_cast<std::size_t>(n));
    return true;
  }
  bool Write(const void* x, std::int32_t n) override {
    // One element for each call, which lets a test check how a request was split as well as its
    // bytes.
    writes.emplace_back(static_cast<const char*>(x), static_cast<std::size_t>(n));
    return true;
  }
  std::string in;
  std::vector<std::int32_t> reads;
  std::vector<std::string> writes;
};

// The request side over a scripted channel.
class EdgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // p_ owns the channel and ch_ only looks at it, so ch_ must not be used once an exchange has
    // failed and cleared Fchma.
    ch_ = new Scripted;
    p_.Fchma = ch_;
  }
  Probe p_;
  Scripted* ch_;
};

// A nonzero 64-bit value at 90 wins; otherwise the 32-bit value at 4 is widened with its sign, so
// -5 has to come back as -5 and not as 4294967291.
TEST_F(EdgeTest, BeginTransactionTakesTheIdFrom90ElseFrom4WithItsSign) {
  const struct {
    std::int64_t at90;
    std::int32_t at4;
    std::int64_t want;
  } cases[] = {
      {0x123456789, 7, 0x123456789},
      {-3, 7, -3},
      {0, 7, 7},
      {0, -5, -5},  // a negative handle stays negative
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    ch_->in = RawFrame(35).I32(4, c.at4).I64(90, c.at90).Bytes();
    // Starts at -1, so the 0 expected below shows that the call set it.
    std::int32_t err = -1;
    EXPECT_EQ(p_.RemoteBeginTransaction(1, false, 0, err), c.want) << c.at90 << " " << c.at4;
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(ch_->in.empty());
  }
}

TEST_F(EdgeTest, AFetchReadsItsHeaderAndRecordInOneRead) {
  for (std::int32_t z : {0, 1, 31, 4096}) {
    SCOPED_TRACE(z);
    std::string rec(static_cast<std::size_t>(z), 'r');
    // The trailing "next" stands for the following reply; it has to stay in the channel, or the
    // read took too much.
    ch_->in = RawFrame(25).I32(4, 1).Bytes() + rec + "next";
    ch_->reads.clear();
    std::vector<unsigned char> a(110 + static_cast<std::size_t>(z));
    std::string x(static_cast<std::size_t>(z), '\0');
    std::int32_t err = -1;
    EXPECT_TRUE(p_.RemoteFetchCursor(err, 1, a.data(), x.data(), z, fetFirst, 0));
    // For z = 31 this is one read of 141 bytes: header and record arrive together in a, and the
    // record is then found in x.
    EXPECT_EQ(ch_->reads, std::vector<std::int32_t>{110 + z});
    EXPECT_EQ(x, rec);
    EXPECT_EQ(ch_->in, "next");
  }
}

TEST_F(EdgeTest, AnEmptyBlobReadsNoBlock) {
  ch_->in = RawFrame(85).I32(78, 1).Bytes() + "next";
  // A non-null value that is never dereferenced, so the null expected below proves the call
  // cleared it.
  void* a = reinterpret_cast<void*>(1);
  std::int32_t z = -1, err = -1;
  EXPECT_TRUE(p_.RemoteReadKyBlobCursor(1, err, 5, "NOTE", a, z));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(ch_->reads, std::vector<std::int32_t>{110});
  EXPECT_EQ(ch_->in, "next");
}

// A reply may announce a blob of kRsvMaxReply bytes; one byte more closes the
// connection before anything of it is read.
TEST_F(EdgeTest, ABlobOfTheReplyLimitIsReadAndOneByteMoreClosesTheConnection) {
  // One byte longer than the limit for both replies: in the first, the leftover "b" shows that
  // exactly the limit was read; in the second, the announced length is really there, so the
  // refusal comes from the limit and not from a lack of data.
  const std::string blob(static_cast<std::size_t>(kRsvMaxReply) + 1, 'b');
  ch_->in = RawFrame(85).I32(78, 1).I32(74, kRsvMaxReply).Bytes() + blob;
  void* a = nullptr;
  std::int32_t z = 0, err = -1;
  ASSERT_TRUE(p_.RemoteReadKyBlobCursor(1, err, 5, "NOTE", a, z));
  ASSERT_EQ(z, kRsvMaxReply);
  EXPECT_EQ(std::memcmp(a, blob.data(), static_cast<std::size_t>(z)), 0);
  EXPECT_EQ(ch_->in, "b");
  CountedFree(MemRsv, a, static_cast<std::size_t>(z));
  ch_->in = RawFrame(85).I32(78, 1).I32(74, kRsvMaxReply + 1).Bytes() + blob;
  EXPECT_FALSE(p_.RemoteReadKyBlobCursor(1, err, 5, "NOTE", a, z));
  EXPECT_EQ(err, errRsvNoServer);
  // a still held the address released above when the call began, so it must have been cleared on
  // the failing path as well.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(p_.Fchma, nullptr);  // the channel went, its bytes unread
}

TEST_F(EdgeTest, ASaveGoesInThreeWritesAndTakesRenFrom74) {
  const std::string key("\x0b\0\0\0", 4), rec(31, 'o'), back(31, 'b');
  // A separate copy, because the call overwrites its buffer with the reply while the sent bytes
  // are still compared with rec.
  std::string bo = rec;
  // Slot 74 changes its role between the directions: the request has the key length there, and the
  // reply the new ren.
  ch_->in = RawFrame(46).I32(4, 1).I32(74, 77).Bytes() + back;
  std::int32_t err = -1, ren = 3;
  EXPECT_TRUE(p_.RemoteSaveCursor(err, 9, key.data(), 4, bo.data(), 31, cutUPD, ren));
  ASSERT_EQ(ch_->writes.size(), 3u);
  EXPECT_EQ(ch_->writes[0], RawFrame(46).I32(86, 9).I32(78, cutUPD).I32(74, 4).I32(82, 31).I64(90, 3).Bytes());
  EXPECT_EQ(ch_->writes[1], key);
  EXPECT_EQ(ch_->writes[2], rec);
  EXPECT_EQ(ren, 77);
  EXPECT_EQ(bo, back);  // the server's record comes back into the same buffer
  EXPECT_EQ(ch_->reads, (std::vector<std::int32_t>{110, 31}));
}

TEST_F(EdgeTest, ATableReadHasNoHeaderAndIsOneRead) {
  for (std::int32_t z : {0, 12}) {
    SCOPED_TRACE(z);
    std::string rec(static_cast<std::size_t>(z), 't'), x(static_cast<std::size_t>(z), '\0');
    // The record comes first and a 4-byte little-endian code after it, so z = 12 makes one read of
    // 16 bytes. A nonzero code, here 7, becomes err and makes the result false, yet the record is
    // still delivered.
    ch_->in = rec + std::string("\x07\0\0\0", 4) + "next";
    ch_->reads.clear();
    std::int32_t err = 0;
    EXPECT_FALSE(p_.RemReadTab(4, 2, x.data(), z, err));
    EXPECT_EQ(err, 7);
    EXPECT_EQ(x, rec);
    EXPECT_EQ(ch_->reads, std::vector<std::int32_t>{z + 4});
    EXPECT_EQ(ch_->in, "next");
  }
}

// A probe whose cursor registry refuses: the cursor is not one of this connection.
class Unregistered : public Probe {
 public:
  bool UnRegCurHnd(std::int32_t) override { return false; }
};

TEST(RequestEdge, ClosingAnUnregisteredCursorSendsNothing) {
  Unregistered p;
  auto* ch = new Scripted;
  p.Fchma = ch;
  std::int32_t err = -1;
  // The refusal counts as neither a failure nor a reason to contact the server: result and err are
  // both 0.
  EXPECT_EQ(p.RemoteCloseCursor(err, 12), 0);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(ch->writes.empty());
  EXPECT_TRUE(ch->reads.empty());
}

class FrameReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ch_ = new Scripted;
    p_.Fchma = ch_;
    SetDbcLogSink([this](const std::string& s) { log_ += s + "\n"; });
  }
  // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { SetDbcLogSink({}); }
  // A frame reply: result 1, +74 size, +82 zr, +90/+94 n and zk, then a block when coded.
  void Reply(std::int32_t a74, const std::string& data, bool coded, bool spoil = false) {
    std::string block;
    if (coded) {
      unsigned char* b = nullptr;
      std::int32_t bz = 0;
      ASSERT_TRUE(HuffCode(data.data(), static_cast<std::int32_t>(data.size()), b, 0, bz));
      // Copied out first, because the coder's buffer is given back on the next line, which needs
      // its size.
      block.assign(reinterpret_cast<char*>(b), static_cast<std::size_t>(bz));
      HuffFree(b, bz);
      if (spoil) block[8] ^= 1;  // the check value
    }
    RawFrame f = RawFrame(81).I32(4, 1).I32(74, a74).I32(82, 6).I32(90, 9).I32(94, 8);
    // 0x100 is nonzero as a whole but has a zero low byte. A reader that tested the full integer
    // would wait for 4000 bytes that never come.
    f.I32(78, coded ? 1 : 0x100).I32(86, coded ? static_cast<std::int32_t>(block.size()) : 4000);
    ch_->in = f.Bytes() + block;
  }
  bool Call(FCUROL k, void* a, std::int32_t& z) {
    std::int32_t err = 0;
    // Cleared before each call, so values seen afterwards come from the reply; sa_ and za_ are
    // kept from call to call.
    n_ = 0;
    zr_ = zk_ = 0;
    return p_.RemoteFrameCursor(err, 1, k, 0, 0, a, z, n_, frcuNIL, zr_, zk_, sa_, za_, false);
  }
  Probe p_;
  Scripted* ch_;
  std::string log_;
  std::int32_t n_ = 0, zr_ = 0, zk_ = 0, za_ = 0;
  void* sa_ = nullptr;
};

TEST_F(FrameReplyTest, CodedBlocksAreDecodedWithinTheCallersBlock) {
  const std::string data = "0123456789";
  char buf[16] = {};
  // z goes in as the room in buf, 16, and comes out as the size from the reply, 10.
  std::int32_t z = sizeof buf;
  Reply(10, data, true);
  EXPECT_TRUE(Call(frmcData, buf, z));
  EXPECT_EQ(z, 10);
  EXPECT_EQ(std::string(buf, 10), data);
  EXPECT_EQ(zr_, 6);
  EXPECT_EQ(zk_, 8);
  EXPECT_EQ(n_, 9);
  EXPECT_TRUE(ch_->in.empty());

  // The server claims more room than the caller has: the decoder keeps to the block.
  char small[8] = {};
  z = sizeof small;
  // Slot 74 claims 1000 and the block decodes to 10 bytes, both more than the 8 available, so the
  // caller's z has to be the limit.
  Reply(1000, data, true);
  EXPECT_FALSE(Call(frmcData, small, z));
  EXPECT_NE(log_.find("Error * RemoteFrameCursor. B. "), std::string::npos);

  // A wrong check value fails, yet the other slots are filled.
  z = sizeof buf;
  Reply(10, data, true, true);
  EXPECT_FALSE(Call(frmcData, buf, z));
  EXPECT_EQ(zr_, 6);
  EXPECT_EQ(n_, 9);
}

TEST_F(FrameReplyTest, FrameKindResizesItsBlockAndUncodedRepliesReadNothingMore) {
  const std::string data(300, 'x');
  std::int32_t z = 0;
  Reply(300, data, true);
  EXPECT_TRUE(Call(frmcFram, nullptr, z));
  // For this kind the data lands in sa_, which the call sizes to 300 itself, so the caller's
  // buffer may be null.
  ASSERT_EQ(za_, 300);
  EXPECT_EQ(std::string(static_cast<char*>(sa_), 300), data);
  EXPECT_NE(log_.find("A. DecodeHuff -> True, size: "), std::string::npos);
  p_.ReMemSA(sa_, za_, 0);

  // Low byte of +78 zero: no block, whatever +86 says.
  Reply(5, "", false);
  ch_->in += "tail";
  z = 0;
  EXPECT_TRUE(Call(frmcInit, nullptr, z));
  // The size is taken from slot 74 even though no block follows.
  EXPECT_EQ(z, 5);
  EXPECT_EQ(ch_->in, "tail");

  // A frame size outside the bounds fails the exchange and releases the channel.
  Reply(-1, data, true);
  EXPECT_FALSE(Call(frmcFram, nullptr, z));
  EXPECT_EQ(p_.Fchma, nullptr);
}

}  // namespace
