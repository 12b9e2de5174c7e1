"""A real X server under a window manager, for the tests that need one.

    import xrig
    procs = []
    env, display = xrig.start_desktop(procs, tmp)  # Xvfb 1920 x 1080 and openbox, ready
    env, display = xrig.start_desktop(procs, tmp, (1366, 768))  # another screen size
    env, display = xrig.start_desktop(procs, tmp, wm="fluxbox")  # another window manager (WMS)
    ...
    desktop = xrig.Desktop(display, "name")        # the X server as a test client sees it
    w = desktop.managed_window("Title")            # once the window manager has framed it
    desktop.settle(w)                              # the window manager and the program are done
    xrig.type_keys(desktop, ["a", "Return"])       # typed on the X server's keyboard
    xrig.stop(procs)                              # newest first

Every wait has a bound (LIMIT seconds); nothing here sleeps. A step that does
not happen in time ends the test with a message naming it.
"""
import contextlib
import os
import select
import socket
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display as xdisplay, error as Xerror
from Xlib.ext import xtest
from Xlib.protocol import event

WIDTH, HEIGHT = 1920, 1080
# Seconds for any one step to happen. No guess at how long a step takes: a
# step waits that long only when it never comes (the suite runs every test at
# once on two cores, where starting a sanitized program alone takes tens of seconds).
LIMIT = 600
# Rounds of the program and the window manager answering each other before
# settle gives up: a window placed again at every round never settles.
SETTLE_ROUNDS = 50


def fail(name, text):
    print(f"{name}: FAILED: {text}", file=sys.stderr)
    sys.exit(1)


def wait_readable(fd, what, name="x"):
    if not select.select([fd], [], [], LIMIT)[0]:
        fail(name, f"{what} did not happen within {LIMIT} s")


def start_x(procs, tmp, size=(WIDTH, HEIGHT)):
    """Xvfb on a display of its own choosing; the number comes once it serves."""
    r, w = os.pipe()
    procs.append(subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{size[0]}x{size[1]}x24", "-br", "-nolisten", "tcp"],
        pass_fds=[w], stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "xvfb.err"), "w")))
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):  # the line may come in pieces; the pipe stays open until it is whole
        wait_readable(r, "Xvfb's start")
        piece = os.read(r, 32)
        if not piece:
            break
        number += piece
    os.close(r)
    number = number.decode().strip()
    if not number:
        fail("x", "Xvfb did not start: " + open(os.path.join(tmp, "xvfb.err")).read())
    return ":" + number


# The window managers a desktop may run.
WMS = ("openbox", "fluxbox", "icewm")


def start_wm(procs, display, env, tmp, wm="openbox"):
    """The window manager, ready once it manages the screen."""
    err = open(os.path.join(tmp, f"{wm}.err"), "w")
    if wm == "openbox":
        start_openbox(procs, display, env, err)
    elif wm == "fluxbox":
        start_fluxbox(procs, display, env, tmp, err)
    elif wm == "icewm":
        start_icewm(procs, display, env, tmp, err)
    else:
        fail("x", f"no window manager {wm!r}; one of {WMS}")


def start_openbox(procs, display, env, err):
    """openbox, ready once it runs its start-up command (which calls back here)."""
    ready = socket.socket()
    ready.bind(("127.0.0.1", 0))
    ready.listen(1)
    call_back = f"/usr/bin/python3 -c \"import socket; socket.create_connection(('127.0.0.1', {ready.getsockname()[1]}))\""
    procs.append(subprocess.Popen(["openbox", "--sm-disable", "--startup", call_back],
                                  env=dict(env, DISPLAY=display), stdout=subprocess.DEVNULL, stderr=err))
    if not select.select([ready], [], [], LIMIT)[0]:
        fail("x", "openbox did not start: " + open(err.name).read())
    ready.accept()[0].close()
    ready.close()


