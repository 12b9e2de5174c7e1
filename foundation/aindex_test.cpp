/*
 * Checks the key tree and its item pool through a small index of integer pairs. The tree is read
 * in two ways: straight through its nodes, which shows equal keys and colours, and by First and
 * Next, which pass over equals. Random runs are compared with standard containers, using fixed
 * seeds so that each run draws the same numbers. Other tests pin down walks during deletion,
 * search by a leading part, reuse of nodes, callbacks, block growth and the error box.
 */
#include "foundation/aindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Ordered by key; seq tells equal keys apart. The short comparison looks at
// the tens only, standing in for a search by a leading part of the key.
struct Key {
  int key;
  int seq;
};

class IntIndex : public TAIndex {
 public:
  explicit IntIndex(int q = 0) : TAIndex(q, sizeof(Key)) {}
  int CompareKeys(const void* a, const void* b) override { return Cmp(K(a).key, K(b).key); }
  // Integer division drops the last digit, so a probe of 10 matches 11, 12 and 15 alike.
  int CompareKeysShort(const void* a, const void* b) override { return Cmp(K(a).key / 10, K(b).key / 10); }
  static const Key& K(const void* p) { return *static_cast<const Key*>(p); }
  void* Add(int key, int seq = 0) {
    Key k{key, seq};
    return AddKey(&k);
  }
  bool Del(int key) {
    // CompareKeys ignores seq, so -1 does not hinder the match; when equal keys exist, the one
    // nearest the root goes.
    Key k{key, -1};
    return DelKey(&k);
  }
  int Blocks() const { return Count(); }

 private:
  static int Cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
};

// Recurses to the left and loops to the right, so equal keys come out one by one in tree order,
// which Walk would not show.
void InOrder(KAIDXNODE* n, std::vector<Key>& out) {
  for (; n; n = TAIndex::GRight(n)) {
    InOrder(TAIndex::GLeft(n), out);
    out.push_back(IntIndex::K(TAIndex::GKey(n)));
  }
}

std::vector<Key> All(const IntIndex& t) {
  std::vector<Key> out;
  InOrder(t.Root(), out);
  return out;
}

std::vector<int> Keys(const std::vector<Key>& v) {
  std::vector<int> out;
  for (const Key& k : v) out.push_back(k.key);
  return out;
}

// Height of the tree; fails on a red node with a red child.
int Height(KAIDXNODE* n) {
  if (!n) return 0;
  if (TAIndex::GRed(n)) {
    EXPECT_FALSE(TAIndex::GRed(n->l));
    EXPECT_FALSE(TAIndex::GRed(n->r));
  }
  return 1 + std::max(Height(n->l), Height(n->r));
}

std::vector<int> Walk(IntIndex& t) {
  std::vector<int> out;
  for (void* k = t.First(); k; k = t.Next()) out.push_back(IntIndex::K(k).key);
  return out;
}

TEST(AIndex, HeightBoundOnInsertOnlyRuns) {
  std::mt19937 rnd(7);
  const int n = 1000;
  for (int run = 0; run < 3; ++run) {
    IntIndex t;
    // The three runs add rising keys 1 to 1000, falling keys 999 to 0, and random ones.
    for (int i = 1; i <= n; ++i) t.Add(run == 0 ? i : run == 1 ? n - i : static_cast<int>(rnd() % 100000), i);
    EXPECT_FALSE(TAIndex::GRed(t.Root()));
    // For 1000 keys the bound is 2 * log2(1001), about 19.9, so at most 19 levels pass.
    EXPECT_LE(Height(t.Root()), 2 * std::log2(n + 1.0)) << "run " << run;
  }
}

// Random inserts and deletes against std::multiset; equal keys stay in
// insertion order while nothing is deleted.
TEST(AIndex, MatchesMultiset) {
  std::mt19937 rnd(11);
  // A first block of 4 nodes makes the pool grow many times during the 3000 inserts.
  IntIndex t(4);
  std::multiset<int> ref;
  std::vector<Key> inserted;
  for (int i = 0; i < 3000; ++i) {
    const int k = static_cast<int>(rnd() % 200);
    t.Add(k, i);
    ref.insert(k);
    inserted.push_back({k, i});
  }
  // The sort must be stable: it keeps equal keys in the order they were added, which is the order
  // expected of the tree.
  std::stable_sort(inserted.begin(), inserted.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
  const auto all = All(t);
  ASSERT_EQ(all.size(), inserted.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i].key, inserted[i].key);
    ASSERT_EQ(all[i].seq, inserted[i].seq) << "equal keys out of insertion order";
  }

  for (int i = 0; i < 6000; ++i) {
    // Keys run to 219 while the first phase stopped at 199, so some deletions ask for a key that
    // was not there.
    const int k = static_cast<int>(rnd() % 220);
    if (rnd() % 3 == 0) {
      t.Add(k, 100000 + i);
      ref.insert(k);
    } else {
      Key buf{k, -1};
      const bool had = ref.count(k) > 0;
      ASSERT_EQ(t.DelKey(&buf), had) << k;
      if (had) {
        EXPECT_EQ(buf.key, k);
        EXPECT_GE(buf.seq, 0);  // the stored key came back
        // Erasing by iterator drops one copy, as DelKey does; erasing by value would drop all
        // equal keys.
        ref.erase(ref.find(k));
      }
    }
    if (i % 500 == 0) {
      const auto now = All(t);
      ASSERT_EQ(Keys(now), std::vector<int>(ref.begin(), ref.end()));
      // The first key of a prefix is the leftmost one in order.
      for (int p = 0; p < 22; ++p) {
        Key probe{p * 10, 0};
        void* f = t.GFirstKey(&probe);
        auto it = std::find_if(now.begin(), now.end(), [p](const Key& x) { return x.key / 10 == p; });
        if (it == now.end()) {
          EXPECT_EQ(f, nullptr);
        } else {
          ASSERT_NE(f, nullptr);
          EXPECT_EQ(IntIndex::K(f).key, it->key);
          EXPECT_EQ(IntIndex::K(f).seq, it->seq);
        }
      }
    }
  }
  // Next searches for a strictly greater key, so the walk is compared with the distinct keys only.
  std::set<int> distinct(ref.begin(), ref.end());
  EXPECT_EQ(Walk(t), std::vector<int>(distinct.begin(), distinct.end()));
}

