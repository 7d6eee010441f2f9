"""Reads a channel declaration into the model (the language is described
at the top of tools/generate_channels.py).

Each statement is read on its own: one that cannot be read is reported at
the token where it goes wrong and skipped, and reading goes on, so that
one run reports every problem of the file."""

import re

from . import checks
from . import model
from .model import Position, Problem

MEMBER_INDENT = 2

FIELD_FORM = "a field is 'name: type' or 'name: type?'"
METHOD_FORM = "a method is 'name(argument: type, ...) -> type'"
ARGUMENT_FORM = "an argument is 'name: [lenient] type[?]'"
ENUMERATOR_FORM = "an enumerator is a name alone"
RECORDS_FORM = "say 'records strict|lenient, nested as records|lists'"

# `>>` closing two element lists is two tokens.
TOKEN = re.compile(r"->|[A-Za-z_][A-Za-z0-9_]*|[0-9]+|\S")


class Token:
    def __init__(self, text, position):
        self.text = text
        self.position = position

    @property
    def is_name(self):
        return self.text[0].isalpha() or self.text[0] == "_"


class Statement:
    """One statement: its first line's indentation and text, the comment
    lines just above it, and its tokens (a method may go on over deeper
    lines)."""

    def __init__(self, indent, text, comment, position):
        self.indent = indent
        self.text = text
        self.comment = comment
        self.position = position
        self.tokens = []
        self.depth = 0  # parentheses still open
        # None: indented with tabs, which tells nothing of its depth.

    def add_line(self, number, line, start):
        for match in TOKEN.finditer(line, start):
            self.tokens.append(Token(match.group(),
                                     Position(number, match.start() + 1)))
            self.depth += {"(": 1, ")": -1}.get(match.group(), 0)


class Unreadable(Exception):
    def __init__(self, position, message):
        super().__init__(message)
        self.problem = Problem(position, message)


class Cursor:
    """Walks one statement's tokens; a token that does not fit raises
    Unreadable at that token (or just after the last one)."""

    def __init__(self, statement):
        self.tokens = statement.tokens
        self.next = 0

    def peek(self):
        return self.tokens[self.next].text if self.more() else None

    def more(self):
        return self.next < len(self.tokens)

    def here(self):
        if self.more():
            return self.tokens[self.next].position
        last = self.tokens[-1]
        return Position(last.position.line,
                        last.position.column + len(last.text))

    def name(self, form):
        if not self.more() or not self.tokens[self.next].is_name:
            raise Unreadable(self.here(), form)
        token = self.tokens[self.next]
        self.next += 1
        return token.text, token.position

    def accept(self, text):
        if self.peek() == text:
            self.next += 1
            return True
        return False

    def expect(self, text, form):
        if not self.accept(text):
            raise Unreadable(self.here(), form)

    def done(self, form):
        if self.more():
            raise Unreadable(self.here(), form)


def statements(lines, problems):
    """The statements of the declaration's lines; comment lines go to the
    statement below them, a blank line drops them."""
    out = []
    comment, comment_at = [], None
    for number, raw in enumerate(lines, start=1):
        line = raw.rstrip()
        body = line.lstrip(" ")
        indent = len(line) - len(body)
        if not body:
            comment = []
            continue
        if body[0] == "\t":
            out.append(Statement(None, body, [], Position(number, indent + 1)))
            comment = []
            continue
        if body.startswith("//"):
            if not comment:
                comment_at = Position(number, indent + 1)
            comment.append(body[2:].strip())
            continue
        last = out[-1] if out else None
        if (last is not None and last.indent == MEMBER_INDENT and
                indent > MEMBER_INDENT and
                (last.depth > 0 or body.startswith("->"))):
            if comment:
                problems.append(Problem(
                    comment_at, "a comment cannot stand inside a method"))
                comment = []
            last.add_line(number, line, indent)
            continue
        statement = Statement(indent, body, comment,
                              Position(number, indent + 1))
        statement.add_line(number, line, indent)
        out.append(statement)
        comment = []
    return out


