#!/usr/bin/env python3
"""Writes docs/names.md, the glossary of the system's names, from the code.

The library folders are the folders whose CMakeLists.txt makes a library
(brenmoor_library); the script walks the tree for them, so a folder that moves
or a new one joins by itself. In each it reads every .h and .cpp that is not a
test, benchmark or fuzz target and finds:
  - the type definitions (struct, class, union, enum, and type aliases) at
    namespace or class scope, each with the first sentence of the comment
    directly above it (or beside it on its line);
  - the public routines: the free functions a header declares.
Types and routines are grouped into the families of scripts/names.txt (a name
pattern and a short introduction each); the rest of a folder's types stand
under "Other types", the rest of its routines under their header's first
sentence. The page lists the types a header declares at namespace scope; the
check asks a comment of every type, nested ones and a unit's own included (a
unit's own `using` alias excepted).

  scripts/names.py            writes docs/names.md
  scripts/names.py --check    exits 1 when docs/names.md is not what the code
                              makes, when a type has no comment, or when a listed
                              type's comment says four words or fewer (and lists them)
"""
import bisect
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FAMILIES = os.path.join(ROOT, "scripts", "names.txt")
OUTPUT = os.path.join(ROOT, "docs", "names.md")
SKIP_DIRS = {".git", "build", "bench", "fuzz", "docs", "scripts", "cmake"}
NOT_LIBRARY = re.compile(r"_(test|bench|fuzz)\.cpp$")
# A listed type's first sentence of this many words or fewer ("The caller's
# handle.") names it again instead of saying what it is for.
TERSE_WORDS = 4


# ---- finding the library folders and their files

def library_folders(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("."))
        if "CMakeLists.txt" in filenames:
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
                if re.search(r"^\s*brenmoor_library\s*\(", f.read(), re.M):
                    found.append(os.path.relpath(dirpath, root))
    return sorted(found)


def source_files(root, folder):
    path = os.path.join(root, folder)
    names = sorted(n for n in os.listdir(path)
                   if (n.endswith(".h") or n.endswith(".cpp")) and not NOT_LIBRARY.search(n))
    return [os.path.join(folder, n) for n in names if os.path.isfile(os.path.join(path, n))]


# ---- reading one file

def mask(text):
    """The text with comments, string and character literals blanked (newlines
    kept), and for each line the text of the // or /* */ comment on it."""
    out = []
    comments = {}
    i, n, line = 0, len(text), 0

    def note(ln, s):
        comments[ln] = (comments.get(ln, "") + " " + s).strip() if ln in comments else s.strip()

    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            note(line, text[i + 2:j])
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k, part in enumerate(text[i + 2:j - 2].split("\n")):
                note(line + k, part.strip().lstrip("*"))
            chunk = text[i:j]
            out.append(re.sub(r"[^\n]", " ", chunk))
            line += chunk.count("\n")
            i = j
        elif c == "R" and RAW_STRING.match(text, i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            delim = RAW_STRING.match(text, i).group(1)
            j = text.find(")" + delim + '"', i)
            j = n if j < 0 else j + len(delim) + 2
            chunk = text[i:j]
            out.append(re.sub(r"[^\n]", " ", chunk))
            line += chunk.count("\n")
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out), comments


# What a statement may begin with before a definition: an access specifier.
LEAD = r"^\s*(?:(?:public|private|protected)\s*:\s*)?"
TYPE_HEAD = re.compile(
    LEAD + r"(?P<head>(?:template\s*<[^;{}]*>\s*)?"
    r"(?:typedef\s+)?(?P<kind>struct|class|union|enum\s+class|enum\s+struct|enum)\s+"
    r"(?:alignas\s*\([^)]*\)\s*|\[\[[^\]]*\]\]\s*)*(?P<name>[A-Za-z_]\w*)\s*(?:final\s*)?"
    r"(?::(?!:)[^;{}]*)?)$", re.S)
ALIAS = re.compile(LEAD + r"(?P<head>(?:template\s*<[^;{}]*>\s*)?"
                   r"using\s+(?P<name>[A-Za-z_]\w*)\s*=[^;]*)$", re.S)
TYPEDEF = re.compile(LEAD + r"(?P<head>typedef\b[^;{}]*?"
                     r"(?:\(\s*\*\s*(?P<fp>[A-Za-z_]\w*)\s*\)[^;]*|(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?))$", re.S)
NAMESPACE = re.compile(r"(?:\bnamespace(?:\s+[\w:]+)?|\bextern\s+\"\s*\")\s*$")
RAW_STRING = re.compile(r'R"([^()\\\s]{0,16})\(')
NOT_ROUTINE = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype",
               "static_assert", "noexcept", "operator", "defined", "alignas", "requires"}


def line_starts(text):
    return [0] + [m.end() for m in re.finditer("\n", text)]


def line_of(starts, pos):
    """The 0-based line of the character at pos."""
    return bisect.bisect_right(starts, pos) - 1


