// Start and stop of the framework's own unit, called first and last by the
// application runner of the window toolkit:
//   KwinInitDone(0);  ...the program...  KwinInitDone(1);
// The start makes the unit's global list, the record-structure list, the
// semaphore "SemOtladThread" and the 16-bit check table, and loads the security
// functions; the stop releases them in its own order. The record-structure list
// and the security functions belong to later layers, which put their routines
// into the seams (SetKwinSeams); an empty seam does nothing.
// Runs on the user-interface thread before other threads exist and after they ended.
#pragma once

#include <cstdint>

#include "foundation/kobjects.h"
#include "foundation/xlist.h"

// The unit's global list (no routine fills it) and its semaphore.
extern TXList* ListJCHB;
extern SENyr* SemOtladThread;

struct KwinSeams {
  void (*CreateFisaList)() = nullptr;
  void (*FreeFisaList)() = nullptr;
  void (*LoadAdvAPI)() = nullptr;
  void (*FreeAdvAPI)() = nullptr;
};
void SetKwinSeams(const KwinSeams& seams);

// mode 0: start; mode 1: stop; any other mode does nothing.
void KwinInitDone(std::uint8_t mode);
