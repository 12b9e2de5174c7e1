// Socket tunnel descriptors: lists, object count and socket error texts.
#include "dbclient/iptunnel.h"

#include <algorithm>

#include "foundation/cp1251.h"
#include "foundation/kobjects.h"
#include "foundation/logfile.h"
#include "foundation/syserr.h"
#include "foundation/sysinfo.h"
#include "foundation/threads.h"

namespace {

// Tubes whose thread outlived its stop: the thread may still read them, so they
// are never freed (nor is the list, which outlives the program's static objects).
std::mutex gLateMx;
std::vector<TTube*>* gLateTubes = new std::vector<TTube*>;

}  // namespace

// The unit test compares these texts exactly, so a changed string needs the same change there.
// Codes without a case fall to the default, which keeps the number, as in "Untexted error 10062".
std::string WinSockErrText(std::int32_t code) {
  switch (code) {
    case 10004: return "Abort by WSACancelBlockingCall";
    case 10014: return "Namelen does not match sockaddr";
    case 10022: return "Socket allready or not assigned";
    case 10024: return "No free descriptors";
    case 10035: return "Not channels need to connections";
    case 10036: return "Was locked by any WinSocket function";
    case 10038: return "Current parametr is not socket descriptor";
    case 10041: return "Protocol does not match socket type";
    case 10043: return "Invalid protocol";
    case 10044: return "Socket type doesn not match address type";
    case 10045: return "Not support this socket type";
    case 10047: return "Invalid address type";
    case 10048: return "Distenation address allready  in use";
    case 10050: return "Net software is falured";
    case 10052: return "Необходимо сбросить соединение"_w;
    case 10053: return "Сбой из-за слишком большой задержки"_w;
    case 10054: return "Сброс соединения удаленным узлом"_w;
    case 10055: return "No anought memory for buffer";
    case 10056: return "Socket is not turn on";
    case 10057: return "Socket is not connect";
    case 10058: return "Сокет был закрыт функцией shutdouwn"_w;
    case 10060: return "Тайм-аут соединения с удаленным узлом"_w;
    case 10061: return "Невозможно установить соединение"_w;
    case 10093: return "WinSock was not initialised";
    default: return "Untexted error " + std::to_string(code);
  }
}

TTube::TTube(TChnDscr* o) : owner(o), event(InitEvent("")) {}

// The tube's thread waits on this event, so the thread must have ended before the tube is deleted;
// FreeTube keeps to that.
TTube::~TTube() { DoneEvent(event); }

// The change counter moves under the same lock as the vector, so a waiting Destroy cannot miss a
// change between testing its condition and going to sleep.
void TChnDscr::List::Add(void* d) {
  std::lock_guard<std::mutex> lk(o_.FCQbj);
  items_.push_back(d);
  ++o_.FChanges;
  o_.FChanged.notify_all();
}

void TChnDscr::List::Del(void* d) {
  std::lock_guard<std::mutex> lk(o_.FCQbj);
  // Removes every entry equal to d. The descriptor itself is not freed, and an absent one still
  // counts as a change and wakes Destroy.
  items_.erase(std::remove(items_.begin(), items_.end(), d), items_.end());
  ++o_.FChanges;
  o_.FChanged.notify_all();
}

std::int32_t TChnDscr::List::Count() {
  std::lock_guard<std::mutex> lk(o_.FCQbj);
  return static_cast<std::int32_t>(items_.size());
}

void TChnDscr::IncQbj(std::int32_t n) {
  std::lock_guard<std::mutex> lk(FCQbj);
  FQbj += n;
  ++FChanges;
  FChanged.notify_all();
}

std::int32_t TChnDscr::GetQbj() {
  std::lock_guard<std::mutex> lk(FCQbj);
  return FQbj;
}

std::string& TunnelLogFile = *new std::string;

void TChnDscr::OutProt(const std::string& s) {
  if (!TunnelLogFile.empty()) LogToFile(ShortStr(TunnelLogFile), s, static_cast<std::int32_t>(CurThreadID()));
}

void TChnDscr::WProtErr(const std::string& s) {
  // The error code is read while the line is being built, so call this before anything else on the
  // thread can replace the last error.
  WProt("Error: " + s + " (" + WinSockErrText(static_cast<std::int32_t>(SysLastError())) + ")");
}

