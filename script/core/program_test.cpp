// Program record: module creation and shared names, source paths, loading with a
// parser seam, the reset of a module, links removed with their calling module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/links.h"
#include "script/core/module.h"
#include "script/core/program.h"
#include "script/core/testkit/diag.h"

namespace {

namespace fs = std::filesystem;

// Checks the program record and its modules against source files on disk. Each test gets a
// temporary folder with two source roots, a and b, builds its program through Prog, adds modules
// with NewPrgQYFRE, then drives path search, loading, reset or links and compares fields, error
// text and log lines. The parser hook is shared state: it is emptied when the fixture object is
// built and put back in TearDown, so a test whose load is to succeed installs a parser of its own.
class WyxProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("wyxprg-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An interrupted run may have left a folder of this name, as process ids come round again; its
    // files would be found by the path search.
    fs::remove_all(root_);
    for (const char* d : {"a/Wyx", "b/Wyx"}) fs::create_directories(root_ / d);
  }
  void TearDown() override {
    if (prg_) DoneProgram(prg_);
    SetWyxParser(oldParser_);
    fs::remove_all(root_);
  }
  std::string Dir(const char* d) const { return (root_ / d).string() + "/"; }
  void Write(const char* dir, const std::string& name, const std::string& text) {
    std::ofstream(root_ / dir / "Wyx" / (name + ".wyx"), std::ios::binary) << text;
  }
  // Call it once per test: TearDown releases only the last program stored here, so a second
  // program needs its own DoneProgram.
  QYPRG* Prog(std::uint32_t flags = 0) { return prg_ = NewProgram("P", {Dir("a"), Dir("b")}, flags); }

  fs::path root_;
  QYPRG* prg_ = nullptr;
  WyxParseFn oldParser_ = SetWyxParser(nullptr);
};

TEST_F(WyxProgram, ModulesShareNamesAndTakeProgramSettings) {
  QYPRG* p = Prog(1u << fprWEB);
  AddPldPRG(p, "debug");
  QYUSM *e1, *e2, *ez;
  QYFRE* a = NewPrgQYFRE(p, "Main", e1);
  QYFRE* b = NewPrgQYFRE(p, "Main", e2);
  QYFRE* z = NewPrgQYFRE(p, "zeza", ez);
  EXPECT_EQ(e1->nam, e2->nam);  // one pooled string of the program
  EXPECT_EQ(PView(e1->namO), "MAIN");
  EXPECT_EQ(a->nam, e1->nam);
  EXPECT_EQ(e1->sre, a);
  EXPECT_EQ(e2->sre, b);
  EXPECT_EQ(p->mxv, z);
  EXPECT_EQ(a->zbo, -1);
  EXPECT_TRUE(InSet(a->frc, frcARPI) && InSet(a->frc, frcPMOV));
  EXPECT_NE(a->dfc->GetName("DEBUG"), nullptr);
  EXPECT_EQ(p->uni.fir, e1);
  EXPECT_EQ(p->uni.lst, ez);
  DoneQYFRE(b);  // its entry leaves the program's list
  EXPECT_EQ(e1->nxt, ez);
}