def comment_above(lines_masked, comments, first, last):
    """The comment of a definition that spans lines first..last: the block of
    comment-only lines directly above it, else the comment on its first line
    (a trailing one)."""
    block = []
    k = first - 1
    while k >= 0 and k in comments and not lines_masked[k].strip():
        block.append(comments[k])
        k -= 1
    block.reverse()
    if not block:
        for ln in (first, last):
            if ln in comments:
                block = [comments[ln]]
                break
    return first_sentence(block)


def first_sentence(block):
    words = []
    for ln in block:
        ln = ln.strip()
        if not ln:
            if words:
                break
            continue
        words.append(ln)
    text = " ".join(words).strip()
    m = re.search(r"(?<![A-Za-z]\.[A-Za-z])(?<!\be\.g)(?<!\bi\.e)\.(\s|$)", text)
    return text[:m.start() + 1] if m else text


class Scopes:
    """The braces open around a statement, by what they opened: "ns" a
    namespace, "anon" a namespace without a name, "type" a type, "enum" an
    enumeration, "other" a body or an initializer. Counts, so that a deep
    nesting costs nothing per statement."""

    def __init__(self):
        self.stack = []
        self.count = {"ns": 0, "anon": 0, "type": 0, "enum": 0, "other": 0}

    def push(self, kind):
        self.stack.append(kind)
        self.count[kind] += 1

    def pop(self):
        if self.stack:
            self.count[self.stack.pop()] -= 1

    def declarative(self):
        """Only namespaces and types around: a definition here is seen from outside."""
        return self.count["enum"] == 0 and self.count["other"] == 0

    def in_type(self):
        return self.count["type"] > 0

    def public(self):
        """At namespace scope and not in a namespace without a name."""
        return self.count["type"] == 0 and self.count["anon"] == 0


def statements(masked):
    """Each statement of the masked text as (text, start, end character,
    scopes): a statement ends at ";" or "{" or "}" outside parentheses; the
    scopes are those open around it (valid until the next statement)."""
    scopes, start, paren = Scopes(), 0, 0
    for i, c in enumerate(masked):
        if c == "(":
            paren += 1
        elif c == ")":
            paren = max(0, paren - 1)
        elif c in "{};" and paren == 0:
            stmt = masked[start:i]
            yield stmt, start, c, scopes
            if c == "{":
                m = TYPE_HEAD.search(stmt)
                if m:
                    scopes.push("enum" if m.group("kind").startswith("enum") else "type")
                elif NAMESPACE.search(stmt):
                    scopes.push("ns" if re.search(r"\bnamespace\s+\w|\bextern\b", stmt) else "anon")
                else:
                    scopes.push("other")
            elif c == "}":
                scopes.pop()
            start = i + 1


def routine_name(stmt):
    """The name of the free function a namespace-scope statement declares or
    defines, or None."""
    depth = 0
    for m in re.finditer(r"[()<>=]", stmt):
        ch = m.group(0)
        if ch == "=" and depth == 0:
            return None
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0:
            head = stmt[:m.start()].rstrip()
            name = re.search(r"([A-Za-z_]\w*)$", head)
            if not name or name.group(1) in NOT_ROUTINE or re.search(r"\boperator\s*\S*$", head):
                return None
            before = head[:name.start()].strip()
            if not before or before.endswith("::") or re.search(r"\b(using|typedef|friend)\b", before):
                return None
            return name.group(1)
        elif ch == ")":
            return None
    return None


def scan(path):
    """Types and public routines of one file: [(name, kind, line, comment,
    nested)] and, for a header, [(name, line, comment)]."""
    with open(path, encoding="utf-8", errors="replace") as f:
        masked, comments = mask(f.read())
    # Preprocessor lines neither open nor close anything.
    masked = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",
                    lambda m: re.sub(r"[^\n]", " ", m.group(0)), masked)
    lines = masked.split("\n")
    starts = line_starts(masked)
    header = path.endswith(".h")
    types, routines = [], []
    for stmt, start, end, scopes in statements(masked):
        if not scopes.declarative():
            continue
        last = line_of(starts, start + len(stmt))
        m = TYPE_HEAD.search(stmt) if end == "{" else None
        if m is None and end == ";":
            m = ALIAS.search(stmt) or (TYPEDEF.search(stmt) if "{" not in stmt else None)
        if m:
            first = line_of(starts, start + m.start("head"))
            name = m.groupdict().get("fp") or m.group("name")
            kind = re.sub(r"\s+", " ", m.groupdict().get("kind") or "alias")
            nested = scopes.in_type()
            types.append((name, kind, first + 1, comment_above(lines, comments, first, last), nested))
            continue
        lead = len(stmt) - len(stmt.lstrip())
        first = line_of(starts, start + lead)
        if header and end != "}" and scopes.public():
            name = routine_name(stmt)
            if name:
                routines.append((name, first + 1, comment_above(lines, comments, first, last)))
    return types, routines


