// The database access service of the workstation's tests (see wstest.h).
#include <string>
#include <unistd.h>

#include "dbclient/serverrs.h"
#include "dbclient/zuv.h"

bool WsTestServiceCreate() {
  static TServErrs errs;
  return ZuvCreate("WSTEST" + std::to_string(getpid()), &errs, false);
}

void WsTestServiceFree() { ZuvFree(); }
