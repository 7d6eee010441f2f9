"""What a channel declaration says: the records, enums and host interfaces
of one bridge, each with where it stands in the file, and the problems
found in it."""

FIRST_CODE = 128
LAST_CODE = 255  # a record's code is one byte on the wire

# The type words of the language besides record and enum names. `list` and
# `map` may name their element types; `any` is only an element type.
TYPE_WORDS = ("string", "bool", "int32", "int64", "double", "list", "map")
ANY = "any"


class Position:
    """A place in the declaration: 1-based line and column."""

    def __init__(self, line, column):
        self.line = line
        self.column = column

    def key(self):
        return (self.line, self.column)

    def __repr__(self):
        return "%d:%d" % (self.line, self.column)


class Problem:
    """Something wrong at `position`; `notes` are (position, text) pairs
    that point elsewhere, such as where a duplicate's first one is."""

    def __init__(self, position, message, notes=()):
        self.position = position
        self.message = message
        self.notes = list(notes)

    def lines(self, path):
        out = ["%s:%r: error: %s" % (path, self.position, self.message)]
        out += ["%s:%r: note: %s" % (path, position, text)
                for position, text in self.notes]
        return out


class DeclarationError(Exception):
    """Every problem of a declaration, in file order."""

    def __init__(self, path, problems):
        self.path = path
        self.problems = sorted(problems, key=lambda p: p.position.key())
        super().__init__("\n".join(self.lines()))

    def lines(self):
        return [line for p in self.problems for line in p.lines(self.path)]


class Type:
    """A type as written: a word and, for `list` and `map`, the element
    types when they are named. Record and enum names are looked up once
    the whole declaration is read (`record` or `enum` then set)."""

    def __init__(self, word, elements, position):
        self.word = word
        self.elements = list(elements)
        self.position = position
        self.record = None
        self.enum = None

    def __str__(self):
        if not self.elements:
            return self.word
        return "%s<%s>" % (self.word, ", ".join(map(str, self.elements)))

    def walk(self):
        """This type and its element types, outermost first."""
        yield self
        for element in self.elements:
            yield from element.walk()


class Field:
    def __init__(self, name, type_, optional, comment, position):
        self.name = name
        self.type = type_
        self.optional = optional
        self.comment = comment
        self.position = position


class Record:
    def __init__(self, name, comment, position):
        self.name = name
        self.comment = comment
        self.position = position
        self.fields = []
        self.partial = False  # a member could not be read
        self.code = None  # assigned from the sorted names
        self.written_code = None  # where a code was written by hand


class Enumerator:
    def __init__(self, name, comment, position):
        self.name = name
        self.comment = comment
        self.position = position

    @property
    def cpp_name(self):
        """passwordReset -> kPasswordReset."""
        return "k" + self.name[:1].upper() + self.name[1:]


class Enum:
    """Travels as the index of its enumerator, in declaration order."""

    def __init__(self, name, comment, position):
        self.name = name
        self.comment = comment
        self.position = position
        self.enumerators = []
        self.partial = False  # a member could not be read


class Argument:
    def __init__(self, name, type_, nullable, lenient, position):
        self.name = name
        self.type = type_
        self.nullable = nullable
        self.lenient = lenient
        self.position = position


class Method:
    def __init__(self, name, arguments, answer, comment, position):
        self.name = name
        self.arguments = arguments
        self.answer = answer  # a Type, or None: no value
        self.comment = comment
        self.position = position

    @property
    def operation(self):
        """The C++ operation: signIn -> SignIn."""
        return self.name[:1].upper() + self.name[1:]


class Interface:
    def __init__(self, name, comment, position):
        self.name = name
        self.comment = comment
        self.position = position
        self.methods = []
        self.partial = False  # a member could not be read


class Bridge:
    """One declaration. `settings` maps each top-level setting word
    (namespace, package, records, channel) to where it was said."""

    def __init__(self, path):
        self.path = path
        self.namespace = None
        self.namespace_at = None
        self.package = ""
        self.strict = None
        self.nested_as_records = None
        self.nested_at = None  # where `records ... nested as` says how
        self.suffix = False
        self.settings = {}
        self.records = []
        self.enums = []
        self.interfaces = []

    def record(self, name):
        return next((r for r in self.records if r.name == name), None)

    def enum(self, name):
        return next((e for e in self.enums if e.name == name), None)

    def holds_by_value(self, field):
        """Whether the record a field names lives inside the record that
        holds it, as the generated classes lay it out: a required record
        field is a member; an optional one is an owned pointer when records
        nest as records, but a std::optional (the record inside) when they
        nest as lists. List and map elements are values of their own."""
        return field.type.record is not None and (
            not field.optional or not self.nested_as_records)

    def records_by_code(self):
        return sorted(self.records, key=lambda r: r.code)

    def assign_codes(self):
        """Codes count from FIRST_CODE in the byte order of the record
        names, the order the interface code numbers them in."""
        ordered = sorted(self.records, key=lambda r: r.name.encode())
        for code, record in enumerate(ordered, start=FIRST_CODE):
            record.code = code
