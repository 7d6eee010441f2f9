#!/usr/bin/env python3
"""Makes a bridge's channel code from its declaration (channels.decl).

The build runs it (cmake/Targets.cmake: marrowstanza_channels and
marrowstanza_record_table); its output lands in the build tree, beside
where the declaration's folder would be, and is plain C++ meant to be read
and stepped through:

  generate_channels.py bridge DECLARATION OUT_DIR FOLDER
      writes OUT_DIR/records.h, records.cc, host_api.h and host_api.cc for
      the bridge in FOLDER (e.g. bridges/auth, the include path and header
      guards): the record classes with their accessors and field lists,
      the serializers with their code tables, and each host interface
      with its channel binding, argument decoding and answer encoding.
  generate_channels.py record-table OUT_HEADER DECLARATION...
      writes the interface side's table: each bridge's record names in
      code order and the channels that carry them.

The declaration, one statement a line (`//` comments just above a record,
field, interface or method become its comment in the generated code; a
blank line detaches them):

  namespace firebase_auth_windows      the C++ namespace
  package firebase_auth_platform_interface
                                       optional: the channel names' package
                                       word ("dev.flutter.pigeon.<package>.")
  records strict, nested as records    how field lists are read (strict: a
                                       short list, a null required field or
                                       a wrong type makes the message
                                       unreadable; lenient: such a field
                                       keeps its default) and how a record
                                       field travels (as a record with its
                                       own code, or as its plain field list)
  channel suffix                       optional: InstallHandlers takes a
                                       suffix appended to the channel names

  record AuthPigeonFirebaseApp 128     a record and its type code (codes
    app_name: string                   count from 128 in the byte order of
    tenant_id: string?                 the names); its fields in list order

  interface FirebaseAuthHostApi        a host interface, then its methods
    useEmulator(app: AuthPigeonFirebaseApp, host: string, port: int64)
    checkActionCode(app: AuthPigeonFirebaseApp, code: string)
        -> PigeonActionCodeInfo        (a method may go on over more
                                       deeply indented lines)

Types: string, bool, int32 (an enumerator's index), int64 (also read from
a 32-bit value), double, list, map, or a record of the same declaration.
`?` after a field's type makes it optional; after an argument's type it
makes the argument nullable (null passes it as absent). `lenient` before an
argument's type reads it leniently: the position must exist, but null or a
value of another type is passed as absent. A required argument that is null
is answered "<name>_arg unexpectedly null.". A method without `->` answers
no value.
"""

import os
import re
import sys
import textwrap

FIRST_CODE = 128
WIDTH = 80

# Declaration type word: (C++ type, held by value like a number, default).
BUILTIN = {
    "string": ("std::string", False, None),
    "bool": ("bool", True, "false"),
    "int32": ("int32_t", True, "0"),
    "int64": ("int64_t", True, "0"),
    "double": ("double", True, "0.0"),
    "list": ("flutter::EncodableList", False, None),
    "map": ("flutter::EncodableMap", False, None),
}


class DeclarationError(Exception):
    pass


class Field:
    def __init__(self, name, type_word, optional, comment, line):
        self.name = name
        self.type = type_word
        self.optional = optional
        self.comment = comment
        self.line = line


class Record:
    def __init__(self, name, code, comment, line):
        self.name = name
        self.code = code
        self.comment = comment
        self.line = line
        self.fields = []


class Argument:
    def __init__(self, name, type_word, nullable, lenient):
        self.name = name
        self.type = type_word
        self.nullable = nullable
        self.lenient = lenient


class Method:
    def __init__(self, name, arguments, answer, comment, line):
        self.name = name
        self.arguments = arguments
        self.answer = answer  # None: no value
        self.comment = comment
        self.line = line

    @property
    def operation(self):
        return self.name[0].upper() + self.name[1:]


class Interface:
    def __init__(self, name, comment, line):
        self.name = name
        self.comment = comment
        self.line = line
        self.methods = []


class Bridge:
    def __init__(self, path):
        self.path = path
        self.namespace = None
        self.package = ""
        self.strict = None
        self.nested_as_records = None
        self.suffix = False
        self.records = []
        self.interfaces = []

    def record(self, name):
        for record in self.records:
            if record.name == name:
                return record
        return None


# --- Reading the declaration.

FIELD = re.compile(r"^(\w+):\s*(\w+)(\?)?$")
ARGUMENT = re.compile(r"^(\w+):\s*(lenient\s+)?(\w+)(\?)?$")
METHOD = re.compile(r"^(\w+)\((.*)\)\s*(?:->\s*(\w+))?$")


