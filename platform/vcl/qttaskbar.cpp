// What a form's window and the X11 window manager tell each other beside Qt:
// its frame's extents, where it stands, and its entry in the taskbar.
//
// The window manager tells a window's frame by a property of the window
// (_NET_FRAME_EXTENTS), some time after it framed, restored or maximized it,
// with no move of the client area when it placed the frame around it; Qt
// only notes that the margins it knows are stale. The form's frame hears of
// it, once Qt has taken the event, and compares them with the form's borders.
//
// Where the window stands. A window manager may refuse a placing without a
// word, and Qt then holds the place it asked for as had. While a form awaits
// its place (after a restore or a change of the screen), each placing of its
// window is followed by a barrier: a request for the frame extents of a
// window of ours that is never shown, which the window manager answers after
// everything asked of it before. At the answer, and whenever the window
// manager's work area changes, the X server is asked where the windows stand.
//
// The entry in the taskbar. Under X11 the client decides it: a window
// whose _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR has no entry, any other
// top-level window has one. A window that is not mapped carries the state
// itself (Qt merges its own states into what it finds there when it maps the
// window); a mapped window asks the window manager, which owns the state then,
// by a client message to the root window. Other platforms have no switch: the
// form keeps what it asked for and nothing else happens.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

xcb_connection_t* X11() {
  auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x ? x->connection() : nullptr;
}

// A reply of the X server, which xcb hands over to be freed.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A client message of 32-bit items about w, its data zeroed.
xcb_client_message_event_t ClientMessage(xcb_window_t w, xcb_atom_t type) {
  xcb_client_message_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = w;
  ev.type = type;
  return ev;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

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
  xcb_send_event(c, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

// Sees the X server's events before Qt does: a form's frame extents, the
// window manager's work area, and its answers to our barriers (AwaitPlace).
struct ManagerWatch : QAbstractNativeEventFilter {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_atom_t extents = XCB_ATOM_NONE, workArea = XCB_ATOM_NONE, request = XCB_ATOM_NONE;
  // A window never shown, whose frame extents the window manager is asked
  // for: it handles requests in order and answers by a property change, so
  // its answer comes after everything asked of it before.
  xcb_window_t marker = XCB_WINDOW_NONE;
  bool out = false;    // a barrier awaits its answer
  bool again = false;  // placings were asked after it

  void Barrier() {
    xcb_client_message_event_t ev = ClientMessage(marker, request);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    out = true;
    again = false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    // Told once Qt has taken the events that came before: the places it
    // reports go first.
    if (p->window == root && p->atom == workArea) {
      QTimer::singleShot(0, qApp, [] { PlaceFormsAgain(true); });
    } else if (p->window == marker && p->atom == extents) {
      if (again) Barrier();
      else {
        out = false;
        QTimer::singleShot(0, qApp, [] { PlaceFormsAgain(false); });
      }
    } else if (p->atom == extents) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fr = dynamic_cast<FormFrame*>(w); fr && fr->internalWinId() == p->window)
          QTimer::singleShot(0, fr, [fr] { fr->CheckFrame(); });
    }
    return false;
  }
};

ManagerWatch* gWatch = nullptr;

}  // namespace

void qtface::WatchFrames(bool on) {
  if (on == (gWatch != nullptr)) return;
  if (!on) {
    qGuiApp->removeNativeEventFilter(gWatch);
    xcb_destroy_window(gWatch->c, gWatch->marker);
    xcb_flush(gWatch->c);
    delete gWatch;
    gWatch = nullptr;
    return;
  }
  xcb_connection_t* c = X11();
  const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
  if (!screen) return;
  gWatch = new ManagerWatch;
  gWatch->c = c;
  gWatch->root = screen->root;
  gWatch->extents = Atom(c, "_NET_FRAME_EXTENTS");
  gWatch->workArea = Atom(c, "_NET_WORKAREA");
  gWatch->request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  gWatch->marker = xcb_generate_id(c);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, gWatch->marker, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  qGuiApp->installNativeEventFilter(gWatch);
}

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

