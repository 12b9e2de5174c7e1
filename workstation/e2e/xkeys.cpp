// XTest keys and the window manager's questions for the end-to-end driver.
#include "workstation/e2e/xkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace {

Display* D(void* d) { return static_cast<Display*>(d); }

// A window may go between the window manager's list and the question about
// it: the question then finds nothing, and the process goes on.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A property of 32-bit items (windows, cardinals) of a window; empty when it has none.
std::vector<unsigned long> Cardinals(Display* d, Window w, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib widens 32-bit items to long
    out.assign(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

// Holds or lets go of one key.
void Send(Display* d, KeyCode code, bool down) { XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime); }

KeySym ModifierSym(std::string_view name) {
  if (name == "Shift") return XK_Shift_L;
  if (name == "Ctrl") return XK_Control_L;
  if (name == "Alt") return XK_Alt_L;
  return NoSymbol;
}

// Waits until the connection has bytes to read; false at the deadline.
bool WaitReadable(int fd, XKeys::Deadline deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000))) > 0) return true;
  }
}

}  // namespace

XKeys::~XKeys() {
  if (d_) XCloseDisplay(D(d_));
}

bool XKeys::Open(const char* display) {
  d_ = XOpenDisplay(display);
  if (!d_) return false;
  Display* d = D(d_);
  XSetErrorHandler(IgnoreError);
  // The program's answers to pings come to the root window, and the window
  // manager's list of windows is a property of it.
  XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | PropertyChangeMask);
  return true;
}

bool XKeys::Press(std::string_view chord) {
  Display* d = D(d_);
  std::vector<KeyCode> held;
  for (;;) {
    const std::size_t plus = chord.find('+', 1);
    const std::string name(chord.substr(0, plus));
    const KeySym sym = plus == std::string_view::npos ? XStringToKeysym(name.c_str()) : ModifierSym(name);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    if (plus == std::string_view::npos) {
      for (KeyCode h : held) Send(d, h, true);
      Send(d, code, true);
      Send(d, code, false);
      std::reverse(held.begin(), held.end());
      for (KeyCode h : held) Send(d, h, false);
      XSync(d, False);
      return true;
    }
    held.push_back(code);
    chord.remove_prefix(plus + 1);
  }
}

bool XKeys::Type(std::string_view text) {
  Display* d = D(d_);
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  for (const char ch : text) {
    // Printable ASCII characters are their own key symbols.
    const auto sym = static_cast<KeySym>(static_cast<unsigned char>(ch));
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0 || ch < 0x20 || ch > 0x7e) return false;
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    if (shifted) Send(d, shift, true);
    Send(d, code, true);
    Send(d, code, false);
    if (shifted) Send(d, shift, false);
  }
  XSync(d, False);
  return true;
}

std::vector<std::uint32_t> XKeys::OwnWindows() {
  Display* d = D(d_);
  std::vector<std::uint32_t> out;
  for (const unsigned long w : Cardinals(d, DefaultRootWindow(d), "_NET_CLIENT_LIST")) {
    const std::vector<unsigned long> pid = Cardinals(d, w, "_NET_WM_PID");
    if (!pid.empty() && pid[0] == static_cast<unsigned long>(getpid())) out.push_back(static_cast<std::uint32_t>(w));
  }
  return out;
}

std::uint32_t XKeys::FirstOwnWindow(Deadline deadline) {
  Display* d = D(d_);
  for (;;) {
    const std::vector<std::uint32_t> own = OwnWindows();
    if (!own.empty()) return own[0];
    // Whatever changed on the screen since: the list may have grown.
    if (!XPending(d) && !WaitReadable(ConnectionNumber(d), deadline)) return 0;
    XEvent e;
    while (XPending(d)) XNextEvent(d, &e);
  }
}

std::uint32_t XKeys::Focus() {
  Window w = 0;
  int revert = 0;
  XGetInputFocus(D(d_), &w, &revert);
  return w == PointerRoot ? 0 : static_cast<std::uint32_t>(w);
}

bool XKeys::Ping(std::uint32_t window, Deadline deadline) {
  Display* d = D(d_);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping);
  e.xclient.data.l[1] = ++stamp_;
  e.xclient.data.l[2] = window;
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
  for (;;) {
    while (XPending(d)) {
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.message_type == protocols &&
          static_cast<Atom>(e.xclient.data.l[0]) == ping && static_cast<std::uint32_t>(e.xclient.data.l[1]) == stamp_)
        return true;
    }
    if (!WaitReadable(ConnectionNumber(d), deadline)) return false;
  }
}
