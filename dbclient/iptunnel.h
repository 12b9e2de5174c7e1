// Socket tunnel descriptors: the keeper of a tunnel's channel, tube and slot lists.
//
// TChnDscr holds three lists of socket descriptors and a count of live tunnel
// objects, and names the Windows Sockets error codes that the system reports
// for socket faults (the operating-system layer maps errno to them). The
// database access service owns one through TScksList, which routes its lines
// to the service's protocol. Nothing in this system opens a tunnel, so the
// lists stay empty and destruction waits for no one; a tunnel built on it adds
// its descriptors and tubes and lets Destroy stop and wait for what remains.
//   TChnDscr d;  d.IncQbj(1);  ... d.IncQbj(-1);
//   auto* t = new TTube(&d);  t->thread = StartThr(Loop, t, tid);  d.TubeList.Add(t);
//   WinSockErrText(10061)   // "Невозможно установить соединение"
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/qbject.h"

// The text of a Windows Sockets error code; "Untexted error N" for others.
std::string WinSockErrText(std::int32_t code);

// The tunnel log file; nothing in this system names one, and while it is empty
// the tunnel keeper's lines go nowhere.
extern std::string& TunnelLogFile;

class TChnDscr;

// The flag bits that tell a tube's thread to end.
inline constexpr std::uint8_t kTubeStop = 0x30;

// A tube: one worker thread of a tunnel. Its thread waits on event and ends
// once it finds the stop bits in flags; a flag byte of 0 marks a tube not yet
// running. The list that holds a tube owns it.
struct TTube {
  explicit TTube(TChnDscr* o);
  ~TTube();
  TTube(const TTube&) = delete;
  TTube& operator=(const TTube&) = delete;

  TChnDscr* owner;
  std::atomic<std::uint8_t> flags{0};
  std::uint32_t thread = 0;  // handle of StartThr
  std::uint32_t event;       // wakes the thread
};

// The socket descriptors of a tunnel: those listening, those connected and those waiting to be
// closed.
class TChnDscr : public TQbject {
 // One list of socket descriptors under its own lock.
 public:
  // One of the three descriptor lists; every change wakes a waiting Destroy.
  class List {
   public:
    explicit List(TChnDscr& o) : o_(o) {}
    void Add(void* d);
    void Del(void* d);
    std::int32_t Count();

   private:
    friend class TChnDscr;
    TChnDscr& o_;
    std::vector<void*> items_;
  };

  TChnDscr() = default;
  // Runs Destroy; a descendant that routes the lines calls Destroy first in its own destructor.
  ~TChnDscr() override { Destroy(); }
  TChnDscr(const TChnDscr&) = delete;
  TChnDscr& operator=(const TChnDscr&) = delete;

  void IncQbj(std::int32_t n);
  std::int32_t GetQbj();
  // A line of the tunnel log file, numbered with the calling thread's id.
  virtual void OutProt(const std::string& s);
  virtual void WProt(const std::string& s) { OutProt(s); }
  // "Error: " s " (" text of the thread's last socket error ")".
  virtual void WProtErr(const std::string& s);

  // Raises the tube's stop bits, wakes it and waits FTubeWaitMs for its thread;
  // true when it ended. A late thread is never killed: it keeps running.
  bool StopTube(TTube& t);
  // Waits until other threads have emptied the lists (stopping the tubes left
  // by slots on the way) and released their objects. Idempotent.
  void Destroy();

  List ChanList{*this}, TubeList{*this}, SlotList{*this};
  bool yWSOCK32 = false;
  std::int32_t qWSOCK32 = 0;
  std::uint32_t FTubeWaitMs = 1000;

 private:
  // Lines of one pass of Destroy's wait; the tubes it took out of the list.
  std::vector<TTube*> TakeStrayTubes();
  void FreeTube(TTube* t);

  std::mutex FCQbj;  // guards the lists, FQbj and FChanges
  std::condition_variable FChanged;
  std::uint64_t FChanges = 0;
  std::int32_t FQbj = 0;
};
