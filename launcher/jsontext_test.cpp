// The JSON writer: exact texts, the value forms, the encodings, and valid JSON
// for hostile strings as Python's json and cp1251 codec read it.
#include "launcher/jsontext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "foundation/cp1251.h"
#include "foundation/dates.h"

namespace {

using Value = decltype(HPJOU::buf);

// A parameter of any type, appended in chain order.
HPJOU* Param(TJObjeList& o, const std::string& name, FINBAT t, Value v, std::uint8_t pre = 0) {
  // SValue puts a parameter of this name into the chain first, because the walk below stops only
  // at a matching name.
  o.SValue(name, "");
  HPJOU* p = o.FirstProp();
  while (p->name != name) p = p->nxt;
  p->fbt = t;
  p->buf = std::move(v);
  p->pre = pre;
  return p;
}

std::int32_t Date(std::uint8_t d, std::uint8_t m, std::uint16_t y) {
  BZDATEL date{d, m, y};
  return static_cast<std::int32_t>(date.dates());
}

TEST(JsonText, ShapesAndOrder) {
  TJsonObjeList empty("");
  EXPECT_EQ(empty.AsJSON(), "{}");
  empty.SetAsArray(true);
  EXPECT_EQ(empty.AsJSON(), "[]");

  TJsonObjeList req("");
  req.FEncode = jsoncoUTF;
  TJObjeList* params = req.GObjek("params");  // made before the parameter: still written after it
  req.SValue("func", "NewExeVersion");
  params->SValue("application", "Brenmoor.exe");
  params->SValue("version", "002");
  params->SValue("MAC", "AA-BB-CC-DD-EE-FF");
  const std::string want =
      R"({"func":"NewExeVersion","params":{"application":"Brenmoor.exe","version":"002","MAC":"AA-BB-CC-DD-EE-FF"}})";
  EXPECT_EQ(req.AsJSON(), want);
  EXPECT_EQ(req.AsJSON(), want);  // the same text again

  TJsonObjeList tree("root");
  // With fbtNone the parameter is an array: its elements hang on their own chain from fdm, ldm
  // marks the last, and their names e1 and e2 stay out of the text.
  HPJOU* arr = Param(tree, "list", fbtNone, std::monostate{});
  arr->fdm = new HPJOU{.name = "e1", .fbt = fbtLint, .buf = std::int32_t{-5}};
  arr->fdm->nxt = new HPJOU{.name = "e2", .fbt = fbtLStr, .buf = std::string("x")};
  arr->ldm = arr->fdm->nxt;
  Param(tree, "empty", fbtNone, std::monostate{});
  TJObjeList* rows = tree.GObjek("rows");
  rows->SetAsArray(true);
  rows->SValueL("flag", true);
  rows->GObjek("a")->SValue("k", "v");
  rows->GObjek("b");
  EXPECT_EQ(tree.AsJSON(), R"({"list": [-5,"x"],"empty": [],"rows":["flag":true,{"k":"v"},{}]})");
}

// An inner object writes through the sinks of its tree's root.
TEST(JsonText, InnerObjectUsesRootSinks) {
  struct Capture : TJsonObjeList {
    Capture() : TJsonObjeList("") {}
    void AsJSONout(std::string_view s) override { seen += s; }
    std::string CodeJSON(std::string_view s) override { return "<" + std::string(s) + ">"; }
    std::string seen;
  } root;
  root.SValue("top", "t");
  root.GObjek("a")->GObjek("b")->SValue("k", "v");
  // GObjek finds the object made above instead of adding a second one. The walk starts inside it,
  // so neither its own name nor the root's "top" may turn up in seen.
  AsJSONstream(*root.GObjek("a"));
  EXPECT_EQ(root.seen, R"({"<b>":{"<k>":"<v>"}})");
}

TEST(JsonText, ValueForms) {
  // For doubles pre is the number of decimals: -1.5 with 3 gives -1.500, and 2.0 with 0 gives 2.
  // For dates 4 gives a four-digit year and 0 a two-digit one, while a date of 0 becomes an empty
  // string.
  const struct { FINBAT t; Value v; std::uint8_t pre; const char* want; } cases[] = {
      {fbtByte, std::uint8_t{255}, 0, "255"},
      {fbtLint, std::int32_t{-2147483647 - 1}, 0, "-2147483648"},
      {fbtBool, false, 0, "false"},
      {fbtDoub, -1.5, 3, "-1.500"},
      {fbtDoub, 2.0, 0, "2"},
      {fbtInt8, std::int64_t{9876543210123}, 0, "9876543210123"},
      {fbtDate, Date(5, 7, 2021), 4, "\"05.07.2021\""},
      {fbtDate, Date(5, 7, 2021), 0, "\"05.07.21\""},
      {fbtDate, std::int32_t{0}, 4, "\"\""},
      {fbtDaTi, std::int32_t{0}, 0, "\"\""},
      {fbtAddr, std::uint64_t{0}, 0, "{}"},
      {fbtWord, std::monostate{}, 0, "\"\""},
  };
  for (const auto& c : cases) {
    TJsonObjeList o("");
    Param(o, "v", c.t, c.v, c.pre);
    EXPECT_EQ(o.AsJSON(), std::string("{\"v\":") + c.want + "}") << c.t;
  }
  TJsonObjeList o("");
  BZDATIM moment = 0;
  std::uint8_t h = 17, m = 37, s = 5;
  std::uint16_t y = 2026;
  std::uint8_t mo = 12, d = 13;
  // Packs 17:37:05 on 13.12.2026 into one number, which the parameter holds as std::int32_t; with
  // pre left at 0 the year comes out as 26.
  CodeDaTi(moment, h, m, 1, y, mo, d, s);
  Param(o, "v", fbtDaTi, static_cast<std::int32_t>(moment));
  EXPECT_EQ(o.AsJSON(), R"({"v":"13.12.26 17:37:05"})");
}

TEST(JsonText, Encodings) {
  const std::string zhe = "Ж"_w;  // 0xC6
  const struct { TEncodeJsonTbl enc; std::string name, want; } cases[] = {
      {jsoncoUTF, "\xD0\x96", "\"\xD0\x96 \\\"\\\\\\u000A\""},
      {jsoncoUNI, "\\u0416", "\"\\u0416\\u0009\\\"\\\\\\u000A\""},
      {jsoncoANS, "\xC6", "\"\xC6 \\\"\\\\\\u000A\""},
      {jsoncoACI, "\xC6", "\"\xC6\t\"\\\n\""},
  };
  for (const auto& c : cases) {
    TJsonObjeList o("");
    o.FEncode = c.enc;
    o.SValue(zhe, zhe + "\t\"\\\n");
    EXPECT_EQ(o.AsJSON(), "{\"" + c.name + "\":" + c.want + "}") << int(c.enc);
  }
}

// Every byte that code page 1251 defines, as a name and as a value, read back
// by Python's json in each encoding that promises valid JSON.
TEST(JsonText, HostileValuesGiveValidJson) {
  std::string all;
  // The counter is an int because a byte could never reach 256. 0x98 is skipped since Python's
  // cp1251 codec refuses to decode it.
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);
  const std::string path = ::testing::TempDir() + "jsontext_hostile" + std::to_string(getpid()) + ".json";
  const struct { TEncodeJsonTbl enc; const char* codec; } cases[] = {
      {jsoncoUNI, "ascii"}, {jsoncoANS, "cp1251"}, {jsoncoUTF, "utf-8"}};
  for (const auto& c : cases) {
    TJsonObjeList o("");
    o.FEncode = c.enc;
    o.SValue(all, all);
    // The explicit length keeps the NUL, where a plain literal would end at it.
    o.GObjek("child")->SValue("k", std::string("\0\x1F", 2));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(path, std::ios::binary) << o.AsJSON();
    const std::string tab = c.enc == jsoncoUNI ? "\\t" : " ";
    const std::string script =
        "import json,sys\n"
        "raw=bytes(b for b in range(1,256) if b!=0x98).decode('cp1251').replace('\\t','" + tab + "')\n"
        "d=json.loads(open(sys.argv[1],'rb').read().decode('" + c.codec + "'))\n"
        "assert list(d)==[raw,'child'], list(d)\n"
        "assert d[raw]==raw and d['child']=={'k':'\\x00\\x1f'}\n";
    // The quoted PY delimiter stops the shell from expanding anything in the script, and path
    // arrives as sys.argv[1]. A failed assert makes the exit status nonzero.
    const std::string cmd = "/usr/bin/python3 -c \"$(cat <<'PY'\n" + script + "PY\n)\" " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << int(c.enc);
  }
  std::remove(path.c_str());
}

}  // namespace