def header_sentence(path):
    """The first sentence of the comment a file opens with."""
    with open(path, encoding="utf-8", errors="replace") as f:
        block = []
        for ln in f:
            if not ln.startswith("//"):
                break
            block.append(ln[2:])
    return first_sentence(block)


# ---- families

def read_families(path):
    """[(what, folder, pattern, title, intro)] from the families file: a line
    "== types|routines FOLDER PATTERN TITLE", then the introduction's lines."""
    families = []
    with open(path, encoding="utf-8") as f:
        for ln in f:
            ln = ln.rstrip("\n")
            if ln.startswith("#"):
                continue
            if ln.startswith("== "):
                what, folder, pattern, title = ln[3:].split(None, 3)
                families.append([what, folder.rstrip("/"), re.compile(pattern), title, []])
            elif families and ln.strip():
                families[-1][4].append(ln.strip())
    return [(w, d, p, t, " ".join(i)) for w, d, p, t, i in families]


def in_folder(folder, prefix):
    return folder == prefix or folder.startswith(prefix + "/")


def family_of(families, what, folder, name):
    for fam in families:
        if fam[0] == what and in_folder(folder, fam[1]) and fam[2].fullmatch(name):
            return fam
    return None


# ---- the glossary

INTRO = """# Names of the system

The system keeps terse names: records in capitals (`QYFRE`, `RSVHDR`, `BDSK`),
classes with a leading T (`TRsvQbj`, `TWGrid`), routines named by what they do
and to what (`NewQYFRE`, `SetTextFRE`, `FreOpers`). This page lists them by
library folder and family: each type with the first sentence of its comment and
the file it lives in, and each header's public routines. It is made from the
code by `scripts/names.py` (families and their introductions: `scripts/names.txt`);
do not edit it by hand, run the script. The map of the system is
[design.md](design.md).
"""


def cell(text):
    return text.replace("|", "\\|") or "-"


def make():
    families = read_families(FAMILIES)
    out = [INTRO]
    missing = []
    terse = []  # listed types whose comment says too little to tell what they are for
    introduced = {}  # family -> the folder under which its introduction stands
    for folder in library_folders(ROOT):
        files = source_files(ROOT, folder)
        groups = {}   # family (or None) -> [(name, comment, file)]
        routines = {}  # family (or header path) -> [name]
        for path in files:
            types, routs = scan(os.path.join(ROOT, path))
            for name, kind, line, comment, nested in types:
                # A unit's own alias is a short name for a type named elsewhere.
                if not comment and not (kind == "alias" and path.endswith(".cpp")):
                    missing.append(f"{path}:{line}: {kind} {name}")
                if nested or not path.endswith(".h"):
                    continue
                if comment and len(comment.split()) <= TERSE_WORDS:
                    terse.append(f"{path}:{line}: {kind} {name}: {comment}")
                fam = family_of(families, "types", folder, name)
                groups.setdefault(fam, []).append((name, comment, path))
            seen = set()
            for name, line, comment in routs:
                if name in seen:
                    continue
                seen.add(name)
                fam = family_of(families, "routines", folder, name)
                routines.setdefault(fam or path, []).append((name, path))
        if not groups and not routines:
            continue
        out.append(f"## {folder}/\n")
        order = [f for f in families if f in groups] + ([None] if None in groups else [])
        for fam in order:
            out.append(f"### {fam[3]}\n" if fam else "### Other types\n")
            if fam and fam[4] and fam in introduced:
                out.append(f"More of the family introduced under {introduced[fam]}/.\n")
            elif fam and fam[4]:
                out.append(fam[4] + "\n")
                introduced[fam] = folder
            out.append("| Name | What it is | File |\n|---|---|---|")
            for name, comment, path in sorted(groups[fam], key=lambda g: g[0].lower()):
                out.append(f"| `{name}` | {cell(comment)} | {path} |")
            out.append("")
        if routines:
            out.append("### Routines\n")
            for fam in [f for f in families if f in routines]:
                out.append(f"**{fam[3]}.** {fam[4]}\n")
                by_file = {}
                for name, path in routines[fam]:
                    by_file.setdefault(path, []).append(name)
                for path in sorted(by_file):
                    out.append(f"- {path}: " + ", ".join(f"`{n}`" for n in by_file[path]))
                out.append("")
            for path in sorted(k for k in routines if isinstance(k, str)):
                out.append(f"**{path}**: {header_sentence(os.path.join(ROOT, path))} "
                           + ", ".join(f"`{n}`" for n, _ in routines[path]) + "\n")
    return "\n".join(out).rstrip("\n") + "\n", missing, terse


def main(argv):
    text, missing, terse = make()
    if "--check" in argv:
        ok = True
        if missing:
            ok = False
            print("types without a comment:", *missing, sep="\n  ")
        if terse:
            ok = False
            print(f"types whose comment says {TERSE_WORDS} words or fewer (say what each is for and where it is made):",
                  *terse, sep="\n  ")
        try:
            with open(OUTPUT, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            ok = False
            print("docs/names.md is not what the code makes: run scripts/names.py")
        return 0 if ok else 1
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
