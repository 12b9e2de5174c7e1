// Scan-time node builders: the placement table under every context, else lists,
// bodies from pieces, the "USING _." section line and the text rebase.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/core/scanopr.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/treedump.h"

namespace {

struct Mod {
  QYFRE* m = NewQYFRE("M", "");
  explicit Mod(std::string_view text = "body text for the nodes") {
    int err;
    SetTextFRE(m, text, err);
    m->scp = 0;
  }
  ~Mod() { DoneQYFRE(m); }
};

using Builder = QYOPR* (*)(QYFRE*);
QYOPR* Smp(QYFRE* m) { return OpenSMP(m, 4); }
QYOPR* Sec(QYFRE* m) { return OpenSEC(m, 4); }
QYOPR* Pro(QYFRE* m) { return OpenPRO(m, 4); }
QYOPR* For(QYFRE* m) { return OpenFOR(m, 4, lopFOR); }
QYOPR* Ifu(QYFRE* m) { return OpenIFU(m, 4, false); }
QYOPR* Cas(QYFRE* m) { return OpenCAS(m, 4); }
QYOPR* Csa(QYFRE* m) { return OpenCSA(m, 4); }
QYOPR* Enu(QYFRE* m) { return OpenENU(m, 4); }
QYOPR* Wth(QYFRE* m) { return OpenWTH(m); }
QYOPR* Typ(QYFRE* m) { return OpenTYP(m, 4); }

TEST(WyxScanOpr, PlacementTable) {
  const Builder builders[] = {Smp, Sec, Pro, For, Ifu, Cas, Csa, Enu, Wth, Typ};
  const Builder contexts[] = {nullptr, Pro, For, Ifu, Cas, Csa, Enu, Wth, Typ};
  // Rows: builders; columns: contexts. T top, M main, I if's main list, W with's
  // main list, N refused. "H" rows are refused while a procedure header is open.
  const char* table[] = {"TMMMMMMMM", "TMMMMMMMM", "TMNNNNNMM", "NMMMNMNMN", "TMMMNMNMN",
                         "NMMMNMNMM", "NMMNMMNMN", "TMMMNMNMN", "TMMMMMMMM", "TMMMNMNMN"};
  const bool notInHeader[] = {false, false, true, true, true, true, true, true, false, true};
  for (int b = 0; b < 10; ++b) {
    for (int c = 0; c < 9; ++c) {
      for (int header = 0; header < 2; ++header) {
        Mod t;
        if (c == 2 || c == 4 || c == 5) Pro(t.m);  // loops and cases stand only inside a block
        if (c == 5) Cas(t.m);
        QYOPR* owner = contexts[c] ? contexts[c](t.m) : nullptr;
        if (contexts[c]) {
          ASSERT_NE(owner, nullptr);
        }
        t.m->ste = header && c == 1 ? 1 : 0;
        QYOPR* n = builders[b](t.m);
        const bool refused = table[b][c] == 'N' || (t.m->ste == 1 && notInHeader[b]);
        EXPECT_EQ(n == nullptr, refused) << b << " under " << c << " header " << header;
        if (n) {
          EXPECT_EQ(n->own, owner);
        }
        EXPECT_EQ(t.m->zbo, -1);
        EXPECT_EQ(CheckTree(t.m, {.strictLevels = true}), "");
      }
    }
  }
  Mod t;  // a procedure under an if only with frcARPI
  Ifu(t.m);
  EXPECT_EQ(Pro(t.m), nullptr);
  Incl(t.m->frc, frcARPI);
  EXPECT_NE(Pro(t.m), nullptr);
}

TEST(WyxScanOpr, ElseListsOfIfAndWith) {
  for (const Builder b : {Smp, Pro}) {  // a statement, and a procedure where frcARPI lets it stand
    Mod u;
    Incl(u.m->frc, frcARPI);
    auto* i = As<QYIFU>(Ifu(u.m));
    Incl(i->kste, ifsELSE);
    QYOPR* a = b(u.m);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(i->fer, a);
    EXPECT_EQ(i->fir, nullptr);
    EXPECT_TRUE(InSet(a->ste, oprELS));
    EXPECT_EQ(CheckTree(u.m, {.strictLevels = true}), "");
  }
  Mod t;
  auto* w = As<QYWTH>(Wth(t.m));
  w->kste |= 1u << wthELS;
  QYOPR* b = Smp(t.m);
  EXPECT_EQ(w->fer, b);
  EXPECT_FALSE(InSet(b->ste, oprELS));
  EXPECT_EQ(CheckTree(t.m, {.strictLevels = true}), "");
}

TEST(WyxScanOpr, BodiesFromPiecesAndSectionLines) {
  Mod t("abcdefUSING _.using _.USING _.x");
  AddBodyBuf(t.m, "XY", 2);
  t.m->scp = 3;
  QYOPR* n = OpenSMP(t.m, 3);
  EXPECT_EQ(std::string(n->bod, static_cast<std::size_t>(n->szo)), "XYdef");
  EXPECT_EQ(n->oif, -1);
  EXPECT_EQ(t.m->zbo, -1);
  PSTR lead = BsoStr(t.m, "  lead");
  QYOPR* p = OpenSMPText(t.m, reinterpret_cast<const char*>(lead + 1), lead[0]);
  EXPECT_EQ(std::string(p->bod, static_cast<std::size_t>(p->szo)), "lead");
  t.m->scp = 14;
  QYOPR* s = OpenSEC(t.m, 8);
  EXPECT_EQ(s->typ, oprSEC);
  EXPECT_TRUE(InSet(s->ste, oprHID));
  EXPECT_TRUE(InSet(t.m->frc, frcNONU));
  Excl(t.m->frc, frcNONU);
  t.m->scp = 22;
  QYOPR* longer = OpenSEC(t.m, 9);
  EXPECT_FALSE(InSet(longer->ste, oprHID));
  EXPECT_FALSE(InSet(t.m->frc, frcNONU));
  EXPECT_EQ(CheckTree(t.m, {.strictLevels = true}), "");
}

TEST(WyxScanOpr, HeadersAndRebase) {
  Mod t("proc head; enum head; type head; stmt;");
  QYFRE* m = t.m;
  auto* pro = As<QYPRO>(Pro(m));
  ASSERT_TRUE(SetProHead(m, m->tex + 5, 4));
  CloseOPR(m);
  auto* e = As<QYENU>(Enu(m));
  AddBodyBuf(m, "E-", 2);
  ASSERT_TRUE(SetEnuHead(m, m->tex + 16, 4, true));
  EXPECT_EQ(std::string(e->spr, static_cast<std::size_t>(e->zpr)), "E-head");
  EXPECT_EQ(e->apr, e->spr);
  EXPECT_EQ(e->kste & 2u, 2u);
  CloseOPR(m);
  auto* ty = As<QYTYP>(Typ(m));
  ASSERT_TRUE(SetTypHead(m, m->tex + 27, 4, true));
  EXPECT_TRUE(InSet(ty->kste, typZVZ));
  EXPECT_FALSE(SetProHead(m, m->tex, 1));  // the current node is the type
  m->scp = 33;
  QYOPR* s = OpenSMP(m, 4);
  const std::string before = DumpTree(m);
  // move the text into a larger buffer as a growing expansion would
  const std::int32_t cap = m->zbx * 2;
  auto* grown = static_cast<char*>(GetMemTex(static_cast<std::size_t>(cap)));
  std::memcpy(grown, m->tex, static_cast<std::size_t>(m->ztx));
  RebaseFRE(m, grown);
  DropTextFRE(m);
  m->tex = grown;
  m->zbx = cap;
  EXPECT_EQ(DumpTree(m), before);
  EXPECT_EQ(pro->spr, grown + 5);
  EXPECT_EQ(ty->spr, grown + 27);
  EXPECT_EQ(s->bod, grown + 33);
  EXPECT_EQ(e->spr, e->apr);  // own copies stay where they are
  EXPECT_EQ(CheckTree(m, {.strictLevels = true}), "");
  CloseHidOPR(m);
  EXPECT_TRUE(InSet(ty->ste, oprHID));
  EXPECT_EQ(m->cur, nullptr);
}

}  // namespace
