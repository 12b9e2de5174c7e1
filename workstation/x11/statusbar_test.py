#!/usr/bin/python3
"""The main window's status bar at start, on a real X server under a window manager.

    statusbar_test.py BRENMOOR-EXE

For each of the screen sizes where a window manager framing the main window
late once left the bar outside the window, starts Xvfb and openbox and then the
workstation again and again. Each time the signed-out main window is waited
for (the window manager lists it), the program is pinged until it has handled
everything the window manager told it before, and the screen is grabbed until
the bar shows: the bottom strip of the window's client area holds the bar's
texts (dark strokes on the bar's ground), which the window's ground never has.
Every wait has a bound; nothing here sleeps.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab
from Xlib import X, display as xdisplay
from Xlib.protocol import event

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import xrig  # noqa: E402
from xrig import LIMIT  # noqa: E402

SCREENS = [(1366, 768), (1280, 800)]
STARTS = 6
TITLE = "Поставщик  v.001: "
PINGS = 3  # rounds: the program handles what came before each, and paints what that changed
STRIP = 12  # rows at the bottom of the client area: inside any status bar


def fail(text):
    xrig.fail("statusbar", text)


class Desktop:
    """The X server as a client sees it: the window manager's client list and pings."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        self.root = self.d.screen().root
        # The client list changes, and pings come back to the root (Qt sends its answer there).
        self.root.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.atom = {n: self.d.intern_atom(n) for n in ("_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING",
                                                         "WM_PROTOCOLS", "_NET_WM_PING")}
        self.pong = None

    def next_event(self, what, deadline):
        while not self.d.pending_events():
            if not select.select([self.d], [], [], max(0, deadline - time.monotonic()))[0]:
                fail(f"{what} did not happen within {LIMIT} s")
        return self.d.next_event()

    def title(self, w):
        try:
            p = w.get_full_property(self.atom["_NET_WM_NAME"], self.atom["UTF8_STRING"])
        except Exception:  # the window went meanwhile
            return None
        return p.value.decode() if p else None

    def main_window(self):
        """The managed window with the main window's title, once the window manager lists it."""
        deadline = time.monotonic() + LIMIT
        while True:
            listed = self.root.get_full_property(self.atom["_NET_CLIENT_LIST"], X.AnyPropertyType)
            for wid in (listed.value if listed else []):
                w = self.d.create_resource_object("window", wid)
                if self.title(w) == TITLE:
                    return w
            self.next_event("the main window", deadline)

    def ping(self, w):
        """A ping the program answers once it has handled every event before it."""
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        w.send_event(event.ClientMessage(window=w, client_type=self.atom["WM_PROTOCOLS"],
                                         data=(32, [self.atom["_NET_WM_PING"], stamp, w.id, 0, 0])))
        self.d.flush()
        deadline = time.monotonic() + LIMIT
        while True:
            e = self.next_event("the program's answer to a ping", deadline)
            if (e.type == X.ClientMessage and e.client_type == self.atom["WM_PROTOCOLS"]
                    and e.data[1][0] == self.atom["_NET_WM_PING"] and e.data[1][1] == stamp):
                return

    def client_area(self, w):
        g = w.get_geometry()
        at = w.translate_coords(self.root, 0, 0)
        return -at.x, -at.y, g.width, g.height


def bar_shows(shot, area):
    """Dark strokes (the bar's texts) in the bottom strip of the client area."""
    x, y, width, height = area
    dark = 0
    for row in range(y + height - STRIP, y + height):
        for col in range(x, x + width):
            if sum(shot.getpixel((col, row))) < 200:
                dark += 1
    return dark >= 20


def main():
    exe = os.path.abspath(sys.argv[1])
    out = os.path.dirname(exe)
    tmp = tempfile.mkdtemp(prefix="brenmoor-statusbar-")
    procs = []
    try:
        for screen in SCREENS:
            env, name = xrig.start_desktop(procs, tmp, screen)
            desktop = Desktop(name)
            size = f"{screen[0]}x{screen[1]}"
            for start in range(1, STARTS + 1):
                home = os.path.join(tmp, f"home-{size}-{start}")
                os.makedirs(home)
                program = subprocess.Popen(
                    [exe], cwd=home, stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "program.err"), "w"),
                    env=dict(env, DISPLAY=name, QT_QPA_PLATFORM="xcb", HOME=home,
                             XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config")))
                procs.append(program)
                window = desktop.main_window()
                for _ in range(PINGS):
                    desktop.ping(window)
                area = desktop.client_area(window)
                deadline = time.monotonic() + LIMIT
                while True:
                    shot = ImageGrab.grab(xdisplay=name).convert("RGB")
                    if bar_shows(shot, area):
                        break
                    if time.monotonic() > deadline:
                        shot.save(os.path.join(out, f"statusbar-missing-{size}.png"))
                        fail(f"{size}, start {start}: no status bar at the bottom of the main window {area}")
                    desktop.ping(window)  # one more round of the program's loop before the next look
                shot.save(os.path.join(out, f"statusbar-{size}.png"))
                program.terminate()
                program.wait(LIMIT)
                procs.remove(program)
            desktop.d.close()
            xrig.stop(procs)
        print(f"statusbar: the signed-out main window shows its status bar, {STARTS} starts at each of "
              + ", ".join(f"{w}x{h}" for w, h in SCREENS))
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
