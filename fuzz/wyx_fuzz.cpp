// The script language on any bytes: a settings text is outside input. Each run
// loads the bytes into a stand-alone module, scans them, parses what the scan
// built, writes every value list the parse made in both notations of the
// expression writer, and compiles every settings type against a class registry
// shaped as the window toolkit's, as the toolkit does; then writes the property
// stream of every compiled object; last it compiles every value list of the
// tree as an expression (which rewrites lists in place). A load refused by the
// parse goes no further than its tree's check. Every stage must end
// without a crash or a hang, and the tree each leaves (complete or not) must
// pass the tree-invariant checker.
// fuzz-deps: script_compiler parser script_core script_testkit
// fuzz-runs: 5000
// fuzz-seconds: 32
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/expr.h"
#include "script/compiler/fos.h"
#include "script/compiler/fosfix.h"
#include "script/compiler/propwrite.h"
#include "script/core/nodes.h"
#include "script/core/pastext.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/parser/parse.h"

namespace {

// The streams of the type's own values and of every with-block object under it.
void WriteStreams(QYOPR* first, const QYMVS* head) {
  std::vector<std::uint8_t> out;
  WritePropStream(ValueSetOf(head), out);
  if (SizePropStream(ValueSetOf(head)) != static_cast<std::int32_t>(out.size())) std::abort();
  for (QYOPR* n = first; n; n = n->nxtO)
    if (n->typ == oprWTH && InSet(As<QYWTH>(n)->kste, wthWOS) && As<QYWTH>(n)->ext) {
      auto* w = static_cast<QYWOS*>(As<QYWTH>(n)->ext);
      WriteStreams(As<QYWTH>(n)->fir, &w->vis);
    }
}

// Every value list of the tree in the writer's notations.
void WriteAll(QYFRE* m, const QYOPR* n, int depth) {
  for (; n && depth < 2000; n = n->nxtO) {
    std::string text;
    for (std::uint32_t options : {0u, 1u << ptoWYX, (1u << ptoAPO) | (1u << ptoBLK)})
      if (n->cel) VelToPas(m, n->cel, true, text, options);
    QYOPR **fir, **lst;
    auto* owner = const_cast<QYOPR*>(n);
    if (ChildAnchors(owner, true, fir, lst)) WriteAll(m, *fir, depth + 1);
    if ((n->typ == oprIFU || n->typ == oprWTH) && ChildAnchors(owner, false, fir, lst)) WriteAll(m, *fir, depth + 1);
  }
}

// Every value list of the tree compiled as an expression, with flags that
// reach the initialiser and PROGRAMS forms too.
void CompileAll(QYFRE* m, QYOPR* n, int depth) {
  for (; n && depth < 2000; n = n->nxtO) {
    if (n->cel) CompileVEL(m, n, n->cel, depth % 2 ? vcfRecInit | vcfPrograms : 0);
    QYOPR **fir, **lst;
    if (ChildAnchors(n, true, fir, lst)) CompileAll(m, *fir, depth + 1);
    if ((n->typ == oprIFU || n->typ == oprWTH) && ChildAnchors(n, false, fir, lst)) CompileAll(m, *fir, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWyxDiag diag;  // log lines and boxes stay in memory
  QYFRE* m = NewQYFRE("FUZZ", "");
  int err;
  if (SetTextFRE(m, std::string_view(reinterpret_cast<const char*>(data), size), err)) {
    const bool scanned = ScanWyx(m);
    std::string broken = CheckTree(m, {.strictLevels = true});
    if (broken.empty() && scanned) {
      QYUSM ctx{};
      ParsWyx(m, &ctx);
      broken = CheckTree(m);
      // A refused load (its expansions spent the load's budget) goes no
      // further, as a window does not apply it.
      const bool used = broken.empty() && !InSet(m->frc, frcBADS);
      if (used) WriteAll(m, m->fir, 0);
      // The class registry costs more than most inputs: it is made only for
      // a text that has a settings type to compile against it.
      bool registered = false;
      for (QYOPR* n = m->fir; n && used; n = n->nxtO) {
        if (n->typ != oprTYP || !InSet(As<QYTYP>(n)->kste, typFOS)) continue;
        if (!registered) RegisterFixture(m);
        registered = true;
        CompileFosTYP(As<QYTYP>(n));
        WriteStreams(As<QYTYP>(n)->fir, &static_cast<QYFOS*>(As<QYTYP>(n)->ctr)->fvi);
      }
      if (used) broken = CheckTree(m);
      if (used && broken.empty()) {
        CompileAll(m, m->fir, 0);
        broken = CheckTree(m);
        if (broken.empty()) WriteAll(m, m->fir, 0);
      }
    }
    if (!broken.empty()) {
      std::fprintf(stderr, "broken tree: %s\n", broken.c_str());
      std::abort();
    }
  }
  DoneQYFRE(m);
  return 0;
}
