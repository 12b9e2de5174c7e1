// Named shared memory; see sharedmem.h.
#include "foundation/sharedmem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/kobjects.h"
#include "foundation/liveness.h"
#include "foundation/syserr.h"

// Cuts at 31 characters as the constructor does, so both reach the same object.
std::string SharedMemOsName(const std::string& nam) { return KObjOsName(nam.substr(0, 31)); }

// The mutex is set up before any early return, so the destructor can release it on every path. A
// failed open or mapping leaves Fhndm at -1 and FResu false.
TSharedMem::TSharedMem(const std::string& nam, std::uint32_t z)
    : FName(nam.substr(0, 31)), FSize(z), Fmuxt(InitMutex(nam.substr(0, 31) + "_mux")), count_(MemSharedMem) {
  std::string name(FName.view());
  std::string os = SharedMemOsName(name);
  std::uint32_t err = 0;
  bool first = false;
  if (z == 0) {
    FErrCF = static_cast<std::int32_t>(kErrInvalidParameter);
    return;
  }
  // The memory object is its own liveness object: the only live user zero-fills it.
  Fhndm = LivenessOpen(os, first, err);
  // Shrinking to 0 drops bytes a killed process left; growing to z then yields zeros.
  if (Fhndm >= 0 && first && (ftruncate(Fhndm, 0) != 0 || ftruncate(Fhndm, z) != 0)) err = SysErr(errno);
  if (Fhndm >= 0 && first) LivenessReady(Fhndm);
  if (Fhndm < 0 || err != 0) {
    FErrCF = static_cast<std::int32_t>(err);
    if (Fhndm >= 0) close(Fhndm);
    Fhndm = -1;
    return;
  }
  FErrCF = first ? 0 : static_cast<std::int32_t>(kErrAlreadyExists);
  struct stat st;
  void* view = MAP_FAILED;
  // Touching pages past the object's end would raise SIGBUS, so a 4096-byte object opened with z
  // 8192 is refused.
  if (fstat(Fhndm, &st) != 0) err = SysErr(errno);
  else if (st.st_size < static_cast<off_t>(z)) err = kErrInvalidParameter;  // smaller than asked for
  else if ((view = mmap(nullptr, z, PROT_READ | PROT_WRITE, MAP_SHARED, Fhndm, 0)) == MAP_FAILED) err = SysErr(errno);
  if (view == MAP_FAILED) {
    // FErrCF keeps its 0 or 183 here, since the open itself worked.
    FErrMV = static_cast<std::int32_t>(err);
    close(Fhndm);
    Fhndm = -1;
    return;
  }
  FAddr = view;
  FResu = true;
}

TSharedMem::~TSharedMem() {
  // FResu is set last, after mmap succeeded, so there is a view to unmap.
  if (FResu) munmap(FAddr, FSize);
  if (Fhndm >= 0) close(Fhndm);
  DoneMutex(Fmuxt);
}

void TSharedMem::Lock() { LockMutex(Fmuxt); }
void TSharedMem::UnLock() { UnLockMutex(Fmuxt); }
