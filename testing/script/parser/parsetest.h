// For the parser's tests: a module holding a text that has been scanned, so that
// a test can parse the nodes the scanner made; and a module of a program (the
// test-only program record) whose module uses all succeed without loading.
//   ScannedModule mod("x := 1;");   // mod.m is the module, freed with mod
//   ProgramModule pm("p @; ... \\;");  bool ok = pm.Parse();   // pm.m, pm.p, pm.dir
// and searches of a parsed tree: the first node of a kind, a type by name.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"

// A module scanned from a text, for a test.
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

// A module of a program parsed from a text, for a test.
struct ProgramModule {
  explicit ProgramModule(std::string_view text, std::uint32_t flags = 0, std::string_view name = "Main")
      : dir(Folder()), p(NewProgram("P", {dir.string() + "/"}, flags)), m(NewPrgQYFRE(p, name, entry)),
        prev(SetWyxLuse([](QYFRE*, QYUSM*) { return true; })) {
    m->srw = BslStr(m, (dir / "Wyx" / (std::string(name) + ".wyx")).string());
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
  }
  ~ProgramModule() {
    SetWyxLuse(prev);
    DoneProgram(p);
    std::filesystem::remove_all(dir);
  }
  ProgramModule(const ProgramModule&) = delete;
  ProgramModule& operator=(const ProgramModule&) = delete;
  bool Parse() { return ParsWyx(m, entry); }
  // Writes a module source file into the program's source folder.
  void Source(std::string_view name, std::string_view text) const {
    std::ofstream(dir / "Wyx" / (std::string(name) + ".wyx"), std::ios::binary) << text;
  }
  // The names of the module's used modules, public ones first.
  std::vector<std::string> Used() const {
    std::vector<std::string> out;
    for (const QYUSM* u = m->ulp.fir; u; u = u->nxt) out.emplace_back(PView(u->nam));
    for (const QYUSM* u = m->uli.fir; u; u = u->nxt) out.emplace_back(PView(u->nam));
    return out;
  }
  // A source folder of its own (removed with the module) holding an empty
  // SYSTEM module, which every module of a program connects.
  static std::filesystem::path Folder() {
    static int count = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("brenmoor-parse-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(dir / "Wyx");
    std::ofstream(dir / "Wyx" / "SYSTEM.wyx", std::ios::binary) << "";
    return dir;
  }
  std::filesystem::path dir;
  QYPRG* p;
  QYUSM* entry;
  QYFRE* m;
  WyxLuseFn prev;
};

// The first node from n on, each before its children and they before its next
// sibling, that match accepts; nil when there is none.
template <class Match> QYOPR* FirstNode(QYOPR* n, const Match& match) {
  for (; n; n = n->nxtO) {
    if (match(n)) return n;
    QYOPR **fir, **lst;
    if (ChildAnchors(n, true, fir, lst))
      if (QYOPR* found = FirstNode(*fir, match)) return found;
  }
  return nullptr;
}

// The byte that opens a type declaration in a module text (code page 1251).
inline const std::string kTyp = "\x92";

// The module's top-level type of that name; nil when there is none.
inline QYTYP* TypeNamed(QYFRE* m, std::string_view name) {
  for (QYOPR* n = m->fir; n; n = n->nxtO)
    if (n->typ == oprTYP && PView(As<QYTYP>(n)->nam) == name) return As<QYTYP>(n);
  return nullptr;
}

// A source folder holding an empty SYSTEM module, made once per test process
// and removed at its end, for programs whose tests need no source files.
inline std::string SystemFolder() {
  struct Folder {
    std::filesystem::path dir = ProgramModule::Folder();
    ~Folder() { std::filesystem::remove_all(dir); }
  };
  static Folder f;
  return f.dir.string() + "/";
}
