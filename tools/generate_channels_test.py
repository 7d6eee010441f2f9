#!/usr/bin/env python3
"""The declaration checks of generate_channels.py: a declaration that
would put other bytes on the wire than it says, or code that cannot
build, is refused with every problem's line and column, and nothing is
written; what it accepts builds."""

import contextlib
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_channels  # noqa: E402

GOOD = """namespace test_windows
records strict, nested as records

// What a thing is for.
enum Kind
  none
  some

record Alpha
  name: string
  beta: Beta?
  kind: Kind

record Beta
  count: int64

interface TestApi
  take(alpha: Alpha, beta: Beta?,
       tags: list<string>) -> Beta
"""

# Lines past the end of GOOD: 128 more records, 130 in all.
MANY_RECORDS = "".join("\nrecord R%03d\n  x: int64\n" % i for i in range(128))


def edit(text, *replacements):
    for old, new in replacements:
        assert old in text, old
        text = text.replace(old, new)
    return text


def generate(text, folder, name="test"):
    """Runs the generator on `text` as bridges/<name>/channels.decl under
    `folder`; its exit code, the problems it printed (without the path)
    and the files it wrote."""
    declaration = os.path.join(folder, "bridges", name, "channels.decl")
    os.makedirs(os.path.dirname(declaration), exist_ok=True)
    with open(declaration, "w") as f:
        f.write(text)
    out = os.path.join(folder, "out", "bridges", name)
    error = io.StringIO()
    with contextlib.redirect_stderr(error):
        code = generate_channels.main(
            ["generate_channels.py", "bridge", declaration, out,
             "bridges/" + name])
    problems = [line[len(declaration) + 1:] if line.startswith(declaration)
                else line for line in error.getvalue().splitlines()]
    written = sorted(os.listdir(out)) if os.path.isdir(out) else []
    return code, problems, written


