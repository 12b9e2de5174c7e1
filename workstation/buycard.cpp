// The buyer card's entry point (see buycard.h).
#include "workstation/buycard.h"

#include <memory>

#include "workstation/editcln.h"

TModalResult OpenBuyerCard(TWForm* owner, std::int32_t kyyRec, std::int32_t kyySel) {
  const auto card = std::make_unique<TEDITCLN>(owner, kyyRec, kyySel);
  return card->ShowCard();
}
