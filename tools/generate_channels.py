#!/usr/bin/env python3
"""Makes a bridge's channel code from its declaration (channels.decl).

The build runs it (cmake/Targets.cmake: marrowstanza_channels and
marrowstanza_record_table); its output lands in the build tree, beside
where the declaration's folder would be, and is plain C++ meant to be read
and stepped through:

  generate_channels.py bridge DECLARATION OUT_DIR FOLDER
      writes OUT_DIR/records.h, records.cc, host_api.h and host_api.cc for
      the bridge in FOLDER (e.g. bridges/auth, the include path and header
      guards): the enums, the record classes with their accessors and field
      lists, the serializers with their code tables, and each host
      interface with its channel binding, argument decoding and answer
      encoding.
  generate_channels.py record-table OUT_HEADER DECLARATION...
      writes the interface side's table: each bridge's record names in
      code order and the channels that carry them.

The declaration, one statement a line, members indented by two spaces
(`//` comments just above a record, field, enum, enumerator, interface or
method become its comment in the generated code; a blank line detaches
them):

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

  enum ActionCodeInfoOperation         an enum and its enumerators, which
    unknown                            travel as their index (0, 1, ...);
    passwordReset                      in C++ an enum class, kUnknown = 0

  record AuthPigeonFirebaseApp         a record; its fields in list order.
    app_name: string                   Its type code is not written: codes
    tenant_id: string?                 count from 128 in the byte order of
                                       the record names

  interface FirebaseAuthHostApi        a host interface, then its methods
    useEmulator(app: AuthPigeonFirebaseApp, host: string, port: int64)
    checkActionCode(app: AuthPigeonFirebaseApp, code: string)
        -> PigeonActionCodeInfo        (a method goes on over more deeply
                                       indented lines while a parenthesis
                                       is open, and on a line of `->`)

Types: string, bool, int32, int64 (also read from a 32-bit value), double,
list, map, or a record or enum of the same declaration. A list or map may
name its elements, `list<string>`, `map<string, any>` (`any`: a value of
any type); the generated comments carry them, while the C++ type, and what
travels, is the plain standard list or map: elements are not checked on
decoding. `?` after a field's type makes it optional; after an argument's
type it makes the argument nullable (null passes it as absent). `lenient`
before an argument's type reads it leniently: the position must exist,
but null or a value of another type is passed as absent. A required
argument that is null is answered "<name>_arg unexpectedly null.". A
method without `->` answers no value.

Refused, each problem with its line and column (and, for a name declared
twice, where the first one is), all in one run, nothing written: a
statement that does not read, an unknown type, a name declared twice, a
C++ keyword as a name, a name the generated code uses itself (an argument
named `result`), a record, enum or interface with nothing in it, more
records than the 128 one-byte codes, and a record that holds itself by
value, directly or through others (a required record field holds its
record by value, and so does an optional one when records nest as lists;
list and map elements never do).
"""

import os
import sys

from channels import parser
from channels.cpp_host_api import host_api_header, host_api_source
from channels.cpp_record_table import record_table
from channels.cpp_records import records_header, records_source
from channels.model import DeclarationError


def write(path, text):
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
            bridge = parser.load(argv[2])
            out_dir, folder = argv[3], argv[4]
            for name, make in (("records.h", records_header),
                               ("records.cc", records_source),
                               ("host_api.h", host_api_header),
                               ("host_api.cc", host_api_source)):
                write(os.path.join(out_dir, name), make(bridge, folder))
            return 0
        if len(argv) >= 4 and argv[1] == "record-table":
            bridges = [parser.load(path) for path in argv[3:]]
            write(argv[2], record_table(bridges))
            return 0
    except DeclarationError as error:
        for line in error.lines():
            print(line, file=sys.stderr)
        return 1
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
