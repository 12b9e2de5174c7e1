// The database access service of the tests: up on a turvsqld, and down again.
#include "testing/dbclient/service.h"

#include <sys/mman.h>
#include <unistd.h>

#include "dbclient/serverrs.h"
#include "dbclient/servtbl.h"
#include "dbclient/zuv.h"
#include "foundation/sharedmem.h"

std::int32_t TestServiceUp(const std::string& server, const std::string& endpoint, TPRONIP protocol,
                           std::int32_t& err) {
  // Static, since the service handed its address stays up after this call returns.
  static TServErrs errs;
  err = 0;
  // Must precede ZuvCreate, which registers the service's name in the block chosen here.
  UseOwnServiceRegistry();
  if (!ZuvCreate("TEST" + std::to_string(getpid()), &errs, false)) return 0;
  std::int32_t kod = 0;
  return ZuvConnToDB("SUPPLY", server, endpoint, protocol, "IVANOV", "secret", kod, err);
}

void TestServiceDown(std::int32_t& conn) {
  std::int32_t err = 0;
  if (conn) ZuvDisConnDB(conn, err);
  conn = 0;
  // Freed before the drop, so no service still holds the block when its name is unlinked.
  ZuvFree();
  DropOwnServiceRegistry();
}

namespace {

// Process 4242 gets "VoskoTest4242"; a forked child, having another pid, computes another name.
std::string OwnBlock() { return "VoskoTest" + std::to_string(getpid()); }

}  // namespace

void UseOwnServiceRegistry() { ZuvRegistryBlock = OwnBlock(); }

void DropOwnServiceRegistry() {
  shm_unlink(SharedMemOsName(OwnBlock()).c_str());
  // The mutex has a name of its own, which unlinking the block leaves behind.
  shm_unlink((SharedMemOsName(OwnBlock() + "_mux") + ".mutex").c_str());
}
