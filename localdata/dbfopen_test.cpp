// Opening dBASE files: a file laid out by Python's struct (the dBASE III layout,
// independent of our writer) is read through the view, and damaged headers are
// refused without reading past the file.
#include "localdata/dbfopen.h"

#include <fstream>
#include <iterator>

#include "localdata/blktest.h"
#include "localdata/dbu.h"

namespace {

// Two fields NAME C(6) and QTY N(4), two records, language driver 866.
const char* kMakeDbf =
    "import struct,sys\n"
    "f=open(sys.argv[1],\"wb\")\n"
    "f.write(struct.pack(\"<BBBBIHH17xB2x\",3,121,1,2,2,32+64+1,11,0x65))\n"
    "f.write(struct.pack(\"<11sc4xBB14x\",b\"NAME\",b\"C\",6,0))\n"
    "f.write(struct.pack(\"<11sc4xBB14x\",b\"QTY\",b\"N\",4,0))\n"
    "f.write(b\"\\r\"+b\" Alpha   12\"+b\" Beta    -7\"+b\"\\x1a\")\n";

class DbaseOpen : public BlockTables {
 protected:
  FISA Fis() {
    FISA f;
    FIPRA name, qty, none;
    name.tit = "Name", name.typ = 's', name.ofset = 1, name.lenf = 7, name.tfbs = fbtStrn;
    qty.tit = "QTY", qty.typ = 'l', qty.ofset = 8, qty.lenf = 4, qty.tfbs = fbtLint;
    none.tit = "OTHER", none.typ = 'l', none.ofset = 12, none.lenf = 4, none.tfbs = fbtLint;
    f.paf = {name, qty, none};
    f.qfl = 3, f.siz = 15;
    return f;
  }
  std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(DbaseOpen, FileFromPythonIsReadThroughTheView) {
  const std::string path = (dir_ / "p.dbf").string();
  Python(kMakeDbf, path);
  const FISA fis = Fis();
  BDSK dat;
  std::int32_t err = -1;
  ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(dat.rq, 2);
  std::uint8_t rec[15];
  std::memset(rec, 0xEE, sizeof rec);
  ASSERT_TRUE(InpRecBlk(2, dat, rec));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 5), std::string("\x04" "Beta"));
  std::int32_t qty = 0, other = 1;
  std::memcpy(&qty, rec + 7, 4);
  std::memcpy(&other, rec + 11, 4);
  EXPECT_EQ(qty, -7);
  EXPECT_EQ(other, 0);  // no dBASE field of that name: left cleared
  CloseDbfUbn(dat, true);
}

TEST_F(DbaseOpen, DamagedHeadersAreRefused) {
  const std::string path = (dir_ / "p.dbf").string();
  Python(kMakeDbf, path);
  const std::vector<std::uint8_t> good = Bytes(path);
  ASSERT_EQ(good.size(), 32u + 64u + 1u + 22u + 1u);
  DbfHead h;
  std::int32_t err = -1;
  ASSERT_TRUE(ReadDbfHead(good.data(), good.size(), h, err));
  ASSERT_EQ(h.flds.size(), 2u);
  EXPECT_EQ(h.flds[1].ofs, 7u);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::size_t size;
  } cases[] = {
      {"record count beyond the file", 4, 3, good.size()},
      {"huge record count", 7, 0x80, good.size()},
      {"header longer than the file", 9, 0x10, good.size()},
      {"header too short for one mark", 8, 32, good.size()},
      {"no end mark of the descriptors", 96, ' ', good.size()},
      {"fields wider than the record", 10, 10, good.size()},
      {"zero-length field", 48, 0, good.size()},
      {"file cut inside the records", 0, 3, good.size() - 12},
      {"file cut inside the header", 0, 3, 40},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
    bad[c.at] = c.value;
    err = 0;
    EXPECT_FALSE(ReadDbfHead(bad.data(), bad.size(), h, err)) << c.what;
    EXPECT_EQ(err, kDbfBadHeader) << c.what;
  }
  BDSK dat;
  const FISA fis = Fis();
  EXPECT_FALSE(OpenDbfUbn((dir_ / "none.dbf").string(), &fis, dat, err));
  EXPECT_EQ(err, kDbfNoFile);
}

}  // namespace