TEST(AIndex, WalksSurviveDeletion) {
  IntIndex t;
  for (int k : {50, 20, 80, 10, 30, 70, 90}) t.Add(k);

  // Deleting the key the walk stands on: Next gives its follower.
  EXPECT_EQ(IntIndex::K(t.First()).key, 10);
  EXPECT_EQ(IntIndex::K(t.Next()).key, 20);
  ASSERT_TRUE(t.Del(20));
  // DelKey has already put 30 in the walk's buffer, and this call returns it without a search.
  EXPECT_EQ(IntIndex::K(t.Next()).key, 30);
  // Deleting the root while standing on it.
  EXPECT_EQ(IntIndex::K(t.Next()).key, 50);
  ASSERT_TRUE(t.Del(50));
  EXPECT_EQ(IntIndex::K(t.Next()).key, 70);
  // Keys ahead of the walk that are deleted are skipped, added ones are seen.
  ASSERT_TRUE(t.Del(80));
  t.Add(75);
  EXPECT_EQ(IntIndex::K(t.Next()).key, 75);
  // Deleting the largest key while standing on it ends the walk.
  EXPECT_EQ(IntIndex::K(t.Next()).key, 90);
  ASSERT_TRUE(t.Del(90));
  // With no follower for 90, the walk was parked on 75, and the search after 75 finds nothing.
  EXPECT_EQ(t.Next(), nullptr);
  EXPECT_EQ(Walk(t), (std::vector<int>{10, 30, 70, 75}));

  // Every survivor is seen by a walk that deletes at random, the current key included.
  std::mt19937 rnd(3);
  IntIndex u;
  for (int k = 0; k < 400; ++k) u.Add(k * 3);
  std::set<int> left;
  for (int k = 0; k < 400; ++k) left.insert(k * 3);
  std::vector<int> seen;
  for (void* k = u.First(); k; k = u.Next()) {
    // The key is copied out first because the deletion below may release the node that k points
    // into.
    const int cur = IntIndex::K(k).key;
    ASSERT_TRUE(seen.empty() || cur > seen.back());
    seen.push_back(cur);
    // About half the time the current key is the victim, otherwise a random one that may lie
    // behind, ahead or be gone already.
    const int victim = rnd() % 2 ? cur : static_cast<int>(rnd() % 400) * 3;
    if (left.erase(victim)) {
      ASSERT_TRUE(u.Del(victim));
    }
  }
  for (int k : left) EXPECT_TRUE(std::find(seen.begin(), seen.end(), k) != seen.end()) << k;
}

TEST(AIndex, DelKeyOfAbsentKeyLeavesBuffer) {
  IntIndex t;
  t.Add(5, 1);
  Key buf{6, 42};
  EXPECT_FALSE(t.DelKey(&buf));
  EXPECT_EQ(buf.key, 6);
  EXPECT_EQ(buf.seq, 42);
}

TEST(AIndex, PrefixSearchThenWalk) {
  IntIndex t;
  for (int k : {47, 12, 31, 15, 60, 3, 11}) t.Add(k);
  // The second 15 is added to show that the walk below lists 15 once.
  t.Add(15, 2);
  Key probe{10, 0};
  void* f = t.GFirstKey(&probe);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(IntIndex::K(f).key, 11);
  std::vector<int> rest;
  for (void* k = t.Next(); k; k = t.Next()) rest.push_back(IntIndex::K(k).key);
  EXPECT_EQ(rest, (std::vector<int>{12, 15, 31, 47, 60}));
  Key none{20, 0};
  EXPECT_EQ(t.GFirstKey(&none), nullptr);
  // The failed search also ended the walk, so Next gives null although the tree still has keys.
  EXPECT_EQ(t.Next(), nullptr);

  // Three equal keys: the first inserted one is found.
  IntIndex d;
  for (int s = 1; s <= 3; ++s) {
    d.Add(40, s);
    d.Add(s * 100);
  }
  // The tens of 100, 200 and 300 are 10, 20 and 30, so only the three 40s match.
  Key p40{40, 0};
  EXPECT_EQ(IntIndex::K(d.GFirstKey(&p40)).seq, 1);
}

