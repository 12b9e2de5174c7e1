// Module storage: node pool and string pools at their edges, interning, the body
// buffer, text limits and the balance of every storage kind after release.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/cis.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"

namespace {

struct Balance {
  std::array<MEMSTAT*, 5> kinds{&MemWyxLst, &MemWyxTxt, &MemWyxClp, &MemWyxFre, &MemWyxBop};
  std::array<std::int64_t, 5> start{};
  Balance() {
    for (std::size_t i = 0; i < kinds.size(); ++i) start[i] = Open(i);
  }
  std::int64_t Open(std::size_t i) const {
    return static_cast<std::int64_t>(kinds[i]->BytesGot.load() - kinds[i]->BytesFreed.load()) * 1000000 +
           static_cast<std::int64_t>(kinds[i]->BlocksGot.load() - kinds[i]->BlocksFreed.load());
  }
  bool Even() const {
    for (std::size_t i = 0; i < kinds.size(); ++i)
      if (Open(i) != start[i]) return false;
    return true;
  }
};

struct Module {
  QYFRE* m = NewQYFRE("Form1", "");
  ~Module() { if (m) DoneQYFRE(m); }
};

TEST(WyxStorage, NodePoolEdges) {
  struct Case {
    std::int32_t first, second;
    bool firstServed, secondServed, sameBlock;
  };
  const Case cases[] = {
      {kNodePayload, 8, true, true, false},          // exactly the payload: a fresh block
      {kNodePayload - 8, 8, true, true, true},       // the last record fills the block
      {kNodePayload + 1, 8, false, true, true},      // one over: nil, nothing taken
      {0, 8, false, true, true},                     // nothing asked: nil
      {40000, 30000, true, true, false},             // spill: the first block's tail stays unused
      {3, 5, true, true, true},                      // small requests share a block
  };
  for (const Case& c : cases) {
    Module mod;
    void* a = GetMemQYFRE(mod.m, c.first);
    QYBSD* blockA = mod.m->bsd;
    void* b = GetMemQYFRE(mod.m, c.second);
    EXPECT_EQ(a != nullptr, c.firstServed) << c.first;
    EXPECT_EQ(b != nullptr, c.secondServed) << c.first;
    if (a && b) {
      EXPECT_EQ(mod.m->bsd == blockA, c.sameBlock) << c.first;
    }
    if (b) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % kNodeAlign, 0u);
    }
    if (c.first == 40000) {
      EXPECT_EQ(mod.m->bsd->prv, blockA);
    }
  }
}

TEST(WyxStorage, NodePoolIsZeroedAndAligned) {
  Module mod;
  auto* a = static_cast<std::uint8_t*>(GetMemQYFRE(mod.m, 13));
  auto* b = static_cast<std::uint8_t*>(GetMemQYFRE(mod.m, 13));
  EXPECT_EQ(b - a, 16);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(b[i], 0);
}

// Only the newest record goes back, and only with the size it was taken with.
TEST(WyxStorage, NodePoolTakesBackItsNewestRecordOnly) {
  struct Case {
    const char* what;
    bool newest;          // give back the second record (else the first)
    std::int32_t size;    // the size named on giving back
    bool reused;          // the next record takes the given-back place
  };
  const Case cases[] = {
      {"newest, its size", true, 40, true},
      {"newest, its size before rounding", true, 35, true},
      {"newest, a smaller size", true, 16, false},
      {"newest, a larger size", true, 80, false},
      {"an older record", false, 24, false},
      {"nothing named", true, 0, false},
  };
  for (const Case& c : cases) {
    Module mod;
    void* a = GetMemQYFRE(mod.m, 24);
    void* b = GetMemQYFRE(mod.m, c.size == 35 ? 35 : 40);
    void* given = c.newest ? b : a;
    PutBackQYFRE(mod.m, given, c.size);
    auto* next = static_cast<std::uint8_t*>(GetMemQYFRE(mod.m, 40));
    EXPECT_EQ(next == given, c.reused) << c.what;
    EXPECT_EQ(std::count(next, next + 40, 0), 40) << c.what;
  }
  Module mod;  // the first record of a fresh block
  GetMemQYFRE(mod.m, kNodePayload);
  void* first = GetMemQYFRE(mod.m, 64);
  PutBackQYFRE(mod.m, first, 64);
  EXPECT_EQ(mod.m->pnd, 0);
  EXPECT_EQ(GetMemQYFRE(mod.m, 64), first);
}

