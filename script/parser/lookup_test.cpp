// Name look-up across scopes, the module's tables and class ancestors; module
// use refused without a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/names.h"
#include "script/core/registry.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/parser/lookup.h"
#include "script/core/program.h"
#include "script/parser/moduse.h"
#include "testing/script/parser/parsetest.h"

namespace {

struct Mod : ScannedModule {
  using ScannedModule::ScannedModule;
  QYNME* Reg(TQYNam* table, std::string_view name, std::int32_t kind, void* node = nullptr) {
    QYNME* e = table->RegNameA(BslTextUp(m, name.data(), static_cast<std::int32_t>(name.size())));
    e->typ = kind;
    e->adx = node;
    return e;
  }
};

TEST(WyxLookup, ScopesShadowOutward) {
  // p @; + TYPE; inner; \; stmt; \;   top;
  Mod mod("p @; + TYPE; inner; \\; stmt; \\;\r\ntop;");
  auto* pro = As<QYPRO>(mod.m->fir);
  auto* with = As<QYWTH>(pro->fir);
  QYOPR* inner = with->fir;
  QYOPR* stmt = with->nxtO;
  ASSERT_NE(with->nms, nullptr);
  QYNME* modX = mod.Reg(mod.m->nms, "X", PNMT_Var);
  QYNME* proX = mod.Reg(pro->nms, "X", PNMT_Var);
  QYNME* withX = mod.Reg(with->nms, "X", PNMT_Type);
  QYNME* pub = mod.Reg(mod.m->nmp, "F", PNMT_Type);
  bool top = false;
  EXPECT_EQ(wyxFindU(mod.m, "X", inner, top, false, false), withX);
  EXPECT_FALSE(top);
  EXPECT_EQ(wyxFindU(mod.m, "X", stmt, top, false, false), proX);
  EXPECT_EQ(wyxFindU(mod.m, "X", mod.m->lst, top, false, false), modX);
  EXPECT_TRUE(top);
  EXPECT_EQ(wyxFindU(mod.m, "X", inner, top, true, false), modX);
  // the settings road: no node, only the public table
  EXPECT_EQ(wyxFindU(mod.m, "F", nullptr, top, true, true), pub);
  EXPECT_TRUE(top);
  EXPECT_EQ(wyxFindU(mod.m, "X", nullptr, top, true, true), nullptr);
  EXPECT_EQ(wyxFindM(mod.m, "X", false), modX);
  // wyxFindO folds the name and marks the node of a miss
  EXPECT_EQ(wyxFindO(mod.m, "x", stmt, top, false), proX);
  EXPECT_EQ(Osd(stmt).err, 0);
  EXPECT_EQ(wyxFindO(mod.m, "Missing", stmt, top, false), nullptr);
  EXPECT_EQ(Osd(stmt).err, 324);
  EXPECT_EQ(PView(Osd(stmt).ser), "Missing");
  EXPECT_EQ(wyxFindO(mod.m, "Missing", nullptr, top, false), nullptr);
  EXPECT_EQ(wyxFindO(mod.m, "x", mod.m->lst, top, true), nullptr);  // restricted hides private names
}

TEST(WyxLookup, RecordTablesSkipLinkFields) {
  Mod mod("\x92R ! ; f; \\;");
  auto* rec = As<QYTYP>(mod.m->fir);
  ASSERT_EQ(rec->typ, oprTYP);
  ASSERT_NE(rec->nms, nullptr);
  auto* link = As<QYDEC>(NewOPR(mod.m, oprDEC));
  link->tps = BslStr(mod.m, "*");
  mod.Reg(rec->nms, "LNK", PNMT_Var, link);
  auto* field = As<QYDEC>(NewOPR(mod.m, oprDEC));
  field->fbt = fbtLint;
  QYNME* f = mod.Reg(rec->nms, "FLD", PNMT_Var, field);
  bool top;
  EXPECT_EQ(wyxFindU(mod.m, "FLD", rec->fir, top, false, false), f);
  EXPECT_EQ(wyxFindU(mod.m, "LNK", rec->fir, top, false, false), nullptr);
}

// Three class types A <- B <- C (C's ancestor B, B's ancestor A).
struct Classes {
  explicit Classes(Mod& mod) {
    for (int k = 0; k < 3; ++k) {
      cls[k] = As<QYTYP>(NewOPR(mod.m, oprTYP));
      cls[k]->nam = BslStr(mod.m, std::string(1, static_cast<char>('A' + k)));
      Incl(cls[k]->kste, typCLS);
      cls[k]->nms = new TQYNam;
      ext[k] = NewRec<QYCLD>(mod.m);
      cls[k]->ctr = ext[k];
      if (k) ext[k]->prd = cls[k - 1];
    }
  }
  ~Classes() {
    for (QYTYP* c : cls) delete c->nms;
  }
  QYTYP* cls[3];
  QYCLD* ext[3];
};

TEST(WyxLookup, ClassAncestors) {
  TWyxDiag diag;
  Mod mod("x;");
  Classes c(mod);
  QYNME* inA = mod.Reg(c.cls[0]->nms, "M", PNMT_Proc);
  QYOPR* found = nullptr;
  EXPECT_EQ(wyxFindI(c.cls[2], "M", found), inA);
  EXPECT_EQ(found, c.cls[0]);
  EXPECT_EQ(wyxFindT(c.cls[2], false, found, "M"), inA);
  // a statement inside C finds the member and names the ancestor
  QYOPR* stmt = NewOPR(mod.m, oprSMP);
  stmt->own = c.cls[2];
  bool top;
  EXPECT_EQ(wyxFindU(mod.m, "M", stmt, top, false, false), inA);
  EXPECT_EQ(mod.m->fcl, c.cls[0]);
  // a settings type ends the walk; a cycle is an internal fault, not a hang
  Incl(c.cls[1]->kste, typFOS);
  EXPECT_EQ(wyxFindI(c.cls[2], "M", found), nullptr);
  Excl(c.cls[1]->kste, typFOS);
  c.ext[0]->prd = c.cls[2];
  EXPECT_EQ(wyxFindI(c.cls[2], "NONE", found), nullptr);
  ASSERT_EQ(diag.Boxes().size(), 1u);
  EXPECT_TRUE(diag.Boxes()[0].text.starts_with("inherited. Внутреннее противоречие wyxFindI при поиске [NONE]"_w +
                                               std::string(kWyxBoxEnd) + "v^.prd=C: typCLS is True, ctr="));
}

TEST(WyxLookup, InheritedCalls) {
  TWyxDiag diag;
  Mod mod("p @; x; \\;\r\nq @; y; \\;");
  Classes c(mod);
  QYOPR* found = nullptr;
  QYOPR* method = mod.m->fir;
  EXPECT_EQ(wyxFindH("M", mod.m->lst, found), nullptr);  // a statement of no method
  EXPECT_EQ(wyxFindH("M", As<QYPRO>(method)->fir, found), nullptr);  // a procedure outside a class
  method->own = c.cls[0];
  EXPECT_EQ(wyxFindH("M", As<QYPRO>(method)->fir, found), nullptr);  // a class without ancestor
  QYNME* inA = mod.Reg(c.cls[0]->nms, "M", PNMT_Proc);
  method->own = c.cls[1];
  EXPECT_EQ(wyxFindH("M", As<QYPRO>(method)->fir, found), inA);
  method->own = nullptr;
  std::vector<std::string> boxes;
  for (const WyxBoxRec& b : diag.Boxes()) boxes.push_back(b.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Оператор не в методе для поиска inherited-объявления"_w,
                                             "Нет класса для поиска inherited-объявления, o^.typ="_w}));
  ASSERT_EQ(diag.lines.size(), 1u);
  EXPECT_EQ(diag.lines[0].substr(10), std::string("Warning * wyxFindH. Нет класса-предка для поиска inherited-объявления, [A]"_w));
}