TEST(AIndex, NodesAreReused) {
  IntIndex t(8);
  for (int k = 0; k < 20; ++k) t.Add(k);
  // Twenty keys overflow the first 8 nodes, and the 16 of the second block take the other 12.
  EXPECT_EQ(t.Blocks(), 2);  // 8, then 16
  Key gone{7, 0};
  void* stored7 = nullptr;
  for (void* k = t.First(); k; k = t.Next())
    if (IntIndex::K(k).key == 7) stored7 = k;
  ASSERT_TRUE(t.DelKey(&gone));
  // The node released last is taken first, so the new key lands at the address where 7 was.
  EXPECT_EQ(t.Add(100), stored7);

  t.ClearTree();
  EXPECT_EQ(t.First(), nullptr);
  EXPECT_EQ(t.Blocks(), 1);
  for (int k = 0; k < 16; ++k) t.Add(k);
  EXPECT_EQ(t.Blocks(), 1);  // the new first block has the last capacity
  EXPECT_EQ(Walk(t).size(), 16u);
}

TEST(AIndex, EachKeyIsReportedOnce) {
  // The map is declared outside the inner block, so it outlives the tree and still receives the
  // reports of its destructor.
  std::map<int, int> freed;
  {
    IntIndex t;
    t.OnFreeNode([&freed](void* k) { ++freed[IntIndex::K(k).key]; });
    for (int k = 1; k <= 6; ++k) t.Add(k);
    t.Del(2);
    t.Del(5);
    t.Add(7);  // reuses a released node
    EXPECT_EQ(freed, (std::map<int, int>{{2, 1}, {5, 1}}));
  }
  // Keys 2 and 5 were reported on deletion and the other five by the destructor, which visits only
  // nodes still in the tree.
  EXPECT_EQ(freed, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}));

  std::vector<int> cleared;
  IntIndex c;
  c.OnFreeNode([&cleared](void* k) { cleared.push_back(IntIndex::K(k).key); });
  for (int k : {3, 1, 2}) c.Add(k);
  c.ClearTree();
  EXPECT_EQ(cleared, (std::vector<int>{1, 2, 3}));
  c.OnFreeNode(nullptr);
}

TEST(ArrayList, ItemsNeverMoveAndBlocksGrow) {
  // Items of 12 bytes are rounded up to 16, which is why the third block below measures 8 * 16 =
  // 128 bytes.
  TArrayList a(2, 12);
  std::vector<unsigned char*> items;
  for (int i = 0; i < 14; ++i) {
    auto* p = static_cast<unsigned char*>(a.AddNil());
    for (int b = 0; b < 12; ++b) ASSERT_EQ(p[b], 0);
    p[0] = static_cast<unsigned char>(i + 1);
    items.push_back(p);
  }
  EXPECT_EQ(a.Count(), 3);  // 2 + 4 + 8 items
  EXPECT_EQ(a.GetNum(3) != nullptr ? a.SizeFlow() : 0, 8 * 16);
  // Each first byte still holds its mark, so opening later blocks did not disturb earlier items.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(items[i][0], i + 1);

  TArrayList m(3, 8);
  m.MonoSize(true);
  for (int i = 0; i < 7; ++i) m.AddNil();
  // Without growth, seven items fill blocks of 3 and 3 and start a third.
  EXPECT_EQ(m.Count(), 3);

  int notified = 0;
  a.OnFreeItem([&notified](void*) { ++notified; });
  a.NilState();
  EXPECT_EQ(notified, 14);
  EXPECT_EQ(a.Count(), 1);
  a.OnFreeItem(nullptr);
}

}  // namespace

#include "foundation/msgbox.h"

namespace {

class ThrowingIndex : public IntIndex {
 public:
  int CompareKeysShort(const void*, const void*) override { throw std::runtime_error("bad key"); }
};

TEST(AIndex, FailedPrefixSearchIsShownAndPassedOn) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  ThrowingIndex t;
  // Adding uses CompareKeys alone, so the throwing short comparison is first reached by GFirstKey.
  t.Add(1);
  Key k{1, 0};
  EXPECT_THROW(t.GFirstKey(&k), std::runtime_error);
  // The provider is removed before the ASSERT, which could leave the test early; the local pointer
  // keeps the recorded boxes readable.
  SetMesBoxProvider(nullptr);
  const auto shown = boxes->Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Exception on Find First Key");
  EXPECT_EQ(shown[0].caption, "TAIndex.GFirstKey");
  EXPECT_EQ(shown[0].style & MB_ICONMASK, MB_ICONERROR);
}

}  // namespace
