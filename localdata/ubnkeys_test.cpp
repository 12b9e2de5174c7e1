// Keyed field reads and writes, search orders and the scan's check value on
// server handles, against a real turvsqld.
#include "foundation/cp1251.h"
#include "foundation/crc32.h"
#include "localdata/frames.h"
#include "testing/localdata/nyrtest.h"
#include "localdata/ubina.h"

namespace {

using ServerKeys = NyrTest;

const std::string kByName = "select ID, NAME, PRICE from GOODS order by NAME";

std::string ReadBlob(BDSK& dat, const std::string& field, std::int64_t key, bool& ok, std::int32_t& err) {
  void* data = nullptr;
  std::int32_t size = -7;
  ok = ReadKyBlobUbn(dat, field, data, size, err, key);
  std::string s(static_cast<const char*>(data), data ? static_cast<std::size_t>(size) : 0);
  if (!data) {
    EXPECT_EQ(size, 0);
  }
  FreeKyBlobUbn(data, size);
  EXPECT_EQ(data, nullptr);
  return s;
}

TEST_F(ServerKeys, KeyedFieldsAreReadAndWrittenOnlyThroughACursor) {
  BDSK cur;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NOTE from NOTES order by ID", cur, 0));
  std::int32_t err = -1;
  bool ok = false;
  struct Case {
    std::int64_t key;
    const char* field;
    std::string text;
  };
  // Texts come in the program's code page; the field's name in any case.
  for (const Case& c : {Case{1, "NOTE", "Заметка 1"_w}, Case{3, "note", "Заметка 3"_w}}) {
    EXPECT_EQ(ReadKyStringUbn(cur, c.field, err, c.key), c.text) << c.key;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ReadBlob(cur, c.field, c.key, ok, err), c.text) << c.key;
    EXPECT_TRUE(ok);
  }
  // A key the cursor does not hold, a field that is no memo: nothing, with the server's code.
  for (const auto& [field, key] : {std::pair<const char*, std::int64_t>{"NOTE", 99}, {"ID", 1}}) {
    EXPECT_EQ(ReadBlob(cur, field, key, ok, err), "") << field;
    EXPECT_FALSE(ok);
    EXPECT_NE(err, 0);
  }

  ASSERT_TRUE(UpdateKyStringUbn(cur, "NOTE", "Новая"_w, err, 2)) << err;
  EXPECT_EQ(ReadKyStringUbn(cur, "NOTE", err, 2), "Новая"_w);
  BDSK other;  // the server keeps it: a cursor of its own reads it
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NOTE from NOTES order by ID", other, 0));
  EXPECT_EQ(ReadKyStringUbn(other, "NOTE", err, 2), "Новая"_w);
  CloseUbnNyr(other);

  // A table handle reads nothing by key and writes nothing; a local table neither.
  BDSK tmp;
  ASSERT_TRUE(TempTableUbnNyr(db, "TMPG", &Rig().Goods(), 0, tmp));
  BDSK local;
  ASSERT_TRUE(OpenFisaBlk("", &Rig().Goods(), local, 0, 1));
  for (BDSK* d : {&tmp, &local}) {
    EXPECT_EQ(ReadKyStringUbn(*d, "NOTE", err, 1), "");
    EXPECT_EQ(ReadBlob(*d, "NOTE", 1, ok, err), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(UpdateKyStringUbn(*d, "NOTE", "x", err, 1));
  }
  CloseUbn(local);
  CloseUbnNyr(tmp);
  CloseUbnNyr(cur);
}

TEST_F(ServerKeys, SearchOrdersFindTheFirstAndTheLastRowOfAPrefix) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, kByName, dat, 0));
  // Names in the cursor's order: the rows starting with g15 lie between those
  // below "g15" and those below "g16".
  const std::int32_t first = Rig().ServerCount("select ID from GOODS where NAME < 'g15'") + 1;
  const std::int32_t last = Rig().ServerCount("select ID from GOODS where NAME < 'g16'");
  ASSERT_GT(last, first);
  struct Case {
    const char* text;
    bool max, found;
    std::int32_t n;
  };
  for (const Case& c : {Case{"G15", false, true, first}, Case{"g15", true, true, last},
                        Case{"ZZ", false, false, 0}, Case{"ZZ", true, false, 0}}) {
    std::int32_t n = -1;
    const bool found = c.max ? SearchOrderMaxUbn(dat, ShortStr(c.text), n) : SearchOrderUbn(dat, ShortStr(c.text), n);
    EXPECT_EQ(found, c.found) << c.text << c.max;
    EXPECT_EQ(n, c.n) << c.text << c.max;
  }
  // The server's cursor now stands on the last row found: a fetch of another
  // row counts from there, and so it does after a key positioned it.
  ASSERT_TRUE(SeekRecNyr(first, dat));
  EXPECT_EQ(NameOf(AtRecNyr(dat)), "g15");
  EXPECT_EQ(PosKeyUbn(dat, 2), Rig().ServerCount("select ID from GOODS where NAME < 'g2'") + 1);
  ASSERT_TRUE(SeekRecNyr(first + 1, dat));
  EXPECT_EQ(NameOf(AtRecNyr(dat)), "g150");
  CloseUbnNyr(dat);

  // Only a cursor is searched.
  BDSK tmp;
  ASSERT_TRUE(TempTableUbnNyr(db, "TMPG", &Rig().Goods(), 0, tmp));
  std::int32_t n = -1;
  EXPECT_FALSE(SearchOrderUbn(tmp, ShortStr("G"), n));
  EXPECT_FALSE(SearchOrderMaxUbn(tmp, ShortStr("G"), n));
  CloseUbnNyr(tmp);
}

TEST_F(ServerKeys, AScanFoldsEveryRecordIntoItsCheckValueOnce) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NAME, PRICE from GOODS where ID <= 250 order by ID", dat, 0));
  std::string all;
  std::uint32_t crc = 0xFFFFFFFF;
  ASSERT_TRUE(BegScanUbn(dat, 99));
  dat.jes->crcFrame = &crc;
  while (const std::uint8_t* r = NextScanUbn(dat)) all.append(reinterpret_cast<const char*>(r), dat.jes->rz);
  // The end of the data ends the check as well: the pointer is dropped.
  EXPECT_EQ(dat.jes->crcFrame, nullptr);
  EndScanUbn(dat);
  EXPECT_EQ(all.size(), 250u * static_cast<std::size_t>(dat.jes->rz));
  // No final inversion: the complement of zlib's value of the same bytes.
  Spit(P("scan.bin"), all);
  const std::string z = Py("import sys, zlib\nprint(zlib.crc32(open(sys.argv[1], 'rb').read()))\n", P("scan.bin"));
  EXPECT_EQ(std::to_string(~crc), z.substr(0, z.find('\n')));
  CloseUbnNyr(dat);
}

}  // namespace
