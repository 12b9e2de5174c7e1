// The database service for the tests that start turvsqld (toolkit/core/wformdbtest.h).
// The service's headers stay in this unit: the record layer's would meet them.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "dbclient/serverrs.h"
#include "dbclient/zuv.h"
#include "toolkit/core/wformdbtest.h"

// The service's start and end for WFormDbTest. Weak, so that one definition
// serves when another unit of this program brings the same helper.
__attribute__((weak)) std::int32_t TestServiceUp(std::uint16_t port, std::int32_t& err) {
  static TServErrs errs;
  if (!ZuvCreate("TKDG" + std::to_string(getpid()), &errs, false)) return 0;
  std::int32_t kod = 0;
  return ZuvConnToDB("SUPPLY", "testsrv", "127.0.0.1:" + std::to_string(port), nepTcpIP, "IVANOV", "secret", kod,
                     err);
}

__attribute__((weak)) void TestServiceDown(std::int32_t& conn) {
  std::int32_t err = 0;
  if (conn) ZuvDisConnDB(conn, err);
  ZuvFree();
}