TEST_F(WyxProgram, SourcePaths) {
  QYPRG* p = Prog();
  Write("a", "M_X", "x");
  Write("b", "M_X", "y");
  Write("b", "Only", "z");
  QYUSM* e;
  QYFRE* m = NewPrgQYFRE(p, "Main", e);
  // The escape ends before X, which is no hex digit, so the name has three bytes: M, \x96, X. The
  // file search turns the middle one into an underscore.
  const std::string name = "M\x96X";
  EXPECT_EQ(FindSrcMod(m, PrgText(p, name.data(), 3)), Dir("a") + "Wyx\\M_X.wyx");  // first folder wins
  EXPECT_EQ(PView(m->wmd), Dir("a"));
  EXPECT_EQ(p->nmc, nullptr);  // restored
  EXPECT_EQ(FindSrcMod(m, PrgText(p, "Only", 4)), Dir("b") + "Wyx\\Only.wyx");
  EXPECT_EQ(FindSrcMod(m, PrgText(p, "None", 4)), "");
  EXPECT_EQ(m->wmd, nullptr);
  // ModSrcPath takes no name, so the module sought goes in through nmc; the source lies only in b,
  // and the output path follows it there.
  p->nmc = PrgText(p, "Only", 4);
  ModSrcPath(p);
  EXPECT_EQ(ModPasPath(p), Dir("b") + "PAS\\Only");

  QYPRG* q = NewProgram("Q", {"C:\\P\\"}, 0);
  QYUSM* eq;
  QYFRE* mq = NewPrgQYFRE(q, "M", eq);
  // Root and Wyx are matched without regard to case, PAS replaces the Wyx folder, SUB stays and
  // the extension goes.
  mq->wum = BslStr(mq, "c:\\p\\wyx\\SUB\\M.wyx");
  EXPECT_EQ(SrcToPas(mq), "c:\\p\\PAS\\SUB\\M");
  mq->wum = BslStr(mq, "C:\\P\\Wyx\\.wyx");  // no name left behind the prefix
  EXPECT_EQ(SrcToPas(mq), "");
  DoneProgram(q);
}

bool ParseFails(QYFRE*, QYUSM*) { return false; }
// Succeeds only if m->fir is set, so a true load also shows that the parser was called with a
// filled module.
bool ParseWorks(QYFRE* m, QYUSM*) { return m->fir != nullptr; }

