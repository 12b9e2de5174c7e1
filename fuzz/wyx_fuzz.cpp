// The script language on any bytes: a settings text is outside input. Each run
// loads the bytes into a stand-alone module, scans them and parses what the scan
// built, as the window toolkit does; both must end without a crash, and the tree
// each leaves (complete or not) must pass the tree-invariant checker; every
// value list the parse made is then written in both notations of the expression
// writer. The compile stage joins this target when it exists.
// fuzz-deps: parser script_core script_testkit
// fuzz-runs: 5000
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/core/nodes.h"
#include "script/core/pastext.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/parser/parse.h"

namespace {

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
      if (broken.empty()) WriteAll(m, m->fir, 0);
    }
    if (!broken.empty()) {
      std::fprintf(stderr, "broken tree: %s\n", broken.c_str());
      std::abort();
    }
  }
  DoneQYFRE(m);
  return 0;
}
