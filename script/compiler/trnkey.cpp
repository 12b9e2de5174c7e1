// The transaction key "$" of a transaction block: the key that the last insert
// of the block's transaction produced, read by the run-time routine
// LastInsertKey (see expr.h).
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/bind.h"
#include "script/compiler/expr.h"
#include "script/core/builders.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"

QYOPR* TransactionBlock(QYOPR* node) {
  for (QYOPR* o = node ? node->own : nullptr; o; o = o->own)
    if (o->typ == oprWTH && (As<QYWTH>(o)->kste >> wthTRD & 1u) && As<QYWTH>(o)->ext) return o;
  return nullptr;
}

QYUSM* TrnModVCL(QYFRE* m, QYTRD* trd, PSTR& name) {
  name = trd->wpn;
  if (trd->wpn && m->vcm) return m->vcm;
  if (!trd->vos) name = nullptr;
  return trd->vos;
}

bool SQLkey(QYFRE* m, QYOPR* statement, QYVEL* e) {
  QYOPR* block = TransactionBlock(statement);
  if (!block) {
    LogWyx("Warning * SQLkey. Не найдена транзакция"_w);
    return false;
  }
  auto* trd = static_cast<QYTRD*>(As<QYWTH>(block)->ext);
  if (trd->vos && trd->vos->sre) CompStdProc(trd->vos->sre, "LASTINSERTKEY");
  PSTR window = nullptr;
  e->typ = tyvNAM;
  e->tst = 0;
  SetVELText(e, BslStr(m, "LastInsertKey"));
  e->oif = -1;
  e->mds = TrnModVCL(m, trd, window);
  // (window, source, errors): the source is the transaction's connection
  QYVEL* group = InsVEL(e, tyvCPC);
  QYVEL* arg = nullptr;
  if (window) {
    arg = SubVELNam(group, PView(window));
    arg = AppVEL(arg, tyvZAP);
  }
  if (trd->src) {
    arg = arg ? AppVELsCopy(arg, trd->src) : SubVELsCopy(group, trd->src);
  } else {
    arg = arg ? AppVELNam(arg, "0") : SubVELNam(group, "0");
    arg->typ = tyvCNN;
  }
  arg = AppVEL(arg, tyvZAP);
  const PSTR errors = trd->der ? As<QYDEC>(trd->der)->nam : nullptr;
  AppVELNam(arg, errors ? PView(errors) : std::string_view());
  return true;
}
