// Reference-counted loading of a shared library and lookup of its entries.
//
//   static TLibLoad m{"libm.so.6", {"cos"}};
//   if (LoadLib(m)) { auto f = reinterpret_cast<double (*)(double)>(m.procs[0]); ... FreeLib(m); }
//
// The first LoadLib loads the library and looks every entry up; a missing
// library or entry leaves nothing loaded and gives false. Later calls only
// count; the library goes with the FreeLib that brings the count back to 0.
// A loader without a library name loads nothing and only counts: the system
// libraries of the original platform (NTDLL, ADVAPI32) do not exist here, and
// nothing calls their entries, so their loaders succeed with null entries.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/sysinfo.h"

// A shared library and the routines looked up in it.
struct TLibLoad {
  TLibLoad(const char* lib, std::vector<std::string> names);
  const char* lib;                  // null: nothing to load on this platform
  std::vector<std::string> names;   // entries looked up at the first load
  std::vector<void*> procs;         // one per name; null while not loaded
  HLIB handle = nullptr;
  std::int32_t count = 0;
  std::mutex mu;
};

bool LoadLib(TLibLoad& l);
void FreeLib(TLibLoad& l);

// The two system libraries; the entries keep their names, in this order.
extern TLibLoad& NtAPI;    // NtQuerySystemInformation
extern TLibLoad& AdvAPI;   // CreateWellKnownSid, ConvertSidToStringSidW, ConvertSidToStringSidA
bool LoadNtAPI();
void FreeNtAPI();
bool LoadAdvAPI();
void FreeAdvAPI();
