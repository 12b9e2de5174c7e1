// Module use by name, toolkit modules, class modules and implicit use.
#include "script/parser/moduse.h"

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"

namespace {

TWyxUseSeam* g_seam = nullptr;

bool IsSelf(const QYFRE* m, std::string_view name) { return CmpSSI(PView(m->nam), name) == 0; }

// A use where the program layer cannot serve it: refused with one log line.
bool Refuse(const QYFRE* m, std::string_view routine, std::string_view name) {
  LogWyx("Error * "_w + std::string(routine) + ". [" + std::string(PView(m->nam)) + "] модуль ["_w +
         std::string(name) + "] не подключить без программы"_w);
  return false;
}

}  // namespace

TWyxUseSeam* SetWyxUseSeam(TWyxUseSeam* seam) {
  TWyxUseSeam* old = g_seam;
  g_seam = seam;
  return old;
}

bool UseModWyx(QYFRE* m, QYUSM* ctx, std::string_view name, QYUSM*& entry, bool pub) {
  entry = nullptr;
  if (IsSelf(m, name)) return true;
  if (!m->prg || !g_seam) return Refuse(m, "UseModWyx", name);
  QYFRE* used = nullptr;
  return g_seam->Use(m, ctx, name, pub, false, entry, used);
}

void UseToolkitMods(QYFRE* m, QYUSM* ctx) {
  if (InSet(m->frc, frcSUSE)) return;
  Incl(m->frc, frcSUSE);
  for (std::string_view name : {"ZEZA", "CLASSES", "FORMS", "MENUS", "KRTTI", "KWIN", "KLIB"}) {
    QYUSM* e;
    UseModWyx(m, ctx, name, e, true);
    if (name == "ZEZA") m->vcm = e;
  }
}

bool UseClassMod(QYFRE* m, QYUSM* ctx, std::string_view className, bool pub) {
  struct Pair { std::string_view cls, mod; };
  static constexpr Pair kMods[] = {
      {"BAZIS", "GDR"}, {"TQBJECT", "KWIN"}, {"TOBJELIST", "KWIN"}, {"BDSK", "KLIB"}, {"LBLK", "SRUB"}};
  for (const Pair& p : kMods)
    if (CmpSSI(p.cls, className) == 0) {
      QYUSM* e;
      return UseModWyx(m, ctx, p.mod, e, pub);
    }
  return false;
}

bool Lunimp(QYFRE* m, QYUSM* ctx, std::string_view name, std::int32_t& kind, QYFRE*& module, QYUSM*& entry) {
  kind = 0;
  module = nullptr;
  entry = nullptr;
  if (IsSelf(m, name)) {
    kind = PNMT_UseM;
    module = m;
    return true;
  }
  if (!m->prg || !g_seam) return Refuse(m, "Lunimp", name);
  if (!g_seam->Use(m, ctx, name, false, true, entry, module)) {
    entry = nullptr;
    module = nullptr;
    return false;
  }
  kind = PNMT_UseM;
  return true;
}
