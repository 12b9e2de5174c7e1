#!/usr/bin/env python3
"""Tests of scripts/layers.py on small trees: the includes the map allows and
the ones it refuses, the server's among them."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402


class Layers(unittest.TestCase):
    def faults(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return layers.check(root)

    def test_includes_by_the_map(self):
        headers = {"foundation/a.h": "", "dbclient/wire/w.h": "", "dbclient/c.h": "", "server/s.h": "",
                   "workstation/m.h": "", "testing/rig.h": ""}
        cases = [
            ("server/x.cpp", "dbclient/wire/w.h", True),
            ("server/x.cpp", "foundation/a.h", True),
            ("server/x.cpp", "dbclient/c.h", False),  # the server never links the client
            ("server/x_test.cpp", "dbclient/c.h", False),
            ("server/x.cpp", "workstation/m.h", False),
            ("dbclient/x.cpp", "server/s.h", False),
            ("dbclient/x_test.cpp", "server/s.h", True),  # a client's test starts the server
            ("dbclient/x.cpp", "dbclient/wire/w.h", True),
            ("dbclient/x.cpp", "testing/rig.h", False),
            ("workstation/x.cpp", "dbclient/c.h", True),
        ]
        for source, header, allowed in cases:
            with self.subTest(source=source, header=header):
                files = dict(headers)
                files[source] = f'#include "{header}"\n'
                found = [f for f in self.faults(files) if f.startswith(source + ":")]
                self.assertEqual(found == [], allowed, found)


if __name__ == "__main__":
    unittest.main()
