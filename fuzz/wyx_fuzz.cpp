// The script language on any bytes: a settings text is outside input. Each run
// loads the bytes into a stand-alone module, scans them and parses what the scan
// built, as the window toolkit does; both must end without a crash, and the tree
// each leaves (complete or not) must pass the tree-invariant checker. The
// compile stage joins this target when it exists.
// fuzz-deps: parser script_core script_testkit
// fuzz-runs: 5000
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/parser/parse.h"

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
    }
    if (!broken.empty()) {
      std::fprintf(stderr, "broken tree: %s\n", broken.c_str());
      std::abort();
    }
  }
  DoneQYFRE(m);
  return 0;
}