def logical_lines(path):
    """(line number, indent, text, comment lines above) per statement;
    deeper-indented lines continue the statement above them."""
    statements = []
    comment = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, start=1):
            text = raw.rstrip()
            stripped = text.strip()
            indent = len(text) - len(text.lstrip())
            if not stripped:
                comment = []
            elif stripped.startswith("//"):
                comment.append(stripped[2:].strip())
            elif statements and indent > 2 and not comment:
                statements[-1][2] += " " + stripped
            else:
                statements.append([number, indent, stripped, comment])
                comment = []
    return statements


def parse(path):
    bridge = Bridge(path)
    record = None
    interface = None

    def fail(line, message):
        raise DeclarationError("%s:%d: %s" % (path, line, message))

    for line, indent, text, comment in logical_lines(path):
        if indent == 0:
            record = interface = None
            words = text.split()
            if words[0] == "namespace" and len(words) == 2:
                bridge.namespace = words[1]
            elif words[0] == "package" and len(words) == 2:
                bridge.package = words[1]
            elif text in ("channel suffix",):
                bridge.suffix = True
            elif words[0] == "records":
                match = re.match(
                    r"^records (strict|lenient), nested as (records|lists)$",
                    text)
                if not match:
                    fail(line, "say 'records strict|lenient, nested as "
                         "records|lists'")
                bridge.strict = match.group(1) == "strict"
                bridge.nested_as_records = match.group(2) == "records"
            elif words[0] == "record" and len(words) == 3:
                if not words[2].isdigit():
                    fail(line, "a record's code is a number")
                record = Record(words[1], int(words[2]), comment, line)
                bridge.records.append(record)
            elif words[0] == "interface" and len(words) == 2:
                interface = Interface(words[1], comment, line)
                bridge.interfaces.append(interface)
            else:
                fail(line, "unknown statement: " + text)
        elif record is not None:
            match = FIELD.match(text)
            if not match:
                fail(line, "a field is 'name: type' or 'name: type?'")
            record.fields.append(
                Field(match.group(1), match.group(2), bool(match.group(3)),
                      comment, line))
        elif interface is not None:
            match = METHOD.match(text)
            if not match:
                fail(line, "a method is 'name(argument: type, ...) -> type'")
            arguments = []
            for part in filter(None, (p.strip()
                                      for p in match.group(2).split(","))):
                argument = ARGUMENT.match(part)
                if not argument:
                    fail(line, "an argument is 'name: [lenient] type[?]': " +
                         part)
                arguments.append(
                    Argument(argument.group(1), argument.group(3),
                             bool(argument.group(4)),
                             bool(argument.group(2))))
            interface.methods.append(
                Method(match.group(1), arguments, match.group(3), comment,
                       line))
        else:
            fail(line, "indented line outside a record or interface")
    check(bridge, fail)
    return bridge


def check(bridge, fail):
    if bridge.namespace is None or bridge.strict is None:
        fail(1, "the declaration needs 'namespace' and 'records' lines")
    if bridge.strict and not bridge.nested_as_records:
        fail(1, "strict records nested as lists are not supported")
    names = [record.name for record in bridge.records]
    if len(set(names)) != len(names):
        fail(1, "a record is declared twice")
    # The codes follow the byte order of the names, from FIRST_CODE.
    for code, name in enumerate(sorted(names, key=lambda n: n.encode()),
                                start=FIRST_CODE):
        record = bridge.record(name)
        if record.code != code:
            fail(record.line, "%s must have code %d (codes count from %d in "
                 "the byte order of the record names)" %
                 (name, code, FIRST_CODE))
    known = set(BUILTIN) | set(names)
    for record in bridge.records:
        if not record.fields:
            fail(record.line, "a record needs fields")
        seen = set()
        for field in record.fields:
            if field.type not in known:
                fail(field.line, "unknown type " + field.type)
            if field.name in seen:
                fail(field.line, "field %s declared twice" % field.name)
            seen.add(field.name)
    for interface in bridge.interfaces:
        seen = set()
        for method in interface.methods:
            if method.name in seen:
                fail(method.line, "method %s declared twice" % method.name)
            seen.add(method.name)
            for argument in method.arguments:
                if argument.type not in known:
                    fail(method.line, "unknown type " + argument.type)
            if method.answer is not None and method.answer not in known:
                fail(method.line, "unknown type " + method.answer)


# --- C++ text.

