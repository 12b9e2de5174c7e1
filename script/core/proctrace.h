// The procedure stack of a program's compiler and its static call tree.
//
// While procedure bodies compile, the program keeps a stack of the procedures
// being compiled (pps); ProcStackText shows it in messages. When the program
// wants a call trace (trac), every procedure entered gets an object in the call
// tree, and every call met while compiling gets a numbered child of the caller's
// object ("000", "001", ...) whose "call" property names the procedure called.
// A stand-alone module (no program) touches neither.
//
//   TraceEnterProc(m, proc);  ...  CallTraceProc(callee, callNode);  ...  TraceLeaveProc(m);
//
// The trace state is process memory owned by the program (DoneProgram frees it
// with the stack); critical-section entries and marked prefixes are set up by
// whoever makes the state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/jsonobj.h"
#include "script/core/program.h"

// A procedure stack entry (module-record storage).
struct QYPPS {
  QYPPS* prv;  // the previous entry of the list
  QYOPR* pro;  // the procedure
};

// Call-trace flags, bit numbers of QYTRR.ste.
enum QYBTR : std::uint8_t { btrCallsTree, btrCSruntime };

// A critical section: the procedures that enter and leave it, and a third one.
struct QYTSC {
  std::int32_t tag = 0;  // kept in the record; nothing reads it
  std::string pin, pou, pyr;  // pyr empty: none
};
// A marked name prefix, upper case.
struct QYTHI {
  std::string sha;  // prefix text (upper case), zsh its length
};
// One item of the trace stack: a tag and its text.
struct QYTSS {
  std::int32_t tag = 0;  // kept in the record; nothing reads it
  std::string pin;  // kept in the record; nothing reads it
};

// The call-trace state of a program.
struct QYTRR {
  std::uint32_t ste = 0;  // flags (QYBTR)
  std::vector<QYTSC> CS;  // the critical sections
  std::unique_ptr<TObjeListSO> trp;  // the call tree
  std::string root;                  // the first procedure entered
  std::vector<QYTHI> SH;  // the marked prefixes
  std::vector<QYTSS> CSend;  // kept in the record; nothing reads it
  std::string ial;  // kept in the record; nothing reads it
  std::unique_ptr<TObjeListSO> lro;  // kept in the record; nothing reads it
};

// A trace state with an empty call tree, set on the program (an earlier one is freed).
QYTRR* NewTraceState(QYPRG* p);
// Frees the program's procedure stack and trace state.
void DoneTrace(QYPRG* p);

// «module.Class.Outer.Inner.Name» of a procedure node (kind 2 or 3).
std::string TraceProcName(const QYOPR* procedure);
void TraceEnterProc(QYFRE* m, QYOPR* procedure);
void TraceLeaveProc(QYFRE* m);
void CallTraceProc(QYOPR* called, QYOPR* call);
// The stack from the innermost entry outwards as «[Class.Name].[Name]»; n > 0
// shows at most n entries and "..." when more remain.
std::string ProcStackText(const QYPRG* p, std::int32_t n);
// The first critical section naming the procedure as entering (enter), leaving
// or third (enter and third) procedure; nil when none does.
const QYTSC* FindTSC(const QYPRG* p, std::string_view name, bool& enter, bool& third);
