// Where a form's window stands, and what the X11 window manager tells of it
// beside Qt: the frame it gives a window, its work area, and when it has done
// what it was asked.
//
// The window manager tells a window's frame by a property of the window
// (_NET_FRAME_EXTENTS), some time after it framed, restored or maximized it,
// with no move of the client area when it placed the frame around it; Qt
// only notes that the margins it knows are stale. The form's frame hears of
// it, once Qt has taken the event, and compares them with the form's borders.
//
// The frame before the first map. A window manager that lists the request
// _NET_REQUEST_FRAME_EXTENTS tells the frame of a window not mapped yet, so
// that the window is mapped where it stands framed (AskFrame). Some list it
// and never answer (fluxbox), and one that ended leaves its list on the root
// window: no show waits on a window manager that does not run, nor on one
// that left a request unanswered, until it answers one again (a request for
// the frame of a window of ours never shown, sent when the wait ran out).
// Such a window is mapped before its frame is known. Framed or not, a window
// at each show awaits its place as after a restore (TForm::AwaitsPlace): the
// window manager's placing of the window it frames is not the user's (icewm
// reports a modal window a title bar off before its map and puts it back with
// no report), and the window is placed again with its frame.
//
// The state a window manager takes off. One that takes the last state off
// a window may delete the window's _NET_WM_STATE (fluxbox, at a restore by
// its title bar's button), which Qt does not read as a change: the form
// then held its window maximized for good. The deletion is told to the form
// as the user's restore.
//
// Where the window stands. A window manager may refuse a placing without a
// word, and Qt then holds the place it asked for as had. While a form awaits
// its place (after a restore or a change of the screen), each placing of its
// window is followed by a barrier: a request to move the window of ours that
// is never shown, which every window manager carries out, in order, after
// everything asked of it before (with none, the X server moves it at once).
// At the answer, at the end of a bound when none comes, and whenever the
// window manager's work area changes, the X server is asked where the windows
// stand.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/vcl/qtface.h"
#include "platform/vcl/qtxcb.h"

using namespace qtface;
using namespace qtxcb;

namespace {

// How long a window manager may take to answer a request (the frame of a
// window before its map, a barrier) before the program goes on without it.
constexpr int kAnswerMs = 2000;

// The window w's property names (a window manager's check window); none
// while unset, or when w is gone.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t what) {
  xcb_generic_error_t* gone = nullptr;  // taken here: Qt would report it
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, what, XCB_ATOM_WINDOW, 0, 1), &gone));
  std::free(gone);
  if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 4) return XCB_WINDOW_NONE;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
}

bool ListsRequest(xcb_connection_t* c, xcb_window_t root, xcb_atom_t what) {
  const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!r || r->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / static_cast<int>(sizeof(xcb_atom_t));
  return std::find(atoms, atoms + n, what) != atoms + n;
}

// A window manager names a window of its own on the root window, which names
// itself too while it lives; one that ended leaves the root's properties
// behind, naming a window that is gone.
bool ManagerRuns(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t w = WindowProperty(c, root, check);
  return w != XCB_WINDOW_NONE && WindowProperty(c, w, check) == w;
}

FormFrame* FrameOf(xcb_window_t w);  // the form's frame whose window w is; null for none
// The window manager deleted the window's state: if that took the maximized
// state off a shown window, the form hears it as the user's restore.
void StateTakenOff(FormFrame* fr);

// Sees the X server's events before Qt does: a form's frame extents and
// state deleted, the window manager's work area, and its answers to our
// barriers (AwaitPlace) and to a request it had left unanswered.
struct ManagerWatch : QAbstractNativeEventFilter {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_atom_t extents = XCB_ATOM_NONE, workArea = XCB_ATOM_NONE, request = XCB_ATOM_NONE, state = XCB_ATOM_NONE;
  xcb_atom_t vert = XCB_ATOM_NONE, horz = XCB_ATOM_NONE;  // the two ways to be maximized
  xcb_atom_t wmState = XCB_ATOM_NONE;  // WM_STATE: the window manager holds the window
  // A window never shown: a barrier moves it, and its frame is asked for to
  // hear whether a window manager that left a request unanswered answers again.
  xcb_window_t marker = XCB_WINDOW_NONE;
  std::uint32_t markerX = 0;  // where the last barrier moves it
  bool out = false;           // a barrier awaits its answer
  bool again = false;         // placings were asked after it
  bool silent = false;        // the window manager left a request for a frame unanswered
  QTimer bound;               // a barrier unanswered this long ends as answered