namespace {

// How long a window manager may take to tell a frame before the window is
// shown without it (and moved into place once it is framed).
constexpr int kFrameAnswerMs = 2000;

bool ManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t what) {
  const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!r || r->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / static_cast<int>(sizeof(xcb_atom_t));
  return std::find(atoms, atoms + n, what) != atoms + n;
}

// The window's _NET_FRAME_EXTENTS (left, right, top, bottom); none while unset.
std::optional<QMargins> Extents(xcb_connection_t* c, xcb_window_t w, xcb_atom_t extents) {
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
  if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 16) return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

// Waits on the connection for the window's extents to be set, at most until
// the deadline.
bool AwaitExtents(xcb_connection_t* c, xcb_window_t w, xcb_atom_t extents, std::chrono::steady_clock::time_point end) {
  pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    while (const Reply<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
      const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
      if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && n->window == w && n->atom == extents) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(c) || poll(&p, 1, static_cast<int>(left.count())) <= 0)
      return false;
  }
}

}  // namespace

// The request (_NET_REQUEST_FRAME_EXTENTS) is answered by a property of the
// window. The answer is awaited on a connection of our own, which sees that
// property change too: Qt's connection hands its events to Qt's loop, and
// running that loop inside a show would run the program's handlers there.
void qtface::AskFrame(FormFrame* fr) {
  xcb_connection_t* qc = X11();
  QWindow* win = fr->windowHandle();
  if (!qc || !win || fr->isVisible() || (fr->windowFlags() & Qt::FramelessWindowHint) || !fr->Frame().isNull())
    return;
  const auto w = static_cast<xcb_window_t>(win->winId());
  const xcb_atom_t request = Atom(qc, "_NET_REQUEST_FRAME_EXTENTS"), extents = Atom(qc, "_NET_FRAME_EXTENTS");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(qc)).data;
  if (!screen || !ManagerSupports(qc, screen->root, request)) return;
  if (const auto known = Extents(qc, w, extents)) return fr->KnowFrame(*known);
  const char* name = std::getenv("DISPLAY");
  xcb_connection_t* c = xcb_connect(name, nullptr);
  if (xcb_connection_has_error(c)) return xcb_disconnect(c);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
  xcb_client_message_event_t ev = ClientMessage(w, request);
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameAnswerMs);
  if (AwaitExtents(c, w, extents, end))
    if (const auto told = Extents(c, w, extents)) fr->KnowFrame(*told);
  xcb_disconnect(c);
}

void FaceAskFrame(FaceWidget* w) {
  if (w->frame && !w->sub) AskFrame(w->frame);
}

void FaceSetTaskbarEntry(FaceWidget* w, bool on) {
  if (!w->frame) return;
  w->frame->taskbarEntry = on;
  ApplyTaskbarEntry(w->frame);
}

std::optional<QRect> qtface::StandsAt(FormFrame* fr) {
  xcb_connection_t* c = X11();
  QWindow* win = fr->windowHandle();
  if (!c || !gWatch || !win) return std::nullopt;
  const auto w = static_cast<xcb_window_t>(win->winId());
  const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, w);
  const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(c, w, gWatch->root, 0, 0);
  const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, size, nullptr));
  const Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, place, nullptr));
  if (!g || !t) return std::nullopt;
  return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

void qtface::AwaitPlace() {
  if (!gWatch) return;
  if (gWatch->out) {
    gWatch->again = true;
    return;
  }
  if (ManagerSupports(gWatch->c, gWatch->root, gWatch->request)) gWatch->Barrier();
}

void qtface::AskPlace(FormFrame* fr, const QRect& r) {
  QWindow* win = fr->windowHandle();
  if (!win) return;
  xcb_connection_t* c = X11();
  if (!c || win->geometry() != r) return win->setGeometry(r);
  const std::uint32_t v[] = {static_cast<std::uint32_t>(r.x()), static_cast<std::uint32_t>(r.y()),
                             static_cast<std::uint32_t>(r.width()), static_cast<std::uint32_t>(r.height())};
  xcb_configure_window(c, static_cast<xcb_window_t>(win->winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
  xcb_flush(c);
}
