#!/usr/bin/env python3
"""usage: function_size.py [--limit N] [--list] [--except DIR]... DIR...

Names every function in the C and C++ files under the given folders whose body is longer
than the limit (120 lines by default), one line each as "file:line: name is N lines", and
fails when there is one. --list prints every function with its length instead and succeeds.
--except leaves out a folder below them (a check's own sample tree).

A body's length is counted as clang-tidy's readability-function-size counts it: the line of
its closing brace less the line of its opening one. Lambdas, local classes and nested blocks
count toward the function they are written in; a lambda outside any function (a table's
entry, a member's initial value) is measured on its own. Comments, string and character
literals (raw strings included) and preprocessor lines are read past, so that a brace in
them counts for nothing.

    tools/function-size/function_size.py --except tests/layering src tools bench localplatform tests
"""
import os
import re
import sys

EXTENSIONS = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl"}
DEFAULT_LIMIT = 120

RAW_PREFIXES = {"R", "LR", "uR", "UR", "u8R"}
CHAR_PREFIXES = {"L", "u", "U", "u8"}


def blank(text):
    """The text with comments, literals and preprocessor lines turned into spaces.

    Line breaks stay where they were, so that a position keeps its line number. A literal
    leaves a single placeholder character behind ('"' or "'") so that the token stream
    still sees an operand there.
    """
    out = []
    i, n = 0, len(text)
    line_start = True  # only blanks since the last line break
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if line_start and c == "#" and _directive(text, i) == "if 0":
            # Code that is never compiled, up to its #else or #endif.
            j = _skip_if0(text, i)
            out.append(_spaces(text[i:j]))
            i = j
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            j = i
            while j < n:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] == "\\" or (text[k - 1] == "\r" and text[k - 2] == "\\"):
                    j = k + 1
                    continue
                break
            # A comment that starts on the line may run past its end.
            segment = text[i:k]
            opened = _open_block_comment(segment)
            if opened:
                close = text.find("*/", k)
                k = n if close < 0 else text.find("\n", close)
                k = n if k < 0 else k
            out.append(_spaces(text[i:k]))
            i = k
            continue
        if c not in " \t\r\f\v":
            line_start = False
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
            continue
        if c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(_spaces(text[i:j]))
            i = j
            continue
        if c == '"':
            word = _word_before(text, i)
            if word in RAW_PREFIXES:
                j = _raw_string_end(text, i)
            else:
                j = _quoted_end(text, i, '"')
            out.append('"' + _spaces(text[i + 1:j]))
            i = j
            continue
        if c == "'":
            word = _word_before(text, i)
            if word and word[0].isdigit():
                # A digit separator inside a number (1'000).
                out.append(" ")
                i += 1
                continue
            if word and word not in CHAR_PREFIXES:
                out.append(" ")
                i += 1
                continue
            j = _quoted_end(text, i, "'")
            out.append("'" + _spaces(text[i + 1:j]))
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def _directive(text, i):
    """The directive of the preprocessor line at i, its words separated by one space."""
    end = text.find("\n", i)
    line = text[i + 1:len(text) if end < 0 else end]
    line = re.sub(r"/\*.*?\*/|//.*", " ", line)
    return " ".join(line.split())


def _skip_if0(text, i):
    """The position of the line that ends an "#if 0" block opened at i: its own #else,
    #elif or #endif (nested conditionals inside are passed over)."""
    depth = 0
    pos = i
    n = len(text)
    while pos < n:
        end = text.find("\n", pos)
        end = n if end < 0 else end
        stripped = text[pos:end].lstrip()
        if stripped.startswith("#"):
            word = _directive(stripped, 0).split(" ")[0] if _directive(stripped, 0) else ""
            if word in ("if", "ifdef", "ifndef"):
                depth += 1
            elif word == "endif":
                depth -= 1
                if depth == 0:
                    return pos
            elif word in ("else", "elif") and depth == 1:
                return pos
        pos = end + 1
    return n


def _spaces(s):
    return re.sub(r"[^\n]", " ", s)


def _word_before(text, i):
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
        j -= 1
    return text[j:i]


def _quoted_end(text, i, quote):
    """The position after the literal that opens at i."""
    j, n = i + 1, len(text)
    while j < n:
        c = text[j]
        if c == "\\":
            j += 2
            continue
        if c == quote:
            return j + 1
        if c == "\n":
            return j  # unterminated: stop at the line's end
        j += 1
    return n


def _raw_string_end(text, i):
    open_paren = text.find("(", i)
    if open_paren < 0:
        return len(text)
    delimiter = text[i + 1:open_paren]
    close = text.find(")" + delimiter + '"', open_paren)
    return len(text) if close < 0 else close + len(delimiter) + 2


