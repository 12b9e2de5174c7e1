// Reference-counted library loading; see libload.h.
#include "foundation/libload.h"

#include <algorithm>
#include <utility>

// procs takes its size from the member names, as n is already moved from; names must stay declared
// before procs.
TLibLoad::TLibLoad(const char* l, std::vector<std::string> n)
    : lib(l), names(std::move(n)), procs(names.size(), nullptr) {}

namespace {

void Unload(TLibLoad& l) {
  std::fill(l.procs.begin(), l.procs.end(), nullptr);
  if (l.handle) KFreeLib(l.handle);
  l.handle = nullptr;
  l.count = 0;
}

}  // namespace

bool LoadLib(TLibLoad& l) {
  std::lock_guard<std::mutex> g(l.mu);
  if (l.count++ > 0 || !l.lib) return true;
  l.handle = KLoadLib(l.lib);
  bool ok = l.handle != nullptr;
  for (std::size_t i = 0; ok && i < l.names.size(); ++i) {
    l.procs[i] = KGetProc(l.handle, l.names[i]);
    ok = l.procs[i] != nullptr;
  }
  // Clears the entries already found and the count raised above, so that a later call tries the
  // load again.
  if (!ok) Unload(l);
  return ok;
}

void FreeLib(TLibLoad& l) {
  std::lock_guard<std::mutex> g(l.mu);
  // Without this check an extra call would bring the count to -1; the next load would then leave
  // it at 0, and no FreeLib would unload that library.
  if (l.count == 0) return;
  if (--l.count == 0) Unload(l);
}

TLibLoad& NtAPI = *new TLibLoad(nullptr, {"NtQuerySystemInformation"});
TLibLoad& AdvAPI = *new TLibLoad(nullptr, {"CreateWellKnownSid", "ConvertSidToStringSidW", "ConvertSidToStringSidA"});

bool LoadNtAPI() { return LoadLib(NtAPI); }
void FreeNtAPI() { FreeLib(NtAPI); }
bool LoadAdvAPI() { return LoadLib(AdvAPI); }
void FreeAdvAPI() { FreeLib(AdvAPI); }