TEST_F(WyxProgram, LoadScanParsReportsEachStage) {
  QYPRG* p = Prog();
  Write("a", "Good", "A = 1;\r\n");
  Write("a", "Bad", "A = 1\\;\r\n");
  struct Case {
    const char* name;
    WyxParseFn parser;
    bool ok;
    std::string aer;
    std::vector<std::string> tail;  // the last log lines
  };
  const std::string sep = "          \r\n";
  // A null parser gives the same result as one that returns false. Bad fails in the scan even with
  // ParseWorks installed.
  const std::vector<Case> cases = {
      {"Good", ParseWorks, true, "", {"[Good] scaned", "[Good]. parsed"}},
      {"Good", ParseFails, false, sep + "Ошибка парсера модуля [Good]"_w, {"[Good] scaned", "[Good]. errors in parsing"}},
      {"Good", nullptr, false, sep + "Ошибка парсера модуля [Good]"_w, {"[Good] scaned", "[Good]. errors in parsing"}},
      {"Bad", ParseWorks, false,
       sep + "[Bad] 1: лишняя закрывашка"_w + sep + "Ошибка сканирования текста модуля [Bad]"_w, {}},
      {"Gone", ParseWorks, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWyxDiag diag;
    SetWyxParser(c.parser);
    // The cases share one program, and error texts are appended to aer, so leftovers would break
    // the next comparison.
    p->aer.clear();
    QYUSM* e;
    QYFRE* m = NewPrgQYFRE(p, c.name, e);
    m->srw = BslStr(m, FindSrcMod(m, m->nam));
    const bool ok = LoadScanPars(m, e);
    EXPECT_EQ(ok, c.ok);
    if (std::string(c.name) == "Gone") {
      EXPECT_EQ(p->aer, sep + std::string("Ошибка загрузки текста из "_w));
      EXPECT_EQ(diag.lines.back(), "      4.  Error * LoadText [Gone] нет файла []"_w.view());
    } else {
      EXPECT_EQ(p->aer, c.aer);
    }
    if (!c.tail.empty()) {
      ASSERT_GE(diag.lines.size(), 2u);
      // The first ten characters are the number field seen in the Error line above, and are not
      // compared.
      EXPECT_EQ(diag.lines[diag.lines.size() - 2].substr(10), c.tail[0]);
      EXPECT_EQ(diag.lines.back().substr(10), c.tail[1]);
    }
    // The mark must be back at 0 after failures too: while it is set, LoadScanPars returns true
    // without loading, as ReEnteredLoadDoesNothing shows.
    EXPECT_EQ(m->rlq, 0);
  }
}

// Each load of a module's text has an expansion budget of its own: a text that
// spends most of it loads again and again, and a refused load is forgotten
// when the text is loaded anew.
TEST_F(WyxProgram, EveryLoadHasItsOwnExpansionBudget) {
  QYPRG* p = Prog();
  std::string calls;
  for (int k = 0; k < 40; ++k) calls += "Big(" + std::to_string(k) + ");\r\n";
  // Each of the 40 calls expands to the 1000 y's and its argument, about 40,000 characters in one
  // load.
  Write("a", "Grows", "@Big(x)" + std::string(1000, 'y') + " x@\r\n" + calls);
  TWyxDiag diag;
  const WyxParseFn before = SetWyxParser(ParseWorks);
  QYUSM* e;
  QYFRE* m = NewPrgQYFRE(p, "Grows", e);
  m->srw = BslStr(m, FindSrcMod(m, m->nam));
  EXPECT_TRUE(LoadScanPars(m, e));
  EXPECT_TRUE(LoadScanPars(m, e));
  // Set by hand to stand for a refused load; the next load must succeed in spite of it.
  Incl(m->frc, frcBADS);
  EXPECT_TRUE(LoadScanPars(m, e));
  SetWyxParser(before);
}

// A source file as long as a module's text may be is read whole; one byte
// more fails as an unreadable file does. The files are sparse: only their
// length is written.
TEST_F(WyxProgram, SourceFileUpToTheTextLimitIsRead) {
  for (const std::int64_t size : {std::int64_t{kWyxTextMax}, std::int64_t{kWyxTextMax} + 1}) {
    SCOPED_TRACE(size);
    const fs::path path = root_ / "a" / "Wyx" / "Long.wyx";
    std::ofstream(path, std::ios::binary) << "A = 1;";
    // The stream above is a temporary, closed at the end of its statement, so the six bytes are in
    // the file before it is stretched.
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
    QYFRE* m = NewQYFRE("Long", path.string());
    const bool read = LoadText(m);
    EXPECT_EQ(read, size <= kWyxTextMax);
    EXPECT_EQ(m->ztx, read ? size : 0);
    if (read) {
      EXPECT_EQ(std::string_view(m->tex, 6), "A = 1;");
    }
    DoneQYFRE(m);
  }
}

TEST_F(WyxProgram, ReEnteredLoadDoesNothing) {
  QYPRG* p = Prog();
  QYUSM* e;
  QYFRE* m = NewPrgQYFRE(p, "M", e);
  m->rlq = 1;
  PSTR v = NewVName(m);
  EXPECT_TRUE(LoadScanPars(m, e));
  EXPECT_EQ(m->nom, 1);  // no reset happened
  EXPECT_NE(v, nullptr);
  m->rlq = 0;
}

TEST_F(WyxProgram, ResetKeepsNameDropsOwnLinksAndLogs) {
  QYPRG* p = Prog();
  AddPldPRG(p, "Dbg");
  QYUSM *ea, *eb;
  QYFRE* a = NewPrgQYFRE(p, "A", ea);
  QYFRE* b = NewPrgQYFRE(p, "B", eb);
  int err;
  ASSERT_TRUE(SetTextFRE(a, "x", err));
  EXPECT_EQ(PView(NewVName(a)), "V00000");
  QYNME* ent = a->nms->RegNameA(BslStr(a, "X"));
  EXPECT_EQ(LipsNME(a, a, &ent, "self", nullptr), nullptr);  // never a self-link
  ASSERT_NE(LipsNME(a, b, &ent, "a uses b", nullptr), nullptr);
  // Its caller is b and only its target is a, so the reset of a must leave it in the program's
  // list.
  QYLPL* kept = LipsNME(b, a, &ent, "b uses a", nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(PView(p->LipsFir->nam), "X");
  TWyxDiag diag;
  FreeQYFRE(a);
  EXPECT_EQ(p->LipsFir, kept);
  EXPECT_EQ(p->LipsLst, kept);
  EXPECT_EQ(a->tex, nullptr);
  EXPECT_EQ(a->nms->GetName("X"), nullptr);
  EXPECT_NE(a->dfc->GetName("DBG"), nullptr);
  EXPECT_EQ(PView(a->nam), "A");
  EXPECT_EQ(PView(NewVName(a)), "V00000");
  ASSERT_EQ(diag.lines.size(), 3u);
  EXPECT_EQ(diag.lines[0].substr(10), ".. FreeQYFRE. [A] строковых буферов 1"_w.view());
  EXPECT_EQ(diag.lines[1].substr(10), ".. FreeQYFRE. [A] строковых буферов 0 free"_w.view());
  EXPECT_EQ(diag.lines[2].substr(10), ".. FreeQYFRE. [A] строковых буферов 1, ссылок 1"_w.view());
}

// A link keeps its name upper-cased in the caller's own string pool; the
// pool's blocks are paid like any other block of the load: one that still fits
// in the free share costs nothing, the next costs a block's units.
TEST_F(WyxProgram, LinkNamesPayTheirBlocks) {
  QYPRG* p = Prog();
  QYUSM *ea, *eb;
  QYFRE* a = NewPrgQYFRE(p, "A", ea);
  QYFRE* b = NewPrgQYFRE(p, "B", eb);
  int err;
  ASSERT_TRUE(SetTextFRE(a, "x", err));
  // 255 characters is the most a string with a length byte can hold, so few links fill a block.
  QYNME* ent = a->nms->RegNameA(BslStr(a, std::string(255, 'n')));
  const auto linkUntilNewBlock = [&] {
    // Stops right after the link whose name needed a new block, so a call measures one step in the
    // block count. A failed ASSERT leaves the lambda and so ends the loop.
    for (const std::int32_t blocks = PoolBlocks(a->bsm); PoolBlocks(a->bsm) == blocks;)
      ASSERT_NE(LipsNME(a, b, &ent, "a uses b", nullptr), nullptr);
  };
  // Leaves room in the free share for just one more pool block: the first call below uses it up,
  // the second has to pay.
  a->nbf = a->nbq + static_cast<std::int64_t>(kPoolBlockSize);
  const std::int64_t budget = a->exb;
  linkUntilNewBlock();
  EXPECT_EQ(a->exb, budget);
  linkUntilNewBlock();
  EXPECT_EQ(budget - a->exb, static_cast<std::int64_t>(kPoolBlockSize) / kWyxUnitBytes);
  EXPECT_EQ(PView(p->LipsLst->nam), std::string(255, 'N'));
}

TEST_F(WyxProgram, ErrorTextsAndResources) {
  QYPRG* p = Prog();
  QYUSM* e;
  QYFRE* m = NewPrgQYFRE(p, "M", e);
  ErrModPRG(p, m, 12, "bad");
  ErrNamPRG(p, "N", 3, "worse");
  EXPECT_EQ(p->aer, "          \r\n[M] 12: bad          \r\n[N] 3: worse");
  EXPECT_TRUE(InSet(m->frc, frcCMPE));
  RegRsn(p, "ICON", "a.ico", 2);
  RegRsn(p, "ICON", "b.ico", 3);  // present: unchanged
  EXPECT_TRUE(p->rsu.nar->ChkName(PrgText(p, "ICON", 4)));  // true when PRESENT
  // FEch is the entry found by the ChkName just before, so it is read before the next lookup.
  EXPECT_EQ(PView(p->rsu.nar->FEch->vlx), "a.ico");
  EXPECT_FALSE(p->rsu.nar->ChkName(PrgText(p, "NONE", 4)));
  EXPECT_EQ(FindPrgName(p, "X"), nullptr);
}

TEST_F(WyxProgram, UseListsAndClassList) {
  QYPRG* p = Prog();
  QYUSM *ea, *eb;
  QYFRE* a = NewPrgQYFRE(p, "A", ea);
  QYFRE* b = NewPrgQYFRE(p, "Bee", eb);
  QYUSM* u = GetUsmFor(a, a->uli, b);
  EXPECT_EQ(GetUsmFor(a, a->uli, b), u);
  EXPECT_EQ(FindUsmUp(a->uli, "bee"), u);
  EXPECT_EQ(FindUsm(a->uli, "bee"), nullptr);
  EXPECT_EQ(AddUmcFRE(a, b)->sre, b);
  PSTR mac = PrgText(p, "MACS", 4);
  QYUSM* mc = GetMucPRG(p, mac);
  EXPECT_EQ(GetMucPRG(p, PrgText(p, "MACS", 4)), mc);
  QYOPR* t = NewOPR(a, oprTYP);
  t->pam = a;
  QYCCL* c = AddQYCCL(a, t);
  EXPECT_EQ(As<QYTYP>(t)->llo, c);
  EXPECT_EQ(p->ClcQ, 1);
  FreOpers(t);  // the type's release drops its class-list item
  EXPECT_EQ(p->ClcFir, nullptr);
  EXPECT_EQ(As<QYTYP>(t)->llo, nullptr);
  AddAVL(a, t);
  AddAVL(a, t);
  EXPECT_NE(p->avl->prv, nullptr);
}

}  // namespace

namespace {

TEST_F(WyxProgram, LinksOfTypesAndExportLists) {
  QYPRG* p = Prog();
  QYUSM *ea, *eb;
  QYFRE* a = NewPrgQYFRE(p, "A", ea);
  QYFRE* b = NewPrgQYFRE(p, "B", eb);
  QYOPR* cls = ConstrOPR(b, oprTYP, nullptr, true);
  As<QYTYP>(cls)->nam = BslStr(b, "tCls");
  QYLPL* t = LipsTYP(a, cls, "type");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(PView(t->nam), "TCLS");
  EXPECT_EQ(t->sre, b);
  EXPECT_EQ(LipsTYP(b, cls, "own"), nullptr);
  QYLPL* c = LipsCLS(a, cls, BslStr(a, "width"), "member", cls);
  EXPECT_EQ(PView(c->nam), "WIDTH");
  EXPECT_EQ(PView(c->cln), "TCLS");
  EXPECT_EQ(c->sDbg, "member");
  // Returns the link after the dropped one, so a walk over the list can go on.
  EXPECT_EQ(DropLPL(p, t), c);
  // Export lists: a copied head gets items of its own; an empty one stays empty.
  QYWLF empty{};
  DupWLF(empty);
  EXPECT_EQ(empty.fir, nullptr);
  QYWLF list{};
  AddWEF(list, BslStr(a, "F1"))->ste = 1;
  AddWEF(list, BslStr(a, "F2"));
  // A plain copy of the head still shares the items of list; DupWLF then swaps in new ones.
  QYWLF copy = list;
  DupWLF(copy);
  EXPECT_NE(copy.fir, list.fir);
  EXPECT_EQ(PView(copy.lst->txt), "F2");
  // F1 was marked with 1 above; the new items take the text but not the mark.
  EXPECT_EQ(copy.fir->ste, 0u);
  FreeWLF(copy);
  // A module that owns its export lists gives them back when it goes.
  Incl(a->frc, frcExportTblSelf);
  // Hands the items of list to a, so only copy was freed here and DoneQYFRE releases these.
  a->ExportHideWef = list;
  AddExpTblFRE(a, BslStr(a, "T1"));
  AddExpTblTYP(cls, BslStr(b, "T2"));
  Incl(As<QYTYP>(cls)->kste, typExportTblSelf);
  DoneQYFRE(a);
}

}  // namespace
