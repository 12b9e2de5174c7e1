// Enumerations of a program's module: header forms, item lines, captions,
// bitset fillers, the count constant, hoisting and the generated tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/pastext.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Each declaration from n on as «name = value» (or its assignment's value),
// other nodes by their dump line.
std::string Decls(const QYOPR* n) {
  std::string out;
  for (; n; n = n->nxtO) {
    if (n->typ == oprDEC) {
      const auto* d = As<QYDEC>(n);
      out += std::string(PView(d->nam));
      if (d->dim) out += "[" + WyxVELs(d->dim) + "]";
      if (d->vvc) out += " = " + WyxVELs(d->vvc);
      if (d->kom) out += " \"" + std::string(PView(d->kom)) + "\"";
      out += "\n";
    } else if (n->typ == oprMOV) {
      std::string pas;  // the initial values as the target text shows them
      VelToPas(n->pam, n->cel, false, pas, 0);
      out += "  := " + pas + "\n";
    } else {
      const std::string line = DumpNode(n, VelPrint::Wyx);
      // Only the first dump line is kept, with its newline, so the lines of nested nodes stay out.
      // A dump without a newline would add nothing, since npos + 1 wraps to 0.
      out += line.substr(0, line.find('\n') + 1);
    }
  }
  return out;
}

TEST(WyxEnum, ValuesCaptionsAndTables) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "#Color !! \"Цвет\";\r\n  -E Red \"Красный\", Green, _Dark_Blue_ \" Тёмный_ \";\r\n\\;\r\n"_w);
  EXPECT_TRUE(pm.Parse());
  auto* e = As<QYENU>(pm.m->fir);
  EXPECT_EQ(PView(e->cap), "Цвет"_w);
  EXPECT_EQ(e->qen, 3);
  // Compared whole, not masked: bit 2 must be the one flag this header leaves set.
  EXPECT_EQ(e->kste, 1u << 2);
  // The item line survives as a raw node in front of the items made from it, «-E» and quotes
  // included. The items themselves lose the outer underscores and blanks: «_Dark_Blue_» becomes
  // Dark_Blue and « Тёмный_ » becomes «Тёмный».
  EXPECT_EQ(Decls(e->fir), "SMP[NIL] \"-E Red \\x22\\xCA\\xF0\\xE0\\xF1\\xED\\xFB\\xE9\\x22, Green, _Dark_Blue_ \\x22 "
                           "\\xD2\\xB8\\xEC\\xED\\xFB\\xE9_ \\x22\"\n"
                           "Red \"Красный\"\nGreen\nDark_Blue \"Тёмный\"\n"_w);
  // Green has no caption, so the caption table shows 'Unknown' in its place. The name table also
  // drops the inner underscore: Dark_Blue is stored as 'DarkBlue'.
  EXPECT_EQ(Decls(e->nxtO),
            "CaptsColor[Red..Dark_Blue]\n"
            "  := ('Красный','Unknown','Тёмный')\n"_w +
            std::string(
            "ItemsColor[Red..Dark_Blue]\n  := ('Red','Green','DarkBlue')\n"
            "HdrColor\n  := (sgn:Nil;qel:3;ena:Addr(ItemsColor);eca:Addr(CaptsColor);nam:'Color';bts:'')\n"
            "qColor = 3\n"));
  // Names are looked up in capitals, although the declarations keep the case they were written in.
  for (const char* name : {"COLOR", "RED", "DARK_BLUE", "QCOLOR", "HDRCOLOR"}) EXPECT_NE(pm.m->nmp->GetName(name), nullptr) << name;
  EXPECT_EQ(pm.Used(), (std::vector<std::string>{"XTYPES"}));
  EXPECT_EQ(CheckTree(pm.m), "");
}

TEST(WyxEnum, BitsetsAndFillers) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "Color`Colors[1] !! -E a, b, c;\r\n\\;\r\n" + kTyp + "Flag`Flags[B] !! -E x;\r\n\\;\r\n");
  EXPECT_TRUE(pm.Parse());
  auto* e = As<QYENU>(pm.m->fir);
  EXPECT_EQ(e->bsz, 1);
  EXPECT_EQ(e->qen, 3);
  // qen counts the 3 written items, while qel counts the places of the bitset: 1 byte * 8 = 8.
  EXPECT_EQ(e->qel, 8);
  std::string fillers;
  for (const QYOPR* c = e->fir; c; c = c->nxtO)
    if (c->typ == oprDEC && InDec(As<QYDEC>(c)->kste, decENS)) fillers += std::string(PView(As<QYDEC>(c)->nam)) + " ";
  // The 8 - 3 = 5 free bits each get a filler, numbered from one after the written items, hence
  // 004 to 008.
  EXPECT_EQ(fillers, "Color004 Color005 Color006 Color007 Color008 ");
  EXPECT_EQ(pm.m->nms->GetName("COLORS")->typ, PNMT_Bits);
  // Fillers are declared in the tree but stay out of the name table, and the count constant below
  // remains 3, not 8.
  EXPECT_EQ(pm.m->nms->GetName("COLOR004"), nullptr);
  EXPECT_EQ(WyxVELs(As<QYDEC>(e->dqc)->vvc), "3");
  // Seven steps back from the count constant: three tables, each a declaration and its assignment,
  // then the enumeration. One generated node more or less moves this walk off its target.
  auto* flag = As<QYENU>(pm.m->lst->prvO->prvO->prvO->prvO->prvO->prvO->prvO);
  ASSERT_EQ(flag->typ, oprENU);
  EXPECT_EQ(flag->bsz, 1);
  EXPECT_EQ(CheckTree(pm.m), "");
}

