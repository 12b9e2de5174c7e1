#!/usr/bin/python3
"""Windows freed under the pointer reach no half-freed control, on a real X server.

    close_test.py CLOSE-PROBE

Starts Xvfb, then the probe (close_probe.cpp): an MDI frame with three list
windows stacked in it, each a panel holding a control. The pointer is put over
the top window's control; once the control has heard it come, the frame is
closed with the pointer still there. Freeing the list windows hides and frees
the controls under the pointer, and Qt tells the panels around them that the
pointer came and went: none of that may reach a panel whose freeing has begun,
so the probe ends cleanly with no report of the undefined-behaviour sanitizer.
Every wait has a bound and nothing here sleeps.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from Xlib import display as xdisplay

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import xrig  # noqa: E402


def fail(text):
    xrig.fail("close", text)


def main():
    probe_exe = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="brenmoor-close-")
    procs = []
    try:
        env = xrig.private_env(tmp)
        name = xrig.start_x(procs, tmp)
        # Qt's X11 platform leaves a block of the D-Bus library behind at exit.
        suppressions = os.path.join(tmp, "lsan.supp")
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        err_path = os.path.join(tmp, "probe.err")
        probe = subprocess.Popen([probe_exe], env=dict(env, DISPLAY=name, QT_QPA_PLATFORM="xcb",
                                                       LSAN_OPTIONS=f"suppressions={suppressions}"),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(err_path, "w"),
                                 bufsize=0)
        procs.append(probe)
        lines = xrig.Lines(probe.stdout, "close")
        line = lines.next("the probe's windows shown")
        if line is None or not line.startswith("shown "):
            fail(f"the probe ended ({line!r}): " + open(err_path).read())
        x, y = (int(v) for v in line.split()[1:])

        d = xdisplay.Display(name)
        d.screen().root.warp_pointer(x, y)
        d.sync()
        while (line := lines.next("the pointer over the top list window's control")) != "over":
            if line is None:
                fail("the probe ended: " + open(err_path).read())

        probe.stdin.write(b"\n")
        if probe.wait(xrig.LIMIT) != 0:
            fail(f"the probe ended with {probe.returncode}: " + open(err_path).read())
        procs.remove(probe)
        report = open(err_path).read()
        if "runtime error" in report:
            fail("the sanitizer reported:\n" + report)
        d.close()
        print("close: the frame and its list windows freed under the pointer, no half-freed control reached")
    finally:
        xrig.stop(procs)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
