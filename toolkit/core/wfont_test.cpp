// Fonts as nested objects of property streams and settings: reading, snapshot,
// change test, settings lines, compiled settings and registration.
#include "toolkit/core/wfont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/wyxtext.h"
#include "testing/toolkit/core/wsettstest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds raw bytes to the font reader as a nested stream. BegProps wants the index of the last
// byte, so b must not be empty.
void Load(TFont& f, const Bytes& b) {
  TPropStream s;
  s.BegProps(b.data(), static_cast<std::int32_t>(b.size()) - 1);
  TWFont::LoadPropsIn(f, s);
  s.EndProps();
}

// Returns the whole buffer EndFix delivers, padding included, in the form BegCmp takes it back.
Bytes Snapshot(const TFont& f) {
  TPropStream s;
  s.BegFix();
  TWFont::FixSettingsIn(f, s);
  Bytes b;
  s.EndFix(b);
  return b;
}

// Compares the font with an earlier snapshot without changing either. The result is held until
// EndCmp has closed the comparison.
bool Changed(const TFont& f, const Bytes& snap) {
  TPropStream s;
  s.BegCmp(snap);
  const bool r = TWFont::NewSettingsIn(f, s);
  s.EndCmp();
  return r;
}

// Uses a fresh output for each call, so the text returned belongs to this font alone and starts at
// the outermost level.
std::string Lines(const TFont& f, const Bytes& snap) {
  TPropStream s;
  TSettsOut out;
  s.BegCmp(snap);
  TWFont::TransSettsIn(f, s, out, "Font");
  s.EndCmp();
  return out.SettsTextSoFar();
}

TEST(WFont, ReadsTheWindowExamplesFontAndStyleSets) {
  TWFont f;
  // Number 4 with length 11 and the name, number 6 with 12 as four bytes, low byte first, then the
  // end byte 0xFF. The colour entry behind it must stay unread.
  Load(f, {0x04, 0x0B, 'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', 'N', 'e', 'w', 0x06, 0x0C, 0, 0, 0, 0xFF, 0x02, 1, 0, 0, 0});
  EXPECT_EQ(f.Name(), "Courier New");
  EXPECT_EQ(f.Size(), 12);
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels.
  EXPECT_EQ(f.PixelSize(), 16);
  EXPECT_NE(f.Color(), 1);  // after the end byte

  struct Case {
    Bytes set;
    TFontStyles want;
  } cases[] = {
      {{0x07, 0x00}, 0},
      {{0x07, 0x01, 0x05}, fsBold | fsUnderline},
      {{0x07, 0x01, 0xFA}, fsItalic | fsStrikeOut},  // members above 3 are dropped
      {{0x07, 0x02, 0x01, 0xFF}, fsBold},
  };
  for (const Case& c : cases) {
    TWFont g;
    // Starting from bold italic proves that a loaded set replaces the old one: the empty set has
    // to clear both. In the last case the second set byte holds members 8 to 15, none of which a
    // font has.
    g.SetStyle(fsBold | fsItalic);
    Load(g, c.set);
    EXPECT_EQ(g.Style(), c.want);
  }

  // A number the font does not know ends its reading.
  TWFont h;
  // Number 3 has no row. As its length is unknown, the reader stops there and the valid colour
  // entry after it is not applied.
  Load(h, {0x06, 0x09, 0, 0, 0, 0x03, 0x02, 0x01, 0, 0, 0});
  EXPECT_EQ(h.Size(), 9);
  EXPECT_EQ(h.Color(), TWFont().Color());
  // An ordinal beyond the enumeration is not stored.
  Load(h, {0x05, 0x07, 0x08, 0x03});
  // Pitch ordinal 7 lies beyond the three names, so the old pitch stays. Reading still goes on,
  // and quality 3 is taken.
  EXPECT_EQ(h.Pitch(), fpDefault);
  EXPECT_EQ(h.Quality(), fqNonAntialiased);
}