// A text copied into the node pool keeps a closing zero, so the longest one a
// block holds is a byte short of its payload; one byte more is refused with
// nothing taken, and the refusal names that length.
TEST(WyxStorage, TextCopiesAtTheNodeBlockLimit) {
  struct Case {
    std::int32_t size;
    bool served;
  };
  const Case cases[] = {{0, true}, {255, true}, {kNodeTextMax, true}, {kNodeTextMax + 1, false}, {kNodePayload + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Module mod;
    GetMemQYFRE(mod.m, 8);  // a block already in use
    const std::int32_t used = mod.m->pnd;
    const std::string text(static_cast<std::size_t>(c.size), 'q');
    const char* copy = CopyTextQYFRE(mod.m, text);
    ASSERT_EQ(copy != nullptr, c.served);
    if (!c.served) {
      EXPECT_EQ(mod.m->pnd, used);
      EXPECT_EQ(mod.m->bsd->prv, nullptr);
      continue;
    }
    EXPECT_EQ(std::string(copy), text);  // stops at the closing zero
    const auto* rec = reinterpret_cast<const char*>(mod.m->bsd->rec);
    EXPECT_TRUE(copy >= rec && copy + c.size < rec + kNodePayload);
  }
  EXPECT_EQ(kNodeTextMax, 65527);
  EXPECT_EQ(TooLongForNode("текст"_w), "текст длиннее 65527"_w);
}

// A released module's blocks serve the next module, zeroed again.
TEST(WyxStorage, ReusedNodeBlocksAreZeroed) {
  for (int round = 0; round < 2; ++round) {
    Module mod;
    for (int k = 0; k < 3; ++k) {  // three blocks' worth, every byte checked and dirtied
      auto* p = static_cast<std::uint8_t*>(GetMemQYFRE(mod.m, kNodePayload));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(std::count(p, p + kNodePayload, 0), kNodePayload) << round;
      std::memset(p, 0xFF, kNodePayload);
    }
  }
}

TEST(WyxStorage, StringPoolEdges) {
  QYBSL pool{};
  const std::string s255(255, 'x'), s256(256, 'x');
  EXPECT_EQ(PoolText(pool, s256.data(), 256), nullptr);
  EXPECT_EQ(PoolText(pool, "", 0), nullptr);
  EXPECT_EQ(PoolBlocks(pool), 0);
  PSTR s = PoolText(pool, s255.data(), 255);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PView(s), s255);
  // Fill the block to exactly its payload with strings of 255 bytes and a remainder.
  std::int32_t left = kPoolPayload - 256;
  while (left >= 256) {
    PoolText(pool, s255.data(), 255);
    left -= 256;
  }
  if (left > 1) PoolText(pool, s255.data(), left - 1);
  EXPECT_EQ(pool.pnb, left > 1 ? kPoolPayload : kPoolPayload - left);
  EXPECT_EQ(PoolBlocks(pool), 1);
  PoolText(pool, "a", 1);
  EXPECT_EQ(PoolBlocks(pool), 2);
  EXPECT_EQ(pool.pnb, 2);
  // Equal texts are stored again, and NUL bytes are ordinary bytes.
  PSTR z1 = PoolText(pool, "a\0b", 3), z2 = PoolText(pool, "a\0b", 3);
  EXPECT_NE(z1, z2);
  EXPECT_EQ(PView(z1), std::string_view("a\0b", 3));
  EXPECT_EQ(FreePool(pool), 2);
  EXPECT_EQ(pool.bst, nullptr);
}

TEST(WyxStorage, Interning) {
  Module mod;
  QYFRE* m = mod.m;
  const std::int32_t blocks = PoolBlocks(m->bsl);
  const std::int32_t used = m->bsl.pnb;
  EXPECT_EQ(PView(BslInt(m, 1)), "1");
  EXPECT_EQ(PView(BslInt(m, 130)), "130");
  EXPECT_EQ(PoolBlocks(m->bsl), blocks);
  EXPECT_EQ(m->bsl.pnb, used);
  for (const auto& [n, text] : {std::pair{0, "0"}, {131, "131"}, {-5, "-5"}}) {
    const std::int32_t before = m->bsl.pnb;
    EXPECT_EQ(PView(BslInt(m, n)), text);
    EXPECT_GT(m->bsl.pnb, before) << n;
  }
  EXPECT_EQ(PView(BslTrimU(m, " _x_ ", 5)), "x");
  EXPECT_EQ(PView(BslTrim(m, "  a b  ", 7)), "a b");
  EXPECT_EQ(PView(BslTrimR(m, "  a  ", 5)), "  a");
  EXPECT_EQ(BslTrim(m, "   ", 3), nullptr);
  EXPECT_EQ(PView(BslTextUp(m, "abz\xE0\xF0", 5)), "ABZ\x90\xF0");
  EXPECT_EQ(PView(BsoPStr(m, BslStr(m, "k"))), "k");
  EXPECT_EQ(BslStr(m, std::string(256, 'y')), nullptr);
  Incl(m->frc, frcNONU);
  EXPECT_EQ(PView(BslTrimU(m, " _x_ ", 5)), "_x_");
}

