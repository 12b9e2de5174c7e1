// The procedure compiler CompilePro (declared in bind.h): a procedure of a
// program's module is compiled once, its heading bound, the statements a
// call-trace configuration asks for added (critical sections entered and left,
// thread procedures), then every statement of its body compiled through the
// dispatcher.

#include <string>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/numtext.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/proctrace.h"
#include "script/core/wyxlog.h"

namespace {

QYPRO* Pro(QYOPR* p) { return As<QYPRO>(p); }

// Compares the upper-cased name, so "inIftype" and "IniFType" both match.
bool IsInifType(PSTR typeName) {
  const std::string t = UpStr(PView(typeName));
  return t == "INIFTYPE" || t == "BZ_INIFTYPE";
}

void LogInifParams(QYFRE* m, QYPRO* p) {
  for (const QYPRA* a = p->frp; a; a = a->nxt) {
    // A parameter with a base type code is skipped even when its type name matches: a heading
    // entry with fbt 7 and the name IniFType is not logged.
    if (a->fbt != 0 || !a->typ || !IsInifType(a->typ)) continue;
    std::string owner;
    if (InSet(p->kste, proMET) && p->cls) owner = std::string(PView(As<QYTYP>(p->cls)->nam)) + ".";
    LogWyx("Info * CompilePro. InifType-параметр ["_w + std::string(PView(a->nam)) + ":" + std::string(PView(a->typ)) +
           "]" + " в процедуре ["_w + owner + std::string(PView(p->nam)) + "] модуля ["_w + std::string(PView(m->nam)) +
           "]");
  }
}

// Gives a generated statement the argument group ('text').
void StringArgument(QYOPR* s, const std::string& text) {
  // s must not be null. The text ends up as a string element inside an argument group, so the tag
  // 3 gives CPC(STR"3").
  QYFRE* m = s->pam;
  QYVEL* group = AppVEL(s->cel, tyvCPC);
  QYVEL* str = SubVEL(group, tyvSTR);
  SetVELText(str, BsoStr(m, text));
}

// A plain statement at the start or the end of the body.
QYOPR* BodyStatement(QYFRE* m, QYPRO* p, bool first, const char* text) {
  // An empty body has neither a first nor a last statement to insert beside, so both cases fall
  // through to building the statement directly under p.
  PSTR t = BslStr(m, text);
  if (first && p->fir) return ForSMP(m, p->fir, t);
  if (!first && p->lst) return AftSMP(m, p->lst, t);
  return ConstrSMP(m, p, true, t);
}

// Needs m->prg and its trac to be set; CompileBody checks both before calling.
void CriticalSections(QYFRE* m, QYPRO* p) {
  const QYTRR* t = m->prg->trac;
  if (!InSet(t->ste, btrCSruntime)) return;
  const std::string name = TraceProcName(p);
  bool enter = false, third = false;
  // FindTSC picks the role: enter false puts LeaveCS at the start, enter true puts EnterCS at the
  // end, and third makes that EnterCS conditional.
  const QYTSC* cs = FindTSC(m->prg, name, enter, third);
  if (!cs) return;
  const std::string tag = StrInt(cs->tag);
  if (enter) {
    LogWyx("! добавить вход в кр.секцию ["_w + tag + "] в конец ["_w + name + "]");
    QYOPR* s;
    // With third set, EnterCS goes under a new IFU on Result, so the section is entered only when
    // the procedure reports success. A failed IFU leaves s null, hence the check before the
    // argument is attached.
    if (third) {
      QYOPR* cond = ConstrIFU(m, p, true, BslStr(m, "Result"));
      s = cond ? ConstrSMP(m, cond, true, BslStr(m, "EnterCS")) : nullptr;
    } else {
      s = BodyStatement(m, p, false, "EnterCS");
    }
    if (s) StringArgument(s, tag);
  } else {
    StringArgument(BodyStatement(m, p, true, "LeaveCS"), tag);
    LogWyx("! добавить выход из кр.секции ["_w + tag + "] в начало ["_w + name + "]");
  }
}

// Runs after CriticalSections so that its statements become the outermost pair: InThrCS lands
// before a LeaveCS already put at the start, OutThrCS after an EnterCS already put at the end.
void ThreadProcedure(QYFRE* m, QYPRO* p) {
  const QYTRR* t = m->prg->trac;
  if (!InSet(t->ste, btrCSruntime) || !InSet(p->kste, proTHR)) return;
  LogWyx("  компилится функция потока ["_w + TraceProcName(p) + "]");
  StringArgument(BodyStatement(m, p, true, "InThrCS"), std::string(PView(p->nam)));
  BodyStatement(m, p, false, "OutThrCS");
}

bool CompileBody(QYFRE* m, QYPRO* p) {
  Incl(p->ste, oprCMP);  // from here a recursive request sees p compiled
  if (m->prg && InSet(p->kste, proMET) && (InSet(p->kste, proVRT) || InSet(p->kste, proDYN))) ++m->prg->ClcQ;
  // An assembler body returns here, before the trace step, so no critical section or thread
  // statements are added to it.
  if (InSet(p->kste, proASM)) {
    for (QYOPR* s = p->fir; s; s = s->nxtO) Incl(s->ste, oprCMP);
    return true;
  }
  // Must come before the loop below, which then compiles the added statements together with the
  // written ones.
  if (m->prg && m->prg->trac) {
    CriticalSections(m, p);
    ThreadProcedure(m, p);
  }
  // The result of CompileOpr is dropped: a statement that fails does not make the procedure fail.
  // Nested procedures and declarations are passed over.
  for (QYOPR* s = p->fir; s; s = s->nxtO)
    if (s->typ != oprPRO && s->typ != oprDEC) CompileOpr(m, s);
  return true;
}

}  // namespace

bool CompilePro(QYFRE*, QYOPR* node) {
  if (!node || (node->typ != oprPRO && node->typ != oprPRT)) return false;
  QYPRO* p = Pro(node);
  QYFRE* m = node->pam;
  // Refused before the counters change, so each request for such a procedure warns again.
  if (InSet(p->kste, proSAY)) {
    LogWyx("! Warning * CompilePro. [" + std::string(PView(p->nam)) + "] proSAY ...");
    return false;
  }
  // Only the request that raises cql from 0 to 1 goes on. Later ones, and recursive ones made
  // while the body is compiling, are answered from the oprCMP mark.
  if (++p->cql != 1) return InSet(p->ste, oprCMP);
  Excl(p->ste, oprCMP);
  if (m->prg) ++m->prg->cntCompilePro;
  TraceEnterProc(m, p);
  if (InSet(p->kste, proMEF)) p->wsf = BslStr(m, "Self");
  TypyPRO(p);
  bool ok = false;
  // These procedures still get their heading bound and are counted, but oprCMP stays clear, so
  // repeated requests return false as well.
  if (!InSet(p->kste, proWEI) && !InSet(p->kste, proWEE)) {
    LogInifParams(m, p);
    ok = CompileBody(m, p);
  }
  TraceLeaveProc(m);
  return ok;
}
