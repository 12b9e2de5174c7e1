// The compiler's entry for one syntax node and the small routines its passes
// share: the dispatcher by node kind, compile-once, counted raw blocks and the
// date and time record types.
//
// The statement kinds go to their compilers (stmt.h). A hook installed for a
// kind replaces its compiler; the compiler of type nodes other than settings
// types is reached only through the hook table (without one: false; bind.cpp
// installs TyprCmp). A settings type (typFOS) is always compiled by the
// form-settings compiler.
//
//   SetCmpHook(oprTYP, MyTypeCompiler);        // a later layer fills its kind
//   bool ok = CompileOprOnce(node);             // a recursive request gets true
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/qbject.h"
#include "script/core/nodes.h"

// The compiler of one node kind: (module, node) -> compiled.
using TCmpHook = bool (*)(QYFRE* m, QYOPR* node);
// Installs the compiler of kind (for kind 10 the compiler of types other than
// settings types) and returns the one it replaces; nil restores the built one.
TCmpHook SetCmpHook(int kind, TCmpHook hook);

// Compiles node by its kind: switched-off nodes give false untouched; on true
// the node gets oprCMP and its module frcROUT, on false it loses oprCMP. An
// exception inside is logged and raised again.
bool CompileOpr(QYFRE* m, QYOPR* node);
// At most once per node: a node met again, also while it is being compiled,
// answers its stored result.
bool CompileOprOnce(QYOPR* node);

extern MEMSTAT MemWyxCmp;
// Raw zero-filled blocks of the compiler's short-lived lists, counted.
void CntGetCmp(void*& p, std::size_t size);
void CntFreeCmp(void*& p, std::size_t size);

// The type BZ_DATEL for code 26, BZ_TIMEL for 27, looked up from scope; nil for
// every other code and, after an error box, for a name missing or not a type.
QYOPR* FindBzType(QYFRE* m, QYOPR* scope, std::int32_t code);
