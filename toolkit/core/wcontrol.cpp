// Finding a control's window, and its Esc.
#include "toolkit/core/wcontrol.h"

#include "toolkit/core/keycodes.h"

// Climbs the owner chain, starting with the owner itself, to the nearest window, or gives null;
// Esc sends that window a message asking it to close.
TWForm* WindowOf(TComponent* owner) {
  for (TComponent* c = owner; c; c = c->Owner())
    if (auto* f = dynamic_cast<TWForm*>(c)) return f;
  return nullptr;
}

void CloseOnEsc(TWForm* window, char ch) {
  if (window && KeybCodeCh(static_cast<std::uint8_t>(ch)) == 27) window->SelfMessageAdr(WM_WSELF, kSelfClose);
}
