#!/usr/bin/python3
"""The main window's status bar at start, on a real X server under a window manager.

    statusbar_test.py BRENMOOR-EXE

For each of the screen sizes where a window manager framing the main window
late once left the bar outside the window, starts Xvfb and openbox and then the
workstation again and again. Each time the signed-out main window is waited
for (the window manager lists it), the window manager and the program are let
handle everything between them (xrig.Desktop.settle), and the screen is grabbed
once: the bottom strip of the window's client area must hold the bar's texts
(dark strokes on the bar's ground), which the window's ground never has. What
this holds that no offscreen test does: the bar is laid out and painted inside
the framed main window, on a real X server, at start. It does not hold the
route by which the form learns its frame (taking that out still passes here,
the main window being framed before it is shown); workstation_signin fails at
its first look for that. Every wait has a bound; nothing here sleeps.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import ImageGrab

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import xrig  # noqa: E402
from xrig import LIMIT  # noqa: E402

SCREENS = [(1366, 768), (1280, 800)]
STARTS = 6
TITLE = "Поставщик  v.001: "
STRIP = 12  # rows at the bottom of the client area: inside any status bar


def fail(text):
    xrig.fail("statusbar", text)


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
            desktop = xrig.Desktop(name, "statusbar")
            size = f"{screen[0]}x{screen[1]}"
            for start in range(1, STARTS + 1):
                home = os.path.join(tmp, f"home-{size}-{start}")
                os.makedirs(home)
                program = subprocess.Popen(
                    [exe], cwd=home, stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "program.err"), "w"),
                    env=dict(env, DISPLAY=name, QT_QPA_PLATFORM="xcb", HOME=home,
                             XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config")))
                procs.append(program)
                window = desktop.managed_window(TITLE)
                desktop.settle(window)
                area = desktop.client_area(window)
                shot = ImageGrab.grab(xdisplay=name).convert("RGB")
                if not bar_shows(shot, area):
                    shot.save(os.path.join(out, f"statusbar-missing-{size}.png"))
                    fail(f"{size}, start {start}: no status bar at the bottom of the main window {area}")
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