def wrap_call(indent, head, items, tail=""):
    """`head(items...)tail` at `indent`, wrapped to WIDTH as clang-format
    would: on one line; else the items packed after the parenthesis and
    aligned with it; else packed on lines of their own, indented by four."""
    pad = " " * indent
    one = pad + head + "(" + ", ".join(items) + ")" + tail
    if len(one) <= WIDTH:
        return [one]
    aligned = pack(pad + head + "(", " " * (indent + len(head) + 1), items,
                   tail)
    if aligned is not None:
        return aligned
    packed = pack("", " " * (indent + 4), items, tail)
    if packed is None:  # an item too long for any line: one each
        packed = [" " * (indent + 4) + item + ("," if i + 1 < len(items)
                                               else ")" + tail)
                  for i, item in enumerate(items)]
    return [pad + head + "("] + packed


def pack(first, pad, items, tail):
    """Items filled into lines that start with `first`, then `pad`; None
    when one does not fit."""
    lines, current = [], first or pad
    fresh = True
    for i, item in enumerate(items):
        text = item + ("," if i + 1 < len(items) else ")" + tail)
        candidate = current + ("" if fresh else " ") + text
        if len(candidate) > WIDTH and not fresh:
            lines.append(current)
            current, fresh = pad, True
            candidate = current + text
        if len(candidate) > WIDTH:
            return None
        current, fresh = candidate, False
    lines.append(current)
    return lines


def prose(text, indent=0):
    """`text` as comment lines wrapped to WIDTH."""
    pad = " " * indent + "// "
    return textwrap.wrap(text, WIDTH - len(pad), initial_indent=pad,
                         subsequent_indent=pad, break_long_words=False,
                         break_on_hyphens=False)


def comment_lines(comment, indent=0):
    return [" " * indent + ("// " + line).rstrip() for line in comment]


def guard(folder, name):
    return re.sub(r"[^A-Za-z0-9]", "_", folder + "/" + name).upper() + "_"


def banner(bridge, folder):
    return ["// Generated by tools/generate_channels.py from",
            "// %s/%s: change the declaration, not this file." %
            (folder, os.path.basename(bridge.path))]


class Names:
    """C++ spellings of declaration types for one bridge."""

    def __init__(self, bridge):
        self.bridge = bridge

    def is_record(self, type_word):
        return type_word not in BUILTIN

    def cpp(self, type_word):
        return BUILTIN[type_word][0] if type_word in BUILTIN else type_word

    def scalar(self, type_word):
        return type_word in BUILTIN and BUILTIN[type_word][1]

    def owned_pointer(self, field):
        """An optional record field held as an owned pointer (records
        nested as records may nest deeply; a pointer keeps them small)."""
        return (field.optional and self.is_record(field.type) and
                self.bridge.nested_as_records)

    def member(self, field):
        cpp = self.cpp(field.type)
        if self.owned_pointer(field):
            return "std::unique_ptr<%s>" % cpp
        if field.optional:
            return "std::optional<%s>" % cpp
        return cpp

    def as_list(self, field):
        """A record field that travels as its plain field list."""
        return self.is_record(field.type) and not self.bridge.nested_as_records


# --- records.h / records.cc

def record_order(bridge):
    """Records in code order, each after the records its fields hold."""
    done, order = set(), []

    def visit(record):
        if record.name in done:
            return
        done.add(record.name)
        for field in record.fields:
            inner = bridge.record(field.type)
            if inner is not None:
                visit(inner)
        order.append(record)

    for record in sorted(bridge.records, key=lambda r: r.code):
        visit(record)
    return order


def deep_copy(names, record):
    return any(names.owned_pointer(field) for field in record.fields)


def constructor_parameters(names, record):
    return ["%s %s" % (names.cpp(f.type), f.name)
            for f in record.fields if not f.optional]


def records_header(bridge, folder):
    names = Names(bridge)
    out = banner(bridge, folder)
    g = guard(folder, "records.h")
    out += ["#ifndef " + g, "#define " + g, "",
            "#include <cstddef>", "#include <cstdint>", "#include <memory>",
            "#include <optional>", "#include <string>", "#include <utility>",
            "", '#include "platform/flutter/encodable_value.h"', "",
            "namespace %s {" % bridge.namespace, ""]
    out += [
        "// The records of these channels. Each is a list of exactly "
        "kFieldCount",
        "// values on the wire, position i being field i; optional fields "
        "absent",
        "// are null."]
    if bridge.strict:
        out += [
            "// Decoding is strict: a list that is too short, a null at a "
            "required",
            "// position or a value of another type at any position (a "
            "64-bit field",
            "// also takes a 32-bit value, widened) cannot make the record."]
    else:
        out += [
            "// Decoding is lenient: a position that is missing from a short "
            "list or",
            "// holds a value of another type leaves its member at its "
            "default (the",
            "// empty string, or unset)."]
    if bridge.nested_as_records:
        out += ["// Nested records travel as custom values with their own "
                "type code."]
    else:
        out += ["// Nested records travel as their plain field list, "
                "without a code."]
    out += ["//", "// Thread-safety: plain value types.", ""]
    for record in record_order(bridge):
        out += record_class(names, record)
    out += ["}  // namespace " + bridge.namespace, "", "#endif  // " + g]
    return out


