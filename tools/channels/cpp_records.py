"""records.h and records.cc: the enums, and a class per record with its
accessors and field list."""

from . import layout
from .cpp_names import CppTypes, banner, guard
from .printer import Printer, each


def record_order(bridge):
    """Records in code order, each after the records its fields hold
    (records that hold each other through pointers cannot all be)."""
    done, order = set(), []

    def visit(record):
        if record.name in done:
            return
        done.add(record.name)
        for field in record.fields:
            if field.type.record is not None:
                visit(field.type.record)
        order.append(record)

    for record in bridge.records_by_code():
        visit(record)
    return order


def held_ahead(bridge):
    """(record, field) of the optional record fields whose record comes
    later in the header: the record is only declared ahead there, so their
    setters, which copy it, are defined in records.cc."""
    seen, ahead = set(), []
    for record in record_order(bridge):
        seen.add(record.name)
        for field in record.fields:
            inner = field.type.record
            if inner is not None and inner.name not in seen:
                ahead.append((record, field))
    return ahead


def deep_copy(types, record):
    return any(types.owned_pointer(field) for field in record.fields)


def constructor_parameters(types, record):
    return ["%s %s" % (types.cpp(f.type), f.name)
            for f in record.fields if not f.optional]


def records_header(bridge, folder):
    types = CppTypes(bridge)
    ahead = held_ahead(bridge)
    p = Printer()
    p.add(banner(bridge, folder))
    p.emit("""
        #ifndef $guard$
        #define $guard$

        #include <cstddef>
        #include <cstdint>
        #include <memory>
        #include <optional>
        #include <string>
        #include <utility>

        #include "platform/flutter/encodable_value.h"

        namespace $namespace$ {

        $enums$
        // The records of these channels. Each is a list of exactly kFieldCount
        // values on the wire, position i being field i; optional fields absent
        // are null.
        $decoding$
        $nesting$
        //
        // Thread-safety: plain value types.

        $declared_ahead$
        $records$
        }  // namespace $namespace$

        #endif  // $guard$
        """,
        guard=guard(folder, "records.h"), namespace=bridge.namespace,
        enums=each(bridge.enums, enum_class),
        decoding=STRICT_DECODING if bridge.strict else LENIENT_DECODING,
        nesting=(NESTED_AS_RECORDS if bridge.nested_as_records else
                 NESTED_AS_LISTS),
        declared_ahead=lambda p: declared_ahead(p, ahead),
        records=each(record_order(bridge), record_class, types, ahead))
    return p.text()


STRICT_DECODING = """\
// Decoding is strict: a list that is too short, a null at a required
// position or a value of another type at any position (a 64-bit field
// also takes a 32-bit value, widened) cannot make the record."""
LENIENT_DECODING = """\
// Decoding is lenient: a position that is missing from a short list or
// holds a value of another type leaves its member at its default (the
// empty string, or unset)."""
NESTED_AS_RECORDS = \
    "// Nested records travel as custom values with their own type code."
NESTED_AS_LISTS = \
    "// Nested records travel as their plain field list, without a code."


def enum_class(p, enum):
    p.emit("""
        $comment$
        $travels$
        enum class $name$ : int32_t {
          $enumerators$
        };

        """,
        comment=layout.comment_lines(enum.comment),
        travels=layout.prose(p.room, p.indent,
                             "Travels as its enumerator's index, a 32-bit "
                             "integer; a record decoded with an index beyond "
                             "these keeps it as it came."),
        name=enum.name,
        enumerators=[line for index, e in enumerate(enum.enumerators)
                     for line in layout.comment_lines(e.comment) +
                     ["%s = %d," % (e.cpp_name, index)]])


def declared_ahead(p, ahead):
    names = sorted({field.type.record.name for _, field in ahead})
    if names:
        p.emit("""
            // Declared ahead: records that hold each other through optional
            // fields.
            $classes$

            """, classes=["class %s;" % name for name in names])


