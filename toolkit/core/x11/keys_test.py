#!/usr/bin/python3
"""The toolkit's windows take the keys from the first one, on a real X server
under a window manager.

    keys_test.py KEYS-PROBE [WINDOW-MANAGER]

On a screen of 1920 x 1080 and then one of 1366 x 768, starts Xvfb and a
window manager (openbox, or the one named: one of xrig.WMS), then the probe
(keys_probe.cpp), and types on the X server's keyboard (XTest) as a user
would, with no click anywhere: into the main window (an MDI frame, the
application's main form) as soon as it is there, into an MDI child, a plain
window, a fixed-size and a sizeable modal window as each opens, and again
after each modal window and a message box closed. Every key must land in the
edit that is the first control of its window's tab order, or, after a close,
in the one that had the keys before (before, the bare window kept them at
every open, and after a close openbox gave them to no window of the program:
the main window was out of its taskbar, and openbox gives the keys back to no
such window). The main window's menu bar is worked by keys alone: F10 or Alt
alone selects its first menu, Right, Down and Enter pick an item, one with no
menu of its own too, and Esc or F10 again leaves the bar; the keys then go
back to the edit that had them (before, F10 did nothing). The main window has
a taskbar entry, and is mapped where it stands framed (before, a frame's
height too high, and moved down after). Every wait has a bound; nothing here
sleeps.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import xrig  # noqa: E402


def fail(text):
    xrig.fail("keys", text)


class Probe:
    def __init__(self, exe, env, procs, tmp):
        suppressions = os.path.join(tmp, "lsan.supp")  # Qt's X11 platform leaves a D-Bus block behind
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        self.err = os.path.join(tmp, "probe.err")
        self.proc = subprocess.Popen([exe], env=dict(env, QT_QPA_PLATFORM="xcb", LSAN_OPTIONS=f"suppressions={suppressions}"),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(self.err, "w"),
                                     bufsize=0)
        procs.append(self.proc)
        self.lines = xrig.Lines(self.proc.stdout, "keys")

    def say(self, line):
        self.proc.stdin.write(line.encode() + b"\n")

    def texts(self):
        """{window: text of its edit} as the program holds them, after what was posted before."""
        self.say("?")
        held = {}
        while (line := self.lines.next("the probe's answer")) != ".":
            if line is None:
                fail("the probe ended: " + open(self.err).read())
            name, text = line.split(" ", 1)
            held[name] = "" if text == "-" else text
        return held


# The screens the day is typed on.
SCREENS = [(xrig.WIDTH, xrig.HEIGHT), (1366, 768)]


def main():
    probe_exe = os.path.abspath(sys.argv[1])
    wm = sys.argv[2] if len(sys.argv) > 2 else "openbox"
    for screen in SCREENS:
        day(probe_exe, wm, screen)


def day(probe_exe, wm, screen):
    tmp = tempfile.mkdtemp(prefix="brenmoor-keys-")
    procs = []
    try:
        env, display = xrig.start_desktop(procs, tmp, screen, wm)
        desktop = xrig.Desktop(display, "keys")  # sees the main window's frame from its making
        probe = Probe(probe_exe, dict(env, DISPLAY=display), procs, tmp)
        main_window = desktop.managed_window("Main")
        want = {"Main": "", "Child": "", "Plain": "", "Fixed": "", "Sizeable": "", "Picks": ""}

        def typed(window, keys, into, when, picked=None):
            """Keys typed once everything settled: the letters among them land in
            the edit of `into` (None: in no edit), and the menu's item `picked` is picked."""
            desktop.settle(window)
            xrig.type_keys(desktop, keys)
            desktop.settle(main_window)  # the window may have gone with the keys
            if into:
                want[into] += "".join(k for k in keys if len(k) == 1)
            if picked:
                want["Picks"] = ",".join(filter(None, [want["Picks"], picked]))
            held = probe.texts()
            if held != want:
                fail(f"{when}: the edits hold {held}, not {want}")

        state = main_window.get_full_property(desktop.d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
        skip = desktop.d.intern_atom("_NET_WM_STATE_SKIP_TASKBAR")
        if state and skip in state.value:
            fail("the main window is out of the taskbar")
        typed(main_window, ["a", "b"], "Main", "typed at once into the main window")
        moves = desktop.moved_after_map(desktop.frame(main_window))
        if moves:
            fail(f"the main window was mapped at one place and moved after: {moves}")
        typed(main_window, ["F10", "Right", "Return", "h"], "Main", "F10, Right and Enter on the menu bar", "Top")
        typed(main_window, ["F10", "Escape", "i"], "Main", "F10 and Esc on the menu bar")
        typed(main_window, ["F10", "F10", "l"], "Main", "F10 pressed twice")
        typed(main_window, ["Alt_L", "Down", "Down", "Return", "j"], "Main", "Alt alone, Down, Down and Enter", "Auth")
        probe.say("Child")
        # The first answer comes once the child's show has returned, the second
        # once what the show posted (the child's focus message) was handled.
        probe.texts()
        probe.texts()
        typed(main_window, ["c"], "Child", "typed at once into the MDI child")
        typed(main_window, ["F10", "Down", "Escape", "Escape", "k"], "Child", "F10, Down, Esc and Esc from the MDI child")
        for name in ("Fixed", "Sizeable"):
            probe.say(name)
            modal = desktop.managed_window(name)
            typed(modal, ["d"], name, f"typed at once into the modal window {name}")
            probe.say("close")
            desktop.unmapped(modal)  # closed: a key typed before might still reach it
            typed(main_window, ["e"], "Child", f"typed after the modal window {name} closed")
        probe.say("box")
        typed(desktop.managed_window("Box"), ["Return"], None, "Enter on the box")
        typed(main_window, ["f"], "Child", "typed after the box closed")
        probe.say("Plain")
        typed(desktop.managed_window("Plain"), ["g"], "Plain", "typed at once into a plain window")

        probe.say("end")
        if probe.proc.wait(xrig.LIMIT) != 0:
            fail(f"the probe ended with {probe.proc.returncode}: " + open(probe.err).read())
        procs.remove(probe.proc)
        print(f"keys: under {wm} at {screen[0]}x{screen[1]} every kind of window takes the keys in its first "
              "control from the first key, and the keys go back after a modal window, a box or the menu bar; the main window has a taskbar entry")
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
