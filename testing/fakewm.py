"""A window manager the test plays, for what no real one does on demand:
leave a request for a frame unanswered, or a barrier.

    desktop = xrig.Desktop(display, "name")      # before the program starts
    wm = fakewm.Manager(desktop, answers_frames=False)
    ...                                          # every event the desktop takes passes wm first
    wm.move(w, 120, 60)                          # the user drags the window's frame there
    wm.tell_frame(wid)                           # a request for a frame answered, late

It runs on the desktop's own connection, so that it handles what the X
server tells it in order with the test's waits: the desktop's barrier
(xrig.Desktop.wm_done) is a move of the test's own window, which the X
server carries out at once for the client that redirects the root's
children (this one), after every request this manager took before.

It frames and places a window as fluxbox does: a frame of a 20 px title
bar and 1 px borders (FRAME) around the client area, which stays where the
program asked, and the client area moved and sized as asked while mapped,
with a synthetic ConfigureNotify as a window manager sends. It maximizes
and restores a window when asked (_NET_WM_STATE, by the program or a pager)
and follows the screen's size with a maximized one. It answers a request for a frame
(_NET_REQUEST_FRAME_EXTENTS) unless told not to, and moves a window it never
mapped only once it maps it: a window never shown (the program's barrier) is
never moved, and its requests are kept in held. Names a check window of its
own on the root window, which lists what it supports (name_manager).
"""
import time

from Xlib import X, Xatom, error
from Xlib.protocol import event

# The frame around a client area: left, right, top, bottom (fluxbox's).
FRAME = (1, 1, 20, 1)
SUPPORTED = ("_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_FRAME_EXTENTS",
             "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
             "_NET_WM_STATE_MAXIMIZED_HORZ")
GEOMETRY = ((X.CWX, "x"), (X.CWY, "y"), (X.CWWidth, "width"), (X.CWHeight, "height"))


def name_manager(d, check, supported):
    """The root window names check as the window manager's, which names itself,
    and lists the requests supported."""
    root = d.screen().root
    atom = d.intern_atom
    for w in (root, check):
        w.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32, [atom(n) for n in supported])
    d.sync()


class Client:
    """A managed window: its frame, and its normal client area while maximized."""

    def __init__(self, window, frame):
        self.window = window
        self.frame = frame
        self.normal = None  # (x, y, width, height) of the client area to restore


