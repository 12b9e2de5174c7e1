// Cursors, blobs and tables as the raw client meets them.
#include <gtest/gtest.h>

#include "dbclient/wire/huffman.h"
#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "server/catalog.h"
#include "testing/servertest.h"

namespace {

// ID longint key at 1, NAME string[10] at 5, PRICE double at 16, NOTE memo at 24.
const std::string kGoods =
    "{SUPPLY,GOODS,4,31,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}"
    "{NOTE,87,24,8,31,0,4}]}";

std::int32_t Le32(const std::string& s, std::size_t at) {
  return GetI32(reinterpret_cast<const unsigned char*>(s.data() + at));
}

std::string StrField(const std::string& rec, std::size_t at) {
  return rec.substr(at + 1, static_cast<unsigned char>(rec[at]));
}

double DoubleField(const std::string& rec, std::size_t at) {
  double d;
  std::memcpy(&d, rec.data() + at, 8);
  return d;
}

// CRC-32 as the block carries it: reflected, start ~0, no final inversion.
std::uint32_t RawCrc(const std::string& data) {
  std::uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return c;
}

// A coded block built the plainest way: a full tree of depth 8, so that every
// byte's code is its own eight bits.
std::string PlainHuffBlock(const std::string& data) {
  std::vector<int> bits;
  auto tree = [&](auto& self, int depth, int prefix) -> void {
    if (depth == 8) {
      bits.push_back(0);
      for (int k = 7; k >= 0; --k) bits.push_back((prefix >> k) & 1);
      return;
    }
    bits.push_back(1);
    self(self, depth + 1, prefix << 1);
    self(self, depth + 1, prefix << 1 | 1);
  };
  tree(tree, 0, 0);
  for (unsigned char b : data)
    for (int k = 7; k >= 0; --k) bits.push_back((b >> k) & 1);
  std::string block = "HUFF";
  RawFrame head;
  head.I32(0, static_cast<std::int32_t>(data.size())).I32(4, static_cast<std::int32_t>(RawCrc(data)));
  block += std::string(reinterpret_cast<const char*>(head.b), 8);
  for (std::size_t w = 0; w * 32 < bits.size(); ++w) {
    std::uint32_t word = 0;
    for (int k = 0; k < 32; ++k) {
      std::size_t i = w * 32 + k;
      if (i < bits.size() && bits[i]) word |= 1u << (31 - k);
    }
    for (int k = 0; k < 4; ++k) block += static_cast<char>(word >> (8 * k));
  }
  return block;
}

class CursorTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("create table GOODS (ID integer primary key, NAME text, PRICE real, NOTE text)", {}, err));
    const char* names[] = {"Apple", "Борщ", "cherry", "Date"};
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(store.Run("insert into GOODS (ID, NAME, PRICE, NOTE) values (?, ?, ?, ?)",
                            {TSqlValue::MakeInt(10 + i), TSqlValue::MakeText(names[i]),
                             TSqlValue::MakeReal(1.5 * (i + 1)), TSqlValue::MakeText("note")},
                            err));
    ASSERT_TRUE(store.Run("create table Товары (Код integer primary key, Имя text, Цена real, Дата date)", {}, err));
    ASSERT_TRUE(store.Run("insert into Товары values (7, 'Щи', 2.5, '2026-12-14')", {}, err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    StartServer();
    Open(m_, r_);
    db_ = Connect(m_, "SUPPLY", "IVANOV", "secret").I32(4);
    ASSERT_NE(db_, 0);
  }
  void TearDown() override {
    m_.Close();
    r_.Close();
    ServerTest::TearDown();
  }
  RawFrame Ask(const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(m_.Send(f, tail));
    EXPECT_TRUE(m_.Recv(r));
    return r;
  }
  std::int32_t OpenCursor(const std::string& sel, std::int32_t* err = nullptr) {
    std::string text = "v1," + std::to_string(db_) + ",?,\"" + sel + "\",0," + kGoods;
    RawFrame r = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
    if (err) *err = r.I32(98);
    return r.I32(4);
  }
  // Fetch: result and record.
  bool Fetch(std::int32_t c, std::int32_t mode, std::int64_t n, std::string& rec, std::int32_t z = 31) {
    RawFrame r;
    EXPECT_TRUE(m_.Send(RawFrame(25).I32(86, c).I32(78, mode).I64(90, n).I32(74, z)));
    EXPECT_TRUE(m_.Recv(r));
    EXPECT_TRUE(m_.RecvBytes(static_cast<std::size_t>(z), rec));
    return r.I32(4) & 0xFF;
  }
  std::int32_t Count(std::int32_t c) { return Ask(RawFrame(26).I32(86, c)).I32(4); }
  bool Params(std::int32_t c, const std::string& text) {
    return Ask(RawFrame(58).I32(86, c).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4) & 0xFF;
  }

  RawSocket m_, r_;
  std::int32_t db_ = 0;
};

