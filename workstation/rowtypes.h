// Record types of the supplier lists: the packed rows the workstation reads and
// edits, the record-structure descriptors it registers in "Structures", and the
// enumerations of the supplier settings.
//
//   InitReferenceTypes();  InitWindowTypes();      // at start-up; each counts its users
//   const FISA* f = WindowType("sCLTSELLIST");      // the buyers row, 949 bytes
//   _sCLTSELLIST rec;  ClearClientRecord(rec);       // a new buyer card
//   DoneWindowTypes();  DoneReferenceTypes();
//
// A row is the cursor's record layout: integers 4 bytes, doubles 8, singles 4,
// words 2, Booleans and bytes 1, a string(n) a length byte and n characters, dates
// and moments 4 bytes, all little-endian and without gaps. The row types of the
// window lists are derived from their SELECT texts (one column per "CAST(x as
// type) as name"), so that a text and its row can never disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/fisa.h"

// A string(N) inside a row: a length byte, then N characters.
template <std::size_t N>
struct RecStr {
  std::uint8_t len;
  char ch[N];

  std::string_view view() const { return {ch, len < N ? len : N}; }
  // Cuts text longer than N.
  void assign(std::string_view s) {
    len = static_cast<std::uint8_t>(s.size() < N ? s.size() : N);
    for (std::size_t i = 0; i < len; ++i) ch[i] = s[i];
  }
};

using RecBool = std::uint8_t;  // A Boolean byte of a row: 0 false, anything else true.

#pragma pack(push, 1)

// One buyer with its assigned price list: the row of the buyers list, and the
// record the buyer card edits.
struct _sCLTSELLIST {
  std::int32_t Kyy;
  RecBool yON, yFND, yHdFl;
  RecStr<32> SLULCOD;
  RecStr<100> SLULNAM;
  RecStr<20> SLULINN;
  RecStr<32> SLKAD;
  RecStr<100> SLFADR;
  std::int32_t pBUYID, PSELID;
  RecStr<100> COMM;
  RecBool ySEL, yPRL, yFLS, yORD, yINV, yREF;
  RecStr<255> FADR;
  std::int32_t pUL;
  RecStr<128> ULNAM;
  RecStr<20> INN;
  std::int32_t pCLTPRL, pPRL;
  double ORDMINSUM, NAC;
  RecBool yDemo;
  std::int32_t PSETPRL;
  RecStr<32> COLNAM, PRLNAM, FLNPRL;
};

// One price list assigned to a buyer.
struct _sCLTSELPRLLIST {
  std::int32_t Kyy, pSELID;
  RecStr<32> SLKAD;
  std::int32_t pPRL;
  double ORDMINSUM, NAC;
  std::int32_t SERNUM;
  RecStr<32> COLNAM, PRLNAM;
  RecBool yMAIN, yDEMO;
  RecStr<32> FLNPRL;
  std::uint8_t nTYPPRL;
  RecStr<60> sTYPPRL;
  std::int32_t pHEADPRL, pPRLQoz;
  RecStr<100> sSTSPRL;
  BZDATIM mMOD, mSND;
};

// One delivery address of the central buyers list (the buyer card's look-up).
struct _sCLTLIST {
  std::int32_t pBUYID;
  RecStr<255> ARD;
  std::int32_t pUL;
  RecStr<128> ULNAM;
  RecStr<20> ULINN;
};

// The account row of the sign-in.
struct _sListLIC {
  std::int32_t KYY;
  RecStr<64> NUM, PAS;
  std::uint8_t TYPLIC;
  std::int32_t FUR, PCLT, PUL;
  RecBool DSB;
  BZDATIM REG, CLO;
};

// The supplier's settings row: one row of the supplier's settings list
// ("sLISTSETSEL"), as the workstation reads and writes it. Blob fields are
// 8-byte handles; sets are 4 bytes.
struct _sLISTSETSEL {
  std::int32_t KYY;
  RecBool YSEL;
  std::int32_t PSELID;
  RecBool YGENWAY;
  RecStr<255> GENWAY;
  double ORDMINSUM;
  RecBool YSNDERR;
  RecStr<255> LSTMAIL;
  RecStr<150> COMM;
  RecBool YPRL;
  std::uint8_t SRCPRL;
  RecStr<255> WAYSRCPRL;
  RecStr<32> MSKPRL;
  std::uint8_t STRUPRL;
  std::uint32_t SETPRL;
  std::int32_t SERNUM;
  std::uint64_t SETMULPRL, SETONEPRL;
  RecBool YFLS;
  std::uint8_t SETUPD;
  RecStr<255> WAYSRCFLS;
  RecStr<32> FLNFLS;
  BZDATIM MMOD;
  std::int64_t CRCFLS;
  std::uint32_t SETCLT;
  std::uint64_t SETFLS;
  RecBool YORD;
  RecStr<255> WAYSRCFLO;
  RecStr<32> MSKFLO;
  std::uint64_t SETORD;
  RecBool YINV, YTWO;
  RecStr<255> WAYSRCFLIH;
  RecStr<32> MSKFLIH;
  RecStr<255> WAYSRCFLIB;
  RecStr<32> MSKFLIB;
  RecStr<255> WAYSRCFLIE, WAYSRCFLID;
  std::uint32_t SETFLI;
  std::uint64_t SETINVH, SETINVB;
  RecBool YREF;
  RecStr<255> WAYSRCFLR;
  RecStr<32> MSKFLR;
  RecStr<255> WAYSRCFLRE, WAYSRCFLRD;
  std::uint32_t SETFLR;
  std::uint64_t SETREF;
};

#pragma pack(pop)

static_assert(sizeof(_sCLTSELLIST) == 949 && sizeof(_sCLTSELPRLLIST) == 345 && sizeof(_sCLTLIST) == 414);
static_assert(sizeof(_sListLIC) == 156 && sizeof(_sLISTSETSEL) == 3537);

// Enumerations of the supplier settings (value names, captions in code page 1251).
extern const HENUM TESTRUSRC, TESRC, TESETUPD, TESetPRL, TESetCLT, TESetFLR, TESetFLI;

// Registers the reference lists (networks, legal entities, outlets, accounts,
// supplier settings) under unit "TurvD" on the first call; later calls only count.
void InitReferenceTypes();
void DoneReferenceTypes();
// Registers the nine row types of the window lists under unit "MAIN" likewise.
void InitWindowTypes();
void DoneWindowTypes();

// A registered descriptor by name; null for a name of neither unit.
const FISA* ReferenceType(std::string_view name);
const FISA* WindowType(std::string_view name);

// The row type of a SELECT text whose every column is "CAST(x as type) as name":
// the columns in order, upper-cased, typed by their casts. False (x untouched) when
// a column is of any other form or a type is unknown.
bool RowTypeOfSelect(std::string_view select, std::string_view name, FISA& x);

// Appends a field right after the last one of x (at the record size so far);
// FixRecordKey then points the key reference at the key field, once the field
// array stops growing.
void AppendRecordField(FISA& x, std::string name, FINBAT type, std::uint16_t len, LOGBAT kind = lbtNONE,
                       FIDOMA* dom = nullptr);
void FixRecordKey(FISA& x);

// Every number of the buyer record 0, every flag false, every text empty.
void ClearClientRecord(_sCLTSELLIST& rec);