TEST(WFont, SnapshotBytesAndChangeTest) {
  TWFont f;
  f.SetName("Arial");
  f.SetSize(10);
  f.SetColor(0xB8B8B0);
  f.SetStyle(fsItalic);
  const Bytes snap = Snapshot(f);
  // Entries in table order: the colour low byte first, the name behind its length, pitch and
  // quality as one byte, and the style as one set byte with bit 1 for italic. 0xFF ends them.
  const Bytes want = {2, 0xB0, 0xB8, 0xB8, 0, 4, 5, 'A', 'r', 'i', 'a', 'l', 5, 0, 6, 10, 0, 0, 0, 7, 1, 0x02, 8, 0, 0xFF};
  // The buffer has a fixed size, so the next check compares only its used front part.
  ASSERT_EQ(snap.size(), 512u);
  EXPECT_EQ(Bytes(snap.begin(), snap.begin() + want.size()), want);
  EXPECT_FALSE(Changed(f, snap));

  struct Case {
    const char* what;
    void (*change)(TFont&);
  } cases[] = {
      {"colour", [](TFont& g) { g.SetColor(clRed); }},
      {"name in case only", [](TFont& g) { g.SetName("ARIAL"); }},
      {"pitch", [](TFont& g) { g.SetPitch(fpFixed); }},
      {"size", [](TFont& g) { g.SetSize(11); }},
      {"style", [](TFont& g) { g.SetStyle(fsItalic | fsStrikeOut); }},
      {"quality", [](TFont& g) { g.SetQuality(fqDraft); }},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so a missed difference points to a single property. The name
    // case shows that letter case counts.
    TWFont g(f);
    c.change(g);
    EXPECT_TRUE(Changed(g, snap)) << c.what;
  }
  // A stored set with a member the font cannot have differs.
  TPropStream s;
  // One set byte, 0x12, has bits 1 and 4. Bit 1 agrees with the italic font; bit 4 is no style,
  // and that alone makes the sets differ.
  const Bytes stored = {1, 0x12};
  s.BegProps(stored.data(), 1);
  EXPECT_TRUE(TWFont::NewStyleIn(f, s));
  // The set has to be read to its end even when a difference is found, or the next entry would be
  // read from the wrong place.
  EXPECT_EQ(s.Pos(), 2);
}

TEST(WFont, SettingsLinesOfChangedValuesOnly) {
  TWFont f;
  const Bytes snap = Snapshot(f);
  // Without a change not even the block head is written.
  EXPECT_EQ(Lines(f, snap), "");

  TWFont g(f);
  // A quote inside the name would end the quoted value early, so each one is written as a space:
  // hence two spaces before New and one after it.
  g.SetName("Courier \"New\"");
  g.SetSize(11);
  g.SetStyle(fsBold | fsStrikeOut);
  g.SetColor(0xB8B8B0);
  g.SetPitch(fpFixed);
  // Lines come in table order, not in the order the values were set above.
  EXPECT_EQ(Lines(g, snap),
            "+ Font<TWFont>;\r\n"
            "  Color=00B8B8B0H;\r\n"
            "  Name=\"Courier  New \";\r\n"
            "  Pitch=fpFixed;\r\n"
            "  Size=11;\r\n"
            "  Style=[fsBold,fsStrikeOut];\r\n"
            "  \\;\r\n");

  struct Case {
    std::uint8_t quality;
    const char* line;
  } qualities[] = {{fqAntialiased, "  Quality=fqAntialiased;\r\n"}, {7, ""}, {128 + 6, "  Quality=fqClearTypeNatural;\r\n"}};
  // Quality 7 differs from the snapshot but has no name, so the block is written without a line
  // for it. 128 + 6 is taken modulo 128 and named as 6.
  for (const Case& c : qualities) {
    TWFont h(f);
    h.SetQuality(c.quality);
    EXPECT_EQ(Lines(h, snap), std::string("+ Font<TWFont>;\r\n") + c.line + "  \\;\r\n") << int(c.quality);
  }
  TWFont none(f);
  none.SetStyle(fsBold);
  TWFont snapNone(f);
  snapNone.SetStyle(fsItalic);
  // The snapshot is italic and the font plain. An emptied set must be written as [], or applying
  // the text would leave the old style in place.
  EXPECT_EQ(Lines(f, Snapshot(snapNone)), "+ Font<TWFont>;\r\n  Style=[];\r\n  \\;\r\n");
}