def start_fluxbox(procs, display, env, tmp, err):
    """fluxbox with no toolbar (the work area is the whole screen, as under
    openbox), ready once it names itself on the root window
    (_NET_SUPPORTING_WM_CHECK), which it does after it took the screen."""
    folder = os.path.join(tmp, ".fluxbox")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "init"), "w") as f:
        f.write("session.screen0.toolbar.visible: false\nsession.screen0.slit.autoHide: true\n"
                "session.screen0.allowRemoteActions: true\n")
    d = xdisplay.Display(display)
    root = d.screen().root
    root.change_attributes(event_mask=X.PropertyChangeMask)
    check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
    fluxbox = subprocess.Popen(["fluxbox", "-rc", os.path.join(folder, "init")], env=dict(env, DISPLAY=display),
                               stdout=subprocess.DEVNULL, stderr=err)
    fluxbox.killed_at_stop = True  # its handler of SIGTERM may lock itself up
    procs.append(fluxbox)
    deadline = time.monotonic() + LIMIT
    while not root.get_full_property(check, X.AnyPropertyType):
        while not d.pending_events():
            if not select.select([d], [], [], max(0, deadline - time.monotonic()))[0]:
                fail("x", "fluxbox did not start: " + open(err.name).read())
        d.next_event()
    d.close()


def start_icewm(procs, display, env, tmp, err):
    """icewm with no taskbar (the work area is the whole screen, as under
    openbox) and its settings in a folder of the test's own, ready once it
    announces that it owns the screen's window manager selection (ICCCM's
    MANAGER message, sent after it took the screen). icewm itself starts no
    session or start-up programs (icewm-session would)."""
    folder = os.path.join(tmp, "icewm")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "preferences"), "w") as f:
        f.write("ShowTaskBar=0\n")
    d = xdisplay.Display(display)
    root = d.screen().root
    root.change_attributes(event_mask=X.StructureNotifyMask)
    manager, selection = d.intern_atom("MANAGER"), d.intern_atom(f"WM_S{d.get_default_screen()}")
    icewm = subprocess.Popen(["icewm"], env=dict(env, DISPLAY=display, ICEWM_PRIVCFG=folder),
                             stdout=subprocess.DEVNULL, stderr=err)
    icewm.killed_at_stop = True  # nothing needs its orderly end, which gives its windows back first
    procs.append(icewm)
    deadline = time.monotonic() + LIMIT
    while True:
        while not d.pending_events():
            if not select.select([d], [], [], max(0, deadline - time.monotonic()))[0]:
                fail("x", "icewm did not start: " + open(err.name).read())
        e = d.next_event()
        if e.type == X.ClientMessage and e.client_type == manager and e.data[1][1] == selection:
            break
    d.close()


