#!/usr/bin/python3
"""The toolkit windows' taskbar entries on a real X server under a window manager.

    taskbar_test.py TASKBAR-PROBE

Starts Xvfb and openbox, then the probe (taskbar_probe.cpp), and at each of its
steps reads the windows' _NET_WM_STATE from outside with xprop: a window is out
of the taskbar when the state holds _NET_WM_STATE_SKIP_TASKBAR. The owner has
its entry, gives it up while its modal window is shown (which has one) and
gets it back once that window is closed; a window with a DFM has none. Every
wait has a bound; nothing here sleeps: the states are followed with
`xprop -spy`, which prints each change as it happens.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import xrig  # noqa: E402
from xrig import LIMIT  # noqa: E402

SKIP = "_NET_WM_STATE_SKIP_TASKBAR"


def fail(text):
    xrig.fail("taskbar", text)


class Probe:
    def __init__(self, exe, env, procs):
        self.proc = subprocess.Popen([exe], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(env["TMPDIR"], "probe.err"), "w"), bufsize=0)
        procs.append(self.proc)
        self.lines = xrig.Lines(self.proc.stdout, "taskbar")

    def reached(self, step):
        line = self.lines.next(f"the probe's step {step!r}")
        if line != step:
            fail(f"the probe said {line!r} where step {step!r} was due")

    def go_on(self):
        self.proc.stdin.write(b"\n")


def window(display, name):
    """The X window of the client with this title."""
    out = subprocess.run(["xwininfo", "-display", display, "-name", name], capture_output=True, text=True,
                         timeout=LIMIT).stdout
    found = re.search(r"Window id: (0x[0-9a-f]+)", out)
    if not found:
        fail(f"no window named {name!r}")
    return found.group(1)


class State:
    """A window's _NET_WM_STATE as it changes (xprop -spy)."""

    def __init__(self, display, wid, procs):
        self.proc = subprocess.Popen(["xprop", "-display", display, "-id", wid, "-spy", "_NET_WM_STATE"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        procs.append(self.proc)
        self.lines = xrig.Lines(self.proc.stdout, "taskbar")
        self.now = None

    def becomes(self, in_taskbar, what):
        """Waits until the window is in the taskbar or out of it."""
        while self.now is None or (SKIP not in self.now) != in_taskbar:
            self.now = self.lines.next(what)
            if self.now is None:
                fail(f"xprop ended before {what}")


def main():
    probe_exe = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="brenmoor-taskbar-")
    procs = []
    try:
        env, display = xrig.start_desktop(procs, tmp)
        # Qt's X11 platform leaves a block of the D-Bus library behind at exit.
        suppressions = os.path.join(tmp, "lsan.supp")
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        probe = Probe(probe_exe, dict(env, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                                      LSAN_OPTIONS=f"suppressions={suppressions}"), procs)

        probe.reached("owner")
        owner = State(display, window(display, "Owner"), procs)
        owner.becomes(True, "the owner in the taskbar")
        probe.go_on()

        probe.reached("modal")
        owner.becomes(False, "the owner out of the taskbar while its modal window shows")
        State(display, window(display, "Modal"), procs).becomes(True, "the modal window in the taskbar")
        probe.go_on()

        probe.reached("after")
        owner.becomes(True, "the owner back in the taskbar after the modal window")
        probe.go_on()

        probe.reached("dfm")
        State(display, window(display, "Dfm"), procs).becomes(False, "a window with a DFM out of the taskbar")
        probe.go_on()
        if probe.proc.wait(LIMIT) != 0:
            fail(f"the probe ended with {probe.proc.returncode}: " + open(os.path.join(tmp, "probe.err")).read())
        procs.remove(probe.proc)
        print("taskbar: the owner gives its entry up while its modal window shows and gets it back; "
              "a window with a DFM has none")
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
