// Binding of declared type names: declarations (their type, an enumeration
// range, a structure's primary key, display widths and link items), property
// and procedure headings, and the data sources of open statements and of loops
// over data sources. Project mode; failures are log lines and, in a program,
// program errors of the module at the node's line.
//
//   if (!TypyDEC(decl)) ...;      // the declaration compiler
//   TypyPRO(procedure);           // before a procedure's body is compiled
//   TypyOPN(open);  TypyFOR(loop);
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/nodes.h"

// Declarations (typydec.cpp).
bool TypyTpxDEC(QYOPR* decl);
bool TypyDEC(QYOPR* decl);
// The interface widths of a declaration by base type code and size.
void SetDeiWidth(QYOPR* decl, std::uint8_t fbt, std::int32_t size);
// Widths from the source declaration when the declaration has no format.
void DeiWidthDSP(QYOPR* decl);

// Property and procedure headings (typyhead.cpp).
bool TypyPOC(QYOPR* property);
bool TypyPRO(QYOPR* procedure);
// A class's ancestors, and the methods overriding one another along them, are
// followed at most kAncestorMax classes up.
inline constexpr int kAncestorMax = 100;
// A chain of declared type names (type and class equivalences, a variable's
// type aliases) is followed at most kTypeNameChainMax names.
inline constexpr int kTypeNameChainMax = 100;

// Data sources (typysrc.cpp).
bool TypsOPN(QYOPR* open);
bool TypyOPN(QYOPR* open);
bool TypyFOR(QYOPR* loop);
bool TyLSrc(QYOPR* loop, QYFDL* dol);

// One failure of the binders: head + text to the script log and, when the
// module belongs to a program, program (or text when program is empty) as a
// program error at line.
void TypyFail(QYFRE* m, std::int32_t line, std::string_view head, std::string_view text,
              std::string_view program = {});
