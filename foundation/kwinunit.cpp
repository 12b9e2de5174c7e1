// The framework unit's start and stop; see kwinunit.h.
#include "foundation/kwinunit.h"

#include "foundation/crc32.h"

TXList* ListJCHB = nullptr;
SENyr* SemOtladThread = nullptr;

namespace {

KwinSeams gSeams;

void Call(void (*fn)()) {
  if (fn) fn();
}

}  // namespace

void SetKwinSeams(const KwinSeams& seams) { gSeams = seams; }

void KwinInitDone(std::uint8_t mode) {
  if (mode == 0) {
    ListJCHB = new TXList;
    Call(gSeams.CreateFisaList);
    SemOtladThread = InitSENyr("SemOtladThread", 1, false);
    InitCrc16Tab();
    Call(gSeams.LoadAdvAPI);
  } else if (mode == 1) {
    Call(gSeams.FreeAdvAPI);
    DoneSENyr(SemOtladThread);
    delete ListJCHB;
    ListJCHB = nullptr;
    Call(gSeams.FreeFisaList);
  }
}
