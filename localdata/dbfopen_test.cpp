// Opening dBASE files: a file laid out by Python's struct (the dBASE III layout,
// independent of our writer) is read through the view, damaged headers are
// refused without reading past the file, changed records are saved back as
// Python reads them, and an NTX index that Python builds orders the steps.
#include "localdata/dbfopen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/cp1251.h"
#include "testing/foundation/asuser.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "testing/localdata/blktest.h"
#include "localdata/dbu.h"
#include "localdata/ntx.h"
#include "localdata/valtext.h"

namespace {

// Two fields NAME C(6) and QTY N(4), two records, language driver 866.
const char* kMakeDbf =
    "import struct,sys\n"
    "f=open(sys.argv[1],\"wb\")\n"
    "f.write(struct.pack(\"<BBBBIHH17xB2x\",3,121,1,2,2,32+64+1,11,0x65))\n"
    "f.write(struct.pack(\"<11sc4xBB14x\",b\"NAME\",b\"C\",6,0))\n"
    "f.write(struct.pack(\"<11sc4xBB14x\",b\"QTY\",b\"N\",4,0))\n"
    "f.write(b\"\\r\"+b\" Alpha   12\"+b\" Beta    -7\"+b\"\\x1a\")\n";

// Every field kind: NAME C10, QTY N6, PRICE N9.2, DAY D, OK L, WHEN C20 (a moment
// as value text), CODE C5 (a number as text); the second record is marked deleted.
const char kMakeKinds[] = R"PY(
import struct, sys
rows = [b" Oak           12     1.5020210305T5.03.2021 13:05:09    101",
        b"*Ash            3    20.0020200101F                       42",
        b" Pine          -7     0.25        ?1.2.2003 10:20:30       7"]
flds = [(b"NAME", b"C", 10, 0), (b"QTY", b"N", 6, 0), (b"PRICE", b"N", 9, 2), (b"DAY", b"D", 8, 0),
        (b"OK", b"L", 1, 0), (b"WHEN", b"C", 20, 0), (b"CODE", b"C", 5, 0)]
f = open(sys.argv[1], "wb")
f.write(struct.pack("<BBBBIHH17xB2x", 3, 99, 1, 2, len(rows), 32 + 32 * len(flds) + 1, 60, 0x65))
for n, t, l, d in flds: f.write(struct.pack("<11sc4xBB14x", n, t, l, d))
f.write(b"\r" + b"".join(r.ljust(60) for r in rows) + b"\x1a")
)PY";

// Python reading a dBASE file back: header, whether its date is today, then
// every record between bars, then what follows the records.
const char kReadDbf[] = R"PY(
import struct, sys, datetime
b = open(sys.argv[1], "rb").read()
v, y, m, d, rq, ro, rz = struct.unpack_from("<BBBBIHH", b, 0)
print(rq, ro, rz, datetime.date(1900 + y, m, d) == datetime.date.today())
for i in range(rq): print("|" + b[ro + i * rz:ro + (i + 1) * rz].decode("ascii") + "|")
print(b[ro + rq * rz:].hex())
)PY";

// NAME C10 with eleven names, and an index on NAME: a header page whose root
// offset is at byte 4, a root of two keys over three leaves of three keys.
// argv[2]: "good", or "far" for a root offset beyond the file.
const char kMakeIndexed[] = R"PY(
import struct, sys
base, how = sys.argv[1], sys.argv[2]
names = [b"Oak", b"Ash", b"Pine", b"Elm", b"Fir", b"Yew", b"Birch", b"Alder", b"Lime", b"Beech", b"Maple"]
f = open(base + ".dbf", "wb")
f.write(struct.pack("<BBBBIHH17xB2x", 3, 99, 1, 2, len(names), 65, 11, 0x65))
f.write(struct.pack("<11sc4xBB14x", b"NAME", b"C", 10, 0))
f.write(b"\r" + b"".join(b" " + n.ljust(10) for n in names) + b"\x1a")
f.close()
items = sorted((n, i + 1) for i, n in enumerate(names))
leaves, root, i = [], [], 0
while i < len(items):
    leaves.append(items[i:i + 3]); i += 3
    if i < len(items): root.append(items[i]); i += 1
def page(keys, children):
    b = bytearray(1024)
    struct.pack_into("<H", b, 0, len(keys))
    pos = 2 + 2 * (len(keys) + 1)
    for k in range(len(keys) + 1):
        struct.pack_into("<H", b, 2 + 2 * k, pos)
        key, rec = keys[k] if k < len(keys) else (b"", 0)
        struct.pack_into("<II10s", b, pos, children[k] if children else 0, rec, key.ljust(10))
        pos += 18
    return bytes(b)