TEST(WyxModuleUse, StandAloneModulesUseNothing) {
  TWyxDiag diag;
  Mod mod("x;", "Main");
  QYUSM* entry = reinterpret_cast<QYUSM*>(&mod);
  std::int32_t kind = 7;
  QYFRE* module = mod.m;
  EXPECT_TRUE(Lunimp(mod.m, "MAIN", kind, module, entry, nullptr));
  EXPECT_EQ(kind, PNMT_UseM);
  EXPECT_EQ(module, mod.m);
  EXPECT_EQ(entry, nullptr);
  EXPECT_FALSE(Lunimp(mod.m, "Other", kind, module, entry, nullptr));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(module, nullptr);
  EXPECT_TRUE(UseModWyx(mod.m, nullptr, "main", entry, true));
  EXPECT_FALSE(UseModWyx(mod.m, nullptr, "KLIB", entry, true));
  EXPECT_FALSE(UseClassMod(mod.m, nullptr, "TWForm", false));
  EXPECT_FALSE(UseClassMod(mod.m, nullptr, "bdsk", false));
  UseToolkitMods(mod.m, nullptr);
  UseToolkitMods(mod.m, nullptr);
  EXPECT_TRUE(InSet(mod.m->frc, frcSUSE));
  EXPECT_EQ(mod.m->ulp.fir, nullptr);
  EXPECT_EQ(mod.m->uli.fir, nullptr);
  std::vector<std::string> log;
  for (const std::string& l : diag.lines) log.push_back(l.substr(10));
  const std::string tail = "] не подключить без программы"_w;
  ASSERT_EQ(log.size(), 10u);  // Lunimp, KLIB, the class module, then the seven toolkit modules once
  EXPECT_EQ(log[0], "Error * Lunimp. [Main] " + std::string("модуль [Other"_w) + tail);
  EXPECT_EQ(log[2], "Error * UseModWyx. [Main] " + std::string("модуль [KLIB"_w) + tail);
  EXPECT_EQ(log[3], "Error * UseModWyx. [Main] " + std::string("модуль [ZEZA"_w) + tail);
}

