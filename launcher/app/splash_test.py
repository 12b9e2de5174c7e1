#!/usr/bin/python3
"""The launcher's splash on a real X server under a window manager, by picture.

    splash_test.py BRENMOOR-LAUNCHER

Starts Xvfb (black root, 1920 x 1080) and openbox on it, then the launcher with
its update service pointed at a socket that takes the connection and never
answers. Once the connection arrives the launcher is blocked in its request;
the screen is grabbed from outside (Pillow over the X connection) and must show
the splash: silver, 616 x 160, centred, the logo in it. The launcher is then
stopped; five starts, since a window manager maps a window sooner or later
from one start to the next. Every wait has a bound; nothing here sleeps.
"""
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile

from PIL import ImageGrab

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import xrig  # noqa: E402
from xrig import WIDTH, HEIGHT, LIMIT  # noqa: E402  the screen the window was designed for: no scaling

STARTS = 5


def fail(text):
    xrig.fail("splash", text)


def check_splash(shot, out, start):
    shot.save(os.path.join(out, "splash-under-wm.png"))
    box = shot.getbbox()  # what is not the black root: the splash
    if box is None:
        fail(f"start {start}: the screen is black while the request runs: the splash was not painted")
    left, top, right, bottom = box
    if (right - left, bottom - top) != (616, 160):
        fail(f"start {start}: the splash covers {box}, not 616 x 160")
    if (left, top) != ((WIDTH - 616) // 2, (HEIGHT - 160) // 2):
        fail(f"start {start}: the splash is at {left}, {top}, not centred")
    silver, navy, blue = (192, 192, 192), (0, 0, 128), (0, 64, 192)
    # The window's ground, the logo's transparent ground, its navy first
    # letter and the blue bar under the name (the logo's place: 45, 11).
    for (x, y), want in (((2, 2), silver), ((610, 150), silver), ((45 + 5, 11 + 30), silver),
                         ((45 + 64, 11 + 22), navy), ((45 + 250, 11 + 94), blue), ((45 + 502, 11 + 60), silver)):
        got = shot.getpixel((left + x, top + y))
        if got != want:
            fail(f"start {start}: the splash's pixel at {x}, {y} is {got}, not {want}")


def main():
    launcher = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="brenmoor-splash-")
    procs = []
    try:
        env, display = xrig.start_desktop(procs, tmp)

        app = os.path.join(tmp, "app")
        os.mkdir(app)
        shutil.copy(launcher, app)
        for start in range(1, STARTS + 1):
            # The update service: takes the connection and says nothing; one
            # per start, so that no start sees a connection of the one before.
            silent = socket.socket()
            silent.bind(("127.0.0.1", 0))
            silent.listen(2)
            port = silent.getsockname()[1]
            launcher_env = dict(env, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                                BRENMOOR_LAUNCHER_CONF=os.path.join(tmp, "none.ini"),
                                BRENMOOR_UPDATE_PRIMARY=f"https://localhost:{port}/",
                                BRENMOOR_UPDATE_FALLBACK=f"https://localhost:{port}/")
            launcher_proc = subprocess.Popen(
                [os.path.join(app, os.path.basename(launcher))], env=launcher_env,
                stdout=open(os.path.join(tmp, "launcher.out"), "w"), stderr=subprocess.STDOUT)
            procs.append(launcher_proc)
            if not select.select([silent], [], [], LIMIT)[0]:
                fail("the launcher did not ask the update service: " + open(os.path.join(tmp, "launcher.out")).read())
            held = silent.accept()[0]  # the launcher now waits for the answer
            check_splash(ImageGrab.grab(xdisplay=display).convert("RGB"), os.path.dirname(launcher), start)
            launcher_proc.terminate()
            launcher_proc.wait(LIMIT)
            procs.remove(launcher_proc)
            held.close()
            silent.close()
        print(f"splash: painted, centred and showing the logo while the request runs, {STARTS} starts of {STARTS}")
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
