// The node dispatcher and the compiler's support routines (see compile.h).
#include "script/compiler/compile.h"

#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/fos.h"
#include "script/compiler/stmt.h"
#include "script/compiler/typy.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

// Sends one syntax node to the compiler for its kind and keeps the outcome in flags.
// CompileOprOnce stands in front of CompileOpr, which filters out switched-off nodes and leaves
// the choice to Dispatch; there an installed hook goes before the built-in case. The hook table
// and the memory counters are shared by the whole program, so whoever replaces a hook for a while
// has to put the old one back.
MEMSTAT MemWyxCmp;

namespace {

TCmpHook gHooks[kOprKinds] = {};

std::string Mod(const QYFRE* m) { return std::string(PView(m->nam)); }

bool Dispatch(QYFRE* m, QYOPR* node) {
  const bool settings = node->typ == oprTYP && InSet(As<QYTYP>(node)->kste, typFOS);
  // The range test comes before the index, so a kind outside the table goes on to the switch
  // instead of reading past the array.
  if (TCmpHook hook = node->typ >= 0 && node->typ < kOprKinds && !settings ? gHooks[node->typ] : nullptr)
    return hook(m, node);
  switch (node->typ) {
    case oprSMP: return SimpCmp(m, node);
    case oprPRO: return CompilePro(m, node);
    case oprPRT: TypyPRO(node); return true;
    case oprFOR: return LoopCmp(m, node);
    case oprIFU: return IfCmp(m, node);
    case oprCAS: return CaseCmp(m, node);
    case oprCSA: return CsArCmp(m, node);
    case oprENU: return EnumCmp(m, node);
    case oprWTH: return WithCmp(m, node);
    case oprTYP:
      if (InSet(As<QYTYP>(node)->kste, typFOS)) return CompileFosTYP(As<QYTYP>(node));
      break;
    case oprMOV: return MoveCmp(m, node);
    case oprDEC: return DeclCmp(m, node);
    case oprJMP: return JumpCmp(m, node);
    case oprOPN: return OpenCmp(m, node);
    case oprPOC: TypyPOC(node); return true;
    case oprREF: return true;
    case oprOPX: {
      // Nothing is compiled here: the answer is whether the open statement it points to already
      // carries oprCMP, so that one has to be compiled earlier.
      const QYOPN* open = As<QYOPX>(node)->opn;
      return open && InSet(open->ste, oprCMP);
    }
    case oprSEC: case oprBRK: case oprDIR: case oprK16: case oprCNL: case oprMAC: return false;
    default: break;
  }
  return false;
}

}  // namespace

TCmpHook SetCmpHook(int kind, TCmpHook hook) {
  if (kind < 0 || kind >= kOprKinds) return nullptr;
  TCmpHook old = gHooks[kind];
  gHooks[kind] = hook;
  return old;
}

bool CompileOpr(QYFRE* m, QYOPR* node) {
  if (!node || IsOprOff(node)) return false;
  bool ok;
  try {
    ok = Dispatch(m, node);
  } catch (...) {
    LogWyx("EXCEPTION in CompileOpr.[" + Mod(m) + "] typ=" + StrInt(node->typ));
    throw;
  }
  if (ok) {
    Incl(node->ste, oprCMP);
    // Set by a success and not taken back by a later failure, unlike the node's own flag.
    Incl(m->frc, frcROUT);
  } else {
    Excl(node->ste, oprCMP);
  }
  return ok;
}

bool CompileOprOnce(QYOPR* node) {
  if (!node) return false;
  if (InSet(node->ste, oprCMW)) return node->rys;
  Incl(node->ste, oprCMW);
  // Stored before the call, because oprCMW is already set and a request from inside the compile
  // reads this field; the real answer replaces it afterwards.
  node->rys = true;
  node->rys = CompileOpr(node->pam, node);
  return node->rys;
}

void CntGetCmp(void*& p, std::size_t size) {
  p = CountedAlloc(MemWyxCmp, size);
  std::memset(p, 0, size);
}

void CntFreeCmp(void*& p, std::size_t size) {
  // The size must be the one given to CntGetCmp, or the two byte counters no longer balance. A
  // null block is not counted.
  if (p) CountedFree(MemWyxCmp, p, size);
  p = nullptr;
}

QYOPR* FindBzType(QYFRE* m, QYOPR* scope, std::int32_t code) {
  if (code != fbtDate && code != fbtTime) return nullptr;
  const std::string name = code == fbtDate ? "BZ_DATEL" : "BZ_TIMEL";
  bool top;
  QYNME* e = wyxFindO(m, name, scope, top, false);
  if (!e) {
    ErrBoxWyx("Не найти ["_w + name + "] ?!", Mod(m));
    return nullptr;
  }
  if (e->typ != PNMT_Type && e->typ != PNMT_SelfT) {
    ErrBoxWyx("Не тип ["_w + name + "] ?! " + StrInt(e->typ), Mod(m));
    return nullptr;
  }
  return static_cast<QYOPR*>(e->adx);
}
