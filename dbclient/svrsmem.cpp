// The registry of running database access services in shared memory.
#include "dbclient/svrsmem.h"

#include <unistd.h>

#include <cstring>
#include <random>

#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/lebytes.h"
#include "foundation/logfile.h"

// Keeps a shared table of running services: a live count, then numbered slots holding a name and a
// start moment. Construction maps the block and claims a slot for a non-empty name; destruction
// gives it back. An empty name only maps, which is enough for Use and DeleteName. Changes to count
// and slots happen under the block's lock, so the two stay in step.
TSvrsMem::TSvrsMem(TDbcServ* serv, std::string_view name, const std::string& block)
    : TSharedMem(block, kSvrsSize), Fserv(serv), FNameS(name.substr(0, kSvrsNameMax)) {
  FMem = static_cast<unsigned char*>(AdrMem());
  if (!FMem) {
    OutProt("Error * TSvrsMem.Create. Доступ к памяти вызвал ошибки. ErrorCreateFile="_w +
            std::to_string(ErrorCreateFile()) + ", ErrorMappingView=" + std::to_string(ErrorMappingView()));
    return;
  }
  if (!FNameS.empty()) FGut = Registr();
}

TSvrsMem::~TSvrsMem() {
  if (FGut) UnRegistr();
}

void TSvrsMem::OutProt(const std::string& s) {
  if (Fserv) Fserv->OutProt(s);
  else LogToFile(ShortStr("TSvrsMem.txt"), s, 0);
}

// Slots count from 1 behind the 4-byte total: slot 2 starts at 141, and slot 16 at 2059, ending
// exactly at 2196.
unsigned char* TSvrsMem::Slot(std::int32_t k) const { return FMem + 4 + (k - 1) * kSvrsSlotSize; }

bool TSvrsMem::NameIs(std::int32_t k, std::string_view name) const {
  const unsigned char* p = Slot(k);
  const std::size_t len = p[4];
  return len == name.size() && len <= kSvrsNameMax && std::memcmp(p + 5, name.data(), len) == 0;
}

std::int32_t TSvrsMem::Use() {
  if (!FMem) return 0;
  Lock();
  const std::int32_t n = GetI32(FMem);
  UnLock();
  return n;
}

bool TSvrsMem::Registr() {
  if (!FMem) return false;
  Lock();
  std::int32_t use = GetI32(FMem) + 1;
  bool ok = false;
  if (use > kSvrsSlots) {
    --use;
    OutProt("Error * TSvrsMem.Registr. Превышен лимит серверов "_w + std::to_string(kSvrsSlots));
  } else {
    // The whole table is searched before a slot is taken, as a duplicate may sit behind a free
    // one.
    for (std::int32_t k = 1; k <= kSvrsSlots && !FEsg; ++k) FEsg = GetI32(Slot(k)) != 0 && NameIs(k, FNameS);
    for (std::int32_t k = 1; k <= kSvrsSlots && !FEsg && !ok; ++k) {
      unsigned char* p = Slot(k);
      if (GetI32(p) != 0) continue;
      FPos = k;
      PutI32(p, k);
      FField[0] = static_cast<unsigned char>(FNameS.size());
      std::memcpy(FField + 1, FNameS.data(), FNameS.size());
      // The token needs 8 spare bytes, so names up to 120 characters get one; longer ones are told
      // apart by number, name and moment alone.
      if (FNameS.size() + 8 <= kSvrsNameMax) {
        std::random_device rd;
        const std::uint64_t token = (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ static_cast<std::uint64_t>(getpid());
        PutI64(FField + kSvrsNameMax + 1 - 8, static_cast<std::int64_t>(token));
      }
      std::memcpy(p + 4, FField, sizeof FField);
      FMoment = NowDaTi();
      PutU32(p + 133, FMoment);
      ok = true;
    }
    if (!ok) --use;
  }
  PutI32(FMem, use);
  UnLock();
  return ok;
}

void TSvrsMem::UnRegistr() {
  if (!FMem || FPos < 1) return;
  Lock();
  // Only a slot that is still ours: our name may have been deleted and taken since.
  unsigned char* p = Slot(FPos);
  // The full field is compared, token included, so a later registration under the same name
  // doesn't match.
  if (GetI32(p) == FPos && std::memcmp(p + 4, FField, sizeof FField) == 0 && GetU32(p + 133) == FMoment) {
    PutI32(p, 0);
    PutI32(FMem, GetI32(FMem) - 1);
  }
  UnLock();
  FGut = false;
}

bool TSvrsMem::DeleteName(std::string_view name) {
  if (!FMem) {
    OutProt("Warning * TSvrsMem.DeleteName. Нет доступа к общей памяти серверов"_w);
    return false;
  }
  // A name is registered by its first kSvrsNameMax characters.
  name = name.substr(0, kSvrsNameMax);
  Lock();
  bool found = false;
  for (std::int32_t k = 1; k <= kSvrsSlots && !found; ++k) {
    // Freeing zeroes only the number and leaves the old name behind, so the number must be tested
    // too.
    if (GetI32(Slot(k)) == 0 || !NameIs(k, name)) continue;
    PutI32(Slot(k), 0);
    PutI32(FMem, GetI32(FMem) - 1);
    found = true;
  }
  UnLock();
  return found;
}
