// The use-module loader: recursion along the chain of uses, one load per module,
// a missing source, the toolkit module, and SYSTEM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/cp1251.h"
#include "script/core/testkit/diag.h"
#include "script/core/useload.h"

namespace {

namespace fs = std::filesystem;

// Runs the loader on real source files in a temporary folder, with a tiny parser in place of the
// real one. Load starts a chain with one module; UsesParser then calls Luse for each "use"
// statement, which loads the next module and comes back into UsesParser. The counter gParses shows
// how many modules were parsed and is reset before each test.
int gParses = 0;

// A stand-in parser: every statement "use X" uses module X.
bool UsesParser(QYFRE* m, QYUSM* ctx) {
  ++gParses;
  bool ok = true;
  for (QYOPR* n = m->fir; n; n = n->nxtO) {
    const std::string_view body(n->bod, static_cast<std::size_t>(n->szo));
    if (!body.starts_with("use ")) continue;
    QYUSM* u = AddUsm(m, m->ulp, ctx);
    // The name starts after the four characters of "use "; namO holds it in upper case, the form
    // in which Luse compares modules, so "use zeza" finds ZEZA.
    u->nam = BslStr(m, body.substr(4));
    u->namO = BslStr(m, UpStr(body.substr(4)));
    // Luse stands before ok, so later uses are still loaded after one has failed.
    ok = Luse(m, u, nullptr, 0) && ok;
  }
  return ok;
}

class WyxLuse : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("wyxuse-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Wyx");
    prg_ = NewProgram("P", {root_.string() + "/"}, 0);
    old_ = SetWyxParser(UsesParser);
    gParses = 0;
  }
  void TearDown() override {
    SetWyxParser(old_);
    DoneProgram(prg_);
    fs::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "Wyx" / (name + ".wyx"), std::ios::binary) << text;
  }
  // Loads the named module as the first of a chain.
  bool Load(const std::string& name, QYFRE*& m) {
    QYUSM* e;
    m = NewPrgQYFRE(prg_, name, e);
    // No Luse call leads to the first module, so its source path is set here.
    m->srw = BslStr(m, FindSrcMod(m, m->nam));
    return LoadScanPars(m, e);
  }
  fs::path root_;
  QYPRG* prg_;
  WyxParseFn old_;
};

TEST_F(WyxLuse, RecursionIsRefusedWithItsChain) {
  Write("A", "use B;");
  Write("B", "use A;");
  TWyxDiag diag;
  QYFRE* a;
  EXPECT_FALSE(Load("A", a));
  std::vector<std::string> lines;
  for (const std::string& l : diag.lines)
    if (l.find("       [") != std::string::npos) lines.push_back(l.substr(10));
  // The module that is refused the use is B, and the chain runs from it outward to A.
  EXPECT_EQ(lines, (std::vector<std::string>{std::string("       [B] рекурсия !!!"_w), "       [B] : [B] [A]"}));
}

TEST_F(WyxLuse, EachModuleIsLoadedOnce) {
  Write("A", "use C;\r\nuse B;");
  Write("B", "use C;");
  Write("C", "x;");
  TWyxDiag diag;
  QYFRE* a;
  EXPECT_TRUE(Load("A", a));
  // A, C and B are parsed once each; B's use of C finds the module that A loaded.
  EXPECT_EQ(gParses, 3);
  QYFRE* c = a->ulp.fir->sre;
  EXPECT_EQ(PView(c->nam), "C");
  EXPECT_EQ(c->pse, a);
  EXPECT_EQ(a->ulp.lst->sre->ulp.fir->sre, c);
}

TEST_F(WyxLuse, MissingSourceAndToolkitModule) {
  Write("A", "use Gone;\r\nuse zeza;");
  Write("ZEZA", "x;");
  TWyxDiag diag;
  QYFRE* a;
  EXPECT_FALSE(Load("A", a));
  QYUSM* gone = a->ulp.fir;
  ASSERT_NE(gone->sre, nullptr);  // the entry keeps the created module
  EXPECT_TRUE(InSet(gone->sre->frc, frcBTXT));
  const std::string warning = "Warning * Luse. [A] Не найден исходник модуля [Gone]"_w;
  EXPECT_TRUE(std::any_of(diag.lines.begin(), diag.lines.end(),
                          [&](const std::string& l) { return l.substr(10) == warning; }));
  // The failed use of Gone did not stop the second one.
  EXPECT_EQ(a->vcm, a->ulp.lst);
  EXPECT_EQ(prg_->mxv, a->vcm->sre);
}

TEST_F(WyxLuse, SystemModule) {
  QYFRE* alone = NewQYFRE("S", "");
  EXPECT_TRUE(ConnSystem(alone));  // stand-alone: nothing to connect
  EXPECT_EQ(alone->sym, nullptr);
  DoneQYFRE(alone);
  Write("SYSTEM", "x;");
  QYUSM* e;
  QYFRE* m = NewPrgQYFRE(prg_, "M", e);
  EXPECT_TRUE(ConnSystem(m));
  ASSERT_NE(m->sym, nullptr);
  EXPECT_EQ(PView(m->sym->sre->namO), "SYSTEM");
  EXPECT_EQ(m->nmp->GetName("SYSTEM")->adx, m->sym);
  EXPECT_FALSE(ConnSystem(m));
}

}  // namespace
