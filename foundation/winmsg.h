// Window messages as the foundation sees them.
//
// The foundation posts numbered messages to windows and lets pending messages
// run in long loops, but it has no windows of its own: the class library installs the real routines when its
// application object starts and removes them when it ends.
//
//   if (!PostMessage(wnd, 2026, n, 0)) { the window is gone or there is no UI }
//   ProcessMessages();            // inside a long loop
//
// Without an installed seam PostMessage returns false and ProcessMessages does
// nothing. Tests install a seam of their own.
#pragma once

#include <cstdint>

using HWND = std::uint32_t;     // 0 is no window; small numbers issued by the class library
using WPARAM = std::uintptr_t;  // The first parameter of a window message.
using LPARAM = std::intptr_t;  // The second parameter of a window message.
using LRESULT = std::intptr_t;  // The result of a window message.

// How window messages reach the class library: posted, sent and checked.
struct TWinMsgSeam {
  // Queues msg for the window; any thread; false when the window is unknown.
  bool (*Post)(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l);
  // Delivers what is pending once and returns.
  void (*Process)();
};

// Installs the seam (null removes it). The seam object must outlive its use.
void SetWinMsgSeam(const TWinMsgSeam* seam);

bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l);
void ProcessMessages();
