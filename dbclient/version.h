// The engine client's version: sent at registration and written into the
// service's protocol file when the service starts.
//
//   TVersNyr v;  v.Virsion();     // "406.0.6.1"
//                v.VersionTxt();  // "406.0.6.1.linux.x32.xwyx.client"
#pragma once

#include <string>

#include "foundation/qbject.h"

// Live TVersNyr objects are counted here.
extern MEMSTAT MemVersNyr;

// The versions of the service: its own, its sub-version and its protocol's.
class TVersNyr : public TQbject {
 public:
  TVersNyr() : count_(MemVersNyr) {}
  std::string Virsion() const;
  std::string VersionTxt() const;

 private:
  InstanceCount count_;
  std::string FVerServ = "406", FVerSub = "0", FVerProt = "6";
};
