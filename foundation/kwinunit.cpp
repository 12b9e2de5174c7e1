// The framework unit's start and stop; see kwinunit.h.
#include "foundation/kwinunit.h"

#include "foundation/crc32.h"
#include "foundation/libload.h"

TXList* ListJCHB = nullptr;
TFisaList* ListFisa = nullptr;
SENyr* SemOtladThread = nullptr;

void KwinInitDone(std::uint8_t mode) {
  if (mode == 0) {
    ListJCHB = new TXList;
    ListFisa = new TFisaList;
    SemOtladThread = InitSENyr("SemOtladThread", 1, false);
    InitCrc16Tab();
    LoadAdvAPI();
  } else if (mode == 1) {
    FreeAdvAPI();
    // DoneSENyr takes the pointer by reference and nulls it itself; the two lists need their own
    // null after delete, so that all three globals read null after the stop.
    DoneSENyr(SemOtladThread);
    delete ListJCHB;
    ListJCHB = nullptr;
    delete ListFisa;
    ListFisa = nullptr;
  }
}
