// Binding of the toolkit's classes for the windows a program generates: the
// window class TWForm and the class of each control kind are looked up in the
// program's toolkit module (QYPRG.mxv) once per program, compiled, and the
// members generated code calls are compiled with them. Project mode only;
// failures are log lines.
//
//   CompileFormVCL(m, node);         // TWForm and its members, once
//   CompileVCL(m, control);          // control->tyc := the class of its kind
//   CompilePropVCL(m, control, "TEXT");
#pragma once

#include <string_view>

#include "script/core/forms.h"

void CompileVCL(QYFRE* m, TVFIN* t);
// Binds TWForm (looked up from node) while the program has no window class.
void CompileFormVCL(QYFRE* m, QYOPR* node);
void CompileFormObjVCL(QYFRE* m, std::string_view name);
// The transaction members of the window class, once per program.
void CompileFormTraVCL(QYOPR* with);
void CompilePropVCL(QYFRE* m, TVFIN* t, std::string_view name);
