#!/usr/bin/env python3
"""The declaration checks of generate_channels.py: a declaration that
would put other bytes on the wire than it says, or code that cannot
build, is refused with its file and line, and nothing is written."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_channels  # noqa: E402

HEADER = """namespace test_windows
records strict, nested as records
"""

GOOD = HEADER + """
record Alpha 128
  name: string
  beta: Beta?

record Beta 129
  count: int64

interface TestApi
  take(alpha: Alpha, beta: Beta?) -> Beta
"""


class DeclarationTest(unittest.TestCase):
    def generate(self, text):
        """Runs the generator on `text`; its exit code, error text and the
        files it wrote."""
        with tempfile.TemporaryDirectory() as folder:
            declaration = os.path.join(folder, "channels.decl")
            with open(declaration, "w") as f:
                f.write(text)
            out = os.path.join(folder, "out")
            error = io.StringIO()
            with contextlib.redirect_stderr(error):
                code = generate_channels.main(
                    ["generate_channels.py", "bridge", declaration, out,
                     "bridges/test"])
            written = sorted(os.listdir(out)) if os.path.isdir(out) else []
            return code, error.getvalue(), written

    def test_good_declaration_writes_the_four_files(self):
        code, error, written = self.generate(GOOD)
        self.assertEqual((code, error), (0, ""))
        self.assertEqual(written, ["host_api.cc", "host_api.h", "records.cc",
                                   "records.h"])

    def test_refusals_name_the_line(self):
        cases = [
            ("codes out of name order",
             GOOD.replace("Alpha 128", "Alpha 129").replace("Beta 129",
                                                            "Beta 128"),
             ":4: Alpha must have code 128"),
            ("a gap in the codes", GOOD.replace("Beta 129", "Beta 130"),
             ":8: Beta must have code 129"),
            ("codes not from 128",
             GOOD.replace("128", "127").replace("129", "128"),
             ":4: Alpha must have code 128"),
            ("unknown field type", GOOD.replace("count: int64", "count: long"),
             ":9: unknown type long"),
            ("unknown argument type", GOOD.replace("beta: Beta?)", "g: Gamma)"),
             ":12: unknown type Gamma"),
            ("unknown answer type", GOOD.replace("-> Beta", "-> Gamma"),
             ":12: unknown type Gamma"),
            ("a field twice", GOOD.replace("  count: int64",
                                           "  count: int64\n  count: bool"),
             ":10: field count declared twice"),
            ("a method twice", GOOD + "  take(alpha: Alpha)\n",
             ":13: method take declared twice"),
            ("a malformed argument", GOOD.replace("beta: Beta?)", "beta)"),
             ":12: an argument is"),
            ("a malformed field", GOOD.replace("count: int64", "count int64"),
             ":9: a field is"),
            ("strict records nested as lists",
             GOOD.replace("nested as records", "nested as lists"),
             "strict records nested as lists are not supported"),
            ("no namespace", GOOD.replace("namespace test_windows\n", ""),
             "needs 'namespace' and 'records' lines"),
            ("an unknown statement", GOOD + "service TestApi\n",
             ":13: unknown statement"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                code, error, written = self.generate(text)
                self.assertEqual(code, 1)
                self.assertIn(message, error)
                self.assertIn("channels.decl:", error)
                self.assertEqual(written, [])


if __name__ == "__main__":
    unittest.main()