head = bytearray(1024)
struct.pack_into("<HHIIHH", head, 0, 6, 1, 1024 if how == "good" else 99 * 1024, 5 * 1024, 18, 10)
leafs = [1024 * (2 + k) for k in range(len(leaves))]
open(base + ".ntx", "wb").write(head + page(root, leafs) + b"".join(page(l, None) for l in leaves))
)PY";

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
  // Opens the cities table at path, sets record 2's QTY to qty and saves it.
  bool SaveRomesQuantity(const std::string& path, const FISA& fis, std::int32_t qty) {
    BDSK dat;
    std::int32_t err = -1;
    if (!OpenDbfUbn(path, &fis, dat, err)) return false;
    std::uint8_t r[19];
    bool ok = InpRecBlk(2, dat, r);
    std::memcpy(r + 7, &qty, 4);
    ok = ok && OutRecBlk(2, dat, r) && SaveDbfUbn(dat, err, detail_);
    CloseDbfUbn(dat, true);
    return ok;
  }
  std::string detail_;  // what a failed save said of the value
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

// The name is the system's (1251), made UTF-8 at the system call as every file
// name is; the file saves back to the same name.
TEST_F(DbaseOpen, ANameIn1251IsTheFileOfThatName) {
  Python(kMakeDbf, (dir_ / "ё.dbf").string());
  const FISA fis = Fis();
  BDSK dat;
  std::int32_t err = -1;
  ASSERT_TRUE(OpenDbfUbn(cp1251::Utf8To1251((dir_ / "ё.dbf").string()), &fis, dat, err));
  EXPECT_EQ(dat.rq, 2);
  EXPECT_TRUE(SaveDbfUbn(dat, err, detail_));
  CloseDbfUbn(dat, true);
  EXPECT_EQ(Bytes((dir_ / "ё.dbf").string()).size(), 97u + 2 * 11 + 1);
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

FIPRA Prg(const char* tit, char typ, std::uint16_t ofset, std::uint16_t lenf, FINBAT t) {
  FIPRA f;
  f.tit = tit, f.typ = typ, f.ofset = ofset, f.lenf = lenf, f.tfbs = t;
  return f;
}

// The program record of kMakeKinds: Name string[10] @1, Qty long @12, Price double
// @16, Day date @24, Ok bool @28, When moment @29, Code long @33 (36 bytes).
struct Kinds {
  std::uint8_t b[36] = {};
  template <class T> void Set(int ofs, T v) { std::memcpy(b + ofs - 1, &v, sizeof v); }
  template <class T> T Get(int ofs) const {
    T v;
    std::memcpy(&v, b + ofs - 1, sizeof v);
    return v;
  }
  void Name(const std::string& n) {
    b[0] = static_cast<std::uint8_t>(n.size());
    std::memcpy(b + 1, n.data(), n.size());
  }
  static FISA Fis() {
    FISA f;
    f.paf = {Prg("NAME", 's', 1, 11, fbtStrn), Prg("QTY", 'l', 12, 4, fbtLint),  Prg("PRICE", 'y', 16, 8, fbtDoub),
             Prg("DAY", 'D', 24, 4, fbtDate),  Prg("OK", 'L', 28, 1, fbtBool),   Prg("WHEN", 'M', 29, 4, fbtDaTi),
             Prg("CODE", 'l', 33, 4, fbtLint)};
    f.qfl = 7, f.siz = 36;
    return f;
  }
};

TEST_F(DbaseOpen, ChangedRecordsAreSavedAsPythonReadsThem) {
  const std::string path = (dir_ / "k.dbf").string();
  Python(kMakeKinds, path);
  const FISA fis = Kinds::Fis();
  BDSK dat;
  std::int32_t err = -1;
  ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
  Kinds r;
  ASSERT_TRUE(InpRecBlk(1, dat, r.b));
  EXPECT_EQ(r.Get<std::int32_t>(12), 12);
  EXPECT_EQ(r.Get<double>(16), 1.5);
  EXPECT_EQ(r.Get<std::int32_t>(33), 101);
  BZTIDAT when;
  BZDATIM moment = r.Get<BZDATIM>(29);
  MomParts(moment, when, 0);
  EXPECT_EQ(std::vector<int>({when.d.j, when.d.m, when.d.d, when.t.h, when.t.m, when.t.s}),
            std::vector<int>({2021, 3, 5, 13, 5, 9}));
  // Stepping over the deleted record leaves it deleted.
  ASSERT_TRUE(InpRecBlk(2, dat, r.b));
  ASSERT_TRUE(InpRecBlk(3, dat, r.b));
  r.Name("Spruce");
  r.Set(16, 99.99);
  ASSERT_TRUE(OutRecBlk(3, dat, r.b));
  Kinds added;
  added.Name("New");
  added.Set(12, std::int32_t{5});
  ASSERT_TRUE(AddBlk(dat, added.b));
  ASSERT_TRUE(SeekBlk(1, dat));
  ASSERT_TRUE(SaveDbfUbn(dat, err, detail_));
  EXPECT_EQ(err, 0);
  CloseDbfUbn(dat, true);

  // Only the changed fields are written: the blank moment, the "?" of a logical
  // field and the moment's own text stay as they were; the new record is
  // written whole, no moment as the empty value text.
  EXPECT_EQ(Python(kReadDbf, path),
            "4 257 60 True\n"
            "| Oak           12     1.5020210305T5.03.2021 13:05:09    101|\n"
            "|*Ash            3    20.0020200101F                       42|\n"
            "| Spruce        -7    99.99        ?1.2.2003 10:20:30       7|\n"
            "| New            5     0.00        FNULL                    0|\n"
            "1a\n");
}

TEST_F(DbaseOpen, FailedSaveLeavesTheFile) {
  const std::filesystem::path folder = dir_ / "a";
  std::filesystem::create_directories(folder);
  Python(kMakeKinds, (folder / "k.dbf").string());
  const std::vector<std::uint8_t> before = Bytes((folder / "k.dbf").string());
  const FISA fis = Kinds::Fis();
  BDSK dat;
  std::int32_t err = -1;
  ASSERT_TRUE(OpenDbfUbn((folder / "k.dbf").string(), &fis, dat, err));
  Kinds r;
  ASSERT_TRUE(OutRecBlk(1, dat, r.b));
  std::filesystem::rename(folder, dir_ / "b");  // the file's folder is gone
  EXPECT_FALSE(SaveDbfUbn(dat, err, detail_));
  EXPECT_NE(err, 0);
  CloseDbfUbn(dat, true);
  EXPECT_EQ(Bytes((dir_ / "b" / "k.dbf").string()), before);
}

FISA NameFis() {
  FISA fis;
  fis.paf = {Prg("NAME", 's', 1, 11, fbtStrn)};
  fis.qfl = 1, fis.siz = 11;
  return fis;
}
std::string NameOf(const void* p) {
  const auto* b = static_cast<const char*>(p);
  return std::string(b + 1, static_cast<std::uint8_t>(b[0]));
}

// NAME C9, QTY N4, PRICE N6.2: a name longer than the program's string[7]
// holds, and numbers at the width of their fields.
const char kMakeCities[] = R"PY(
import struct, sys
rows = [b" Byzantium  12  1.50", b" Rome     -999999.99"]
flds = [(b"NAME", b"C", 9, 0), (b"QTY", b"N", 4, 0), (b"PRICE", b"N", 6, 2)]
f = open(sys.argv[1], "wb")
f.write(struct.pack("<BBBBIHH17xB2x", 3, 99, 1, 2, len(rows), 32 + 32 * len(flds) + 1, 20, 0x65))
for n, t, l, d in flds: f.write(struct.pack("<11sc4xBB14x", n, t, l, d))
f.write(b"\r" + b"".join(rows) + b"\x1a")
)PY";