def record_class(names, record):
    r = record.name
    out = comment_lines(record.comment)
    out += ["// Code %d, %d fields." % (record.code, len(record.fields)),
            "class %s {" % r, " public:",
            '  static constexpr char kRecordName[] = "%s";' % r,
            "  static constexpr size_t kFieldCount = %d;" % len(record.fields),
            "", "  %s() = default;" % r]
    parameters = constructor_parameters(names, record)
    if parameters:
        explicit = "explicit " if len(parameters) == 1 else ""
        out += wrap_call(2, explicit + r, parameters, ";")
    if deep_copy(names, record):
        out += ["  // Copies nested records deeply.",
                "  %s(const %s& other);" % (r, r),
                "  %s& operator=(const %s& other);" % (r, r),
                "  %s(%s&&) = default;" % (r, r),
                "  %s& operator=(%s&&) = default;" % (r, r)]
    out.append("")
    for field in record.fields:
        out += accessors(names, field)
    out.append("")
    if names.bridge.strict:
        out += ["  // Nothing when the list cannot make the record: shorter "
                "than",
                "  // kFieldCount, a null at a required position or a wrong "
                "type anywhere."]
        out += wrap_call(2, "static std::optional<%s> DecodeFromList" % r,
                         ["const flutter::EncodableList& list"], ";")
    else:
        out += wrap_call(2, "static %s DecodeFromList" % r,
                         ["const flutter::EncodableList& list"], ";")
    out += ["  // kFieldCount values; absent fields as null.",
            "  flutter::EncodableList EncodeToList() const;", "", " private:"]
    members = []
    for field in record.fields:
        default = ""
        if names.scalar(field.type) and not field.optional:
            default = " = " + BUILTIN[field.type][2]
        members.append("  %s %s_%s;" % (names.member(field), field.name,
                                        default))
    out += with_notes(members, ["// %d" % p for p in range(len(members))])
    out += ["};", ""]
    return out


def with_notes(lines, notes):
    """Lines with trailing notes in one column, where the lines have room
    for it."""
    column = max(len(line) for line in lines) + 2
    if column + max(len(note) for note in notes) > WIDTH:
        return lines
    return [line.ljust(column) + note for line, note in zip(lines, notes)]


def accessors(names, field):
    n, cpp = field.name, names.cpp(field.type)
    out = comment_lines(field.comment, 2)
    if names.owned_pointer(field):
        out.append("  // Null when absent.")
        out += getter("const %s*" % cpp, n, "return %s_.get();" % n)
        out += setter(n, "const %s* value" % cpp,
                      "%s_ = value ? std::make_unique<%s>(*value) : nullptr;" %
                      (n, cpp))
        out += setter(n, "%s value" % cpp,
                      "%s_ = std::make_unique<%s>(std::move(value));" %
                      (n, cpp))
    elif field.optional:
        out += getter("const std::optional<%s>&" % cpp, n, "return %s_;" % n)
        out.append("  // std::nullopt clears the field.")
        out += setter(n, "std::optional<%s> value" % cpp,
                      "%s_ = std::move(value);" % n)
    elif names.scalar(field.type):
        out += getter(cpp, n, "return %s_;" % n)
        out += setter(n, "%s value" % cpp, "%s_ = value;" % n)
    else:
        out += getter("const %s&" % cpp, n, "return %s_;" % n)
        out += setter(n, "%s value" % cpp, "%s_ = std::move(value);" % n)
    return out


def getter(result, name, statement):
    signature = "  %s %s() const" % (result, name)
    if len(signature + " {") > WIDTH:
        return ["  %s %s()" % (result, name), "      const {",
                "    " + statement, "  }"]
    return inline_body(signature, statement)


def setter(name, parameter_text, statement):
    signature = "  void set_%s(%s)" % (name, parameter_text)
    if len(signature + " {") > WIDTH:
        return ["  void set_%s(" % name, "      %s) {" % parameter_text,
                *statement_lines(statement), "  }"]
    return inline_body(signature, statement)