def _open_block_comment(segment):
    """True when a block comment opens in the segment (outside literals) and does not close."""
    cleaned = re.sub(r'"(\\.|[^"\\])*"', '""', segment)
    cleaned = re.sub(r"//.*", "", cleaned)
    start = cleaned.rfind("/*")
    return start >= 0 and cleaned.find("*/", start + 2) < 0


TOKEN = re.compile(r"""
    (?P<word>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>\.?[0-9][A-Za-z0-9_.]*)
  | (?P<op>::|->\*|->|\.\.\.|<=>|<<=|==|!=|<=|>=|&&|\|\||\+\+|--|[-+*/%&|^]=|<<|
          [{}()\[\];,:<>=!~?&|^+\-*/%.'"])
""", re.VERBOSE)


def tokens(cleaned):
    """(text, line) of every token. '>>' is read as two '>' so that template lists close."""
    result = []
    line = 1
    last = 0
    for m in TOKEN.finditer(cleaned):
        line += cleaned.count("\n", last, m.start())
        last = m.start()
        result.append((m.group(0), line))
    return result


SPECIFIERS = {"const", "volatile", "noexcept", "override", "final", "mutable", "constexpr",
              "consteval", "static", "&", "&&", "->", "::", "<", ">", "*", ",", "throw"}
CLASS_KEYS = {"class", "struct", "union", "enum", "namespace"}
ACCESS = {"public", "private", "protected", "signals", "slots", "Q_SIGNALS", "Q_SLOTS"}
INTRODUCER_BEFORE = {"=", "(", ",", "{", "[", "return", "?", ":", "&&", "||", "!", "<<"}


class Function:
    def __init__(self, name, first, last):
        self.name = name
        self.first = first
        self.last = last

    @property
    def length(self):
        return self.last - self.first


class Scanner:
    """Walks a file's tokens, scope by scope, and collects the functions' bodies."""

    def __init__(self, toks):
        self.toks = toks
        self.i = 0
        self.functions = []
        self.problems = []

    def run(self):
        self.scope(top=True)
        if self.i < len(self.toks):
            self.problems.append("a '}' at line %d closes nothing" % self.toks[self.i][1])

    # A namespace, a class body or the file: declarations one after another.
    def scope(self, top=False):
        decl = []
        depth = 0  # parentheses and brackets open in the declaration
        while self.i < len(self.toks):
            text, line = self.toks[self.i]
            if text == "}" and depth == 0:
                if top:
                    return
                self.i += 1
                return
            if text in "([":
                depth += 1
            elif text in ")]":
                depth = max(0, depth - 1)
            if text == "template" and self._next_is("<"):
                self.i += 1
                self._skip_angles()
                continue
            if depth == 0 and text == ";":
                decl = []
                self.i += 1
                continue
            if depth == 0 and text == ":" and decl and decl[-1] in ACCESS:
                decl = []
                self.i += 1
                continue
            if text == "{":
                self._brace_in_scope(decl, depth)
                continue
            decl.append(text)
            self.i += 1
        if not top:
            self.problems.append("a '{' is never closed")

    def _brace_in_scope(self, decl, depth):
        line = self.toks[self.i][1]
        if self._lambda_before(decl):
            owner = _function_name(decl) if "(" in decl and not _assigns(decl) else _declared_name(decl)
            self._body("lambda in " + (owner or "a declaration"), line)
            decl.append("}")
            return
        if depth > 0 or _assigns(decl):
            # An initial value: a table, a default argument; lambdas in it stand alone.
            self.i += 1
            self.expression(_declared_name(decl))
            decl.append("}")
            return
        kind = _kind(decl)
        if kind == "function":
            self._body(_function_name(decl), line)
            decl.clear()
            return
        self.i += 1
        if kind in ("enum", "member-init", "value"):
            self.expression(_declared_name(decl))
            decl.append("}")
        elif kind in ("namespace", "linkage"):
            self.scope()
            decl.clear()  # no ';' follows
        else:  # a class, or something unknown that may hold functions
            self.scope()
            decl.append("}")

    def _body(self, name, first_line):
        """Reads a body from its '{' to the matching '}' and records it."""
        level = 0
        while self.i < len(self.toks):
            text, line = self.toks[self.i]
            self.i += 1
            if text == "{":
                level += 1
            elif text == "}":
                level -= 1
                if level == 0:
                    self.functions.append(Function(name, first_line, line))
                    return
        self.problems.append("the body of %s at line %d is never closed" % (name, first_line))

    # Inside braces that hold a value: only lambdas matter.
    def expression(self, owner):
        prev = []
        while self.i < len(self.toks):
            text, line = self.toks[self.i]
            if text == "}":
                self.i += 1
                return
            if text == "{":
                if self._lambda_before(prev):
                    self._body("lambda in " + (owner or "a value"), line)
                    prev.append("}")
                    continue
                self.i += 1
                self.expression(owner)
                prev.append("}")
                continue
            prev.append(text)
            if len(prev) > 64:
                del prev[:32]
            self.i += 1
        self.problems.append("a value's braces are never closed")

    @staticmethod
    def _lambda_before(prev):
        """True when the tokens before a '{' end with a lambda's introducer and declarator."""
        j = len(prev) - 1
        while j >= 0:
            t = prev[j]
            if t == ")":
                j = _match_back(prev, j, "(", ")")
                if j < 0:
                    return False
                j -= 1
                continue
            if t == "]":
                k = _match_back(prev, j, "[", "]")
                if k < 0:
                    return False
                if k + 1 < len(prev) and prev[k + 1] == "[":
                    return False  # an attribute, [[...]]
                if k > 0 and prev[k - 1] == "[":
                    return False
                return k == 0 or prev[k - 1] in INTRODUCER_BEFORE or prev[k - 1] == "}"
            if t in SPECIFIERS or re.match(r"[A-Za-z_]", t):
                j -= 1
                continue
            return False
        return False

    def _next_is(self, text):
        return self.i + 1 < len(self.toks) and self.toks[self.i + 1][0] == text

    def _skip_angles(self):
        """Skips a template parameter list; self.i is at its '<'."""
        level = 0
        paren = 0
        while self.i < len(self.toks):
            text = self.toks[self.i][0]
            self.i += 1
            if text in "([{":
                paren += 1
            elif text in ")]}":
                paren -= 1
            elif paren == 0 and text == "<":
                level += 1
            elif paren == 0 and text == ">":
                level -= 1
                if level == 0:
                    return


