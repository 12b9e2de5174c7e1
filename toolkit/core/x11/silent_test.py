#!/usr/bin/python3
"""A window manager that answers neither a request for a frame nor a barrier
keeps no window waiting for good, on a real X server.

    silent_test.py SHOWS-PROBE

The test plays the window manager (testing/fakewm.py): it frames the
program's windows as fluxbox does and places them as asked, but never
answers a request for a frame (_NET_REQUEST_FRAME_EXTENTS) and never moves
a window it never mapped, which is what the program's barrier asks. After
placing a window that awaits its place (its first show with its frame
unknown, a change of the screen, a restore) the program moves a window of
its own that is never shown, and once the window manager has carried that
out, or a bound ran out, it reads where its windows stand: until then a
report of another place is taken for one from before the placing, and the
window is placed back. The probe (shows_probe.cpp) shows its main window,
its frame at 300, 200.

- At its first show: the show waits for the frame a bound only, and the
  window is mapped within BOUND s of its request (before that bound, the
  show never ended); its frame unknown at the map, it is placed again with
  its frame, stands at 300, 200, and the user's move after is kept.
- After the screen changes to 1366 x 768 from outside (RandR), and after
  the window, maximized by the program, comes back at 1920 x 1080 and is
  restored: its wait for its place ends within BOUND s of its barrier, left
  unanswered; the frame stands where the program holds it, and the user's
  move after is kept (before, the wait never ended, and the user's next
  moves were undone).

Every wait has a bound and nothing here sleeps: the end of the program's
wait, which nothing tells outside it, is asked of the program after each
settle.
"""
import os
import sys
import time

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import fakewm  # noqa: E402
import xrig  # noqa: E402
from display_test import set_screen_size  # noqa: E402
from shows_test import Probe  # noqa: E402

# Seconds from a request the window manager leaves unanswered to the end of
# the program's wait for it: the program's 2 s and room for a loaded
# machine. A wait that never ends fails here.
BOUND = 20


def fail(text):
    xrig.fail("silent", text)


class Main:
    """The probe's main window under the silent window manager, seen from outside."""

    def __init__(self, desktop, wm, probe):
        self.desktop, self.wm, self.probe = desktop, wm, probe
        self.w = desktop.managed_window("Main")
        # The window never shown whose frame the program asked once the main
        # window's request was left unanswered: the one its barriers move.
        asked = desktop.frame_requests
        if len(asked) != 2 or self.w.id != asked[0]:
            fail(f"the program asked for the frames of {asked}, not of Main and then of a window of its own")
        self.marker = asked[1]

    def barrier_since(self, start, after):
        """The time the window manager took the program's first barrier since
        start, at most BOUND s after it: the program sends one at once, or
        when the bound of the one out before has run out."""
        def sent():
            return [at for at, wid in self.wm.held if wid == self.marker and at >= start]

        self.desktop.wait(f"the program's barrier {after} (at once, or at the end of the bound of one out before)",
                          lambda e: sent(), BOUND)
        return sent()[0]

    def place_taken(self, barrier, after):
        """Returns once the program no longer awaits the window's place: at
        most BOUND s after its barrier, left unanswered."""
        while True:
            self.desktop.settle(self.w)
            held, awaits = self.probe.answer()["Main"]
            if not awaits:
                return held, time.monotonic() - barrier
            if time.monotonic() - barrier > BOUND:
                fail(f"{after} Main still awaits its place {BOUND} s after its barrier was left unanswered")

    def stands(self):
        """The frame's corner on the screen."""
        left, top, _, _ = self.desktop.client_area(self.w)
        fl, _, ft, _ = self.desktop.frame_extents(self.w)
        return left - fl, top - ft

    def placed(self, start, after, place=None):
        """The program's wait for the window's place, begun after start, ends
        within the bound; the frame then stands where the program holds it
        (at place, when given), and the user's move after it is kept."""
        held, took = self.place_taken(self.barrier_since(start, after), after)
        if (at := self.stands()) != (place or held) or held != (place or held):
            fail(f"{after} Main's frame stands at {at} and is held at {held}, not at {place or held}")
        user = (held[0] // 2, held[1] // 2)
        self.wm.move(self.w, *user)
        self.desktop.settle(self.w)
        if (at := self.stands()) != user or (held := self.probe.held()["Main"]) != user:
            fail(f"{after} the user's move of Main to {user} was taken back: it stands at {at}, held at {held}")
        print(f"silent: {after} Main's wait for its place ended {took:.1f} s after its barrier, left unanswered, "
              "and the user's move after it was kept")


def main():
    exe = os.path.abspath(sys.argv[1])
    with xrig.rig("silent") as (tmp, procs):
        env = xrig.private_env(tmp)
        display = xrig.start_x(procs, tmp)
        desktop = xrig.Desktop(display, "silent")
        wm = fakewm.Manager(desktop, answers_frames=False)
        probe = Probe(exe, env, display, procs, tmp, "silent")

        desktop.wait("Main's request for its frame", lambda e: desktop.frame_requests)
        asked = time.monotonic()
        desktop.wait("Main's map after its request for a frame was left unanswered",
                     lambda e: e.type == X.MapRequest and e.window.id == desktop.frame_requests[0], BOUND)
        print(f"silent: Main was mapped {time.monotonic() - asked:.1f} s after its request for a frame, unanswered")
        probe.shown("Main")
        main = Main(desktop, wm, probe)
        main.placed(asked, "at its first show", (300, 200))

        changed = time.monotonic()
        set_screen_size(display, 1366, 768)
        main.placed(changed, "after the change to 1366x768")

        probe.proc.stdin.write(b"maximize Main\n")
        desktop.settle(main.w)
        set_screen_size(display, xrig.WIDTH, xrig.HEIGHT)
        desktop.settle(main.w)
        if main.stands() != (0, 0):
            fail(f"maximized at 1920x1080 Main's frame stands at {main.stands()}")
        restored = time.monotonic()
        probe.proc.stdin.write(b"restore Main\n")
        main.placed(restored, "restored after the change back to 1920x1080")
        probe.end()


if __name__ == "__main__":
    main()
