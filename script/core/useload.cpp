// The use-module loader (see useload.h).
#include "script/core/useload.h"

#include <string>

#include "foundation/cp1251.h"
#include "foundation/sysinfo.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"

namespace {

// Connects a use entry to its module: Luse takes a module the program already has, else LoadNew
// creates, loads and parses it. A parser that meets further uses calls Luse again, so entries form
// a chain through own, and Recursive walks that chain outward to refuse a module that would use
// itself.
constexpr std::string_view kIndent = "       [";

// True (after the log lines) when the module is already on the chain of uses
// that led to this entry.
bool Recursive(QYFRE* m, const QYUSM* entry) {
  std::string chain;
  for (const QYUSM* o = entry->own; o; o = o->own) {
    chain += " [" + std::string(PView(o->nam)) + "]";
    // When A uses B and B uses A, the walk from B's entry for A passes B, then meets A's module,
    // and the logged chain reads " [B] [A]".
    if (o->sre != entry->sre) continue;
    const std::string name(PView(m->nam));
    LogWyx(std::string(kIndent) + name + "] рекурсия !!!"_w);
    LogWyx(std::string(kIndent) + name + "] :" + chain);
    return true;
  }
  return false;
}

bool LoadNew(QYFRE* m, QYUSM* entry, PSTR path, std::uint32_t options) {
  QYPRG* p = m->prg;
  QYUSM* own;
  QYFRE* mod = NewPrgQYFRE(p, PView(entry->nam), own);
  // Set before the parse, because nested uses compare the sre of the entries above them.
  entry->sre = mod;
  if (path) mod->wum = BslPStr(mod, path);
  const PSTR nmc = p->nmc, nmd = p->nmd;
  p->nmc = entry->nam;
  // Passes on the module that started the chain, not the direct user.
  mod->pse = m->pse ? m->pse : m;
  const std::string source = path ? std::string(PView(path)) : ModSrcFRE(m);
  bool ok = false;
  if (source.empty()) {
    LogWyx("Warning * Luse. [" + std::string(PView(m->nam)) + "] " + "Не найден исходник модуля ["_w +
           std::string(PView(entry->nam)) + "]");
    Incl(mod->frc, frcBTXT);
  } else {
    mod->srw = BslStr(mod, source);
    if (LoadText(mod) && ScanWyx(mod)) {
      std::int64_t clock = QPCNow();
      ok = ParsWyxSeam(mod, entry);
      if (options & 1u) {
        p->zcuParsFos += QPCElapsedNs(clock);
        ++p->cntParsFos;
      } else if (!ok) {
        LogWyx("Модуль ["_w + source + "]. ParsWyx -> " + "False");
      }
    }
  }
  p->nmc = nmc;
  p->nmd = nmd;
  return ok;
}

}  // namespace

bool Luse(QYFRE* m, QYUSM* entry, PSTR path, std::uint32_t options) {
  if (!m->prg) {
    LogWyx("Warning * Luse. [" + std::string(PView(m->nam)) + "] модуль без программы ["_w +
           std::string(PView(entry->nam)) + "]");
    return false;
  }
  if (PView(entry->namO) == "ZEZA") m->vcm = entry;
  for (QYUSM* e = m->prg->uni.fir; e; e = e->nxt) {
    if (PView(e->namO) != PView(entry->namO)) continue;
    // Recursive compares sre, so it must be filled first.
    entry->sre = e->sre;
    if (Recursive(m, entry)) return false;
    // A module still marked frcNEWT is loaded now; any other is shared as it is.
    return InSet(e->sre->frc, frcNEWT) ? LoadScanPars(e->sre, entry) : true;
  }
  return LoadNew(m, entry, path, options);
}

bool ConnSystem(QYFRE* m) {
  if (!m->prg) return true;
  if (FindUsm(m->ulp, "SYSTEM")) return false;
  QYNME* name;
  if (!DeclName(m, m->nms, "SYSTEM", 6, nullptr, PNMT_UseM, name, true)) return false;
  QYUSM* sys = NewRec<QYUSM>(m);
  sys->nam = BslStr(m, "SYSTEM");
  sys->namO = name->nam;
  m->sym = sys;
  name->adx = sys;
  return Luse(m, sys, nullptr, 0);
}
