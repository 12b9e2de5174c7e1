#include "foundation/pagedfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "foundation/cp1251.h"
#include "foundation/otree.h"
#include "foundation/shortstr.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "testing/foundation/testdir.h"

namespace {

// Reads the layout straight from the file bytes, independently of the class:
// per page its kind and the sizes of the slots in use.
struct RawPage {
  int tag = 0;
  std::vector<int> sizes;
  std::map<int, std::string> slots;  // slot number -> bytes
};
std::map<int, RawPage> RawPages(const std::string& file) {
  std::map<int, RawPage> out;
  const auto* b = reinterpret_cast<const unsigned char*>(file.data());
  auto g16 = [](const unsigned char* p) { return p[0] | (p[1] << 8); };
  const int qpg = static_cast<int>((file.size() - 256) / 4096);
  for (int n = 1; n <= qpg; ++n) {
    const unsigned char* p = b + 256 + (n - 1) * 4096;
    RawPage& r = out[n];
    r.tag = p[0];
    const int upn = g16(p + 9), ofr = g16(p + 13);
    std::vector<int> offs;
    for (int k = 1; k <= upn; ++k)
      if (g16(p + 16 + 2 * (k - 1)) >= ofr) offs.push_back(g16(p + 16 + 2 * (k - 1)));
    for (int k = 1; k <= upn; ++k) {
      const int off = g16(p + 16 + 2 * (k - 1));
      if (off < ofr) continue;
      int end = 4096;
      for (int o : offs)
        if (o > off) end = std::min(end, o);
      r.sizes.push_back(end - off);
      r.slots[k] = std::string(reinterpret_cast<const char*>(p + off), end - off);
    }
  }
  return out;
}

// Loads the whole stored tree below obj.
void LoadAll(TBufsOLi& f, TObjeList* obj) {
  f.LoadObj(obj);
  for (TObjeList* c = obj->FirstObjek(); c; c = obj->NextObjek()) LoadAll(f, c);
}

std::vector<std::string> ChildNames(TObjeList* o) {
  std::vector<std::string> v;
  for (TObjeList* c = o->FirstObjek(); c; c = o->NextObjek()) v.push_back(c->Name());
  return v;
}

class PagedFile : public ScratchTest {
 protected:
  void TearDown() override {
    SetFileFault(nullptr);
    ScratchTest::TearDown();
  }
  std::unique_ptr<TBufsOLi> Make(TObjeList* root, std::string_view k1 = "", std::string_view k2 = "") {
    std::uint32_t err = 99;
    auto f = TBufsOLi::Create(root, P("objs.bop"), k1, k2, err);
    EXPECT_TRUE(f);
    EXPECT_EQ(err, 0u);
    return f;
  }
  std::unique_ptr<TBufsOLi> Reopen(TObjeList* root, std::string_view k1 = "", std::string_view k2 = "") {
    std::uint32_t err = 99;
    auto f = TBufsOLi::Open(root, P("objs.bop"), k1, k2, err);
    EXPECT_TRUE(f) << err;
    return f;
  }
  void SaveOk(TBufsOLi& f) {
    std::uint32_t err = 99;
    ASSERT_TRUE(f.Save(err));
    EXPECT_EQ(err, 0u);
  }
  std::uint32_t OpenErr(std::string_view k1 = "") {
    TObjeList r("R");
    std::uint32_t err = 0;
    EXPECT_FALSE(TBufsOLi::Open(&r, P("objs.bop"), k1, "", err));
    return err;
  }
};

// Builds a tree in memory and in the file side by side; returns the text form.
std::string BuildSample(TBufsOLi& f, TObjeList& root) {
  TObjeList* a = root.GetObjek("ALPHA");
  f.AddToObj(&root, a);
  TObjeList* b = root.GetObjek("BETA");
  f.AddToObj(&root, b);
  TObjeList* c = a->GetObjek("GAMMA");
  f.AddToObj(a, c);

  const std::int32_t nn = -123456;
  const std::int64_t i8 = -(1LL << 40);
  const double rd = 1.5;
  const bool l = true;
  const std::uint8_t n = 200;
  const std::uint32_t addr = 0xDEADBEEF;
  const BZDATIM um = 0x12345678;
  const ShortStr shortText(std::string_view("короткий текст"_w));
  std::string longText;
  for (int i = 0; i < 600; ++i) longText += static_cast<char>('A' + i % 26);

  a->SetValueNN("NN", nn);  f.SaveParam(a, "NN", fbtLint, &nn);
  a->Params().AddTyped("I8", fbtInt8, &i8);  f.SaveParam(a, "I8", fbtInt8, &i8);
  a->SetValueRD("RD", rd);  f.SaveParam(a, "RD", fbtDoub, &rd);
  c->SetValueL("L", l);  f.SaveParam(c, "L", fbtBool, &l);
  c->SetValuen("N", n);  f.SaveParam(c, "N", fbtByte, &n);
  c->SetValueA("A", addr);  f.SaveParam(c, "A", fbtAddr, &addr);
  c->SetValueUM("UM", um);  f.SaveParam(c, "UM", fbtDaTi, &um);
  b->SetValue("S", shortText.str());  f.SaveParam(b, "S", fbtStrn, &shortText);
  b->SetValue("LONG", longText);  f.SaveParam(b, "LONG", fbtLStr, &longText);
  const ShortStr x("x");
  root.SetValue("TOP", "x");  f.SaveParam(&root, "TOP", fbtStrn, &x);
  const std::string g = "g", s300(300, 's');
  b->SetValue("GROW", g);  f.SaveParam(b, "GROW", fbtLStr, &g);
  b->SetValue("SHRINK", s300);  f.SaveParam(b, "SHRINK", fbtLStr, &s300);

  b->SetName("BRAVO");
  f.NewName(b, "BRAVO");
  // A value updated in place, short texts grown, a long text shrunk to short.
  const std::string g700(700, 'G'), s1 = "s";
  b->SetValue("GROW", g700);  f.SaveParam(b, "GROW", fbtLStr, &g700);
  b->SetValue("SHRINK", s1);  f.SaveParam(b, "SHRINK", fbtLStr, &s1);
  const std::int32_t nn2 = 77;
  a->SetValueNN("NN", nn2);  f.SaveParam(a, "NN", fbtLint, &nn2);
  const std::string top(200, 't');
  root.SetValue("TOP", top);  f.SaveParam(&root, "TOP", fbtLStr, &top);
  return root.OutS();
}

TEST_F(PagedFile, TreeSavedAndLoadedAgainPlainAndScrambled) {
  std::map<bool, std::string> files;
  for (bool scrambled : {false, true}) {
    const std::string k1 = scrambled ? "first key" : "", k2 = scrambled ? "2" : "";
    std::string want;
    {
      TObjeList root("ROOT");
      auto f = Make(&root, k1, k2);
      want = BuildSample(*f, root);
      SaveOk(*f);
    }
    files[scrambled] = Slurp(P("objs.bop"));
    TObjeList back("ROOT");
    auto g = Reopen(&back, k1, k2);
    ASSERT_TRUE(g);
    LoadAll(*g, &back);
    EXPECT_EQ(back.OutS(), want) << "scrambled " << scrambled;
    EXPECT_EQ(ChildNames(&back), (std::vector<std::string>{"ALPHA", "BRAVO"}));
  }
  ASSERT_EQ(files[false].size(), files[true].size());
  EXPECT_EQ(files[false].compare(0, 46, files[true], 0, 46), 0);     // header alike but for fob
  EXPECT_NE(files[false].substr(256), files[true].substr(256));       // pages differ on disk
  EXPECT_EQ(files[false][46], 0);
  EXPECT_EQ(files[true][46], 1);
  EXPECT_EQ(OpenErr(), kOpErrNoKey);
}

TEST_F(PagedFile, HeaderAndLongTextLayoutOnDisk) {
  {
    TObjeList root("ROOT");
    auto f = Make(&root);
    std::string text(600, 'q');
    f->SaveParam(&root, "T", fbtLStr, &text);
    SaveOk(*f);
    EXPECT_EQ(f->SavedBufsCount(), static_cast<int>(f->Header().qpg));
  }
  const std::string file = Slurp(P("objs.bop"));
  const HFOP h = HfopDecode(reinterpret_cast<const unsigned char*>(file.data()));
  EXPECT_EQ(h.sgn, kOpSignature);
  EXPECT_EQ(h.ver, kOpVersion);
  EXPECT_EQ(file.size(), 256u + h.qpg * 4096u);
  EXPECT_EQ(h.root, (HOBP{1, 1}));
  std::vector<int> pieces;
  for (auto& [n, page] : RawPages(file)) {
    EXPECT_EQ(h.enli[page.tag - 1], static_cast<std::uint32_t>(n));  // one page per kind here
    if (page.tag == 3) pieces = page.sizes;
  }
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(pieces, (std::vector<int>{91, 256, 256}));  // 90, 255, 255 characters and length bytes
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  g->LoadObj(&back);
  EXPECT_EQ(back.GetValue("T"), std::string(600, 'q'));
}

TEST_F(PagedFile, EmptiedPageIsFreedAndReusedFirst) {
  TObjeList root("ROOT");
  auto f = Make(&root);
  TObjeList* x = root.GetObjek("X");
  f->AddToObj(&root, x);
  const std::string text(600, 'z');
  f->SaveParam(x, "T", fbtLStr, &text);  // the only fixed-kind item: its piece list
  const std::uint32_t listPage = f->Header().enli[3];
  const std::uint32_t qpg = f->Header().qpg;
  ASSERT_NE(listPage, 0u);
  f->DelFromObj(f->PlaceOf(&root), f->PlaceOf(x));
  EXPECT_EQ(f->Header().enli[3], 0u);
  EXPECT_EQ(f->Header().enli[0], listPage);  // the most recently freed page
  const std::int32_t v = 5;
  f->SaveParam(&root, "V", fbtLint, &v);
  EXPECT_EQ(f->Header().enli[3], listPage);
  EXPECT_EQ(f->Header().qpg, qpg);
  SaveOk(*f);
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  LoadAll(*g, &back);
  TObjeList want("ROOT");
  want.SetValueNN("V", 5);
  EXPECT_EQ(back.OutS(), want.OutS());
}

TEST_F(PagedFile, ChildListContinuesAcrossSlotsAndSurvivesDeletes) {
  std::vector<std::string> want;
  {
    TObjeList root("ROOT");
    auto f = Make(&root);
    std::vector<TObjeList*> kids;
    for (int i = 0; i < 400; ++i) {
      kids.push_back(root.AddObj("K" + std::to_string(i)));
      f->AddToObj(&root, kids.back());
    }
    for (int i : {0, 150, 398, 399, 200}) f->DelFromObj(f->PlaceOf(&root), f->PlaceOf(kids[i]));
    for (int i = 0; i < 400; ++i)
      if (i != 0 && i != 150 && i != 398 && i != 399 && i != 200) want.push_back("K" + std::to_string(i));
    TObjeList* late = root.AddObj("LATE");
    f->AddToObj(&root, late);
    want.push_back("LATE");
    SaveOk(*f);
  }
  const auto pages = RawPages(Slurp(P("objs.bop")));
  const std::string& rootSlot = pages.at(1).slots.at(1);
  EXPECT_LT(static_cast<std::int16_t>(rootSlot[12] | (rootSlot[13] << 8)), 0);  // continued
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  LoadAll(*g, &back);
  EXPECT_EQ(ChildNames(&back), want);
}

TEST_F(PagedFile, LoadParamStoresZeroOfTheTaggedType) {
  TObjeList root("ROOT");
  auto f = Make(&root);
  for (const char* tag : {"NN", "I8", "RD", "n", "L", "A", "UM", "", "XX"})
    f->LoadParam(&root, std::string("P") + tag, tag);
  SaveOk(*f);
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  g->LoadObj(&back);
  const std::string text = back.OutS();
  for (const char* line : {"PNN:NN=0\r\n", "PI8:I8=0\r\n", "PN:n=0\r\n", "PL:L=FALSE\r\n", "PA:A=0\r\n",
                           "PUM:UM=", "P=\r\n", "PXX=\r\n", "PRD:RD="})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(PagedFile, RefusalsRaiseTheirTexts) {
  TObjeList root("ROOT");
  auto f = Make(&root);
  TObjeList* a = root.GetObjek("A");
  f->AddToObj(&root, a);
  const double d = 2.0;
  const std::int32_t i = 1;
  const std::string s = "t";
  f->SaveParam(a, "D", fbtDoub, &d);
  f->SaveParam(a, "S", fbtLStr, &s);
  auto text = [&](auto fn) -> std::string {
    try {
      fn();
    } catch (const EBufsOLi& e) {
      return e.what();
    }
    return "no exception";
  };
  EXPECT_EQ(text([&] { f->SaveParam(a, "D", fbtLint, &i); }),
            std::string("TBufsOLi.ParamVal: на входе longint, на странице double"_w));
  EXPECT_EQ(text([&] { f->SaveParam(a, "S", fbtDoub, &d); }),
            std::string("TBufsOLi.ParamVal: на входе double, на странице string"_w));
  EXPECT_EQ(text([&] { f->DelFromObj(f->PlaceOf(&root), HOBP{}); }),
            std::string("TBufsOLi.DelFromObj: удаляемый HOBP=NIL"_w));
  EXPECT_EQ(text([&] { f->DelFromObj(f->PlaceOf(a), HOBP{1, 1}); }),
            std::string("TBufsOLi.DelFromObj: дочерних нет"_w));
  EXPECT_EQ(text([&] { f->DelFromObj(f->PlaceOf(&root), HOBP{7, 9}); }),
            std::string("TBufsOLi.DeltObjList: не нашлось для удаления 7:9"_w));
  TObjeList stranger("S");
  EXPECT_NE(text([&] { f->LoadObj(&stranger); }), "no exception");
}

TEST_F(PagedFile, DamagedFilesGiveErrorCodes) {
  {
    TObjeList root("ROOT");
    auto f = Make(&root);
    BuildSample(*f, root);
    SaveOk(*f);
  }
  const std::string good = Slurp(P("objs.bop"));
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t code;
  };
  std::string badSign = good, shortPage = good.substr(0, good.size() - 1), rootOut = good, badPage = good;
  badSign[0] ^= 1;
  rootOut[8] = 100;
  badPage[256 + 13] = 5;  // ofr of page 1 below its directory
  const std::vector<Case> cases = {{"short header", good.substr(0, 100), kOpErrTruncated},
                                   {"cut page", shortPage, kOpErrTruncated},
                                   {"signature", badSign, kOpErrCorrupt},
                                   {"root page", rootOut, kOpErrCorrupt},
                                   {"page that does not hold together", badPage, kOpErrCorrupt}};
  for (const Case& c : cases) {
    Spit(P("objs.bop"), c.bytes);
    EXPECT_EQ(OpenErr(), c.code) << c.what;
  }
}

// The place a list entry of the file holds: the slot of at (page, slot) on
// disk, pos bytes into it.
std::size_t SlotOffset(const std::string& file, HOBP at) {
  const std::size_t page = 256 + (at.page - 1) * 4096u;
  const auto* d = reinterpret_cast<const unsigned char*>(file.data() + page + 16 + 2 * (at.plot - 1));
  return page + (d[0] | d[1] << 8);
}
void PatchEntry(std::string& file, HOBP at, int pos, HOBP to) {
  const std::size_t slot = SlotOffset(file, at) + pos;
  for (int i = 0; i < 4; ++i) file[slot + i] = static_cast<char>(to.page >> (8 * i));
  file[slot + 4] = static_cast<char>(to.plot);
  file[slot + 5] = static_cast<char>(to.plot >> 8);
}

// A child entry that reaches an object a second time (the object itself, an
// ancestor, another object's child), a place outside the file or an item of
// another kind makes the file no tree: it is refused as it opens.
TEST_F(PagedFile, ChildEntryThatMakesNoTreeIsRefused) {
  HOBP r, a, b, c, aName;
  {
    TObjeList root("R");
    auto f = Make(&root);
    TObjeList* ka = root.AddObj("A");
    f->AddToObj(&root, ka);
    TObjeList* kb = ka->AddObj("B");
    f->AddToObj(ka, kb);
    TObjeList* kc = root.AddObj("C");
    f->AddToObj(&root, kc);
    r = f->PlaceOf(&root), a = f->PlaceOf(ka), b = f->PlaceOf(kb), c = f->PlaceOf(kc);
    SaveOk(*f);
  }
  const std::string good = Slurp(P("objs.bop"));
  {
    const auto* d = reinterpret_cast<const unsigned char*>(good.data() + 256 + (a.page - 1) * 4096u);
    const int off = d[16 + 2 * (a.plot - 1)] | d[17 + 2 * (a.plot - 1)] << 8;
    aName = {static_cast<std::uint32_t>(d[off] | d[off + 1] << 8), static_cast<std::uint16_t>(d[off + 4])};
  }
  ASSERT_EQ(a.page, b.page);  // A's only child entry differs from A's place in one byte
  struct Case {
    const char* what;
    HOBP list;
    int pos;  // of the entry in the list's slot
    HOBP to;
  } cases[] = {{"A's child is A", a, 14, a},
               {"A's child is the root", a, 14, r},
               {"the root's second child is B", r, 20, b},
               {"A's child is the root's second child", a, 14, c},
               {"A's child outside the page's slots", a, 14, {a.page, 200}},
               {"A's child on a page of names", a, 14, aName}};
  for (const Case& k : cases) {
    std::string bad = good;
    PatchEntry(bad, k.list, k.pos, k.to);
    Spit(P("objs.bop"), bad);
    EXPECT_EQ(OpenErr(), kOpErrCorrupt) << k.what;
  }
  Spit(P("objs.bop"), good);
  TObjeList back("R");
  back.SetBul(Reopen(&back).release());
  EXPECT_EQ(back.OutS(), "R.{\r\nA.{\r\nB.{\r\n}\r\n}\r\nC.{\r\n}\r\n}");
}

// A list that goes on in a slot it has already passed is a ring: it is refused
// as the file opens, when its walk reaches that slot a second time.
TEST_F(PagedFile, ListInARingIsRefused) {
  {
    TObjeList root("ROOT");
    auto f = Make(&root);
    for (int i = 0; i < 400; ++i) f->AddToObj(&root, root.AddObj("K" + std::to_string(i)));
    SaveOk(*f);
  }
  std::string file = Slurp(P("objs.bop"));
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8);
  };
  auto count = [&](std::size_t at) { return static_cast<int>(static_cast<std::int16_t>(u16(at))); };
  // The root's list (after its 12-byte descriptor) goes on in a second slot.
  const std::size_t rootList = SlotOffset(file, {1, 1}) + 12;
  const int c1 = count(rootList);
  ASSERT_LT(c1, 0);
  const std::size_t next = rootList + 2 + 6 * (-c1 - 1);
  const HOBP second{static_cast<std::uint32_t>(u16(next) | u16(next + 2) << 16), u16(next + 4)};
  // Its last entry becomes its continuation, which leads to itself.
  const std::size_t at = SlotOffset(file, second);
  const int c2 = count(at), n2 = c2 >= 0 ? c2 : -c2 - 1;
  ASSERT_GT(n2, 0);
  if (c2 >= 0) file[at] = static_cast<char>(-n2), file[at + 1] = static_cast<char>((-n2) >> 8);
  PatchEntry(file, second, 2 + 6 * (c2 >= 0 ? n2 - 1 : n2), second);
  Spit(P("objs.bop"), file);
  EXPECT_EQ(OpenErr(), kOpErrCorrupt);
}