def inline_body(signature, statement):
    """A member function defined in its class: on one line if it fits."""
    one = "%s { %s }" % (signature, statement)
    if len(one) <= WIDTH:
        return [one]
    return [signature + " {", *statement_lines(statement), "  }"]


def statement_lines(statement, indent=4):
    """An assignment in a function body, broken after its `=` if need
    be."""
    one = " " * indent + statement
    if len(one) <= WIDTH or " = " not in statement:
        return [one]
    left, right = statement.split(" = ", 1)
    return [" " * indent + left + " =", " " * (indent + 4) + right]


def records_source(bridge, folder):
    names = Names(bridge)
    out = banner(bridge, folder)
    out += ['#include "%s/records.h"' % folder, "", "#include <memory>",
            "#include <utility>", "",
            '#include "bridges/pigeon/record_fields.h"',
            '#include "bridges/pigeon/wire.h"', "",
            "namespace %s {" % bridge.namespace, "",
            "using flutter::EncodableList;", "using flutter::EncodableValue;",
            "using pigeon::FieldReader;", "using pigeon::ToWire;", ""]
    if any(deep_copy(names, record) for record in bridge.records):
        out += ["namespace {", "",
                "// A deep copy of an optional nested record.",
                "template <typename T>",
                "std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& record) "
                "{",
                "  return record ? std::make_unique<T>(*record) : nullptr;",
                "}", "", "}  // namespace", ""]
    mode = "kStrict" if bridge.strict else "kLenient"
    for record in sorted(bridge.records, key=lambda r: r.code):
        r = record.name
        out.append("// --- %s (code %d)" % (r, record.code))
        out.append("")
        required = [f for f in record.fields if not f.optional]
        if required:
            head = wrap_call(0, "%s::%s" % (r, r),
                             constructor_parameters(names, record))
            initializers = []
            for f in required:
                value = f.name if names.scalar(f.type) else \
                    "std::move(%s)" % f.name
                initializers.append("%s_(%s)" % (f.name, value))
            out += head
            out += wrap_initializers(initializers)
            out.append("")
        if deep_copy(names, record):
            out += copy_functions(names, record)
        result = ("std::optional<%s>" % r) if bridge.strict else r
        out += split_definition(result, "%s::DecodeFromList" % r,
                                "const EncodableList& list")
        out += ["  %s record;" % r,
                "  FieldReader fields(list, kFieldCount, "
                "FieldReader::Mode::%s);" % mode]
        for position, f in enumerate(record.fields):
            if names.as_list(f):
                out += ["  std::optional<EncodableList> %s;" % f.name,
                        "  fields.Optional(%d, &%s);" % (position, f.name),
                        "  if (%s) {" % f.name]
                target = "record.%s_" % f.name
                out += ["    %s = %s::DecodeFromList(*%s);" %
                        (target, f.type, f.name), "  }"]
            else:
                kind = "Optional" if f.optional else "Required"
                out.append("  fields.%s(%d, &record.%s_);" %
                           (kind, position, f.name))
        if bridge.strict:
            out.append("  if (!fields.ok()) return std::nullopt;")
        out += ["  return record;", "}", "",
                "EncodableList %s::EncodeToList() const {" % r,
                "  return EncodableList{"]
        for f in record.fields:
            if names.as_list(f) and f.optional:
                value = ("%s_ ? EncodableValue(%s_->EncodeToList()) : "
                         "EncodableValue()" % (f.name, f.name))
            elif names.as_list(f):
                value = "EncodableValue(%s_.EncodeToList())" % f.name
            else:
                value = "ToWire(%s_)" % f.name
            out.append("      %s," % value)
        out += ["  };", "}", ""]
    out += ["}  // namespace " + bridge.namespace]
    return out


def wrap_initializers(initializers):
    """A constructor's member initializers, as clang-format lays them."""
    one = "    : " + ", ".join(initializers) + " {}"
    if len(one) <= WIDTH:
        return [one]
    lines = []
    for i, initializer in enumerate(initializers):
        lead = "    : " if i == 0 else "      "
        end = " {}" if i + 1 == len(initializers) else ","
        line = lead + initializer + end
        if len(line) > WIDTH:
            member, value = initializer.split("(", 1)
            lines += [lead + member + "(", "          " + value + end]
        else:
            lines.append(line)
    return lines