TEST_F(CursorTest, OpensCountsAndFetchesInTheClientsLayout) {
  std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS order by ID");
  ASSERT_NE(c, 0);
  EXPECT_EQ(Count(c), 4);
  std::string rec;
  ASSERT_TRUE(Fetch(c, 0, 0, rec));  // first
  EXPECT_EQ(Le32(rec, 0), 10);
  EXPECT_EQ(StrField(rec, 4), "Apple");
  EXPECT_DOUBLE_EQ(DoubleField(rec, 15), 1.5);
  ASSERT_TRUE(Fetch(c, 1, 0, rec));  // last
  EXPECT_EQ(Le32(rec, 0), 13);
  ASSERT_TRUE(Fetch(c, 2, -2, rec));  // relative
  EXPECT_EQ(Le32(rec, 0), 11);
  EXPECT_EQ(StrField(rec, 4), "\x81\xAE\xE0\xE9");  // "Борщ" in the record's code page, 866
  // A move off the rows fails, sends zeros and keeps the position.
  EXPECT_FALSE(Fetch(c, 2, 10, rec));
  EXPECT_EQ(rec, std::string(31, '\0'));
  ASSERT_TRUE(Fetch(c, 2, 1, rec));
  EXPECT_EQ(Le32(rec, 0), 12);
  // z = 0 gives the header alone; a larger z is padded.
  EXPECT_TRUE(Fetch(c, 0, 0, rec, 0));
  ASSERT_TRUE(Fetch(c, 0, 0, rec, 40));
  EXPECT_EQ(rec.substr(31), std::string(9, '\0'));

  // Position by key, and the structure echoed back.
  EXPECT_EQ(Ask(RawFrame(47).I32(86, c).I64(90, 12)).I32(4), 3);
  EXPECT_EQ(Ask(RawFrame(47).I32(86, c).I64(90, 99)).I32(4), -1);
  RawFrame f = Ask(RawFrame(77).I32(74, c));
  std::string text;
  ASSERT_TRUE(m_.RecvBytes(static_cast<std::size_t>(f.I32(74)), text));
  EXPECT_EQ(text, "v1," + kGoods);

  // Close; a second close and a count on the closed cursor answer 126.
  EXPECT_EQ(Ask(RawFrame(22).I32(74, c)).I32(4), 0);
  RawFrame again = Ask(RawFrame(22).I32(74, c));
  EXPECT_EQ(again.I32(98), 126);
  EXPECT_EQ(Ask(RawFrame(26).I32(86, c)).I32(98), 126);
}

// A record goes out at exactly the size its client asked for: cut when the
// record is longer, padded with zeros when it is shorter; the stream stays
// whole, so the next request is answered.
TEST_F(CursorTest, AFetchedRecordIsCutOrPaddedToTheAskedSize) {
  const std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS order by ID");
  ASSERT_NE(c, 0);
  std::string whole, rec;
  ASSERT_TRUE(Fetch(c, fetFirst, 0, whole));
  for (const std::int32_t z : {0, 1, 30, 31, 32}) {
    SCOPED_TRACE(z);
    ASSERT_TRUE(Fetch(c, fetFirst, 0, rec, z));
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(z), whole.size());
    EXPECT_EQ(rec, whole.substr(0, kept) + std::string(static_cast<std::size_t>(z) - kept, '\0'));
    EXPECT_EQ(Count(c), 4);
  }
}

// A frame move by a step the server does not know is refused with the frame's
// own code, so the client can tell the user why.
TEST_F(CursorTest, AFrameMoveByAnUnknownStepAnswersTheFramesCode) {
  const std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS order by ID");
  ASSERT_NE(c, 0);
  ASSERT_EQ(Ask(RawFrame(81).I32(86, c).I32(78, 0).I32(82, 2)).I32(98), 0);  // init, 2 rows
  RawFrame move = RawFrame(81).I32(86, c).I32(78, 7);
  move.b[73] = 99;
  EXPECT_EQ(Ask(move).I32(98), 284);
}

