// Key names of case branches and form-method key parameters.
//
// KeyNameVEL turns an element naming a key («F05», «S» with Ctrl, «ESC») into
// the key constant of the window toolkit's key-command code space: the element
// becomes a hexadecimal character word (tyvCNH, character × 256) when the key
// has a character, else a four-digit scan code (tyvCNN; "0000" for a key
// combination without one), and its tst the key-command code.
//
//   QYVEL* e = NewVELNam(m, "F05");
//   KeyNameVEL(m, e, false, false, false);   // true: CNN "0063", tst 1109
#pragma once

#include "script/core/values.h"

// False (the element unchanged) for a text that is no key name valid with the
// modifiers; names compare without case and with exact length.
bool KeyNameVEL(QYFRE* m, QYVEL* e, bool ctrl, bool alt, bool shift);
