// The structural scanner: the first pass over a Wyx module's text.
//
// ScanWyx cuts the module text into statement nodes and nests them in blocks;
// it removes comments, expands member calls and braced member lists, reads the
// module header statement with its defines, and leaves every statement's text
// as its node's body for the parser. The text is changed in place (tabs, line
// breaks and a few filler bytes become blanks). Errors go to the script log as a
// two-line entry; the result is false and the module gets frcBADS.
//
//   QYFRE* m = NewQYFRE("Main", {});  SetTextFRE(m, text, err);
//   if (!ScanWyx(m)) ...;  DoneQYFRE(m);
//
// The text is outside input: blocks nest at most kWyxMaxNest deep, parentheses
// at most kWyxMaxParen, and the module text is bounded by SetTextFRE.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/scanopr.h"

inline constexpr std::int32_t kWyxMaxParen = 1000;

bool ScanWyx(QYFRE* m);

// Takes n units from the expansion budget of the module's load (module.h):
// text macros spend what they insert, defines the text parsed again, and node
// blocks past a load's free ones are paid as they are taken (n 0 then checks
// what they left). Once the budget is spent the load is refused: the
// scanner's report at the given line and text ("слишком много раскрытий
// макросов"), frcBADS on the module, and false for this and every later
// expansion of the load. The scan and the parse stop at a refused module (the
// parse checks before each statement), and a window's settings text so
// refused is not applied.
bool SpendExpansion(QYFRE* m, std::int64_t n, std::int32_t line, std::string_view text);

// Parser checks the scanner needs. ChkWithHdr strips a leading "#" (the block
// becomes public) and at sign (a conditional block, with-flag bit 0) from a
// with header, marks a "TYPE" block (bit 2, with its own name table) and wants a
// plain identifier after the at sign. CheckNam tells a plain identifier.
bool ChkWithHdr(QYOPR* node);
bool CheckNam(const char* s, std::int32_t n);
