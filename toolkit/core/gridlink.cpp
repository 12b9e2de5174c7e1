// The grid seams and the two link operations.
#include "toolkit/core/gridlink.h"

#include "toolkit/core/wform.h"

namespace {
TGridOfControl gGridOf = nullptr;
TGridKeyCommand gKeyCommand = nullptr;
}  // namespace

void SetGridLinkSeams(TGridOfControl gridOf, TGridKeyCommand keyCommand) {
  gGridOf = gridOf;
  gKeyCommand = keyCommand;
}

void SetGridLink(TEGrid& link, std::string_view text, const TWForm* window) {
  ParseGridKey(link, text, [window](std::string_view name) -> TWGrid* {
    IWProtocol* c = window ? window->FindGrid(name) : nullptr;
    return c && gGridOf ? gGridOf(c) : nullptr;
  });
}

bool RunGridLink(const TEGrid& link) {
  if (!link.FGridObj || link.FGridCode == 0 || !gKeyCommand) return false;
  gKeyCommand(link.FGridObj, link.FGridCode);
  return true;
}