TEST_F(CursorTest, ParametersAreBoundNeverPasted) {
  std::int32_t c = OpenCursor("select ID, NAME from GOODS where NAME = ? or PRICE > ? order by ID");
  ASSERT_NE(c, 0);
  EXPECT_EQ(Count(c), 0);
  ASSERT_TRUE(Params(c, "'cherry', 100"));
  EXPECT_EQ(Count(c), 1);
  // A quote and a second statement inside a literal are plain text: nothing matches, nothing is dropped.
  ASSERT_TRUE(Params(c, "'x\\39; drop table GOODS; --', 100.5"));
  EXPECT_EQ(Count(c), 0);
  ASSERT_TRUE(Params(c, "'x''); drop table GOODS; --', 0"));
  EXPECT_EQ(Count(c), 4);
  // Literals inside the SELECT are bound too.
  std::int32_t d = OpenCursor("select ID from GOODS where NAME <> 'it\\39s; drop table GOODS' and ID > ?");
  ASSERT_NE(d, 0);
  ASSERT_TRUE(Params(d, "11"));
  EXPECT_EQ(Count(d), 2);
  // Malformed parameter texts and SELECTs are refused with 335.
  EXPECT_FALSE(Params(c, "'open"));
  EXPECT_FALSE(Params(c, "1, 2, 3"));  // more values than markers
  std::int32_t err = 0;
  EXPECT_EQ(OpenCursor("select from where", &err), 0);
  EXPECT_EQ(err, 335);
  EXPECT_EQ(OpenCursor("select 1; delete from GOODS", &err), 0);
  EXPECT_EQ(err, 335);
  EXPECT_NE(OpenCursor("select ID from GOODS"), 0);
  std::int32_t e = OpenCursor("select ID from GOODS");
  EXPECT_EQ(Count(e), 4);
}

TEST_F(CursorTest, SearchesTheFirstOrderColumn) {
  std::int32_t c = OpenCursor("select ID, NAME from GOODS order by NAME");
  ASSERT_NE(c, 0);
  // Order: Apple, Date, cherry, Борщ (binary collation).
  RawFrame r = Ask(RawFrame(49).I32(86, c).Text("CH").I32(74, 0));
  EXPECT_EQ(r.I32(4) & 0xFF, 1);
  EXPECT_EQ(r.I32(74), 3);
  r = Ask(RawFrame(49).I32(86, c).Text("\x81\x8E").I32(74, 0));  // "БО" in 866
  EXPECT_EQ(r.I32(74), 4);
  r = Ask(RawFrame(49).I32(86, c).Text("ZZ").I32(74, 0));
  EXPECT_EQ(r.I32(4) & 0xFF, 0);
}

TEST_F(CursorTest, ReadsAndWritesBlobsByKeyAndFieldName) {
  std::int32_t c = OpenCursor("select ID, NAME, NOTE from GOODS order by ID");
  ASSERT_NE(c, 0);
  auto read = [&](std::int64_t key, const std::string& field, std::string& bytes) {
    RawFrame r = Ask(RawFrame(85).I32(86, c).Text(field).I64(90, key));
    EXPECT_TRUE(m_.RecvBytes(static_cast<std::size_t>(r.I32(74)), bytes));
    return r;
  };
  std::string bytes;
  RawFrame r = read(11, "NOTE", bytes);
  EXPECT_EQ(r.I32(78) & 0xFF, 1);
  EXPECT_EQ(bytes, "note");
  const std::string blob = std::string("\xCF\xF0\xE8\0\x01\x02", 6);  // 1251 text with zero bytes
  r = Ask(RawFrame(86).I32(86, c).Text("note").I64(90, 11).I32(82, 6), blob);
  EXPECT_EQ(r.I32(4) & 0xFF, 1);
  read(11, "NOTE", bytes);
  EXPECT_EQ(bytes, blob);
  // A zero-size update sends the header alone and empties the memo.
  EXPECT_EQ(Ask(RawFrame(86).I32(86, c).Text("NOTE").I64(90, 12).I32(82, 0)).I32(4) & 0xFF, 1);
  r = read(12, "NOTE", bytes);
  EXPECT_EQ(r.I32(74), 0);
  // Field names are checked against the structure and the table, never pasted.
  for (const char* bad : {"NAME", "NOTE = 1; drop table GOODS", "NOPE"}) {
    r = read(11, bad, bytes);
    EXPECT_EQ(r.I32(78) & 0xFF, 0) << bad;
    EXPECT_NE(r.I32(98), 0) << bad;
  }
  EXPECT_EQ(read(99, "NOTE", bytes).I32(78) & 0xFF, 0);
}