bool TChnDscr::StopTube(TTube& t) {
  // The bits go up before the event is set; in the other order the thread could wake, find no stop
  // bits and go back to waiting.
  t.flags |= kTubeStop;
  SetEvt(t.event);
  std::uint64_t ns = 0;
  // A tube without a thread handle counts as ended, with a time of 0.
  const bool ended = !t.thread || WaitThread(t.thread, FTubeWaitMs, ns);
  // The handle is cleared even after a timeout, so stop a tube only once: a second call would
  // return true without waiting.
  t.thread = 0;
  const std::string took = NsToStr(static_cast<std::int64_t>(ns)).str();
  if (ended)
    t.owner->WProt("поток туннеля завершен за "_w + took);
  else
    t.owner->WProtErr("поток туннеля не завершен за "_w + std::to_string(FTubeWaitMs) +
                      " мс, break по истечении "_w + took);
  return ended;
}

// The tube must already be out of TubeList. It is deleted only if its thread ended; a late thread
// still uses the flags and the event, so its tube is parked in gLateTubes instead.
void TChnDscr::FreeTube(TTube* t) {
  if (StopTube(*t)) {
    delete t;
    return;
  }
  std::lock_guard<std::mutex> lk(gLateMx);
  gLateTubes->push_back(t);
}

// The caller holds FCQbj. The list is therefore edited directly, since Count and Del would lock
// the same non-recursive mutex again.
std::vector<TTube*> TChnDscr::TakeStrayTubes() {
  std::vector<TTube*> stray;
  auto& tubes = TubeList.items_;
  for (auto it = tubes.begin(); it != tubes.end();) {
    auto* t = static_cast<TTube*>(*it);
    if (t->flags.load() == 0) {
      ++it;
      continue;
    }
    stray.push_back(t);
    it = tubes.erase(it);
  }
  // No notify is needed: Destroy recorded the counter before this call, so its next pass sees a
  // difference and goes on without sleeping.
  if (!stray.empty()) ++FChanges;
  return stray;
}

// Each pass after the first waits for another thread to change the lists or
// the object count, so that a long wait writes one line per change.
void TChnDscr::Destroy() {
  std::uint64_t seen = 0;
  std::int32_t pass = 0;
  auto nextPass = [&](std::unique_lock<std::mutex>& lk) {
    // The predicate compares counters rather than list sizes, so a change made while Destroy was
    // writing lines or stopping tubes, outside the lock, still starts the next pass.
    if (pass++ > 0) FChanged.wait(lk, [&] { return FChanges != seen; });
    seen = FChanges;
  };
  const std::string head = "Info * TChnDscr.Destroy. ";
  for (;;) {
    std::vector<TTube*> stray;
    std::string line;
    {
      std::unique_lock<std::mutex> lk(FCQbj);
      nextPass(lk);
      const std::size_t slots = SlotList.items_.size(), chans = ChanList.items_.size();
      if (slots == 0 && chans == 0 && TubeList.items_.empty()) break;
      line = head + std::to_string(pass) + ". slot=" + std::to_string(slots) +
             ", tube=" + std::to_string(TubeList.items_.size()) + ", chan=" + std::to_string(chans) +
             ", objects=" + std::to_string(FQbj);
      // While both slots and channels remain, tubes are left to their users. Once either list is
      // empty, the running tubes are taken out here.
      if (slots == 0 || chans == 0) stray = TakeStrayTubes();
    }
    OutProt(line);
    // Stopping happens without FCQbj held: a tube's thread may need that lock for Del or IncQbj on
    // its way out, and would otherwise be blocked until the wait ran out.
    for (TTube* t : stray) {
      OutProt(head + "Удаляется оставшийся от слота туннель ..."_w);
      FreeTube(t);
    }
  }
  // Resetting pass restarts the numbering and lets the first check run without a wait. With one
  // object left it writes "1. objects=1", sleeps until IncQbj(-1), then finds 0 and leaves.
  for (pass = 0;;) {
    std::int32_t objects;
    {
      std::unique_lock<std::mutex> lk(FCQbj);
      nextPass(lk);
      objects = FQbj;
    }
    if (objects == 0) break;
    OutProt(head + std::to_string(pass) + ". objects=" + std::to_string(objects));
  }
}
