// The parser driver: the walk over a module's nodes, the dispatch by node kind
// and the use lines of modules of a program.
#include "script/parser/parse.h"

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/exppars.h"
#include "script/core/scan.h"
#include "script/core/scanopr.h"
#include "script/core/useload.h"
#include "script/core/wyxlog.h"
#include "script/parser/moduse.h"
#include "script/parser/sectline.h"
#include "script/parser/siblings.h"
#include "script/parser/utils.h"

namespace {

thread_local int g_depth = 0;

std::string Body(const QYOPR* n) { return std::string(n->bod ? std::string_view(n->bod, n->szo) : std::string_view()); }

// A use-line problem: the log line and, in a program, the program's error list.
void UseWarn(QYFRE* m, const QYOPR* node, const std::string& text) {
  LogWyx("Warning * Usep. [" + std::string(PView(m->nam)) + "] " + text);
  if (m->prg) ErrNamPRG(m->prg, PView(m->nam), node->inl, text);
}

bool UseItem(QYFRE* m, QYUSM* ctx, QYOPR* node, const char* s, std::int32_t n) {
  PSTR trimmed = BslTrim(m, s, n);
  ShortStr name(PView(trimmed));
  if (!CheckNam(name) && !IsPlainName(PView(trimmed))) {
    UseWarn(m, node, "слово ["_w + std::string(PView(trimmed)) + "] не является идентификатором"_w);
    return false;
  }
  const std::string_view item = PView(trimmed);
  if (CmpSSI(item, PView(m->nam)) == 0) return false;
  const std::string caption(PView(m->nam));
  if (FindUsmUp(m->ulp, item)) {
    WarnBoxWyx("Повторное подключение модуля "_w + std::string(item), caption);
    return false;
  }
  QYNME* declared;
  if (!DeclName(m, m->nms, item.data(), static_cast<std::int32_t>(item.size()), nullptr, PNMT_UseM, declared, true)) {
    WarnBoxWyx("[" + std::string(item) + "] уже имеется"_w, "use");
    return false;
  }
  QYUSM* e = AddUsm(m, m->ulp, ctx);
  e->nam = BslStr(m, item);
  e->namO = declared->nam;
  declared->adx = e;
  return LuseWyx(m, e);
}

}  // namespace

void LogChildFail(std::string_view prefix, const QYOPR* child, ChildLog style) {
  std::string line(prefix);
  if (child->typ == oprPRO) line += " in procedure [" + std::string(PView(As<QYPRO>(child)->nam)) + "]";
  else if (child->typ == oprWTH && (style == ChildLog::If || style == ChildLog::With)) line += " in with [" + Body(child) + "]";
  else if (child->typ == oprTYP) line += " in record [" + std::string(PView(As<QYTYP>(child)->nam)) + "]";
  else if (child->typ == oprSMP && style == ChildLog::Record) line += " in [" + Body(child) + "]";
  else line += " in " + StrInt(child->typ) + " [" + Body(child) + "]";
  LogWyx(line);
}

bool ParseList(QYFRE* m, QYUSM* ctx, QYOPR* first, std::string_view prefix, ChildLog style) {
  bool ok = true;
  for (QYOPR* n = first; n && !InSet(m->frc, frcBADS);) {
    QYOPR* next;
    if (!POperWyx(m, ctx, n, next)) {
      ok = false;
      LogChildFail(prefix, n, style);
    }
    n = next;
  }
  return ok && !InSet(m->frc, frcBADS);
}

// The scanner opens blocks up to level kWyxMaxNest - 1, so the statements of
// the deepest block are parsed kWyxMaxNest + 1 levels down.
bool NestRoom(QYFRE* m, std::size_t levels) {
  if (static_cast<std::size_t>(g_depth) + levels <= kWyxMaxNest + 1) return true;
  LogWyx("Error * POperWyx. [" + std::string(PView(m->nam)) + "] слишком глубокая вложенность"_w);
  return false;
}

bool POperWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYOPR*& next) {
  next = node->nxtO;
  if (IsOprOff(node)) return true;
  // the load was refused, or what it built spent its budget (scan.h)
  if (!SpendExpansion(m, 0, node->inl, std::string_view(node->bod, static_cast<std::size_t>(std::max(node->szo, 0)))))
    return false;
  node->uro += m->iot;
  if (!NestRoom(m, 1)) return false;
  ++g_depth;
  bool ok = true;
  switch (node->typ) {
    case oprSMP: ok = PSimpWyx(m, ctx, node); break;
    case oprSEC: ok = SectLineWyx(m, node, next); break;
    case oprIFU: ok = PIfWyx(m, ctx, node); break;
    case oprCAS: ok = PCaseWyx(m, ctx, node); break;
    case oprWTH: ok = PWithWyx(m, ctx, node); break;
    case oprTYP: ok = PTypeWyx(m, ctx, node, next); break;
    case oprPRO: case oprPRT: ok = PProcWyx(m, ctx, node); break;
    case oprCSA: ok = PCsArWyx(m, ctx, node); break;
    case oprENU: ok = PEnumWyx(m, ctx, node, next); break;
    case oprFOR: ok = PLForWyx(m, ctx, node); break;
    default: break;
  }
  --g_depth;
  return ok;
}

bool Usep(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  if (node->typ != oprSMP || n <= 5 || !SameKW(t, 4, "-USE")) return true;
  std::int32_t p = 4;
  while (p < n && t[p] == '_') ++p;
  if (p >= n || (t[p] != ' ' && t[p] != '.')) return false;
  Incl(node->ste, oprNIL);
  if (t[p] == '.') {
    std::int32_t q = ++p;
    while (q < n && IsNamChar(t[q])) ++q;
    ShortStr cond(DropUnder(PView(BslTrim(m, t + p, q - p))));
    if (!CheckNam(cond)) return false;
    UpStrSP(cond);
    if (!m->dfc->GetName(cond.view())) return true;
    p = q;
  }
  bool ok = true;
  for (std::int32_t start = p, i = p; i <= n; ++i)
    if (i == n || t[i] == ',') {
      if (!UseItem(m, ctx, node, t + start, i - start)) ok = false;
      start = i + 1;
    }
  return ok;
}

bool ParsWyx(QYFRE* m, QYUSM* ctx) {
  const SiblingScope siblings;
  bool ok = true;
  if (m->prg)
    for (QYOPR* n = m->fir; n; n = n->nxtO)
      if (!Usep(m, ctx, n)) ok = false;
  if (!ConnSystem(m)) WarnBoxWyx("Ошибка подключения модуля SYSTEM"_w, PView(m->nam));
  ok = ParseList(m, ctx, m->fir, ".. parser-error [" + std::string(PView(m->nam)) + "]", ChildLog::Driver) && ok;
  if (InSet(m->frc, frcBADS)) return false;
  PostParsWyx(m, ctx);
  Incl(m->frc, frcROUT);
  if (m->prg && InSet(m->prg->fpr, fprExPars)) ExportPars(m);
  return ok;
}

// Modules of a program are parsed through the core's parser seam.
namespace {
const bool g_parserInstalled = (SetWyxParser(&ParsWyx), true);
}  // namespace