TEST(WyxStorage, GeneratedNames) {
  Module mod;
  EXPECT_EQ(PView(NewVName(mod.m)), "V00000");
  EXPECT_EQ(PView(NewVName(mod.m)), "V00001");
  mod.m->nom = 99999;
  EXPECT_EQ(PView(NewVName(mod.m)), "V99999");
  EXPECT_EQ(PView(NewVName(mod.m)), "V100000");
}

TEST(WyxStorage, NewModuleNames) {
  QYFRE* m = NewQYFRE("", "");
  EXPECT_EQ(m->nam, nullptr);
  EXPECT_EQ(m->namO, nullptr);
  EXPECT_EQ(m->srw, nullptr);
  EXPECT_EQ(m->zbo, -1);
  DoneQYFRE(m);
  m = NewQYFRE("tForm1", "c:\\w\\x.wyx");
  EXPECT_EQ(PView(m->nam), "tForm1");
  EXPECT_EQ(PView(m->namO), "TFORM1");
  EXPECT_EQ(PView(m->srw), "c:\\w\\x.wyx");
  DoneQYFRE(m);
}

TEST(WyxStorage, TextIsSetOnceAndBounded) {
  Module mod;
  int err = -1;
  const std::string text("a\0\r\n\x92", 5);
  ASSERT_TRUE(SetTextFRE(mod.m, text, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(mod.m->tex, mod.m->ztx), text);
  EXPECT_EQ(mod.m->zbx, 5);
  EXPECT_FALSE(SetTextFRE(mod.m, "b", err));
  EXPECT_EQ(err, 87);
  Module big;
  EXPECT_FALSE(SetTextFRE(big.m, std::string(kWyxTextMax + 1, ' '), err));
  EXPECT_EQ(err, 8);
  EXPECT_EQ(big.m->tex, nullptr);
  Module largest;
  EXPECT_TRUE(SetTextFRE(largest.m, std::string(kWyxTextMax, ' '), err));
  EXPECT_EQ(largest.m->exb, kWyxExpandMax);
  // Taken over: the module holds the string's own buffer, under the same bounds.
  std::string long1(100000, 'x');
  const char* buffer = long1.data();
  Module took;
  ASSERT_TRUE(TakeTextFRE(took.m, std::move(long1), err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(took.m->tex, buffer);
  EXPECT_EQ(took.m->ztx, 100000);
  EXPECT_EQ(took.m->zbx, 100000);
  std::string again("b");
  EXPECT_FALSE(TakeTextFRE(took.m, std::move(again), err));
  EXPECT_EQ(err, 87);
  EXPECT_EQ(again, "b");  // a refused text stays the caller's
  std::string huge(kWyxTextMax + 1, ' ');
  EXPECT_FALSE(TakeTextFRE(big.m, std::move(huge), err));
  EXPECT_EQ(err, 8);
  EXPECT_EQ(big.m->tex, nullptr);
  EXPECT_EQ(huge.size(), static_cast<std::size_t>(kWyxTextMax) + 1);
  EXPECT_EQ(TextCapacity(0), 65536);
  EXPECT_EQ(TextCapacity(65535), 65536);
  EXPECT_EQ(TextCapacity(65536), 131072);
  EXPECT_EQ(TextCapacity(std::int64_t{3} << 30), (std::int64_t{3} << 30) + 65536);
}

// The expansion budget of a load grows by kWyxExpandPerByte a byte from
// kWyxExpandBase until it reaches kWyxExpandMax, and a text put in starts
// with the budget of its length.
TEST(WyxModule, ExpansionBudget) {
  const std::int64_t full = (kWyxExpandMax - kWyxExpandBase) / kWyxExpandPerByte;  // the length that reaches it
  ASSERT_EQ(kWyxExpandBase + kWyxExpandPerByte * full, kWyxExpandMax);
  EXPECT_EQ(ExpandBudget(0), kWyxExpandBase);
  EXPECT_EQ(ExpandBudget(full - 1), kWyxExpandMax - kWyxExpandPerByte);
  EXPECT_EQ(ExpandBudget(full), kWyxExpandMax);
  EXPECT_EQ(ExpandBudget(full + 1), kWyxExpandMax);
  for (const std::int64_t n : {std::int64_t{0}, std::int64_t{14} * 1024, full + 1}) {
    Module mod;
    int err;
    ASSERT_TRUE(SetTextFRE(mod.m, std::string(static_cast<std::size_t>(n), ' '), err));
    EXPECT_EQ(mod.m->exb, ExpandBudget(n));
  }
}

// A load takes 4 MB and 128 bytes a byte of its text of blocks for nothing: a
// text of 1,000,000 bytes 4,194,304 + 128,000,000 = 132,194,304 bytes, 2,017
// node blocks of 65,536 and one string block of 8,192. Past them a node block
// costs 4,096 units of the budget and a string block 512; units an expansion
// pays cover 16 bytes each. A module without a text pays for none.
TEST(WyxModule, FreeShareOfBlocks) {
  Module none;
  const std::int64_t budget = none.m->exb;
  for (int k = 0; k < 200; ++k) ASSERT_NE(GetMemQYFRE(none.m, kNodePayload), nullptr);
  CoverBuilt(none.m, kWyxExpandMax);  // the unbounded share stays so
  EXPECT_EQ(none.m->nbf, kWyxBuiltUnbounded);
  EXPECT_EQ(none.m->exb, budget);
  Module mod;
  int err;
  ASSERT_TRUE(SetTextFRE(mod.m, std::string(1000000, ' '), err));
  const std::int64_t taken = mod.m->nbq;
  EXPECT_EQ(mod.m->nbf, taken + 132194304);
  const std::int64_t full = mod.m->exb;
  for (std::int32_t k = 0; k < 2017; ++k) ASSERT_NE(GetMemQYFRE(mod.m, kNodePayload), nullptr);
  const std::string name(255, 'n');
  const auto intern = [&] {  // strings until the pool takes one more block
    for (const std::int32_t blocks = PoolBlocks(mod.m->bso); PoolBlocks(mod.m->bso) == blocks;) BsoStr(mod.m, name);
  };
  intern();
  EXPECT_EQ(mod.m->nbq, taken + 132194304);
  EXPECT_EQ(mod.m->exb, full);  // up to the free bytes: nothing paid
  ASSERT_TRUE(SpendExpansion(mod.m, 4096, 1, "x"));  // covers one node block more
  ASSERT_NE(GetMemQYFRE(mod.m, kNodePayload), nullptr);
  EXPECT_EQ(mod.m->exb, full - 4096);
  intern();
  EXPECT_EQ(mod.m->exb, full - 4096 - 512);  // the first string block past them
  ASSERT_NE(GetMemQYFRE(mod.m, kNodePayload), nullptr);
  EXPECT_EQ(mod.m->exb, full - 4096 - 512 - 4096);  // and a node block
}

// Bytes of blocks up to the free share cost nothing; past it every started
// unit of 16 bytes costs one, so a block that crosses the edge pays only for
// its part beyond it.
TEST(WyxModule, PaymentAtTheFreeShareEdge) {
  struct Row {
    std::int64_t taken, free, bytes, units;
  };
  constexpr auto kNode = static_cast<std::int64_t>(kNodeBlockSize);
  constexpr auto kPool = static_cast<std::int64_t>(kPoolBlockSize);
  const Row rows[] = {
      {0, kNode, kNode, 0},                   // fills the share: free
      {0, kNode - 1, kNode, 1},               // one byte past it
      {0, kNode - 16, kNode, 1},              // one whole unit past it
      {0, kNode - 17, kNode, 2},              // one byte more
      {kNode / 2, kNode, kNode, 2048},        // half of it past the edge
      {kNode, kNode, kNode, 4096},            // at the edge: all of it
      {3 * kNode, kNode, kNode, 4096},        // long past it: all of it
      {kNode, kNode, kPool, 512},             // a string block at the edge
      {kNode - kPool, kNode, kPool, 0},       // a string block that fills the share
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.taken << " of " << r.free << " + " << r.bytes);
    Module mod;
    mod.m->nbq = r.taken;
    mod.m->nbf = r.free;
    mod.m->exb = 10000;
    PayBuilt(mod.m, r.bytes);
    EXPECT_EQ(mod.m->nbq, r.taken + r.bytes);
    EXPECT_EQ(10000 - mod.m->exb, r.units);
  }
}

// The free share counts from the blocks the module already holds: a module
// that loads a second text (its first text's nodes still held) gets the same
// free bytes as a fresh one.
TEST(WyxModule, FreeShareOfASecondText) {
  Module mod;
  int err;
  ASSERT_TRUE(SetTextFRE(mod.m, "first", err));
  for (int k = 0; k < 100; ++k) ASSERT_NE(GetMemQYFRE(mod.m, kNodePayload), nullptr);
  DropTextFRE(mod.m);
  ASSERT_TRUE(SetTextFRE(mod.m, "second", err));
  const std::int64_t full = mod.m->exb;
  EXPECT_EQ(mod.m->nbf - mod.m->nbq, FreeBuilt(6));
  while (mod.m->nbq + static_cast<std::int64_t>(kNodeBlockSize) <= mod.m->nbf)
    ASSERT_NE(GetMemQYFRE(mod.m, kNodePayload), nullptr);
  EXPECT_EQ(mod.m->exb, full);
  ASSERT_NE(GetMemQYFRE(mod.m, kNodePayload), nullptr);
  EXPECT_LT(mod.m->exb, full);
}

TEST(WyxStorage, BodyBuffer) {
  Module mod;
  QYFRE* m = mod.m;
  AddBodyBufL(m, "   abc", 6);
  EXPECT_EQ(m->bsz, 4096);
  EXPECT_EQ(std::string(m->bop, m->zbo), "abc");
  const std::string big(10000, 'q');
  AddBodyBuf(m, big.data(), 10000);
  EXPECT_EQ(m->zbo, 10003);
  EXPECT_EQ(m->bsz, 12288);  // grown once, to the next step
  EXPECT_EQ(std::string(m->bop, 3), "abc");
  EXPECT_EQ(std::string(m->bop + 3, 10000), big);
  m->zbo = -1;  // consumed by a statement builder
  AddBodyBuf(m, "z", 1);
  EXPECT_EQ(m->zbo, 1);
  EXPECT_EQ(m->bsz, 12288);
}

TEST(WyxStorage, Defines) {
  Module mod;
  QYDFM* a = AddDefFRE(mod.m, "DEBUG", 5);
  QYDFM* b = AddDefFRE(mod.m, "", 0);
  EXPECT_EQ(PView(a->def), "DEBUG");
  EXPECT_EQ(b->def, nullptr);
  EXPECT_EQ(mod.m->dfm.fir, a);
  EXPECT_EQ(mod.m->dfm.lst, b);
  EXPECT_EQ(b->prv, a);
}

TEST(WyxStorage, ReleaseBalancesEveryKind) {
  const Balance balance;
  {
    QYFRE* bare = NewQYFRE("Bare", "");
    DoneQYFRE(bare);
  }
  EXPECT_TRUE(balance.Even());
  QYFRE* m = NewQYFRE("Form1", "");
  int err;
  ASSERT_TRUE(SetTextFRE(m, "x=1;", err));
  QYOPR* t = ConstrOPR(m, oprTYP, nullptr, true);
  QYOPR* s = ConstrOPR(m, oprSMP, t, true);
  s->bod = m->tex;
  s->szo = 4;
  TakeOsd(s).abd = static_cast<char*>(GetMemFre(4));
  TakeOsd(s).asz = 4;
  QYVEL* owned = AppVEL(s->cel, tyvSTR);
  owned->txt = static_cast<char*>(GetMemTxt(6));
  owned->szt = 6;
  Incl(owned->ste, velFMT);
  auto* p = As<QYPRO>(ConstrOPR(m, oprPRO, nullptr, true));
  p->apr = static_cast<char*>(GetMemLst(10));
  p->azp = 10;
  AddBodyBuf(m, "body", 4);
  QYCIS* cis = NewCIS(m);
  AddCISEdit(cis, s->cel, owned, nullptr);
  PutCISText(cis, "text");
  EXPECT_EQ(CheckTree(m), "");
  EXPECT_FALSE(balance.Even());
  DoneQYFRE(m);
  EXPECT_TRUE(balance.Even());
}

}  // namespace
