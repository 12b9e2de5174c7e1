#!/usr/bin/python3
"""The toolkit's windows follow the screen when its size changes, on a real X server.

    display_test.py DISPLAY-PROBE [WINDOW-MANAGER]

Starts Xvfb at 1920 x 1080, then the probe (display_probe.cpp), which shows a
plain window and an MDI frame, each with a client area of 1000 x 800, and a
600 x 400 list window inside the frame, all designed for 1920 x 1080. Once they
are shown, the screen is set to 1366 x 768 from outside through RandR, as a
user's display settings would, and every window must scale for it from its
design: 1000 x 800 becomes 711 x 568 and 600 x 400 becomes 426 x 284. The probe
reports each client size as it changes.

Then the MDI frame shown maximized under a window manager (openbox): after
the screen goes from 1920 x 1080 to 1366 x 768 and back, its frame covers the
whole new screen each time, and the program holds it as maximized with the
client size the window system gave it (before, it took its design size scaled
and left the desktop showing beside and below it while still "maximized").
Then the MDI frame and its list window shown maximized, the screen changed
once or twice, and both restored, the frame by the window manager: each takes
the place and size it would have had never maximized, inside the screen (the
list window inside the frame), and back at 1920 x 1080 its design place and
size (before, the frame came back at 1000 x 800 past the bottom of a screen
of 1366 x 768, and its place drifted from then on). The frame stands exactly
at the place the program holds, though openbox tells a restored window's
normal frame only after the restore.
Then a modal dialog owned by the maximized frame, shown first, closed, and
shown again after each change of three round trips of 1920 x 1080 and
1366 x 768, then after a whole round trip during which its withdrawn window
is moved 20 px up from outside, as a window manager may move a window it no
longer manages; and the frame restored after them and taken through four
more: each stands framed at its design place scaled for the screen, and the
program holds it there (before, the dialog's frame stood 20 px above its
place at the first show and crept 20 px further up at every change it
missed, a move of the closed window was taken as the user's place, and the
restored frame drifted by a pixel a round, or kept the smaller screen's size
when the window manager refused a placing without a word).
Then the frame shown normal, the screen changed (the frame maximized by the
window manager's button before and restored by it after, in a second run),
and the frame moved by the user: it stands at its scaled place, then where
the user put it (before, under fluxbox, which answers no request for a
frame's extents, the program's wait for its place never ended and took the
move back, and a restore by its button, which deletes the window's state,
left the frame held maximized, and a frame shown maximized at its first
show came up held normal). Under fluxbox once more with the frame maximized
and restored at a pager's request, which fluxbox carries out in two steps,
one way and then the other (before, the program took the first step's size
for the user's normal size, and still did when fluxbox told that step's
place before its state). Under fluxbox a frame shown maximized and restored
after one change or two stands at its scaled design place, and one
maximized by fluxbox's button stays maximized through a change (before, in
about 1 run of 4 with four runs at once: fluxbox's normal framing of the
frame, mapped normal and maximized after, was held as the user's place, 1 px
left and a title bar up; and the program placed the maximized frame at a
change, which took it out of its state). With a window manager named (fluxbox; openbox by
default) every step but the first two runs under it; under fluxbox the
frame is maximized and restored by fluxbox's own command, as its button
does.
Every wait has a bound and nothing here sleeps.
"""
import os
import subprocess
import sys

from Xlib import X, display as xdisplay
from Xlib.protocol import event
from Xlib.ext import randr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
import xrig  # noqa: E402

SHOWN = {"Main": "1000x800", "List": "600x400", "Plain": "1000x800"}
SCALED = {"Main": "711x568", "List": "426x284", "Plain": "711x568"}


def fail(text):
    xrig.fail("display", text)


