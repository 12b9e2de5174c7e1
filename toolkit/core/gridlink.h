// Links of controls to key commands of their window's grids (TEGrid): a
// button or label names "GRID.DEL", and a press runs the delete command on
// the window's grid GRID as if the key had been pressed in it.
//
//   SetGridLink(FEGrid, "GRID.DEL", FFrm);   // links the grid the window has now
//   RunGridLink(FEGrid);                     // on a press
//
// The grids live above this library: the grid unit installs the two seams
// that turn a control of a window's list into its grid and run a key command
// on a grid (SetGridLinkSeams), and the one that keeps a grid quiet
// (SetGridQuietSeam). Until then no grid is ever linked.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/keycodes.h"

class IWProtocol;
class TWForm;

// Finds the grid a control edits for, or nil.
using TGridOfControl = TWGrid* (*)(IWProtocol* control);
using TGridKeyCommand = void (*)(TWGrid* grid, std::uint32_t code);  // Runs a key command on a grid.
void SetGridLinkSeams(TGridOfControl gridOf, TGridKeyCommand keyCommand);

// The grid behind a control of a window's list; null for other controls and
// while no grid unit is installed.
TWGrid* GridOf(IWProtocol* control);
// Switches a grid's refreshes off (quiet) or on again; a grid switched on
// refreshes once when it skipped refreshes meanwhile. Installed by the grid unit.
using TGridQuiet = void (*)(TWGrid* grid, bool quiet);
void SetGridQuietSeam(TGridQuiet quiet);
void QuietGrid(TWGrid* grid, bool quiet);

// Parses text into link; a grid part is looked up among the window's grids.
void SetGridLink(TEGrid& link, std::string_view text, const TWForm* window);
// Runs the link's command on its grid; false when there is no grid or no code.
bool RunGridLink(const TEGrid& link);
