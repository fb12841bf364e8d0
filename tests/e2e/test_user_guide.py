"""The user guide's troubleshooting table against the sources: every message that a fatal
error can show is in the table, and every message in the table is one the sources can show,
so that neither drifts from the other.

Messages come from the sources in two ways, each a table below that a new kind of message
extends: the string literals in the arguments of the calls in FATAL_CALLS (a constant named
there counts with its literal), and the format strings of the calls in MESSAGE_FORMATS. In the
guide, a message is what the first cell of a row of the table under TABLE_HEADING begins with,
in backticks; <...> stands for a part filled in when the message is shown."""

import os
import re
import unittest

import harness

SOURCE_DIR = harness.CONFIG["source_dir"]
GUIDE = os.path.join(SOURCE_DIR, "docs", "user-guide.md")
TABLE_HEADING = "## Troubleshooting"

# Calls whose string arguments are shown to the user as they are.
FATAL_CALLS = ["fatalError", "jarFailure", "refuseJavaOption", "refuseJar"]
# Files whose calls format a message that an error callback shows: file -> formatting call.
MESSAGE_FORMATS = {"src/jvm/create_jvm.cpp": "snprintf", "src/jvm/jvm_hooks.cpp": "snprintf",
                   "src/jvm/java_search.cpp": "formatFailure"}

# Java methods whose returned texts the launcher shows as they are: file -> methods. A text is
# the literals of a return's + operands, each other operand standing for a part filled in.
JAVA_MESSAGES = {"java/helper/com/veltronics/common/utils/jar/JarHelper.java":
                 ["loadModuleMainClass"]}

LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
LITERAL_RUN = re.compile(r'"(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*')
CONVERSION = re.compile(r"%[-+ #0-9.]*[a-zA-Z]")
PLACEHOLDER = re.compile(r"<[^<>]+>")


def unescape(literal):
    return literal.encode("latin-1", "backslashreplace").decode("unicode_escape")


def call_arguments(text, name):
    """The argument text of every call of name in a C++ source."""
    for match in re.finditer(r"\b%s\s*\(" % re.escape(name), text):
        depth, at = 1, match.end()
        while depth and at < len(text):
            if text[at] == '"':
                at = LITERAL.match(text, at).end()
                continue
            depth += {"(": 1, ")": -1}.get(text[at], 0)
            at += 1
        yield text[match.end():at - 1]


def source_messages():
    """Every message the sources can show, as (file, text) with printf conversions kept."""
    messages = []
    for folder, _, files in os.walk(os.path.join(SOURCE_DIR, "src")):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, SOURCE_DIR).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            # A constant's adjacent literals are one text, as for a call's.
            constants = {m.group(1): "".join(unescape(x) for x in LITERAL.findall(m.group(2)))
                         for m in re.finditer(r"\bconst\s+char\s+(\w+)\s*\[\]\s*=\s*(" +
                                              LITERAL_RUN.pattern + ")", text)}
            for call in FATAL_CALLS:
                for args in call_arguments(text, call):
                    if call == "jarFailure" and args.strip() == "const char* message":
                        continue  # its definition
                    # Adjacent literals are one message, as the compiler joins them.
                    for run in LITERAL_RUN.finditer(args):
                        messages.append((rel, "".join(unescape(x)
                                                      for x in LITERAL.findall(run.group(0)))))
                    for word in re.findall(r"\b\w+\b", LITERAL.sub("", args)):
                        if word in constants:
                            messages.append((rel, constants[word]))
            if rel in MESSAGE_FORMATS:
                for args in call_arguments(text, MESSAGE_FORMATS[rel]):
                    literals = LITERAL.findall(args)
                    if literals:
                        # Adjacent literals are one format string.
                        messages.append((rel, "".join(unescape(x) for x in literals)))
    return messages + java_messages()


def method_body(text, name):
    """The text between the braces of the Java method's body."""
    match = re.search(r"\b%s\s*\([^)]*\)[^{]*\{" % re.escape(name), text)
    depth, at = 1, match.end()
    while depth:
        depth += {"{": 1, "}": -1}.get(text[at], 0)
        at += 1
    return text[match.end():at - 1]


def plus_operands(expression):
    """The operands of the expression's + at the top level (outside parentheses and strings)."""
    operands, depth, start, at = [], 0, 0, 0
    while at < len(expression):
        c = expression[at]
        if c == '"':
            at = LITERAL.match(expression, at).end()
            continue
        depth += {"(": 1, ")": -1}.get(c, 0)
        if c == "+" and depth == 0:
            operands.append(expression[start:at].strip())
            start = at + 1
        at += 1
    operands.append(expression[start:].strip())
    return operands


def java_messages():
    """(file, message) for each text a method of JAVA_MESSAGES returns: literals as they are,
    any other operand as %s."""
    messages = []
    for rel, methods in JAVA_MESSAGES.items():
        with open(os.path.join(SOURCE_DIR, rel), encoding="utf-8") as f:
            text = f.read()
        for method in methods:
            for match in re.finditer(r"\breturn\s+([^;]*\"[^;]*);", method_body(text, method)):
                message = ""
                for operand in plus_operands(match.group(1)):
                    literal = LITERAL.fullmatch(operand)
                    if literal:
                        message += unescape(literal.group(1))
                    elif not message.endswith("%s"):
                        message += "%s"
                messages.append((rel, message))
    return messages


def guide_messages():
    """The messages in the first column of the guide's troubleshooting table."""
    with open(GUIDE, encoding="utf-8") as f:
        text = f.read()
    start = text.index(TABLE_HEADING)
    end = text.find("\n## ", start + len(TABLE_HEADING))
    rows = []
    for line in text[start:end if end >= 0 else len(text)].splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        message = re.match(r"`([^`]+)`", cells[0]) if line.startswith("|") else None
        if message:
            rows.append(message.group(1))
    return rows


def normal(text):
    return " ".join(text.split())


def pattern(message):
    """A source message as a pattern over guide rows: each conversion stands for any text, and
    a message that ends in ': ' is followed by more."""
    parts = CONVERSION.split(normal(message))
    regex = ".+".join(re.escape(p) for p in parts)
    if message.endswith(": "):
        regex += "( .+)?"
    return re.compile(regex + "$")


def row_text(row):
    """A guide row with each placeholder made a single conversion-like token."""
    return normal(PLACEHOLDER.sub("%s", row))


def matches(message, row):
    return bool(pattern(message).match(normal(row))) or bool(
        pattern(message).match(row_text(row)))


class TroubleshootingTableTest(unittest.TestCase):
    def test_sources_give_the_known_messages(self):
        # The extraction itself works: messages of every kind are found.
        found = {text for _, text in source_messages()}
        self.assertIn("Cannot read Main-Class from Manifest", found)
        self.assertIn("Cannot load %s (path set?)", found)
        self.assertIn("Unknown Java exception", found)
        self.assertIn("Error: Could not find or load main class %s in module %s", found)

    def test_every_message_of_the_sources_is_in_the_table(self):
        rows = guide_messages()
        self.assertTrue(rows, "no table under %r in %s" % (TABLE_HEADING, GUIDE))
        for rel, message in source_messages():
            with self.subTest(message):
                self.assertTrue(any(matches(message, row) for row in rows),
                                "%s: %r is not in the troubleshooting table" % (rel, message))

    def test_every_message_of_the_table_is_in_the_sources(self):
        messages = [m for _, m in source_messages()]
        for row in guide_messages():
            with self.subTest(row):
                self.assertTrue(any(matches(m, row) for m in messages),
                                "the table's %r is in no source" % row)


if __name__ == "__main__":
    harness.main()