def set_screen_size(name, width, height):
    """The screen's one output switched to a new mode of that size, and the screen cut to it."""
    d = xdisplay.Display(name)
    root = d.screen().root
    res = randr.get_screen_resources(root)
    output, crtc = res.outputs[0], res.crtcs[0]
    mode_name = f"{width}x{height}"
    known = [m.id for m in res.modes if (m.width, m.height) == (width, height)]
    mode = dict(id=0, width=width, height=height, dot_clock=60 * width * height, h_sync_start=width,
                h_sync_end=width, h_total=width, h_skew=0, v_sync_start=height, v_sync_end=height, v_total=height,
                name_length=len(mode_name), flags=0)
    if known:  # the screen's first mode, or one made before
        new_mode = known[0]
    else:
        new_mode = randr.create_mode(root, mode, mode_name).mode
        randr.add_output_mode(d, output, new_mode)
    # The output's mode must fit in the screen: a larger one is made room for first.
    now = root.get_geometry()
    if width > now.width or height > now.height:
        big_w, big_h = max(width, now.width), max(height, now.height)
        randr.set_screen_size(root, big_w, big_h, big_w * 254 // 960, big_h * 254 // 960)
    stamp = randr.get_screen_resources(root).config_timestamp
    if randr.set_crtc_config(d, crtc, stamp, 0, 0, new_mode, randr.Rotate_0, [output]).status != 0:
        fail(f"the X server refused the mode {mode_name}")
    randr.set_screen_size(root, width, height, width * 254 // 960, height * 254 // 960)
    d.sync()
    geometry = root.get_geometry()
    if (geometry.width, geometry.height) != (width, height):
        fail(f"the screen is {geometry.width}x{geometry.height}, not {mode_name}")
    d.close()


def start_probe(procs, tmp, probe_exe, env, name, *args):
    # Qt's X11 platform leaves a block of the D-Bus library behind at exit.
    suppressions = os.path.join(tmp, "lsan.supp")
    with open(suppressions, "w") as f:
        f.write("leak:libdbus-1.so\n")
    probe = subprocess.Popen([probe_exe, *args], env=dict(env, DISPLAY=name, QT_QPA_PLATFORM="xcb",
                                                          LSAN_OPTIONS=f"suppressions={suppressions}"),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=open(os.path.join(tmp, "probe.err"), "w"), bufsize=0)
    procs.append(probe)
    return probe


def probe_ended(tmp):
    fail("the probe ended: " + open(os.path.join(tmp, "probe.err")).read())


def end_probe(procs, probe, tmp):
    probe.stdin.write(b"\n")
    if probe.wait(xrig.LIMIT) != 0:
        fail(f"the probe ended with {probe.returncode}: " + open(os.path.join(tmp, "probe.err")).read())
    procs.remove(probe)


def shown(procs, tmp, probe_exe, wm, *args):
    """The probe started under a window manager (its windows maximized with
    the argument "maximized", else normal), once they are shown: the
    display's name, the probe, its lines, the desktop and the MDI frame's
    window."""
    env, name = xrig.start_desktop(procs, tmp, wm=wm)
    probe = start_probe(procs, tmp, probe_exe, env, name, *args)
    lines = xrig.Lines(probe.stdout, "display")
    while (line := lines.next("the probe's windows shown")) != "shown":
        if line is None:
            probe_ended(tmp)
    desktop = xrig.Desktop(name, "display")
    return name, probe, lines, desktop, desktop.managed_window("Main")


def scaled_windows(probe_exe):
    with xrig.rig("display") as (tmp, procs):
        env = xrig.private_env(tmp)
        name = xrig.start_x(procs, tmp)
        probe = start_probe(procs, tmp, probe_exe, env, name)
        lines = xrig.Lines(probe.stdout, "display")
        sizes = {}
        while (line := lines.next("the probe's windows shown")) != "shown":
            if line is None:
                probe_ended(tmp)
            window, size = line.split()
            sizes[window] = size
        if sizes != SHOWN:
            fail(f"shown at 1920x1080 as {sizes}, not {SHOWN}")

        set_screen_size(name, 1366, 768)
        while sizes != SCALED:
            line = lines.next(f"the windows scaled for 1366x768 (now {sizes})")
            if line is None:
                probe_ended(tmp)
            window, size = line.split()
            sizes[window] = size

        end_probe(procs, probe, tmp)
        print("display: at 1366x768 the plain window, the MDI frame and its list window scale from their designs")


def ask_probe(desktop, main, probe, lines, tmp):
    """{name: (size, state, place)} of the frame, the list window and the
    dialog while shown, as the program holds them, once it has handled what
    came before: the window manager and the program settle, a first question
    waits for what the program had queued (a change of the screen reaches its
    windows through its own queue, which no ping waits for), and what that did
    settles before the question that counts."""
    def ask():
        probe.stdin.write(b"?\n")
        held = {}
        while (line := lines.next("the probe's answer")) != ".":
            if line is None:
                probe_ended(tmp)
            fields = line.split()
            if len(fields) == 4:
                held[fields[0]] = tuple(fields[1:])
        return held

    desktop.settle(main)
    ask()
    desktop.settle(main)
    return ask()


def maximized_by_window_manager(desktop, w, on):
    """What a pager asks of the window manager: the maximized state put on or taken off."""
    state = desktop.d.intern_atom("_NET_WM_STATE")
    vert = desktop.d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT")
    horz = desktop.d.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")
    desktop.d.send_event(desktop.root, event.ClientMessage(window=w, client_type=state,
                                                           data=(32, [int(on), vert, horz, 1, 0])),
                         event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    desktop.d.flush()


def toggle_by_title_bar(desktop, w, wm):
    """What the window manager's own maximize button does to the window: under
    fluxbox its command (fluxbox-remote) for the window of that title, in one
    step and deleting the state at a restore (a pager's request is carried
    out in two steps, vertical then horizontal); under openbox the pager's
    request, which it carries out as its button does."""
    if wm != "fluxbox":
        state = w.get_full_property(desktop.atom["_NET_WM_STATE"], X.AnyPropertyType)
        vert = desktop.d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT")
        return maximized_by_window_manager(desktop, w, not (state and vert in state.value))
    command = f"ForEach {{Maximize}} {{Matches (title={desktop.title(w)})}}"
    if subprocess.run(["fluxbox-remote", command], env={"DISPLAY": desktop.name}, timeout=xrig.LIMIT).returncode != 0:
        fail(f"fluxbox-remote refused {command!r}")


def move_by_user(desktop, w, left, top):
    """What a pager or taskbar does for the user: the window manager asked to
    move the window's frame to left, top. The client size is given as it is:
    fluxbox takes a size left out as the frame's."""
    message = desktop.d.intern_atom("_NET_MOVERESIZE_WINDOW")
    _, _, width, height = desktop.client_area(w)
    # North-west gravity, x, y, width and height given, asked for the user (source 2).
    flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12)
    desktop.d.send_event(desktop.root, event.ClientMessage(window=w, client_type=message,
                                                           data=(32, [flags, left, top, width, height])),
                         event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    desktop.d.flush()


def shown_frame(desktop, w):
    """(left, top, width, height) of the window's frame on the screen, and its client size."""
    left, top, cw, ch = desktop.client_area(w)
    fl, fr, ft, fb = desktop.frame_extents(w)
    return (left - fl, top - ft, cw + fl + fr, ch + ft + fb), f"{cw}x{ch}"


# Screens the two windows go through while maximized, and where each then
# stands restored: as never maximized on the last screen.
RESTORED = [
    ([(1366, 768)], {"Main": ("711x568", "normal", "15,19"), "List": ("426x284", "normal", "7,14")}),
    ([(1366, 768), (1600, 1000)], {"Main": ("833x740", "normal", "18,25"), "List": ("500x370", "normal", "8,18")}),
]
DESIGN = {"Main": ("1000x800", "normal", "22,28"), "List": ("600x400", "normal", "10,20")}


def restored_windows(probe_exe, wm, screens, want):
    with xrig.rig("display") as (tmp, procs):
        name, probe, lines, desktop, main = shown(procs, tmp, probe_exe, wm, "maximized")
        for width, height in screens:
            set_screen_size(name, width, height)
            held = ask_probe(desktop, main, probe, lines, tmp)
            if [held[w][1] for w in ("Main", "List")] != ["maximized", "maximized"]:
                fail(f"at {width}x{height} the windows are held as {held}, not maximized")
        toggle_by_title_bar(desktop, main, wm)
        probe.stdin.write(b"restore\n")
        held = ask_probe(desktop, main, probe, lines, tmp)
        if {w: held[w] for w in want} != want:
            fail(f"restored after {screens} the windows are held as {held}, not {want}")
        width, height = screens[-1]
        outer, size = shown_frame(desktop, main)
        place = tuple(int(v) for v in want["Main"][2].split(","))
        if (size, outer[:2]) != (want["Main"][0], place):
            fail(f"restored after {screens} the frame shows {size} at {outer[0]},{outer[1]}, not {want['Main']}")
        if outer[0] < 0 or outer[1] < 0 or outer[0] + outer[2] > width or outer[1] + outer[3] > height:
            fail(f"restored after {screens} the frame {outer} passes the screen {width}x{height}")

        set_screen_size(name, xrig.WIDTH, xrig.HEIGHT)
        held = ask_probe(desktop, main, probe, lines, tmp)
        if {w: held[w] for w in DESIGN} != DESIGN:
            fail(f"back at 1920x1080 after {screens} the windows are held as {held}, not {DESIGN}")
        outer, size = shown_frame(desktop, main)
        if (size, outer[:2]) != ("1000x800", (22, 28)):
            fail(f"back at 1920x1080 after {screens} the frame shows {size} at {outer[0]},{outer[1]}")
        end_probe(procs, probe, tmp)
        print(f"display: under {wm} a maximized frame and list window restored after {screens} fit the screen "
              "and come back to their design places")


def moved_after_change(probe_exe, wm, maximized, by_pager=False):
    """The frame shown normal, maximized by the window manager (as its title
    bar's button does, or at a pager's request) when asked, the screen
    changed, restored the same way when it was maximized, and moved by the
    user: it stands at its scaled place, then where the user put it."""
    with xrig.rig("display") as (tmp, procs):
        name, probe, lines, desktop, main = shown(procs, tmp, probe_exe, wm)
        stands(desktop, main, probe, lines, tmp, "Main", main, FRAME[(xrig.WIDTH, xrig.HEIGHT)], "shown")
        def toggle(on):
            if by_pager:
                maximized_by_window_manager(desktop, main, on)
            else:
                toggle_by_title_bar(desktop, main, wm)

        if maximized:
            toggle(True)
            if (held := ask_probe(desktop, main, probe, lines, tmp)["Main"])[1] != "maximized":
                fail(f"maximized by {wm} the frame is held as {held}")
        set_screen_size(name, 1366, 768)
        what = (f"restored at 1366x768{' by a pager' if by_pager else ''}" if maximized
                else "after the change to 1366x768")
        if maximized:
            if (held := ask_probe(desktop, main, probe, lines, tmp)["Main"])[1] != "maximized":
                fail(f"maximized at 1366x768 the frame is held as {held}")
            toggle(False)
        stands(desktop, main, probe, lines, tmp, "Main", main, FRAME[(1366, 768)], what)
        move_by_user(desktop, main, 120, 60)
        stands(desktop, main, probe, lines, tmp, "Main", main, ((120, 60), FRAME[(1366, 768)][1]),
               f"moved by the user {what}")
        end_probe(procs, probe, tmp)
        print(f"display: under {wm} a frame {what} stands at its place, and the user's move after it is kept")


# Where the dialog (400 x 300 at 300, 200 on 1920 x 1080) and the frame
# (1000 x 800 at 22, 28) stand on each screen: their frames' corners and
# client sizes.
DIALOG = {(1920, 1080): ((300, 200), "400x300"), (1366, 768): ((213, 142), "284x213")}
FRAME = {(1920, 1080): ((22, 28), "1000x800"), (1366, 768): ((15, 19), "711x568")}
# The screens the dialog goes through closed before each next show, and how
# far its withdrawn window is moved up meanwhile, after the first change (a
# window manager may move a window it no longer manages, by the height of its
# title bar while the screen changes): one change at a time for three round
# trips, then a whole round trip with such a move.
DIALOG_CLOSED = [([(1366, 768)], 0), ([(1920, 1080)], 0)] * 3 + [([(1366, 768), (1920, 1080)], 20)]


def stands(desktop, main, probe, lines, tmp, name, w, want, when):
    """The window's frame stands at the place and with the client size wanted,
    and the program holds it there."""
    (left, top), size = want
    held = ask_probe(desktop, main, probe, lines, tmp).get(name)
    outer, shown = shown_frame(desktop, w)
    if (outer[:2], shown) != ((left, top), size) or held != (size, "normal", f"{left},{top}"):
        fail(f"{when} the {name} window's frame shows {shown} at {outer[0]},{outer[1]} and is held as {held}, "
             f"not {size} at {left},{top}")


def move_withdrawn(desktop, w, dy):
    """The window, closed and no longer managed (a child of the root), moved
    down by dy as a window manager may move it; the program hears of it
    before the next settle's ping."""
    if w.query_tree().parent.id != desktop.root.id:
        fail("the closed dialog's window is still in the window manager's frame")
    g = w.get_geometry()
    w.configure(x=g.x, y=g.y + dy)
    desktop.d.sync()


def round_trips(probe_exe, wm):
    with xrig.rig("display") as (tmp, procs):
        name, probe, lines, desktop, main = shown(procs, tmp, probe_exe, wm, "maximized")

        def show_dialog(screen, when):
            probe.stdin.write(b"dialog\n")
            w = desktop.managed_window("Dialog")
            stands(desktop, main, probe, lines, tmp, "Dialog", w, DIALOG[screen], when)
            probe.stdin.write(b"close\n")
            return w

        def change(screen):
            set_screen_size(name, *screen)
            ask_probe(desktop, main, probe, lines, tmp)

        dialog = show_dialog((xrig.WIDTH, xrig.HEIGHT), "shown first")
        for n, (screens, up) in enumerate(DIALOG_CLOSED, 1):
            for k, screen in enumerate(screens):
                change(screen)
                if k == 0 and up:
                    move_withdrawn(desktop, dialog, -up)
            passed = " and ".join(f"{w}x{h}" for w, h in screens) + (f", moved {up} px up" if up else "")
            dialog = show_dialog(screens[-1], f"closed through {passed} (step {n}) and shown again")

        toggle_by_title_bar(desktop, main, wm)
        stands(desktop, main, probe, lines, tmp, "Main", main, FRAME[(xrig.WIDTH, xrig.HEIGHT)],
               "restored after four round trips")
        for n in range(1, 5):
            for screen in ((1366, 768), (xrig.WIDTH, xrig.HEIGHT)):
                change(screen)
                stands(desktop, main, probe, lines, tmp, "Main", main, FRAME[screen],
                       f"at {screen[0]}x{screen[1]} in round {n} after its restore")
        # The place given after a change is held until the window stands
        # there, and no longer: the user's move after it is the user's.
        move_by_user(desktop, main, 100, 120)
        stands(desktop, main, probe, lines, tmp, "Main", main, ((100, 120), "1000x800"),
               "moved by the user after the last change")
        end_probe(procs, probe, tmp)
        print(f"display: under {wm} a dialog closed across screen changes, moved while closed, and the frame "
              "restored after them, stand at their places after four round trips")


def maximized_frame(probe_exe):
    with xrig.rig("display") as (tmp, procs):
        name, probe, lines, desktop, main = shown(procs, tmp, probe_exe, "openbox", "maximized")

        def ask():
            return ask_probe(desktop, main, probe, lines, tmp)["Main"][:2]

        for step, (width, height) in enumerate(((xrig.WIDTH, xrig.HEIGHT), (1366, 768), (xrig.WIDTH, xrig.HEIGHT))):
            if step > 0:
                set_screen_size(name, width, height)
            held = ask()
            left, top, cw, ch = desktop.client_area(main)
            fl, fr, ft, fb = desktop.frame_extents(main)
            frame = (left - fl, top - ft, cw + fl + fr, ch + ft + fb)
            if frame != (0, 0, width, height):
                fail(f"at {width}x{height} the maximized frame is {frame[2]}x{frame[3]} at {frame[0]},{frame[1]}")
            if held != (f"{cw}x{ch}", "maximized"):
                fail(f"at {width}x{height} the program holds the frame as {held}, the screen shows {cw}x{ch}")
        end_probe(procs, probe, tmp)
        print("display: a maximized MDI frame covers the screen after 1366x768 and back, and stays maximized")


def main():
    probe_exe = os.path.abspath(sys.argv[1])
    wm = sys.argv[2] if len(sys.argv) > 2 else "openbox"
    moved_after_change(probe_exe, wm, False)
    moved_after_change(probe_exe, wm, True)
    if wm == "fluxbox":
        moved_after_change(probe_exe, wm, True, by_pager=True)
    for screens, want in RESTORED:
        restored_windows(probe_exe, wm, screens, want)
    round_trips(probe_exe, wm)
    if wm == "openbox":
        scaled_windows(probe_exe)
        maximized_frame(probe_exe)


if __name__ == "__main__":
    main()