def split_definition(result, name, parameters):
    """A function definition's first lines: `result name(parameters) {`."""
    one = "%s %s(%s) {" % (result, name, parameters)
    if len(one) <= WIDTH:
        return [one]
    two = "%s %s(" % (result, name)
    if len(two) <= WIDTH:
        return [two, "    %s) {" % parameters]
    return [result, "%s(%s) {" % (name, parameters)]


def copy_functions(names, record):
    r = record.name
    initializers = []
    for f in record.fields:
        if names.owned_pointer(f):
            initializers.append("%s_(CopyOf(other.%s_))" % (f.name, f.name))
        else:
            initializers.append("%s_(other.%s_)" % (f.name, f.name))
    out = ["%s::%s(const %s& other)" % (r, r, r)]
    out += wrap_initializers(initializers)
    out += [""]
    out += split_definition("%s&" % r, "%s::operator=" % r,
                            "const %s& other" % r)
    out += ["  if (this != &other) *this = %s(other);" % r,
            "  return *this;", "}", ""]
    return out


# --- host_api.h / host_api.cc

def uses_records(names, interface):
    for method in interface.methods:
        types = [a.type for a in method.arguments] + [method.answer]
        if any(t is not None and names.is_record(t) for t in types):
            return True
    return False


def answer_type(names, method):
    if method.answer is None:
        return "std::function<void(std::optional<FlutterError> reply)>"
    return "std::function<void(ErrorOr<%s> reply)>" % names.cpp(method.answer)


def parameter(names, argument):
    cpp = names.cpp(argument.type)
    if argument.nullable or argument.lenient:
        return "const %s* %s" % (cpp, argument.name)
    if names.scalar(argument.type):
        return "%s %s" % (cpp, argument.name)
    return "const %s& %s" % (cpp, argument.name)


def host_api_header(bridge, folder):
    names = Names(bridge)
    out = banner(bridge, folder)
    g = guard(folder, "host_api.h")
    out += ["#ifndef " + g, "#define " + g, "", "#include <cstdint>",
            "#include <functional>", "#include <optional>", "#include <string>",
            "#include <string_view>", "#include <vector>", "",
            '#include "%s/records.h"' % folder,
            '#include "bridges/pigeon/flutter_error.h"',
            '#include "bridges/pigeon/record_serializer.h"',
            '#include "platform/flutter/binary_messenger.h"',
            '#include "platform/flutter/encodable_value.h"',
            '#include "platform/flutter/standard_message_codec.h"', "",
            "namespace %s {" % bridge.namespace, "",
            "// The error an operation of these channels answers with.",
            "class FlutterError : public pigeon::FlutterError {",
            " public:", "  using pigeon::FlutterError::FlutterError;", "};",
            "", "template <typename T>",
            "using ErrorOr = pigeon::ErrorOr<T, FlutterError>;", ""]
    if bridge.package:
        out += ["// The package word of every channel name here.",
                'inline constexpr char kChannelPackage[] = "%s";' %
                bridge.package, ""]
    last = FIRST_CODE + len(bridge.records) - 1
    for interface in bridge.interfaces:
        if not uses_records(names, interface):
            continue
        s = interface.name + "CodecSerializer"
        out += prose("The serializer of %s's messages: the standard one "
                     "plus the %d records of these channels, codes %d to %d "
                     "in the byte order of their class names." %
                     (interface.name, len(bridge.records), FIRST_CODE, last))
        out += ["//",
                "// Thread-safety: immutable; one instance per process.",
                "class %s : public pigeon::RecordSerializer {" % s,
                " public:",
                "  static const %s& GetInstance();" % s, "",
                " private:", "  %s();" % s, "};", ""]
    for interface in bridge.interfaces:
        out += interface_class(names, interface)
    out += ["}  // namespace " + bridge.namespace, "", "#endif  // " + g]
    return out


