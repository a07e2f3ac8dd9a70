#!/usr/bin/env python3
"""usage: screen_habits.py [--root DIR] [--list]

Counts, in the source tree, the habits that make a screen more than its folder: literal
colours and type sizes where the style sheet has names (screens, layouts, the picture
generator), raw delegate pointers, destructors that null delegates by hand, the build-out
scaffolding, class names written as strings, and tests that do not mirror the feature
folders. One line per count; --list also names where each one is found.

A colour that only one feature or one set of pictures uses is kept under a name in a palette
header (src/ui/ScreenPalette.h, src/ui/PicturePalette.h); it leaves the screens' and the
picture generator's counts, and its numbers are counted on their own line, "palette colours".

    tools/screen-habits/screen_habits.py            # the tree the script is in
    tools/screen-habits/screen_habits.py --list --root /path/to/checkout
"""
import json
import os
import re
import sys

USAGE = __doc__


def files(root, top, exts):
    base = os.path.join(root, top)
    for folder, _, names in os.walk(base):
        for name in sorted(names):
            if os.path.splitext(name)[1] in exts:
                yield os.path.join(folder, name)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def rel(root, path):
    return os.path.relpath(path, root)


def strip_comments(text):
    """C++ text with its comments blanked (strings kept), line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Counts:
    def __init__(self):
        self.rows = []

    def add(self, name, found, what):
        self.rows.append((name, found, what))


CPP = {".h", ".cpp"}
# A colour given as numbers, however it is spelled: rgb(...), QColor(...), a constant
# `QColor kName(r, g, b)` or `QColor name{r, g, b}` (each declarator of the line),
# QColor::fromRgb/fromRgbF/fromHsv..., qRgb/qRgba, or a "#rrggbb" text.
LITERAL_COLOUR = re.compile(
    r'\b(?:ui::)?rgb\(\s*[\d.]'
    r'|\bq[Rr]gba?\(\s*[\d.]'
    r'|\bQColor(?:::from\w+)?\s*[({]\s*(?:[\d.]|"#)'
    r'|\bQColor(?:\s*&)?\s+\w+\s*[({]\s*[\d.]'
    r'|"#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})"')
# The further declarators of `const QColor kA(1, 2, 3), kB(4, 5, 6);`.
MORE_DECLARATORS = re.compile(r'\bQColor\s+\w+\s*[({][^;]*')
NEXT_DECLARATOR = re.compile(r'[)}]\s*,\s*\w+\s*[({]\s*[\d.]')
STYLE_USE = re.compile(r"\bstyle::[A-Za-z]\w*")
FONT_LITERAL = re.compile(r"\bFont::(system|boldSystem)\(\s*\d[\d.]*\s*\)|\bFont::named\([^()]*,\s*\d[\d.]*\s*\)")


def pictures_file(path):
    return path.endswith("Pictures.cpp")


def tour_steps_file(path):
    return path.endswith("TourSteps.cpp")


def screens_code(root):
    """The screens' own code: src/screens without the features' picture and tour-step files."""
    return [p for p in files(root, "src/screens", CPP) if not pictures_file(p) and not tour_steps_file(p)]


def picture_code(root):
    """The picture generator's code: tools/paint-images and every feature's *Pictures.cpp."""
    return list(files(root, "tools/paint-images", CPP)) + [p for p in files(root, "src", CPP) if pictures_file(p)]


def count_code_colours(root, paths, counts, label):
    literal, style, sizes = [], [], []
    for path in paths:
        text = strip_comments(read(path))
        for m in LITERAL_COLOUR.finditer(text):
            literal.append((rel(root, path), text.count("\n", 0, m.start()) + 1))
        for m in MORE_DECLARATORS.finditer(text):
            for d in NEXT_DECLARATOR.finditer(m.group(0)):
                literal.append((rel(root, path), text.count("\n", 0, m.start() + d.start()) + 1))
        for m in STYLE_USE.finditer(text):
            style.append((rel(root, path), text.count("\n", 0, m.start()) + 1))
        for m in FONT_LITERAL.finditer(text):
            sizes.append((rel(root, path), text.count("\n", 0, m.start()) + 1, m.group(0)))
    counts.add(label + ": literal colours", literal, "a colour given as numbers, however it is spelled")
    counts.add(label + ": files with literal colours", sorted({p for p, _ in literal}), "")
    counts.add(label + ": style sheet uses", style, "style::name")
    counts.add(label + ": literal type sizes", sizes, "Font::system/boldSystem/named with a number")
    counts.add(label + ": Font::system(14)", [s for s in sizes if s[2] == "Font::system(14)"], "")


PALETTE_FILES = ("src/ui/PicturePalette.h", "src/ui/ScreenPalette.h")
STYLE_FILES = ("src/ui/StyleSheet.h",) + PALETTE_FILES


def count_palette_colours(root, counts):
    """The colours the palette headers give as numbers: each still a value one feature or one set
    of pictures uses, named there rather than in the code that draws it."""
    found = []
    for path in (os.path.join(root, f) for f in PALETTE_FILES):
        if not os.path.isfile(path):
            continue
        text = strip_comments(read(path))
        for m in LITERAL_COLOUR.finditer(text):
            found.append((rel(root, path), text.count("\n", 0, m.start()) + 1))
    counts.add("palette colours", found, "numbers in " + " and ".join(PALETTE_FILES) + ", not in the counts above")
STYLE_COLOUR = re.compile(r'Colour (\w+)\{"\w+", (\d+), (\d+), (\d+)\}')
NAMED_COLOUR = re.compile(
    r'\bQColor\s+(\w+)\s*[({]\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*(\d+)\s*)?[)}]'
    r'|\bQColor\s+(\w+)\s*=\s*(?:ui::)?(?:rgb|QColor)\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*(\d+)\s*)?\)')


def count_colour_names(root, counts):
    """Colour values defined under more than one name: in the style sheet and its palettes, and
    as named constants in the screens and the painters."""
    names = {}
    paths = [os.path.join(root, f) for f in STYLE_FILES if os.path.isfile(os.path.join(root, f))]
    for path in paths + screens_code(root) + picture_code(root):
        text = strip_comments(read(path))
        for m in STYLE_COLOUR.finditer(text):
            names.setdefault((int(m.group(2)), int(m.group(3)), int(m.group(4)), 255), set()).add(m.group(1))
        for m in NAMED_COLOUR.finditer(text):
            g = m.groups()
            name, r, gr, b, a = g[0:5] if g[0] else g[5:10]
            names.setdefault((int(r), int(gr), int(b), int(a or 255)), set()).add(name)
    twice = sorted("(%d, %d, %d, %d): %s" % (k + (", ".join(sorted(v)),)) for k, v in names.items() if len(v) > 1)
    counts.add("colour values under two names", twice, "style sheet, palettes, screens and painters")


def style_names(root):
    text = read(os.path.join(root, "src/ui/StyleSheet.h"))
    colours = set(re.findall(r'Colour \w+\{"(\w+)"', text))
    types = set(re.findall(r'\{"(\w+)", type\w+\}', text))
    return colours, types


def walk_json(node, visit, where=""):
    if isinstance(node, dict):
        for key, value in node.items():
            visit(key, value, where)
            walk_json(value, visit, where)
    elif isinstance(node, list):
        for item in node:
            walk_json(item, visit, where)


def count_layouts(root, counts):
    colours, types = style_names(root)
    literal, named, size_literal, size_named = [], [], [], []
    for top in ("resources/layouts",):
        for path in files(root, top, {".json"}):
            try:
                tree = json.loads(read(path))
            except ValueError:
                continue
            where = rel(root, path)

            def visit(key, value, _):
                if re.search(r"colou?r", key, re.I):
                    if isinstance(value, list):
                        literal.append((where, key))
                    elif isinstance(value, str) and value in colours:
                        named.append((where, key))
                elif key == "font" and isinstance(value, dict):
                    for face in ("system", "bold", "boldSystem"):
                        v = value.get(face)
                        if isinstance(v, (int, float)) and not isinstance(v, bool):
                            size_literal.append((where, v))
                        elif isinstance(v, str) and v in types:
                            size_named.append((where, v))

            walk_json(tree, visit)
    counts.add("layouts: literal colours", literal, "a colour given as numbers")
    counts.add("layouts: style colour names", named, "a colour named after the style sheet")
    counts.add("layouts: literal type sizes", size_literal, "a font size given as a number")
    counts.add("layouts: style type names", size_named, "")


MEMBER_DELEGATE = re.compile(
    r"^[ \t]+(?:const\s+)?([\w:]*(?:Delegate|DataSource|Protocal)\w*)\s*\*\s*(\w+)\s*(?:=\s*nullptr\s*|\{\s*(?:nullptr)?\s*\})?;",
    re.M)


def count_delegates(root, counts):
    found = []
    for path in files(root, "src", CPP):
        text = strip_comments(read(path))
        for m in MEMBER_DELEGATE.finditer(text):
            found.append((rel(root, path), text.count("\n", 0, m.start()) + 1, m.group(1) + "* " + m.group(2)))
    counts.add("raw delegate pointers", found, "a member `XDelegate* x_` (not ui::Weak, not a signal)")


DESTRUCTOR = re.compile(r"~(\w+)\s*\(\s*\)\s*(?:override\s*)?(?:noexcept\s*)?(?:override\s*)?\{")
NULLING = re.compile(r"\bset\w*(?:Delegate|DataSource)\w*\(\s*nullptr\s*\)|\b\w*(?:[dD]elegate|DataSource)\w*\s*=\s*nullptr\s*;")


def body_at(text, start):
    depth, i = 0, start
    while i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[start:i + 1]
        i += 1
    return text[start:]


def count_hand_nulling(root, counts):
    destructors, lines = [], []
    for path in files(root, "src", CPP):
        text = strip_comments(read(path))
        for m in DESTRUCTOR.finditer(text):
            body = body_at(text, m.end() - 1)
            hits = [l for l in body.splitlines() if NULLING.search(l)]
            if hits:
                line = text.count("\n", 0, m.start()) + 1
                destructors.append((rel(root, path), line, "~" + m.group(1)))
                lines.extend((rel(root, path), line, h.strip()) for h in hits)
    counts.add("destructors nulling delegates", destructors, "")
    counts.add("hand-nulling lines in destructors", lines, "")


SCAFFOLD_NAMES = re.compile(r"\b(plannedScreens|notBuiltYet|linksNotBuiltYet)\b")
NOT_BUILT = re.compile(r"not[ -]built[ -]yet", re.I)
STEP_LABEL = re.compile(r"^\s*//\s*(?:S|W)?\d+\.(?:\s|$)", re.M)


def count_scaffolding(root, counts):
    names, comments, labels = [], [], []
    for top in ("src", "tests", "tools"):
        for path in files(root, top, CPP):
            if path.endswith(os.path.join("screen-habits", "screen_habits.py")):
                continue
            text = read(path)
            for m in SCAFFOLD_NAMES.finditer(text):
                names.append((rel(root, path), text.count("\n", 0, m.start()) + 1, m.group(1)))
            for m in NOT_BUILT.finditer(text):
                comments.append((rel(root, path), text.count("\n", 0, m.start()) + 1))
            if top == "src" and not tour_steps_file(path):
                for m in STEP_LABEL.finditer(text):
                    labels.append((rel(root, path), text.count("\n", 0, m.start()) + 1, m.group(0).strip()))
    counts.add("scaffolding: plannedScreens/notBuiltYet/linksNotBuiltYet", names, "")
    counts.add('scaffolding: "not built yet"', comments, "")
    counts.add("scaffolding: numbered step labels", labels, "// 1. / // S1. / // W1. in src")


def screen_classes(root):
    """The classes of the screens and views a layout file is named after, and every class
    declared under src/screens and src/app."""
    names = {os.path.splitext(n)[0] for n in os.listdir(os.path.join(root, "resources/layouts"))}
    for top in ("src/screens", "src/app"):
        for path in files(root, top, {".h"}):
            names.update(re.findall(r"^\s*class\s+(\w+)\s*(?:final\s*)?[:{]", read(path), re.M))
    return {n for n in names if re.search(r"(Controller|View|Cell)$", n)}


STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def count_class_strings(root, counts):
    classes = screen_classes(root)
    for top in ("src", "tools", "tests"):
        found = []
        for path in files(root, top, CPP):
            text = strip_comments(read(path))
            for m in STRING.finditer(text):
                if m.group(1) in classes:
                    found.append((rel(root, path), text.count("\n", 0, m.start()) + 1, m.group(1)))
        counts.add("class names as strings in " + top + "/", found, "a screen or view class written as text")


def count_tests(root, counts):
    features = sorted(
        rel(root, os.path.join(root, "src/screens", g, f))
        for g in os.listdir(os.path.join(root, "src/screens"))
        if os.path.isdir(os.path.join(root, "src/screens", g))
        for f in os.listdir(os.path.join(root, "src/screens", g))
        if os.path.isdir(os.path.join(root, "src/screens", g, f)))
    mirrored = [f for f in features
                if os.path.isdir(os.path.join(root, "tests", f[len("src/"):]))]
    counts.add("feature folders", features, "src/screens/<group>/<feature>")
    counts.add("feature folders with tests in the mirrored folder", mirrored, "tests/screens/<group>/<feature>")
    support = [rel(root, p) for p in files(root, "tests", {".h"}) if p.endswith("TestSupport.h")]
    counts.add("per-group *TestSupport.h", support, "")
    standard = []
    for path in files(root, "tests", CPP):
        text = read(path)
        for m in re.finditer(r"\bsetStandard\(", text):
            standard.append((rel(root, path), text.count("\n", 0, m.start()) + 1))
    counts.add("SettingsStore::setStandard calls in tests", standard, "")


def main(argv):
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    listing = False
    i = 0
    while i < len(argv):
        a = argv[i]
        if a in ("--help", "-h"):
            sys.stdout.write(USAGE)
            return 0
        if a == "--list":
            listing = True
        elif a == "--root":
            if i + 1 >= len(argv):
                sys.stderr.write("screen_habits.py: --root needs a folder\n" + USAGE)
                return 64
            root = argv[i + 1]
            i += 1
        else:
            sys.stderr.write("screen_habits.py: unknown argument %s\n%s" % (a, USAGE))
            return 64
        i += 1
    if not os.path.isfile(os.path.join(root, "src/ui/StyleSheet.h")):
        sys.stderr.write("screen_habits.py: %s is not the client's source tree (give the checkout's root with --root)\n" % root)
        return 64
    counts = Counts()
    count_code_colours(root, screens_code(root), counts, "screens")
    count_code_colours(root, picture_code(root), counts, "picture generator")
    count_palette_colours(root, counts)
    count_colour_names(root, counts)
    count_layouts(root, counts)
    count_delegates(root, counts)
    count_hand_nulling(root, counts)
    count_scaffolding(root, counts)
    count_class_strings(root, counts)
    count_tests(root, counts)
    width = max(len(name) for name, _, _ in counts.rows)
    for name, found, what in counts.rows:
        print("%-*s %5d%s" % (width, name, len(found), ("   (" + what + ")") if what else ""))
        if listing:
            for item in found:
                print("    " + (":".join(str(x) for x in item) if isinstance(item, tuple) else str(item)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
