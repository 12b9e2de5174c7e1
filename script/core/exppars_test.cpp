// The export-parser generator: a golden export parser from the default
// template (which is written to the current folder when missing), the
// conditions under which nothing is written, the template's tags and failures,
// and the buffered writer at its 4096-byte boundary. What it writes scans back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "testing/foundation/testdir.h"
#include "script/core/exppars.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"

namespace {

struct Export : ScratchTest {
  QYPRG* p = nullptr;
  QYFRE* m = nullptr;
  std::string cwd;

  void SetUp() override {
    ScratchTest::SetUp();
    cwd = GetCurDir();
    ASSERT_TRUE(SetCurDir(dir_.string()));
    std::filesystem::create_directories(dir_ / "proj" / "Wyx");
    p = NewProgram("P", {(dir_ / "proj").string() + "/"}, 1u << fprExPali);
    AddWapPRG(p, (dir_ / "proj").string());
    QYUSM* entry;
    m = NewPrgQYFRE(p, "Shop", entry);
    m->srw = BslStr(m, (dir_ / "proj" / "Wyx" / "Shop.wyx").string());
  }
  void TearDown() override {
    DoneProgram(p);
    SetCurDir(cwd);
    ScratchTest::TearDown();
  }

  QYOPR* Type(std::string_view name, bool pub, std::initializer_list<std::pair<std::string_view, std::uint32_t>> aliases,
              QYTYC flag = typDEF) {
    QYOPR* t = AddOPR(m, oprTYP, &m->fir, false, &m->lst);
    As<QYTYP>(t)->nam = BslStr(m, name);
    if (pub) Incl(t->ste, oprPBL);
    if (flag != typDEF) Incl(As<QYTYP>(t)->kste, flag);
    for (const auto& [alias, flags] : aliases) {
      QYDDA* a = AddQYDDA(t);
      a->nam = BslStr(m, alias);
      a->flg = flags;
    }
    return t;
  }
  std::string OutPath() const { return P("proj/PARSER/parser.alias.proj.Shop.wyx"); }
};

constexpr std::uint32_t kSql = 1u << dcaSQL;

TEST_F(Export, DefaultTemplateGolden) {
  TWyxDiag diag;
  // Aliases are visited from the head of the list, the newest first.
  Type("Orders", true, {{"OrdA", kSql}, {"OrdB", kSql | (1u << dcaCUR)}});
  Type("Plain", true, {{"Px", 1u << dcaTBL}});
  Type("Hidden", false, {{"Hx", kSql}});
  Type("Cls", true, {{"Cx", kSql}}, typCLS);
  Type("Goods", true, {{"GdA", kSql}});
  p->ExportDirCopyResult = PrgText(p, P("copy/").data(), static_cast<std::int32_t>(P("copy/").size()));
  std::filesystem::create_directories(dir_ / "copy");
  ExportPars(m);

  EXPECT_EQ(Slurp(P(std::string(kTemplateName))), DefaultExportTemplate());
  const std::string sep(80, '\x90');
  const std::string expected =
      " Overlay parser.alias.proj.Shop    \"Parser. Публикация структур для WEB-экспорта\";\r\n"_w + sep + "\r\n" +
      "-use  kwin,nyrbas;\r\n-use  Shop;\r\n\r\n" +
      "-THndBsd hdb’BadHndBsd;- рукоятка предназначена только для компиляции, но не для работы.\r\n"_w +
      "\r\n:cluster labs=VOZLabChanTag,conn=hdb;\r\n\r\n" +
      "   Структура Orders.\r\n"_w +
      " ExpOrdB @;  -OrdB:V(M) src\\;\r\n ExpOrdA @;  -OrdA:L(M) src\\;\r\n" +
      "   Структура Plain.\r\n"_w + "   Структура Goods.\r\n"_w + " ExpGdA @;  -GdA:L(M) src\\;\r\n" +
      "\r\n#ToExport @;- функция просто открывает представления, чтобы комилятор увидел их.\r\n"_w +
      "  Структура Orders.\r\n    ExpOrdB;\r\n    ExpOrdA;\r\n"_w + "  Структура Plain.\r\n"_w +
      "  Структура Goods.\r\n    ExpGdA;\r\n"_w + "    \\;\r\n\r\n" + sep + "\r\n";
  EXPECT_EQ(Slurp(OutPath()), expected);
  EXPECT_EQ(Slurp(P("copy/parser.alias.proj.Shop.wyx")), expected);
  EXPECT_EQ(diag.lines, std::vector<std::string>{"      1.  .. ExportPars " + OutPath()});

  // The generated module scans as a module of its own name, without a word.
  diag.Clear();
  QYFRE* back = NewQYFRE("parser.alias.proj.Shop", "");
  int err;
  ASSERT_TRUE(SetTextFRE(back, expected, err));
  EXPECT_TRUE(ScanWyx(back));
  EXPECT_TRUE(diag.lines.empty());
  EXPECT_TRUE(diag.Boxes().empty());
  DoneQYFRE(back);
}

TEST_F(Export, NothingWrittenUnlessAllConditionsHold) {
  TWyxDiag diag;
  Type("Cls", true, {{"Cx", kSql}}, typCLS);
  Type("NoAlias", true, {});
  ExportPars(m);  // no exportable type
  EXPECT_FALSE(FileExist(OutPath()));
  EXPECT_FALSE(FileExist(P(std::string(kTemplateName))));
  Type("Orders", true, {{"OrdA", kSql}});
  m->srw = BslStr(m, P("other/Wyx/Shop.wyx"));  // outside every listed prefix
  ExportPars(m);
  m->srw = BslStr(m, P("proj/Wyx/Shop.wyx"));
  Incl(m->frc, frcFOSU);
  ExportPars(m);
  Excl(m->frc, frcFOSU);
  Excl(p->fpr, fprExPali);
  ExportPars(m);
  EXPECT_FALSE(FileExist(OutPath()));
  EXPECT_TRUE(diag.lines.empty());
  Incl(p->fpr, fprExPali);
  // A broken template file in the current folder: no template, no output.
  Spit(P(std::string(kTemplateName)), "<@record open>");
  ExportPars(m);
  EXPECT_EQ(p->hePars, nullptr);
  EXPECT_FALSE(FileExist(OutPath()));
  std::filesystem::remove(P(std::string(kTemplateName)));
  ExportPars(m);  // a written default, and the output
  EXPECT_TRUE(FileExist(OutPath()));
}

// Runs a template through GenFromTemplate with a source of fixed answers:
// records repeat twice, conditions are true when named "YES", fields give <name>.
struct Generated {
  bool ok;
  std::string out;
};

TEST_F(Export, TemplateTags) {
  auto gen = [&](const std::string& text) {
    QYXTM t;
    if (!ParseExportText(t, text)) return Generated{false, {}};
    std::map<std::string, int> left;
    const ExportSource source = [&](std::int32_t request, std::string_view name, std::string& answer) {
      answer.clear();
      const std::string key(name);
      if (request == 0) left[key] = 2;
      if ((request == 0 || request == 1) && left[key]-- > 0) answer = "+";
      if (request == 2 && name == "YES") answer = "+";
      if (request == 3) answer = "<" + key + ">";
    };
    EXPECT_TRUE(GenFromTemplate(t, P("gen.txt"), source));
    return Generated{true, Slurp(P("gen.txt"))};
  };
  struct Row {
    std::string text;
    bool ok;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"a<@FiElD  Name  >b", true, "a<NAME>b"},
      {"a<@COMMENT <@field x> </@COMMENT>\r\nb", true, "ab"},
      {"<@comment <@comment x </@comment> y </@comment>z", true, "z"},
      {"<@record r>\r\n[<@field f>]\r\n</@record>\r\nend", true, "[<F>]\r\n[<F>]\r\nend"},
      {"<@record r>(<@record s><@field f></@record>)</@record>", true, "(<F><F>)(<F><F>)"},
      {"<@if yes>\r\nY</@if>\r\n<@if no>N</@if>.", true, "Y."},
      {"<@record r><@if yes>y</@if><@if no>n</@if></@record>", true, "yy"},
      {"<@record r></@record>x</@record>y", true, "xy"},  // a stray closing starts a plain block
      {"<@other> <@recordx>", true, "<@other> <@recordx>"},
      {"<@record r>x", false, {}},
      {"<@record r><@if c>x</@record>", false, {}},
      {"<@field x", false, {}},
      {"<@record r", false, {}},
      {"x</@comment>", false, {}},
      {"<@comment x", false, {}},
      {"<@comment x </@comment", false, {}},
  };
  for (const Row& r : rows) {
    const Generated got = gen(r.text);
    EXPECT_EQ(got.ok, r.ok) << r.text;
    EXPECT_EQ(got.out, r.out) << r.text;
  }
  // Tags nest as deep as the limit, not one deeper.
  for (const std::size_t depth : {kMaxTemplateNest, kMaxTemplateNest + 1}) {
    std::string deep;
    for (std::size_t i = 0; i < depth; ++i) deep += "<@if yes>x";
    for (std::size_t i = 0; i < depth; ++i) deep += "</@if>";
    const Generated got = gen(deep);
    EXPECT_EQ(got.ok, depth <= kMaxTemplateNest) << depth;
    EXPECT_EQ(got.out, got.ok ? std::string(depth, 'x') : "") << depth;
  }
}