// The records of a dBASE file as dbfread reads them; the names alone.
const char kDbfRead[] = "import sys, dbfread\nprint([list(r.values()) for r in dbfread.DBF(sys.argv[1])])\n";
const char kDbfReadEach[] =
    "import sys, dbfread\nfor p in sys.argv[1:]: print([list(r.values()) for r in dbfread.DBF(p)])\n";
const char kReadNames[] = "import sys, dbfread\nprint([[r[\"NAME\"]] for r in dbfread.DBF(sys.argv[1])])\n";

FISA CityFis() {
  FISA fis;
  fis.paf = {Prg("NAME", 's', 1, 7, fbtStrn), Prg("QTY", 'l', 8, 4, fbtLint), Prg("PRICE", 'y', 12, 8, fbtDoub)};
  fis.qfl = 3, fis.siz = 19;
  return fis;
}

// A save writes only what the program changed: a name the program's string
// cuts stays whole in the file, values at the width of their fields go in, and
// reals go in rounded to their field's decimals. A changed value its field
// cannot take whole (a number one digit too wide, also once rounded, an
// infinity) fails the save with 400215 naming the field, the record and the
// value at the field's decimals, and the file keeps its old records.
TEST_F(DbaseOpen, OnlyChangedValuesAreWrittenRoundedToTheirDecimalsAndNoneIsCut) {
  const std::string path = (dir_ / "c.dbf").string();
  const std::string made = (dir_ / "made.dbf").string();
  Python(kMakeCities, made);
  const FISA fis = CityFis();
  const std::string kept = "[['Byzantium', 12, 1.5], ['Rome', -999, 999.99]]\n";
  struct Case {
    std::int32_t rec;  // the record changed; 0: none
    std::int32_t qty;
    double price;
    const char* detail;  // empty: saved
    const char* after;   // what dbfread reads after the save
  } cases[] = {
      {0, 0, 0, "", "[['Byzantium', 12, 1.5], ['Rome', -999, 999.99]]\n"},
      {1, 9999, 1.5, "", "[['Byzantium', 9999, 1.5], ['Rome', -999, 999.99]]\n"},
      {2, -999, -99.99, "", "[['Byzantium', 12, 1.5], ['Rome', -999, -99.99]]\n"},
      {1, 10000, 1.5, "поле QTY, запись 1, значение [10000]", ""},
      {2, -1000, 999.99, "поле QTY, запись 2, значение [-1000]", ""},
      {1, 12, 0.1 + 0.2, "", "[['Byzantium', 12, 0.3], ['Rome', -999, 999.99]]\n"},
      {1, 12, 10.0 / 3, "", "[['Byzantium', 12, 3.33], ['Rome', -999, 999.99]]\n"},
      // The double nearest 2.675 lies below it.
      {1, 12, 2.675, "", "[['Byzantium', 12, 2.67], ['Rome', -999, 999.99]]\n"},
      {1, 12, -99.994, "", "[['Byzantium', 12, -99.99], ['Rome', -999, 999.99]]\n"},
      {2, -999, 1000, "поле PRICE, запись 2, значение [1000.00]", ""},
      {2, -999, 999.996, "поле PRICE, запись 2, значение [1000.00]", ""},
      {2, -999, -100, "поле PRICE, запись 2, значение [-100.00]", ""},
      {1, 12, std::numeric_limits<double>::infinity(), "поле PRICE, запись 1, значение [+Inf]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.detail) + " " + c.after);
    std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::uint8_t> before = Bytes(path);
    BDSK dat;
    std::int32_t err = -1;
    ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
    std::uint8_t r[19];
    ASSERT_TRUE(InpRecBlk(1, dat, r));
    EXPECT_EQ(NameOf(r), "Byzant") << "the program's string holds six characters";
    if (c.rec) {
      ASSERT_TRUE(InpRecBlk(c.rec, dat, r));
      std::memcpy(r + 7, &c.qty, 4);
      std::memcpy(r + 11, &c.price, 8);
      ASSERT_TRUE(OutRecBlk(c.rec, dat, r));
    }
    ASSERT_TRUE(InpRecBlk(c.rec == 1 ? 2 : 1, dat, r));  // stepping off the record writes it back
    const bool ok = SaveDbfUbn(dat, err, detail_);
    CloseDbfUbn(dat, true);
    if (*c.detail) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(err, kDbfValueNoFit);
      EXPECT_EQ(detail_, cp1251::Utf8To1251(c.detail));
      EXPECT_EQ(Bytes(path), before);
      continue;
    }
    ASSERT_TRUE(ok) << err;
    EXPECT_EQ(Python(kDbfRead, path), c.after);
    const std::vector<std::uint8_t> after = Bytes(path);
    ASSERT_EQ(after.size(), before.size());
    if (c.rec == 0) {
      EXPECT_TRUE(std::equal(after.begin() + 4, after.end(), before.begin() + 4)) << "all but the date";
    }
  }
  EXPECT_EQ(Python(kDbfRead, path), kept);
}