TEST_F(CursorTest, AppendsRecordsAndHuffmanBlocksToTables) {
  const std::string items = "{SUPPLY,ITEMS,2,15,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}]}";
  std::string text = "v1," + std::to_string(db_) + ",goods,0," + items;
  RawFrame r = Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text);
  std::int32_t t = r.I32(4);
  ASSERT_NE(t, 0);
  EXPECT_EQ(r.I32(74), 15);
  EXPECT_EQ(Ask(RawFrame(5).I32(4, t)).I32(74), 4);

  auto record = [](std::int32_t id, const std::string& name) {
    std::string rec(15, '\0');
    for (int i = 0; i < 4; ++i) rec[i] = static_cast<char>(static_cast<std::uint32_t>(id) >> (8 * i));
    rec[4] = static_cast<char>(name.size());
    rec.replace(5, name.size(), name);
    return rec;
  };
  r = Ask(RawFrame(8).I32(4, t).I32(74, 15), record(20, "Single"));
  EXPECT_EQ(r.I32(78) & 0xFF, 1);
  std::string block;
  for (int i = 0; i < 3; ++i) block += record(0, "Blk" + std::to_string(i));  // key 0: the store assigns it
  std::string coded = PlainHuffBlock(block);
  r = Ask(RawFrame(79).I32(4, t).I32(74, 15).I32(78, 45).I32(86, static_cast<std::int32_t>(coded.size())), coded);
  EXPECT_EQ(r.I32(78) & 0xFF, 1) << r.I32(98);
  EXPECT_EQ(Ask(RawFrame(5).I32(4, t)).I32(74), 8);

  // A block with a broken check value is refused whole.
  std::string bad = coded;
  bad[8] ^= 1;
  r = Ask(RawFrame(79).I32(4, t).I32(74, 15).I32(78, 45).I32(86, static_cast<std::int32_t>(bad.size())), bad);
  EXPECT_EQ(r.I32(78) & 0xFF, 0);
  EXPECT_EQ(Ask(RawFrame(5).I32(4, t)).I32(74), 8);

  // Records read back by number: a record and its error code, no header.
  std::string got;
  ASSERT_TRUE(m_.Send(RawFrame(6).I32(4, t).I32(74, 15).I32(78, 5)));
  ASSERT_TRUE(m_.RecvBytes(19, got));
  EXPECT_EQ(Le32(got, 0), 20);
  EXPECT_EQ(StrField(got, 4), "Single");
  EXPECT_EQ(Le32(got, 15), 0);
  ASSERT_TRUE(m_.Send(RawFrame(6).I32(4, t).I32(74, 15).I32(78, 8)));
  ASSERT_TRUE(m_.RecvBytes(19, got));
  EXPECT_EQ(StrField(got, 4), "Blk2");
  EXPECT_EQ(Le32(got, 0), 23);
  ASSERT_TRUE(m_.Send(RawFrame(6).I32(4, t).I32(74, 15).I32(78, 9)));
  ASSERT_TRUE(m_.RecvBytes(19, got));
  EXPECT_NE(Le32(got, 15), 0);

  // An unknown table name is refused; closing answers 0.
  text = "v1," + std::to_string(db_) + ",NOSUCH,0," + items;
  EXPECT_EQ(Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4), 0);
  EXPECT_EQ(Ask(RawFrame(4).I32(4, t)).I32(4), 0);
}

TEST_F(CursorTest, SavesNewAndChangedRecordsThroughTheBaseTable) {
  std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS order by ID");
  ASSERT_NE(c, 0);
  auto save = [&](std::int32_t cut, const std::string& rec, std::string& stored) {
    RawFrame r;
    EXPECT_TRUE(m_.Send(RawFrame(46).I32(86, c).I32(78, cut).I32(74, 31).I32(82, 31).I64(90, 0)));
    EXPECT_TRUE(m_.Write(rec));
    EXPECT_TRUE(m_.Write(rec));
    EXPECT_TRUE(m_.Recv(r));
    EXPECT_TRUE(m_.RecvBytes(31, stored));
    return r;
  };
  std::string rec(31, '\0'), stored;
  rec[4] = 4;
  rec.replace(5, 4, "Kiwi");
  RawFrame r = save(0, rec, stored);  // new, key 0: the store assigns 14
  EXPECT_EQ(r.I32(4) & 0xFF, 1);
  EXPECT_EQ(r.I32(74), 5);
  EXPECT_EQ(Le32(stored, 0), 14);
  EXPECT_EQ(StrField(stored, 4), "Kiwi");
  EXPECT_EQ(Count(c), 5);
  rec[0] = 11;
  rec.replace(5, 5, "Kasha");
  rec[4] = 5;
  r = save(1, rec, stored);  // change of key 11
  EXPECT_EQ(r.I32(4) & 0xFF, 1);
  EXPECT_EQ(r.I32(74), 2);
  std::string got;
  ASSERT_TRUE(Fetch(c, 2, 0, got));
  EXPECT_EQ(StrField(got, 4), "Kasha");
  rec[0] = 99;
  r = save(1, rec, stored);  // no such key
  EXPECT_EQ(r.I32(4) & 0xFF, 0);
  EXPECT_NE(r.I32(98), 0);
}

