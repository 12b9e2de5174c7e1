// Module use by name, toolkit modules, class modules and implicit use.
#include "script/parser/moduse.h"

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"
#include "script/core/fosgen.h"
#include "script/core/wyxlog.h"
#include "foundation/files.h"

namespace {

WyxLuseFn g_luse = nullptr;

bool IsSelf(const QYFRE* m, std::string_view name) { return CmpSSI(PView(m->nam), name) == 0; }

// A use where no program can serve it: refused with one log line.
bool Refuse(const QYFRE* m, std::string_view routine, std::string_view name) {
  LogWyx("Error * "_w + std::string(routine) + ". [" + std::string(PView(m->nam)) + "] модуль ["_w +
         std::string(name) + "] не подключить без программы"_w);
  return false;
}

void Unlink(QYUML& list, QYUSM* e) {
  (e->prv ? e->prv->nxt : list.fir) = e->nxt;
  (e->nxt ? e->nxt->prv : list.lst) = e->prv;
  e->prv = e->nxt = nullptr;
}

void Append(QYUML& list, QYUSM* e) {
  e->prv = list.lst;
  (list.lst ? list.lst->nxt : list.fir) = e;
  list.lst = e;
}

// A new entry for name, declared as a used module; the loader fills it.
bool NewEntry(QYFRE* m, QYUML& list, QYUSM* owner, QYNME* declared, std::string_view name, QYUSM*& entry) {
  entry = AddUsm(m, list, owner);
  entry->nam = BslStr(m, name);
  entry->namO = declared->nam;
  declared->adx = entry;
  return LuseWyx(m, entry);
}

}  // namespace

bool LuseWyx(QYFRE* m, QYUSM* entry) { return g_luse && g_luse(m, entry); }

WyxLuseFn SetWyxLuse(WyxLuseFn fn) {
  WyxLuseFn old = g_luse;
  g_luse = fn;
  return old;
}

bool UseModWyx(QYFRE* m, QYUSM* ctx, std::string_view name, QYUSM*& entry, bool pub) {
  entry = nullptr;
  if (IsSelf(m, name)) return true;
  if (!m->prg) return Refuse(m, "UseModWyx", name);
  std::int64_t start = QPCNow();
  QYUSM* e = FindUsmUp(m->ulp, name);
  if (!e && (e = FindUsmUp(m->uli, name)) && pub) {
    Unlink(m->uli, e);
    Append(m->ulp, e);
    e->own = ctx;
    m->nms->DropName(e->namO);
    RegNameIn(m, m->nmp, PView(e->namO).data(), static_cast<std::int32_t>(PView(e->namO).size()), e, PNMT_UseM);
  }
  m->prg->zcuTypeUseM += QPCElapsedNs(start);
  ++m->prg->cntTypeUseM;
  if (e) {
    entry = e;
    return true;
  }
  QYNME* declared;
  if (DeclName(m, m->nms, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_UseM, declared, pub))
    return NewEntry(m, pub ? m->ulp : m->uli, pub ? ctx : nullptr, declared, name, entry);
  if (m->nch && m->nch->typ == PNMT_UseM) entry = static_cast<QYUSM*>(m->nch->adx);
  return true;
}

void UseToolkitMods(QYFRE* m, QYUSM* ctx) {
  if (InSet(m->frc, frcSUSE)) return;
  Incl(m->frc, frcSUSE);
  for (std::string_view name : {"ZEZA", "CLASSES", "FORMS", "MENUS", "KRTTI", "KWIN", "KLIB"}) {
    QYUSM* e;
    if (UseModWyx(m, ctx, name, e, true) && e) ++e->qus;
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

bool Lunimp(QYFRE* m, std::string_view name, std::int32_t& kind, QYFRE*& module, QYUSM*& entry,
            const QYOPR* node) {
  kind = 0;
  module = nullptr;
  entry = nullptr;
  if (IsSelf(m, name)) {
    kind = PNMT_UseM;
    module = m;
    return true;
  }
  if (!m->prg) return Refuse(m, "Lunimp", name);
  QYUSM* e = FindUsmUp(m->ulp, name);
  if (!e) e = FindUsmUp(m->uli, name);
  bool ok = true;
  if (!e) {
    QYNME* declared;
    if (!DeclName(m, m->nms, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_UseM, declared, false)) {
      const std::string text = "имя ["_w + std::string(name) + "] принадлежит другому объекту"_w;
      LogWyx("Error * Lunimp. " + text);
      ErrModPRG(m->prg, m, node ? node->inl : 0, text);
      return false;
    }
    ok = NewEntry(m, m->uli, nullptr, declared, name, e);
  }
  kind = PNMT_UseM;
  entry = e;
  module = e->sre;
  return ok;
}

bool NewFormModule(QYFRE* m, std::string_view name) {
  const std::string_view own = PView(m->srw);
  const std::size_t cut = own.find_last_of("\\/");
  if (!m->prg || cut == std::string_view::npos) return false;
  const std::string path = std::string(own.substr(0, cut + 1)) + std::string(name) + ".wyx";
  QYSYL list{};
  list.way = BslStr(m, path);
  if (!list.way) return false;
  GenQYSYL(m, list);
  if (!FileExist(path)) return false;
  LogWyx("! [" + std::string(PView(m->nam)) + "] Создан модуль формы ["_w + path + "]");
  Incl(m->prg->fpr, fprFNW);
  Incl(m->frc, frcCREF);
  return true;
}
