"""Writes generated text from templates with named holes, keeping track of
indentation:

    p = Printer()
    p.emit('''
        class $name$ {
         public:
          $members$
        };
        ''', name="Alpha", members=lambda p: p.add(["int a_;"]))

A template is dedented and loses its first and last line break. `$name$`
is replaced by its value's text, `$$` by a dollar sign. A hole alone on
its line takes that line's indentation: a list of lines goes in line by
line, a function is called with the printer indented to the hole (each()
makes one that writes a list of items), and an empty value (None, False,
"" or []) removes the line. A hole without a value is an error, so a
misspelt name cannot go unseen."""

import contextlib
import re
import textwrap

WIDTH = 80
HOLE = re.compile(r"\$(\w*)\$")


class Printer:
    def __init__(self, width=WIDTH):
        self.width = width
        self.indent = 0
        self.lines = []

    @property
    def room(self):
        """The columns left for text at the current indentation."""
        return self.width - self.indent

    @contextlib.contextmanager
    def indented(self, by):
        self.indent += by
        try:
            yield self
        finally:
            self.indent -= by

    def add(self, lines):
        """Lines already laid out, at the current indentation."""
        for line in lines:
            self.lines.append(" " * self.indent + line if line else "")

    def emit(self, template, **values):
        text = textwrap.dedent(template)
        if text.startswith("\n"):
            text = text[1:]
        if text.endswith("\n"):
            text = text[:-1]
        for line in text.split("\n"):
            alone = HOLE.fullmatch(line.strip())
            if alone and alone.group(1):
                depth = len(line) - len(line.lstrip())
                with self.indented(depth):
                    self.insert(value_of(values, alone.group(1)))
            else:
                self.add([HOLE.sub(lambda m: inline(values, m.group(1)),
                                   line)])

    def insert(self, value):
        if callable(value):
            value(self)
        elif isinstance(value, (list, tuple)):
            self.add(value)
        elif value is not None and value is not False and value != "":
            self.add(str(value).split("\n"))

    def text(self):
        return "\n".join(self.lines) + "\n"


def each(items, write, *args):
    """A hole's value that calls write(p, item, *args) for each item."""
    def run(p):
        for item in items:
            write(p, item, *args)
    return run


def value_of(values, name):
    if name not in values:
        raise KeyError("template hole $%s$ has no value" % name)
    return values[name]


def inline(values, name):
    if not name:
        return "$"
    text = str(value_of(values, name))
    if "\n" in text:
        raise ValueError("$%s$ stands inside a line but has lines" % name)
    return text
