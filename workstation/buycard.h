// The buyer card's entry point for the windows that open it: the buyers
// window opens it for a new buyer (Ins) and for the current buyer (Space),
// then refreshes its list whatever the card returned.
//
//   OpenBuyerCard(this, 0, FSELID);                  // a new buyer of the supplier
//   OpenBuyerCard(this, rec.Kyy, rec.PSELID);        // an existing buyer
//
// The card is loaded, shown modally over owner and freed before the call
// returns; a card that could not be loaded shows nothing and gives 0.
#pragma once

#include <cstdint>

#include "platform/vcl/forms.h"

class TWForm;

// kyyRec: the buyer row's key, 0 for a new buyer; kyySel: the supplier's id.
TModalResult OpenBuyerCard(TWForm* owner, std::int32_t kyyRec, std::int32_t kyySel);
