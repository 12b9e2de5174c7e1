/*
 * Exercises the lists through their public calls: the built-in cursor, deletion, use counts,
 * caller-held walks, instance counters, text lines, the pointer stack and the locked list. Bodies
 * mostly hold one int, written by AddInt and read back by Val, so a walk can be compared with a
 * plain vector of numbers. The cursor rules sit in a table of steps, each row run on a fresh list
 * of 1, 2, 3. The last test changes one TPList from four threads and checks what is left after
 * they join.
 */
#include "foundation/xlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Null reads as 0; the tests store values from 1 up, so 0 can only mean that no element was
// reached.
int Val(const void* body) { return body ? *static_cast<const int*>(body) : 0; }

void* AddInt(TXList& l, int v) {
  auto* p = static_cast<int*>(l.AddMem(sizeof(int)));
  *p = v;
  return p;
}

// One step on a list that holds 1, 2, 3; the result is the value reached (0 = none).
enum class Op { First, Last, Next, NextPh, PrevPh, Flow, Add4, Del2, DelForeign, Get0, Get1, Get3, Get4 };

struct CursorCase {
  const char* name;
  std::vector<Op> ops;
  std::vector<int> want;
};

TEST(XList, BuiltInCursor) {
  const std::vector<CursorCase> cases = {
      {"forward walk", {Op::First, Op::Next, Op::Next, Op::Next, Op::Next}, {1, 2, 3, 0, 0}},
      {"backward walk", {Op::Last, Op::Next, Op::Next, Op::Next}, {3, 2, 1, 0}},
      {"NextPh after Last", {Op::Last, Op::NextPh}, {3, 0}},
      {"PrevPh after First", {Op::First, Op::PrevPh}, {1, 0}},
      {"NextPh ignores direction", {Op::Last, Op::PrevPh, Op::NextPh}, {3, 2, 3}},
      {"Next after DelMem", {Op::First, Op::Del2, Op::Next, Op::Flow}, {1, 0, 0, 0}},
      {"Next after AddMem forward", {Op::First, Op::Add4, Op::Next}, {1, 4, 0}},
      {"Next after AddMem backward", {Op::Last, Op::Add4, Op::Next}, {3, 4, 3}},
      {"foreign DelMem clears cursor", {Op::First, Op::DelForeign, Op::Flow, Op::Next}, {1, 0, 0, 0}},
      {"GetNum", {Op::Get0, Op::Get1, Op::Get3, Op::Get4, Op::Next}, {1, 1, 3, 0, 0}},
      {"GetNum leaves cursor", {Op::Get1, Op::Next, Op::Flow}, {1, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TXList l;
    void* two = nullptr;
    for (int v = 1; v <= 3; ++v) {
      void* p = AddInt(l, v);
      if (v == 2) two = p;
    }
    // Equal in value to the second element but at another address: DelMem matches by address, so
    // nothing is deleted.
    int foreign = 2;
    std::vector<int> got;
    for (Op op : c.ops) {
      void* r = nullptr;
      switch (op) {
        case Op::First: r = l.First(); break;
        case Op::Last: r = l.Last(); break;
        case Op::Next: r = l.Next(); break;
        case Op::NextPh: r = l.NextPh(); break;
        case Op::PrevPh: r = l.PrevPh(); break;
        case Op::Flow: r = l.Flow(); break;
        case Op::Add4: r = AddInt(l, 4); break;
        // DelMem returns nothing, so the cursor it leaves is recorded instead: null, read as 0.
        case Op::Del2: l.DelMem(two); r = l.Flow(); break;
        case Op::DelForeign: l.DelMem(&foreign); r = l.Flow(); break;
        case Op::Get0: r = l.GetNum(0); break;
        case Op::Get1: r = l.GetNum(1); break;
        case Op::Get3: r = l.GetNum(3); break;
        case Op::Get4: r = l.GetNum(4); break;
      }
      got.push_back(Val(r));
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(XList, DeleteKeepsOrderAndCount) {
  TXList l;
  std::vector<void*> b;
  for (int v = 1; v <= 5; ++v) b.push_back(AddInt(l, v));
  // Takes the head, the tail and then a middle element, so both end pointers and the inner links
  // get relinked; 2 and 4 remain.
  l.DelMem(b[0]);
  l.DelMem(b[4]);
  l.DelMem(b[2]);
  l.DelMem(nullptr);
  std::vector<int> fwd, back;
  for (void* p = l.First(); p; p = l.Next()) fwd.push_back(Val(p));
  for (void* p = l.Last(); p; p = l.Next()) back.push_back(Val(p));
  EXPECT_EQ(fwd, (std::vector<int>{2, 4}));
  EXPECT_EQ(back, (std::vector<int>{4, 2}));
  EXPECT_EQ(l.Count(), 2);
  // The backward walk ended on a null cursor, which has size 0.
  EXPECT_EQ(l.SizeFlow(), 0);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.First(), nullptr);
  EXPECT_EQ(Val(AddInt(l, 7)), 7);
  EXPECT_EQ(l.SizeFlow(), static_cast<int>(sizeof(int)));
}

TEST(XList, ElementInUseIsNotDeleted) {
  TXList l;
  AddInt(l, 1);
  void* two = AddInt(l, 2);
  // AddInt left the cursor on the second element, so Telek gives its header.
  l.Telek()->eus = 3;
  try {
    l.DelMem(two);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TXList.Del. Ftelek^.eus=3(<>0)");
  }
  EXPECT_EQ(l.Count(), 2);
  // GetNum also puts the cursor on that element, which the reset of eus below relies on.
  EXPECT_EQ(l.GetNum(2), two);
  l.Telek()->eus = 0;
}

TEST(XList, AddMemZAndNestedHeldWalks) {
  TXList l;
  for (int v = 1; v <= 3; ++v) {
    auto* p = static_cast<unsigned char*>(l.AddMemZ(64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    std::memcpy(p, &v, sizeof v);
  }
  std::vector<int> pairs;
  // Each walk resumes from its own cursor, so the inner loop can move the built-in one without
  // disturbing the outer.
  SLNELES outer, inner;
  for (void* a = l.GFirstL(outer); a; a = l.GNextL(outer))
    for (void* b = l.GFirstL(inner); b; b = l.GNextL(inner)) pairs.push_back(Val(a) * 10 + Val(b));
  EXPECT_EQ(pairs, (std::vector<int>{11, 12, 13, 21, 22, 23, 31, 32, 33}));
  std::vector<int> back;
  // GLastL saves the backward direction, so GNextL goes 3, 2, 1.
  for (void* a = l.GLastL(outer); a; a = l.GNextL(outer)) back.push_back(Val(a));
  EXPECT_EQ(back, (std::vector<int>{3, 2, 1}));

  // A built-in walk parked and resumed around other work.
  SLNELES parked;
  l.First();
  l.LockNext(parked);
  l.Last();
  l.UnLockNext(parked);
  EXPECT_EQ(Val(l.Next()), 2);
}

TEST(XList, InstancesAreCounted) {
  // The counters cover the whole process, so only differences are compared.
  const auto got = MemXList.BlocksGot.load(), freed = MemXList.BlocksFreed.load();
  const auto made = ListsMade.load();
  for (int i = 0; i < 10; ++i) TXList l;
  EXPECT_EQ(MemXList.BlocksGot.load() - got, 10u);
  EXPECT_EQ(MemXList.BlocksFreed.load() - freed, 10u);
  EXPECT_EQ(ListsMade.load() - made, 10u);
}

TEST(SList, LinesAndEndOfLines) {
  TSList s;
  EXPECT_EQ(s.FirstS(), "");
  EXPECT_TRUE(s.EOL());
  EXPECT_EQ(s.PTekStr(), nullptr);
  s.Adds("one");
  s.Adds(std::string(300, 'x'));
  s.Adds("three");
  *s.PTekStr() = "THREE";
  std::vector<std::string> got;
  for (std::string t = s.FirstS(); !s.EOL(); t = s.NextS()) got.push_back(t);
  EXPECT_EQ(got, (std::vector<std::string>{"one", std::string(300, 'x'), "THREE"}));
  // The third line is the one Adds made current, so deleting it clears PTekStr.
  s.DelMem(s.GetNum(3));
  EXPECT_EQ(s.PTekStr(), nullptr);
  EXPECT_EQ(s.Count(), 2);
  s.Clear();
  EXPECT_EQ(s.FirstS(), "");
  EXPECT_TRUE(s.EOL());
  s.Adds("left for the destructor");
}

TEST(StackList, LastInFirstOut) {
  TStackList st;
  int a = 1, b = 2;
  EXPECT_EQ(st.Pop(), nullptr);
  st.Push(&a);
  st.Push(&b);
  EXPECT_EQ(st.Pop(), &b);
  EXPECT_EQ(st.Pop(), &a);
  EXPECT_EQ(st.Pop(), nullptr);
}

TEST(PList, ConcurrentChangesAndHeldWalks) {
  TPList l;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&l, t] {
      std::vector<void*> mine;
      for (int i = 0; i < kEach; ++i) mine.push_back(AddInt(l, t * kEach + i + 1));
      // Even indexes hold odd values (i = 0 gives t * 500 + 1), so each thread deletes 250
      // elements and its even values stay.
      for (int i = 0; i < kEach; i += 2) l.DelMem(mine[i]);
      // A walk of a list that others change holds the lock for the whole walk.
      l.Lock();
      int seen = 0;
      SLNELES c;
      // Only counts elements: AddInt writes its value after AddMem has let go of the lock, so a
      // body seen here may not be filled yet.
      for (void* p = l.GFirstL(c); p; p = l.GNextL(c)) ++seen;
      l.UnLock();
      EXPECT_GT(seen, 0);
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(l.Count(), kThreads * kEach / 2);
  long sum = 0;
  for (void* p = l.First(); p; p = l.Next()) sum += Val(p);
  // The values kept are the even numbers from 2 to 2000, 1000 of them, which add up to 1001000.
  long want = 0;
  for (int v = 1; v <= kThreads * kEach; ++v)
    if ((v - 1) % 2 == 1) want += v;
  EXPECT_EQ(sum, want);
}

}  // namespace