def interface_class(names, interface):
    i = interface.name
    suffix = names.bridge.suffix
    out = comment_lines(interface.comment)
    out += ["// Each operation answers exactly once through its result "
            "callback,",
            "// before it returns or later from any thread.",
            "class %s {" % i, " public:",
            "  %s(const %s&) = delete;" % (i, i),
            "  %s& operator=(const %s&) = delete;" % (i, i),
            "  virtual ~%s() = default;" % i, ""]
    for method in interface.methods:
        out += comment_lines(method.comment, 2)
        parameters = [parameter(names, a) for a in method.arguments]
        parameters.append(answer_type(names, method) + " result")
        out += wrap_call(2, "virtual void " + method.operation, parameters,
                         " = 0;")
    codec = ("over its record serializer" if uses_records(names, interface)
             else "the plain standard codec: no records")
    names_of = ("their names followed by \".\" and `suffix` when it is not "
                "empty" if suffix else "")
    out += ["",
            "  // The name of each method's channel, in declaration order.",
            "  static std::vector<std::string> ChannelNames(%s);" %
            ("std::string_view suffix = {}" if suffix else "")]
    out += prose("The codec of the interface's channels (%s)." % codec, 2)
    out += ["  static const flutter::StandardMessageCodec& SharedCodec();"]
    out += prose("Binds the %d channels to `api`%s, or unbinds them when "
                 "`api` is null. `api` must stay alive while bound." %
                 (len(interface.methods),
                  " (%s)" % names_of if suffix else ""), 2)
    parameters = ["flutter::BinaryMessenger* messenger", "%s* api" % i]
    if suffix:
        parameters.append("std::string_view suffix = {}")
    out += wrap_call(2, "static void InstallHandlers", parameters, ";")
    out += ["", " protected:", "  %s() = default;" % i, "};", ""]
    return out


def host_api_source(bridge, folder):
    names = Names(bridge)
    out = banner(bridge, folder)
    out += ['#include "%s/host_api.h"' % folder, "", "#include <utility>",
            "#include <vector>", "",
            '#include "bridges/pigeon/arguments.h"',
            '#include "bridges/pigeon/host_api.h"', "",
            "namespace %s {" % bridge.namespace, "", "namespace {", "",
            "using flutter::EncodableValue;", "using pigeon::Arguments;",
            "using pigeon::ErrorReply;", "using pigeon::RecordSerializer;",
            "using pigeon::Reply;", "",
            "// In code order: the byte order of the class names.",
            "std::vector<RecordSerializer::RecordCodec> Records() {",
            "  return {"]
    ordered = sorted(bridge.records, key=lambda r: r.code)
    out += with_notes(
        ["      RecordSerializer::For<%s>()," % r.name for r in ordered],
        ["// %d" % r.code for r in ordered])
    out += ["  };", "}", ""]
    for interface in bridge.interfaces:
        out += ["// %s: one handler per channel. Each takes the arguments "
                "in" % interface.name,
                "// order (the first that fails answers), then calls the "
                "operation.", ""]
        for method in interface.methods:
            out += handler(names, interface, method)
    out += ["}  // namespace", ""]
    for interface in bridge.interfaces:
        out += interface_functions(names, interface)
    out += ["}  // namespace " + bridge.namespace]
    return out


def handler(names, interface, method):
    i = interface.name
    message = "message" if method.arguments else "/*message*/"
    out = wrap_call(0, "void Handle" + method.operation,
                    ["%s& api" % i, "const EncodableValue& %s" % message,
                     "const Reply& reply"], " {")
    values = []
    if method.arguments:
        out.append("  Arguments args(message);")
        for position, a in enumerate(method.arguments):
            cpp = names.cpp(a.type)
            read = ("Lenient" if a.lenient else
                    "Nullable" if a.nullable else "Required")
            declaration = "  std::optional<%s> %s_arg =" % (cpp, a.name)
            value = "args.%s<%s>(%d, \"%s\");" % (read, cpp, position, a.name)
            if len(declaration + " " + value) <= WIDTH:
                out.append(declaration + " " + value)
            else:
                out += [declaration, "      " + value]
            if a.nullable or a.lenient:
                values.append("%s_arg ? &*%s_arg : nullptr" % (a.name, a.name))
            else:
                values.append("*%s_arg" % a.name)
        out.append("  if (!args.ok()) return reply(ErrorReply(args.failure()));")
    if method.answer is None:
        values.append("pigeon::VoidResult<FlutterError>(reply)")
    else:
        values.append("pigeon::ValueResult<%s, FlutterError>(reply)" %
                      names.cpp(method.answer))
    out += wrap_call(2, "api." + method.operation, values, ";")
    out += ["}", ""]
    return out


