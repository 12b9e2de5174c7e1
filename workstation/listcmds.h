// The list routines the supplier's windows share: the two document commands
// (re-send an order, re-read an invoice), the supplier's settings row, and the
// deletion of a buyer with its price-list assignments. Each reports through err
// (0 none; server codes come shifted by PubErrorCode) and returns err == 0.
//
//   std::int32_t err = 0;
//   if (!ResendOrder(CurrentConnection, orderKey, err)) box(err);
//   sSETSEL s;  GETSETSEL(CurrentConnection, supplierId, err, s);
#pragma once

#include <cstdint>
#include <string>

// The signed-in supplier's settings, from its row of LISTSETSELBas. Texts are
// in code page 1251 and hold at most the length noted; blobs are raw bytes.
struct sSETSEL {
  bool ySEL = false;
  std::int32_t pSELID = 0;
  std::string SELNamTT, SELNamUL;  // 128
  bool yGENWAY = false;
  std::string GENWAY;  // 255
  bool yPRL = false;
  std::uint8_t SRCPRL = 0;    // TESRC
  std::string WAYSRCPRL;      // 255
  std::string MSKPRL;         // 32
  std::uint32_t SetPRL = 0;   // set of TESetPRL
  std::int32_t SERNUM = 0;
  std::string SETMULPRL, SETONEPRL;  // blobs
  bool yFLS = false;
  std::uint8_t SETUPD = 0;    // TESETUPD
  std::string WAYSRCFLS;      // 255
  std::string FLNFLS;         // 32
  std::int64_t CRCFLS = 0;
  std::uint32_t SetCLT = 0;   // set of TESetCLT
  std::string SETFLS;         // blob
  bool yORD = false;
  std::string WAYSRCFLO, MSKFLO;  // 255, 32
  std::string SETORD;             // blob
  bool yINV = false, yTWO = false;
  std::string WAYSRCFLIH, MSKFLIH, WAYSRCFLIB, MSKFLIB;  // 255, 32, 255, 32
  std::string WAYSRCFLIE, WAYSRCFLID;                    // 255
  std::uint32_t SETFLI = 0;       // set of TESetFLI
  std::string SETINVH, SETINVB;   // blobs
  bool yREF = false;
  std::string WAYSRCFLR, MSKFLR, WAYSRCFLRE, WAYSRCFLRD;  // 255, 32, 255, 255
  std::uint32_t SETFLR = 0;       // set of TESetFLR
  std::string SETREF;             // blob
};

// Values of TESRC and TESETUPD that a cleared record holds.
enum : std::uint8_t { SRCFLD = 0, SRCFLN = 1 };
enum : std::uint8_t { suHand = 0, suFile = 1, suHdFl = 2, suFlHd = 3 };

// Sends RESENDORD2 (group "DUSKOCMD", ORDKEY) and marks the order STSORD 5;
// a command that is not accepted gives 300004, an order gone meanwhile 200000.
bool ResendOrder(std::int32_t db, std::int32_t key, std::int32_t& err);
// Sends GETINV2 (group "Qoz", INVKEY) and marks the invoice STSEPD 1;
// a command that is not accepted gives 300005, an invoice gone meanwhile 200000.
bool RereadInvoice(std::int32_t db, std::int32_t key, std::int32_t& err);

// Reads the supplier's settings row into rec: 310007 without a row, 310008
// with several; a cursor parameter that cannot be set is a failure too.
bool GETSETSEL(std::int32_t db, std::int32_t sellerId, std::int32_t& err, sSETSEL& rec);
// Clears rec (SRCPRL := SRCFLN, SETUPD := suHand); logs a pending err and returns err == 0.
bool CleanSETSEL(std::int32_t& err, sSETSEL& rec);

// Deletes the buyer row and its price-list assignments in one transaction; a
// buyer gone meanwhile gives 200000.
bool DeleteClientRecord(std::int32_t db, std::int32_t key, std::int32_t& err);
