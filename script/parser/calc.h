// The expression parser: statement text to a value list.
//
// PCalcWyx cuts a piece of text into value elements in source order; every
// parenthesis and bracket group becomes one element holding its contents as a
// sub-list. It does not order operators (the compiler does). On the way it
// replaces defined names by their text's list, declares variables written
// «Type'name», resolves "SYSTEM." and module qualifiers «Mod`name», and uses
// the modules a few library calls need.
//
//   QYVEL* list;
//   if (!PCalcWyx(m, ctx, node->bod, node, list, node->oif, node->szo)) ...;   // Osd(node).err, .ser
//
// A settings file is outside input: mismatched or unclosed brackets (319),
// open strings and characters that are no operator (320) fail the parse;
// groups nest at most kWyxMaxParen deep, counted through define expansions;
// define expansion nests at most kWyxMaxDefineDepth deep, else the parse fails
// with a log line; and every expansion is paid from the expansion budget of the
// module's load (SpendExpansion), past which the parse and the load are refused.
#pragma once

#include <cstdint>

#include "script/core/values.h"

inline constexpr int kWyxMaxDefineDepth = 64;

// list receives the first element (nil for an empty text); an element's oif is
// baseOffset + its position in the text, or -1 when baseOffset is -1.
bool PCalcWyx(QYFRE* m, QYUSM* ctx, const char* text, QYOPR* node, QYVEL*& list, std::int32_t baseOffset,
              std::int32_t n);
