#include "foundation/namesarea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(NamesArea, OneCopyPerTextInByteOrder) {
  TNamesArea names(2, 16, "test");  // small buffers: several are taken
  std::vector<std::string> words = {"KOD", "kod", "NAME", "A", "", "\xC0\xC1", "KOD2", std::string(300, 'z')};
  std::vector<pstrng> first;
  for (const auto& w : words) first.push_back(names.GetName(w));
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(names.GetName(words[i]), first[i]) << i;
    EXPECT_EQ(PstrView(first[i]), std::string_view(words[i]).substr(0, 255));
  }
  EXPECT_NE(first[0], first[1]);  // case variants are two names
  EXPECT_EQ(names.Count(), static_cast<int>(words.size()));
  // Stored copies never move while more names arrive.
  for (int i = 0; i < 200; ++i) names.GetName("N" + std::to_string(i));
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(names.GetName(words[i]), first[i]);
}

TEST(IraObj, ChildrenByFoldedName) {
  TIraObj root("root");
  EXPECT_EQ(root.Name(), "ROOT");
  TIraObj* abc = root.GObjek("abc");
  EXPECT_EQ(root.GObjek("ABC"), abc);
  EXPECT_EQ(abc->Name(), "ABC");
  EXPECT_EQ(abc->Parent(), &root);
  EXPECT_TRUE(root.EsGibtObjek("aBc"));
  EXPECT_FALSE(root.EsGibtObjek("abd"));
  // Many children: each stays findable and distinct (slot arrays grow by 16).
  std::vector<TIraObj*> kids;
  for (int i = 0; i < 100; ++i) kids.push_back(root.GObjek("k" + std::to_string((i * 37) % 100)));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(root.GObjek("K" + std::to_string((i * 37) % 100)), kids[i]);
  EXPECT_EQ(abc->GObjek("deep")->GObjek("er")->Parent()->Name(), "DEEP");
}

// A node holds kMaxChildren children; one more is refused with
// std::length_error and the node keeps those it had.
TEST(IraObj, ChildrenUpToTheLimit) {
  TIraObj root("root");
  const auto name = [](int i) {
    const std::string n = std::to_string(i);
    return "K" + std::string(5 - n.size(), '0') + n;  // in name order, so each goes last
  };
  for (int i = 0; i < TLarObj::kMaxChildren; ++i) root.GObjek(name(i));
  EXPECT_TRUE(root.EsGibtObjek(name(TLarObj::kMaxChildren - 1)));
  EXPECT_THROW(root.GObjek("K99999"), std::length_error);
  EXPECT_FALSE(root.EsGibtObjek("K99999"));
  EXPECT_EQ(root.GObjek(name(0))->Name(), "K00000");
  EXPECT_EQ(root.GObjek(name(TLarObj::kMaxChildren - 1))->Name(), name(TLarObj::kMaxChildren - 1));
}

TEST(IraObj, IntegerParameters) {
  TIraObj o("o");
  EXPECT_EQ(o.GValueNN("absent"), 0);
  EXPECT_FALSE(o.EsGibtParam("absent"));
  o.SValueNN("Port", 5432);
  EXPECT_EQ(o.GValueNN("PORT"), 5432);
  EXPECT_TRUE(o.EsGibtParam("port"));
  o.SValueNN("port", -7);
  EXPECT_EQ(o.GValueNN("Port"), -7);
  // More names than the first offset array holds, inserted out of order.
  for (int i = 20; i > 0; --i) o.SValueNN("p" + std::to_string(i), i * 100);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(o.GValueNN("P" + std::to_string(i)), i * 100) << i;
  EXPECT_EQ(o.Params().Count(), 21);
  // A string under the name keeps it from being read as a number.
  o.Params().SetStr("text", "12");
  EXPECT_EQ(o.GValueNN("text"), 0);
  o.SValueNN("text", 3);
  EXPECT_EQ(o.Params().GetStr("text"), "12");
}

TEST(PrmObj, StringsRewrittenInPlaceOrAppended) {
  TPrmObj p;
  p.SetStr("a", "hello");
  p.SetStr("b", "world");
  const int used = p.BodyUsed();
  p.SetStr("a", "hi");  // shorter: in place
  EXPECT_EQ(p.GetStr("A"), "hi");
  EXPECT_EQ(p.BodyUsed(), used);
  p.SetStr("a", "a longer text");  // longer, not last: appended, old bytes left
  EXPECT_EQ(p.GetStr("a"), "a longer text");
  EXPECT_EQ(p.BodyUsed(), used + 1 + 1 + 1 + 1 + 13);
  const int used2 = p.BodyUsed();
  p.SetStr("a", "now the longest text of all");  // the last entry: written again
  EXPECT_EQ(p.BodyUsed(), used2 + 14);
  const std::string big(1000, 'x');
  p.SetStr("b", big);  // long form, body grows by half again the entry
  EXPECT_EQ(p.GetStr("b"), big);
  EXPECT_EQ(p.GetStr("a"), "now the longest text of all");
  p.SetStr("b", "short again");
  EXPECT_EQ(p.GetStr("b"), "short again");
  EXPECT_EQ(p.GetStr("none"), "");
  EXPECT_EQ(p.Count(), 2);
}

}  // namespace
