// Command rows for the server's application side: the record types of its four
// shared tables, and the routines that ask it for work by inserting a row into
// DKLSRCMDd (group in SRV, command in TAG, "NAME=value;" parameters in PARAM).
//
//   InitAplServ();                                   // registers the record types once
//   ShortStr p;  AddCmdParam(p, 255, "ordkey", "12"); // "ORDKEY=12;"
//   if (SendServerCommand(db, "DUSKOCMD", "RESENDORD2", p, false) != 0) ...  // not accepted
//
// PutServerCommand with a time-out waits for the application side to mark the
// row done ("*" in WS), reading the row afresh every 500 ms on the retry clock
// (foundation/retryclock.h), and withdraws a row that was not done in time.
#pragma once

#include <cstdint>

#include "foundation/dates.h"
#include "foundation/fisa.h"
#include "foundation/shortstr.h"
#include "workstation/rowtypes.h"

#pragma pack(push, 1)

// A row of DKLSRCMDd: one command.
struct DKLSRCMD {
  char WS;  // '*' once the application side has carried the command out
  std::int32_t KYY, QRL;
  RecStr<16> SRV, TAG;
  RecStr<255> PARAM;
  RecBool WAIT;
  BZDATIM MOM;
};

// A row of the message ring DKLSRMSGd (and of its temporary twin DKLSRMSGt).
struct DKLSRMSG {
  char WS;
  std::int32_t KYY, QRL, NUM;
  RecStr<255> MES;
};

// A row of KLTHRLSTd: one thread of the application server.
struct KLTHRLST {
  char WS;
  std::int32_t KYY, QRL, IDE;
  RecStr<32> CAP;
  BZDATIM MOM;
};

// A row of DKLSRSIGd: one signal.
struct DKLSRSIG {
  char WS;
  std::int32_t KYY, QRL;
  RecStr<16> TAG;
  std::int32_t CNT;
  RecStr<255> PARAM;
};

#pragma pack(pop)

static_assert(sizeof(DKLSRCMD) == 304 && sizeof(DKLSRMSG) == 269 && sizeof(KLTHRLST) == 50 &&
              sizeof(DKLSRSIG) == 286);

// Registers the four record types (unit "AplServ", cluster "SYS2") and the
// creator of the module "APLSERV" on the first call; later calls only count.
void InitAplServ();
void DoneAplServ();
// The registered descriptor of "DKLSRCMD", "DKLSRMSG", "KLTHRLST" or "DKLSRSIG"; null otherwise.
const FISA* AplServType(std::string_view name);

// Appends NAME (upper-cased), "=", value and ";" and cuts the whole to maxLen.
void AddCmdParam(ShortStr& params, std::int32_t maxLen, const ShortStr& name, const ShortStr& value);

// Results of PutServerCommand and SendServerCommand.
enum : std::uint8_t { cmdDone = 0, cmdNotInserted = 1, cmdTimedOut = 3 };

// Inserts one command row; with timeout > 0 waits up to 2 x timeout reads for it.
std::uint8_t PutServerCommand(std::int32_t& db, const ShortStr& group, const ShortStr& command,
                              const ShortStr& params, std::int32_t timeout);
// PutServerCommand with the time-out 30 when wait is set, else none.
std::uint8_t SendServerCommand(std::int32_t& db, const ShortStr& group, const ShortStr& command,
                               const ShortStr& params, bool wait);
// Deletes the command row of that key in a transaction of its own; reports nothing.
void DeleteServerCommand(std::int32_t& db, std::int32_t key);

// " CALL SET_TRANSACTION(NoSQLTime+)" after a begin with autocommit and the
// application set {ataNoReplic}: the opening of every statement on the shared
// tables. False (rolled back) when a step failed.
bool BeginAplTransaction(std::int32_t db, std::int32_t& err);
