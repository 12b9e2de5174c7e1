// Version texts of the engine client.
#include "dbclient/version.h"

#include "foundation/sysinfo.h"

MEMSTAT MemVersNyr;

namespace {
// The build word names the platform this client was built for.
constexpr const char* kBuildWord = "linux";
}  // namespace

std::string TVersNyr::Virsion() const {
  return FVerServ + "." + FVerSub + "." + FVerProt + "." + VerBuild().str();
}

std::string TVersNyr::VersionTxt() const {
  return Virsion() + "." + kBuildWord + ".x32.xwyx.client";
}
