// Socket tunnel descriptors: the keeper of a tunnel's channel, tube and slot lists.
//
// TChnDscr holds three lists of socket descriptors and a count of live tunnel
// objects, and names the Windows Sockets error codes that the system reports
// for socket faults (the operating-system layer maps errno to them). The
// database access service owns one through TScksList, which routes its lines
// to the service's protocol. Nothing in this system opens a tunnel, so the
// lists stay empty; destruction waits for no one.
//   TChnDscr d;  d.IncQbj(1);  ... d.IncQbj(-1);
//   WinSockErrText(10061)   // "Невозможно установить соединение"
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/qbject.h"

// The text of a Windows Sockets error code; "Untexted error N" for others.
std::string WinSockErrText(std::int32_t code);

class TChnDscr : public TQbject {
 public:
  TChnDscr() = default;
  TChnDscr(const TChnDscr&) = delete;
  TChnDscr& operator=(const TChnDscr&) = delete;

  void IncQbj(std::int32_t n);
  std::int32_t GetQbj();
  // The tunnel log; no tunnel log file is named in this system, so the base writes nothing.
  virtual void OutProt(const std::string& s) { (void)s; }
  virtual void WProt(const std::string& s) { OutProt(s); }
  // "Error: " s " (" text of the thread's last socket error ")".
  virtual void WProtErr(const std::string& s);

  std::vector<void*> ChanList, TubeList, SlotList;
  bool yWSOCK32 = false;
  std::int32_t qWSOCK32 = 0;

 private:
  std::mutex FCQbj;
  std::int32_t FQbj = 0;
};
