// The database service's shared record structures, server-handle registries and
// transaction record.
//
// TFisListX keeps every record structure the service knows: the ones the program
// declares and the ones servers send for cursors. A structure is identified by
// its name and source (tit, tdb) and shared by use count; a temporary structure
// (name starting with "-") gets a unique number in its name when it comes from
// a server and goes away with its last use. Named structures stay until Clear.
//
//   TFisListX fl(&names, &uniq);
//   FISA* x = fl.AddFISA("CUST", "SUPPLY", 40, 3, false);   // found (+1 use) or made
//   FISA* y = fl.AddFISAfi(received);                       // a structure from a server
//   fl.DelFISA(y);
//
// THatRsv and THacRsv hold the handles one connection has opened (temporary
// tables with a remote source; server cursors). Every operation runs under the
// object's own re-entrant lock. Failures are logged through the virtual OutProt,
// which the service's subclasses send to its protocol file; the base writes the
// line to the log of the process (never a box: read-loop threads reach it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/protocol.h"
#include "foundation/fisa.h"
#include "foundation/karray.h"
#include "foundation/namesarea.h"
#include "foundation/uniquenums.h"
#include "foundation/xlist.h"

// A structure-description procedure: mode 1 fills the parameters and the field
// descriptors, mode 0 releases what mode 1 took.
using BZInifType = bool (*)(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>& fields);

// Locked list with a replaceable protocol line.
class TFisListZ : public TPList {
 public:
  virtual void OutProt(const std::string& s);
};

// The service's list of record structures, shared by use count.
class TFisListX : public TFisListZ {
 public:
  TFisListX(TNamesArea* nams, TUniqueNums* unum);
  ~TFisListX() override;

  // Finds or makes structure s of source sd with qf fields and record size z.
  // made (when given) tells whether this call made it.
  FISA* AddFISA(std::string_view s, std::string_view sd, std::uint16_t z, std::uint16_t qf, bool yFnd,
                bool* made = nullptr);
  // Registers a structure received from a server; the list's structure or null.
  FISA* AddFISAfi(const FISA& fi);
  // Finds or makes the structure of a structure-description procedure.
  FISA* GetFisaEx(BZInifType Inif, std::string_view sd, std::string_view nam);
  static void UNISTRtoFIPRA(const BZUNISTR& x, FIPRA& y);
  // Sets the special-field references of x for field n (1-based).
  static void SpecFields(FISA& x, std::int32_t n);
  static FIDOMA* CopyDoma(LOGBAT logf, const FIDOMA* src);
  static void FreeCopyDoma(LOGBAT logf, FIDOMA*& src);
  FISA* FindTit(std::string_view s, std::string_view sd);
  // One use less; a temporary structure goes with its last use.
  void DelFISA(FISA* x);
  // Removes the structure at once.
  void DeleteFisa(FISA* x);
  void Clear() override;
  TUniqueNums* Uniq() const { return FUniq; }
  TNamesArea* Names() const { return FNames; }

 protected:
  void BeforeRelease(ELES* e) override;

 private:
  void FreeStructure(FISA* x);
  bool SameFields(const FISA& old, const FISA& fi);
  TNamesArea* FNames;
  TUniqueNums* FUniq;
};

// A registry of 32-bit handles by which a connection knows the cursors (THacRsv)
// and tables (THatRsv) it opened, so that a notice or a call naming another is ignored.
class THandleRsv : public TKArray {
 public:
  // Items from the private heap hMem; 0 takes the general memory.
  THandleRsv(HHEAP hMem, std::string_view cls);
  void Registr(std::int32_t hnd);
  bool UnRegistr(std::int32_t hnd);
  // Handle n (1-based), 0 beyond the count.
  std::int32_t GItem(std::int32_t n);
  bool Has(std::int32_t hnd);
  virtual void OutProt(const std::string& s);

 private:
  std::string FCls;
};

// The handle registry of servers.
class THatRsv : public THandleRsv {
 public:
  explicit THatRsv(HHEAP hMem) : THandleRsv(hMem, "THatRsv") {}
};

// The handle registry of cursors.
class THacRsv : public THandleRsv {
 public:
  explicit THacRsv(HHEAP hMem) : THandleRsv(hMem, "THacRsv") {}
};

// One transaction of the service.
class TTransact : public TQbject {
 public:
  explicit TTransact(std::int64_t n);
  ~TTransact() override;
  std::int64_t Fid = 0;
  std::int32_t Fhwt = 0;
  std::uint32_t Ftid = 0;
  std::int32_t Funq = 0;
  std::uint32_t Ftih = 0;
  std::int32_t Ftpr = 0;
  bool Fcpr = false;
  std::int64_t Frid = 0;
  std::int32_t FPri = 0;
  bool FWrk = true, FRbk = false, FRbx = false;
  std::int32_t FUse = 1;
  const std::uint8_t* FIps = nullptr;
  BARTRA FBar = SetBit(ataUpdateOnEnd);
  std::int64_t FKeyIns = -2;
  TKArray* FLAtr = nullptr;
  void* FTDsk = nullptr;
  void* FRNode = nullptr;

 private:
  InstanceCount count_;
};

extern MEMSTAT MemTransact;

// Catalogue-base list; the service keeps one with an empty name.
class TCbastList : public TIraObj {
 public:
  TCbastList(std::string_view nam, TNamesArea* nams);
  TNamesArea* FNames;
  THECSE FTes;
};
