// A saved enabled state: a control and the Enabled it had before a container
// switched its controls off as a group, so that switching them on again gives
// each its own state back. A control freed meanwhile is simply not found.
//
//   block.push_back({ctl, ctl->Enabled()});  ctl->SetEnabled(false);
//   ...  if (TControl* c = e.ctl.get()) c->SetEnabled(e.enabled);
#pragma once

#include "platform/vcl/controls.h"

// A control whose enabled state was saved, and that state.
struct TEControl {
  TGuarded<TControl> ctl;
  bool enabled = false;
};
