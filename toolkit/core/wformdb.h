// What the window's database calls reach of the record-access layer: opening
// a data handle over a server cursor or a temporary server table, and its
// close, each taking the window number as the request's window tag. The
// transaction and SQL calls go straight to the database service's flat
// routines (dbclient/zuv.h).
//
// The record-access layer installs itself once at start:
//
//   TWFormDbSeams s;  s.selectUbn = SelectUbnNyrEx;  ...;  SetWFormDbSeams(s);
//
// An empty seam fails the open with error 1 in the handle; a close does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "localdata/bdsk.h"

struct TWFormDbSeams {
  // On failure dat.crex holds the error code.
  bool (*selectUbn)(std::int32_t conn, const std::string& select, std::int32_t window, BDSK& dat,
                    DSOPEL opts) = nullptr;
  bool (*tempTableUbn)(std::int32_t conn, const std::string& name, std::int32_t window, const FISA& fis,
                       BDSK& dat, DSOPEL opts) = nullptr;
  void (*closeUbn)(BDSK& dat) = nullptr;
};
void SetWFormDbSeams(const TWFormDbSeams& seams);
