// The registry of message-box owners: which window a box shown by a thread sits on.
//
// Each window of the toolkit registers itself with the thread that created it;
// a box takes the newest window of the calling thread, else the default owner
// (the application's main window once it exists, 0 before).
//   HowtAdd(reg, wnd, form, CurThreadID());  ...  HowtFind(reg, CurThreadID());
// Every operation runs under the registry's own lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/xlist.h"

// One entry: window handle, the window object it belongs to, the registering thread.
struct HOWT {
  std::uint32_t wnd;
  const void* form;
  std::uint32_t thread;
};

class TLHowt : public TPList {};  // The registry of message-box owners.

// The application's main window, stored by the toolkit when it creates it.
extern std::atomic<std::uint32_t> DefOwnerWnd;

void HowtAdd(TLHowt& reg, std::uint32_t wnd, const void* form, std::uint32_t thread);
// Removes the oldest entry of the form; an unknown form changes nothing.
void HowtDel(TLHowt& reg, const void* form);
// The newest entry's window for the thread; the default owner when there is none or it is 0.
std::uint32_t HowtFind(TLHowt& reg, std::uint32_t thread);
// Puts the new window into the newest entry holding the old one.
void HowtSetWnd(TLHowt& reg, std::uint32_t oldWnd, std::uint32_t newWnd);
