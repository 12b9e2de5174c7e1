// The procedure compiler: a procedure of a program's module is compiled once,
// its heading bound, the statements a call-trace configuration asks for added
// (critical sections entered and left, thread procedures), then every statement
// of its body compiled through the dispatcher.
//
//   SetTypyPRO(MyHeadingBinder);          // the heading binder of the type layer
//   bool ok = CompilePro(m, procNode);    // also the dispatcher's kind 2
#pragma once

#include "script/core/nodes.h"

// Binds a procedure heading's types; its result is not used here. Until the
// type layer installs one, headings stay as the parser left them.
using TTypyPRO = bool (*)(QYOPR* procedure);
TTypyPRO SetTypyPRO(TTypyPRO fn);
