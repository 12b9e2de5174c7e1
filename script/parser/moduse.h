// Module use from the parser: by name (use lines, qualifiers, library calls),
// the toolkit's modules, the module of a known base class, and the implicit use
// of a module named in a qualified name (Lunimp).
//
// Modules are used only in a program. In a stand-alone module (a window's
// settings text) every use is refused with one log line and the statement that
// asked fails like any bad statement; a settings file is outside input and must
// never reach the module loader.
//
//   QYUSM* e;  if (!UseModWyx(m, ctx, "KLIB", e, true)) ...;
#pragma once

#include <string_view>

#include "script/core/module.h"

// What the program layer does for a use in a program: find the used-module
// entry by name in ulp (then uli unless pub), move it to ulp on a public use,
// or declare the name and load the module through a new entry. The program
// layer installs it; without it a use in a program is refused as well.
struct TWyxUseSeam {
  virtual ~TWyxUseSeam() = default;
  // UseModWyx steps 2 to 4 (implicit false) or Lunimp steps 2 and 3 (implicit
  // true, the entry goes to uli); kind is 16 for a module entry, module the
  // used module.
  virtual bool Use(QYFRE* m, QYUSM* ctx, std::string_view name, bool pub, bool implicit, QYUSM*& entry,
                   QYFRE*& module) = 0;
};
TWyxUseSeam* SetWyxUseSeam(TWyxUseSeam* seam);

bool UseModWyx(QYFRE* m, QYUSM* ctx, std::string_view name, QYUSM*& entry, bool pub);
// ZEZA (kept as m->vcm), CLASSES, FORMS, MENUS, KRTTI, KWIN and KLIB, once per module.
void UseToolkitMods(QYFRE* m, QYUSM* ctx);
// BAZIS uses GDR; TQBJECT and TOBJELIST use KWIN; BDSK uses KLIB; LBLK uses SRUB;
// any other class name: false, nothing used.
bool UseClassMod(QYFRE* m, QYUSM* ctx, std::string_view className, bool pub);
// The module part of a qualified name: the module itself (kind 16, module m),
// a module used already or one used from now on. False with kind 0 and nil out
// parameters when it cannot be resolved.
bool Lunimp(QYFRE* m, QYUSM* ctx, std::string_view name, std::int32_t& kind, QYFRE*& module, QYUSM*& entry);
