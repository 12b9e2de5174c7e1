"""A real X server under a window manager, for the tests that need one.

    import xrig
    procs = []
    env, display = xrig.start_desktop(procs, tmp)  # Xvfb 1920 x 1080 and openbox, ready
    env, display = xrig.start_desktop(procs, tmp, (1366, 768))  # another screen size
    ...
    xrig.stop(procs)                              # newest first

Every wait has a bound (LIMIT seconds); nothing here sleeps. A step that does
not happen in time ends the test with a message naming it.
"""
import os
import select
import socket
import subprocess
import sys

WIDTH, HEIGHT = 1920, 1080
# Seconds for any one step to happen. No guess at how long a step takes: a
# step waits that long only when it never comes (the suite runs every test at
# once on two cores, where starting a sanitized program alone takes tens of seconds).
LIMIT = 600


def fail(name, text):
    print(f"{name}: FAILED: {text}", file=sys.stderr)
    sys.exit(1)


def wait_readable(fd, what, name="x"):
    if not select.select([fd], [], [], LIMIT)[0]:
        fail(name, f"{what} did not happen within {LIMIT} s")


def start_x(procs, tmp, size=(WIDTH, HEIGHT)):
    """Xvfb on a display of its own choosing; the number comes once it serves."""
    r, w = os.pipe()
    procs.append(subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{size[0]}x{size[1]}x24", "-br", "-nolisten", "tcp"],
        pass_fds=[w], stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "xvfb.err"), "w")))
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):  # the line may come in pieces; the pipe stays open until it is whole
        wait_readable(r, "Xvfb's start")
        piece = os.read(r, 32)
        if not piece:
            break
        number += piece
    os.close(r)
    number = number.decode().strip()
    if not number:
        fail("x", "Xvfb did not start: " + open(os.path.join(tmp, "xvfb.err")).read())
    return ":" + number


def start_wm(procs, display, env, tmp):
    """openbox, ready once it runs its start-up command (which calls back here)."""
    ready = socket.socket()
    ready.bind(("127.0.0.1", 0))
    ready.listen(1)
    call_back = f"/usr/bin/python3 -c \"import socket; socket.create_connection(('127.0.0.1', {ready.getsockname()[1]}))\""
    procs.append(subprocess.Popen(["openbox", "--sm-disable", "--startup", call_back],
                                  env=dict(env, DISPLAY=display), stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(tmp, "openbox.err"), "w")))
    if not select.select([ready], [], [], LIMIT)[0]:
        fail("x", "openbox did not start: " + open(os.path.join(tmp, "openbox.err")).read())
    ready.accept()[0].close()
    ready.close()


def private_env(tmp):
    """A process environment with its home and folders in tmp; the sanitizers' and locale settings kept."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tmp,
           "XDG_CONFIG_HOME": os.path.join(tmp, "config"), "XDG_DATA_HOME": os.path.join(tmp, "data"),
           "XDG_RUNTIME_DIR": tmp, "TMPDIR": tmp}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LANG", "LC_ALL"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def start_desktop(procs, tmp, size=(WIDTH, HEIGHT)):
    """A private environment, Xvfb and openbox on it: (environment, display)."""
    env = private_env(tmp)
    display = start_x(procs, tmp, size)
    start_wm(procs, display, env, tmp)
    return env, display


def stop(procs):
    """Terminated, not killed, newest first: Xvfb then takes its lock file and socket away."""
    for p in reversed(procs):
        p.terminate()
        try:
            p.wait(LIMIT)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    procs.clear()


class Lines:
    """The lines of a pipe, each waited for with the bound; None at its end.

    Read straight from the descriptor: a buffered reader may hold a line that
    select() no longer sees."""

    def __init__(self, pipe, name):
        self.fd = pipe.fileno()
        self.name = name
        self.buf = b""

    def next(self, what):
        while b"\n" not in self.buf:
            wait_readable(self.fd, what, self.name)
            piece = os.read(self.fd, 4096)
            if not piece:
                return None
            self.buf += piece
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode(errors="replace").strip()
