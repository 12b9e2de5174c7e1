// Start and stop of the framework's own unit, called first and last by the
// application runner of the window toolkit:
//   KwinInitDone(0);  ...the program...  KwinInitDone(1);
// The start makes the unit's global list, the process-wide record-structure
// list, the semaphore "SemOtladThread" and the 16-bit check table, and loads
// the security functions; the stop releases them in its own order.
// Runs on the user-interface thread before other threads exist and after they ended.
#pragma once

#include <cstdint>

#include "foundation/fisalist.h"
#include "foundation/kobjects.h"
#include "foundation/xlist.h"

// The unit's global list (no routine fills it), the process-wide
// record-structure list and the unit's semaphore; null outside the run.
extern TXList* ListJCHB;
extern TFisaList* ListFisa;
extern SENyr* SemOtladThread;

// mode 0: start; mode 1: stop; any other mode does nothing.
void KwinInitDone(std::uint8_t mode);