TEST_F(CursorTest, AFieldlessStructureTakesTheResultsColumns) {
  // Names in 1251, the literal's content in 866 ("щ" is 0xE9 there).
  std::string sel = std::string("select * from Товары where Имя like '"_w) + "\xE9%'";
  std::string text = "v1," + std::to_string(db_) + ",?,\"" + sel + "\",0,{SUPPLY,ANY,0,0,0,[]}";
  RawFrame r = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
  std::int32_t c = r.I32(4);
  ASSERT_NE(c, 0) << r.I32(98);
  RawFrame f = Ask(RawFrame(77).I32(74, c));
  ASSERT_TRUE(m_.RecvBytes(static_cast<std::size_t>(f.I32(74)), text));
  // Код int64 at 1, Имя string at 9 (256 bytes), Цена double at 265, Дата date at 273.
  std::string want = "v1,{SUPPLY,ANY,4,276,0,[{Код,73,1,8,15,0,1}{Имя,67,9,256,9,0,2}"_w +
                     std::string("{Цена,70,265,8,12,0,3}{Дата,68,273,4,26,0,4}]}"_w);
  EXPECT_EQ(text, want);
  std::string rec;
  ASSERT_TRUE(Fetch(c, 0, 0, rec, 276));
  EXPECT_EQ(Le32(rec, 0), 7);
  EXPECT_EQ(StrField(rec, 8), "\x99\xA8");  // "Щи" in 866
  EXPECT_EQ(rec.substr(272, 4), std::string("\x0E\x0C\xEA\x07", 4));

  // Tables and their columns are found by Cyrillic names in any case.
  text = "v1," + std::to_string(db_) + "," + "товары,0,{SUPPLY,T,2,12,1,[{КОД,76,1,4,7,1,1}{ЦЕНА,70,5,8,12,0,2}]}"_w;
  r = Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text);
  ASSERT_NE(r.I32(4), 0);
  std::string got;
  ASSERT_TRUE(m_.Send(RawFrame(6).I32(4, r.I32(4)).I32(74, 12).I32(78, 1)));
  ASSERT_TRUE(m_.RecvBytes(16, got));
  EXPECT_EQ(Le32(got, 0), 7);
  EXPECT_DOUBLE_EQ(DoubleField(got, 4), 2.5);
}

TEST_F(CursorTest, AChangeByOneSessionRefreshesAndNotifiesTheOthersCursors) {
  RawSocket mb, rb;
  Open(mb, rb);
  std::int32_t dbb = Connect(mb, "SUPPLY", "IVANOV", "secret").I32(4);
  std::string sel = "v1," + std::to_string(dbb) + ",?,\"select ID, NAME from GOODS\",0," + kGoods;
  RawFrame r;
  ASSERT_TRUE(mb.Send(RawFrame(19).I32(74, static_cast<std::int32_t>(sel.size())), sel));
  ASSERT_TRUE(mb.Recv(r));
  std::int32_t cb = r.I32(4);
  ASSERT_NE(cb, 0);
  std::int32_t ca = OpenCursor("select ID from GOODS");

  const std::string items = "{SUPPLY,ITEMS,2,15,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}]}";
  std::string text = "v1," + std::to_string(db_) + ",GOODS,0," + items;
  std::int32_t t = Ask(RawFrame(17).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  std::string rec(15, '\0');
  rec[4] = 1;
  rec[5] = 'Z';
  EXPECT_EQ(Ask(RawFrame(8).I32(4, t).I32(74, 15), rec).I32(78) & 0xFF, 1);

  RawFrame n;
  ASSERT_TRUE(rb.Recv(n));
  EXPECT_EQ(n.I32(0), 50);
  EXPECT_EQ(n.I32(4), cb);
  EXPECT_EQ(n.b[78], 0);
  EXPECT_TRUE(r_.Quiet());  // the changing session hears nothing
  ASSERT_TRUE(mb.Send(RawFrame(26).I32(86, cb)));
  ASSERT_TRUE(mb.Recv(r));
  EXPECT_EQ(r.I32(4), 5);
  EXPECT_EQ(Count(ca), 5);
}

TEST_F(CursorTest, FaultHooksBendReplies) {
  std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS");
  ASSERT_NE(c, 0);
  srv_.Hooks().differentStructure = true;
  RawFrame f = Ask(RawFrame(77).I32(74, c));
  std::string text;
  ASSERT_TRUE(m_.RecvBytes(static_cast<std::size_t>(f.I32(74)), text));
  EXPECT_NE(text.find("GOODS_X"), std::string::npos);
  srv_.Hooks().differentStructure = false;
  srv_.Hooks().Arm(TFault::Tail(77, "v2,{broken"));
  srv_.Hooks().Arm(TFault::Patch(77, 74, 10));
  f = Ask(RawFrame(77).I32(74, c));
  ASSERT_TRUE(m_.RecvBytes(10, text));
  EXPECT_EQ(text, "v2,{broken");
  srv_.Hooks().Arm(TFault::Of(26, TFaultKind::DropAfterHeader));
  Ask(RawFrame(26).I32(86, c));
  EXPECT_TRUE(m_.PeerClosed());
}

}  // namespace

