// The statement compilers that the node dispatcher CompileOpr runs by node
// kind: plain statements, if and try, loops, case and case branches,
// enumerations, with-blocks, assignments, declarations and jumps; open
// statements and loops over data handles (dsrc.cpp).
//
// The special statement forms are compiled through seams: the SQL,
// transaction-header and SORT statements (by operation code), the open and
// close forms of plain statements, and the memory and position blocks. The
// compiler installs its own (special.h, installed in bind.cpp); tests may
// replace them. Without a seam such a statement compiles to false; a block
// still compiles its statements.
//
//   SetStmtSeam(StmtSeam::Sql, MySqlCompiler);
//   bool ok = CompileOpr(m, node);     // compile.h
#pragma once

#include "script/compiler/compile.h"

// The statement kinds whose compilers are installed from outside.
enum class StmtSeam { Sql, Transaction, Sort, MemBlock, PosBlock, Count };
// Installs a compiler of one statement form; returns the one it replaces.
TCmpHook SetStmtSeam(StmtSeam which, TCmpHook hook);
// The open and close forms of plain statements and assignments: true when the
// statement is one (its result in ok).
using TSimpOpen = bool (*)(QYFRE* m, QYOPR* node, QYVEL*& list, bool& ok);
TSimpOpen SetSimpOpen(TSimpOpen fn);

bool SimpCmp(QYFRE* m, QYOPR* node);
bool IfCmp(QYFRE* m, QYOPR* node);
bool LoopCmp(QYFRE* m, QYOPR* node);
bool CaseCmp(QYFRE* m, QYOPR* node);
bool CsArCmp(QYFRE* m, QYOPR* node);
// An enumeration whose bitset size names a standard type keeps that type's
// code and length (fbt, zsv); always true.
bool EnumCmp(QYFRE* m, QYOPR* node);
bool WithCmp(QYFRE* m, QYOPR* node);
bool MoveCmp(QYFRE* m, QYOPR* node);
bool DeclCmp(QYFRE* m, QYOPR* node);
bool JumpCmp(QYFRE* m, QYOPR* node);

// Data-source statements (dsrc.cpp): an open statement, and the rewrite of a
// loop over the records of a data handle (true when rewritten).
bool OpenCmp(QYFRE* m, QYOPR* node);
bool FrameLoopCmp(QYFRE* m, QYOPR* loop);

// The procedure that holds node, nil for none.
QYOPR* EnclosingProc(const QYOPR* node);
