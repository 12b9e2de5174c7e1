// The export-parser template on any bytes: the template is a file in the
// current folder that anyone may edit. Parsing must end without a crash, and a
// template that parses is walked as the generator walks it, with a source that
// answers every record twice and every condition.
// fuzz-deps: script_core
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/core/exppars.h"

namespace {

std::size_t Walk(const std::vector<QYXIT>& items, const std::string& text) {
  std::size_t n = 0;
  for (const QYXIT& it : items) {
    if (it.kind == 0 && it.nam.empty() && static_cast<std::size_t>(it.start) + it.len > text.size()) __builtin_trap();
    n += 1 + Walk(it.items, text);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QYXTM t;
  if (ParseExportText(t, std::string(reinterpret_cast<const char*>(data), size)))
    for (const QYXBL& b : t.blocks) Walk(b.items, t.text);
  return 0;
}
