// Generated members of a form class written as target text: each statement's
// expressions are given as text, kept in module storage and parsed as a written
// statement would be, so the compiler later binds and compiles them like the
// developer's own. Used by the data-source and lookup-button steps.
//
//   FormText g{m, f};
//   QYOPR* guard = g.If(method, "y");
//   g.Move(guard, "Grid.SrcO", "FDataHandleOpenResult");
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "script/compiler/formcno.h"

struct FormText {
  QYFRE* m;
  QYFRM& f;

  // The caption of the form's boxes: module "." class.
  std::string Who() const;
  // The value list of text, parsed for node (nil for an empty text).
  QYVEL* Expr(QYOPR* node, std::string_view text);
  // Statements appended to the owner's main (then) or else list, or put in
  // front of before when it is given.
  QYOPR* Stmt(QYOPR* owner, std::string_view text, bool then = true, QYOPR* before = nullptr);
  QYOPR* Move(QYOPR* owner, std::string_view target, std::string_view value, bool then = true,
              QYOPR* before = nullptr);
  QYOPR* If(QYOPR* owner, std::string_view condition, bool then = true, QYOPR* before = nullptr);
  // A method of the class right after node, with its own table and the flags,
  // entered in the class's table.
  QYPRO* Method(QYOPR* after, std::string_view name, std::initializer_list<std::uint8_t> flags);
  // A field of the class at the insertion point (which moves to it), entered
  // in the class's table; typed by name, or by base type when fbt is set.
  QYDEC* Field(std::string_view name, std::string_view type, std::uint8_t fbt = 0);
  // A local variable of a method (in front of its first statement).
  QYDEC* Local(QYPRO* method, std::string_view name, std::string_view type);
  // The node moves to the end of the owner's main list and shows again.
  void Take(QYOPR* owner, QYOPR* node);
};

// The name as the target text writes it (0x96 stands for "_").
std::string TargetName(std::string_view name);