// Whatever file step of a save fails, the file holds its old records or the
// complete new ones, and no temporary file is left beside it.
TEST_F(DbaseOpen, AFailureAtAnyFileStepOfASaveKeepsTheOldFile) {
  const std::string path = (dir_ / "s" / "c.dbf").string();
  std::filesystem::create_directories(dir_ / "s");
  const FISA fis = CityFis();
  std::vector<std::uint8_t> before, fresh;
  const auto hits = SweepFileFaults(
      [&] {
        Python(kMakeCities, path);
        before = Bytes(path);
        return SaveRomesQuantity(path, fis, 77);
      },
      [&](const FileFaultHit* hit, bool ok) {
        // The close of the handle that only read the file loses nothing.
        const bool harmless = hit && hit->op == FileOp::Close && hit->path == path;
        EXPECT_EQ(ok, hit == nullptr || harmless);
        if (!ok) { EXPECT_EQ(Bytes(path), before); }
        if (ok) { EXPECT_EQ(Python(kDbfRead, path), "[['Byzantium', 12, 1.5], ['Rome', 77, 999.99]]\n"); }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "s"), {}), 1) << "no temporary file";
      });
  EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Write));
  EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Flush));
  EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Rename));
}

// Another program may change the table between the open and the save: a
// record appended, one changed in place, the file replaced by another. The
// save then refuses (kErrFileChanged) and keeps what that program wrote; a
// table no one else touched saves, and saves again.
TEST_F(DbaseOpen, ASaveNeverDropsWhatAnotherProgramWroteSinceTheOpen) {
  std::filesystem::create_directories(dir_ / "t");
  const std::string path = (dir_ / "t" / "c.dbf").string();
  const FISA fis = CityFis();
  const char kAppend[] = R"PY(
import struct, sys
b = bytearray(open(sys.argv[1], "rb").read())
rq, ro, rz = struct.unpack_from("<IHH", b, 4)
struct.pack_into("<I", b, 4, rq + 1)
open(sys.argv[1], "wb").write(b[:ro + rq * rz] + b" Carthage    3  2.00" + b"\x1a")
)PY";
  const char kRename[] = R"PY(
