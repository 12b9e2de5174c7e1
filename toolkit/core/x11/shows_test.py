#!/usr/bin/python3
"""No show of a new window waits on a window manager that does not answer, on
a real X server.

    shows_test.py SHOWS-PROBE

The probe (shows_probe.cpp) shows its main window and then four new windows
one after another. Before the first show of a window the program may ask the
window manager for the frame it will give (_NET_REQUEST_FRAME_EXTENTS) and
wait a bound for the answer; the test sees every such request from outside
(the request is sent to the root window, where it listens) and counts them:
no timing is measured.

- Under fluxbox, which lists the request as supported and never answers it:
  the main window's request is left unanswered, and none of the four new
  windows asks again (before, each waited 2 s for nothing). Every window's
  frame stands at the place the program holds, its design place (before,
  a window mapped with no frame known stood a title bar higher and a pixel
  left of it, and the program took that for its place).
- With no window manager running, one that ended having left its supported
  list and its check window's name on the root window: no window asks.
- With a window manager played by the test (testing/fakewm.py), which
  lists the request, names a live check window and frames the windows as
  fluxbox does: it leaves the main window's request unanswered, and the
  next window asks nothing; it then answers, late, the request the program
  sent after the wait ran out, and the next window asks again, and is
  answered.

Every wait has a bound and nothing here sleeps.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import fakewm  # noqa: E402
import xrig  # noqa: E402

# The new windows and the outer places their designs give them.
PLACES = {"Main": (300, 200), "One": (300, 200), "Two": (700, 0), "Three": (100, 500), "Four": (900, 300)}
NEW = ["One", "Two", "Three", "Four"]


def fail(text):
    xrig.fail("shows", text)


class Probe:
    def __init__(self, exe, env, display, procs, tmp, test="shows"):
        suppressions = os.path.join(tmp, "lsan.supp")  # Qt's X11 platform leaves a D-Bus block behind
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        self.err = os.path.join(tmp, "probe.err")
        self.proc = subprocess.Popen([exe], env=dict(env, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                                                     LSAN_OPTIONS=f"suppressions={suppressions}"),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(self.err, "w"),
                                     bufsize=0)
        procs.append(self.proc)
        self.procs = procs
        self.test = test
        self.lines = xrig.Lines(self.proc.stdout, test)

    def line(self, what):
        line = self.lines.next(what)
        if line is None:
            xrig.fail(self.test, "the probe ended: " + open(self.err).read())
        return line

    def shown(self, name):
        """Shows the window (the main window shows by itself) and returns once its show has returned."""
        if name != "Main":
            self.proc.stdin.write(name.encode() + b"\n")
        if (line := self.line(f"the show of {name}")) != f"shown {name}":
            xrig.fail(self.test, f"the probe said {line!r} where the show of {name} was due")

    def answer(self):
        """{window: ((left, top), awaits)}: the places the program holds, and
        whether the window awaits its place."""
        self.proc.stdin.write(b"?\n")
        held = {}
        while (line := self.line("the probe's answer")) != ".":
            name, place, *awaits = line.split()
            held[name] = (tuple(int(v) for v in place.split(",")), awaits == ["awaits"])
        return held

    def held(self):
        """{window: (left, top)} as the program holds them."""
        return {name: place for name, (place, _) in self.answer().items()}

    def end(self):
        self.proc.stdin.write(b"\n")
        if self.proc.wait(xrig.LIMIT) != 0:
            xrig.fail(self.test, f"the probe ended with {self.proc.returncode}: " + open(self.err).read())
        self.procs.remove(self.proc)


@contextlib.contextmanager
def rig():
    """(tmp, procs), all stopped and the folder removed at the end, however it ends."""
    tmp = tempfile.mkdtemp(prefix="brenmoor-shows-")
    procs = []
    try:
        yield tmp, procs
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


def requests_so_far(desktop):
    """The frame requests the X server delivered before now."""
    desktop.d.sync()
    while desktop.d.pending_events():
        desktop.next_event("a queued event", 0)
    return list(desktop.frame_requests)


def under_fluxbox(exe):
    with rig() as (tmp, procs):
        env, display = xrig.start_desktop(procs, tmp, wm="fluxbox")
        desktop = xrig.Desktop(display, "shows")
        probe = Probe(exe, env, display, procs, tmp)
        for name in ["Main"] + NEW:
            probe.shown(name)
            w = desktop.managed_window(name)
            desktop.settle(w)
            asked = desktop.frame_requests.count(w.id)
            if name != "Main" and asked:
                fail(f"{name} asked fluxbox for its frame {asked} time(s), after the main window's request "
                     "was left unanswered")
            left, top, _, _ = desktop.client_area(w)
            fl, _, ft, _ = desktop.frame_extents(w)
            held = probe.held()[name]
            if (left - fl, top - ft) != PLACES[name] or held != PLACES[name]:
                fail(f"{name}'s frame stands at {left - fl},{top - ft} and is held at {held}, "
                     f"not at {PLACES[name]}")
        probe.end()
        print("shows: under fluxbox four new windows ask nothing after one request left unanswered, "
              "and each stands at its place")


def ended_manager(exe):
    with rig() as (tmp, procs):
        env = xrig.private_env(tmp)
        display = xrig.start_x(procs, tmp)
        desktop = xrig.Desktop(display, "shows")
        gone = desktop.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        fakewm.name_manager(desktop.d, gone, ["_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"])
        gone.destroy()
        desktop.d.sync()
        probe = Probe(exe, env, display, procs, tmp)
        for name in ["Main"] + NEW[:2]:
            probe.shown(name)
            if asked := requests_so_far(desktop):
                fail(f"up to {name} the program asked a window manager that ended for frames {len(asked)} time(s)")
        probe.end()
        print("shows: no window asks a window manager that ended for its frame")


def late_manager(exe):
    with rig() as (tmp, procs):
        env = xrig.private_env(tmp)
        display = xrig.start_x(procs, tmp)
        desktop = xrig.Desktop(display, "shows")
        wm = fakewm.Manager(desktop, answers_frames=False)
        probe = Probe(exe, env, display, procs, tmp)

        # The main window's request left unanswered; once its wait ran out the
        # program asks for the frame of another window.
        probe.shown("Main")
        desktop.wait("the program's request for a frame after the main window's",
                     lambda e: len(desktop.frame_requests) >= 2)
        main, other = desktop.frame_requests[:2]
        if other == main:
            fail("the program asked for the main window's frame twice")
        probe.shown("One")
        if len(asked := requests_so_far(desktop)) != 2:
            fail(f"One asked for its frame though the main window's request was left unanswered: {asked}")

        # The late answer, taken in before the next show (a ping comes after it).
        wm.tell_frame(other)
        desktop.ping(desktop.d.create_resource_object("window", main))
        probe.proc.stdin.write(b"Two\n")
        desktop.wait("Two's request for its frame after the late answer", lambda e: len(desktop.frame_requests) >= 3)
        wm.tell_frame(desktop.frame_requests[2])
        if (line := probe.line("the show of Two")) != "shown Two":
            fail(f"the probe said {line!r} where the show of Two was due")
        probe.end()
        print("shows: a window manager that left a request unanswered is not asked again until it answers, "
              "and is asked again after a late answer")


def main():
    exe = os.path.abspath(sys.argv[1])
    under_fluxbox(exe)
    ended_manager(exe)
    late_manager(exe)


if __name__ == "__main__":
    main()