def _match_back(toks, j, opening, closing):
    level = 0
    while j >= 0:
        if toks[j] == closing:
            level += 1
        elif toks[j] == opening:
            level -= 1
            if level == 0:
                return j
        j -= 1
    return -1


def _top_level(decl):
    """Indexes of the declaration's tokens that are outside parentheses and brackets."""
    level = 0
    result = []
    for k, t in enumerate(decl):
        if t in "([":
            level += 1
        elif t in ")]":
            level -= 1
        elif level == 0:
            result.append(k)
    return result


def _assigns(decl):
    for k in _top_level(decl):
        if decl[k] == "=" and not (k > 0 and decl[k - 1] == "operator"):
            return True
    return False


def _declared_name(decl):
    """The name a value is given to ("kRows" in "const Row kRows[] = {"), if any."""
    end = len(decl)
    for k in _top_level(decl):
        if decl[k] == "=":
            end = k
            break
    for k in range(end - 1, -1, -1):
        if re.match(r"[A-Za-z_]", decl[k]) and decl[k] not in ("const", "constexpr", "static",
                                                                  "inline", "auto"):
            return decl[k]
    return None


def _kind(decl):
    if not decl:
        return "block"
    if decl == ["extern"] or decl[-1] == '"' and "extern" in decl:
        return "linkage"
    top = _top_level(decl)
    last_key = None
    for k in top:
        if decl[k] in CLASS_KEYS:
            last_key = k
    if last_key is not None and "(" not in decl[last_key:]:
        if decl[last_key] == "class" and last_key > 0 and decl[last_key - 1] == "enum":
            return "enum"
        return decl[last_key] if decl[last_key] in ("enum", "namespace") else "class"
    if "(" not in decl:
        # "Type name{...}" at namespace or class scope: a value.
        return "value"
    # A constructor's initializer list: after the parameters' ')' a ':' opens it, and a
    # member's braced initial value follows its name ("m_list{1, 2}").
    close = _parameters_close(decl)
    if close is not None:
        tail = decl[close + 1:]
        if ":" in tail and decl[-1] not in (")", "}"):
            return "member-init"
    return "function"


def _parameters_close(decl):
    """Index of the ')' that ends the first top-level parenthesised group."""
    level = 0
    for k, t in enumerate(decl):
        if t == "(":
            level += 1
        elif t == ")":
            level -= 1
            if level == 0:
                return k
    return None