namespace {

// GOODS with 1000 more rows (keys 100..1099): a cursor over it is read from its
// statement only as far as requests reach.
class LargeCursorTest : public CursorTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    CursorTest::SetUpData(store);
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("insert into GOODS (ID, NAME, PRICE) with recursive s(v) as (select 100 union all "
                          "select v + 1 from s where v < 1099) select v, 'row', v from s",
                          {}, err));
  }
  // A frame request of command 81; the decoded block (head and rows) when one comes.
  std::string Frame(std::int32_t c, std::int32_t op, std::int32_t qal, std::int32_t n = 0, std::int32_t step = 0) {
    RawFrame rq = RawFrame(81).I32(86, c).I32(78, op).I32(82, qal).I32(90, n);
    rq.b[73] = static_cast<std::uint8_t>(step);
    RawFrame r = Ask(rq);
    std::string coded, plain(static_cast<std::size_t>(std::max(r.I32(74), 0)), '\0');
    if (op == 0 || !(r.I32(78) & 0xFF)) return {};
    EXPECT_TRUE(m_.RecvBytes(static_cast<std::size_t>(r.I32(86)), coded));
    std::int32_t got = static_cast<std::int32_t>(plain.size());
    EXPECT_TRUE(HuffDecode(coded.data(), static_cast<std::int32_t>(coded.size()), plain.data(), got));
    return plain;
  }
  // Command 42 in a transaction of its own, on this session or on s with its
  // database db; the server's error.
  std::int32_t Exec42(const std::string& text, RawSocket* s = nullptr, std::int32_t db = 0) {
    const auto ask = [&](const RawFrame& f, const std::string& tail = {}) {
      if (!s) return Ask(f, tail);
      RawFrame r;
      EXPECT_TRUE(s->Send(f, tail));
      EXPECT_TRUE(s->Recv(r));
      return r;
    };
    if (!s) db = db_;
    RawFrame r = ask(RawFrame(35).I32(4, db));
    const std::int64_t t = r.I64(90);
    r = ask(RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text);
    const std::int32_t err = r.I32(98);
    ask(RawFrame(err ? 37 : 36).I32(4, db).I64(90, t));
    return err;
  }
};

// Frames, counts and fetches of a cursor whose rows are read as they are asked
// for answer what the whole result gives: the first frame, a page forward, the
// bottom frame, the count, the last row.
TEST_F(LargeCursorTest, AnswersTheWholeResultWhileReadingAsAsked) {
  const std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS order by ID");
  ASSERT_NE(c, 0);
  Frame(c, 0, 10);  // init, 10 rows
  struct Step {
    std::int32_t op, n, step;
    std::int32_t qnt, ron, firstKey;
  } steps[] = {
      {2, 1, 0, 10, 1, 10},         // fill from row 1
      {7, 0, 6, 10, 10, 105},       // page forward: the old last row leads
      {7, 0, 2, 10, 995, 1090},     // bottom
      {7, 0, 5, 10, 986, 1081},     // page back
      {2, 1001, 0, 4, 1001, 1096},  // fill near the end: four rows left
  };
  for (const Step& st : steps) {
    const std::string b = Frame(c, st.op, 10, st.n, st.step);
    ASSERT_EQ(b.size(), 16u + 2 * 10 * 31) << st.op << " " << st.step;
    EXPECT_EQ(Le32(b, 0), st.qnt) << st.op << " " << st.step;
    EXPECT_EQ(Le32(b, 12), st.ron) << st.op << " " << st.step;
    EXPECT_EQ(Le32(b, 16), st.firstKey) << st.op << " " << st.step;
    EXPECT_EQ(b.substr(16, 310), b.substr(326)) << "data and kern rows";
  }
  EXPECT_EQ(Count(c), 1004);
  std::string rec;
  ASSERT_TRUE(Fetch(c, 1, 0, rec));
  EXPECT_EQ(Le32(rec, 0), 1099);
}

