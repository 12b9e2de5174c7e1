// The server's dialect readers on outside bytes: SQL texts (plain and with the
// workstation's catalogue) and parameter texts.
// fuzz-deps: server
// fuzz-seconds: 42
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/dialect.h"
#include "server/wsschema.h"

namespace {

TSqlStore& WorkstationStore() {
  static TSqlStore* store = [] {
    auto* s = new TSqlStore;
    std::int32_t err = 0;
    if (!s->Open(":memory:", err) || !CreateWorkstationSchema(*s, err)) __builtin_trap();
    return s;
  }();
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TSqlText t;
  std::vector<TSqlValue> values;
  std::int32_t err = 0;
  if (TranslateSql(text, t, err)) {
    std::vector<TSqlValue> b = t.Bindings(values);
    if (t.markers > kMaxMarkers) __builtin_trap();
  }
  TCatalog cat(WorkstationStore());
  if (TranslateSql(text, t, err, &cat) && t.markers > kMaxMarkers) __builtin_trap();
  ParseParamText(text, values, err);
  return 0;
}