// A bitset's size in bytes lies in 1 .. 32: the largest gets a filler for
// every one of its 256 bits; a size outside is refused with code 7.
TEST(WyxEnum, BitsetSizeLimits) {
  const struct {
    const char* size;
    bool ok;
    std::int32_t bits;
  } rows[] = {{"1", true, 8}, {"32", true, 256}, {"33", false, 0}, {"0", false, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    TWyxDiag diag;
    ProgramModule pm(kTyp + "E`S[" + row.size + "] !! -E a;\r\n\\;");
    EXPECT_EQ(pm.Parse(), row.ok);
    auto* e = As<QYENU>(pm.m->fir);
    EXPECT_EQ(Osd(e).err, row.ok ? 0 : 7);
    // A refused size leaves qel at the number of written items, here the single «a».
    EXPECT_EQ(e->qel, row.ok ? row.bits : 1);
    EXPECT_EQ(CheckTree(pm.m), "");
  }
}

TEST(WyxEnum, FaultCodes) {
  struct Row {
    std::string text;
    bool onLine;  // the code sits on the item line, else on the enumeration
    std::int32_t err;
  };
  // Code 8 is nine items for the 8 bits of one byte; 7 is a size that is no number or out of
  // range. On the item line, 3 is a caption before its name, 4 a name after a caption without a
  // comma, 5 a second caption, 6 items without «-E», 2 a repeated name. Code 318, a name that
  // begins with a digit, can land on either node.
  const Row rows[] = {
      {kTyp + "E`S[1] !! -E v1, v2, v3, v4, v5, v6, v7, v8, v9;\r\n\\;", false, 8},
      {kTyp + "E`S[x] !! -E a;\r\n\\;", false, 7},
      {kTyp + "E`S[99999] !! -E a;\r\n\\;", false, 7},
      {kTyp + "E !! -E \"c\" a;\r\n\\;", true, 3},
      {kTyp + "E !! -E a \"c\" b;\r\n\\;", true, 4},
      {kTyp + "E !! -E a \"c\" \"d\";\r\n\\;", true, 5},
      {kTyp + "E !! ;\r\n  x, y;\r\n\\;", true, 6},
      {kTyp + "E !! -E 1a;\r\n\\;", true, 318},
      {kTyp + "E !! -E a, a;\r\n\\;", true, 2},
      {kTyp + "1E !! -E a;\r\n\\;", false, 318},
  };
  for (const Row& row : rows) {
    TWyxDiag diag;
    ProgramModule pm(row.text);
    EXPECT_FALSE(pm.Parse()) << row.text;
    auto* e = As<QYENU>(pm.m->fir);
    // The first child of the enumeration is its item line, so a fault of the items is read there.
    EXPECT_EQ(row.onLine ? Osd(e->fir).err : Osd(e).err, row.err) << row.text;
    EXPECT_EQ(CheckTree(pm.m), "") << row.text;
  }
  TWyxDiag diag;
  ProgramModule pm(kTyp + "E !! -E a, a;\r\n\\;");
  pm.Parse();
  // The first ten characters of the log line are skipped and not checked. The same message must
  // also reach the program's error text, there headed «enum:».
  EXPECT_EQ(diag.lines[0].substr(10), "Warning * PEnumWyx. повторно встретилось имя [a]"_w);
  EXPECT_NE(pm.p->aer.find("enum: повторно встретилось имя [a]"_w), std::string::npos);
}

TEST(WyxEnum, LocalNamesEmptyEnumerationsAndHoisting) {
  TWyxDiag diag;
  // The three closers at the end finish Inner, the block «x» and p, in that order.
  ProgramModule pm(kTyp + "!Local !! -E a;\r\n\\;\r\n" + kTyp + "None !! ;\r\n\\;\r\n"
                   "p @; + x; " + kTyp + "Inner !! -E v; \\; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  auto* local = As<QYENU>(pm.m->fir);
  // «!» before the name keeps the items out of the module's table; they are found only through the
  // enumeration's own one.
  EXPECT_EQ(pm.m->nms->GetName("A"), nullptr);
  EXPECT_NE(local->nme->GetName("A"), nullptr);
  QYOPR* none = pm.m->fir;
  while (none->typ != oprENU || none == local) none = none->nxtO;
  EXPECT_EQ(As<QYENU>(none)->kste & (1u << 3), 1u << 3);
  // An empty enumeration gets no caption, name or header tables: its count constant follows at
  // once. Ten characters cover exactly «qNone = 0» and the newline.
  EXPECT_EQ(Decls(none->nxtO).substr(0, 10), "qNone = 0\n");
  // the enumeration and its count constant stand in front of the with-block
  auto* p = As<QYPRO>(pm.m->lst);
  EXPECT_EQ(p->fir->typ, oprENU);
  EXPECT_EQ(Decls(p->fir->nxtO), "CaptsInner[v..v]\n  := ('Unknown')\nItemsInner[v..v]\n  := ('v')\nHdrInner\n"
                                 "  := (sgn:Nil;qel:1;ena:Addr(ItemsInner);eca:Addr(CaptsInner);nam:'Inner';bts:'')\n"
                                 "qInner = 1\nWTH \"x\": x\n");
  EXPECT_EQ(CheckTree(pm.m), "");
}

}  // namespace
