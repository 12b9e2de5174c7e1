/*
 * Checks the object tree through its public methods: children, typed properties, buffer sizes and
 * release. ChildNames and PropNames turn the two linked chains into vectors, so order and
 * completeness are compared at once. ChildNames uses the object's own cursor and leaves it at the
 * end, which matters to checks that follow it, while PropNames follows the links and changes
 * nothing.
 */
#include "foundation/jsonobj.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> ChildNames(const TJObjeList& o) {
  std::vector<std::string> v;
  for (TJObjeList* c = o.GetFirstObjek(); c; c = o.GetNextObjek()) v.push_back(c->Name());
  return v;
}

std::vector<std::string> PropNames(const TJObjeList& o) {
  std::vector<std::string> v;
  for (HPJOU* p = o.FirstProp(); p; p = p->nxt) v.push_back(p->name);
  return v;
}

TEST(JObjeList, ChildrenKeepCaseAndFirstAskedOrder) {
  TJObjeList root("root");
  TJObjeList* a = root.GObjek("a");
  TJObjeList* big = root.GObjek("A");
  root.GObjek("z");
  EXPECT_NE(a, big);
  // Asking again must give the same object, not a second child of that name.
  EXPECT_EQ(root.GObjek("a"), a);
  EXPECT_EQ(a->Parent(), &root);
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "A", "z"}));
  EXPECT_EQ(root.GetNextObjek(), nullptr) << "past the end the cursor stays at the end";
  EXPECT_EQ(root.GObjek("a"), a);
  EXPECT_EQ(root.GetNextObjek(), big) << "GObjek moves the walk's cursor";
  EXPECT_EQ(TJObjeList("x").Count(), 0);
  EXPECT_EQ(TJObjeList("x").GetFirstObjek(), nullptr);
}

TEST(JObjeList, PropertiesMadeOnFirstAskAndKeptInOrder) {
  TJObjeList o("o");
  // Even this read makes the property, which is why "missing" comes first in the list of names
  // below.
  EXPECT_EQ(o.GValue("missing"), "");
  o.SValue("Name", "first");
  o.SValueL("flag", true);
  o.SValueA("addr", 0x1122334455667788ULL);
  o.SValue("name", "second");  // other case: another property
  o.SValue("Name", "third");   // same name: updated in place
  // Count covers children only; the five properties do not show in it.
  EXPECT_EQ(o.Count(), 0);
  EXPECT_EQ(PropNames(o), (std::vector<std::string>{"missing", "Name", "flag", "addr", "name"}));
  EXPECT_EQ(o.GValue("Name"), "third");
  EXPECT_EQ(o.GValue("name"), "second");
  EXPECT_TRUE(o.GValueL("flag"));
  EXPECT_EQ(o.GValueA("addr"), 0x1122334455667788ULL);
  // These two reads append the last two entries of the table below, bringing it to seven.
  EXPECT_FALSE(o.GValueL("new flag"));
  EXPECT_EQ(o.GValueA("new addr"), 0u);

  const HPJOU* p = o.FirstProp();
  const std::vector<std::pair<FINBAT, int>> want = {
      {fbtLStr, 4}, {fbtLStr, 4}, {fbtBool, 1}, {fbtAddr, 4}, {fbtLStr, 4}, {fbtBool, 1}, {fbtAddr, 4}};
  for (auto [t, siz] : want) {
    // Stops the test if the chain is too short, since the next lines read through p.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fbt, t) << p->name;
    EXPECT_EQ(p->siz, siz) << p->name;
    p = p->nxt;
  }
}

TEST(JObjeList, BufferSizesByType) {
  const std::vector<std::pair<FINBAT, int>> table = {
      {fbtByte, 1}, {fbtBool, 1}, {fbtLint, 4}, {fbtLStr, 4}, {fbtAddr, 4}, {fbtDate, 4},
      {fbtDaTi, 4}, {fbtDoub, 8}, {fbtInt8, 8}, {fbtStrn, 0}, {fbtWord, 0}, {fbtMemo, 0}};
  for (auto [t, siz] : table) EXPECT_EQ(JPropSize(t), siz) << int(t);
}

// A property read or written with another type must never reinterpret bytes.
TEST(JObjeList, MixedTypeAccessIsSafe) {
  TJObjeList o("o");
  EXPECT_FALSE(o.GValueL("p"));  // made as a Boolean
  o.SValueA("p", 0xFFFFFFFFFFFFFFFFULL);  // re-made as an address, same place
  EXPECT_EQ(o.FirstProp()->fbt, fbtAddr);
  EXPECT_EQ(o.GValueA("p"), 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(o.GValue("p"), "");       // read as text: empty, property untouched
  EXPECT_FALSE(o.GValueL("p"));
  EXPECT_EQ(o.GValueA("p"), 0xFFFFFFFFFFFFFFFFULL);
  o.SValue("p", std::string(1000, 'x'));
  // The setter has replaced the address by text, so no address is left to read and the result is
  // 0.
  EXPECT_EQ(o.GValueA("p"), 0u);
  EXPECT_EQ(o.GValue("p"), std::string(1000, 'x'));
  o.SValueL("p", true);
  EXPECT_TRUE(o.GValueL("p"));
  EXPECT_EQ(PropNames(o), std::vector<std::string>{"p"});
}

// Deep trees with nested properties are released whole (LeakSanitizer checks).
TEST(JObjeList, DestroyReleasesSubtreesAndNestedProperties) {
  MEMSTAT& rec = MemQbject;
  // The balance of blocks got and freed before the tree exists; it must be the same once the tree
  // is gone.
  const auto live = rec.BlocksGot.load() - rec.BlocksFreed.load();
  {
    TObjeListSO root("root");
    TJObjeList* o = &root;
    // Each pass gives the current object a text, a leaf child and a child to descend into, so the
    // tree becomes 200 levels deep with 400 objects below the root.
    for (int i = 0; i < 200; ++i) {
      o->SValue("text", std::string(64, char('a' + i % 26)));
      o->GObjek("sibling");
      o = o->GObjek("deeper");
    }
    root.SValue("outer", "v");
    // This is the property "text" from the loop's first pass, as "outer" was appended behind it.
    HPJOU* outer = root.FirstProp();
    for (int i = 0; i < 3; ++i) {
      // The nested chain is linked by hand with new, and the tree's destructor deletes it, so
      // these nodes must not be freed here.
      auto* n = new HPJOU;
      n->name = "inner" + std::to_string(i);
      n->buf = std::string(100, 'n');
      n->prv = outer->ldm;
      (outer->ldm ? outer->ldm->nxt : outer->fdm) = n;
      outer->ldm = n;
    }
    // Release reaches this node through fdm alone.
    outer->fdm->fdm = new HPJOU;  // one more level down
  }
  EXPECT_EQ(rec.BlocksGot.load() - rec.BlocksFreed.load(), live);
}

}  // namespace