def record_class(p, record, types, ahead):
    r = record.name
    strict = types.bridge.strict
    p.emit("""
        $comment$
        // Code $code$, $count$ fields.
        class $r$ {
         public:
          static constexpr char kRecordName[] = "$r$";
          static constexpr size_t kFieldCount = $count$;

          $r$() = default;
          $constructor$
          $copies$

          $accessors$

          $decode_comment$
          $decode$
          // kFieldCount values; absent fields as null.
          flutter::EncodableList EncodeToList() const;

         private:
          $members$
        };

        """,
        comment=layout.comment_lines(record.comment), code=record.code,
        count=len(record.fields), r=r,
        constructor=lambda p: constructor(p, types, record),
        copies=lambda p: deep_copy(types, record) and p.emit("""
            // Copies nested records deeply.
            $r$(const $r$& other);
            $r$& operator=(const $r$& other);
            $r$($r$&&) = default;
            $r$& operator=($r$&&) = default;
            """, r=r),
        accessors=each(record.fields, accessors, types, record, ahead),
        decode_comment=strict and [
            "// Nothing when the list cannot make the record: shorter than",
            "// kFieldCount, a null at a required position or a wrong type "
            "anywhere."],
        decode=lambda p: p.add(layout.call(
            p.room, "static %s DecodeFromList" %
            ("std::optional<%s>" % r if strict else r),
            ["const flutter::EncodableList& list"], ";")),
        members=lambda p: members(p, types, record))


def constructor(p, types, record):
    parameters = constructor_parameters(types, record)
    if parameters:
        explicit = "explicit " if len(parameters) == 1 else ""
        p.add(layout.call(p.room, explicit + record.name, parameters, ";"))


def members(p, types, record):
    lines = []
    for field in record.fields:
        default = ""
        if types.scalar(field.type) and not field.optional:
            default = " = " + types.default(field.type)
        lines.append("%s %s_%s;" % (types.member(field), field.name, default))
    if any(len(line) > p.room for line in lines):
        p.add([part for line in lines
               for part in layout.statement(p.room, line)])
    else:
        p.add(layout.with_notes(p.room, lines,
                                ["// %d" % i for i in range(len(lines))]))


def accessors(p, field, types, record, ahead):
    n, cpp = field.name, types.cpp(field.type)
    room = p.room
    p.add(layout.comment_lines(field.comment))
    declared = types.elements(field.type)
    if declared:
        p.add(layout.prose(room, p.indent,
                           "Holds a %s; the elements are not checked on "
                           "decoding." % declared))
    if types.owned_pointer(field):
        p.add(["// Null when absent."])
        p.add(layout.getter(room, "const %s*" % cpp, n,
                            "return %s_.get();" % n))
        if (record, field) in ahead:
            p.add(["void set_%s(const %s* value);" % (n, cpp),
                   "void set_%s(%s value);" % (n, cpp)])
            return
        p.add(layout.setter(room, n, "const %s* value" % cpp,
                            copy_from_pointer(n, cpp)))
        p.add(layout.setter(room, n, "%s value" % cpp, move_in(n, cpp)))
    elif field.optional:
        p.add(layout.getter(room, "const std::optional<%s>&" % cpp, n,
                            "return %s_;" % n))
        p.add(["// std::nullopt clears the field."])
        p.add(layout.setter(room, n, "std::optional<%s> value" % cpp,
                            "%s_ = std::move(value);" % n))
    elif types.scalar(field.type):
        p.add(layout.getter(room, cpp, n, "return %s_;" % n))
        p.add(layout.setter(room, n, "%s value" % cpp, "%s_ = value;" % n))
    else:
        p.add(layout.getter(room, "const %s&" % cpp, n, "return %s_;" % n))
        p.add(layout.setter(room, n, "%s value" % cpp,
                            "%s_ = std::move(value);" % n))


def copy_from_pointer(name, cpp):
    return "%s_ = value ? std::make_unique<%s>(*value) : nullptr;" % (name,
                                                                     cpp)


def move_in(name, cpp):
    return "%s_ = std::make_unique<%s>(std::move(value));" % (name, cpp)