def interface_functions(names, interface):
    i = interface.name
    suffix = names.bridge.suffix
    package = "kChannelPackage" if names.bridge.package else '""'
    out = []
    if uses_records(names, interface):
        s = i + "CodecSerializer"
        out += ["// Never destroyed: the codec built on it is shared for the "
                "whole",
                "// process.",
                "const %s&" % s, "%s::GetInstance() {" % s,
                "  static const %s* instance =" % s,
                "      new %s();" % s,
                "  return *instance;", "}", "",
                "%s::%s()" % (s, s), "    : RecordSerializer(Records()) {}",
                "",
                "const flutter::StandardMessageCodec& %s::SharedCodec() {" % i,
                "  return flutter::StandardMessageCodec::GetInstance(",
                "      &%s::GetInstance());" % s, "}", ""]
    else:
        out += ["const flutter::StandardMessageCodec& %s::SharedCodec() {" % i,
                "  return flutter::StandardMessageCodec::GetInstance();", "}",
                ""]
    out += ["// The methods in declaration order, with their handlers.",
            "const pigeon::HostApiBinder<%s>::Method" % i,
            "    k%sMethods[] = {" % i]
    for method in interface.methods:
        entry = '        {"%s", Handle%s},' % (method.name, method.operation)
        if len(entry) > WIDTH:
            entry = ('        {"%s",\n         Handle%s},' %
                     (method.name, method.operation))
        out.append(entry)
    out += ["};", ""]
    out += split_definition("std::vector<std::string>",
                            "%s::ChannelNames" % i,
                            "std::string_view suffix" if suffix else "")
    out += ["  std::vector<std::string> names;",
            "  for (const auto& method : k%sMethods) {" % i]
    out += wrap_call(4, "names.push_back(pigeon::ChannelName",
                     [package, '"%s"' % i, "method.name"] +
                     (["suffix"] if suffix else []), ");")
    out += ["  }", "  return names;", "}", ""]
    parameters = ["flutter::BinaryMessenger* messenger", "%s* api" % i]
    if suffix:
        parameters.append("std::string_view suffix")
    out += wrap_call(0, "void %s::InstallHandlers" % i, parameters, " {")
    out += wrap_call(2, "pigeon::HostApiBinder<%s> binder" % i, [
        "messenger", "&SharedCodec()", package, '"%s"' % i,
        "suffix" if suffix else '""', "api"], ";")
    out += ["  for (const auto& method : k%sMethods) {" % i,
            "    binder.Bind(method.name, method.handler);", "  }", "}", ""]
    return out


# --- The interface side's record table.

def short_name(bridge):
    """"Auth" for bridges/auth/channels.decl."""
    folder = os.path.basename(os.path.dirname(os.path.abspath(bridge.path)))
    return folder[:1].upper() + folder[1:]


def record_table(bridges, out_path):
    g = "INTERFACE_RECORD_TABLES_H_"
    sources = " and ".join(os.path.relpath(b.path, os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(b.path)))))
        for b in bridges)
    out = prose("Generated by tools/generate_channels.py from %s: change "
                "the declarations, not this file." % sources)
    out += ["#ifndef " + g, "#define " + g, "", "namespace pigeon_values {",
            ""]
    for bridge in bridges:
        names = Names(bridge)
        short = short_name(bridge)
        out += ["// The %s records, from code %d up." % (short.lower(),
                                                         FIRST_CODE),
                "inline constexpr const char* k%sRecordNames[] = {" % short]
        for record in sorted(bridge.records, key=lambda r: r.code):
            out.append('    "%s",' % record.name)
        out += ["};", "// The channels that carry them begin with these.",
                "inline constexpr const char* k%sRecordChannels[] = {" % short]
        for interface in bridge.interfaces:
            if uses_records(names, interface):
                prefix = "dev.flutter.pigeon."
                if bridge.package:
                    prefix += bridge.package + "."
                entry = '    "%s%s.",' % (prefix, interface.name)
                if len(entry) > WIDTH:
                    entry = '    "%s"\n    "%s.",' % (prefix, interface.name)
                out.append(entry)
        out += ["};", ""]
    out += ["}  // namespace pigeon_values", "", "#endif  // " + g]
    write(out_path, out)


def write(path, lines):
    text = "\n".join(lines) + "\n"
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return  # unchanged: nothing that includes it rebuilds
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    try:
        if len(argv) == 5 and argv[1] == "bridge":
            bridge = parse(argv[2])
            out_dir, folder = argv[3], argv[4]
            write(os.path.join(out_dir, "records.h"),
                  records_header(bridge, folder))
            write(os.path.join(out_dir, "records.cc"),
                  records_source(bridge, folder))
            write(os.path.join(out_dir, "host_api.h"),
                  host_api_header(bridge, folder))
            write(os.path.join(out_dir, "host_api.cc"),
                  host_api_source(bridge, folder))
            return 0
        if len(argv) >= 4 and argv[1] == "record-table":
            record_table([parse(path) for path in argv[3:]], argv[2])
            return 0
    except DeclarationError as error:
        print("error: %s" % error, file=sys.stderr)
        return 1
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
