// For the compiler's tests: a settings text loaded, scanned, parsed and
// compiled against the registry fixture (fosfix.h) in a stand-alone module.
//
//   FosModule f(text);                      // compiled; f.diag holds the log
//   TQYAVCL* form = ValueSetOf(&f.ext->fvi);
// and a program for the project mode, whose toolkit module holds the classes:
//   FosProject project;  FosModule f(text, "", false, false);  project.Compile(f);
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/fos.h"
#include "script/compiler/fosfix.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/parser/lookup.h"
#include "script/parser/parse.h"

// A settings text compiled as the toolkit does it: the settings type is the
// first type of the text, or the one named.
struct FosModule {
  // Without compile the caller compiles (after changing the module).
  explicit FosModule(std::string_view text, std::string_view name = "", bool registry = true, bool compile = true)
      : m(NewQYFRE("SETTS", "")) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    QYUSM ctx{};
    if (ScanWyx(m)) ParsWyx(m, &ctx);
    for (QYOPR* n = m->fir; n && !type; n = n->nxtO)
      if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typFOS) && !InSet(As<QYTYP>(n)->kste, typFST) &&
          (name.empty() || PView(As<QYTYP>(n)->nam) == name))
        type = As<QYTYP>(n);
    if (registry) RegisterFixture(m);
    if (type) ext = static_cast<QYFOS*>(type->ctr);
    diag.lines.clear();
    if (type && compile) CompileFosTYP(type);
  }
  ~FosModule() { DoneQYFRE(m); }
  FosModule(const FosModule&) = delete;
  FosModule& operator=(const FosModule&) = delete;

  // The log lines without their numbers.
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const std::string& l : diag.lines) out.push_back(l.size() > 10 ? l.substr(10) : l);
    return out;
  }
  // The object of a with-block of the type (or of transaction k, 1-based).
  QYWOS* Object(std::string_view upName, int transaction = 0) const {
    QYTYP* t = type;
    QYFTR* f = ext->ftf;
    for (int k = 1; k < transaction && f; ++k) f = f->nxt;
    if (transaction) t = f ? As<QYTYP>(f->typ) : nullptr;
    QYNME* e = t && t->nms ? t->nms->GetName(upName) : nullptr;
    return e ? static_cast<QYWOS*>(e->adx) : nullptr;
  }
  TQYAVCL* Transaction(int k) const {
    QYFTR* f = ext->ftf;
    for (int i = 1; i < k && f; ++i) f = f->nxt;
    return f ? ValueSetOf(&static_cast<QYFOS*>(As<QYTYP>(f->typ)->ctr)->fvi) : nullptr;
  }

  TWyxDiag diag;
  QYFRE* m;
  QYTYP* type = nullptr;
  QYFOS* ext = nullptr;
};

// The header line of a settings type and of a transaction, as the toolkit writes them.
inline std::string FosHead(std::string_view name, std::string_view cls = "TWForm") {
  return "\x92#" + std::string(name) + "<" + std::string(cls) + "> ! *;\r\n";
}
inline std::string FosTrn(std::string_view form) {
  return "\x92#TRANSACTION<" + std::string(form) + "> ! *14.12.2026 17:05:00;\r\n";
}

// A program whose toolkit module holds the fixture's classes, for settings
// modules of the project mode (no class registry in the module).
struct FosProject {
  FosProject() : kit(NewQYFRE("ZEZA", "")), p(NewProgram("P", {}, 0)) {
    RegisterFixture(kit);
    for (QYRTC* c = kit->rtv->fir; c; c = c->nxt)
      if (c->tyc) {
        QYNME* e = kit->nmp->RegNameA(BslStr(kit, PView(c->nam)));
        e->typ = PNMT_Type;
        e->adx = c->tyc;
      }
    p->mxv = kit;
  }
  ~FosProject() {
    DoneProgram(p);
    DoneQYFRE(kit);
  }
  // Compiles the module's settings type (or the one given) as a module of the program.
  void Compile(FosModule& f, QYTYP* type = nullptr) const {
    f.m->prg = p;
    CompileFosTYP(type ? type : f.type);
    f.m->prg = nullptr;
  }
  QYFRE* kit;
  QYPRG* p;
};
