"""Line breaking as clang-format (Google style) lays out what the
generator writes. Each function takes `room`, the columns left at the
indentation the lines will be printed at (Printer.room), and answers lines
relative to it."""

import textwrap


def call(room, head, items, tail=""):
    """`head(items...)tail`: on one line; else the items packed after the
    parenthesis and aligned with it; else packed on lines of their own,
    indented by four."""
    one = head + "(" + ", ".join(items) + ")" + tail
    if len(one) <= room:
        return [one]
    aligned = pack(room, head + "(", " " * (len(head) + 1), items, tail)
    if aligned is not None:
        return aligned
    packed = pack(room, "", " " * 4, items, tail)
    if packed is None:  # an item too long for any line: one each
        packed = ["    " + item + ("," if i + 1 < len(items) else ")" + tail)
                  for i, item in enumerate(items)]
    return [head + "("] + packed


def pack(room, first, pad, items, tail):
    """Items filled into lines that start with `first`, then `pad`; None
    when one does not fit."""
    lines, current = [], first or pad
    fresh = True
    for i, item in enumerate(items):
        text = item + ("," if i + 1 < len(items) else ")" + tail)
        candidate = current + ("" if fresh else " ") + text
        if len(candidate) > room and not fresh:
            lines.append(current)
            current, fresh = pad, True
            candidate = current + text
        if len(candidate) > room:
            return None
        current, fresh = candidate, False
    lines.append(current)
    return lines


def prose(room, indent, text):
    """`text` as `//` comment lines. The generated comments have always
    been filled short of the width: by the three columns of `// ` and by
    the indentation once more."""
    return textwrap.wrap(text, room - 3 - indent, initial_indent="// ",
                         subsequent_indent="// ", break_long_words=False,
                         break_on_hyphens=False)


def comment_lines(comment):
    """A declaration's comment lines as they stand."""
    return [("// " + line).rstrip() for line in comment]


def with_notes(room, lines, notes):
    """Lines with trailing notes in one column, where the lines have room
    for it."""
    column = max(len(line) for line in lines) + 2
    if column + max(len(note) for note in notes) > room:
        return lines
    return [line.ljust(column) + note for line, note in zip(lines, notes)]


def statement(room, text):
    """A statement broken after its `=` if need be."""
    if len(text) <= room or " = " not in text:
        return [text]
    left, right = text.split(" = ", 1)
    return [left + " =", "    " + right]


def inline_function(room, signature, body):
    """A member function defined in its class: on one line if it fits."""
    one = "%s { %s }" % (signature, body)
    if len(one) <= room:
        return [one]
    return [signature + " {"] + ["  " + line
                                 for line in statement(room - 2, body)] + ["}"]


def getter(room, result, name, body):
    signature = "%s %s() const" % (result, name)
    if len(signature + " {") > room:
        return ["%s %s()" % (result, name), "    const {", "  " + body, "}"]
    return inline_function(room, signature, body)


def setter(room, name, parameter, body):
    signature = "void set_%s(%s)" % (name, parameter)
    if len(signature + " {") > room:
        return (["void set_%s(" % name, "    %s) {" % parameter] +
                ["  " + line for line in statement(room - 2, body)] + ["}"])
    return inline_function(room, signature, body)


def definition(room, result, name, parameters):
    """A function definition's first lines: `result name(parameters) {`."""
    one = "%s %s(%s) {" % (result, name, parameters)
    if len(one) <= room:
        return [one]
    two = "%s %s(" % (result, name)
    if len(two) <= room:
        return [two, "    %s) {" % parameters]
    return [result, "%s(%s) {" % (name, parameters)]


def initializers(room, items):
    """A constructor's member initializers."""
    one = "    : " + ", ".join(items) + " {}"
    if len(one) <= room:
        return [one]
    lines = []
    for i, item in enumerate(items):
        lead = "    : " if i == 0 else "      "
        end = " {}" if i + 1 == len(items) else ","
        line = lead + item + end
        if len(line) > room:
            member, value = item.split("(", 1)
            lines += [lead + member + "(", "          " + value + end]
        else:
            lines.append(line)
    return lines
