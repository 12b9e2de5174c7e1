// The canonical text of a module's syntax tree and of value lists, for tests
// that compare trees with the forms they expect.
//
// One line per node, indented two blanks per level: the kind's name, the set
// state flags in brackets, the body in quotes and the value list after ":".
// An else list follows its owner's main list under a line "else". Value lists
// print each element as its kind and quoted text, a sub-list in parentheses.
// Bytes outside 0x20..0x7E and the characters " and \ print as \xHH.
//
//   NAM"WIDTH" MOV("1")  ->  DumpVELs(list) == R"(NAM"WIDTH" MOV(CNN"1"))"
#pragma once

#include <string>

struct QYFRE;
struct QYOPR;
struct QYVEL;

std::string DumpTree(const QYFRE* m);
std::string DumpNode(const QYOPR* node);  // the node and its lists
std::string DumpVELs(const QYVEL* list);