import sys
open(sys.argv[1] + ".new", "wb").write(open(sys.argv[1], "rb").read().replace(b"Rome", b"Roma"))
)PY";
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::int32_t err;
    const char* after;  // the records Python reads afterwards
  };
  const Case cases[] = {
      {"nothing", [] {}, 0, "[['Byzantium', 12, 1.5], ['Rome', 77, 999.99]]\n"},
      {"a record appended", [&] { Python(kAppend, path); }, 400022,
       "[['Byzantium', 12, 1.5], ['Rome', -999, 999.99], ['Carthage', 3, 2.0]]\n"},
      {"a file put in its place", [&] { Python(kRename, path), std::filesystem::rename(path + ".new", path); },
       400022, "[['Byzantium', 12, 1.5], ['Roma', -999, 999.99]]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Python(kMakeCities, path);
    BDSK dat;
    std::int32_t err = -1;
    ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
    std::uint8_t r[19];
    ASSERT_TRUE(InpRecBlk(2, dat, r));
    std::int32_t qty = 77;
    std::memcpy(r + 7, &qty, 4);
    ASSERT_TRUE(OutRecBlk(2, dat, r));
    c.meanwhile();
    EXPECT_EQ(SaveDbfUbn(dat, err, detail_), c.err == 0);
    EXPECT_EQ(err, c.err);
    if (c.err == 0) {
      // What this save wrote is the file the next save finds.
      qty = 78;
      std::memcpy(r + 7, &qty, 4);
      ASSERT_TRUE(OutRecBlk(2, dat, r));
      EXPECT_TRUE(SaveDbfUbn(dat, err, detail_)) << err;
      qty = 77;
      std::memcpy(r + 7, &qty, 4);
      ASSERT_TRUE(OutRecBlk(2, dat, r));
      EXPECT_TRUE(SaveDbfUbn(dat, err, detail_)) << err;
    }
    CloseDbfUbn(dat, true);
    EXPECT_EQ(Python(kDbfRead, path), c.after);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "t"), {}), 1) << "no temporary file";
  }
}

// A table the user may only read is not written: the save says so (5) and the
// file keeps its records. Run as a user without root's rights.
TEST_F(DbaseOpen, ATableTheUserMayNotWriteIsNotSaved) {
  const std::string home = UserDir(dir_ / "home"), path = home + "/c.dbf";
  Python(kMakeCities, path);
  ASSERT_EQ(chown(path.c_str(), TestUser(), TestGroup()), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::vector<std::uint8_t> before = Bytes(path);
  const FISA fis = CityFis();
  EXPECT_AS_USER([&] {
    BDSK dat;
    std::int32_t err = -1;
    ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
    std::uint8_t r[19];
    ASSERT_TRUE(InpRecBlk(2, dat, r));
    const std::int32_t qty = 5;
    std::memcpy(r + 7, &qty, 4);
    ASSERT_TRUE(OutRecBlk(2, dat, r));
    EXPECT_FALSE(SaveDbfUbn(dat, err, detail_));
    EXPECT_EQ(err, 5);
    CloseDbfUbn(dat, true);
  });
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), {}), 1) << "no temporary file";
}

