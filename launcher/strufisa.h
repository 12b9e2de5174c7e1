// Registration of a record structure from its structure function, for the JSON
// writer of record sources: the structure is found or added by name in a
// structure list, and a structure registered before is checked field by field
// against the function's descriptors (an error box "StruFISA" on a difference).
//
//   FISA* x = CheckStruFISA(list, DescribeOrders);   // null on a mismatch
#pragma once

#include <vector>

#include "foundation/fisa.h"
#include "foundation/fisalist.h"

// A structure function: mode 1 fills the parameters and the field descriptors,
// mode 0 releases what mode 1 made.
using TStruFunc = void (*)(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>& fields);

FISA* CheckStruFISA(TFisaList& list, TStruFunc stru);
