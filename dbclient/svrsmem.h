// The registry of running database access services in shared memory.
//
// Every service registers its client name in one named block ("VoskoShaMemCli",
// 2196 bytes, per user, guarded by its mutex "VoskoShaMemCli_mux"): at most 16
// services at a time, and a name that is registered already is refused, so two
// instances of one program do not run under one client name. A slot is given
// back at the service's end only while it still holds this object's number and
// name, so an instance whose name was deleted and taken by another instance
// never frees the newer one's slot. To tell a newer registration of the same
// name in the same slot from its own, a registration whose name leaves room
// writes a random token into the last 8 bytes of the slot's name field, behind
// the short string, where readers of the name never look.
//   TSvrsMem reg(&serv, "Brenmoor_cli");   if (!reg.GutRegistr()) ... refused ...
//   TSvrsMem(nullptr, "").DeleteName("Brenmoor_cli");   // what the runner offers
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbclient/dbserv.h"
#include "foundation/sharedmem.h"

inline constexpr std::uint32_t kSvrsSize = 2196;
inline constexpr std::int32_t kSvrsSlots = 16;
inline constexpr std::uint32_t kSvrsSlotSize = 137;
inline constexpr std::size_t kSvrsNameMax = 128;

// The shared block through which the services of one computer know each other.
class TSvrsMem : public TSharedMem {
 public:
  // Maps the block; with a non-empty name, registers it. serv (or none) takes the lines.
  TSvrsMem(TDbcServ* serv, std::string_view name, const std::string& block = "VoskoShaMemCli");
  ~TSvrsMem() override;

  bool Registr();
  void UnRegistr();
  bool DeleteName(std::string_view name);
  void OutProt(const std::string& s) override;
  bool GutRegistr() const { return FGut; }
  // Registered services now.
  std::int32_t Use();

  bool FEsg = false;  // a live slot of the same name was met
  std::int32_t FPos = 0;

 private:
  unsigned char* Slot(std::int32_t k) const;
  bool NameIs(std::int32_t k, std::string_view name) const;
  TDbcServ* Fserv;
  std::string FNameS;
  unsigned char FField[kSvrsNameMax + 1] = {};  // the name field as this object wrote it
  std::uint32_t FMoment = 0;
  unsigned char* FMem = nullptr;
  bool FGut = false;
};
