// The grid seams and the two link operations.
#include "toolkit/core/gridlink.h"

#include "toolkit/core/wform.h"

namespace {
// Plain function pointers, null until installed, so each use below tests its pointer before
// calling through it.
TGridOfControl gGridOf = nullptr;
TGridKeyCommand gKeyCommand = nullptr;
TGridQuiet gQuiet = nullptr;
}  // namespace

void SetGridLinkSeams(TGridOfControl gridOf, TGridKeyCommand keyCommand) {
  gGridOf = gridOf;
  gKeyCommand = keyCommand;
}

TWGrid* GridOf(IWProtocol* control) { return control && gGridOf ? gGridOf(control) : nullptr; }

void SetGridQuietSeam(TGridQuiet quiet) { gQuiet = quiet; }

// Does nothing for a null grid, so the result of GridOf can be passed unchecked.
void QuietGrid(TWGrid* grid, bool quiet) {
  if (grid && gQuiet) gQuiet(grid, quiet);
}

void SetGridLink(TEGrid& link, std::string_view text, const TWForm* window) {
  ParseGridKey(link, text, [window](std::string_view name) -> TWGrid* {
    // Without a window the name resolves to a null control, which GridOf answers with null.
    return GridOf(window ? window->FindGrid(name) : nullptr);
  });
}

bool RunGridLink(const TEGrid& link) {
  if (!link.FGridObj || link.FGridCode == 0 || !gKeyCommand) return false;
  gKeyCommand(link.FGridObj, link.FGridCode);
  // True means only that the command was handed over; the seam returns no outcome.
  return true;
}
