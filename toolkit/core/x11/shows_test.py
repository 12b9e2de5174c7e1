#!/usr/bin/python3
"""No show of a new window waits on a window manager that does not answer, on
a real X server.

    shows_test.py SHOWS-PROBE [WINDOW-MANAGER]

The probe (shows_probe.cpp) shows its main window and then four new windows
one after another, then a modal window. Before the first show of a window
the program may ask the window manager for the frame it will give
(_NET_REQUEST_FRAME_EXTENTS) and wait a bound for the answer; the test sees
every such request from outside (the request is sent to the root window,
where it listens) and counts them: no timing is measured.

- Under fluxbox, which lists the request as supported and never answers it:
  the main window's request is left unanswered, and none of the four new
  windows asks again (before, each waited 2 s for nothing). Every window's
  frame stands at the place the program holds, its design place (before,
  a window mapped with no frame known stood a title bar higher and a pixel
  left of it, and the program took that for its place), then where the
  user moves it; the modal window, closed and shown again, comes back
  where the user left it, and shows every time it is closed and shown again
  as soon as its window is off the screen (REOPENS times).
- With no window manager running, one that ended having left its supported
  list and its check window's name on the root window: no window asks.
- With a window manager played by the test (testing/fakewm.py), which
  lists the request, names a live check window and frames the windows as
  fluxbox does: it leaves the main window's request unanswered, and the
  next window asks nothing; it then answers, late, the request the program
  sent after the wait ran out, and the next window asks again, and is
  answered.

With a window manager named (one of xrig.WMS), the windows are shown as
under fluxbox, under it alone, on a screen of 1920 x 1080 and one of
1366 x 768 (design places scaled for it). Before, under icewm, which frames a
modal window in two steps and reports a place to it between them, the
program held the modal window a title bar lower than it stood; under
openbox the modal window, moved by the user, closed and shown again, came
back a pixel left and a title bar higher: openbox's report of the closed
window's place, where its frame had stood, came after the next show and was
taken for the user's move; and under icewm a window shown again before
icewm had withdrawn it was lost now and then: it never showed, and its
modal loop ran on.

Every wait has a bound and nothing here sleeps.
"""
import os
import subprocess
import sys

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import fakewm  # noqa: E402
import xrig  # noqa: E402
from display_test import move_by_user  # noqa: E402

# The new windows and the outer places their designs give them on each
# screen (designed for 1920 x 1080, scaled for another).
PLACES = {(1920, 1080): {"Main": (300, 200), "One": (300, 200), "Two": (700, 0), "Three": (100, 500),
                         "Four": (900, 300), "Modal": (500, 400)},
          (1366, 768): {"Main": (213, 142), "One": (213, 142), "Two": (498, 0), "Three": (71, 355),
                        "Four": (640, 213), "Modal": (355, 284)}}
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


def requests_so_far(desktop):
    """The frame requests the X server delivered before now."""
    desktop.d.sync()
    while desktop.d.pending_events():
        desktop.next_event("a queued event", 0)
    return list(desktop.frame_requests)


# How far the user moves each window once it stands at its place.
USER_MOVE = (40, 30)
# How many times the modal window is closed and shown again as soon as its
# window is off the screen: a window manager withdraws it some time later,
# and a map that comes meanwhile must not be lost (icewm lost about one in
# 150 on a loaded machine).
REOPENS = 100


def under_manager(exe, wm, screen):
    """The windows shown one after another under the window manager: each
    stands at its place, and then where the user moves it; the modal window
    closed and shown again stands where the user left it. Under fluxbox none
    asks for its frame once the main window's request was left unanswered."""
    places = dict(PLACES[screen])
    with xrig.rig("shows") as (tmp, procs):
        env, display = xrig.start_desktop(procs, tmp, screen, wm)
        desktop = xrig.Desktop(display, "shows")
        probe = Probe(exe, env, display, procs, tmp)

        def stands(name, w, when):
            desktop.settle(w)
            left, top, _, _ = desktop.client_area(w)
            fl, _, ft, _ = desktop.frame_extents(w)
            held = probe.held()[name]
            if (left - fl, top - ft) != places[name] or held != places[name]:
                fail(f"under {wm} at {screen[0]}x{screen[1]} {name}'s frame {when} stands at {left - fl},{top - ft} "
                     f"and is held at {held}, not at {places[name]}")

        for name in ["Main"] + NEW + ["Modal"]:
            probe.shown(name)
            w = desktop.managed_window(name)
            stands(name, w, "shown")
            asked = desktop.frame_requests.count(w.id)
            if wm == "fluxbox" and name != "Main" and asked:
                fail(f"{name} asked fluxbox for its frame {asked} time(s), after the main window's request "
                     "was left unanswered")
            places[name] = (places[name][0] + USER_MOVE[0], places[name][1] + USER_MOVE[1])
            move_by_user(desktop, w, *places[name])
            stands(name, w, "moved by the user")
        for n in range(REOPENS):
            probe.proc.stdin.write(b"close\n")
            desktop.unmapped(w)
            probe.shown("Modal")
            w = desktop.managed_window("Modal")
            if n == 0:
                stands("Modal", w, "closed and shown again")
        probe.proc.stdin.write(b"close\n")
        probe.end()
        asked = " after one request left unanswered four new windows ask nothing, and" if wm == "fluxbox" else ""
        print(f"shows: under {wm} at {screen[0]}x{screen[1]}{asked} each window stands at its place "
              f"and where the user moves it, the modal window closed and shown again too, {REOPENS} times")


def ended_manager(exe):
    with xrig.rig("shows") as (tmp, procs):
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
    with xrig.rig("shows") as (tmp, procs):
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
    if len(sys.argv) > 2:
        for screen in PLACES:
            under_manager(exe, sys.argv[2], screen)
        return
    under_manager(exe, "fluxbox", (xrig.WIDTH, xrig.HEIGHT))
    ended_manager(exe)
    late_manager(exe)


if __name__ == "__main__":
    main()
