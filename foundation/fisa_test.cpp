/*
 * Checks the field-type tables, the key field of a record, the names image and the older field
 * descriptor against literal expected values. Layout builds a structure together with a matching
 * record buffer, and its key can be moved from one type to another, so the key tests need no
 * hand-made offsets. Descriptor puts a small names image in place and clears it again when it
 * goes. That image is shared by the whole process: it must be set before names are read, and the
 * tests here put it back to null when they end.
 */
#include "foundation/fisa.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"

#include <cstring>
#include <limits>

namespace {

// The texts of every routine at the values where the tables have holes.
TEST(FieldTypes, TextsAtEveryTrapValue) {
  struct Row {
    int t;
    const char *str, *konst, *konstS, *strS, *sql, *caption;
    int size;
  };
  const Row rows[] = {
      {0, "fbtNone", "fbt_None", "fbt_None", "fbtNone", "fbt_None", "???", 0},
      {1, "fbtVirt", "???", "fbt_????", "fbt????", "???", "virtual", 0},
      {2, "fbtChar", "fbt_Char", "fbt_Char", "fbtChar", "char", "char", 1},
      {8, "fbtReal", "fbt_Real", "fbt_Real", "fbtReal", "fbt_Real", "real", 6},
      {11, "fbtSing", "fbt_Sing", "fbt_Sing", "fbtSing", "single", "sigle", 4},
      {13, "fbtExtd", "fbt_Extd", "fbt_Extd", "fbtExtd", "fbt_Extd", "extended", 10},
      {15, "fbtInt8", "fbt_Int8", "fbt_Int8", "fbtInt8", "int64", "Int64", 8},
      {17, "fbtCurr", "???", "fbt_????", "fbt????", "???", "currency", 8},
      {18, "fbtLStr", "fbt_LStr", "fbt_LStr", "fbtLStr", "fbt_LStr", "LongString", 0},
      {20, "???", "???", "fbt_????", "fbt????", "???", "rezerved3", 0},
      {25, "???", "???", "fbt_????", "fbt????", "???", "rezerved8", 0},
      {26, "fbtDate", "fbt_Date", "fbt_Date", "fbtDate", "date", "Date", 4},
      {28, "fbtDaTi", "fbt_DaTi", "fbt_DaTi", "fbtDaTi", "timestamp", "TimeStamp", 4},
      {29, "fbtNums", "fbt_Nums", "fbt_????", "fbt????", "???", "Class", 1},
      {30, "fbtBits", "fbt_Bits", "fbt_????", "fbt????", "???", "BitSet", 0},
      {34, "fbtProc", "fbt_Proc", "fbt_Proc", "fbtProc", "fbt_Proc", "Procedure", 4},
      {35, "???", "???", "fbt_????", "fbt????", "???", nullptr, 0},
      {36, "???", "???", "fbt_????", "fbt????", "???", nullptr, 0},
      {255, "???", "???", "fbt_????", "fbt????", "???", nullptr, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    // One string serves for all the calls, so a routine that appended to it instead of replacing
    // its contents would fail the next comparison.
    std::string s;
    FbtToStr(r.t, s);
    EXPECT_EQ(s, r.str);
    FbtToConst(r.t, s);
    EXPECT_EQ(s, r.konst);
    EXPECT_EQ(FbtToConstS(r.t), r.konstS);
    EXPECT_EQ(FbtToStrS(r.t), r.strS);
    FbtToSqlType(r.t, 0, s);
    EXPECT_EQ(s, r.sql);
    EXPECT_EQ(FbtSize(r.t), r.size);
    // Codes 35, 36 and 255 carry a null caption because the enumeration counts 35 entries, 0 to
    // 34, and the caption table must not be indexed past them.
    if (r.caption) {
      EXPECT_EQ(FinbatEnum.eca[r.t], r.caption);
    }
  }
  std::string s;
  // The length argument matters for fbtStrn: it goes into the parentheses as given, and even a
  // negative one is neither clamped nor refused.
  FbtToSqlType(fbtStrn, 40, s);
  EXPECT_EQ(s, "string(40)");
  FbtToSqlType(fbtStrn, -3, s);
  EXPECT_EQ(s, "string(-3)");
  EXPECT_EQ(FinbatEnum.qel, 35);
  EXPECT_EQ(FinbatEnum.nam, "FINBAT");
  EXPECT_EQ(FinbatEnum.ena[0], "fbtNone");
  EXPECT_EQ(FinbatEnum.ena[34], "fbtProc");
}

TEST(FieldTypes, LogicalKindConstants) {
  const std::pair<int, const char*> rows[] = {
      {0, "lbt_NONE"},    {1, "lbt_KEY"},     {15, "lbt_CLASS"}, {16, "lbt_???"},
      {17, "lbt_MULFIL"}, {24, "lbt_IMAGE"},  {25, "lbt_???"},   {26, "lbt_???"},
      {27, "lbt_MEMOF"},  {31, "lbt_RowID"},  {33, "lbt_UpdID"}, {34, "lbt_???"},
      {200, "lbt_???"}};
  for (auto [t, text] : rows) EXPECT_EQ(LbtToConstS(t), text) << t;
}

// A structure with one field of every fixed-size type laid one after another from
// byte 3 on, and the key field chosen among them.
struct Layout {
  FISA x;
  std::vector<unsigned char> rec;

  // Offsets count from 1, so the first field, fbtChar with ofset 3 and length 1, occupies rec[2]
  // and the next field starts at 4. After the loop, at is one past the last byte, which makes the
  // record size at - 1.
  Layout() {
    std::uint16_t at = 3;  // two bytes of something else first
    for (int t = 0; t < kFinbatCount; ++t) {
      // Types of size 0, such as fbtLStr, have no fixed width and get no field, so they cannot be
      // chosen as the key.
      if (!FbtSize(t)) continue;
      FIPRA f;
      f.tit = "F" + std::to_string(t);
      f.ofset = at;
      f.lenf = static_cast<std::uint16_t>(FbtSize(t));
      f.tfbs = static_cast<FINBAT>(t);
      f.ordn = static_cast<std::uint16_t>(x.paf.size() + 1);
      at = static_cast<std::uint16_t>(at + f.lenf);
      x.paf.push_back(f);
    }
    x.qfl = static_cast<std::uint16_t>(x.paf.size());
    x.siz = static_cast<std::uint16_t>(at - 1);
    // The 0xAA filling makes a stray write beside the key field visible.
    rec.assign(x.siz, 0xAA);
  }
  // The key is a pointer to an element of paf, so no field may be added once it is chosen. When no
  // field has the type, kem keeps its earlier value.
  void Key(FINBAT t) {
    for (FIPRA& f : x.paf)
      if (f.tfbs == t) x.kem = &f;
  }
  // Selects the key as a side effect, then turns its one-based offset into an address in rec.
  unsigned char* At(FINBAT t) { Key(t); return rec.data() + x.kem->ofset - 1; }
};

TEST(KeyField, ReadsAndWritesLittleEndianAtOneBasedOffset) {
  struct Row {
    FINBAT t;
    std::vector<unsigned char> bytes;
    std::int64_t value;
  };
  // fbtWord is unsigned, so FF FF reads as 65535, while fbtLint carries its sign into the 64-bit
  // result and FF FF FF FF reads as -1. The low byte comes first: 34 12 is 0x12 * 256 + 0x34 =
  // 0x1234.
  const Row rows[] = {
      {fbtWord, {0xFF, 0xFF}, 65535},
      {fbtWord, {0x34, 0x12}, 0x1234},
      {fbtLint, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {fbtLint, {0x00, 0x00, 0x00, 0x80}, std::numeric_limits<std::int32_t>::min()},
      {fbtInt8, {1, 2, 3, 4, 5, 6, 7, 0x80}, static_cast<std::int64_t>(0x8007060504030201ULL)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(FbtToStrS(r.t).str());
    Layout l;
    std::memcpy(l.At(r.t), r.bytes.data(), r.bytes.size());
    EXPECT_EQ(GetKeyValue(l.rec.data(), l.x), r.value);

    // Writing starts from a second layout, since the first already holds the expected bytes and
    // would hide a write that did nothing.
    Layout w;
    unsigned char* p = w.At(r.t);
    ASSERT_TRUE(SetKeyValue(w.rec.data(), w.x, r.value));
    EXPECT_EQ(std::vector<unsigned char>(p, p + r.bytes.size()), r.bytes);
    EXPECT_EQ(p[-1], 0xAA);  // neighbours untouched
    // This index stays inside the record: even the Int8 key, code 15, is followed by at least the
    // currency field, code 17.
    EXPECT_EQ(p[r.bytes.size()], 0xAA);
  }
}

TEST(KeyField, TruncatesToTheKeyWidthAndRefusesOtherTypes) {
  Layout l;
  l.Key(fbtLint);
  // 2^32 + 5 has the low four bytes 05 00 00 00. Only those fit a 4-byte key, and the write still
  // reports success.
  ASSERT_TRUE(SetKeyValue(l.rec.data(), l.x, (std::int64_t{1} << 32) + 5));
  EXPECT_EQ(GetKeyValue(l.rec.data(), l.x), 5);

  // Taken after the successful write, so the comparison at the end covers both refused writes over
  // the whole record.
  const std::vector<unsigned char> before = l.rec;
  l.Key(fbtDoub);
  // A key of an unsupported type and a missing key both read as -1, which is also a value a real
  // key can hold. Only the result of SetKeyValue tells the cases apart.
  EXPECT_EQ(GetKeyValue(l.rec.data(), l.x), -1);
  EXPECT_FALSE(SetKeyValue(l.rec.data(), l.x, 7));
  l.x.kem = nullptr;
  EXPECT_EQ(GetKeyValue(l.rec.data(), l.x), -1);
  EXPECT_FALSE(SetKeyValue(l.rec.data(), l.x, 7));
  EXPECT_EQ(l.rec, before);
}

TEST(KeyField, MovedStructureKeepsItsReferences) {
  Layout l;
  l.Key(fbtInt8);
  // kem points at an element of paf, so it survives only if the move hands over the storage of the
  // fields instead of copying them.
  FISA moved = std::move(l.x);
  ASSERT_TRUE(SetKeyValue(l.rec.data(), moved, 42));
  EXPECT_EQ(GetKeyValue(l.rec.data(), moved), 42);
  EXPECT_EQ(moved.kem->tfbs, fbtInt8);
}

TEST(StructurePar, NameCutTo32AndOtherMembersKept) {
  FISA x;
  x.tit = std::string(40, 'N');
  x.siz = 123;
  BZSTRUPAR par;
  // Members the call must not touch get non-default values first, otherwise overwriting them with
  // defaults would go unnoticed.
  par.zKey = 9;
  par.RelsFields = "r";
  FisaToStruPar(par, x);
  EXPECT_EQ(par.zStruct, 123);
  EXPECT_EQ(par.nStruct, std::string(32, 'N'));
  EXPECT_EQ(par.zKey, 9);
  EXPECT_EQ(par.RelsFields, "r");
}

TEST(NamesImage, PartsReadWithinBoundsOnly) {
  // At 2: "AB" stored in 4 bytes, "C" in 2, "" in 1, then "NAME".
  const std::string image("xx\x02" "AB?\x01" "C\x00\x04" "NAME", 14);
  BZUNISTR d;
  // Each text is a length byte and its characters in a slot of the given width. The first starts
  // at 2, the second at 2 + 4 = 6, the third at 6 + 2 = 8 and the fourth at 8 + 1 = 9, ending with
  // the last of the 14 bytes.
  d.usta.tih = 2;
  d.usta.tzp = 4;
  d.usta.tzs = 2;
  d.usta.tzl = 1;
  d.pat = "P_";
  ShortStr s;

  SetNamesImage(nullptr, 0);
  GetUNISTRText(d, 3, s);
  EXPECT_EQ(s, "");
  // Part 0 is the prefix followed by the first text, so the prefix remains even without an image.
  GetUNISTRText(d, 0, s);
  EXPECT_EQ(s, "P_");

  SetNamesImage(image.data(), image.size());
  const std::pair<int, const char*> parts[] = {{0, "P_AB"}, {1, "C"}, {2, ""}, {3, "NAME"}, {4, ""}, {-1, ""}};
  for (auto [part, text] : parts) {
    GetUNISTRText(d, part, s);
    EXPECT_EQ(s, text) << part;
  }

  // The fourth text claims more bytes than the image holds; a position past the end.
  SetNamesImage(image.data(), image.size() - 1);
  GetUNISTRText(d, 3, s);
  EXPECT_EQ(s, "");
  // The third text would start at 0xFFFFFFF0 + 4 + 2 = 0xFFFFFFF6, far past the 13 bytes now set.
  d.usta.tih = 0xFFFFFFF0u;
  GetUNISTRText(d, 2, s);
  EXPECT_EQ(s, "");
  SetNamesImage(nullptr, 0);
}

// A descriptor whose fourth text is "name" in a one-descriptor image.
struct Descriptor {
  std::string image = std::string("\x04", 1) + "name";
  BZUNISTR d;
  Descriptor() {
    SetNamesImage(image.data(), image.size());
    d.pat = "p_";
    // With position and slot widths at zero the fourth text starts at byte 0, where the image has
    // the length byte 4.
    d.usta = UNISTRSTAT{};
    d.usta.typ = 'N';
    d.usta.ofset = 5;
    d.usta.len = 4;
    d.usta.tfbs = fbtLint;
    d.usta.logf = lbtKEY;
  }
  // The image string is destroyed right after this body, so the process must stop using it first.
  ~Descriptor() { SetNamesImage(nullptr, 0); }
};

TEST(OlderDescriptor, FillsAFieldAndComparesNamePositionAndType) {
  Descriptor x;
  FIPRA f;
  f.ordn = 7;
  f.sycr = true;
  UNISTRtoFLD(x.d, f);
  // The title is the prefix joined to the fourth text and folded to upper case: "p_" and "name"
  // give "P_NAME".
  EXPECT_EQ(f.tit, "P_NAME");
  EXPECT_EQ(f.typ, 'N');
  EXPECT_EQ(f.ofset, 5);
  EXPECT_EQ(f.lenf, 4);
  EXPECT_EQ(f.tfbs, fbtLint);
  EXPECT_EQ(f.logf, lbtKEY);
  EXPECT_EQ(f.ordn, 7);  // left as it was
  EXPECT_TRUE(f.sycr);

  // A match must empty the text, so it starts with something in it.
  std::string text = "stale";
  f.lenf = 99;  // the length alone does not count
  EXPECT_TRUE(CmpUNISTRFld(x.d, f, text));
  EXPECT_EQ(text, "");

  // A mismatch reports name, position and type together, descriptor on the left and field on the
  // right, even when just one of them differs. Types appear as numbers: 7 is fbtLint and 15 is
  // fbtInt8.
  const std::string lines = "Поле [P_NAME] ~ [P_NAMX]\r\nСмещение [5] ~ [5]\r\nТип [7] ~ [7]\r\n"_w;
  f.tit = "P_NAMX";
  EXPECT_FALSE(CmpUNISTRFld(x.d, f, text));
  EXPECT_EQ(text, lines);
  f.tit = "P_NAME";
  f.tfbs = fbtInt8;
  EXPECT_FALSE(CmpUNISTRFld(x.d, f, text));
  EXPECT_EQ(text, std::string("Поле [P_NAME] ~ [P_NAME]\r\nСмещение [5] ~ [5]\r\nТип [7] ~ [15]\r\n"_w));
}

}  // namespace
