// The expression compiler: binds a parsed value list to the names it uses and
// rewrites the elements that stand for built-in constructs («x += 1» into
// Inc(x,1), "$FF" into one hexadecimal constant, KEY(ALT+F5) into a key code,
// names embedded in strings into conversions), so that statement compilers and
// the expression text writer work on a resolved list.
//
//   if (!CompileVEL(m, node, node->cel, 0)) ...;   // reported in the log (and as program errors)
//
// Rewrites may replace the list's first element, hence the list by reference.
// Look-up statistics and call-trace edges are kept only for modules of a program.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/nodes.h"

// Flag bits of CompileVEL: what the value list being compiled may hold, set by
// its caller (a declaration, a with-block header, a data loop).
enum QYVCF : std::uint32_t {
  vcfRecInit = 1,    // the list initialises a declaration of a record type
  vcfPrograms = 2,   // the pseudo-name PROGRAMS is allowed
  vcfDataSrc = 4,    // flagged data tables stand for "FSrcd"
  vcfWithHdr = 16,   // a with-block header
  vcfDataAlias = 32  // data-alias names are accepted
};

bool CompileVEL(QYFRE* m, QYOPR* node, QYVEL*& list, std::uint32_t flags);

// "Warning * CompileVEL.[module]  text" in the script log.
void VelWarn(QYFRE* m, std::string_view text);
// The same with "line N. " in front; in a program also a program error.
void VelErr(QYFRE* m, QYOPR* node, std::string_view text);

// "$" standing alone inside a transaction block: e becomes the call
// LastInsertKey([window,] source, errors) of the block's transaction; false
// (logged, e unchanged) outside any transaction block.
bool SQLkey(QYFRE* m, QYOPR* statement, QYVEL* e);
// The used-module entry that declares a transaction's object, and its name:
// the toolkit module and the window parameter in a window's procedure, else
// the transaction's own module entry and no name.
QYUSM* TrnModVCL(QYFRE* m, QYTRD* trd, PSTR& name);
// The nearest owner of node that is a transaction block; nil for none.
QYOPR* TransactionBlock(QYOPR* node);

// Binding context of one list: the record type whose members the next name
// denotes, a second record tried after it, flags and the enumeration context.
struct QYVCX {
  QYTYP* rec = nullptr;
  QYTYP* rec2 = nullptr;
  std::uint8_t flg = 0;  // bit 0: members with the public flag; bit 1: the record context stops
  QYOPR* enu = nullptr;
};

// The string output of a string element: names after ¤ become conversions
// joined with "+" after it (strout.cpp); false after an error line.
bool InCns(QYFRE* m, QYOPR* node, QYVEL* e, const QYVCX& ctx);
// The longest chain of constants that a string output follows: steps from a
// constant to the one its value names.
inline constexpr int kConstChainMax = 100;
