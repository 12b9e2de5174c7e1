// Source-edit table: growth of the entry array and the text buffer, edits by
// key and data, by position and in front of another edit.
#include <gtest/gtest.h>

#include <string>

#include "script/core/cis.h"
#include "script/core/module.h"
#include "script/core/values.h"

namespace {

struct CisFixture : ::testing::Test {
  QYFRE* m = NewQYFRE("F", "");
  QYCIS* t = NewCIS(m);
  ~CisFixture() override { DoneQYFRE(m); }
  QYVEL* El() { return NewVEL(m); }
};

TEST_F(CisFixture, EntriesGrowByEightAndKeepTheirEdits) {
  EXPECT_EQ(m->cis, t);
  EXPECT_EQ(NewCIS(m), t);
  EXPECT_EQ(t->cap, 8);
  QYVEL* keys[9];
  QYCIE* first = nullptr;
  for (int i = 0; i < 9; ++i) {
    keys[i] = El();
    EXPECT_EQ(PushCIS(t, keys[i]), i);
    if (i == 0) first = AddCISEditAt(t, 0, keys[0]);
  }
  EXPECT_EQ(t->cap, 16);
  EXPECT_EQ(t->cnt, 9);
  EXPECT_EQ(t->ent[0].fir, first);
  EXPECT_EQ(t->ent[8].key, keys[8]);
  EXPECT_EQ(t->ent[9].key, nullptr);
  EXPECT_EQ(AddCISEditAt(t, 9, El()), nullptr);
}

TEST_F(CisFixture, EditsByKeyDataAndPosition) {
  QYVEL *key = El(), *a = El(), *b = El(), *c = El();
  const int data = 0;
  QYCIE* e1 = AddCISEdit(t, key, a, &data);
  QYCIE* e2 = AddCISEdit(t, key, b, &data);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(e1->vel, b);
  EXPECT_EQ(t->cnt, 1);
  QYCIE* byPos = AddCISEditAt(t, 0, c);
  EXPECT_EQ(byPos->dat, nullptr);
  QYCIE* front = InsCISEdit(t, e1, a);
  EXPECT_EQ(t->ent[0].fir, front);
  EXPECT_EQ(front->nxt, e1);
  EXPECT_EQ(e1->prv, front);
  EXPECT_EQ(t->ent[0].lst, byPos);
  QYCIE* mid = InsCISEdit(t, byPos, b);
  EXPECT_EQ(e1->nxt, mid);
  EXPECT_EQ(mid->nxt, byPos);
  EXPECT_EQ(mid->idx, 0);
  SetCIS(t, key, c);
  SetCIS(t, c, a);
  EXPECT_EQ(t->ent[0].par, c);
  EXPECT_EQ(t->cnt, 2);
  EXPECT_EQ(t->ent[1].par, a);
}

// A pairing whose new key fills the table lands in the grown entries, not in
// the ones it replaced (a fuzzer's find: the folding of a transaction wrote
// past the old array).
TEST_F(CisFixture, PairingANewKeyGrowsTheTable) {
  QYVEL* const partner = El();
  QYVEL* keys[9];
  for (QYVEL*& k : keys) {
    k = El();
    SetCIS(t, k, partner);
  }
  EXPECT_EQ(t->cap, 16);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(t->ent[i].key, keys[i]);
    EXPECT_EQ(t->ent[i].par, partner);
  }
}

TEST_F(CisFixture, TextBufferGrowsByWholeKilobytes) {
  EXPECT_EQ(PutCISText(t, "ab"), 0);
  EXPECT_EQ(t->bcp, 1024);
  EXPECT_EQ(PutCISText(t, std::string(1022, 'x')), 2);
  EXPECT_EQ(t->bcp, 1024);
  EXPECT_EQ(PutCISText(t, "y"), 1024);
  EXPECT_EQ(t->bcp, 2048);
  EXPECT_EQ(PutCISText(t, std::string(3000, 'z')), 1025);
  EXPECT_EQ(t->bcp, 4096);
  EXPECT_EQ(std::string(t->buf, 2), "ab");
  EXPECT_EQ(t->buf[1024], 'y');
}

}  // namespace
