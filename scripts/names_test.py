#!/usr/bin/env python3
"""Tests of scripts/names.py: what it finds in sources of every shape, where it
looks for them, and how names join their families."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import names  # noqa: E402


class Source(unittest.TestCase):
    def scan(self, text, suffix=".h"):
        with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False, encoding="utf-8") as f:
            f.write(text)
        try:
            return names.scan(f.name)
        finally:
            os.unlink(f.name)

    def types(self, text, suffix=".h"):
        return {name: (kind, comment, nested) for name, kind, _, comment, nested in self.scan(text, suffix)[0]}

    def test_types_and_their_comments(self):
        cases = [
            ("// A thing. More words.\nstruct A {\n  int x;\n};\n", "A", ("struct", "A thing.", False)),
            ("// Keeps e.g. this. No.\nclass B : public C {\n};\n", "B", ("class", "Keeps e.g. this.", False)),
            ("// Two lines\n// of one sentence.\ntemplate <class X>\nstruct T {};\n", "T",
             ("struct", "Two lines of one sentence.", False)),
            ("struct P { int a; };  // a point\n", "P", ("struct", "a point", False)),
            ("// An enum.\nenum class E : std::uint8_t { a, b };\n", "E", ("enum class", "An enum.", False)),
            ("using U = int;  // an int\n", "U", ("alias", "an int", False)),
            ("typedef void (*Fn)(int);\n", "Fn", ("alias", "", False)),
            ("// Far away.\n\nstruct Q {};\n", "Q", ("struct", "", False)),
            ("struct O {\n private:\n  // Inner.\n  struct I {};\n};\n", "I", ("struct", "Inner.", True)),
            ("/* Block comment. */\nunion V { int i; float f; };\n", "V", ("union", "Block comment.", False)),
        ]
        for text, name, want in cases:
            with self.subTest(text=text):
                self.assertEqual(self.types(text).get(name), want)

    def test_what_is_not_a_type_definition(self):
        text = ('struct F;\n'
                'const char* s = "struct G {";\n'
                "// struct H {\n"
                'auto r = R"x(struct J { )x";\n'
                "void f() { struct L {}; }\n"
                "int k = 1'000;\n"
                "#define M struct N {\n"
                "struct K {};\n")
        self.assertEqual(list(self.types(text)), ["K"])

    def test_public_routines_of_a_header(self):
        text = ("// Does it.\nint Do(int a);\n"
                "inline constexpr int k = f(3);\n"
                "std::function<void(int)> cb;\n"
                "template <class T> T Twice(T v) { return v + v; }\n"
                "class C { void Member(); };\n"
                "namespace { void Hidden() {} }\n"
                "bool operator==(const C&, const C&);\n")
        routines = [(n, c) for n, _, c in self.scan(text)[1]]
        self.assertEqual(routines, [("Do", "Does it."), ("Twice", "")])
        self.assertEqual(self.scan(text, ".cpp")[1], [])

    def test_broken_sources_are_read_to_their_end(self):
        for text in ["}}}\nstruct A {};\n", "struct A {\n", '"unclosed\nstruct B {};', "/* open", "R\"x(open"]:
            with self.subTest(text=text):
                self.scan(text)

    def test_deep_nesting_and_long_repetition(self):
        n = 20000
        text = "namespace a {\n" * n + "// Deep.\nstruct D {};\n" + "}\n" * n
        text += "".join(f"struct T{i} {{ int a; }};  // t\nint F{i}(int);\n" for i in range(n))
        types, routines = self.scan(text)
        self.assertEqual((len(types), len(routines)), (n + 1, n))
        self.assertEqual(types[0][1:4:2], ("struct", "Deep."))


class Walk(unittest.TestCase):
    def test_library_folders_are_found_wherever_they_are(self):
        with tempfile.TemporaryDirectory() as root:
            def put(path, text):
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            put("a/CMakeLists.txt", "brenmoor_library(a DEPS x)\n")
            put("a/wire/CMakeLists.txt", "  brenmoor_library(wire)\n")
            put("b/CMakeLists.txt", "brenmoor_tests(b_tests LABEL b)\n")
            put("build/c/CMakeLists.txt", "brenmoor_library(c)\n")
            for name in ["x.h", "x.cpp", "x_test.cpp", "x_bench.cpp", "x_fuzz.cpp", "notes.txt"]:
                put("a/" + name, "")
            self.assertEqual(names.library_folders(root), ["a", os.path.join("a", "wire")])
            self.assertEqual(names.source_files(root, "a"), [os.path.join("a", "x.cpp"), os.path.join("a", "x.h")])


class Families(unittest.TestCase):
    def test_a_name_joins_the_first_family_of_its_folder(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write("# note\n== types dbclient RSV\\w+ Wire\nThe wire.\n\n"
                    "== types dbclient [A-Z]+ Capitals\n== routines dbclient Zuv\\w+ Flat\nFlat\nroutines.\n")
        try:
            fams = names.read_families(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual([(w, d, t, i) for w, d, _, t, i in fams],
                         [("types", "dbclient", "Wire", "The wire."), ("types", "dbclient", "Capitals", ""),
                          ("routines", "dbclient", "Flat", "Flat routines.")])
        title = lambda what, folder, name: (names.family_of(fams, what, folder, name) or (0, 0, 0, None))[3]
        self.assertEqual(title("types", "dbclient", "RSVHDR"), "Wire")
        self.assertEqual(title("types", "dbclient/wire", "RSVHDR"), "Wire")
        self.assertEqual(title("types", "dbclientx", "RSVHDR"), None)
        self.assertEqual(title("types", "dbclient", "TRsvQbj"), None)
        self.assertEqual(title("routines", "dbclient", "ZuvOpen"), "Flat")


if __name__ == "__main__":
    unittest.main()
