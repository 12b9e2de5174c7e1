// Generated members of a form class written as target text: each statement's
// expressions are given as text, kept in module storage and parsed as a written
// statement would be, so the compiler later binds and compiles them like the
// developer's own. Used by the data-source and lookup-button steps; the
// methods and fields they add come from formgen.h.
//
//   FormText g{m};
//   QYOPR* guard = g.If(method, "y");
//   g.Move(guard, "Grid.SrcO", "FDataHandleOpenResult");
#pragma once

#include <string>
#include <string_view>

#include "script/core/nodes.h"
#include "script/core/values.h"

// Parses texts of a module into value lists for the form generator.
struct FormText {
  QYFRE* m;

  // The value list of text, parsed for node (nil for an empty text).
  QYVEL* Expr(QYOPR* node, std::string_view text);
  // Statements appended to the owner's main (then) or else list, or put in
  // front of before when it is given.
  QYOPR* Stmt(QYOPR* owner, std::string_view text, bool then = true, QYOPR* before = nullptr);
  QYOPR* Move(QYOPR* owner, std::string_view target, std::string_view value, bool then = true,
              QYOPR* before = nullptr);
  QYOPR* If(QYOPR* owner, std::string_view condition, bool then = true, QYOPR* before = nullptr);
  // A local variable of a method (in front of its first statement).
  QYDEC* Local(QYPRO* method, std::string_view name, std::string_view type);
  // The node moves to the end of the owner's main list and shows again.
  void Take(QYOPR* owner, QYOPR* node);
};

// Parses text for node into list, the text kept in module storage where the
// elements point; false when the parser refuses it, or (with an error of the
// program) when it is longer than a node block holds. The one way generated
// statement texts (these and the control protocol's) become value lists.
bool TextList(QYFRE* m, QYOPR* node, std::string_view text, QYVEL*& list);
// The name as the target text writes it (0x96 stands for "_").
std::string TargetName(std::string_view name);
