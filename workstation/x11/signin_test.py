#!/usr/bin/python3
"""The sign-in dialog on a real X server under a window manager, worked with the mouse.

    signin_test.py SIGNIN-PROBE

For each screen size, starts Xvfb and openbox and then the probe
(signin_probe.cpp), which shows the sign-in dialog as the program does. The
dialog is looked at as opened, extended with its down arrow and folded with
its up arrow, each time once the window manager and the program have handled
everything before (see Desktop.settle): the dialog's client area as the X
server has it is the one the dialog believes it has, lies on the screen with
the window manager's frame, and holds every shown control, which the mouse
then reaches. The arrows and "Соединиться" are clicked where they show; the
last accepts the dialog. A picture of each state is kept beside the probe
(signin-WxH-opened.png, -extended, -folded).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import ImageGrab
from Xlib import X
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import xrig  # noqa: E402
from xrig import LIMIT  # noqa: E402

SCREENS = [(800, 600), (1280, 800), (1366, 768), (1600, 1000), (1920, 1080)]
TITLE = "Название формы"


def fail(text):
    xrig.fail("signin", text)


class Probe:
    def __init__(self, exe, env, tmp):
        self.err = os.path.join(tmp, "probe.err")
        self.p = subprocess.Popen([exe], cwd=tmp, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=open(self.err, "w"), bufsize=0, env=env)
        self.lines = xrig.Lines(self.p.stdout, "signin")

    def line(self, what):
        got = self.lines.next(what)
        if got is None:
            fail(f"the probe ended before {what}: " + open(self.err).read())
        return got

    def report(self):
        """{name: (left, top, width, height)} of the client area ("FORM") and each shown control."""
        self.p.stdin.write(b"report\n")
        places = {}
        while (got := self.line("the probe's report")) != ".":
            name, *numbers = got.split()
            places[name] = tuple(int(n) for n in numbers)
        return places


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def click(desktop, place):
    x, y, w, h = place
    d = desktop.d
    xtest.fake_input(d, X.MotionNotify, x=x + w // 2, y=y + h // 2)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


def look(desktop, window, probe, screen, state, out):
    """The dialog settled in a state: its places checked, its picture kept; the places."""
    desktop.settle(window)
    places = probe.report()
    size = f"{screen[0]}x{screen[1]}"
    ImageGrab.grab(xdisplay=desktop.name).save(os.path.join(out, f"signin-{size}-{state}.png"))
    area = desktop.client_area(window)
    where = f"{size}, {state}"
    if places["FORM"] != area:
        fail(f"{where}: the dialog believes its client area is {places['FORM']}, the X server has {area}")
    left, right, top, bottom = desktop.frame_extents(window)
    framed = (area[0] - left, area[1] - top, area[2] + left + right, area[3] + top + bottom)
    if not inside(framed, (0, 0) + screen):
        fail(f"{where}: the framed window {framed} is not on the screen")
    for name, place in places.items():
        if not inside(place, area):
            fail(f"{where}: {name} at {place} is not inside the client area {area}")
    return places


def main():
    exe = os.path.abspath(sys.argv[1])
    out = os.path.dirname(exe)
    tmp = tempfile.mkdtemp(prefix="brenmoor-signin-")
    procs = []
    try:
        suppressions = os.path.join(tmp, "lsan.supp")  # Qt's X11 platform leaves a D-Bus block behind
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        for screen in SCREENS:
            env, name = xrig.start_desktop(procs, tmp, screen)
            desktop = xrig.Desktop(name, "signin")
            probe = Probe(exe, dict(env, DISPLAY=name, QT_QPA_PLATFORM="xcb",
                                    LSAN_OPTIONS=f"suppressions={suppressions}"), tmp)
            procs.append(probe.p)
            window = desktop.managed_window(TITLE)
            opened = look(desktop, window, probe, screen, "opened", out)
            if "PANEXT" in opened or "BTNEXT" not in opened:
                fail(f"{screen}: the dialog opens extended: {sorted(opened)}")
            click(desktop, opened["BTNEXT"])
            extended = look(desktop, window, probe, screen, "extended", out)
            for name in ("PANEXT", "EDTDB", "EDTSDB", "EDTSERVER", "BTNSHO", "BTNCONNECT"):
                if name not in extended:
                    fail(f"{screen}: {name} does not show after the down arrow: {sorted(extended)}")
            click(desktop, extended["BTNSHO"])
            folded = look(desktop, window, probe, screen, "folded", out)
            if "PANEXT" in folded or "BTNEXT" not in folded or "EDTPASSWORD" not in folded:
                fail(f"{screen}: the up arrow leaves {sorted(folded)}")
            click(desktop, folded["BTNCONNECT"])
            if (got := probe.line("the dialog's end")) != "accepted":
                fail(f"{screen}: a click on Соединиться gives {got!r}")
            probe.p.stdin.close()
            if probe.p.wait(LIMIT) != 0:
                fail(f"the probe ended with {probe.p.returncode}: " + open(probe.err).read())
            procs.remove(probe.p)
            desktop.d.close()
            xrig.stop(procs)
        print("signin: the sign-in dialog opened, extended and folded fits its framed window and the screen at "
              + ", ".join(f"{w}x{h}" for w, h in SCREENS))
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