  ManagerWatch() {
    bound.setSingleShot(true);
    bound.setInterval(kAnswerMs);
    QObject::connect(&bound, &QTimer::timeout, [this] { Answered(); });
  }

  void Barrier() {
    markerX ^= 1;
    const std::uint32_t x = markerX;
    xcb_configure_window(c, marker, XCB_CONFIG_WINDOW_X, &x);
    xcb_flush(c);
    out = true;
    again = false;
    bound.start();
  }

  // Told once Qt has taken the events that came before: the places it
  // reports go first.
  void Answered() {
    if (!out) return;
    if (again) return Barrier();
    out = false;
    bound.stop();
    QTimer::singleShot(0, qApp, [] { PlaceFormsAgain(false); });
  }

  // No show waits on the window manager until it answers a request for the
  // frame of the window never shown.
  void Silent() {
    silent = true;
    SendToManager(c, root, ClientMessage(marker, request));
    xcb_flush(c);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
      const auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      if (n->event == marker && n->window == marker && static_cast<std::uint32_t>(n->x) == markerX) Answered();
      return false;
    }
    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    if (p->window == root && p->atom == workArea) {
      QTimer::singleShot(0, qApp, [] { PlaceFormsAgain(true); });
    } else if (p->window == marker && p->atom == extents) {
      silent = false;
    } else if (p->atom == extents) {
      if (FormFrame* fr = FrameOf(p->window)) QTimer::singleShot(0, fr, [fr] { fr->CheckFrame(); });
    } else if (p->atom == state && p->state == XCB_PROPERTY_DELETE) {
      if (FormFrame* fr = FrameOf(p->window)) QTimer::singleShot(0, fr, [fr] { StateTakenOff(fr); });
    }
    return false;
  }
};

ManagerWatch* gWatch = nullptr;

FormFrame* FrameOf(xcb_window_t w) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* fr = dynamic_cast<FormFrame*>(top); fr && fr->internalWinId() == w) return fr;
  return nullptr;
}

bool HasState(xcb_connection_t* c, xcb_window_t w, xcb_atom_t state) {
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 0), nullptr));
  return r && r->type != XCB_ATOM_NONE;
}

void StateTakenOff(FormFrame* fr) {
  constexpr Qt::WindowStates kTaken = Qt::WindowMaximized | Qt::WindowFullScreen;
  const Qt::WindowStates s = fr->windowState();
  if (!gWatch || !fr->isVisible() || (s & Qt::WindowMinimized) || !(s & kTaken) ||
      HasState(gWatch->c, static_cast<xcb_window_t>(fr->internalWinId()), gWatch->state))
    return;
  fr->setWindowState(s & ~kTaken);
  TellUserState(fr, fr->client);
}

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
  gWatch->state = Atom(c, "_NET_WM_STATE");
  gWatch->vert = Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
  gWatch->horz = Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
  gWatch->wmState = Atom(c, "WM_STATE");
  gWatch->marker = xcb_generate_id(c);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, gWatch->marker, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  qGuiApp->installNativeEventFilter(gWatch);
}

namespace {

// The window's _NET_FRAME_EXTENTS (left, right, top, bottom); none while unset.
std::optional<QMargins> Extents(xcb_connection_t* c, xcb_window_t w, xcb_atom_t extents) {
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
  if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 16) return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

// A connection of our own that hears the window's property changes; null
// where none can be made.
xcb_connection_t* Watching(xcb_window_t w) {
  xcb_connection_t* c = xcb_connect(std::getenv("DISPLAY"), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
  return c;
}

// Waits on a connection that watches the window (Watching) for its property
// what to change, at most until the deadline.
bool AwaitProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t what, std::chrono::steady_clock::time_point end) {
  pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    while (const Reply<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
      const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
      if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && n->window == w && n->atom == what) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(c) || poll(&p, 1, static_cast<int>(left.count())) <= 0)
      return false;
  }
}

