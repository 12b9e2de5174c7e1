#!/usr/bin/python3
"""The sign-in dialog's keyboard fields on a real X server.

    keyboard_test.py KEYBOARD-PROBE [WINDOW-MANAGER]

Starts Xvfb and openbox (or the window manager named: one of xrig.WMS), then the probe (keyboard_probe.cpp), which shows the
sign-in dialog and prints what its language and Caps Lock fields show after
each tick of the dialog's timer. Between ticks the keyboard is changed from
outside: four layouts set with setxkbmap, each locked in turn and Caps Lock
switched on and off through XKB (as the keys would). Every wait has a
bound; nothing here sleeps.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import xrig  # noqa: E402
from xrig import LIMIT  # noqa: E402

# The server's four layouts ("English (US)", "Russian", "German", "Kazakh"),
# whose languages' codes are not all the first letters of their names.
LAYOUTS = ["us", "ru", "de", "kz"]
# Each step: the layout's group locked, Caps Lock, what the fields then show.
STEPS = [(1, True, "RU|Caps Lock"), (2, False, "DE|"), (3, True, "KK|Caps Lock"), (0, False, "EN|")]
USE_CORE_KBD = 0x100
LOCK_MASK = 1 << 1


def fail(text):
    xrig.fail("keyboard", text)


class Keyboard:
    """The X server's keyboard state, set as the layout and Caps Lock keys would set it.

    The connection stays open to the end, so that what it locked stays the
    server's state whatever the server does when a client leaves (Xvfb resets
    the keyboard when its last client goes)."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        u = ctypes.c_uint
        self.x.XkbLockGroup.argtypes = [ctypes.c_void_p, u, u]
        self.x.XkbLockModifiers.argtypes = [ctypes.c_void_p, u, u, u]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            fail("no connection to the X server")

    def set(self, group, caps):
        if not self.x.XkbLockGroup(self.d, USE_CORE_KBD, group):
            fail(f"the server refused to lock group {group}")
        if not self.x.XkbLockModifiers(self.d, USE_CORE_KBD, LOCK_MASK, LOCK_MASK if caps else 0):
            fail("the server refused to lock Caps Lock")
        self.x.XSync(self.d, 0)  # done on the server before the probe reads it

    def close(self):
        self.x.XCloseDisplay(self.d)


def main():
    probe_exe = os.path.abspath(sys.argv[1])
    wm = sys.argv[2] if len(sys.argv) > 2 else "openbox"
    pictures = os.path.join(os.path.dirname(probe_exe), "keyboard-fields")  # -1.png, -2.png, ...: one a step
    tmp = tempfile.mkdtemp(prefix="brenmoor-keyboard-")
    procs = []
    try:
        env, display = xrig.start_desktop(procs, tmp, wm=wm)
        suppressions = os.path.join(tmp, "lsan.supp")  # Qt's X11 platform leaves a D-Bus block behind
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        probe = subprocess.Popen([probe_exe, pictures], cwd=tmp, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=open(os.path.join(tmp, "probe.err"), "w"), bufsize=0,
                                 env=dict(env, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                                          LSAN_OPTIONS=f"suppressions={suppressions}"))
        procs.append(probe)
        lines = xrig.Lines(probe.stdout, "keyboard")
        keyboard = Keyboard(display)

        def shown(want, what):
            got = lines.next(what)
            if got != want:
                fail(f"{what}: the fields show {got!r}, not {want!r}: " + open(os.path.join(tmp, "probe.err")).read())

        shown("EN|", "the server's one layout, Caps Lock off")
        subprocess.run(["setxkbmap", "-display", display, "-layout", ",".join(LAYOUTS)], check=True, timeout=LIMIT)
        for group, caps, want in STEPS:
            keyboard.set(group, caps)
            probe.stdin.write(b"\n")
            shown(want, f"layout {LAYOUTS[group]}, Caps Lock {'on' if caps else 'off'}")
        probe.stdin.write(b"end\n")
        keyboard.close()
        if probe.wait(LIMIT) != 0:
            fail(f"the probe ended with {probe.returncode}: " + open(os.path.join(tmp, "probe.err")).read())
        procs.remove(probe)
        print(f"keyboard: under {wm} the sign-in dialog shows the current layout's language and Caps Lock")
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
