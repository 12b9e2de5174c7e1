// Value elements: building lists, copies of lists and trees, release of owned
// texts and colour names.
#include <gtest/gtest.h>

#include <cstring>

#include "script/core/nodes.h"
#include "script/core/testkit/treedump.h"
#include "script/core/values.h"

namespace {

// Exercises the value element functions on lists built in a fresh module and compares them mostly
// through their dump text, with direct checks of the links the dump does not show. Owned turns an
// element into the holder of a text buffer, which lets the tests follow ownership through copies
// and release. The module is released after each test, but owned buffers of loose lists are given
// back by the tests themselves.
struct VelFixture : ::testing::Test {
  QYFRE* m = NewQYFRE("F", "");
  ~VelFixture() override { DoneQYFRE(m); }
  QYVEL* Owned(QYVEL* e, const char* text) {
    const auto n = static_cast<std::int32_t>(std::strlen(text));
    auto* buf = static_cast<char*>(GetMemTxt(static_cast<std::size_t>(n)));
    // The buffer has no closing zero; the length alone marks its end.
    std::memcpy(buf, text, static_cast<std::size_t>(n));
    e->txt = buf;
    e->szt = n;
    Incl(e->ste, velFMT);
    return e;
  }
};

TEST_F(VelFixture, BuildersLinkAsTheySay) {
  QYVEL* a = NewVELNam(m, "A");
  QYVEL* b = AppVELCnn(a, "1");
  QYVEL* c = AppVELNam(b, "C");
  // The new element goes between A and 1, so both neighbours' links must change, which the next
  // checks confirm.
  QYVEL* ins = InsVEL(a, tyvADD);
  EXPECT_EQ(DumpVELs(a), R"(NAM"A" ADD CNN"1" NAM"C")");
  EXPECT_EQ(ins->prv, a);
  EXPECT_EQ(b->prv, ins);
  // An append in mid-list cuts the old followers off.
  QYVEL* d = AppVELSkp(ins, 7);
  EXPECT_EQ(DumpVELs(a), R"(NAM"A" ADD SKP#7)");
  EXPECT_EQ(d->nxt, nullptr);
  // The elements cut off stay linked among themselves.
  EXPECT_EQ(c->prv, b);
  QYVEL* s = SubVELNam(d, "x");
  AppVELStf(s, 3);
  AppVELStfB(s->nxt, 4);
  EXPECT_EQ(DumpVELs(a), R"(NAM"A" ADD SKP#7(NAM"x" STF#3 STF#4))");
  // A follower in a sub-list inherits the top of the element before it.
  EXPECT_EQ(s->nxt->top, d);
  EXPECT_EQ(a->oif, -1);
  EXPECT_EQ(a->ufr, m);
  // A new sub-list replaces the old one.
  SubVELSkp(d, 9);
  EXPECT_EQ(DumpVELs(d), "SKP#7(SKP#9)");
  // A comma and one more item go after the last element, wherever the walk starts.
  QYVEL* p = NewVELNam(m, "P");
  QYVEL* q = AppVELNam(p, "Q");
  QYVEL* r = NewVELNam(m, "R");
  QYVEL* comma = AppVELComma(p, r);
  // This walk starts at Q, passes the first comma and R, and adds a comma with nothing behind it.
  QYVEL* end = AppVELComma(q, nullptr);
  EXPECT_EQ(DumpVELs(p), R"(NAM"P" NAM"Q" ZAP"," NAM"R" ZAP",")");
  EXPECT_EQ(comma->prv, q);
  EXPECT_EQ(r->prv, comma);
  EXPECT_EQ(end->prv, r);
  EXPECT_EQ(end->nxt, nullptr);
  // With the length 3 given, the zero byte in the middle is part of the text.
  const char text[] = "a\0b";
  EXPECT_EQ(DumpVELs(NewVELTxt(m, text, 3)), R"(NAM"a\x00b")");
}

TEST_F(VelFixture, NodeValueLists) {
  QYOPR* n = NewOPR(m, oprSMP);
  // A nil element is ignored, so the node still has no list.
  AddVELOPR(n, nullptr);
  EXPECT_EQ(n->cel, nullptr);
  AddVELOPR(n, NewVELNam(m, "A"));
  AddVELOPR(n, NewVELNam(m, "B"));
  EXPECT_EQ(DumpVELs(n->cel), R"(NAM"A" NAM"B")");
  EXPECT_EQ(n->cel->nxt->prv, n->cel);
}

TEST_F(VelFixture, CopiesShareTextsAndDropOwnership) {
  // A(B(C D(E)) F)
  QYVEL* a = NewVELNam(m, "A");
  QYVEL* b = SubVELNam(a, "B");
  QYVEL* c = SubVELNam(b, "C");
  // The text "C" is replaced by an owned one, which is why the expected shape shows "own" in its
  // place.
  Owned(c, "own");
  QYVEL* d = AppVELNam(c, "D");
  SubVELNam(d, "E");
  AppVELNam(a, "F")->fbt = 5;
  const std::string shape = R"(NAM"A"(NAM"B"(NAM"own" NAM"D"(NAM"E"))) NAM"F")";
  ASSERT_EQ(DumpVELs(a), shape);

  QYFRE* other = NewQYFRE("G", "");
  QYVEL* copy = CopyVELs(other, a);
  EXPECT_EQ(DumpVELs(copy), shape);
  EXPECT_EQ(copy->ufr, other);
  // The copy lives in another module but still reads the buffer that c owns, so c must not be
  // released while the copy is in use.
  EXPECT_EQ(copy->bot->bot->txt, c->txt);  // shared by address
  EXPECT_FALSE(InSet(copy->bot->bot->ste, velFMT));
  EXPECT_EQ(copy->bot->top, copy);
  EXPECT_EQ(copy->nxt->fbt, 5);
  EXPECT_EQ(CopyVELs(m, nullptr), nullptr);
  FreeVELs(copy);  // frees nothing: the copy owns no text
  // Releasing the copy has left the source's ownership untouched.
  EXPECT_TRUE(InSet(c->ste, velFMT));
  DoneQYFRE(other);

  QYVEL* head = NewVELNam(m, "H");
  QYVEL* rest = AppVELNam(head, "R");
  // The copy takes the place of R behind H, so R has to be linked again by hand below.
  QYVEL* last = AppVELsCopy(head, a);
  EXPECT_EQ(DumpVELs(head), R"(NAM"H" )" + shape);
  EXPECT_EQ(last->nxt, nullptr);
  last->nxt = rest;  // the caller links the old rest behind
  rest->prv = last;
  // First and last are the same element, so A is copied with its whole sub-tree and F is left out.
  // The result is the copy of A, whose prv leads back to P.
  QYVEL* part = AppVELsPart(NewVELNam(m, "P"), a, a);
  EXPECT_EQ(DumpVELs(part->prv), R"(NAM"P" NAM"A"(NAM"B"(NAM"own" NAM"D"(NAM"E"))))");
  QYVEL* holder = NewVELNam(m, "S");
  QYVEL* subLast = SubVELsCopy(holder, a);
  EXPECT_EQ(DumpVELs(holder), R"(NAM"S"()" + shape + ")");
  // The returned element is the last of the outer level, the copy of F, not the deepest one.
  EXPECT_EQ(subLast->top, holder);
  // Gives back the buffer held by c, the only owned text in this test.
  FreeVELs(a);  // a list no node holds is released by its holder
}

TEST_F(VelFixture, AppVELCopyCopiesTheFirstSubElementFlat) {
  QYVEL* src = NewVELNam(m, "f");
  QYVEL* x = SubVELNam(src, "x");
  SubVELNam(x, "deep1");
  QYVEL* y = AppVELNam(x, "y");
  SubVELNam(y, "deep2");
  QYVEL* copy = AppVELCopy(NewVELNam(m, "h"), src);
  // "deep1" is absent because x, the first sub-element, is copied by content alone, while y keeps
  // its sub-list.
  EXPECT_EQ(DumpVELs(copy), R"(NAM"f"(NAM"x" NAM"y"(NAM"deep2")))");
}

TEST_F(VelFixture, ReleaseFreesOwnedTextsOnce) {
  QYVEL* a = Owned(NewVELNam(m, ""), "a");
  QYVEL* sub = Owned(SubVELNam(a, ""), "s");
  QYVEL* sibling = Owned(AppVELNam(a, ""), "n");
  // Releases the texts of a and its sub-list, but not that of the sibling behind it.
  FreeVEL(a);
  EXPECT_FALSE(InSet(a->ste, velFMT));
  EXPECT_FALSE(InSet(sub->ste, velFMT));
  EXPECT_TRUE(InSet(sibling->ste, velFMT));
  // The links are still in place after the release, so this walk starts at a again and now reaches
  // the sibling.
  FreeVELs(a);  // a second walk frees nothing twice
  EXPECT_FALSE(InSet(sibling->ste, velFMT));
  QYVEL* v = sibling;
  // No owned text is left here, so the call only sets the variable to nil.
  DropVEL(v);
  EXPECT_EQ(v, nullptr);
}

TEST_F(VelFixture, ColourNames) {
  // The spellings mix upper and lower case, while the table is all upper case: the lookup must
  // ignore case.
  const std::pair<const char*, std::uint32_t> names[] = {
      {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
      {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
      {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
      {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A}, {"clInactiveBorder", 0xFF00000B},
      {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
      {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},
      {"clBtnText", 0xFF000012}, {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
      {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016}, {"clInfoText", 0xFF000017},
      {"clInfoBk", 0xFF000018}, {"clHotLight", 0xFF00001A}, {"clGradientActiveCaption", 0xFF00001B},
      {"clGradientInactiveCaption", 0xFF00001C}, {"clBlack", 0x00000000}, {"clMaroon", 0x00000080},
      {"clGreen", 0x00008000}, {"clOlive", 0x00008080}, {"clNavy", 0x00800000}, {"clPurple", 0x00800080},
      {"clTeal", 0x00808000}, {"clGray", 0x00808080}, {"clSilver", 0x00C0C0C0}, {"clRed", 0x000000FF},
      {"clLime", 0x0000FF00}, {"clYellow", 0x0000FFFF}, {"clBlue", 0x00FF0000}, {"clFuchsia", 0x00FF00FF},
      {"clAqua", 0x00FFFF00}, {"clLtGray", 0x00C0C0C0}, {"clDkGray", 0x00808080}, {"clWhite", 0x00FFFFFF},
      {"clMoneyGreen", 0x00C0DCC0}, {"clSkyBlue", 0x00F0CAA6}, {"clCream", 0x00F0FBFF},
      {"clMedGray", 0x00A4A0A0}, {"CLNONE", 0x1FFFFFFF}, {"cldefault", 0x20000000},
  };
  for (const auto& [name, value] : names) {
    QYVEL* e = NewVELNam(m, name);
    EXPECT_EQ(ColorVEL(e), value) << name;
    EXPECT_FALSE(InSet(e->ste, velERR)) << name;
  }
  // One name is a letter short, one a letter long and one empty: a match needs the whole name.
  for (const char* bad : {"CLRE", "CLREDX", ""}) {
    QYVEL* e = NewVELNam(m, bad);
    EXPECT_EQ(ColorVEL(e), 0u) << bad;
    EXPECT_TRUE(InSet(e->ste, velERR)) << bad;
  }
  // The length 6 takes in the zero byte after "clRed", so the text is not the five-letter name and
  // must be refused.
  QYVEL* nul = NewVELTxt(m, "clRed\0", 6);
  EXPECT_EQ(ColorVEL(nul), 0u);
  EXPECT_TRUE(InSet(nul->ste, velERR));
}

}  // namespace
