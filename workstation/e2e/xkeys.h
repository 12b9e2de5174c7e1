// The X server's keyboard as the end-to-end driver works it: keys pressed
// through XTest on a connection of the driver's own, so that they reach
// whatever window the X server gives the keys to, as a user's keys do, and
// the questions the driver asks the X server about the program's windows.
// Xlib stays inside xkeys.cpp (its macros clash with the class library's
// names); windows are plain X ids here.
//
//   XKeys x;
//   if (!x.Open(getenv("DISPLAY"))) ...;
//   x.Press("Shift+End");  x.Type("supplier1");  x.Press("Return");
//   x.Ping(deadline);      // the program has handled every event sent before
//
// One thread uses an XKeys; every wait ends at the deadline given.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class XKeys {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  XKeys() = default;
  ~XKeys();
  XKeys(const XKeys&) = delete;
  XKeys& operator=(const XKeys&) = delete;

  // Connects to the X server; false when it cannot.
  bool Open(const char* display);
  // Presses and releases a chord: key names as X names them ("Tab", "F10",
  // "Menu", "space", "a"), joined by "+" after modifiers ("Shift", "Ctrl",
  // "Alt"): "Shift+F10", "Alt+F4". False when the server has no such key.
  bool Press(std::string_view chord);
  // Types printable ASCII text, each character with Shift where the
  // keyboard's layout puts it on the shifted level.
  bool Type(std::string_view text);
  // The windows the window manager lists that belong to this process.
  std::vector<std::uint32_t> OwnWindows();
  // The first of them once there is one; 0 when none came by the deadline.
  std::uint32_t FirstOwnWindow(Deadline deadline);
  // The window that has the X server's keyboard focus (0 when none).
  std::uint32_t Focus();
  // Sends the window manager's ping to the window and returns once the
  // program has answered it, so once it has read every event the X server
  // sent it before; false when no answer came by the deadline.
  bool Ping(std::uint32_t window, Deadline deadline);

 private:
  void* d_ = nullptr;  // the Display
  std::uint32_t stamp_ = 0;
};
