// Name binding (see bind.h).
#include "script/compiler/bind.h"

#include <string>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "script/compiler/compile.h"
#include "script/compiler/formbody.h"
#include "script/compiler/formevt.h"
#include "script/compiler/formmenu.h"
#include "script/compiler/formsrc.h"
#include "script/compiler/special.h"
#include "script/compiler/stmt.h"
#include "script/compiler/typrcmp.h"
#include "script/compiler/typytyp.h"
#include "script/compiler/vclbind.h"
#include "script/core/datadesc.h"
#include "script/core/links.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/genfisa.h"
#include "script/parser/lookup.h"

namespace {

std::string Name(const QYNME* e) { return std::string(PView(e->nam)); }

bool HasNode(std::int32_t kind) {
  return (kind >= 2 && kind <= 7) || (kind >= 9 && kind <= 11) || (kind >= 20 && kind <= 22) || kind == 24 || kind == 34;
}

bool Silent(std::int32_t kind) {
  switch (kind) {
    case 1: case 14: case 16: case 17: case 19: case 23: case 25: case 26: case 27: case 32:
    case 37: case 38: case 39: case 40: return true;
    default: return false;
  }
}

bool IsHex(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

bool CompileNameX(QYNME* entry) {
  if (!entry) return false;
  const std::int32_t kind = entry->typ;
  if (HasNode(kind)) {
    if (entry->adx) return CompileOprOnce(static_cast<QYOPR*>(entry->adx));
    LogWyx("!! CompileNameX. [" + Name(entry) + "] np^.adx=NIL");
    return false;
  }
  if (kind == 19 && entry->adx && static_cast<QYDDA*>(entry->adx)->ccn)
    return CompileOprOnce(static_cast<QYDDA*>(entry->adx)->ccn);
  if (kind == 12) {
    auto* value = static_cast<QYOPR*>(entry->adx);
    return value && CompileOprOnce(value->own);
  }
  if (!Silent(kind)) LogWyx(".. CompileNameX [" + Name(entry) + "] " + StrInt(kind));
  return false;
}

bool CompileOprRef(QYOPR* node) { return CompileOprOnce(node); }

void CompileNameALL(QYFRE* m, std::string_view name) {
  bool top;
  if (QYNME* e = wyxFindO(m, name, nullptr, top, false)) CompileNameX(e);
  else LogWyx("Warning * CompileNameALL. Не найден объект ["_w + std::string(name) + "]");
}

void CompStdProc(QYFRE* m, std::string_view upName) {
  QYNME* e = m->nmp ? m->nmp->GetNameO(BslStr(m, upName)) : nullptr;
  if (e && e->typ == PNMT_Proc && e->adx) {
    CompilePro(m, static_cast<QYOPR*>(e->adx));
    return;
  }
  ErrBoxWyx("CompStdProc: не найти процедуры ["_w + std::string(upName) + "] в модуле ["_w + std::string(PView(m->nam)) + "]",
            "CompStdProc");
}

void CompVisProc(QYFRE* m, std::string_view name, std::int32_t line) {
  bool top;
  QYNME* e = wyxFindO(m, name, nullptr, top, false);
  QYUSM* from = m->fno;  // the look-up leaves the used module it went through
  if (e && e->typ == PNMT_Proc && e->adx) {
    CompilePro(m, static_cast<QYOPR*>(e->adx));
    if (from) {
      // the link keeps the slot's address: the slot lives with the calling module
      auto** slot = static_cast<QYNME**>(GetMemQYFRE(m, sizeof(QYNME*)));
      *slot = e;
      LipsNME(m, from->sre, slot, "CompVisProc", nullptr);
    }
    return;
  }
  if (m->prg) ErrModPRG(m->prg, m, line, "Не видна процедура ["_w + std::string(name) + "]");
}

bool HexConstVEL(QYVEL* e) {
  if (!e) return false;
  if (const QYVEL* p = e->prv) {
    switch (p->typ) {
      case tyvNAM: case tyvCNN: case tyvCNH: case tyvPNT: case tyvFLD: case tyvCPC: case tyvCPQ: return false;
      default: break;
    }
  }
  QYVEL* next = e->nxt;
  if (!next || (next->typ != tyvCNN && next->typ != tyvNAM) || !IsHex(VText(next))) return false;
  // the content moves over member by member; e keeps its own links
  QYVEL* prv = e->prv;
  QYVEL* top = e->top;
  QYVEL* after = next->nxt;
  QYVEL* sub = next->bot;
  QYVEL* own = e;
  DropVEL(own);  // a text of its own that e had goes back first
  CopyVEL(next, e);
  e->ufr = next->ufr;
  e->oif = next->oif;
  e->zif = next->zif;
  e->nmo = next->nmo;
  e->vac = next->vac;
  if (InSet(next->ste, velFMT)) {  // the owned text passes to e
    Incl(e->ste, velFMT);
    Excl(next->ste, velFMT);
  }
  e->prv = prv;
  e->top = top;
  e->nxt = after;
  if (after) after->prv = e;
  e->bot = sub;
  for (QYVEL* s = sub; s; s = s->nxt) s->top = e;
  next->bot = nullptr;
  next->nxt = next->prv = nullptr;
  DropVEL(next);
  e->typ = tyvCNH;
  return true;
}

// The data-source and lookup-button steps of form classes join whatever form
// steps are installed already.
namespace {
const bool g_formSourcesInstalled = [] {
  TFormSteps steps = SetFormSteps({});
  steps.sources = &Sur;
  steps.lookups = &Guiders;
  SetFormSteps(steps);
  return true;
}();
}  // namespace

// The parser's generators (descriptors, selections, the settings merge) compile
// and bind through these once the compiler is part of the program; types other
// than settings types compile with the type compiler.
namespace {
const bool g_genCompilerInstalled =
    (SetWyxGenCompiler({&CompileNameALL, &CompileOprOnce, &CompileOprRef, &CompileVCL, &CompilePropVCL}),
     SetCmpHook(oprTYP, &TyprCmp), true);
}  // namespace

// The form body, menu, panel and event steps join the installed form steps
// field by field.
namespace {
const bool g_formStepsInstalled = [] {
  TFormSteps s = SetFormSteps({});
  s.body = &FormBody;
  s.menu = &GenMenu;
  s.panels = &FormPanels;
  s.events = &GenEvents;
  SetFormSteps(s);
  return true;
}();
}  // namespace

// The special statements: SQL, transaction header, SORT, memory and position
// blocks, and the statements over local table files.
namespace {
const bool g_specialInstalled =
    (SetStmtSeam(StmtSeam::Sql, &SQLCmp), SetStmtSeam(StmtSeam::Transaction, &TransactionCmp),
     SetStmtSeam(StmtSeam::Sort, &SortCmp), SetStmtSeam(StmtSeam::MemBlock, &MemBlockCmp),
     SetStmtSeam(StmtSeam::PosBlock, &PosBlockCmp), SetSimpOpen(&SimpOpen), true);
}  // namespace

// The type compiler's steps after the member walk: the widths of record fields
// that carry a difference link, and the control protocol of project classes.
#include "script/compiler/protsyn.h"
#include "script/compiler/typy.h"
namespace {
void FieldDifFinish(QYFRE*, QYOPR* decl) { DeiWidthDSP(decl); }
const bool g_typeStepsInstalled = (SetTypeSteps({&FieldDifFinish, &ProtocolTYP}), true);
}  // namespace