// A stored tree may nest as deep as a text-form one: an object at the budget's
// depth gets no children.
TEST_F(PagedFile, NestingBeyondTheDepthBudgetIsRefused) {
  {
    TObjeList root("R");
    root.SetBul(Make(&root).release());
    TObjeList* o = &root;
    for (int depth = 1; depth <= kTreeDepthBudget; ++depth) o = o->AddObj("D");
    std::uint32_t err = 0;
    ASSERT_TRUE(root.SaveBufsFile(err));
  }
  {
    TObjeList back("R");
    back.SetBul(Reopen(&back).release());
    const std::string text = back.OutS();
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), kTreeDepthBudget + 1);
    TObjeList* o = &back;
    while (TObjeList* c = o->FirstObjek()) o = c;
    o->AddObj("D");
    std::uint32_t err = 0;
    ASSERT_TRUE(back.SaveBufsFile(err));
  }
  EXPECT_EQ(OpenErr(), kOpErrCorrupt);
}

// A page that cannot be read is an error and stays out of the cache, so nothing
// zeroed is ever written over it: at open, and for a free page first read when
// it is taken.
TEST_F(PagedFile, UnreadablePageIsNeverZeroedAndSaved) {
  {
    TObjeList root("ROOT");
    auto f = Make(&root);
    TObjeList* x = root.AddObj("X");
    f->AddToObj(&root, x);
    const std::string text(600, 'z');
    f->SaveParam(x, "T", fbtLStr, &text);
    f->DelFromObj(f->PlaceOf(&root), f->PlaceOf(x));  // the piece list's page is free now
    ASSERT_NE(f->Header().enli[0], 0u);
    SaveOk(*f);
  }
  const std::string before = Slurp(P("objs.bop"));
  const std::uint32_t freePage = HfopDecode(reinterpret_cast<const unsigned char*>(before.data())).enli[0];
  const auto pageBytes = [&](const std::string& file) { return file.substr(256 + (freePage - 1) * 4096, 4096); };
  int reads = 0;
  SetFileFault([&](FileOp op) { return op == FileOp::Read && ++reads > 1 ? 23u : 0u; });  // all but the header
  EXPECT_EQ(OpenErr(), 23u);
  SetFileFault(nullptr);

  TObjeList r("ROOT");
  auto f = Reopen(&r);
  SetFileFault([](FileOp op) { return op == FileOp::Read ? 23u : 0u; });
  const std::int32_t v = 5;
  try {
    f->SaveParam(&r, "V", fbtLint, &v);  // a fixed value: a page of its kind is wanted
    ADD_FAILURE() << "no exception";
  } catch (const EBufsOLi& e) {
    EXPECT_EQ(e.code(), 23u);
  }
  SetFileFault(nullptr);
  SaveOk(*f);
  EXPECT_TRUE(pageBytes(Slurp(P("objs.bop"))) == pageBytes(before));
  f->SaveParam(&r, "V", fbtLint, &v);  // the free page is read now and taken
  SaveOk(*f);
  EXPECT_EQ(f->Header().enli[3], freePage);
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  g->LoadObj(&back);
  EXPECT_EQ(back.GetValueNN("V"), 5);
}