TEST(WFont, AnUnchangedFontLeavesTheOwnersReaderAfterIt) {
  TWFont f;
  TPropStream s;
  s.BegFix();
  // Builds an owner's snapshot by hand: number 40 announces the nested font, whose entries finish
  // with their own end byte, and the owner's property 5 follows.
  s.FixB(40);
  TWFont::FixSettingsIn(f, s);
  s.FixInt(5, 99);
  s.FixEnd();
  Bytes owner;
  s.EndFix(owner);

  TSettsOut out;
  s.BegCmp(owner);
  std::uint8_t n = 0;
  ASSERT_TRUE(s.NextProp(n));
  EXPECT_EQ(n, 40);
  // Although it writes nothing, this call must read the font's entries through their end byte.
  // Stopping earlier would make NextProp take font bytes for the owner's properties.
  TWFont::TransSettsIn(f, s, out, "Font");
  EXPECT_EQ(out.SettsTextSoFar(), "");
  ASSERT_TRUE(s.NextProp(n));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(s.PropInt(), 99);
  s.EndCmp();
}

TEST(BFont, ExtrasRoundTripAndTheDrawingRecord) {
  TBFont f(3);
  EXPECT_EQ(f.FTag, 3);
  EXPECT_EQ(f.FBgrColor, clBtnFace);
  // The stream keeps all 60 characters, as the comparison of names shows; the drawing record
  // further down cuts them to 48.
  f.SetName(std::string(60, 'N'));
  f.SetSize(9);
  f.SetCharset(204);
  f.FTopBgrColor = clWhite;
  TPropStream s;
  s.BegFix();
  TBFont::FixSettingsIn(f, s);
  Bytes snap;
  s.EndFix(snap);

  // A different tag is harmless here, because FTag has no row and is not part of the snapshot.
  TBFont g(4);
  s.BegProps(snap.data(), static_cast<std::int32_t>(snap.size()) - 1);
  TBFont::LoadPropsIn(g, s);
  s.EndProps();
  EXPECT_EQ(g.Name(), f.Name());
  EXPECT_EQ(g.FTopBgrColor, clWhite);
  EXPECT_EQ(g.FBgrColor, clBtnFace);

  g.FNotDefault = true;
  g.FBotBgrColor = clRed;
  TSettsOut out;
  s.BegCmp(snap);
  TBFont::TransSettsIn(g, s, out, "FontCur");
  s.EndCmp();
  // The other rows still match the snapshot, so two lines appear. Red has just its low byte set,
  // which is 255.
  EXPECT_EQ(out.SettsTextSoFar(), "+ FontCur<TBFont>;\r\n  NotDefault=T;\r\n  BotBackgroundColor=255;\r\n  \\;\r\n");

  g.SetCharset(204);  // not a property of the stream
  EFNT rec;
  // Set beforehand to show that GetEFNT leaves the measured text height alone.
  rec.TextHig = 17;
  g.GetEFNT(rec);
  EXPECT_EQ(rec.Name, std::string(48, 'N'));
  EXPECT_EQ(rec.Size, 9);
  EXPECT_EQ(rec.Charset, 204);
  EXPECT_EQ(rec.ColorBgr, clBtnFace);
  EXPECT_EQ(rec.TopColorBgr, clWhite);
  EXPECT_EQ(rec.BotColorBgr, clRed);
  EXPECT_EQ(rec.TextHig, 17);
  TFont plain;
  g.CopyToFont(plain);
  EXPECT_EQ(plain.Name(), g.Name());
  EXPECT_EQ(plain.Charset(), 204);
}

// A module with the font classes registered, and compiled values for them.
class FontSettings : public ::testing::Test, protected SettsValues {};