def private_env(tmp):
    """A process environment with its home and folders in tmp; the sanitizers' and locale settings kept."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tmp,
           "XDG_CONFIG_HOME": os.path.join(tmp, "config"), "XDG_DATA_HOME": os.path.join(tmp, "data"),
           "XDG_RUNTIME_DIR": tmp, "TMPDIR": tmp}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LANG", "LC_ALL"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def start_desktop(procs, tmp, size=(WIDTH, HEIGHT), wm="openbox"):
    """A private environment, Xvfb and a window manager on it: (environment, display)."""
    env = private_env(tmp)
    display = start_x(procs, tmp, size)
    start_wm(procs, display, env, tmp, wm)
    return env, display


def stop(procs):
    """Terminated, not killed, newest first: Xvfb then takes its lock file and socket away.
    A window manager whose handler of SIGTERM may lock itself up is killed."""
    for p in reversed(procs):
        if getattr(p, "killed_at_stop", False):
            p.kill()
        else:
            p.terminate()
        try:
            p.wait(LIMIT)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    procs.clear()


@contextlib.contextmanager
def rig(test):
    """(tmp, procs): a folder of the test's own and the processes it starts,
    all stopped and the folder removed at the end, however it ends."""
    tmp = tempfile.mkdtemp(prefix=f"brenmoor-{test}-")
    procs = []
    try:
        yield tmp, procs
    finally:
        stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


class Lines:
    """The lines of a pipe, each waited for with the bound; None at its end.

    Read straight from the descriptor: a buffered reader may hold a line that
    select() no longer sees."""

    def __init__(self, pipe, name):
        self.fd = pipe.fileno()
        self.name = name
        self.buf = b""

    def next(self, what):
        while b"\n" not in self.buf:
            wait_readable(self.fd, what, self.name)
            piece = os.read(self.fd, 4096)
            if not piece:
                return None
            self.buf += piece
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode(errors="replace").strip()


class Desktop:
    """The X server as a client sees it: the window manager's client list, and
    the two ways to know that the window manager and a program have handled
    everything that came before (see settle). A window manager reparents,
    frames, places and maps a window some time after the program showed it,
    and the program hears of each step some time after that."""

    def __init__(self, name, test):
        self.name = name
        self.test = test
        self.d = xdisplay.Display(name)
        self.root = self.d.screen().root
        # The client list changes, and pings come back to the root (Qt sends its answer there).
        self.root.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.atom = {n: self.d.intern_atom(n) for n in (
            "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "WM_PROTOCOLS", "_NET_WM_PING",
            "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_STATE")}
        self.watched = set()  # windows whose changes settle waits out
        # The maps and places of the screen's top-level windows (frames), in
        # order: ("map", window id) or ("at", window id, x, y).
        self.placings = []
        self.changed = False  # a window moved, was framed or changed its state since this was cleared
        # The windows whose frames a program asked the window manager for
        # (_NET_REQUEST_FRAME_EXTENTS), in order.
        self.frame_requests = []
        # A window never shown, which the window manager is asked to move as a barrier (wm_done).
        self.marker = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.StructureNotifyMask)
        self.barriers = 0
        # A window manager the test plays on this connection (fakewm.py),
        # which takes every event before the test.
        self.manager = None

    def next_event(self, what, deadline, limit=LIMIT):
        while not self.d.pending_events():
            if not select.select([self.d], [], [], max(0, deadline - time.monotonic()))[0]:
                fail(self.test, f"{what} did not happen within {limit} s")
        e = self.d.next_event()
        if self.manager:
            self.manager.handle(e)
        if e.type == X.ConfigureNotify and e.window.id == self.marker.id:
            return e  # a barrier's answer, no window's change
        if e.type == X.MapNotify and e.event.id == self.root.id:
            self.placings.append(("map", e.window.id))
        elif e.type == X.CreateNotify and e.parent.id == self.root.id:
            self.placings.append(("at", e.window.id, e.x, e.y))
        elif e.type == X.ConfigureNotify and e.event.id == self.root.id:
            self.placings.append(("at", e.window.id, e.x, e.y))
        elif e.type == X.ClientMessage and e.client_type == self.atom["_NET_REQUEST_FRAME_EXTENTS"]:
            self.frame_requests.append(e.window.id)
        if e.type in (X.ConfigureNotify, X.MapNotify, X.UnmapNotify, X.ReparentNotify) or (
                e.type == X.PropertyNotify and e.window.id in self.watched
                and e.atom in (self.atom["_NET_FRAME_EXTENTS"], self.atom["_NET_WM_STATE"])):
            self.changed = True
        return e

    def wait(self, what, done, limit=LIMIT):
        """Events are taken until done(event) is true, for at most limit seconds."""
        deadline = time.monotonic() + limit
        while not done(self.next_event(what, deadline, limit)):
            pass

    def title(self, w):
        try:
            p = w.get_full_property(self.atom["_NET_WM_NAME"], self.atom["UTF8_STRING"])
        except Exception:  # the window went meanwhile
            return None
        return p.value.decode() if p else None

    def managed_window(self, title):
        """The window with this title once the window manager lists it (it then
        has framed it), after the window manager's whole work on it."""
        deadline = time.monotonic() + LIMIT
        while True:
            listed = self.root.get_full_property(self.atom["_NET_CLIENT_LIST"], X.AnyPropertyType)
            for wid in (listed.value if listed else []):
                w = self.d.create_resource_object("window", wid)
                if self.title(w) == title:
                    self.wm_done()
                    return w
            self.next_event(f"the window {title!r}", deadline)

    def wm_done(self):
        """Returns once the window manager has handled every request made before
        the call: it handles them in order, and carries out a request to move a
        window it does not manage (the marker, never shown) as asked. Every
        window manager does so, even one that answers no request for a frame's
        extents (fluxbox); with none, the X server moves the marker at once."""
        self.barriers += 1
        x = self.barriers % 2
        self.marker.configure(x=x)
        self.d.flush()
        self.wait("the window manager's answer to a barrier",
                  lambda e: e.type == X.ConfigureNotify and e.window.id == self.marker.id and e.x == x)

    def ping(self, w):
        """Returns once the program has handled every event before the ping. A
        program that ended (its window destroyed) fails the test at once, not
        at the end of the wait."""
        self.watch(w)
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        w.send_event(event.ClientMessage(window=w, client_type=self.atom["WM_PROTOCOLS"],
                                         data=(32, [self.atom["_NET_WM_PING"], stamp, w.id, 0, 0])))
        self.d.flush()

        def answered(e):
            if e.type == X.DestroyNotify and e.window.id == w.id:
                fail(self.test, "the program's window went while it was asked for an answer to a ping")
            return (e.type == X.ClientMessage and e.client_type == self.atom["WM_PROTOCOLS"]
                    and e.data[1][0] == self.atom["_NET_WM_PING"] and e.data[1][1] == stamp)
        self.wait("the program's answer to a ping", answered)

    def watch(self, w):
        """The window's own changes (map, place, frame, state) come as events from now on."""
        if w.id not in self.watched:
            w.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
            self.watched.add(w.id)

    def settle(self, w):
        """The program handles what came before, the window manager the requests
        that made, the program the window manager's answers, and so on, until a
        whole round passes in which no window moved, was mapped or framed and
        the window's state stayed: how many rounds that takes depends on the
        load, which decides whose reports come first. A last ping lets the
        program paint what the round before changed."""
        self.watch(w)
        for _ in range(SETTLE_ROUNDS):
            self.changed = False
            self.ping(w)
            self.wm_done()
            self.ping(w)
            if not self.changed:
                self.ping(w)
                return
        fail(self.test, f"the windows still changed after {SETTLE_ROUNDS} rounds of the program and the window manager")

    def unmapped(self, w):
        """Returns once the window is off the screen (a closed window hidden or destroyed)."""
        deadline = time.monotonic() + LIMIT
        try:
            self.watch(w)
            while w.get_attributes().map_state != X.IsUnmapped:
                self.next_event("the window's unmapping", deadline)
        except Xerror.BadWindow:  # destroyed: off the screen too
            pass

    def client_area(self, w):
        """(left, top, width, height) of the window's client area on the screen."""
        g = w.get_geometry()
        at = w.translate_coords(self.root, 0, 0)
        return -at.x, -at.y, g.width, g.height

    def frame(self, w):
        """The window manager's frame around the window: its top-level ancestor."""
        while True:
            parent = w.query_tree().parent
            if parent.id == self.root.id:
                return w
            w = parent

    def moved_after_map(self, frame):
        """The places a top-level window was moved to after its first map, away
        from where it was mapped (the desktop must have been made before it)."""
        place, mapped, moves = None, None, []
        for p in self.placings:
            if p[1] != frame.id:
                continue
            if p[0] == "at":
                place = p[2:]
                if mapped is not None and place != mapped:
                    moves.append(place)
            elif mapped is None:
                mapped = place
        return moves

    def frame_extents(self, w):
        """(left, right, top, bottom) of the window manager's frame around the window."""
        p = w.get_full_property(self.atom["_NET_FRAME_EXTENTS"], X.AnyPropertyType)
        return tuple(p.value) if p else (0, 0, 0, 0)


def type_keys(desktop, keys):
    """Presses and releases each key (a letter, or a key's name such as "Return") on the X server's keyboard."""
    for key in keys:
        code = desktop.d.keysym_to_keycode(XK.string_to_keysym(key))
        xtest.fake_input(desktop.d, X.KeyPress, code)
        xtest.fake_input(desktop.d, X.KeyRelease, code)
    desktop.d.sync()