FISA WideCityFis() {
  FISA fis = CityFis();
  fis.paf[0].lenf = 10, fis.paf[1].ofset = 11, fis.paf[2].ofset = 15;
  fis.siz = 22;
  return fis;
}

// After any sequence of writes to a record, the record read back and the saved
// file hold the value written last: an edit undone (the first value written
// back) is an edit too, of a text, of a number, beside a change of another
// field, after a rounded real and after a value its field refused; with and
// without reading the record again between the writes.
TEST_F(DbaseOpen, TheValueWrittenLastIsTheOneReadAndSaved) {
  const std::string made = (dir_ / "c.dbf").string();
  Python(kMakeCities, made);
  const FISA fis = WideCityFis();
  std::string paths, expected;  // every case saves its own file; dbfread reads them all at once
  struct Write {
    const char* name;
    std::int32_t qty;
    double price;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;  // to record 1, which reads Byzantium, 12, 1.5
    const char* after;          // record 1 as dbfread reads it after the save
  } cases[] = {
      {"a name undone", {{"Carthage", 12, 1.5}, {"Byzantium", 12, 1.5}}, "['Byzantium', 12, 1.5]"},
      {"a number undone", {{"Byzantium", 5, 1.5}, {"Byzantium", 12, 1.5}}, "['Byzantium', 12, 1.5]"},
      {"undone beside another change", {{"Carthage", 12, 1.5}, {"Byzantium", 5, 1.5}}, "['Byzantium', 5, 1.5]"},
      {"there and back and there", {{"Carthage", 12, 1.5}, {"Byzantium", 12, 1.5}, {"Carthage", 12, 1.5}},
       "['Carthage', 12, 1.5]"},
      {"a rounded real undone", {{"Byzantium", 12, 0.1 + 0.2}, {"Byzantium", 12, 1.5}}, "['Byzantium', 12, 1.5]"},
      {"a real rounded twice", {{"Byzantium", 12, 0.1 + 0.2}, {"Byzantium", 12, 0.3}}, "['Byzantium', 12, 0.3]"},
      {"a refused value undone", {{"Byzantium", 10000, 1.5}, {"Byzantium", 12, 1.5}}, "['Byzantium', 12, 1.5]"},
      {"a refused value after a change", {{"Byzantium", 5, 1.5}, {"Byzantium", 10000, 1.5}, {"Byzantium", 5, 1.5}},
       "['Byzantium', 5, 1.5]"},
  };
  for (const bool reread : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (reread ? ", read again between the writes" : ""));
      const std::string path = (dir_ / (std::to_string(expected.size()) + ".dbf")).string();
      std::filesystem::copy_file(made, path);
      BDSK dat;
      std::int32_t err = -1;
      ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
      std::uint8_t r[22] = {};
      ASSERT_TRUE(InpRecBlk(1, dat, r));
      ASSERT_EQ(NameOf(r), "Byzantium");
      for (const Write& w : c.writes) {
        if (reread) { ASSERT_TRUE(InpRecBlk(1, dat, r)); }
        r[0] = static_cast<std::uint8_t>(std::strlen(w.name));
        std::memcpy(r + 1, w.name, r[0]);
        std::memcpy(r + 10, &w.qty, 4);
        std::memcpy(r + 14, &w.price, 8);
        ASSERT_TRUE(OutRecBlk(1, dat, r));
      }
      const Write& last = c.writes.back();
      std::uint8_t back[22] = {};
      ASSERT_TRUE(InpRecBlk(1, dat, back));
      EXPECT_EQ(NameOf(back), last.name);
      std::int32_t qty = 0;
      double price = 0;
      std::memcpy(&qty, back + 10, 4);
      std::memcpy(&price, back + 14, 8);
      EXPECT_EQ(qty, last.qty);
      EXPECT_EQ(price, std::round(last.price * 100) / 100);
      const bool saved = SaveDbfUbn(dat, err, detail_);
      CloseDbfUbn(dat, true);
      ASSERT_TRUE(saved) << err << " " << detail_;
      paths += (paths.empty() ? "" : "' '") + path;
      expected += "[" + std::string(c.after) + ", ['Rome', -999, 999.99]]\n";
    }
  }
  EXPECT_EQ(Python(kDbfReadEach, paths), expected);
}