TEST_F(FontSettings, RegistrationInTableOrderOnce) {
  // With the flag false nothing may be registered, as the failed lookup shows.
  TWFont::RegClassQYFRE(m_, false);
  EXPECT_EQ(FindRtv(m_, "TWFONT"), nullptr);
  TWFont::RegClassQYFRE(m_, true);
  TWFont::RegClassQYFRE(m_, true);
  TBFont::RegClassQYFRE(m_, true);
  struct Row {
    const char* name;
    int code, num;
  } rows[] = {{"Color", 7, 2}, {"Name", 18, 4}, {"Pitch", 29, 5}, {"Size", 7, 6}, {"Style", 30, 7},
              {"Quality", 29, 8}, {"NotDefault", 10, 9}, {"BackgroundColor", 7, 10},
              {"TopBackgroundColor", 7, 11}, {"BotBackgroundColor", 7, 12}};
  // The grid font begins with the same six rows, so one list serves both classes and the plain
  // font's check stops after six.
  for (const char* cls : {"TWFONT", "TBFONT"}) {
    QYRTC* c = FindRtv(m_, cls);
    ASSERT_NE(c, nullptr);
    const int count = std::string_view(cls) == "TWFONT" ? 6 : 10;
    EXPECT_EQ(c->cnt, count);
    int i = 0;
    for (QYCLP* p = c->dsc->fir; p; p = p->nxt, ++i) {
      // Keeps an overlong property list from indexing past the expected rows.
      ASSERT_LT(i, count);
      EXPECT_EQ(PView(p->poc->nam), rows[i].name);
      EXPECT_EQ(p->fbt, rows[i].code);
      EXPECT_EQ(p->nup, rows[i].num);
    }
  }
  // The enumerations, value names in ordinal order; the grid font shares them.
  const auto* q = As<QYENU>(Prop("TWFONT", "Quality")->abt);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->qen, 7);
  // Names are stored in upper case, and the first and last entries are ordinals 0 and 6.
  EXPECT_EQ(PView(As<QYDEC>(q->fir)->namO), "FQDEFAULT");
  EXPECT_EQ(PView(As<QYDEC>(q->lst)->namO), "FQCLEARTYPENATURAL");
  // Compares pointers: the second class must reuse the enumeration and not register a second one
  // of the same name.
  EXPECT_EQ(Prop("TBFONT", "Quality")->abt, q);
  EXPECT_EQ(As<QYENU>(Prop("TWFONT", "Style")->abt)->qen, 4);
  EXPECT_EQ(As<QYENU>(Prop("TWFONT", "Pitch")->abt)->qen, 3);
}

TEST_F(FontSettings, CompiledValuesApplyByNameAndTypeCode) {
  TWFont::RegClassQYFRE(m_, true);
  TWFont f;
  f.SetName("Arial");
  f.SetStyle(fsItalic);
  Value(Prop("TWFONT", "Size"), 14);
  TQYAVCL only = Chain();
  // The chain carries the size alone, so the name and style set above must survive.
  TWFont::ForwSettsIn(f, &only);
  EXPECT_EQ(f.Size(), 14);
  EXPECT_EQ(f.Name(), "Arial");
  EXPECT_EQ(f.Style(), fsItalic);

  // The next chain holds only the values below.
  char style[] = {0x0D};
  // The set travels as raw bytes with a length. 0x0D has bits 0, 2 and 3: bold, underline and
  // strikeout. The value points to the local array, which must outlive the call below.
  TQYPVCL& st = Value(Prop("TWFONT", "Style"), 0);
  st.vax = style;
  st.vaz = 1;
  Value(Prop("TWFONT", "Name"), "Tahoma");
  Value(Prop("TWFONT", "Color"), 0x123456).yvx = false;  // not assigned
  QYRTC* other = RegRtvClass(m_, "TOTHER");
  Value(AddRtvProp(m_, other, "Pitch", 7, 5), 2);      // the right name with another type code
  Value(AddRtvProp(m_, other, "Charset", 7, 9), 204);  // accepted, does nothing
  TQYAVCL all = Chain();
  TWFont::ForwSettsIn(f, &all);
  EXPECT_EQ(f.Style(), fsBold | fsUnderline | fsStrikeOut);
  EXPECT_EQ(f.Name(), "Tahoma");
  EXPECT_NE(f.Color(), 0x123456);
  // The value 2 came with type code 7, while the font's pitch is registered with 29. A matching
  // name is not enough, so the pitch stays at its default.
  EXPECT_EQ(f.Pitch(), fpDefault);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
}

// The drawing record keeps a face name of kEfntNameMax characters whole and
// cuts a longer one to them.
TEST(BFont, TheDrawingRecordsNameIsCutToItsLimit) {
  // Tries both sides of the limit: 48 characters pass unchanged, and of 49 the last one is
  // dropped.
  for (std::size_t n : {kEfntNameMax, kEfntNameMax + 1}) {
    TBFont f(1);
    f.SetName(std::string(n, 'N'));
    EFNT rec;
    f.GetEFNT(rec);
    EXPECT_EQ(rec.Name, std::string(kEfntNameMax, 'N')) << n;
  }
}

}  // namespace
