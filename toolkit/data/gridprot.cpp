// The grid's protocol lines: the database service's protocol file, or what a
// test installs. This unit alone meets the service's headers, whose table
// kinds the record layer's would meet in the grid's own units.
#include <atomic>

#include "dbclient/zuv.h"
#include "toolkit/data/wgrid.h"

namespace {
std::atomic<TGridProtOut> gOut{nullptr};
}

void SetGridProtOut(TGridProtOut out) { gOut = out; }

void GridOutProt(const std::string& line) {
  if (TGridProtOut out = gOut) out(line);
  else ZuvOutProt(line);
}
