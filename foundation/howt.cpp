// Message-box owner registry; see howt.h.
#include "foundation/howt.h"

#include <cstring>

std::atomic<std::uint32_t> DefOwnerWnd{0};

namespace {

// Walks from the oldest (forward) or the newest entry under the lock and gives
// the first entry that matches, or null.
template <class Match>
HOWT* FindEntry(TLHowt& reg, bool newestFirst, Match match) {
  SLNELES c;
  for (void* p = newestFirst ? reg.GLastL(c) : reg.GFirstL(c); p; p = reg.GNextL(c))
    if (match(*static_cast<HOWT*>(p))) return static_cast<HOWT*>(p);
  return nullptr;
}

}  // namespace

void HowtAdd(TLHowt& reg, std::uint32_t wnd, const void* form, std::uint32_t thread) {
  reg.Lock();
  HOWT e{wnd, form, thread};
  std::memcpy(reg.AddMem(sizeof(HOWT)), &e, sizeof e);
  reg.UnLock();
}

void HowtDel(TLHowt& reg, const void* form) {
  reg.Lock();
  if (HOWT* e = FindEntry(reg, false, [&](const HOWT& h) { return h.form == form; })) reg.DelMem(e);
  reg.UnLock();
}

std::uint32_t HowtFind(TLHowt& reg, std::uint32_t thread) {
  reg.Lock();
  HOWT* e = FindEntry(reg, true, [&](const HOWT& h) { return h.thread == thread; });
  std::uint32_t wnd = e ? e->wnd : 0;
  reg.UnLock();
  return wnd != 0 ? wnd : DefOwnerWnd.load();
}

void HowtSetWnd(TLHowt& reg, std::uint32_t oldWnd, std::uint32_t newWnd) {
  reg.Lock();
  if (HOWT* e = FindEntry(reg, true, [&](const HOWT& h) { return h.wnd == oldWnd; })) e->wnd = newWnd;
  reg.UnLock();
}
