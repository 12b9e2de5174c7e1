#!/usr/bin/python3
"""A desktop for a program a shell script runs: Xvfb of the given size with
openbox on it (xrig.py), for as long as the script keeps this one's input open.

    xdesk.py WIDTH HEIGHT FOLDER

Prints the display's name once openbox runs (FOLDER takes the servers' logs
and openbox's home), then stops both when its input ends. Every wait has
xrig's bound; a desktop that does not come ends this with a message.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xrig  # noqa: E402


def main():
    width, height, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    procs = []
    try:
        _, display = xrig.start_desktop(procs, folder, (width, height))
        print(display, flush=True)
        sys.stdin.read()
    finally:
        xrig.stop(procs)


if __name__ == "__main__":
    main()