class ProtTree : public TObjeList {
 public:
  using TObjeList::TObjeList;
  void OutProt(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

TEST_F(PagedFile, ExtraCopiesProtocolAndWriteFailures) {
  ProtTree root("ROOT");
  auto f = Make(&root);
  BuildSample(*f, root);
  std::uint32_t err = 0;
  ASSERT_TRUE(f->AddDop(P("copy.bop"), err));
  f->SetCol(ColBit(colDOB));
  SaveOk(*f);
  EXPECT_EQ(Slurp(P("copy.bop")), Slurp(P("objs.bop")));
  ASSERT_EQ(root.lines.size(), 3u);
  const std::string copyLine = "[" + P("copy.bop") + "] выгружено буферов "_w;
  EXPECT_EQ(root.lines[0].rfind(copyLine, 0), 0u) << root.lines[0];
  EXPECT_EQ(root.lines[1], "[" + P("objs.bop") + "] выгружен заголовок"_w);
  const std::string mainLine =
      "[" + P("objs.bop") + "] выгружено буферов "_w + std::to_string(f->SavedBufsCount()) + " за "_w;
  EXPECT_EQ(root.lines[2].rfind(mainLine, 0), 0u) << root.lines[2];
  EXPECT_NE(root.lines[2].find(", wth=False"), std::string::npos);

  const std::int32_t v = 1;
  f->SaveParam(&root, "W", fbtLint, &v);
  SetFileFault([](FileOp op) { return op == FileOp::Write ? 112u : 0u; });
  EXPECT_FALSE(f->Save(err));
  EXPECT_EQ(err, 112u);
  SetFileFault(nullptr);
}

// A save replaces the file as a whole: whatever file step fails (the reads of
// the pages never taken into memory, the writes, the flush, the rename), the
// file and its extra copy hold the old tree or the complete new one, both
// open again, and no temporary file is left. A new file's path is not touched
// before its first save.
TEST_F(PagedFile, AFailureAtAnyFileStepOfASaveKeepsTheOldFile) {
  {
    TObjeList root("ROOT");
    Spit(P("objs.bop"), "the user's own file");
    auto f = Make(&root);
    BuildSample(*f, root);
    EXPECT_EQ(Slurp(P("objs.bop")), "the user's own file");
    TObjeList* x = root.AddObj("X");
    f->AddToObj(&root, x);
    const std::string text(9000, 'z');  // a page of pieces that the next change never reads
    f->SaveParam(x, "T", fbtLStr, &text);
    SaveOk(*f);
  }
  const std::string old = Slurp(P("objs.bop"));
  std::uint32_t dopErr = 0;
  const auto change = [&](std::uint32_t& err) {
    Spit(P("objs.bop"), old);
    Spit(P("copy.bop"), old);
    TObjeList root("ROOT");
    auto f = TBufsOLi::Open(&root, P("objs.bop"), "", "", err);
    if (!f) return false;
    f->AddDop(P("copy.bop"), err);
    f->LoadObj(&root);
    const std::int32_t v = 5;
    f->SaveParam(&root, "V", fbtLint, &v);
    const bool ok = f->Save(err);
    dopErr = f->DopError();
    return ok;
  };
  std::uint32_t err = 0;
  ASSERT_TRUE(change(err)) << err;
  const std::string fresh = Slurp(P("objs.bop"));
  ASSERT_NE(fresh, old);
  const auto hits = SweepFileFaults(
      [&] {
        std::uint32_t e = 0;
        const bool ok = change(e);
        EXPECT_EQ(ok, e == 0);
        return ok;
      },
      [&](const FileFaultHit* hit, bool ok) {
        // Once the new file is in place, a failed open of it for the reads
        // to come is no failure: the old handle reads the same pages. Nor is
        // a copy that could not be written: it is told apart.
        const bool copyStep = hit && hit->path.find("copy.bop") != std::string::npos;
        if (ok && hit && !copyStep) {
          EXPECT_TRUE((hit->op == FileOp::Open || hit->op == FileOp::Close) && hit->path.find("objs.bop") != std::string::npos);
        }
        EXPECT_EQ(dopErr != 0, ok && copyStep);
        EXPECT_TRUE(Slurp(P("objs.bop")) == (ok ? fresh : old));
        const std::string copy = Slurp(P("copy.bop"));
        EXPECT_TRUE(copy == (ok && copyStep ? old : fresh) || (!ok && copy == old));
        std::size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
        EXPECT_EQ(files, 2u) << "no temporary file is left";
      });
  EXPECT_EQ(FaultKinds(hits), (std::set<FileOp>{FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Flush,
                                                 FileOp::Close, FileOp::Rename}));
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  g->LoadObj(&back);
  EXPECT_EQ(back.GetValueNN("V"), 5);
}

// A file with pages the next change never reads into memory: those of a long
// text that was cleared, which nothing reaches any more.
void SaveWithAnUnreadPage(TBufsOLi& f, TObjeList& root) {
  BuildSample(f, root);
  TObjeList* x = root.AddObj("X");
  f.AddToObj(&root, x);
  const std::string text(9000, 'z');
  f.SaveParam(x, "T", fbtLStr, &text);
  std::uint32_t err = 0;
  ASSERT_TRUE(f.Save(err)) << err;
  f.ClearObj(x);
  ASSERT_TRUE(f.Save(err)) << err;
}

// A file cut short after it was opened (another program, a failing disk):
// the save meets the missing page, fails with 38 and leaves the file as it is.
TEST_F(PagedFile, AFileCutShortAfterItWasOpenedIsNotSavedOver) {
  {
    TObjeList root("ROOT");
    SaveWithAnUnreadPage(*Make(&root), root);
  }
  TObjeList root("ROOT");
  auto f = Reopen(&root);
  f->LoadObj(&root);
  const std::int32_t v = 5;
  f->SaveParam(&root, "V", fbtLint, &v);
  ASSERT_GT(std::filesystem::file_size(P("objs.bop")), static_cast<std::uintmax_t>(kOpHeaderSize + 2 * kOpPageSize));
  std::filesystem::resize_file(P("objs.bop"), kOpHeaderSize + kOpPageSize + 1);
  const std::string cut = Slurp(P("objs.bop"));
  std::uint32_t err = 0;
  EXPECT_FALSE(f->Save(err));
  EXPECT_EQ(err, kOpErrTruncated);
  EXPECT_TRUE(Slurp(P("objs.bop")) == cut);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2) << "run and the file: no temporary file";
}

// A copy whose folder cannot be written is told (DopError, a line in the error
// log) and the file itself is saved as ever; the next copy is still written.
TEST_F(PagedFile, ACopyThatCannotBeWrittenDoesNotStopTheSave) {
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  TObjeList root("ROOT");
  auto f = Make(&root);
  BuildSample(*f, root);
  std::uint32_t err = 99;
  f->AddDop(P("away/copy.bop"), err);
  f->AddDop(P("copy.bop"), err);
  EXPECT_TRUE(f->Save(err));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(f->DopError(), 3u);
  EXPECT_EQ(Slurp(P("copy.bop")), Slurp(P("objs.bop")));
  EXPECT_NE(Slurp(P("Vontel/Zuv/SYS/errors.txt")).find("[" + P("away/copy.bop") + "]"), std::string::npos);
  std::filesystem::create_directories(dir_ / "away");
  EXPECT_TRUE(f->Save(err));
  EXPECT_EQ(f->DopError(), 0u);
  EXPECT_EQ(Slurp(P("away/copy.bop")), Slurp(P("objs.bop")));
}

// An extra copy is open to no more users than the file it copies: a new one
// takes the file's mode (an owner-only file's copy is owner-only under umask
// 022), one already there keeps no bits beyond it.
TEST_F(PagedFile, ACopyIsNeverOpenToMoreThanTheFileItCopies) {
  const mode_t mask = umask(022);
  struct Case {
    unsigned mode;  // the file's
    unsigned copy;  // the copy's before the save; 0: none
    unsigned after;
  };
  for (const Case c : {Case{0600, 0, 0600}, Case{0640, 0, 0640}, Case{0644, 0, 0644}, Case{0600, 0644, 0600},
                       Case{0640, 0604, 0600}, Case{0644, 0600, 0600}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.copy));
    {
      TObjeList root("ROOT");
      auto f = Make(&root);
      BuildSample(*f, root);
      SaveOk(*f);
    }
    ASSERT_EQ(chmod(P("objs.bop").c_str(), c.mode), 0);
    std::filesystem::remove(P("copy.bop"));
    if (c.copy) {
      Spit(P("copy.bop"), "old copy");
      ASSERT_EQ(chmod(P("copy.bop").c_str(), c.copy), 0);
    }
    TObjeList back("ROOT");
    auto g = Reopen(&back);
    std::uint32_t err = 0;
    g->AddDop(P("copy.bop"), err);
    SaveOk(*g);
    EXPECT_EQ(g->DopError(), 0u);
    struct stat st {};
    ASSERT_EQ(stat(P("copy.bop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(Slurp(P("copy.bop")), Slurp(P("objs.bop")));
  }
  umask(mask);
}

// The save and its copies through symbolic links, under umask 022 with files
// closed to others.
TEST_F(PagedFile, ASaveThroughALinkReplacesItsTargetAndTheLinkStays) {
  TObjeList root("ROOT");
  auto f = Make(&root);
  SaveWithAnUnreadPage(*f, root);
  std::uint32_t err = 0;
  f->AddDop(P("copy.bop"), err);
  SaveOk(*f);
  ASSERT_EQ(chmod(P("copy.bop").c_str(), 0600), 0);  // the trial sees every file made beside it
  std::int32_t v = 5;
  TrySaveThroughLink(P("objs.bop"), [&] {
    f->SaveParam(&root, "V", fbtLint, &v);
    return f->Save(err) && f->DopError() == 0;
  });
  TrySaveThroughLink(P("copy.bop"), [&] {
    ++v;
    f->SaveParam(&root, "V", fbtLint, &v);
    return f->Save(err) && f->DopError() == 0;
  });
  TObjeList back("ROOT");
  auto g = Reopen(&back);
  g->LoadObj(&back);
  EXPECT_EQ(back.GetValueNN("V"), 6);
  EXPECT_EQ(Slurp(P("copy.bop")), Slurp(P("objs.bop")));
}

}  // namespace

namespace {

// A tree that counts the children added and keeps its protocol lines.
struct Watched : TObjeList {
  using TObjeList::TObjeList;
  std::vector<std::string> prot;
  int added = 0;
  void* SubAdded(TObjeList*) override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(++added)); }
  void OutProt(const std::string& text) override { prot.push_back(text); }
};

// Given to a tree, the file follows it: values that convert, parameters read
// but missing, added and renamed children reach the file without further
// calls, and another tree given the saved file loads each object on first use.
TEST_F(PagedFile, TreeGivenTheFileWritesThroughAndLoadsOnUse) {
  {
    Watched root("R");
    root.SetBul(Make(&root).release());
    TObjeList* a = root.GetObjek("a");
    a->SetValueNN("n", 5);
    a->SetValue("s", "text");
    a->SetValueA("addr", 0x1'0000'0007ull);
    EXPECT_EQ(root.GetValueRD("missing"), 0.0);
    root.GetObjek("b")->SetName("c");
    root.GetObjek("c")->GetObjek("deep")->SetValueL("on", true);
    EXPECT_EQ(root.added, 3);
    EXPECT_EQ(a->DRa(), reinterpret_cast<void*>(1));
    std::uint32_t err = 99;
    ASSERT_TRUE(root.SaveBufsFile(err));
    EXPECT_EQ(err, 0u);
    EXPECT_GT(root.SavedBufsCount(), 0);
  }
  Watched back("X");
  back.SetBul(Reopen(&back).release());
  EXPECT_FALSE(back.EsGibtObjek("b"));
  ASSERT_TRUE(back.EsGibtObjek("c"));
  TObjeList* a = back.GetObjek("a");
  EXPECT_EQ(a->GetValueNN("n"), 5);
  EXPECT_EQ(a->GetValue("s"), "text");
  EXPECT_EQ(a->GetValueA("addr"), 7u);  // the file keeps the low 32 bits
  EXPECT_TRUE(back.GetObjek("c")->GetObjek("deep")->GetValueL("on"));
  EXPECT_NE(back.OutS().find("MISSING:RD="), std::string::npos);
  EXPECT_EQ(back.added, 3);  // children loaded from the file count as added
  EXPECT_TRUE(back.prot.empty());
}

// An object the file does not hold cannot be loaded: the protocol names it by
// its path up to the root, and the exception reaches the caller.
TEST_F(PagedFile, LoadFailureIsReportedWithThePathAndPassesOn) {
  Watched root("R");
  TObjeList* stray = root.GetObjek("outer")->GetObjek("stray");
  auto file = Make(&root);
  root.SetBul(file.release());
  EXPECT_THROW(stray->GetValue("p"), EBufsOLi);
  ASSERT_EQ(root.prot.size(), 1u);
  EXPECT_EQ(root.prot[0], "ERROR * TObjeList.LoadObj. EXCEPTION при загрузке [STRAY.OUTER.R]"_w);
  root.ClearBul();  // the tree is plain again, the file gone
  EXPECT_EQ(root.Bul(), nullptr);
  EXPECT_EQ(stray->Bul(), nullptr);
  EXPECT_EQ(stray->GetValue("p"), "");
  std::uint32_t err = 99;
  EXPECT_TRUE(root.SaveBufsFile(err));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(root.SavedBufsCount(), 0);
}

// Objects that go are forgotten by the file: children cleared and made again
// are stored and loaded afresh.
TEST_F(PagedFile, ClearedChildrenAreForgottenByTheFile) {
  {
    TObjeList root("R");
    root.SetBul(Make(&root).release());
    for (int round = 0; round < 3; ++round) {
      TObjeList* box = root.GetObjek("box");
      for (int i = 0; i < 20; ++i) box->AddObj("item")->SetValueNN("i", i);
      box->Clear();
    }
    root.GetObjek("box")->AddObj("last")->SetValueNN("i", 42);
    std::uint32_t err = 0;
    ASSERT_TRUE(root.SaveBufsFile(err));
  }
  TObjeList back("R");
  back.SetBul(Reopen(&back).release());
  EXPECT_EQ(back.GetObjek("box")->GetObjek("last")->GetValueNN("i"), 42);
}

// What a reload gives is the tree that was saved: Clear and a text load empty
// the stored object too (loaded or not yet), and a value goes to the file as its
// line takes it, whatever tag the line had.
TEST_F(PagedFile, ReloadGivesTheTreeThatWasSaved) {
  TObjeList base("R");
  base.SetValue("p", "x");
  base.GetObjek("a")->SetValueNN("n", 1);
  base.GetObjek("a")->GetObjek("c")->SetValue("q", "y");
  const std::string baseText = base.OutS();
  struct Case {
    const char* what;
    std::function<void(TObjeList&)> change;
  } cases[] = {
      {"the root cleared before its first use", [](TObjeList& r) { r.Clear(); }},
      {"a child cleared", [](TObjeList& r) { r.GetObjek("a")->Clear(); }},
      {"a loaded child cleared and given more",
       [](TObjeList& r) {
         TObjeList* a = r.GetObjek("a");
         a->GetObjek("c")->GetValue("q");
         a->Clear();
         a->GetObjek("d")->SetValueNN("m", 2);
       }},
      {"a text loaded", [](TObjeList& r) { r.LoadFromStri("R.k=1\r\nR.{\r\nB.{\r\n}\r\n}"); }},
      {"a line of another tag kept, an untagged value taken by a typed line",
       [](TObjeList& r) { r.LoadFromStri("R.x=1\r\nR.x:NN=2\r\nR.y:NN=5\r\nR.y=7\r\nR.{\r\n}"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TObjeList root("R");
      root.SetBul(Make(&root).release());
      root.LoadFromStri(baseText);
      std::uint32_t err = 0;
      ASSERT_TRUE(root.SaveBufsFile(err));
    }
    TObjeList plain("R");
    plain.LoadFromStri(baseText);
    c.change(plain);
    {
      TObjeList root("R");
      root.SetBul(Reopen(&root).release());
      c.change(root);
      EXPECT_EQ(root.OutS(), plain.OutS());
      std::uint32_t err = 0;
      ASSERT_TRUE(root.SaveBufsFile(err));
    }
    TObjeList back("R");
    back.SetBul(Reopen(&back).release());
    EXPECT_EQ(back.OutS(), plain.OutS());
  }
}

// A line keeps a text its tag does not read; the file keeps what the line
// reads as, zero.
TEST_F(PagedFile, TextATagDoesNotReadIsStoredAsZero) {
  {
    TObjeList root("R");
    root.SetBul(Make(&root).release());
    root.SetValueNN("n", 5);
    root.Params().SetValueT("n", "NN", "abc");
    EXPECT_EQ(root.GetValueNN("n"), 0);
    std::uint32_t err = 0;
    ASSERT_TRUE(root.SaveBufsFile(err));
  }
  TObjeList back("R");
  back.SetBul(Reopen(&back).release());
  EXPECT_EQ(back.OutS(), "R.N:NN=0\r\nR.{\r\n}");
}

TEST(IdentityIndex, OrdersChildrenByAddress) {
  TObjeList owners[4] = {TObjeList("a"), TObjeList("b"), TObjeList("c"), TObjeList("d")};
  TOPLIndex idx;
  for (int i : {2, 0, 3, 1}) idx.AddItem(&owners[i], &owners[i]);
  std::vector<TObjeList*> seen;
  for (void* k = idx.First(); k; k = idx.Next()) seen.push_back(static_cast<OPLKEY*>(k)->child);
  EXPECT_EQ(seen, (std::vector<TObjeList*>{&owners[0], &owners[1], &owners[2], &owners[3]}));
}

}  // namespace