// A program character field longer than its dBASE C field goes in while what
// lies past the field's length is no text (NULs or blanks): its text, blanks
// after it; one character more fails the save with 400215 and keeps the file.
TEST_F(DbaseOpen, AProgramCharacterFieldLongerThanItsFieldGoesInOnlyWhenItsTextFits) {
  const std::string path = (dir_ / "c.dbf").string();
  const std::string made = (dir_ / "made.dbf").string();
  Python(kMakeCities, made);
  FISA fis;
  fis.paf = {Prg("NAME", 'c', 1, 12, fbtChar)};
  fis.qfl = 1, fis.siz = 12;
  struct Case {
    std::string bytes;  // the program's twelve bytes, NULs after these
    const char* after;  // empty: refused
  } cases[] = {
      {"Carthage", "[['Carthage'], ['Rome']]\n"},
      {"Constantino", ""},
      {"Ctesiphon", "[['Ctesiphon'], ['Rome']]\n"},
      {"Ctesiphonx", ""},
      {std::string("Ctesiphon  \0", 12), "[['Ctesiphon'], ['Rome']]\n"},
      {std::string("Ctesiphon \0x", 12), ""},
      {"", "[[''], ['Rome']]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::uint8_t> before = Bytes(path);
    BDSK dat;
    std::int32_t err = -1;
    ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
    std::uint8_t r[12] = {};
    std::memcpy(r, c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(OutRecBlk(1, dat, r));
    const bool saved = SaveDbfUbn(dat, err, detail_);
    CloseDbfUbn(dat, true);
    if (!*c.after) {
      EXPECT_FALSE(saved);
      EXPECT_EQ(err, kDbfValueNoFit);
      EXPECT_EQ(detail_, cp1251::Utf8To1251("поле NAME, запись 1, значение [") + c.bytes + "]");
      EXPECT_EQ(Bytes(path), before);
      continue;
    }
    ASSERT_TRUE(saved) << err;
    EXPECT_EQ(Python(kReadNames, path), c.after);
  }
}

// A table behind a symbolic link, closed to others: the save replaces the file
// the link leads to, the link stays, and the new file is never open to others.
TEST_F(DbaseOpen, ASaveThroughALinkReplacesItsTargetClosedToOthers) {
  const std::string path = (dir_ / "c.dbf").string();
  Python(kMakeCities, path);
  const FISA fis = CityFis();
  TrySaveThroughLink(path, [&] {
    return SaveRomesQuantity(path, fis, 77);
  });
  EXPECT_EQ(Python(kDbfRead, path), "[['Byzantium', 12, 1.5], ['Rome', 77, 999.99]]\n");
}

// NAME C10 holding "r00001" .. "r02500": three blocks of the handle's table.
const char kMakeMany[] = R"PY(
import struct, sys
n = 2500
f = open(sys.argv[1], "wb")
f.write(struct.pack("<BBBBIHH17xB2x", 3, 99, 1, 2, n, 65, 11, 0x65))
f.write(struct.pack("<11sc4xBB14x", b"NAME", b"C", 10, 0))
f.write(b"\r" + b"".join(b" " + (b"r%05d" % i).ljust(10) for i in range(1, n + 1)) + b"\x1a")
)PY";

// The record count, then every record that is not what kMakeMany wrote.
const char kReadMany[] = R"PY(
import struct, sys
b = open(sys.argv[1], "rb").read()
rq, ro, rz = struct.unpack_from("<IHH", b, 4)
print(rq, len(b) == ro + rq * rz + 1)
for i in range(rq):
    r = b[ro + i * rz:ro + (i + 1) * rz]
    if r != b" " + (b"r%05d" % (i + 1)).ljust(10): print(i + 1, r.decode("ascii").strip())
)PY";

// Records in every block of the table are saved, and the handle stays on its record.
TEST_F(DbaseOpen, SavingWalksEveryBlock) {
  const std::string path = (dir_ / "m.dbf").string();
  Python(kMakeMany, path);
  const FISA fis = NameFis();
  BDSK dat;
  std::int32_t err = -1;
  ASSERT_TRUE(OpenDbfUbn(path, &fis, dat, err));
  ASSERT_EQ(dat.rq, 2500);
  const std::uint8_t first[11] = {5, 'f', 'i', 'r', 's', 't'}, last[11] = {4, 'l', 'a', 's', 't'};
  ASSERT_TRUE(OutRecBlk(1, dat, first));
  ASSERT_TRUE(OutRecBlk(2500, dat, last));
  ASSERT_TRUE(AddBlk(dat, first));
  ASSERT_NE(AtBlk(1200, dat), nullptr);
  ASSERT_TRUE(SaveDbfUbn(dat, err, detail_));
  EXPECT_EQ(dat.ntek, 1200);
  EXPECT_EQ(NameOf(AtRecUbn(dat)), "r01200");
  CloseDbfUbn(dat, true);
  EXPECT_EQ(Python(kReadMany, path), "2501 True\n1 first\n2500 last\n2501 first\n");
}

