// The form-settings compiler: a settings type (typFOS) and its transactions
// become compiled property values, one value set (TQYAVCL) per object holding
// one value (TQYPVCL) per typed property of the object's class, in the order in
// which the class registered its properties.
//
// The window toolkit registers its classes in the module, then
//
//   CompileFosTYP(type);                         // once; a second call returns at once
//   auto* form = ValueSetOf(&ext->fvi);          // the window's own values
//   for (QYFTR* t = ext->ftf; t; t = t->nxt) ... // each transaction's values
//
// A with-block's object keeps its values in its first block's QYWOS (vis.dat);
// an object property (a font, grid columns) holds a chain of the objects of the
// blocks nested under that name, newest first. A transaction starts from the
// form's values with every "assigned" mark cleared, so it marks only what it
// assigns itself. Nothing here fails: problems are warning lines of the script
// log "Warning * FostCmp[type]. ...", and the value concerned stays unassigned.
// What the compile builds pays the load's budget like the scan and the parse:
// once it is spent the compile stops at the next statement with the scan's
// report and the module's frcBADS, and a window applies none of it.
#pragma once

#include <string_view>

#include "script/core/forms.h"
#include "script/core/registry.h"

// Always true.
bool CompileFosTYP(QYTYP* type);

// A warning of the settings compiler: the script log line
// "Warning * FostCmp[type]. " + text.
void FostWarn(const QYTYP* type, std::string_view text);

// The value set a settings head holds; nil when it holds none.
TQYAVCL* ValueSetOf(const QYMVS* head);
// The value of the property with the upper-case name; nil when the set has none.
TQYPVCL* FindPVCL(const TQYAVCL* set, std::string_view upName);

// Ancestor chains of settings types and nested blocks are followed this deep
// at most; deeper ones are refused with a warning.
inline constexpr int kFosMaxAncestors = 100;
inline constexpr int kFosMaxNesting = 256;