// A scan pages forward while the session codes each next page ahead: the pages are those of fresh steps, and a change between two
// steps, by another session or by this one, shows in the next page; so does a
// fill elsewhere, while a count leaves the frame where it was.
TEST_F(LargeCursorTest, PagesCodedAheadGiveWhatFreshStepsGive) {
  RawSocket mb, rb;
  Open(mb, rb);
  const std::int32_t dbb = Connect(mb, "SUPPLY", "IVANOV", "secret").I32(4);
  const std::int32_t c = OpenCursor("select ID, NAME, PRICE from GOODS order by ID");
  ASSERT_NE(c, 0);
  const auto name = [](const std::string& b, int row) { return StrField(b, 16 + 31 * (row - 1) + 4); };
  struct Step {
    const char* change;  // an update between the last step and this one
    bool mine;           // made by this session, not by the other
    std::int32_t fillAt; // a fill of the frame from this row between the steps, 0 for none
    bool count;          // a count of the cursor between the steps
    std::int32_t ron;
    const char* name5;   // the fifth row's name
  } steps[] = {
      {nullptr, false, 0, false, 10, "row"},
      {nullptr, false, 0, false, 19, "row"},
      {"update GOODS set NAME = 'other' where ID = 127", false, 0, false, 28, "other"},
      {"update GOODS set NAME = 'mine' where ID = 136", true, 0, false, 37, "mine"},
      {nullptr, false, 0, false, 46, "row"},
      {nullptr, false, 0, true, 55, "row"},
      {nullptr, false, 500, false, 509, "row"},
      {nullptr, false, 0, false, 518, "row"},
  };
  Frame(c, 0, 10);
  Frame(c, 2, 10, 1);
  for (const Step& st : steps) {
    if (st.change) {
      ASSERT_EQ(Exec42(st.change, st.mine ? nullptr : &mb, dbb), 0);
    }
    if (st.fillAt) {
      EXPECT_EQ(Le32(Frame(c, 2, 10, st.fillAt), 12), st.fillAt);
    }
    if (st.count) {
      EXPECT_EQ(Count(c), 1004);
    }
    const std::string b = Frame(c, 7, 10, 0, frcuPGU);
    ASSERT_EQ(b.size(), 16u + 2 * 10 * 31);
    EXPECT_EQ(Le32(b, 12), st.ron);
    EXPECT_EQ(Le32(b, 16 + 31 * 4), 95 + st.ron + 4) << st.ron;
    EXPECT_EQ(name(b, 5), st.name5) << st.ron;
    EXPECT_EQ(b.substr(16, 310), b.substr(326)) << "data and kern rows";
  }
  rb.Close();
  mb.Close();
}

// A statement of the same connection that SQLite refuses while a read is under
// way (dropping a table) first reads the half-read cursor to its end: the drop
// succeeds and the cursor keeps every row.
TEST_F(LargeCursorTest, AChangeOfItsConnectionFinishesAHalfReadCursor) {
  const std::int32_t c = OpenCursor("select ID from GOODS order by ID");
  ASSERT_NE(c, 0);
  std::string rec;
  ASSERT_TRUE(Fetch(c, 0, 0, rec));
  EXPECT_EQ(Le32(rec, 0), 10);
  EXPECT_EQ(Exec42(std::string("drop table Товары"_w)), 0);
  EXPECT_EQ(Count(c), 1004);
  ASSERT_TRUE(Fetch(c, 1, 0, rec));
  EXPECT_EQ(Le32(rec, 0), 1099);
}

// STOCK made with its declared columns: a key, a STRING(10), a DATE.
class DeclaredCursorTest : public CursorTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    CursorTest::SetUpData(store);
    std::int32_t err = 0;
    ASSERT_TRUE(CreateDialectTable(store, "STOCK", "ID LONGINT PRIMARY KEY, NAME STRING(10), DD DATE", err)) << err;
    ASSERT_TRUE(store.Run("insert into STOCK values (1, 'one', '2024-01-01'), (2, 'two', '2024-01-02')", {}, err));
  }
  // A cursor whose structure the server gives, and that structure's text.
  std::int32_t OpenBare(const std::string& sel, std::string& structure) {
    std::string text = "v1," + std::to_string(db_) + ",?,\"" + sel + "\",0,{SUPPLY,ANY,0,0,0,[]}";
    RawFrame r = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
    EXPECT_NE(r.I32(4), 0) << sel << " " << r.I32(98);
    RawFrame f = Ask(RawFrame(77).I32(74, r.I32(4)));
    EXPECT_TRUE(m_.RecvBytes(static_cast<std::size_t>(f.I32(74)), structure));
    return r.I32(4);
  }
  // Command 46 of a record of STOCK's structure (key area empty): the reply's error.
  std::int32_t Save(std::int32_t c, std::int32_t cut, const std::string& rec) {
    RawFrame r;
    EXPECT_TRUE(m_.Send(RawFrame(46).I32(86, c).I32(78, cut).I32(74, 0).I32(82, static_cast<std::int32_t>(rec.size())), rec));
    std::string stored;
    EXPECT_TRUE(m_.Recv(r));
    EXPECT_TRUE(m_.RecvBytes(rec.size(), stored));
    return r.I32(98);
  }
};

