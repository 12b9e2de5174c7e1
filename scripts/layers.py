#!/usr/bin/env python3
"""Keeps the layers of docs/design.md: the CTest test `layers`.

    scripts/layers.py [SOURCE_DIR]

Fails, naming the file and line, when
  - code of a folder includes a header of a folder that is not beneath it
    (LAYERS below is the one place where the order is written down),
  - code of the libraries or programs includes a test rig (RIGS),
  - a Qt header (<Q...>, <qt...>, <QtWidgets/...>) appears outside
    platform/vcl, or in a header of platform/vcl that code outside it
    includes: everything else sees our own class library only,
  - a source file lies in a folder that has no place in LAYERS.

What tests may include, by the map: a test drives its folder from outside, so
beside what its folder may include it may include the shared rigs (RIGS) and
the far end of the wire: a client's test the server the rigs start in the
process (TEST_ALSO). Test code is every *_test.cpp, every *_probe.cpp (a program
a test starts and watches), every file of a rig or an e2e folder, and every
header that only test code includes. bench/ and fuzz/
hold programs over the whole system and stand outside the layers; a benchmark
may include a peer it is compared with, Qt's own table view among them.
A folder named here that does not exist yet is simply not met.
"""
import os
import re
import sys

# Each folder and the folders directly beneath it. A folder may include its own
# headers and those of every folder beneath it, directly or further down.
LAYERS = {
    "foundation": [],
    "dbclient/wire": ["foundation"],
    "dbclient": ["dbclient/wire"],
    "platform/vcl": ["foundation"],
    "platform/http": ["foundation"],
    "platform/xls": ["foundation"],
    "localdata": ["dbclient", "platform/xls"],
    "script/core": ["localdata"],
    "script/parser": ["script/core"],
    "script/compiler": ["script/parser"],
    "resources": ["foundation"],
    "toolkit/core": ["script/compiler", "platform/vcl", "resources"],
    "toolkit/data": ["toolkit/core"],
    "workstation": ["toolkit/data"],
    "launcher": ["toolkit/data", "platform/http"],
    "server": ["dbclient/wire"],  # a program of its own: the wire's codecs, never the client
    "testing": ["server", "platform/vcl"],
}
# Rigs only tests include. A rig under testing/<folder>/ belongs to that folder
# and may include what its tests may; the rigs at testing/'s top are a folder
# of their own.
RIGS = ["testing", "script/core/testkit", "platform/vcl/testing"]
TEST_ALSO = {"": ["server"]}
OUTSIDE = ["bench", "fuzz"]
QT_HOME = "platform/vcl"

SOURCE = re.compile(r".*\.(cpp|h)$")
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT = re.compile(r"^\s*#\s*include\s*<(Q|qt)")


def beneath(folder):
    """The folder and every folder beneath it, walked without recursion."""
    seen, todo = {folder}, [folder]
    while todo:
        for below in LAYERS[todo.pop()]:
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def home(path, names):
    """The longest of names that is path's folder or one above it."""
    best = None
    for name in names:
        if path.startswith(name + "/") and (best is None or len(name) > len(best)):
            best = name
    return best


def layer_of(path):
    """The layer whose rules a file follows: testing/<folder>/... is <folder>'s."""
    if path.startswith("testing/"):
        folder = home(path[len("testing/"):], LAYERS)
        if folder is not None:
            return folder
    return home(path, LAYERS)


def sources(root):
    """Source files under root, relative; build trees and hidden folders skipped."""
    found = []
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not os.path.exists(os.path.join(top, d, "CMakeCache.txt"))]
        rel = os.path.relpath(top, root)
        for f in files:
            if SOURCE.match(f):
                found.append(f if rel == "." else rel + "/" + f)
    return sorted(found)


def read(root, path):
    """The file's quoted and Qt includes as (line number, text, is_qt)."""
    out = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for n, line in enumerate(f, 1):
            m = QUOTED.match(line)
            if m:
                out.append((n, m.group(1), False))
            elif QT.match(line):
                out.append((n, line.strip(), True))
    return out


def is_test_root(path):
    return (path.endswith(("_test.cpp", "_probe.cpp")) or "/e2e/" in "/" + path
            or home(path, RIGS + OUTSIDE) is not None)


def reach(includes, roots):
    """The files roots include, directly or further down, and the roots."""
    seen, todo = set(roots), list(roots)
    while todo:
        for _, target, qt in includes[todo.pop()]:
            if not qt and target in includes and target not in seen:
                seen.add(target)
                todo.append(target)
    return seen


def test_code(files, includes):
    """Files that only test code reaches: test roots, and headers no library file includes."""
    def reach_from(roots):
        return reach(includes, roots)
    roots = [f for f in files if is_test_root(f)]
    library = reach_from([f for f in files if f.endswith(".cpp") and not is_test_root(f)])
    return set(roots) | (reach_from(roots) - library)


def check(root):
    files = sources(root)
    includes = {f: read(root, f) for f in files}
    tests = test_code(files, includes)
    # Library code outside the Qt folder must not reach Qt through its headers:
    # a header of the Qt folder may name Qt only if no such code includes it.
    seen_outside = reach(includes, [f for f in files if not f.startswith(QT_HOME + "/") and f not in tests])
    allowed = {}
    for folder in LAYERS:
        allowed[folder, False] = beneath(folder)
        extra = TEST_ALSO[""] + TEST_ALSO.get(folder, [])
        allowed[folder, True] = allowed[folder, False].union(*map(beneath, extra))
    faults = []
    for f in files:
        if home(f, OUTSIDE) is not None:
            continue
        folder = layer_of(f)
        if folder is None:
            faults.append(f"{f}: its folder has no place in the layers (scripts/layers.py)")
            continue
        test = f in tests
        for n, target, qt in includes[f]:
            if qt:
                if not (f.startswith(QT_HOME + "/") and (test or f not in seen_outside)):
                    faults.append(f"{f}:{n}: a Qt header outside {QT_HOME}'s own code: {target}")
                continue
            to = home(target, LAYERS)
            if home(target, RIGS) is not None:
                if not test:
                    faults.append(f"{f}:{n}: code that is not a test includes the test rig {target}")
            elif to is not None and to not in allowed[folder, test]:
                faults.append(f"{f}:{n}: {folder}/ includes {target}, which is not beneath it")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} faults")
        return 1
    print("layers: kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
