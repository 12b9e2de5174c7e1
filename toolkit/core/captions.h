// Captions a window shows badly: a caption that starts outside its parent's
// client area, a label whose text is wider than the label, or a panel's that
// does not fit inside the border and bevels the panel draws (cut). The
// window tests and the end-to-end driver check every window with it at each
// screen size the program supports.
//
//   for (const std::string& fault : CaptionFaults(form)) ...  // "EDNAME_FLab: starts outside"
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"

// Calls visit(control, parent) for every shown control under root, depth
// first; a hidden control's children are passed over with it.
void ForShownControls(TWinControl* root, const std::function<void(TControl&, TWinControl&)>& visit);

// The shown controls under root, depth first: one line per fault, the
// control's name (or class) and what is wrong.
std::vector<std::string> CaptionFaults(TWinControl* root);
