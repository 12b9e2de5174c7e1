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

#include "script/core/program.h"

// The use-module loader: loads and parses the module of a new used-module
// entry. The layer that loads a program's modules installs it; without one a
// new use fails.
using WyxLuseFn = bool (*)(QYFRE* m, QYUSM* entry);
WyxLuseFn SetWyxLuse(WyxLuseFn fn);
// Loads the module of a new entry through the installed loader.
bool LuseWyx(QYFRE* m, QYUSM* entry);

bool UseModWyx(QYFRE* m, QYUSM* ctx, std::string_view name, QYUSM*& entry, bool pub);
// ZEZA (kept as m->vcm), CLASSES, FORMS, MENUS, KRTTI, KWIN and KLIB, once per module.
void UseToolkitMods(QYFRE* m, QYUSM* ctx);
// BAZIS uses GDR; TQBJECT and TOBJELIST use KWIN; BDSK uses KLIB; LBLK uses SRUB;
// any other class name: false, nothing used.
bool UseClassMod(QYFRE* m, QYUSM* ctx, std::string_view className, bool pub);
// The module part of a qualified name met in node's statement: the module
// itself (kind 16, module m), a module used already or one used from now on
// (kind 16, its entry and module). False with kind 0 and nil out parameters
// when it cannot be resolved.
bool Lunimp(QYFRE* m, std::string_view name, std::int32_t& kind, QYFRE*& module, QYUSM*& entry,
            const QYOPR* node);

// Writes the form module «name» (the form, its fonts, no controls) beside the
// module's own source file, logs "! [M] Создан модуль формы [path]" and marks
// the program (fprFNW) and the module (frcCREF). False without a program or a
// source path, and when the file could not be written.
bool NewFormModule(QYFRE* m, std::string_view name);
