// The script language on any bytes: a settings text is outside input. Each run
// loads the bytes into a stand-alone module and scans them; the scan must end
// without a crash, and the tree it leaves (complete or not) must pass the
// tree-invariant checker. Later stages (parse, compile) join this target.
// fuzz-deps: script_core script_testkit
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWyxDiag diag;  // log lines and boxes stay in memory
  QYFRE* m = NewQYFRE("FUZZ", "");
  int err;
  if (SetTextFRE(m, std::string_view(reinterpret_cast<const char*>(data), size), err)) {
    ScanWyx(m);
    const std::string broken = CheckTree(m, {.strictLevels = true});
    if (!broken.empty()) {
      std::fprintf(stderr, "broken tree: %s\n", broken.c_str());
      std::abort();
    }
  }
  DoneQYFRE(m);
  return 0;
}
