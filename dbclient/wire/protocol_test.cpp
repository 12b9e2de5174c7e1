// Frame header bytes and the comma texts of commands 9, 17 and 19.
#include "dbclient/wire/protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbclient/wire/commatext.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks header bytes against hand-written ones, and comma texts by building them, parsing them
// back and feeding the parsers malformed input. Header tests fill an RSVHDR, pass it through
// Encode and compare the whole 110 bytes with Expect, so a stray write shows as well as a missing
// one. Comparing with fixed bytes also catches an offset that encoder and decoder have wrong in
// the same way, which a round trip alone would miss. Each test builds its own values and depends
// on no other.
Bytes Encode(const RSVHDR& h) {
  Bytes b(kRsvHdrSize);
  RsvEncode(h, b.data());
  return b;
}

// Expected header bytes written by hand: zero except the given (offset, byte) pairs.
Bytes Expect(std::initializer_list<std::pair<int, unsigned char>> set) {
  // Starting from zeros makes each comparison also claim that the bytes not listed are zero.
  Bytes b(kRsvHdrSize, 0);
  for (auto [at, v] : set) b[static_cast<std::size_t>(at)] = v;
  return b;
}

TEST(RsvHeader, EverySlotLandsAtItsOffsetAndRoundTrips) {
  RSVHDR h;
  // Four different bytes show the byte order: the low byte 01 must come first, at +0.
  h.cmd = 0x04030201;
  // A negative value checks the sign: -2 travels as FE FF FF FF.
  h.hnd = -2;
  h.txt = "AB";
  h.enm = 0x7F;
  h.a74 = 0x11;
  h.a78 = 0x2211;
  h.a82 = 0x332211;
  h.a86 = 0x44332211;
  h.key = 0x0807060504030201LL;
  // 1000 is 0x3E8, so E8 lands at +98 and 03 at +99.
  h.err = 1000;
  const Bytes b = Encode(h);
  const Bytes want = Expect({{0, 1}, {1, 2}, {2, 3}, {3, 4},
                             {4, 0xFE}, {5, 0xFF}, {6, 0xFF}, {7, 0xFF},
                             {8, 2}, {9, 'A'}, {10, 'B'}, {73, 0x7F},
                             {74, 0x11}, {78, 0x11}, {79, 0x22},
                             {82, 0x11}, {83, 0x22}, {84, 0x33},
                             {86, 0x11}, {87, 0x22}, {88, 0x33}, {89, 0x44},
                             {90, 1}, {91, 2}, {92, 3}, {93, 4}, {94, 5}, {95, 6}, {96, 7}, {97, 8},
                             {98, 0xE8}, {99, 0x03}});
  EXPECT_EQ(b, want);

  RSVHDR r;
  // Starts at a value that is not success, so the 0 expected below must come from the decoder.
  std::int32_t err = -1;
  ASSERT_TRUE(RsvDecode(b.data(), b.size(), r, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(r.cmd, h.cmd);
  EXPECT_EQ(r.hnd, h.hnd);
  EXPECT_EQ(r.txt, "AB");
  EXPECT_EQ(r.enm, h.enm);
  EXPECT_EQ(r.a74, h.a74);
  EXPECT_EQ(r.a78, h.a78);
  EXPECT_EQ(r.a82, h.a82);
  EXPECT_EQ(r.a86, h.a86);
  EXPECT_EQ(r.key, h.key);
  EXPECT_EQ(r.err, h.err);
  // Encoding the decoded header again compares all 110 bytes at once, so a field the decoder lost
  // would show here too.
  EXPECT_EQ(Encode(r), b);
}

TEST(RsvHeader, TextIsCutTo64AndReservedStaysZero) {
  // The limit itself, one byte over it and well over it must all give the same length byte, 64.
  for (std::size_t n : {kRsvTextMax, kRsvTextMax + 1, std::size_t{100}}) {
    SCOPED_TRACE(n);
    RSVHDR h;
    h.txt = std::string(n, 'x');
    const Bytes b = Encode(h);
    EXPECT_EQ(b[8], 64);
    // The text starts at +9, so its 64th byte is at +72. A 65th would overwrite `enm` at +73,
    // which the next check expects to be zero.
    EXPECT_EQ(b[72], 'x');
    EXPECT_EQ(b[73], 0);
    // `err` takes +98 to +101; the reserved bytes run from +102 to +109.
    for (std::size_t i = 102; i < kRsvHdrSize; ++i) EXPECT_EQ(b[i], 0) << i;
  }
}

TEST(RsvHeader, DecoderRefusesShortFramesAndOverlongText) {
  // A default header is valid, so each refusal below comes from the one thing changed for it.
  Bytes b = Encode(RSVHDR{});
  RSVHDR r;
  std::int32_t err = 0;
  EXPECT_FALSE(RsvDecode(b.data(), kRsvHdrSize - 1, r, err));
  EXPECT_EQ(err, errRsvBadData);
  // Cleared again so that the null case must set the error itself and cannot pass on the one left
  // by the short frame.
  err = 0;
  EXPECT_FALSE(RsvDecode(nullptr, kRsvHdrSize, r, err));
  EXPECT_EQ(err, errRsvBadData);
  // One over the limit: a text of 65 bytes would run into `enm` at +73.
  b[8] = 65;
  EXPECT_FALSE(RsvDecode(b.data(), b.size(), r, err));
  EXPECT_EQ(err, errRsvBadData);
  // The limit itself is accepted. The text bytes are all zero here, so the size of 64 can only
  // come from the length byte, not from a search for a terminator.
  b[8] = 64;
  EXPECT_TRUE(RsvDecode(b.data(), b.size(), r, err));
  EXPECT_EQ(r.txt.size(), 64u);
}

TEST(RsvHeader, FrameRequestPairsAndFlags) {
  // Command 81, kind frmcFrRs: +90 n, +94 za, +73 positioning, +4 fu.
  RSVHDR h;
  h.cmd = rcmFrameCursor;
  h.hnd = 1;
  h.Cursor() = 7;
  h.FrameOp() = frmcFrRs;
  h.FrameRows() = 20;
  h.RowAccess() = 1;
  h.enm = frcuPGU;
  // A negative row must not spill its sign into the size that shares `key`. The row fills +90 to
  // +93 with FF, and 300, which is 0x12C, gives 2C at +94 and 01 at +95.
  h.SetFrame(-1, 300);
  const Bytes b = Encode(h);
  EXPECT_EQ(b, Expect({{0, 81}, {4, 1}, {73, 6}, {74, 1}, {78, 9}, {82, 20}, {86, 7},
                       {90, 0xFF}, {91, 0xFF}, {92, 0xFF}, {93, 0xFF}, {94, 0x2C}, {95, 1}}));
  EXPECT_EQ(h.FrameRow(), -1);
  EXPECT_EQ(h.FrameSize(), 300);
  // Only the low byte decides: 0x101 has 01 there and is true, while 0x100 has 00 and is false
  // although the slot is not zero.
  EXPECT_TRUE(RSVHDR::Flag(0x101));
  EXPECT_FALSE(RSVHDR::Flag(0x100));
}

TEST(RsvHeader, FetchAndSaveRequests) {
  RSVHDR f;  // command 25: +86 cursor, +78 MFETCH, +90 n, +74 z
  f.cmd = rcmFetchCursor;
  f.Cursor() = 3;
  f.FetchMode() = fetRel;
  // Here +90 is one 64-bit number, not the pair that command 81 packs there, so the sign of -2
  // must reach through to +97.
  f.key = -2;
  f.Length() = 64;
  EXPECT_EQ(Encode(f), Expect({{0, 25}, {74, 64}, {78, 2}, {86, 3}, {90, 0xFE}, {91, 0xFF}, {92, 0xFF},
                               {93, 0xFF}, {94, 0xFF}, {95, 0xFF}, {96, 0xFF}, {97, 0xFF}}));
  RSVHDR s;  // command 43: the attribute sets as bit masks
  s.cmd = rcmSetTransaction;
  // Bit 2 is 0x04 in the first byte, +74; bit 22 is 0x400000, which is 0x40 in the third byte,
  // +76.
  s.Apl() = static_cast<std::int32_t>(SetBit(ataNotLockOnRead) | SetBit(ataNoReplic));
  EXPECT_EQ(Encode(s), Expect({{0, 43}, {74, 4}, {76, 0x40}}));
}

// Each name of a slot writes the offset the commands that use it read: a name
// bound to a neighbouring slot would pass every exchange between our own
// client and server and fail against any other peer.
TEST(RsvHeader, NamedSlotsLandAtTheirOffsets) {
  // Holds both forms of one accessor and the offset expected for it, so that a single loop can
  // check them all.
  struct Named {
    std::int32_t& (*write)(RSVHDR&);
    std::int32_t (*read)(const RSVHDR&);
    int at;
  };
// The lambdas capture nothing and so convert to plain function pointers. The const parameter of
// the second one makes it call the const overload, which could name another slot than the first.
#define SLOT(name, at) \
  Named { [](RSVHDR& h) -> std::int32_t& { return h.name(); }, [](const RSVHDR& h) { return h.name(); }, at }
  const Named names[] = {
      SLOT(Length, 74),
      SLOT(RecSize, 74),
      SLOT(Count, 74),
      SLOT(Kod, 74),
      SLOT(CursorArg, 74),
      SLOT(LowTrans, 74),
      SLOT(Anew, 74),
      SLOT(KeyLength, 74),
      SLOT(SavedRecNo, 74),
      SLOT(SearchMode, 74),
      SLOT(RowAccess, 74),
      SLOT(Apl, 74),
      SLOT(CloseFlags, 74),
      SLOT(Param1, 74),
      SLOT(RecNo, 78),
      SLOT(Ok, 78),
      SLOT(HasBlock, 78),
      SLOT(Window, 78),
      SLOT(FetchMode, 78),
      SLOT(SaveKind, 78),
      SLOT(PlainLength, 78),
      SLOT(FrameOp, 78),
      SLOT(Dpl, 78),
      SLOT(Pause, 78),
      SLOT(ChangeKind, 78),
      SLOT(CheckState, 78),
      SLOT(Param2, 78),
      SLOT(DataLength, 82),
      SLOT(AttrLowTrans, 82),
      SLOT(FrameRows, 82),
      SLOT(RowSize, 82),
      SLOT(Cursor, 86),
      SLOT(Affected, 86),
      SLOT(BlockLength, 86),
      SLOT(AttrWindow, 86),
      SLOT(ChangedRecNo, 86),
  };
#undef SLOT
  for (const auto& [write, read, at] : names) {
    SCOPED_TRACE(at);
    RSVHDR h;
    // Four different bytes fix both the place and the width of the slot: a neighbouring slot would
    // leave these offsets zero and fill others.
    write(h) = 0x04030201;
    EXPECT_EQ(Encode(h), Expect({{at, 1}, {at + 1, 2}, {at + 2, 3}, {at + 3, 4}}));
    EXPECT_EQ(read(h), 0x04030201);  // the reading form names the same slot
  }
}

TEST(CommaTexts, ConnectTextCarriesAnyPassword) {
  // The password holds commas and a quote and ends in a comma. It is the last item, so the text
  // carries it as it is, followed by one closing comma: hence the two commas at the end of the
  // expected text.
  ConnItems c{true, 5, "BASE", "ivanov", "p,a\"s,"};
  std::string t;
  std::int32_t err = -1;
  ASSERT_TRUE(BuildConnText(c, t, err));
  EXPECT_EQ(t, "v1,1,5,BASE,ivanov,p,a\"s,,");
  ConnItems r;
  ASSERT_TRUE(ParseConnText(t, r, err));
  EXPECT_TRUE(r.yNU);
  EXPECT_EQ(r.hp, 5);
  EXPECT_EQ(r.name, "BASE");
  EXPECT_EQ(r.usr, "ivanov");
  EXPECT_EQ(r.psw, "p,a\"s,");

  // `r` still holds the earlier password, so the empty one expected below shows that parsing
  // replaced it.
  c.psw.clear();
  ASSERT_TRUE(BuildConnText(c, t, err));
  ASSERT_TRUE(ParseConnText(t, r, err));
  EXPECT_EQ(r.psw, "");
}

TEST(CommaTexts, NamesThatWouldShiftItemsAreRefused) {
  std::string t;
  // Unlike the password and the SELECT, these names may hold neither a comma nor a quote. Each row
  // spoils one name and leaves the other items plain.
  const struct {
    const char* what;
    std::function<bool(std::int32_t&)> build;
  } rows[] = {
      {"comma in the database", [&](std::int32_t& e) { return BuildConnText({false, 0, "BA,SE", "u", "p"}, t, e); }},
      {"quote in the user", [&](std::int32_t& e) { return BuildConnText({false, 0, "BASE", "u\"", "p"}, t, e); }},
      {"comma in the table", [&](std::int32_t& e) { return BuildOpenTableText({1, "T,1", "", 0, ""}, t, e); }},
      {"quote in the view", [&](std::int32_t& e) { return BuildOpenCursorText({1, "V\"", "select 1", 0, ""}, t, e); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared for each row, so the code expected below must come from this builder call.
    std::int32_t err = 0;
    EXPECT_FALSE(row.build(err));
    EXPECT_EQ(err, errRsvBadParameter);
  }
}

TEST(CommaTexts, MalformedTextsAreRefused) {
  ConnItems c;
  OpenItems o;
  const auto refused = [](const char* text, bool parsed, std::int32_t err) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(err, errRsvBadData);
  };
  // In order: no text, missing items, another version mark, a flag that is neither 0 nor 1, a
  // number that is not one, and no closing comma after the password.
  for (const char* bad : {"", "v1,", "v2,1,5,B,u,p,", "v1,2,5,B,u,p,", "v1,1,x,B,u,p,", "v1,1,5,B,u,p"}) {
    std::int32_t err = 0;
    refused(bad, ParseConnText(bad, c, err), err);
  }
  // The structure must be a single balanced group: one left open, one closed twice, two side by
  // side and one with an unclosed quote are all refused, as is a database handle that is not a
  // number.
  for (const char* bad : {"v1,1,T,0,{a", "v1,1,T,0,{a}}", "v1,1,T,0,{a}{b}", "v1,x,T,0,", "v1,1,T,0,{\"}"}) {
    std::int32_t err = 0;
    refused(bad, ParseOpenTableText(bad, o, err), err);
  }
  // The SELECT must stand in quotes and the quotes must close; the last text has a letter where a
  // number belongs.
  for (const char* bad : {"v1,1,V,select,0,", "v1,1,V,\"select,0,", "v1,1,V,\"s\",x,{}"}) {
    std::int32_t err = 0;
    refused(bad, ParseOpenCursorText(bad, o, err), err);
  }
}

TEST(CommaTexts, OpenTextsRoundTripWithQuotesInsideTheSelect) {
  // The quoted part inside this structure looks like the end of a SELECT: a quote, a number
  // between commas and an opening brace. The parser must not take it for the real end.
  const std::string structure = "{DB,T,1,4,0,[{A,67,1,4,0,0,1,{D,,1,[{k,\",5,{\"}]}}]}";
  // Quotes inside the SELECT are not escaped. The third case even holds a complete false ending, a
  // quote, a number and a closed group, which must still come back as part of the SELECT.
  struct Case { std::string sel; } cases[] = {
      {"select * from t"}, {"select \"a\" from t"}, {"x\",1,{a}"}, {"\",7,{"}, {""}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sel);
    OpenItems o{12, "VIEW", k.sel, 7, structure}, r;
    std::string t;
    std::int32_t err = -1;
    ASSERT_TRUE(BuildOpenCursorText(o, t, err));
    EXPECT_EQ(t, "v1,12,VIEW,\"" + k.sel + "\",7," + structure);
    ASSERT_TRUE(ParseOpenCursorText(t, r, err)) << t;
    EXPECT_EQ(r.hdb, 12);
    EXPECT_EQ(r.name, "VIEW");
    EXPECT_EQ(r.sel, k.sel);
    EXPECT_EQ(r.hw, 7);
    EXPECT_EQ(r.structure, structure);
  }
  // Every quote of this SELECT could end it: ",1," follows, then a structure
  // that stays open to the end of the text. Each is refused in one pass over
  // the text, not one pass per quote.
  std::string sel;
  // Each round adds 5 characters, so the SELECT is 500,000 long with 100,000 false endings.
  for (int i = 0; i < 100000; ++i) sel += "\",1,{";
  OpenItems many{1, "V", sel, 2, structure}, back;
  std::string text;
  std::int32_t e = -1;
  ASSERT_TRUE(BuildOpenCursorText(many, text, e));
  ASSERT_TRUE(ParseOpenCursorText(text, back, e));
  EXPECT_EQ(back.sel, sel);
  // The false endings all carry 1, so reading 2 shows that the real ending was found.
  EXPECT_EQ(back.hw, 2);
  EXPECT_EQ(back.structure, structure);
  // A table text has no SELECT item: the number follows the name directly.
  OpenItems o{3, "TAB", "", 0, structure}, r;
  std::string t;
  std::int32_t err = -1;
  ASSERT_TRUE(BuildOpenTableText(o, t, err));
  EXPECT_EQ(t, "v1,3,TAB,0," + structure);
  ASSERT_TRUE(ParseOpenTableText(t, r, err));
  EXPECT_EQ(r.hdb, 3);
  EXPECT_EQ(r.name, "TAB");
  EXPECT_EQ(r.structure, structure);
}

}  // namespace
