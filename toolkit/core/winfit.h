// Whether a window lies wholly where it can be seen: an MDI child in its
// frame's area, any other window on the screen. The window tests and the
// end-to-end driver check every window with it at each screen size the
// program supports.
//
//   for (const std::string& fault : PlaceFaults(form)) ...  // "VIEWPRL: 11 past the bottom of the frame's area"
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/forms.h"

// One line per side the window's outer edge passes, with the pixels it passes by.
std::vector<std::string> PlaceFaults(const TForm& w);
