// String values of settings properties in project mode: the value «"a"+C+C(65)»
// is compiled as an expression and put together piece by piece (strings, the
// initial values of constants, a character cast of a decimal constant); a name
// alone is a string constant seen from the class that uses the settings.
//
//   std::string s;
//   if (!FosStrProject(m, settingsType, mv, warn, s)) ...;   // warn: the settings compiler's warning line
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/core/nodes.h"

// Takes a warning about a settings value that could not be written.
using TFosWarn = std::function<void(std::string_view)>;

// False (and an empty text) when the value cannot be formed; warnings and
// boxes are given here.
bool FosStrProject(QYFRE* m, QYTYP* settingsType, QYMOV* mv, const TFosWarn& warn, std::string& out);
