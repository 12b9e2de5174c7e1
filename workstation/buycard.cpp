// The buyer card's entry point (see buycard.h).
#include "workstation/buycard.h"

TModalResult OpenBuyerCard(TWForm* /*owner*/, std::int32_t /*kyyRec*/, std::int32_t /*kyySel*/) {
  return mrNone;
}