// "*" and "T.*" give the columns as naming them does: their declared types
// (a date, a string of its size) and the key, so a key positions and a
// record saves.
TEST_F(DeclaredCursorTest, AStarGivesTheDeclaredColumnsTypesAndKey) {
  std::string named, star, qualified;
  OpenBare("select ID, NAME, DD from STOCK", named);
  const std::int32_t c = OpenBare("select * from STOCK", star);
  OpenBare("select S.* from STOCK as S", qualified);
  // The table opened by its name, as a stored view.
  std::string text = "v1," + std::to_string(db_) + ",stock,\".\",0,{SUPPLY,ANY,0,0,0,[]}";
  RawFrame r = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
  ASSERT_NE(r.I32(4), 0) << r.I32(98);
  RawFrame f = Ask(RawFrame(77).I32(74, r.I32(4)));
  std::string byName;
  ASSERT_TRUE(m_.RecvBytes(static_cast<std::size_t>(f.I32(74)), byName));
  // ID longint key at 1 (4 bytes), NAME string at 5 (11 bytes), DD date at 16.
  EXPECT_EQ(named, "v1,{SUPPLY,ANY,3,19,1,[{ID,73,1,4,7,1,1}{NAME,67,5,11,9,0,2}{DD,68,16,4,26,0,3}]}");
  EXPECT_EQ(star, named);
  EXPECT_EQ(qualified, named);
  EXPECT_EQ(byName, named);
  EXPECT_EQ(Ask(RawFrame(47).I32(86, c).I64(90, 2)).I32(4), 2);
  std::string rec(19, '\0');
  rec[0] = 2;
  rec[4] = 3;
  rec.replace(5, 3, "TWO");
  EXPECT_EQ(Save(c, cutUPD, rec), 0);
}

// A text longer than its STRING(n) column is refused with 114, whether a
// record of a wider field or a statement brings it.
TEST_F(DeclaredCursorTest, AStringLongerThanItsColumnIsRefused) {
  // NAME as a string of 20 characters at 5, DD at 26.
  const std::string wide = "{SUPPLY,STOCK,3,29,1,[{ID,76,1,4,7,1,1}{NAME,67,5,21,9,0,2}{DD,68,26,4,26,0,3}]}";
  std::string text = "v1," + std::to_string(db_) + ",?,\"select * from STOCK\",0," + wide;
  const std::int32_t c = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4);
  ASSERT_NE(c, 0);
  std::string rec(29, '\0');
  rec[0] = 1;
  rec[4] = 11;
  rec.replace(5, 11, "elevenchars");
  EXPECT_EQ(Save(c, cutUPD, rec), 114);
  rec[0] = 0;  // a new row's key from the store
  EXPECT_EQ(Save(c, cutNEW, rec), 114);
  rec[0] = 1;
  rec[4] = 10;  // ten fit
  EXPECT_EQ(Save(c, cutUPD, rec), 0);
  const auto exec = [&](const std::string& text) {
    RawFrame r = Ask(RawFrame(35).I32(4, db_));
    const std::int64_t t = r.I64(90);
    r = Ask(RawFrame(42).I32(4, db_).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text);
    Ask(RawFrame(37).I32(4, db_).I64(90, t));
    return r.I32(98);
  };
  EXPECT_EQ(exec("update STOCK set NAME = 'elevenchars' where ID = 2"), 114);
  EXPECT_EQ(exec("update STOCK set NAME = '\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9' where ID = 2"), 0);  // ten letters
}

// Opening a cursor outside a transaction costs the same whatever the session's
// other cursors hold: after one with no end in sight (a cross join of 10^9
// rows) is half read, the next opens at once and sees a commit made before it;
// a half-read cursor over the changed table is read again at its next use.
TEST_F(LargeCursorTest, AnOpenNeitherReadsNorChangesTheSessionsOtherCursors) {
  RawSocket mb, rb;
  Open(mb, rb);
  const std::int32_t dbb = Connect(mb, "SUPPLY", "IVANOV", "secret").I32(4);
  ASSERT_EQ(Exec42("create table MARKS (A integer)"), 0);
  std::string rec;
  const std::int32_t endless = OpenCursor("select a.ID, a.NAME from GOODS a, GOODS b, GOODS c");
  ASSERT_NE(endless, 0);
  ASSERT_TRUE(Fetch(endless, fetFirst, 0, rec));
  const char* marked = "select ID, NAME, (select count(*) from MARKS) as PRICE from GOODS order by ID";
  const std::int32_t before = OpenCursor(marked);
  ASSERT_TRUE(Fetch(before, fetFirst, 0, rec));
  EXPECT_EQ(DoubleField(rec, 15), 0);

  ASSERT_EQ(Exec42("insert into MARKS values (1)", &mb, dbb), 0);
  const std::int32_t after = OpenCursor(marked);
  ASSERT_NE(after, 0);
  EXPECT_EQ(Count(after), 1004);
  ASSERT_TRUE(Fetch(after, fetLast, 0, rec));
  EXPECT_EQ(DoubleField(rec, 15), 1);
  ASSERT_TRUE(Fetch(before, fetLast, 0, rec));
  EXPECT_EQ(DoubleField(rec, 15), 1);
  EXPECT_TRUE(Fetch(endless, fetRel, 1, rec));
}

}  // namespace
