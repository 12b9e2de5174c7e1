// Small helpers for the qt*.cpp files that speak to the X server beside Qt
// (qttaskbar.cpp, qtplace.cpp), through Qt's own xcb connection. Private to
// platform/vcl, like qtface.h.
#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qtxcb {

// Qt's connection to the X server; null where Qt runs on another platform.
inline xcb_connection_t* X11() {
  auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x ? x->connection() : nullptr;
}

// A reply of the X server, which xcb hands over to be freed.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
// Owns a reply until it goes out of scope.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A client message of 32-bit items about w, its data zeroed.
inline xcb_client_message_event_t ClientMessage(xcb_window_t w, xcb_atom_t type) {
  xcb_client_message_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = w;
  ev.type = type;
  return ev;
}

// A client message sent to the window manager (to the root window, as the
// window manager's protocol has it).
inline void SendToManager(xcb_connection_t* c, xcb_window_t root, const xcb_client_message_event_t& ev) {
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace qtxcb