// The window manager still holds the window: its WM_STATE is there and not
// Withdrawn.
bool Held(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmState) {
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, wmState, 0, 1), nullptr));
  return r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4 &&
         *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())) != 0;
}

// A window manager withdraws a hidden window some time after its unmap, and
// a map that comes meanwhile may be lost (icewm drops it: a dialog closed and
// shown again stayed off the screen while its modal loop ran). As the window
// managers' conventions ask, a window is mapped again only once the window
// manager no longer holds it, waiting a bound at most.
void AwaitWithdrawn(xcb_window_t w) {
  const xcb_atom_t wmState = gWatch->wmState;
  if (!Held(gWatch->c, w, wmState)) return;
  xcb_connection_t* c = Watching(w);
  if (!c) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  while (Held(c, w, wmState) && AwaitProperty(c, w, wmState, end)) {
  }
  xcb_disconnect(c);
}

}  // namespace

// The request is answered by a property of the window. The answer is awaited
// on a connection of our own, which sees that property change too: Qt's
// connection hands its events to Qt's loop, and running that loop inside a
// show would run the program's handlers there.
bool qtface::AskFrame(FormFrame* fr) {
  QWindow* win = fr->windowHandle();
  if (!gWatch || !win || fr->isVisible() || (fr->windowFlags() & Qt::FramelessWindowHint)) return false;
  xcb_connection_t* qc = gWatch->c;
  const auto w = static_cast<xcb_window_t>(win->winId());
  if (!ManagerRuns(qc, gWatch->root)) return false;
  AwaitWithdrawn(w);
  if (!fr->Frame().isNull()) return true;  // known from an earlier show
  if (const auto known = Extents(qc, w, gWatch->extents)) {
    fr->KnowFrame(*known);
    return true;
  }
  if (gWatch->silent || !ListsRequest(qc, gWatch->root, gWatch->request)) return true;
  xcb_connection_t* c = Watching(w);
  if (!c) return true;
  SendToManager(c, gWatch->root, ClientMessage(w, gWatch->request));
  xcb_flush(c);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  const std::optional<QMargins> told =
      AwaitProperty(c, w, gWatch->extents, end) ? Extents(c, w, gWatch->extents) : std::nullopt;
  xcb_disconnect(c);
  if (told) fr->KnowFrame(*told);
  else gWatch->Silent();
  return true;
}

bool FaceAskFrame(FaceWidget* w) { return w->frame && !w->sub && AskFrame(w->frame); }

std::optional<QRect> qtface::StandsAt(FormFrame* fr) {
  QWindow* win = fr->windowHandle();
  if (!gWatch || !win) return std::nullopt;
  xcb_connection_t* c = gWatch->c;
  const auto w = static_cast<xcb_window_t>(win->winId());
  const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, w);
  const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(c, w, gWatch->root, 0, 0);
  const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, size, nullptr));
  const Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, place, nullptr));
  if (!g || !t) return std::nullopt;
  return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

bool qtface::ManagerMaximizes(FormFrame* fr) {
  if (!gWatch || !fr->windowHandle()) return false;
  xcb_connection_t* c = gWatch->c;
  const auto w = static_cast<xcb_window_t>(fr->internalWinId());
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, gWatch->state, XCB_ATOM_ATOM, 0, 64), nullptr));
  if (!r || r->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / static_cast<int>(sizeof(xcb_atom_t));
  return std::any_of(atoms, atoms + n, [](xcb_atom_t a) { return a == gWatch->vert || a == gWatch->horz; });
}

bool qtface::AwaitPlace() {
  if (!gWatch) return false;
  if (gWatch->out) gWatch->again = true;
  else gWatch->Barrier();
  return true;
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