class DeclarationTest(unittest.TestCase):
    def generate(self, text):
        with tempfile.TemporaryDirectory() as folder:
            return generate(text, folder)

    def test_good_declaration_writes_the_four_files(self):
        code, problems, written = self.generate(GOOD)
        self.assertEqual((code, problems), (0, []))
        self.assertEqual(written, ["host_api.cc", "host_api.h", "records.cc",
                                   "records.h"])

    def test_codes_follow_the_byte_order_of_the_names(self):
        text = GOOD[:GOOD.index("\n\n")] + "\n"  # the first two lines
        for name in ("beta", "Zeta", "Alpha"):  # capitals sort first
            text += "\nrecord %s\n  x: int64\n" % name
        text += "\ninterface TestApi\n  take(a: Alpha)\n"
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(generate(text, folder)[:2], (0, []))
            with open(os.path.join(folder, "out", "bridges", "test",
                                   "host_api.cc")) as f:
                table = re.findall(r"For<(\w+)>\(\),\s+// (\d+)", f.read())
        self.assertEqual(table, [("Alpha", "128"), ("Zeta", "129"),
                                 ("beta", "130")])

    def test_refusals_name_line_and_column(self):
        cases = [
            ("written codes, all reported",
             edit(GOOD, ("record Alpha", "record Alpha 129"),
                  ("record Beta", "record Beta 128")),
             ["9:14: error: record codes are not written: Alpha gets 128",
              "14:13: error: record codes are not written: Beta gets 129"]),
            ("unknown field type", edit(GOOD, ("count: int64", "count: long")),
             ["15:10: error: unknown type long"]),
            ("unknown argument type",
             edit(GOOD, ("beta: Beta?,", "g: Gamma,")),
             ["18:25: error: unknown type Gamma"]),
            ("unknown answer type", edit(GOOD, ("-> Beta", "-> Gamma")),
             ["19:31: error: unknown type Gamma"]),
            ("unknown element type", edit(GOOD, ("<string>", "<strng>")),
             ["19:19: error: unknown type strng"]),
            ("any standing alone", edit(GOOD, ("count: int64", "count: any")),
             ["15:10: error: any is only an element type"]),
            ("a list of two types",
             edit(GOOD, ("list<string>", "list<string, bool>")),
             ["19:14: error: a list names one element type"]),
            ("element types on a string",
             edit(GOOD, ("name: string", "name: string<bool>")),
             ["10:15: error: only list and map name element types"]),
            ("a field twice",
             edit(GOOD, ("  count: int64", "  count: int64\n  count: bool")),
             ["16:3: error: field count declared twice",
              "15:3: note: the first is here"]),
            ("a method twice", GOOD + "  take(alpha: Alpha)\n",
             ["20:3: error: method take declared twice",
              "18:3: note: the first is here"]),
            ("two methods of one operation", GOOD + "  Take()\n",
             ["20:3: error: methods take and Take both make Take",
              "18:3: note: the first is here"]),
            ("a record named like an interface",
             GOOD + "\nrecord TestApi\n  x: int64\n",
             ["21:8: error: type TestApi declared twice",
              "17:11: note: the first is here"]),
            ("two enumerators of one name", edit(GOOD, ("  some", "  None")),
             ["7:3: error: enumerators none and None both make kNone",
              "6:3: note: the first is here"]),
            ("'records' twice",
             edit(GOOD, ("nested as records\n",
                         "nested as records\nrecords strict, nested as "
                         "records\n")),
             ["3:1: error: 'records' is said twice",
              "2:1: note: the first is here"]),
            ("a malformed argument", edit(GOOD, ("beta: Beta?,", "beta,")),
             ["18:26: error: an argument is"]),
            ("a malformed field", edit(GOOD, ("count: int64", "count int64")),
             ["15:9: error: a field is"]),
            ("a field indented too far",
             edit(GOOD, ("  count: int64", "  count: int64\n    extra: bool")),
             ["16:5: error: indented too far"]),
            ("a comment inside a method",
             edit(GOOD, ("       tags:", "       // tags\n       tags:")),
             ["19:8: error: a comment cannot stand inside a method"]),
            ("a tab", edit(GOOD, ("  count: int64", "\tcount: int64")),
             ["15:1: error: indent with spaces, not tabs"]),
            ("strict records nested as lists",
             edit(GOOD, ("nested as records", "nested as lists")),
             ["2:27: error: strict records nested as lists are not "
              "supported"]),
            ("no namespace", edit(GOOD, ("namespace test_windows\n", "")),
             ["1:1: error: the declaration needs a 'namespace' line"]),
            ("an unknown statement", GOOD + "service TestApi\n",
             ["20:1: error: unknown statement: service TestApi"]),
            ("a keyword as an argument",
             edit(GOOD, ("take(alpha", "take(class")),
             ["18:8: error: class is a C++ keyword and cannot name an "
              "argument"]),
            ("a keyword as a field",
             edit(GOOD, ("name: string", "new: string")),
             ["10:3: error: new is a C++ keyword and cannot name a field"]),
            ("an argument named like the result callback",
             edit(GOOD, ("take(alpha", "take(result")),
             ["18:8: error: an argument cannot be named result"]),
            ("a record holding itself",
             edit(GOOD, ("  count: int64", "  count: int64\n  again: Beta")),
             ["16:3: error: record Beta holds itself by value (Beta.again "
              "holds Beta)"]),
            ("records holding each other",
             edit(GOOD, ("beta: Beta?", "beta: Beta"),
                  ("  count: int64", "  count: int64\n  alpha: Alpha")),
             ["11:3: error: record Alpha holds itself by value (Alpha.beta "
              "holds Beta, Beta.alpha holds Alpha)",
              "16:3: note: Alpha by value here"]),
            ("optional fields of records nested as lists",
             edit(GOOD, ("strict, nested as records", "lenient, nested as "
                         "lists"),
                  ("  count: int64", "  count: int64\n  alpha: Alpha?")),
             ["11:3: error: record Alpha holds itself by value (Alpha.beta "
              "holds Beta, Beta.alpha holds Alpha); with records nested as "
              "lists",
              "16:3: note: Alpha by value here"]),
            ("an empty interface", GOOD + "\ninterface EmptyApi\n",
             ["21:11: error: interface EmptyApi has no methods"]),
            ("an empty record", edit(GOOD, ("record Beta\n  count: int64\n",
                                            "record Beta\n")),
             ["14:8: error: record Beta has no fields"]),
            ("an empty enum", edit(GOOD, ("  none\n  some\n", "")),
             ["5:6: error: enum Kind has no enumerators"]),
            ("more records than one-byte codes", GOOD + MANY_RECORDS,
             ["399:8: error: too many records: codes are one byte and end "
              "at 255"]),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                code, problems, written = self.generate(text)
                self.assertEqual(code, 1)
                self.assertEqual(written, [])
                self.assertEqual(len(problems), len(expected), problems)
                for problem, start in zip(problems, expected):
                    self.assertTrue(problem.startswith(start),
                                    (problem, start))

    def test_every_problem_in_one_run_in_file_order(self):
        text = edit(GOOD, ("count: int64", "count: long"),
                    ("take(alpha", "take(class")) + "  take(alpha: Alpha)\n"
        code, problems, _ = self.generate(text)
        self.assertEqual(code, 1)
        self.assertEqual(problems, [
            "15:10: error: unknown type long",
            "18:8: error: class is a C++ keyword and cannot name an argument",
            "20:3: error: method take declared twice",
            "18:3: note: the first is here",
        ])


# Accepted declarations at the edges of what builds: records that hold
# themselves and each other through pointers (declared ahead) or inside
# lists, enums as fields, arguments and answers, element types.
NESTED_AS_RECORDS = """namespace compile_records
records strict, nested as records
channel suffix

enum Kind
  first
  second

record Node
  next: Node?
  other: Other?
  kind: Kind
  kinds: list<Kind>?

record Other
  node: Node?
  nodes: list<Node>
  labels: map<string, any>

interface NodeApi
  take(node: Node, kind: Kind, maybe: Kind?, lax: lenient Kind) -> Kind
  all(nodes: list<Node>) -> map<string, Node>
"""

NESTED_AS_LISTS = """namespace compile_lists
package compile_package
records lenient, nested as lists

record Leaf
  value: double

record Tree
  children: list<Tree>
  leaf: Leaf?
  first: Leaf

interface TreeApi
  grow(tree: Tree) -> list<Tree>
"""


@unittest.skipUnless(os.environ.get("CXX") and
                     os.environ.get("MARROWSTANZA_SOURCE_DIR"),
                     "needs CXX and MARROWSTANZA_SOURCE_DIR (ctest sets them)")
class GeneratedCodeBuildsTest(unittest.TestCase):
    def test_accepted_declarations_compile(self):
        with tempfile.TemporaryDirectory() as folder:
            sources = []
            for name, text in (("records", NESTED_AS_RECORDS),
                               ("lists", NESTED_AS_LISTS)):
                self.assertEqual(generate(text, folder, name)[:2], (0, []))
                sources += [os.path.join(folder, "out", "bridges", name, f)
                            for f in ("records.cc", "host_api.cc")]
            result = subprocess.run(
                [os.environ["CXX"], "-std=c++20", "-fsyntax-only", "-Wall",
                 "-Wextra", "-Werror",
                 "-I" + os.environ["MARROWSTANZA_SOURCE_DIR"],
                 "-I" + os.path.join(folder, "out")] + sources,
                capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr[-4000:])


if __name__ == "__main__":
    unittest.main()
