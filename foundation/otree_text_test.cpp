#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/otree.h"
#include "foundation/shortstr.h"

namespace {

const std::string kDemo =
    "DEMO.{\r\nGENERAL.APLNAME=Demo\r\nGENERAL.{\r\n}\r\nSYS.LEVEL:NN=3\r\nSYS.{\r\n}\r\n}";

std::string Reloaded(const std::string& text, bool* result = nullptr) {
  TObjeList t("fresh");
  const bool ok = t.LoadFromStri(text);
  if (result) *result = ok;
  return t.OutS();
}

TEST(TextForm, DemoTreeWritesTheGoldenText) {
  TObjeList root("Demo");
  root.GetObjek("general")->SetValue("AplName", "Demo");
  root.GetObjek("sys")->SetValueNN("level", 3);
  EXPECT_EQ(root.OutS(), kDemo);
  EXPECT_EQ(Reloaded(kDemo), kDemo);
}

TEST(TextForm, EveryTagSurvivesARoundTrip) {
  TObjeList root("Root");
  TObjeList* a = root.GetObjek("a");
  a->SetValueNN("nn", -2147483647 - 1);
  a->Params().SetValueT("big", "I8", "-9223372036854775808");
  a->SetValueA("addr", 0xFFFFFFFFFFFFFFFFull);
  a->SetValueRD("rd", -1234.5678e-100);
  a->SetValuen("n", 255);
  a->SetValueL("l", true);
  BZDATIM m = 0;
  int err = 0;
  ASSERT_TRUE(StrToDaTi("29.02.2060 23:59:59", m, err));
  a->SetValueUM("um", m);
  a->SetValue("text", "Привет, мир: a.b = [c] (d.e) {f}"_w);
  a->GetObjek("b")->GetObjek("c")->SetValue("deep", "1");
  root.GetObjek("Пусто"_w);
  root.SetValue("rootpar", "r");

  const std::string text = root.OutS();
  EXPECT_EQ(Reloaded(text), text);
  TObjeList back("x");
  ASSERT_TRUE(back.LoadFromStri(text));
  EXPECT_EQ(back.GetObjek("a")->GetValueUM("um"), m);
  EXPECT_EQ(back.GetObjek("a")->GetValueA("addr"), 0xFFFFFFFFFFFFFFFFull);
}

TEST(TextForm, LoaderEdgeCases) {
  struct Row {
    const char* name;
    std::string in, out;
    bool ok = true;
  };
  const Row rows[] = {
      {"lower-case prefix joins the previous child", "R.{\r\nSYS.A=1\r\nsys.B=2\r\n}",
       "R.{\r\nSYS.A=1\r\nSYS.B=2\r\nSYS.{\r\n}\r\n}"},
      {"parameters before the first opener go to the root", "X.P=1\r\nY.Q=2\r\nR.{\r\n}",
       "R.P=1\r\nR.Q=2\r\nR.{\r\n}"},
      {"two runs make two children; an opener enters the first",
       "R.{\r\nX.A=1\r\nY.B=2\r\nX.C=3\r\nX.{\r\n}\r\n}",
       "R.{\r\nX.A=1\r\nX.{\r\n}\r\nY.B=2\r\nY.{\r\n}\r\nX.C=3\r\nX.{\r\n}\r\n}"},
      {"a second top-level block becomes a child of the root", "R.{\r\n}\r\nZ.Q=1\r\nZ.{\r\n}",
       "R.{\r\nZ.Q=1\r\nZ.{\r\n}\r\n}"},
      {"an extra closer ends the load", "R.{\r\nA.P=1\r\nA.{\r\n}\r\n}\r\n}\r\nB.Q=2\r\nR.S=3",
       "R.{\r\nA.P=1\r\nA.{\r\n}\r\n}", false},
      {"missing closers", "R.{\r\nA.P=1\r\nA.{", "R.{\r\nA.P=1\r\nA.{\r\n}\r\n}"},
      {"an opener with a trailing blank only makes the child", "R.{\r\nX.{ \r\n}", "R.{\r\nX.{\r\n}\r\n}"},
      {"values that do not convert are dropped", "R.M:UM=\r\nR.D:RD=abc\r\nR.E:RD=2\r\nR.{\r\n}",
       "R.E:RD= 2.00000000000000E+0000\r\nR.{\r\n}"},
      {"per-tag acceptance",
       "R.N:NN=abc\r\nR.B:n=\r\nR.C:n=300\r\nR.L:L=yes\r\nR.M:L=\r\nR.T:L=true\r\nR.A:A=$10\r\nR.Z:ZZ=1\r\nR.{\r\n}",
       "R.N:NN=abc\r\nR.B:n=0\r\nR.C:n=44\r\nR.M:L=FALSE\r\nR.T:L=TRUE\r\nR.A:A=16\r\nR.Z=1\r\nR.{\r\n}"},
      {"a CR inside a value cuts the line", "R.A=x\ry\r\nR.{\r\n}", "R.A=x\r\nR.{\r\n}"},
      {"LF alone ends a line as CR LF does", "R.A=1\nR.{\nX.B=2\nX.{\n}\n}",
       "R.A=1\r\nR.{\r\nX.B=2\r\nX.{\r\n}\r\n}"},
      {"CR LF, LF and CR each end one line", "R.A=\n1\n\r\nR.{\n\r}", "R.A=\r\nR.{\r\n}"},
      {"a text that starts with LF starts with an empty line", "\nR.A=1\nR.{\n}", "R.A=1\r\nR.{\r\n}"},
      {"lines of no form are ignored", "garbage\r\n\r\n.\r\n=\r\nR.{\r\n(a.b)\r\n[x].y\r\n}",
       "R.{\r\n[X].{\r\n}\r\n}"},
      {"a point inside brackets is passed over", "R.{\r\nK[a.b].P(x.y)=1\r\n}",
       "R.{\r\nK[A.B].P(X.Y)=1\r\nK[A.B].{\r\n}\r\n}"},
      {"a closing bracket first makes the line no line", "R.{\r\nK].P=1\r\n}", "R.{\r\n}"},
      {"a parameter loaded twice keeps one line", "R.A:NN=1\r\nR.A:NN=2\r\nR.a=3\r\nR.{\r\n}",
       "R.A:NN=3\r\nR.{\r\n}"},
      {"a moment in 2055 keeps its century", "R.M:UM=01.01.55 00:00:00\r\nR.{\r\n}",
       "R.M:UM=01.01.55 00:00:00\r\nR.{\r\n}"},
      {"a text without opener keeps the fresh name", "A=1", "FRESH.{\r\n}"},
  };
  for (const Row& r : rows) {
    bool ok = false;
    EXPECT_EQ(Reloaded(r.in, &ok), r.out) << r.name;
    EXPECT_EQ(ok, r.ok) << r.name;
  }
}

TEST(TextForm, EmptyTextClearsAndOversizedInputLoads) {
  TObjeList t("keep");
  t.GetObjek("child")->SetValue("p", "1");
  EXPECT_TRUE(t.LoadFromStri(""));
  EXPECT_EQ(t.OutS(), "KEEP.{\r\n}");

  // Long names and values have no limit; the index tells long names apart.
  const std::string name(300, 'Q'), value(100000, 'v');
  std::string text = "R.{\r\n" + name + "1.P=" + value + "\r\n" + name + "2.P=1\r\n}";
  EXPECT_EQ(Reloaded(text), "R.{\r\n" + name + "1.P=" + value + "\r\n" + name + "1.{\r\n}\r\n" + name +
                                "2.P=1\r\n" + name + "2.{\r\n}\r\n}");

  // Nesting deeper than the writer can follow ends the load.
  std::string deep;
  for (int i = 0; i < 1001; ++i) deep += "D.{\r\n";
  bool ok = true;
  Reloaded(deep, &ok);
  EXPECT_FALSE(ok);
  deep.erase(deep.size() - 5);
  Reloaded(deep, &ok);
  EXPECT_TRUE(ok);
}

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("otree_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "tree.ink").string();
  }
  void TearDown() override {
    SetFileFault(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string Read() {
    std::ifstream f(path_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::size_t Files() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(TextFile, SaveWritesExactBytesAndLoadReadsThemBack) {
  TObjeList root("Demo");
  root.GetObjek("general")->SetValue("AplName", "Demo");
  root.GetObjek("sys")->SetValueNN("level", 3);
  ASSERT_TRUE(root.SaveToFile(path_));
  EXPECT_EQ(Read(), kDemo);

  // A shorter tree replaces the whole file.
  TObjeList small("s");
  ASSERT_TRUE(small.SaveToFile(path_));
  EXPECT_EQ(Read(), "S.{\r\n}");
  ASSERT_TRUE(root.SaveToFile(path_));
  EXPECT_EQ(Files(), 1u);

  TObjeList back("x");
  back.SetValue("before", "1");
  ASSERT_TRUE(back.LoadFromFile(path_));
  EXPECT_EQ(back.OutS(), kDemo);
}

// The settings file holds the login, server and computer names: a new one is the
// user's alone, and saving never opens an existing one wider than it was.
TEST_F(TextFile, SaveKeepsTheFileClosedToOthers) {
  const mode_t mask = umask(022);
  TObjeList t("t");
  t.SetValue("login", "bob");
  ASSERT_TRUE(t.SaveToFile(path_));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  for (mode_t mode : {0600u, 0640u, 0604u}) {
    ASSERT_EQ(chmod(path_.c_str(), mode), 0);
    ASSERT_TRUE(t.SaveToFile(path_));
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  umask(mask);
  EXPECT_EQ(Files(), 1u);
}

// A value typed by a user goes into the file as one line whatever control
// characters it holds: a login "bob" CR "CONNECT.AUTOLOGIN:L=TRUE" must not
// turn on automatic sign-in when the file is loaded again.
TEST_F(TextFile, EveryControlCharacterStaysInsideItsValue) {
  std::vector<char> controls;
  for (int c = 0; c < 32; ++c) controls.push_back(static_cast<char>(c));
  controls.push_back('\x7F');
  for (char c : controls) {
    SCOPED_TRACE(static_cast<int>(c));
    const std::string typed = std::string("bob") + c + "CONNECT.AUTOLOGIN:L=TRUE" + c;
    const bool breaks = c == '\r' || c == '\n';
    const std::string kept = breaks ? "bobCONNECT.AUTOLOGIN:L=TRUE" : typed;
    TObjeList t("sets");
    TObjeList* connect = t.GetObjek("connect");
    connect->SetValue("login", typed);
    connect->Params().AddTyped("server", fbtLStr, &typed);
    const ShortStr shortTyped(typed);
    connect->Params().AddTyped("computer", fbtStrn, &shortTyped);
    ASSERT_TRUE(t.SaveToFile(path_));
    TObjeList back("x");
    ASSERT_TRUE(back.LoadFromFile(path_));
    EXPECT_EQ(back.OutS(), t.OutS());
    TObjeList* got = back.GetObjek("connect");
    EXPECT_EQ(got->GetValue("login"), kept);
    EXPECT_EQ(got->GetValue("server"), kept);
    EXPECT_EQ(got->GetValue("computer"), kept);
    EXPECT_FALSE(got->GetValueL("autologin"));
  }
}

// Names come from code, not from typing; a name with a line break is refused
// as a whole and the file stays as it was.
TEST_F(TextFile, NameWithALineBreakIsNotSaved) {
  TObjeList t("t");
  ASSERT_TRUE(t.SaveToFile(path_));
  const std::string old = Read();
  for (const char* name : {"a\rb", "a\nb"}) {
    TObjeList bad("t");
    bad.GetObjek("ok")->SetValue(name, "1");
    EXPECT_FALSE(bad.SaveToFile(path_)) << name;
    TObjeList child("t");
    child.GetObjek(name);
    EXPECT_FALSE(child.SaveToFile(path_)) << name;
  }
  EXPECT_EQ(Read(), old);
  EXPECT_EQ(Files(), 1u);
}

TEST_F(TextFile, MissingOrEmptyFileLeavesTheTree) {
  TObjeList t("t");
  t.SetValue("p", "1");
  const std::string before = t.OutS();
  EXPECT_FALSE(t.LoadFromFile((dir_ / "none.ink").string()));
  std::ofstream(path_, std::ios::binary).flush();
  EXPECT_FALSE(t.LoadFromFile(path_));
  EXPECT_EQ(t.OutS(), before);
}

// The largest text a tree loads is kTreeTextMax bytes; one more is not read at
// all (kTreeTextTooBig), and the tree stays as it was.
TEST_F(TextFile, ATextUpToTheLimitLoadsAndOneByteMoreIsNotRead) {
  for (const std::int64_t size : {kTreeTextMax, kTreeTextMax + 1}) {
    SCOPED_TRACE(size);
    std::ofstream(path_, std::ios::binary) << "R.A=1\r\nR.{\r\n}\r\n";
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(size));  // a line of zero bytes, ignored
    TObjeList t("t");
    std::uint32_t err = 0;
    const bool fits = size <= kTreeTextMax;
    EXPECT_EQ(t.LoadFromFile(path_, err), fits);
    EXPECT_EQ(err, fits ? 0u : kTreeTextTooBig);
    EXPECT_EQ(t.OutS(), fits ? "R.A=1\r\nR.{\r\n}" : "T.{\r\n}");
  }
}

// A tree whose text the next load would refuse is not saved: the save says so
// (kTreeTextTooBig) and the file keeps the settings it held.
TEST_F(TextFile, ATextUpToTheLimitIsSavedAndOneByteMoreIsRefused) {
  for (const std::int64_t size : {kTreeTextMax, kTreeTextMax + 1}) {
    SCOPED_TRACE(size);
    std::ofstream(path_, std::ios::binary) << "old";
    // "T.V=" value CR LF, then "T.{" CR LF "}": the value makes up the rest.
    const std::size_t fixed = std::string("T.V=\r\nT.{\r\n}").size();
    TObjeList big("t");
    big.SetValue("v", std::string(static_cast<std::size_t>(size) - fixed, 'x'));
    ASSERT_EQ(static_cast<std::int64_t>(big.OutS().size()), size);
    std::uint32_t err = 0;
    const bool fits = size <= kTreeTextMax;
    EXPECT_EQ(big.SaveToFile(path_, err), fits);
    EXPECT_EQ(err, fits ? 0u : kTreeTextTooBig);
    EXPECT_EQ(std::filesystem::file_size(path_), fits ? static_cast<std::uintmax_t>(size) : 3u);
    if (fits) {
      TObjeList back("b");
      EXPECT_TRUE(back.LoadFromFile(path_, err)) << err;
    }
  }
}

// A file that begins with the UTF-8 byte-order mark is not in the form (its
// text is not single-byte): it is refused (kTreeTextUtf8) and the tree stays
// as it was, so nothing of it is folded and written back changed.
TEST_F(TextFile, AUtf8ByteOrderMarkIsRefusedNotFoldedIntoTheRootsName) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t err;
  };
  const Case cases[] = {{"mark", "\xEF\xBB\xBF" "DEMO.{\r\nSYS.{\r\n}\r\n}", kTreeTextUtf8},
                        {"mark alone", "\xEF\xBB\xBF", kTreeTextUtf8},
                        {"two bytes of it", "\xEF\xBB" "DEMO.{\r\n}", 0},
                        {"none", "DEMO.{\r\nSYS.{\r\n}\r\n}", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path_, std::ios::binary) << c.text;
    TObjeList t("t");
    std::uint32_t err = 99;
    EXPECT_EQ(t.LoadFromFile(path_, err), c.err == 0);
    EXPECT_EQ(err, c.err);
    if (c.err) { EXPECT_EQ(t.OutS(), "T.{\r\n}"); }
  }
}

TEST_F(TextFile, FailedSaveKeepsTheOldFile) {
  TObjeList t("t");
  ASSERT_TRUE(t.SaveToFile(path_));
  const std::string old = Read();
  t.SetValue("p", "new");

  SetFileFault([](FileOp op) { return op == FileOp::Write ? 112u : 0u; });  // disk full
  EXPECT_FALSE(t.SaveToFile(path_));
  SetFileFault([](FileOp op) { return op == FileOp::Open ? 5u : 0u; });
  EXPECT_FALSE(t.SaveToFile(path_));
  SetFileFault(nullptr);
  EXPECT_EQ(Read(), old);
  EXPECT_EQ(Files(), 1u);  // no temporary file left behind

  EXPECT_FALSE(t.SaveToFile((dir_ / "no" / "such.ink").string()));
}

}  // namespace