// A program whose loader makes each used module from the program's modules by
// name (a test aid: the real loader reads source files).
struct Program {
  Program() : p(NewProgram("P", {SystemFolder()}, 0)) {
    main = NewPrgQYFRE(p, "Main", mainEntry);
    lib = NewPrgQYFRE(p, "Lib", libEntry);
    QYNME* e;
    DeclName(lib, lib->nms, "Hidden", 6, nullptr, PNMT_Var, e, false);
    DeclName(lib, lib->nms, "Shown", 5, nullptr, PNMT_Var, e, true);
    prev = SetWyxLuse(&Load);
    self = this;
  }
  ~Program() {
    SetWyxLuse(prev);
    DoneProgram(p);
  }
  static bool Load(QYFRE*, QYUSM* entry) {
    ++self->loads;
    for (QYUSM* u = self->p->uni.fir; u; u = u->nxt)
      if (PView(u->namO) == PView(entry->namO)) entry->sre = u->sre;
    return entry->sre != nullptr;
  }
  static inline Program* self = nullptr;
  QYPRG* p;
  QYFRE *main, *lib;
  QYUSM *mainEntry, *libEntry;
  WyxLuseFn prev;
  int loads = 0;
};

TEST(WyxModuleUse, InAProgram) {
  TWyxDiag diag;
  Program prg;
  QYFRE* m = prg.main;
  std::int32_t kind;
  QYFRE* module;
  QYUSM* entry;
  // an implicit use goes to uli, a second reference loads nothing
  ASSERT_TRUE(Lunimp(m, "lib", kind, module, entry, nullptr));
  EXPECT_EQ(kind, PNMT_UseM);
  EXPECT_EQ(module, prg.lib);
  EXPECT_EQ(m->uli.fir, entry);
  QYUSM* first = entry;
  ASSERT_TRUE(Lunimp(m, "LIB", kind, module, entry, nullptr));
  EXPECT_EQ(entry, first);
  EXPECT_EQ(prg.loads, 1);
  // the used module's public names are found, its private ones never
  bool top;
  EXPECT_NE(wyxFindO(m, "Shown", nullptr, top, false), nullptr);
  EXPECT_EQ(m->fno, first);
  EXPECT_EQ(first->qus, 1);
  EXPECT_EQ(wyxFindO(m, "Hidden", nullptr, top, false), nullptr);
  EXPECT_EQ(wyxFindO(m, "Shown", nullptr, top, true), nullptr);  // restricted: not through uli
  // a public use moves the entry to ulp and its name to the public table
  QYUSM* ctx = prg.mainEntry;
  ASSERT_TRUE(UseModWyx(m, ctx, "Lib", entry, true));
  EXPECT_EQ(entry, first);
  EXPECT_EQ(m->ulp.fir, first);
  EXPECT_EQ(m->uli.fir, nullptr);
  EXPECT_EQ(first->own, ctx);
  EXPECT_EQ(m->nms->GetName("LIB"), nullptr);
  ASSERT_NE(m->nmp->GetName("LIB"), nullptr);
  EXPECT_NE(wyxFindO(m, "Shown", nullptr, top, true), nullptr);
  EXPECT_EQ(prg.p->cntTypeUseM, 1);
  // a name declared as something else: true without an entry, and Lunimp refuses it
  QYNME* e;
  DeclName(m, m->nms, "Var", 3, nullptr, PNMT_Var, e, false);
  EXPECT_TRUE(UseModWyx(m, ctx, "Var", entry, false));
  EXPECT_EQ(entry, nullptr);
  QYOPR* node = NewOPR(m, oprSMP);
  node->inl = 12;
  EXPECT_FALSE(Lunimp(m, "var", kind, module, entry, node));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(diag.lines.back().substr(10), std::string("Error * Lunimp. имя [var] принадлежит другому объекту"_w));
  EXPECT_NE(prg.p->aer.find("[Main] 12: " + std::string("имя [var] принадлежит другому объекту"_w)), std::string::npos);
  // a module the loader cannot find fails
  EXPECT_FALSE(UseModWyx(m, ctx, "Nowhere", entry, false));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->sre, nullptr);
}

}  // namespace
