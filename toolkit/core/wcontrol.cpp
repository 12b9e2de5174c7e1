// Finding a control's window.
#include "toolkit/core/wcontrol.h"

TWForm* WindowOf(TComponent* owner) {
  for (TComponent* c = owner; c; c = c->Owner())
    if (auto* f = dynamic_cast<TWForm*>(c)) return f;
  return nullptr;
}
