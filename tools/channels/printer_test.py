#!/usr/bin/env python3
"""The printer's templates and the line breaking of the generated C++."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))))
from channels import layout  # noqa: E402
from channels.printer import Printer  # noqa: E402


class PrinterTest(unittest.TestCase):
    def test_holes_lines_and_indentation(self):
        p = Printer()

        def body(p):
            p.add(["int a_;", "", "int b_;"])
            p.emit("""
                // $what$ costs $$1.
                $more$
                """, what="each", more=["x();", "  y();"])

        p.emit("""
            class $name$ {
              $body$
              $nothing$
              $none$
              $never$
            };

            """, name="Alpha", body=body, nothing=[], none=None, never=False)
        self.assertEqual(p.text(), "\n".join([
            "class Alpha {",
            "  int a_;",
            "",  # no spaces on an empty line
            "  int b_;",
            "  // each costs $1.",
            "  x();",
            "    y();",
            "};",
            "",
            ""]))

    def test_a_hole_without_its_value_is_an_error(self):
        with self.assertRaises(KeyError):
            Printer().emit("int $nmae$;", name="a")
        with self.assertRaises(ValueError):
            Printer().emit("int $name$;", name="a\nb")


class LayoutTest(unittest.TestCase):
    def test_calls_break_as_clang_format_does(self):
        cases = [
            ("fits", 40, ["int a", "int b"], ["void F(int a, int b);"]),
            ("aligned after the parenthesis", 20, ["int a", "int b"],
             ["void F(int a,", "       int b);"]),
            ("on lines of their own", 12, ["int a", "int b", "int c"],
             ["void F(", "    int a,", "    int b,", "    int c);"]),
            ("too long for any line", 10, ["int aaaaaa", "int b"],
             ["void F(", "    int aaaaaa,", "    int b);"]),
        ]
        for what, room, items, expected in cases:
            with self.subTest(what):
                self.assertEqual(layout.call(room, "void F", items, ";"),
                                 expected)


if __name__ == "__main__":
    unittest.main()