def records_source(bridge, folder):
    types = CppTypes(bridge)
    ahead = held_ahead(bridge)
    p = Printer()
    p.add(banner(bridge, folder))
    p.emit("""
        #include "$folder$/records.h"

        #include <memory>
        #include <utility>

        #include "bridges/pigeon/record_fields.h"
        #include "bridges/pigeon/wire.h"

        namespace $namespace$ {

        using flutter::EncodableList;
        using flutter::EncodableValue;
        using pigeon::FieldReader;
        using pigeon::ToWire;

        $copy_of$
        $records$
        }  // namespace $namespace$
        """,
        folder=folder, namespace=bridge.namespace,
        copy_of=any(deep_copy(types, r) for r in bridge.records) and COPY_OF,
        records=each(bridge.records_by_code(), record_functions, types,
                     ahead))
    return p.text()


COPY_OF = """\
namespace {

// A deep copy of an optional nested record.
template <typename T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& record) {
  return record ? std::make_unique<T>(*record) : nullptr;
}

}  // namespace
"""


def record_functions(p, record, types, ahead):
    r = record.name
    strict = types.bridge.strict
    p.emit("""
        // --- $r$ (code $code$)

        $constructor$
        $copies$
        $setters$
        $decode$
          $r$ record;
          FieldReader fields(list, kFieldCount, FieldReader::Mode::$mode$);
          $reads$
          $check$
          return record;
        }

        EncodableList $r$::EncodeToList() const {
          return EncodableList{
              $values$
          };
        }

        """,
        r=r, code=record.code,
        constructor=lambda p: constructor_definition(p, types, record),
        copies=lambda p: deep_copy(types, record) and copy_functions(
            p, types, record),
        setters=each([field for owner, field in ahead if owner is record],
                     setter_definitions, types, record),
        decode=layout.definition(
            p.room, "std::optional<%s>" % r if strict else r,
            "%s::DecodeFromList" % r, "const EncodableList& list"),
        mode="kStrict" if strict else "kLenient",
        reads=each(enumerate(record.fields), read_field, types),
        check=strict and "if (!fields.ok()) return std::nullopt;",
        values=[field_value(types, field) + "," for field in record.fields])


def constructor_definition(p, types, record):
    required = [f for f in record.fields if not f.optional]
    if not required:
        return
    p.add(layout.call(p.room, "%s::%s" % (record.name, record.name),
                      constructor_parameters(types, record)))
    p.add(layout.initializers(p.room, [
        "%s_(%s)" % (f.name, f.name if types.scalar(f.type) else
                     "std::move(%s)" % f.name) for f in required]))
    p.add([""])


def copy_functions(p, types, record):
    r = record.name
    p.emit("""
        $r$::$r$(const $r$& other)
        $initializers$

        $assign$
          if (this != &other) *this = $r$(other);
          return *this;
        }

        """,
        r=r,
        initializers=layout.initializers(p.room, [
            ("%s_(CopyOf(other.%s_))" if types.owned_pointer(f) else
             "%s_(other.%s_)") % (f.name, f.name) for f in record.fields]),
        assign=layout.definition(p.room, "%s&" % r, "%s::operator=" % r,
                                 "const %s& other" % r))


def setter_definitions(p, field, types, record):
    """The setters of a field whose record is declared ahead in the
    header."""
    n, cpp = field.name, types.cpp(field.type)
    for parameter, body in (("const %s* value" % cpp,
                             copy_from_pointer(n, cpp)),
                            ("%s value" % cpp, move_in(n, cpp))):
        p.add(layout.definition(p.room, "void", "%s::set_%s" %
                                (record.name, n), parameter))
        with p.indented(2):
            p.add(layout.statement(p.room, body))
        p.add(["}", ""])


def read_field(p, numbered, types):
    position, field = numbered
    if types.as_list(field):
        p.emit("""
            std::optional<EncodableList> $n$;
            fields.Optional($position$, &$n$);
            if ($n$) {
              record.$n$_ = $record$::DecodeFromList(*$n$);
            }
            """, n=field.name, position=position, record=field.type.word)
    else:
        p.add(["fields.%s(%d, &record.%s_);" %
               ("Optional" if field.optional else "Required", position,
                field.name)])


def field_value(types, field):
    if types.as_list(field) and field.optional:
        return ("%s_ ? EncodableValue(%s_->EncodeToList()) : "
                "EncodableValue()" % (field.name, field.name))
    if types.as_list(field):
        return "EncodableValue(%s_.EncodeToList())" % field.name
    return "ToWire(%s_)" % field.name
