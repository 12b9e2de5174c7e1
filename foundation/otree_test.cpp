/*
 * Checks an in-memory tree of named objects whose parameters are kept as text lines such as
 * "X:NN=5", where the part after the colon is a tag. The tests drive the setters and getters, then
 * compare the stored lines themselves, since a getter alone would not show whether a line was
 * kept, rewritten or added. Further tests cover the text conversions beneath, child lookup and
 * renaming, the calls a root receives, and use from several threads.
 */
#include "foundation/otree.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// The object's parameter lines joined by "|".
std::string Lines(TObjeList& o) {
  std::string s;
  // First and Next take no cursor, so the list itself holds the place of the walk; starting
  // another walk of it inside the loop would disturb this one.
  for (void* b = o.Params().First(); b; b = o.Params().Next()) {
    if (!s.empty()) s += "|";
    s += **static_cast<std::string**>(b);
  }
  return s;
}

BZDATIM Moment(const char* text) {
  BZDATIM v = 0;
  int err = 0;
  // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that returns
  // void; after a failure the caller still gets a value.
  EXPECT_TRUE(StrToDaTi(text, v, err)) << text;
  return v;
}

// The steps run in order on one object, and "lines" is the whole parameter list after the step, so
// a step relies on what earlier ones left until the next Clear.
TEST(Params, TagRules) {
  struct Step {
    std::function<void(TObjeList&)> op;
    const char* lines;
  };
  // An existing line keeps its tag, or its lack of one: plain text is stored only if it converts
  // to that tag, and then as given, not reformatted. A typed getter that finds no line adds an
  // empty tagged one. For tag n, "$1FF" is kept whole but read as its low byte: 511 modulo 256 is
  // 255.
  const Step steps[] = {
      {[](TObjeList& o) { o.SetValue("a", "1"); }, "A=1"},
      {[](TObjeList& o) { EXPECT_EQ(o.GetValue("A"), "1"); }, "A=1"},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValueNN("x", 5); }, "X:NN=5"},
      {[](TObjeList& o) { o.SetValue("x", "7"); }, "X:NN=7"},
      {[](TObjeList& o) { o.SetValue("x", "abc"); }, "X:NN=7"},
      {[](TObjeList& o) { o.Params().SetValueT("x", "I8", "9"); }, "X:NN=7"},  // another tag given
      {[](TObjeList& o) { o.Params().SetValueT("x", "NN", "zz"); }, "X:NN=zz"},  // same tag: unchecked
      {[](TObjeList& o) { EXPECT_EQ(o.GetValueNN("x"), 0); }, "X:NN=zz"},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValue("y", "abc"); o.SetValueNN("y", 5); }, "Y=abc"},
      {[](TObjeList& o) { EXPECT_EQ(o.GetValueNN("y"), 0); }, "Y=abc"},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValueUM("m", Moment("13.12.2026 17:37:05")); },
       "M:UM=13.12.26 17:37:05"},
      {[](TObjeList& o) { EXPECT_EQ(o.GetValueUM("m"), Moment("13.12.2026 17:37:05")); }, "M:UM=13.12.26 17:37:05"},
      {[](TObjeList& o) { o.SetValue("m", "01.02.2027 10:00"); }, "M:UM=01.02.2027 10:00"},
      {[](TObjeList& o) { o.SetValue("m", "31.02.2027"); }, "M:UM=01.02.2027 10:00"},
      {[](TObjeList& o) { o.Params().Clear(); EXPECT_EQ(o.GetValueNN("new"), 0); }, "NEW:NN="},
      {[](TObjeList& o) { EXPECT_EQ(o.GetValue("other"), ""); }, "NEW:NN=|OTHER="},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValueL("f", true); }, "F:L=TRUE"},
      {[](TObjeList& o) { o.Params().SetValueT("f", "L", "yes"); }, "F:L=YES"},
      {[](TObjeList& o) { EXPECT_FALSE(o.GetValueL("f")); }, "F:L=YES"},
      {[](TObjeList& o) { o.SetValue("f", "true"); }, "F:L=TRUE"},
      {[](TObjeList& o) { EXPECT_TRUE(o.GetValueL("f")); }, "F:L=TRUE"},
      {[](TObjeList& o) { o.SetValue("f", ""); o.SetValue("f", "maybe"); }, "F:L=TRUE"},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValueRD("r", 1.5); }, "R:RD= 1.50000000000000E+0000"},
      {[](TObjeList& o) { o.SetValue("r", "2.5e1"); EXPECT_EQ(o.GetValueRD("r"), 25.0); }, "R:RD=2.5e1"},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValuen("b", 200); o.SetValue("b", "$1FF"); }, "B:n=$1FF"},
      {[](TObjeList& o) { EXPECT_EQ(o.GetValuen("b"), 0xFF); }, "B:n=$1FF"},
      {[](TObjeList& o) { o.Params().Clear(); o.SetValueA("p", 0xFFFFFFFFFFull); }, "P:A=1099511627775"},
      {[](TObjeList& o) { EXPECT_EQ(o.GetValueA("p"), 0xFFFFFFFFFFull); }, "P:A=1099511627775"},
      {[](TObjeList& o) { o.Params().Clear(); o.Params().SetValueT("q", "ZZ", "1"); o.SetValue("q", "2"); },
       "Q:ZZ=1"},  // a tag outside the seven is never retagged
      {[](TObjeList& o) { o.Params().Clear(); o.SetValue("k", "a=b"); EXPECT_EQ(o.GetValue("k"), "a=b"); }, "K=a=b"},
  };
  TObjeList o("t");
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].op(o);
    EXPECT_EQ(Lines(o), steps[i].lines) << "step " << i;
  }
}