class Reader:
    def __init__(self, path):
        self.bridge = model.Bridge(path)
        self.problems = []
        self.block = None  # the record, enum or interface being read
        self.broken_block = False  # its first line could not be read

    def read(self, lines):
        for statement in statements(lines, self.problems):
            try:
                if statement.indent is None:
                    raise Unreadable(statement.position,
                                     "indent with spaces, not tabs")
                if statement.indent == 0:
                    self.block, self.broken_block = None, False
                    self.top_level(statement)
                elif statement.indent != MEMBER_INDENT:
                    self.misplaced(statement)
                elif self.block is not None:
                    self.member(statement)
                elif not self.broken_block:
                    raise Unreadable(statement.position,
                                     "an indented line outside a record, "
                                     "enum or interface")
            except Unreadable as error:
                self.problems.append(error.problem)
                if statement.indent == 0:
                    self.broken_block = True
                elif self.block is not None:
                    self.block.partial = True

    def misplaced(self, statement):
        if statement.indent < MEMBER_INDENT:
            raise Unreadable(statement.position,
                             "a member is indented by two spaces")
        raise Unreadable(statement.position,
                         "indented too far: a member is indented by two "
                         "spaces; only a method goes on over deeper lines "
                         "(inside its parentheses, or from its '->')")

    def top_level(self, statement):
        cursor = Cursor(statement)
        word, position = cursor.name("unknown statement: " + statement.text)
        bridge = self.bridge
        if word in ("namespace", "package", "records", "channel"):
            # Said, even if what follows does not read: its absence is not
            # reported too.
            self.say_once(word, position)
        if word in ("namespace", "package"):
            form = "say '%s <name>'" % word
            name, name_at = cursor.name(form)
            cursor.done(form)
            if word == "namespace":
                bridge.namespace, bridge.namespace_at = name, name_at
            else:
                bridge.package = name
        elif word == "records":
            strict, _ = cursor.name(RECORDS_FORM)
            if strict not in ("strict", "lenient"):
                raise Unreadable(cursor.tokens[cursor.next - 1].position,
                                 RECORDS_FORM)
            for expected in (",", "nested", "as"):
                cursor.expect(expected, RECORDS_FORM)
            nested, nested_at = cursor.name(RECORDS_FORM)
            if nested not in ("records", "lists"):
                raise Unreadable(nested_at, RECORDS_FORM)
            cursor.done(RECORDS_FORM)
            bridge.strict = strict == "strict"
            bridge.nested_as_records = nested == "records"
            bridge.nested_at = nested_at
        elif word == "channel":
            cursor.expect("suffix", "say 'channel suffix'")
            cursor.done("say 'channel suffix'")
            bridge.suffix = True
        elif word in ("record", "enum", "interface"):
            form = "say '%s <Name>'" % word
            name, name_at = cursor.name(form)
            written_code = None
            if word == "record" and cursor.more() and \
                    cursor.peek().isdigit():
                written_code = cursor.here()
                cursor.next += 1
            cursor.done(form)
            if word == "record":
                self.block = model.Record(name, statement.comment, name_at)
                self.block.written_code = written_code
                bridge.records.append(self.block)
            elif word == "enum":
                self.block = model.Enum(name, statement.comment, name_at)
                bridge.enums.append(self.block)
            else:
                self.block = model.Interface(name, statement.comment, name_at)
                bridge.interfaces.append(self.block)
        else:
            raise Unreadable(position, "unknown statement: " + statement.text)

    def say_once(self, word, position):
        first = self.bridge.settings.get(word)
        if first is not None:
            self.problems.append(Problem(position, "'%s' is said twice" % word,
                                         [(first, "the first is here")]))
            return
        self.bridge.settings[word] = position

    def member(self, statement):
        cursor = Cursor(statement)
        block, comment = self.block, statement.comment
        if isinstance(block, model.Record):
            name, position = cursor.name(FIELD_FORM)
            cursor.expect(":", FIELD_FORM)
            type_ = read_type(cursor, FIELD_FORM)
            optional = cursor.accept("?")
            cursor.done(FIELD_FORM)
            block.fields.append(
                model.Field(name, type_, optional, comment, position))
        elif isinstance(block, model.Enum):
            name, position = cursor.name(ENUMERATOR_FORM)
            cursor.done(ENUMERATOR_FORM)
            block.enumerators.append(
                model.Enumerator(name, comment, position))
        else:
            name, position = cursor.name(METHOD_FORM)
            cursor.expect("(", METHOD_FORM)
            arguments = []
            if not cursor.accept(")"):
                arguments.append(read_argument(cursor))
                while cursor.accept(","):
                    arguments.append(read_argument(cursor))
                cursor.expect(")", ARGUMENT_FORM)
            answer = None
            if cursor.accept("->"):
                answer = read_type(cursor, METHOD_FORM)
            cursor.done(METHOD_FORM)
            block.methods.append(
                model.Method(name, arguments, answer, comment, position))


def read_argument(cursor):
    name, position = cursor.name(ARGUMENT_FORM)
    cursor.expect(":", ARGUMENT_FORM)
    lenient = False
    if cursor.peek() == "lenient" and \
            cursor.next + 1 < len(cursor.tokens) and \
            cursor.tokens[cursor.next + 1].is_name:
        cursor.next += 1
        lenient = True
    type_ = read_type(cursor, ARGUMENT_FORM)
    nullable = cursor.accept("?")
    return model.Argument(name, type_, nullable, lenient, position)


def read_type(cursor, form):
    """A type word, with `<element, ...>` after list and map."""
    word, position = cursor.name(form)
    elements = []
    if cursor.peek() == "<":
        if word not in ("list", "map"):
            raise Unreadable(cursor.here(),
                             "only list and map name element types")
        cursor.next += 1
        elements.append(read_type(cursor, form))
        while cursor.accept(","):
            elements.append(read_type(cursor, form))
        cursor.expect(">", form)
        if word == "list" and len(elements) != 1:
            raise Unreadable(position, "a list names one element type: "
                             "list<T>")
        if word == "map" and len(elements) != 2:
            raise Unreadable(position, "a map names its key and value "
                             "types: map<K, V>")
    return model.Type(word, elements, position)


def parse(path):
    """The declaration at `path` and the problems of reading it."""
    reader = Reader(path)
    with open(path, encoding="utf-8") as f:
        reader.read(f.read().split("\n"))
    return reader.bridge, reader.problems


def load(path):
    """The declaration at `path`, read and checked; raises
    DeclarationError with every problem found."""
    bridge, problems = parse(path)
    bridge.assign_codes()
    problems += checks.check(bridge)
    if problems:
        raise model.DeclarationError(path, problems)
    return bridge
