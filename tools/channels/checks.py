"""The checks of a declaration read whole: every name it gives is declared
once and makes a C++ name, every type it names exists, and what the
generator makes of it builds. Each check adds its problems; none stops
the others."""

from . import model
from .model import Position, Problem

# C++20 keywords and alternative tokens: none can name a class, member,
# parameter or namespace.
CPP_KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch
    char char8_t char16_t char32_t class compl concept const consteval
    constexpr constinit const_cast continue co_await co_return co_yield
    decltype default delete do double dynamic_cast else enum explicit export
    extern false float for friend goto if inline int long mutable namespace
    new noexcept not not_eq nullptr operator or or_eq private protected
    public register reinterpret_cast requires return short signed sizeof
    static static_assert static_cast struct switch template this
    thread_local throw true try typedef typeid typename union unsigned using
    virtual void volatile wchar_t while xor xor_eq""".split())

# Names the generated code gives its own locals and parameters.
RESULT_PARAMETER = "result"  # each operation's result callback
DECODER_LOCALS = ("list", "record", "fields")  # DecodeFromList's


def check(bridge):
    problems = []
    check_settings(bridge, problems)
    check_type_names(bridge, problems)
    check_types(bridge, problems)
    check_records(bridge, problems)
    check_enums(bridge, problems)
    check_interfaces(bridge, problems)
    check_cycles(bridge, problems)
    check_codes(bridge, problems)
    return problems


def twice(item, first, what, problems, message=None):
    problems.append(Problem(
        item.position, message or "%s %s declared twice" % (what, item.name),
        [(first.position, "the first is here")]))


def unique(items, key, what, problems):
    """Reports each item whose key an earlier item already has."""
    seen = {}
    for item in items:
        first = seen.setdefault(key(item), item)
        if first is item:
            continue
        if first.name == item.name:
            twice(item, first, what, problems)
        else:
            twice(item, first, what, problems,
                  "%ss %s and %s both make %s" %
                  (what, first.name, item.name, key(item)))


def not_keyword(item, what, problems, position=None):
    if item.name in CPP_KEYWORDS:
        problems.append(Problem(
            position or item.position,
            "%s is a C++ keyword and cannot name %s" % (item.name, what)))


def check_settings(bridge, problems):
    for word in ("namespace", "records"):
        if word not in bridge.settings:
            problems.append(Problem(Position(1, 1),
                                    "the declaration needs a '%s' line" %
                                    word))
    if bridge.namespace in CPP_KEYWORDS:
        problems.append(Problem(
            bridge.namespace_at,
            "%s is a C++ keyword and cannot name a namespace" %
            bridge.namespace))
    if bridge.strict and not bridge.nested_as_records:
        problems.append(Problem(
            bridge.nested_at,
            "strict records nested as lists are not supported"))


def check_type_names(bridge, problems):
    """Records, enums and interfaces are classes of one namespace."""
    declared = bridge.records + bridge.enums + bridge.interfaces
    declared.sort(key=lambda item: item.position.key())
    unique(declared, lambda item: item.name, "type", problems)
    for item in declared:
        kind = ("a record" if isinstance(item, model.Record) else
                "an enum" if isinstance(item, model.Enum) else
                "an interface")
        if item.name in model.TYPE_WORDS + (model.ANY,):
            problems.append(Problem(
                item.position,
                "%s is a type word and cannot name %s" % (item.name, kind)))
        else:
            not_keyword(item, kind, problems)


def every_type(bridge):
    for record in bridge.records:
        for field in record.fields:
            yield field.type
    for interface in bridge.interfaces:
        for method in interface.methods:
            for argument in method.arguments:
                yield argument.type
            if method.answer is not None:
                yield method.answer


def check_types(bridge, problems):
    """Looks up the record and enum names; `any` only inside a list or
    map."""
    for outer in every_type(bridge):
        for type_ in outer.walk():
            type_.record = bridge.record(type_.word)
            type_.enum = bridge.enum(type_.word)
            if type_.word == model.ANY:
                if type_ is outer:
                    problems.append(Problem(
                        type_.position, "any is only an element type: "
                        "list<any>, map<K, any>"))
            elif (type_.word not in model.TYPE_WORDS and
                  type_.record is None and type_.enum is None):
                problems.append(Problem(type_.position,
                                        "unknown type " + type_.word))


def check_records(bridge, problems):
    for record in bridge.records:
        if not record.partial and not record.fields:
            problems.append(Problem(record.position,
                                    "record %s has no fields" % record.name))
        unique(record.fields, lambda f: f.name, "field", problems)
        for field in record.fields:
            not_keyword(field, "a field", problems)
            if (field.name in DECODER_LOCALS and
                    field.type.record is not None and
                    not bridge.nested_as_records):
                problems.append(Problem(
                    field.position,
                    "a record field nested as its plain list cannot be "
                    "named %s: the decoder uses %s for its own" %
                    (field.name, ", ".join(DECODER_LOCALS))))


def check_enums(bridge, problems):
    for enum in bridge.enums:
        if not enum.partial and not enum.enumerators:
            problems.append(Problem(enum.position,
                                    "enum %s has no enumerators" % enum.name))
        unique(enum.enumerators, lambda e: e.cpp_name, "enumerator",
               problems)


def check_interfaces(bridge, problems):
    for interface in bridge.interfaces:
        if not interface.partial and not interface.methods:
            problems.append(Problem(
                interface.position,
                "interface %s has no methods" % interface.name))
        unique(interface.methods, lambda m: m.operation, "method", problems)
        for method in interface.methods:
            unique(method.arguments, lambda a: a.name, "argument", problems)
            for argument in method.arguments:
                not_keyword(argument, "an argument", problems)
                if argument.name == RESULT_PARAMETER:
                    problems.append(Problem(
                        argument.position,
                        "an argument cannot be named %s: the operation's "
                        "result callback is" % RESULT_PARAMETER))


def check_cycles(bridge, problems):
    """A record that holds itself by value, directly or through others,
    would be a class of infinite size. Each such loop is reported once, at
    the first field of its first record."""
    def holds(record):
        return [f for f in record.fields if bridge.holds_by_value(f)]

    reported = set()
    for start in bridge.records:
        if start.name in reported:
            continue
        path = loop_from(start, holds)
        if path is None:
            continue
        reported.update(field.type.record.name for field in path)
        owners = [start] + [field.type.record for field in path[:-1]]
        steps = ", ".join("%s.%s holds %s" % (owner.name, field.name,
                                              field.type.record.name)
                          for owner, field in zip(owners, path))
        hint = ("an optional field holds its record through a pointer"
                if bridge.nested_as_records else
                "with records nested as lists, an optional field holds its "
                "record by value too")
        problems.append(Problem(
            path[0].position,
            "record %s holds itself by value (%s); %s" %
            (start.name, steps, hint),
            [(field.position, "%s by value here" % field.type.record.name)
             for field in path[1:]]))


def loop_from(start, holds):
    """The fields of a shortest path from `start` back to itself, or
    None."""
    paths = {start.name: []}
    frontier = [start]
    while frontier:
        following = []
        for record in frontier:
            for field in holds(record):
                path = paths[record.name] + [field]
                inner = field.type.record
                if inner is start:
                    return path
                if inner.name not in paths:
                    paths[inner.name] = path
                    following.append(inner)
        frontier = following
    return None


def check_codes(bridge, problems):
    for record in bridge.records:
        if record.written_code is not None:
            problems.append(Problem(
                record.written_code,
                "record codes are not written: %s gets %d (codes count from "
                "%d in the byte order of the record names)" %
                (record.name, record.code, model.FIRST_CODE)))
    for record in bridge.records_by_code():
        if record.code > model.LAST_CODE:
            problems.append(Problem(
                record.position,
                "too many records: codes are one byte and end at %d" %
                model.LAST_CODE))
            break
