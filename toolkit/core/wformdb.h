// What the window's database calls reach: the record-access layer's opens and
// close of data handles and the database service's transaction and SQL
// routines, each taking the window number as the request's window tag.
//
// Those layers install themselves once at start:
//
//   TWFormDbSeams s;  s.selectUbn = SelectUbnNyrEx;  ...;  SetWFormDbSeams(s);
//
// An empty seam fails: false, 0 or nothing, with error 1 where an error is given.
#pragma once

#include <cstdint>
#include <string>

#include "localdata/bdsk.h"

struct TWFormDbSeams {
  // The record-access layer: a data handle over a server cursor for a SELECT
  // text, or over a temporary server table; on failure dat.crex holds the code.
  bool (*selectUbn)(std::int32_t conn, const std::string& select, std::int32_t window, BDSK& dat,
                    DSOPEL opts) = nullptr;
  bool (*tempTableUbn)(std::int32_t conn, const std::string& name, std::int32_t window, const FISA& fis,
                       BDSK& dat, DSOPEL opts) = nullptr;
  void (*closeUbn)(BDSK& dat) = nullptr;
  // The database service.
  std::int64_t (*beginTransaction)(std::int32_t conn, bool yA, std::int32_t window, std::int32_t& err) = nullptr;
  bool (*commitTransaction)(std::int32_t conn, std::int32_t window, std::int32_t& err) = nullptr;
  void (*rollbackTransaction)(std::int32_t conn, std::int32_t window, std::int32_t& err) = nullptr;
  bool (*setTransaction)(std::int32_t conn, std::uint32_t apl, std::uint32_t dpl, std::int32_t window,
                         std::int32_t& err) = nullptr;
  bool (*executeSql)(std::int32_t conn, const std::string& sql, std::int32_t window, std::int32_t& err,
                     std::int32_t& rows) = nullptr;
  std::int64_t (*lastInsertKey)(std::int32_t conn, std::int32_t window, std::int32_t& err) = nullptr;
};
void SetWFormDbSeams(const TWFormDbSeams& seams);
