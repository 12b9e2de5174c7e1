// For the parser's tests: a module holding a text that has been scanned, so that
// a test can parse the nodes the scanner made; and a module of a program (the
// test-only program record) whose module uses all succeed without loading.
//   ScannedModule mod("x := 1;");   // mod.m is the module, freed with mod
//   ProgramModule pm("p @; ... \\;");  bool ok = pm.Parse();   // pm.m, pm.p
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "script/core/module.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"

struct ScannedModule {
  explicit ScannedModule(std::string_view text, std::string_view name = "MAIN") : m(NewQYFRE(name, "")) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
  }
  ~ScannedModule() { DoneQYFRE(m); }
  ScannedModule(const ScannedModule&) = delete;
  ScannedModule& operator=(const ScannedModule&) = delete;
  QYFRE* m;
};

struct ProgramModule {
  explicit ProgramModule(std::string_view text, std::uint32_t flags = 0, std::string_view name = "Main",
                         const std::vector<std::string>& folders = {})
      : p(NewProgram("P", folders, flags)), m(NewPrgQYFRE(p, name, entry)),
        prev(SetWyxLuse([](QYFRE*, QYUSM*) { return true; })) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
  }
  ~ProgramModule() {
    SetWyxLuse(prev);
    DoneProgram(p);
  }
  ProgramModule(const ProgramModule&) = delete;
  ProgramModule& operator=(const ProgramModule&) = delete;
  bool Parse() { return ParsWyx(m, entry); }
  // The names of the module's used modules, public ones first.
  std::vector<std::string> Used() const {
    std::vector<std::string> out;
    for (const QYUSM* u = m->ulp.fir; u; u = u->nxt) out.emplace_back(PView(u->nam));
    for (const QYUSM* u = m->uli.fir; u; u = u->nxt) out.emplace_back(PView(u->nam));
    return out;
  }
  QYPRG* p;
  QYUSM* entry;
  QYFRE* m;
  WyxLuseFn prev;
};
