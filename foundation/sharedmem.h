// Named shared memory of a fixed size, with its mutex named after it plus "_mux".
//
//   TSharedMem reg("VoskoShaMemCli", 4096);
//   if (!reg.AdrMem()) fail(reg.ErrorCreateFile(), reg.ErrorMappingView());
//   bool second = reg.ErrorCreateFile() == 183;   // someone had it already
//   reg.Lock();  ...touch the bytes...  reg.UnLock();
//
// The memory is per user (a POSIX shared-memory object whose name carries the
// user id, mode 0600) and lives while any process keeps it: the first opener
// when no live process holds it gets zero-filled memory and error 0, even when a
// killed process left the object behind; later openers see the bytes and 183.
// The constructor never fails; callers test AdrMem and the two error numbers.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/qbject.h"
#include "foundation/shortstr.h"

// Named shared memory of a fixed size with its own mutex.
class TSharedMem : public TQbject {
 public:
  // nam has at most 31 characters (longer names are cut).
  TSharedMem(const std::string& nam, std::uint32_t z);
  ~TSharedMem() override;
  TSharedMem(const TSharedMem&) = delete;
  TSharedMem& operator=(const TSharedMem&) = delete;

  // Waits without time limit for the mutex; the bytes are touched only in between.
  void Lock();
  void UnLock();

  void* AdrMem() const { return FResu ? FAddr : nullptr; }
  std::int32_t ErrorCreateFile() const { return FErrCF; }
  std::int32_t ErrorMappingView() const { return FErrMV; }
  // Text for a protocol; the database service's registry overrides it.
  virtual void OutProt(const std::string&) {}

 protected:
  ShortStr FName;
  std::uint32_t FSize;
  std::uint32_t Fmuxt;
  int Fhndm = -1;
  void* FAddr = nullptr;
  std::int32_t FErrCF = -1;
  std::int32_t FErrMV = -1;
  bool FResu = false;

 private:
  InstanceCount count_;
};

// The system's name of the shared-memory object nam (for tests and tools).
std::string SharedMemOsName(const std::string& nam);
