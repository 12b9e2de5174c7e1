// The special statements of the language, compiled into calls of run-time
// routines (project mode): memory and position blocks (memblk.cpp), the
// transaction header (trnstmt.cpp), SQL statements (sqlstmt.cpp), SORT
// statements (sortstmt.cpp) and the CREATE, TEMP, LC and CLOSE statements
// (simpopen.cpp). The statement compiler reaches them through its seams
// (stmt.h); bind.cpp installs them.
//
//   SetStmtSeam(StmtSeam::Sort, &SortCmp);   // done once by the compiler
//
// Each rewrite happens once: a statement compiled again (a copied or cloned
// statement, an owner compiled twice) keeps its rewritten list and answers as
// its first compilation did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"

// «M(P, N)» blocks become GetMem(P, N); FillChar(P^, N, 0); the block's
// statements; FreeMem(P, N). A block without statements gets the three alone.
bool MemBlockCmp(QYFRE* m, QYOPR* w);
// «Pos(...)» blocks: nothing to do.
bool PosBlockCmp(QYFRE* m, QYOPR* w);

// The transaction header statement (vop 10): its plus and minus name lists and
// the errors variable of its transaction block.
bool TransactionCmp(QYFRE* m, QYOPR* s);

// An SQL statement (vop 1) inside a transaction block: the SQL tokens get the
// blanks SQL needs, host variables «:v» become calls that turn the value into
// SQL text at run time (ValueSQLex and its kin), string constants go to code
// page 866.
bool SQLCmp(QYFRE* m, QYOPR* s);

// A SORT statement (vop 11) becomes SortBlkX(handle, ffS, '', [keys], NIL, NIL).
bool SortCmp(QYFRE* m, QYOPR* s);
// The 1-based number of the field upName in the flattened field list of the
// structure (nested structures expanded in place); 0 when absent.
std::int32_t SortFieldNum(QYTYP* structure, std::string_view upName);

// CREATE, TEMP, LC and CLOSE statements become calls of the UBINA routines;
// true when the statement is one of them (its outcome in ok).
bool SimpOpen(QYFRE* m, QYOPR* s, QYVEL*& list, bool& ok);

// ---- shared by the compilers above

// The used module named upName (loaded ones first, then implicit ones); nil.
QYUSM* UsedModuleNamed(QYFRE* m, std::string_view upName);

// The look-up of a data handle named by element e of statement s: a procedure
// parameter or a compiled variable; for a SORT statement (sort) also an open
// statement's handle with its record type, and a variable's element is marked
// velPDC. On success e is bound to the owning procedure; on failure text holds
// the message. missing is the text for an unknown name.
struct QYHND {
  QYNME* entry = nullptr;
  QYOPR* record = nullptr;  // the record type of an open statement's handle
};
bool HandleVEL(QYFRE* m, QYOPR* s, QYVEL* e, bool sort, std::string_view missing, QYHND& out, std::string& text);

// The record structure named by e and its descriptor «FF» + name, both
// compiled; kinds accepted besides a type: PNMT_SelfT when self is set.
bool StructureVEL(QYFRE* m, QYOPR* s, const QYVEL* e, bool self, QYOPR*& type, std::string& text);

// Builds the argument group of a generated call: «name(a, b, ...)».
class TCallVEL {
 public:
  TCallVEL(QYFRE* m, std::string_view routine, QYUSM* from);
  QYVEL* call() const { return call_; }
  // A new argument: a name, a decimal number, an empty string, a copy of the
  // elements first..last (last nil: to the end), or a copy of one element.
  QYVEL* Name(std::string_view text);
  QYVEL* Number(std::string_view text);
  QYVEL* EmptyString();
  QYVEL* Copy(const QYVEL* first, const QYVEL* last = nullptr);
  QYVEL* CopyOne(const QYVEL* e);
  // A new argument of kind with nothing in it (a group to fill).
  QYVEL* Element(QYTYV kind);
  // Appends to the current argument.
  QYVEL* Then(QYTYV kind);

 private:
  QYVEL* Next(QYTYV kind);
  QYFRE* m_;
  QYVEL* call_;
  QYVEL* group_;
  QYVEL* at_ = nullptr;
};

// A name element with a pooled copy of text.
QYVEL* PooledName(QYFRE* m, std::string_view text);