// Opening reads the dBASE file and closing leaves it, and every file beside it,
// as it was: with or without an extension, with a companion-like sibling, and
// when there is no temporary folder for the records that do not fit in memory.
TEST_F(DbaseOpen, OpenAndCloseLeaveTheUsersFilesByteForByte) {
  struct Case {
    const char* file;
    bool tmpFolder;
  } cases[] = {{"m.dbf", true}, {"m", true}, {"m.dbf", false}, {"m", false}};
  const FISA fis = NameFis();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.tmpFolder ? "" : " without a temporary folder"));
    std::filesystem::remove_all(dir_ / "u");
    std::filesystem::create_directories(dir_ / "u");
    const std::string path = (dir_ / "u" / c.file).string(), sibling = (dir_ / "u" / "m.bls").string();
    Python(kMakeMany, path);
    Spit(sibling, "the user's own file");
    const std::vector<std::uint8_t> before = Bytes(path);
    ASSERT_GT(before.size(), 2500u * 11u);
    setenv("TMPDIR", (dir_ / (c.tmpFolder ? "tmp" : "missing")).c_str(), 1);
    BDSK dat;
    std::int32_t err = -1;
    const bool opened = OpenDbfUbn(path, &fis, dat, err);
    EXPECT_EQ(opened, c.tmpFolder);
    if (opened) {
      ASSERT_EQ(dat.rq, 2500);
      ASSERT_NE(AtBlk(2500, dat), nullptr);
      EXPECT_EQ(NameOf(AtRecUbn(dat)), "r02500");
      EXPECT_EQ(Bytes(path), before);
      CloseDbfUbn(dat, true);
    } else {
      EXPECT_EQ(err, kDbfNoFile);
    }
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(Slurp(sibling), "the user's own file");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(TmpFolder()));
}

std::vector<std::string> gMess;

TEST_F(DbaseOpen, AttachedIndexOrdersTheSteps) {
  SetMessK4([](const std::string& t) { gMess.push_back(t); });
  const std::string base = (dir_ / "t").string();
  Python(kMakeIndexed, base + "' 'good");
  const FISA fis = NameFis();
  BDSK dat;
  std::int32_t err = -1;
  ASSERT_TRUE(OpenDbfUbn(base + ".dbf", &fis, dat, err));
  ASSERT_TRUE(AttachNtxDbf(dat, base + ".ntx", 2, err));
  const auto name = NameOf;
  std::vector<std::string> forward, backward;
  for (void* p; (p = MoveByUbn(dat, 1));) forward.push_back(name(p));
  for (void* p; (p = MoveByUbn(dat, -1));) backward.push_back(name(p));
  std::vector<std::string> sorted = {"Oak",   "Ash",   "Pine", "Elm",  "Fir",  "Yew",
                                     "Birch", "Alder", "Lime", "Beech", "Maple"};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(forward, sorted);
  std::reverse(sorted.begin(), sorted.end());
  EXPECT_EQ(backward, sorted);
  void* second = MoveByUbn(dat, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(name(second), "Ash");
  EXPECT_EQ(name(MoveByUbn(dat, 0)), "Ash");
  EXPECT_EQ(dat.ntek, 2);
  for (std::int32_t far : {INT32_MIN, INT32_MAX}) {  // steps until the index ends
    EXPECT_EQ(MoveByUbn(dat, far), nullptr) << far;
    ASSERT_TRUE(SeekBlk(2, dat));
  }
  // The position of an indexed handle is the index's 102-byte block.
  void* tag = nullptr;
  ASSERT_EQ(FixPosUbn(2, dat, tag), kNtxPosBlock);
  EXPECT_EQ(TagFixPosUbn(dat, tag), 2);
  auto* bytes = static_cast<std::uint8_t*>(tag);
  KFreeMem(bytes, kNtxPosBlock);
  CloseDbfUbn(dat, true);

  // An index that cannot be used is refused; the handle keeps record order.
  Python(kMakeIndexed, base + "' 'far");
  ASSERT_TRUE(OpenDbfUbn(base + ".dbf", &fis, dat, err));
  for (const std::string& index : {base + ".ntx", base + ".none"}) {
    EXPECT_FALSE(AttachNtxDbf(dat, index, 2, err)) << index;
    EXPECT_EQ(err, kDbfNoFile);
  }
  ASSERT_TRUE(SeekBlk(1, dat));
  EXPECT_EQ(name(MoveByUbn(dat, 1)), "Ash");
  CloseDbfUbn(dat, true);
  SetMessK4(nullptr);
  gMess.clear();
}

}  // namespace
