// Cluster statements: KEYS, LABS and CONN items.
#include "script/parser/clus.h"

#include <string>

#include "foundation/cp1251.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/moduse.h"

namespace {

// Handles one KEY=value item. An item without "=" or with a key other than LABS and CONN passes
// without effect. Only a CONN module that Lunimp refuses gives false; a LABS value that does not
// parse is just logged.
bool Item(QYFRE* m, QYUSM* ctx, QYOPR* stmt, const char* s, std::int32_t n) {
  std::int32_t at = 0;
  while (at < n && s[at] == ' ') ++at;
  std::int32_t eq = at;
  while (eq < n && s[eq] != '=') ++eq;
  if (eq >= n) return true;
  const std::string_view key(s + at, eq - at);
  const char* v = s + eq + 1;
  const std::int32_t vn = n - eq - 1;
  if (SameKWS(key, "LABS")) {
    // Only text inside the statement's body has a source offset; for any other text -1 is passed.
    const bool inBody = stmt->oif >= 0 && v >= stmt->bod && v <= stmt->bod + stmt->szo;
    QYVEL* list;
    if (PCalcWyx(m, ctx, v, stmt, list, inBody ? stmt->oif + static_cast<std::int32_t>(v - stmt->bod) : -1, vn))
      m->clb = list;
    else
      LogWyx("Warning * PClusWyx.["_w + std::string(PView(m->nam)) + "] Ошибка разбора labs ["_w + std::string(v, vn) + "]");
  } else if (SameKWS(key, "CONN")) {
    std::int32_t q = 0;
    while (q < vn && v[q] != '\x60') ++q;
    // In Mod`hMain, Mod goes to Lunimp and hMain becomes the handle. Without a backquote the whole
    // value is the handle.
    if (q < vn) {
      std::int32_t kind;
      QYFRE* module;
      QYUSM* entry;
      if (!Lunimp(m, std::string_view(v, q), kind, module, entry, stmt)) return false;
      m->nhd = BslTrimR(m, v + q + 1, vn - q - 1);
    } else {
      m->nhd = BslTrimR(m, v, vn);
    }
  }
  return true;
}

}  // namespace

bool PClusWyx(QYFRE* m, QYUSM* ctx, const char* text, QYOPR* stmt, std::int32_t n) {
  // Set before any check, so it holds even when the call returns false.
  m->nho = stmt;
  if (n <= 0) return false;
  bool quoted = false;
  int depth = 0;
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    // LABS=(1, 2), CONN=h splits into two items, as the comma in parentheses has depth 1.
    if (c == ',' && depth == 0) {
      if (!Item(m, ctx, stmt, text + start, i - start)) return false;
      start = i + 1;
    }
  }
  if (quoted || depth != 0 || !Item(m, ctx, stmt, text + start, n - start)) return false;
  Incl(stmt->ste, oprNIL);
  return true;
}
