// The record-structure descriptor generator of a program's data structures:
// for a record type marked as a data structure it adds to the module the
// declarations that describe its layout at run time (the field names m S F, the
// column texts cf S, the captions ch S, the field array af S and the descriptor
// ff S, all typed constants), and to the module's initialisation section the
// call RegInitStru(Addr(ff S), ...) that registers the descriptor at start.
//
//   GenFisaOnce(m, type);     // parser, expression and open compilers: once per type
//   GenFisaCoTYP(m, type);    // the co-structure of a record with interface fields
//
// Sizes and offsets follow the target's field sizes (FbtSize), never the host's.
// The compiler is reached through a seam (SetWyxGenCompiler) because the parser
// is built below it; without one the generated nodes are left uncompiled.
#pragma once

#include <string_view>

#include "script/core/program.h"

struct TVFIN;
// The compiler's operations the generators call.
struct WyxGenCompiler {
  void (*nameAll)(QYFRE* m, std::string_view name);  // compile a name found anywhere from m
  bool (*once)(QYOPR* node);                          // compile a node once
  bool (*ref)(QYOPR* node);                           // compile the node a reference stands for
  void (*vcl)(QYFRE* m, TVFIN* control);              // bind a control to its toolkit class
  void (*propVcl)(QYFRE* m, TVFIN* control, std::string_view member);  // bind a member of its class
};
// Installs the compiler's operations; returns the ones replaced.
WyxGenCompiler SetWyxGenCompiler(const WyxGenCompiler& c);
const WyxGenCompiler& WyxGenCompile();

// Describes the type's own fields; sets typFSA. False when the descriptor's
// names could not be declared.
bool GenFisaTYP(QYFRE* m, QYOPR* type);
// Describes the co-structure of a typFIN record (its generated field list), once
// (typFSS).
void GenFisaCoTYP(QYFRE* m, QYOPR* type);
// The longest chain of record types whose fields are flattened into one
// record, the outermost included; every walk over nested record fields
// (descriptors, selections, grid columns, sort keys) keeps to it.
inline constexpr int kFisaNestMax = 100;
// A flattened record holds at most this many fields and bytes: a descriptor's
// counts and offsets are 16-bit. A walk over a record's nested fields visits
// at most this many declarations, so that records holding other records
// twice over cannot make it grow beyond the record's own size.
inline constexpr int kFisaFieldMax = 65535;