// A template file of the largest size is read and parsed; one byte more is
// refused before it is read. The files are sparse: only their length is written.
TEST_F(Export, TemplateFileUpToItsLimitIsRead) {
  for (const std::int64_t size : {kTemplateMax, kTemplateMax + 1}) {
    Spit(P("big.wyx"), "<@field f>");
    std::filesystem::resize_file(P("big.wyx"), static_cast<std::uintmax_t>(size));
    QYXTM t;
    EXPECT_EQ(ParseExportTemplate(t, P("big.wyx")), size <= kTemplateMax) << size;
    EXPECT_EQ(t.text.size(), size <= kTemplateMax ? static_cast<std::size_t>(size) : 0u) << size;
  }
}

TEST_F(Export, BufferedWriterAcrossTheBoundary) {
  for (std::size_t len : {0u, 1u, 4094u, 4095u, 4096u, 4097u, 9000u}) {
    FHANDLE h;
    std::uint32_t err;
    ASSERT_TRUE(FCreate(h, P("buf.txt"), err));
    m->fhe = h;
    BufReset(m);
    const std::string line(len, 'x');
    EXPECT_TRUE(BufLine(m, line));
    EXPECT_TRUE(BufLine(m, "end"));
    EXPECT_TRUE(BufFlush(m));
    FClose(h);
    EXPECT_EQ(Slurp(P("buf.txt")), line + "\r\nend\r\n") << len;
  }
}

TEST(ExportTemplate, DefaultLines) {
  const std::string t = DefaultExportTemplate();
  std::vector<std::string> lines;
  for (std::size_t at = 0, n; (n = t.find("\r\n", at)) != std::string::npos; at = n + 2) lines.push_back(t.substr(at, n - at));
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[1], std::string(80, '\x90'));
  EXPECT_EQ(lines[25], lines[1]);
  EXPECT_EQ(lines[5].substr(0, 23), "-THndBsd hdb\x92" "BadHndBsd;");
  EXPECT_NE(lines[16].find("комилятор"_w), std::string::npos);
  EXPECT_EQ(lines[12], " Exp<@field alias> @;  -<@field alias>:<@field L>(M) src\\;");
}

}  // namespace