// A successful FindPar also sets Typ and PtrVal, the latter being the position of the value
// counted from 1. In "AB:NN=5" the "=" is the sixth character, so the value starts at 7; in
// "AB=x:y" it starts at 4, and the colon after "=" gives no tag.
TEST(Params, FindParMatchesNameBeforeColonOrEquals) {
  TObjeList o("t");
  TOparList& p = o.Params();
  EXPECT_TRUE(p.FindPar("AB", "AB:NN=5"));
  EXPECT_EQ(p.Typ(), "NN");
  EXPECT_EQ(p.PtrVal(), 7);
  EXPECT_TRUE(p.FindPar("AB", "AB=x:y"));
  EXPECT_EQ(p.Typ(), "");
  EXPECT_EQ(p.PtrVal(), 4);
  EXPECT_FALSE(p.FindPar("A", "AB=1"));
  // A name with neither colon nor "=" after it is no parameter line.
  EXPECT_FALSE(p.FindPar("AB", "AB"));
  EXPECT_FALSE(p.FindPar("AB", "X=AB:1"));
}

TEST(ParamTexts, IntegersRealsAndMoments) {
  const std::pair<const char*, std::int64_t> ints[] = {
      {"5", 5}, {"  -12", -12}, {"+7", 7}, {"$FF", 255}, {"0x10", 16}, {"-$10", -16},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
  for (auto [t, v] : ints) {
    std::int64_t got = 0;
    EXPECT_TRUE(ParInt64(t, got)) << t;
    EXPECT_EQ(got, v) << t;
  }
  // Leading blanks are accepted but trailing ones are not, and a number one above INT64_MAX is
  // refused, not wrapped.
  for (const char* t : {"", " ", "1 ", "12a", "9223372036854775808", "0x", "$", "--1", "+-1", "1.0", "$G"}) {
    std::int64_t got;
    EXPECT_FALSE(ParInt64(t, got)) << t;
  }
  for (auto [t, v] : std::initializer_list<std::pair<const char*, double>>{
           {" 1.50000000000000E+0000", 1.5}, {"-2.5e-3", -0.0025}, {"+4", 4}, {"7.", 7}}) {
    double got = 0;
    EXPECT_TRUE(ParReal(t, got)) << t;
    EXPECT_DOUBLE_EQ(got, v) << t;
  }
  // Unlike strtod, the parser refuses "inf" and "nan"; "1e999" fails because it overflows a
  // double.
  for (const char* t : {"", "abc", "1,5", "inf", "nan", "1e999", "+-1", "1.5x"}) {
    double got;
    EXPECT_FALSE(ParReal(t, got)) << t;
  }
  BZDATIM m = 0;
  // The stored form has a two-digit year, so the reader must pick the century: 55 gives 2055 and
  // 99 gives 1999.
  EXPECT_TRUE(ParMoment("01.01.55 12:00:00", m));
  EXPECT_EQ(m, Moment("01.01.2055 12:00:00"));  // not 1955
  EXPECT_EQ(DaTiToStrF(m, 17, 0), "01.01.55 12:00:00");
  EXPECT_TRUE(ParMoment("01.01.99 12:00:00", m));
  EXPECT_EQ(m, Moment("01.01.1999 12:00:00"));
  for (const char* t : {"", "31.02.26 00:00:00", "x"}) EXPECT_FALSE(ParMoment(t, m)) << t;
}

TEST(ParamTexts, RealsIn23Characters) {
  // The width is fixed: a blank or minus, one digit, the point, 14 decimals, then E, a sign and
  // four exponent digits, 1+1+1+14+6 = 23.
  const std::pair<double, const char*> rows[] = {
      {1.5, " 1.50000000000000E+0000"},     {-0.001, "-1.00000000000000E-0003"},
      {0.0, " 0.00000000000000E+0000"},     {1e300, " 1.00000000000000E+0300"},
      {123456789012345678.0, " 1.23456789012346E+0017"}, {5e-324, " 4.94065645841247E-0324"},
  };
  for (auto [v, text] : rows) {
    EXPECT_EQ(RealText23(v), text);
    double back;
    ASSERT_TRUE(ParReal(RealText23(v), back));
    // Fifteen significant digits do not always restore a double exactly, so the tolerance is
    // relative. For 0 and 5e-324 it comes to zero, and those must return exactly.
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
  }
}

TEST(Children, LookupAddAndRename) {
  TObjeList root("demo");
  EXPECT_EQ(root.Name(), "DEMO");
  TObjeList* sys = root.GetObjek("Sys");
  EXPECT_EQ(sys->Name(), "SYS");
  EXPECT_EQ(root.GetObjek("sys"), sys);
  // AddObj makes a child even when the name is taken, whereas GetObjek makes one only if none is
  // found; among equal names the lookup gives the first.
  TObjeList* second = root.AddObj("SYS");
  EXPECT_NE(second, sys);
  EXPECT_EQ(root.GetObjek("SYS"), sys);
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(sys->Parent(), &root);

  // Renaming the second of two equal names leaves the first findable.
  second->SetName("other");
  EXPECT_EQ(root.GetObjek("SYS"), sys);
  EXPECT_EQ(root.GetObjek("OTHER"), second);
  sys->SetName("gone");
  EXPECT_FALSE(root.EsGibtObjek("sys"));
  EXPECT_EQ(root.GetObjek("gone"), sys);
  EXPECT_EQ(root.Count(), 2);

  // Names that agree in their first 64 bytes are told apart by the whole name.
  const std::string stem(64, 'N');
  TObjeList* a = root.GetObjek(stem + "A");
  TObjeList* b = root.GetObjek(stem + "B");
  EXPECT_NE(a, b);
  EXPECT_EQ(root.GetObjek(stem + "b"), b);
  EXPECT_EQ(root.GetObjek(stem + "A"), a);
  // EsGibtObjek must not create what it looks for, or the list of names below would hold extra
  // entries.
  EXPECT_FALSE(root.EsGibtObjek(stem + "C"));
  EXPECT_FALSE(root.EsGibtObjek(stem));

  std::vector<std::string> order;
  SLNELES c;
  for (TObjeList* o = root.GFirstObjekL(c); o; o = root.GNextObjekL(c)) order.push_back(o->Name());
  // Children come in the order they were made, and renaming does not move them.
  EXPECT_EQ(order, (std::vector<std::string>{"GONE", "OTHER", stem + "A", stem + "B"}));

  root.SetValue("p", "1");
  root.Clear();
  EXPECT_EQ(root.Name(), "DEMO");
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(Lines(root), "");
  EXPECT_EQ(root.FirstObjek(), nullptr);
}

// A root that records the calls a tree makes on it.
class Recorder : public TObjeList {
 public:
  using TObjeList::TObjeList;
  // Clear has to run here: once the base destructor starts, virtual calls no longer reach this
  // class, and the vectors are already gone.
  ~Recorder() override { Clear(); }
  void SubFreed(TObjeList* obj) override { freed.push_back(obj->Name()); }
  // The type says what value points to; a type not handled here is recorded with empty text.
  void ParamSet(TObjeList* obj, std::string_view name, const void* value, FINBAT type) override {
    std::string v;
    if (type == fbtLint) v = std::to_string(*static_cast<const std::int32_t*>(value));
    if (type == fbtLStr) v = std::string(*static_cast<const std::string_view*>(value));
    if (type == fbtBool) v = *static_cast<const bool*>(value) ? "T" : "F";
    sets.push_back(obj->Name() + "." + std::string(name) + "=" + v + "/" + std::to_string(type));
  }
  std::vector<std::string> freed, sets;
};

TEST(Children, RootHearsParameterSetsAndFrees) {
  Recorder r("r");
  TObjeList* c = r.GetObjek("c");
  c->SetValueNN("n", 42);
  c->SetValue("n", "x");      // heard as text; the NN line stays
  c->SetValue("t", "text");
  c->Params().SetValueT("f", "L", "yes");  // does not convert: line written, no call
  c->SetValueL("g", false);
  c->GetObjek("d");
  EXPECT_EQ(r.sets, (std::vector<std::string>{"C.N=42/7", "C.N=x/18", "C.T=text/18", "C.G=F/10"}));
  r.Clear();
  // The parent is reported before its own child, and the root, which is only emptied, is not
  // reported.
  EXPECT_EQ(r.freed, (std::vector<std::string>{"C", "D"}));
}

// AddTyped reads the value through an untyped pointer, so the pointee must fit the type given:
// fbtLStr takes a std::string here, while ParamSet receives a string_view for it. A name already
// present gets a second line, and fbtWord yields a line with an empty value.
TEST(Params, AddTypedAppendsWithoutLooking) {
  TObjeList o("t");
  const std::int32_t nn = -3;
  const double rd = 2;
  const bool l = true;
  const std::string ls = "long";
  const ShortStr ss("short");
  const int other = 0;
  o.Params().AddTyped("x", fbtLint, &nn);
  o.Params().AddTyped("x", fbtDoub, &rd);
  o.Params().AddTyped("b", fbtBool, &l);
  o.Params().AddTyped("s", fbtLStr, &ls);
  o.Params().AddTyped("s", fbtStrn, &ss);
  o.Params().AddTyped("w", fbtWord, &other);
  EXPECT_EQ(Lines(o), "X:NN=-3|X:RD= 2.00000000000000E+0000|B:L=TRUE|S=long|S=short|W=");
}

TEST(Children, OneLockForTheWholeTree) {
  TObjeList root("r");
  std::vector<std::thread> threads;
  // All four threads race to make the same children, so finding and adding must be one step or
  // duplicates would appear in the counts. Each thread writes its own parameter, which keeps the
  // final values predictable.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&root, t] {
      for (int i = 0; i < 100; ++i) {
        TObjeList* s = root.GetObjek("shared")->GetObjek("k" + std::to_string(i % 10));
        s->SetValueNN("t" + std::to_string(t), i);
        // Even this read can change the tree, since a getter adds the missing line.
        root.GetObjek("shared")->GetValue("read");
      }
    });
  for (auto& th : threads) th.join();
  TObjeList* shared = root.GetObjek("shared");
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(shared->Count(), 10);
  // k9 is last written at i = 99, because 99 % 10 is 9.
  EXPECT_EQ(shared->GetObjek("k9")->GetValueNN("t3"), 99);
}

}  // namespace
