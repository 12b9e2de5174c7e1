// A form's entry in the taskbar. Under X11 the client decides it: a window
// whose _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR has no entry, any other
// top-level window has one. A window that is not mapped carries the state
// itself (Qt merges its own states into what it finds there when it maps the
// window); a mapped window asks the window manager, which owns the state then,
// by a client message to the root window. Other platforms have no switch: the
// form keeps what it asked for and nothing else happens.
#include <QWindow>

#include <algorithm>
#include <vector>

#include "platform/vcl/qtface.h"
#include "platform/vcl/qtxcb.h"

using namespace qtface;
using namespace qtxcb;

namespace {

// The unmapped window's own state, with skip in it or not.
void SetOwnState(xcb_connection_t* c, xcb_window_t w, xcb_atom_t state, xcb_atom_t skip, bool on) {
  std::vector<xcb_atom_t> atoms;
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (r && r->bytes_after) return;  // a state this long is not ours to cut
  if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    atoms.assign(data, data + xcb_get_property_value_length(r.get()) / sizeof(xcb_atom_t));
  }
  const bool has = std::find(atoms.begin(), atoms.end(), skip) != atoms.end();
  if (has == on) return;
  if (on) atoms.push_back(skip);
  else atoms.erase(std::remove(atoms.begin(), atoms.end(), skip), atoms.end());
  if (atoms.empty()) xcb_delete_property(c, w, state);
  else
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                        atoms.data());
}

// Asks the window manager to add skip to a mapped window's state or take it out.
void AskManager(xcb_connection_t* c, xcb_window_t w, xcb_atom_t state, xcb_atom_t skip, bool on) {
  const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!tree) return;
  xcb_client_message_event_t ev = ClientMessage(w, state);
  ev.data.data32[0] = on ? 1 : 0;  // add, remove
  ev.data.data32[1] = skip;
  ev.data.data32[3] = 1;  // from an application
  SendToManager(c, tree->root, ev);
}

}  // namespace

void qtface::ApplyTaskbarEntry(FormFrame* fr) {
  xcb_connection_t* c = X11();
  QWindow* win = fr->windowHandle();
  if (!c || !win || !fr->taskbarEntry) return;
  const auto w = static_cast<xcb_window_t>(win->winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE"), skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  const bool out = !*fr->taskbarEntry;
  if (win->isVisible()) AskManager(c, w, state, skip, out);
  else SetOwnState(c, w, state, skip, out);
  xcb_flush(c);
}

void FaceSetTaskbarEntry(FaceWidget* w, bool on) {
  if (!w->frame) return;
  w->frame->taskbarEntry = on;
  ApplyTaskbarEntry(w->frame);
}