def _function_name(decl):
    """The name before the parameter list: the first top-level '(' that follows a name,
    passing over a macro's call ("Q_LOGGING_CATEGORY(...)") written without a ';'."""
    level = 0
    angles = 0  # template argument lists ("std::function<void()>") hold no parameters
    names = []
    for k, t in enumerate(decl):
        after_operator = k > 0 and decl[k - 1] == "operator"
        if t == "(" and level == 0 and angles == 0 and k > 0:
            name = _name_ending_at(decl, k - 1)
            if name and name not in ("decltype", "alignas", "__attribute__", "__declspec",
                                     "noexcept", "sizeof"):
                names.append(name)
        if t in "([":
            level += 1
        elif t in ")]":
            level -= 1
        elif level == 0 and t == "<" and k > 0 and re.match(r"[A-Za-z_]", decl[k - 1]) \
                and not after_operator:
            angles += 1
        elif level == 0 and t == ">" and angles > 0 and not after_operator:
            angles -= 1
    for name in names:
        if not re.fullmatch(r"[A-Z][A-Z0-9_]+", name):
            return name
    return names[0] if names else " ".join(decl[-6:]) or "a function"


def _opening_angle(decl, j):
    """The index of the "<" that opens the template arguments closed by the ">" at `j`
    (-1 when there is none)."""
    level = 0
    while j >= 0:
        if decl[j] == ">":
            level += 1
        elif decl[j] == "<":
            level -= 1
            if level == 0:
                return j
        j -= 1
    return -1


def _name_ending_at(decl, k):
    t = decl[k]
    if t == ")" and k > 0 and decl[k - 1] == "(" and k > 1 and decl[k - 2] == "operator":
        start = k - 2
    elif k > 0 and decl[k - 1] == "operator":
        start = k - 1
    elif k > 1 and decl[k - 2] == "operator" and not re.match(r"[A-Za-z_]", t):
        start = k - 2
    elif re.match(r"[A-Za-z_]", t):
        start = k
    elif t == ">":
        # A specialisation: name<...>(
        j = _opening_angle(decl, k)
        if j <= 0:
            return None
        return _name_ending_at(decl, j - 1)
    else:
        return None
    # Qualifiers: A::B::~name
    if start >= 1 and decl[start - 1] == "~":
        start -= 1
    while start >= 2 and decl[start - 1] == "::" and re.match(r"[A-Za-z_>]", decl[start - 2]):
        j = start - 2
        if decl[j] == ">":
            j = _opening_angle(decl, j) - 1
            if j < 0:
                break
        start = j
    parts = decl[start:k + 1]
    # A conversion operator keeps the space before its type: "operator bool".
    return "".join(t + " " if t == "operator" and j + 1 < len(parts) and re.match(r"[A-Za-z_]", parts[j + 1])
                   else t for j, t in enumerate(parts))


def scan_file(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    scanner = Scanner(tokens(blank(text)))
    scanner.run()
    return scanner.functions, scanner.problems


def source_files(folders, skipped=()):
    skipped = {os.path.normpath(s) for s in skipped}
    for folder in folders:
        if os.path.isfile(folder):
            yield folder
            continue
        for root, dirs, names in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if os.path.normpath(os.path.join(root, d)) not in skipped)
            for name in sorted(names):
                if os.path.splitext(name)[1] in EXTENSIONS:
                    yield os.path.join(root, name)


def main(argv):
    limit = DEFAULT_LIMIT
    listing = False
    folders = []
    skipped = []
    args = list(argv)
    while args:
        a = args.pop(0)
        if a in ("-h", "--help"):
            print(__doc__.strip())
            return 0
        if a == "--limit" and args:
            limit = int(args.pop(0))
        elif a == "--list":
            listing = True
        elif a == "--except" and args:
            skipped.append(args.pop(0))
        elif a.startswith("-"):
            print("function_size.py: unknown option %s" % a, file=sys.stderr)
            return 64
        else:
            folders.append(a)
    if not folders:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    # A check pointed at the wrong folder fails rather than pass having read nothing.
    missing = [f for f in folders if not os.path.exists(f)]
    if missing:
        print("function_size.py: no such file or folder: %s" % ", ".join(missing), file=sys.stderr)
        return 66
    over = 0
    broken = 0
    count = 0
    files = 0
    for path in source_files(folders, skipped):
        files += 1
        functions, problems = scan_file(path)
        shown = os.path.relpath(path)
        for problem in problems:
            print("%s: cannot be read to its end: %s" % (shown, problem))
            broken += 1
        for fn in functions:
            count += 1
            if listing:
                print("%s:%d: %s is %d lines" % (shown, fn.first, fn.name, fn.length))
            elif fn.length > limit:
                print("%s:%d: %s is %d lines (at most %d)" % (shown, fn.first, fn.name,
                                                             fn.length, limit))
                over += 1
    if files == 0:
        print("function_size.py: no C or C++ file in %s" % ", ".join(folders), file=sys.stderr)
        return 66
    if listing:
        return 0
    if over or broken:
        print("%d function(s) longer than %d lines, %d file(s) not read to the end, of %d "
              "function(s)" % (over, limit, broken, count))
        return 1
    print("%d function(s), none longer than %d lines" % (count, limit))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