class Manager:
    def __init__(self, desktop, answers_frames=True):
        self.desktop = desktop
        self.d = desktop.d
        self.root = desktop.root
        self.answers_frames = answers_frames
        self.atom = {n: self.d.intern_atom(n) for n in SUPPORTED + ("WM_STATE",)}
        self.clients = {}  # client window id: Client
        self.mapped = set()  # windows mapped once
        self.asked = {}  # window id: the geometry asked before its first map
        # The requests to configure a window never mapped, which it is not
        # given: (time taken, window id).
        self.held = []
        mask = self.root.get_attributes().your_event_mask
        self.root.change_attributes(event_mask=mask | X.SubstructureRedirectMask)
        self.check = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        name_manager(self.d, self.check, SUPPORTED)
        desktop.manager = self

    def handle(self, e):
        """Takes an event of the desktop's before the test does."""
        if e.type == X.MapRequest:
            self.manage(e.window)
        elif e.type == X.ConfigureRequest:
            self.configure(e)
        elif e.type == X.ClientMessage:
            self.message(e)
        elif e.type in (X.UnmapNotify, X.DestroyNotify) and e.window.id in self.clients:
            self.withdraw(self.clients[e.window.id], e.type == X.DestroyNotify)
        elif e.type == X.ConfigureNotify and e.window.id == self.root.id:
            for c in self.clients.values():
                if c.normal:
                    self.place(c, *self.maximized_area())
        self.d.flush()

    def manage(self, w):
        if w.id in self.clients:
            return
        if fields := self.asked.pop(w.id, None):
            w.configure(**fields)
        g = w.get_geometry()
        left, right, top, bottom = FRAME
        frame = self.root.create_window(g.x - left, g.y - top, g.width + left + right, g.height + top + bottom, 0,
                                        X.CopyFromParent, override_redirect=True,
                                        event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        w.change_save_set(X.SetModeInsert)
        w.reparent(frame, left, top)
        c = self.clients[w.id] = Client(w, frame)
        self.mapped.add(w.id)
        self.tell_frame(w.id)
        w.change_property(self.atom["WM_STATE"], self.atom["WM_STATE"], 32, [1, X.NONE])  # normal
        w.map()
        frame.map()
        self.list_clients()
        state = w.get_full_property(self.atom["_NET_WM_STATE"], Xatom.ATOM)
        if state and self.atom["_NET_WM_STATE_MAXIMIZED_VERT"] in state.value:
            self.maximize(w, True)

    def withdraw(self, c, destroyed):
        """The window unmapped or destroyed: its frame goes, and a window
        unmapped is the program's again, where it stood (it may be gone by
        the time the X server takes that)."""
        del self.clients[c.window.id]
        if not destroyed:
            f = c.frame.get_geometry()
            gone = error.CatchError(error.BadWindow)
            c.window.reparent(self.root, f.x + FRAME[0], f.y + FRAME[2], onerror=gone)
            c.window.change_save_set(X.SetModeDelete, onerror=gone)
            c.window.delete_property(self.atom["WM_STATE"], onerror=gone)
        c.frame.destroy()
        self.list_clients()

    def list_clients(self):
        self.root.change_property(self.atom["_NET_CLIENT_LIST"], Xatom.WINDOW, 32, list(self.clients))

    def configure(self, e):
        fields = {name: getattr(e, name) for bit, name in GEOMETRY if e.value_mask & bit}
        c = self.clients.get(e.window.id)
        if c is None and e.window.id not in self.mapped:
            self.asked.setdefault(e.window.id, {}).update(fields)
            self.held.append((time.monotonic(), e.window.id))
        elif c is None:
            e.window.configure(**fields)  # withdrawn: the program's own
        else:
            if e.value_mask & X.CWStackMode:
                c.frame.configure(stack_mode=e.stack_mode)
            if c.normal:  # a maximized window stays so
                fields = {}
            at = self.client_area(c)
            self.place(c, *(fields.get(name, v) for (_, name), v in zip(GEOMETRY, at)))

    def client_area(self, c):
        """(x, y, width, height) of the client area on the screen."""
        f, g = c.frame.get_geometry(), c.window.get_geometry()
        return f.x + FRAME[0], f.y + FRAME[2], g.width, g.height

    def place(self, c, x, y, width, height):
        """The client area put there, its frame around it, and the client told."""
        left, right, top, bottom = FRAME
        c.frame.configure(x=x - left, y=y - top, width=width + left + right, height=height + top + bottom)
        c.window.configure(width=width, height=height)
        c.window.send_event(event.ConfigureNotify(event=c.window, window=c.window, above_sibling=X.NONE, x=x, y=y,
                                                  width=width, height=height, border_width=0, override=False),
                            event_mask=X.StructureNotifyMask)

    def move(self, w, left, top):
        """What the user's drag of the window's frame does: the frame's corner put at left, top."""
        c = self.clients[w.id]
        _, _, width, height = self.client_area(c)
        self.place(c, left + FRAME[0], top + FRAME[2], width, height)
        self.d.flush()

    def maximized_area(self):
        g = self.root.get_geometry()
        left, right, top, bottom = FRAME
        return left, top, g.width - left - right, g.height - top - bottom

    def maximize(self, w, on):
        """The window maximized or restored, its state told on it first (as openbox does)."""
        c = self.clients[w.id]
        state = [self.atom["_NET_WM_STATE_MAXIMIZED_VERT"], self.atom["_NET_WM_STATE_MAXIMIZED_HORZ"]]
        c.window.change_property(self.atom["_NET_WM_STATE"], Xatom.ATOM, 32, state if on else [])
        if on and not c.normal:
            c.normal = self.client_area(c)
            self.place(c, *self.maximized_area())
        elif not on and c.normal:
            normal, c.normal = c.normal, None
            self.place(c, *normal)
        self.d.flush()

    def message(self, e):
        if e.client_type == self.atom["_NET_REQUEST_FRAME_EXTENTS"] and self.answers_frames:
            self.tell_frame(e.window.id)
        elif e.client_type == self.atom["_NET_WM_STATE"] and (c := self.clients.get(e.window.id)):
            action, first, second = e.data[1][:3]
            if self.atom["_NET_WM_STATE_MAXIMIZED_VERT"] in (first, second):
                self.maximize(c.window, action == 1 or (action == 2 and not c.normal))

    def tell_frame(self, wid):
        """The window's _NET_FRAME_EXTENTS set to the frame it has or would have."""
        w = self.d.create_resource_object("window", wid)
        left, right, top, bottom = FRAME
        w.change_property(self.atom["_NET_FRAME_EXTENTS"], Xatom.CARDINAL, 32, [left, right, top, bottom])
        self.d.flush()
