// The canonical text of a module's syntax tree and of value lists, for tests
// that compare trees with the forms they expect.
//
// One line per node, indented two blanks per level: the kind's name, the set
// state flags in brackets, the body in quotes and the value list after ":".
// An else list follows its owner's main list under a line "else". Value lists
// print either element by element (VelPrint::Kinds: each element's kind and
// quoted text, a sub-list in parentheses), which shows how the parser classed
// each token, or as the Wyx text the expression writer makes of them
// (VelPrint::Wyx), the form in which the language shows an expression.
// Bytes outside 0x20..0x7E, the backslash and (in quotes) " print as \xHH.
//
//   NAM"WIDTH" MOV("1")  ->  DumpVELs(list) == R"(NAM"WIDTH" MOV(CNN"1"))"
//                            WyxVELs(list) == "WIDTH:=1"
#pragma once

#include <string>

struct QYFRE;
struct QYOPR;
struct QYVEL;

// How a tree dump prints value elements: by kind or as Wyx text.
enum class VelPrint { Kinds, Wyx };

std::string DumpTree(const QYFRE* m, VelPrint style = VelPrint::Kinds);
std::string DumpNode(const QYOPR* node, VelPrint style = VelPrint::Kinds);  // the node and its lists
std::string DumpVELs(const QYVEL* list);
// The list in Wyx notation (VelToPas with its module); "" for nil.
std::string WyxVELs(const QYVEL* list);
