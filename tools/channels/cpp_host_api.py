"""host_api.h and host_api.cc: each host interface as an abstract class,
its serializer, and the handler of each of its channels."""

from . import layout
from .cpp_names import CppTypes, banner, guard
from .model import FIRST_CODE
from .printer import Printer, each


def uses_records(interface):
    for method in interface.methods:
        types = [a.type for a in method.arguments] + [method.answer]
        if any(t is not None and t.record is not None for t in types):
            return True
    return False


def answer_type(types, method):
    if method.answer is None:
        return "std::function<void(std::optional<FlutterError> reply)>"
    return "std::function<void(ErrorOr<%s> reply)>" % types.cpp(method.answer)


def parameter(types, argument):
    cpp = types.cpp(argument.type)
    if argument.nullable or argument.lenient:
        return "const %s* %s" % (cpp, argument.name)
    if types.scalar(argument.type):
        return "%s %s" % (cpp, argument.name)
    return "const %s& %s" % (cpp, argument.name)


def host_api_header(bridge, folder):
    types = CppTypes(bridge)
    p = Printer()
    p.add(banner(bridge, folder))
    p.emit("""
        #ifndef $guard$
        #define $guard$

        #include <cstdint>
        #include <functional>
        #include <optional>
        #include <string>
        #include <string_view>
        #include <vector>

        #include "$folder$/records.h"
        #include "bridges/pigeon/flutter_error.h"
        #include "bridges/pigeon/record_serializer.h"
        #include "platform/flutter/binary_messenger.h"
        #include "platform/flutter/encodable_value.h"
        #include "platform/flutter/standard_message_codec.h"

        namespace $namespace$ {

        // The error an operation of these channels answers with.
        class FlutterError : public pigeon::FlutterError {
         public:
          using pigeon::FlutterError::FlutterError;
        };

        template <typename T>
        using ErrorOr = pigeon::ErrorOr<T, FlutterError>;

        $package$
        $serializers$
        $interfaces$
        }  // namespace $namespace$

        #endif  // $guard$
        """,
        guard=guard(folder, "host_api.h"), folder=folder,
        namespace=bridge.namespace,
        package=bridge.package and [
            "// The package word of every channel name here.",
            'inline constexpr char kChannelPackage[] = "%s";' %
            bridge.package, ""],
        serializers=each(filter(uses_records, bridge.interfaces),
                         serializer_class, bridge),
        interfaces=each(bridge.interfaces, interface_class, types))
    return p.text()


def serializer_class(p, interface, bridge):
    p.emit("""
        $about$
        //
        // Thread-safety: immutable; one instance per process.
        class $s$ : public pigeon::RecordSerializer {
         public:
          static const $s$& GetInstance();

         private:
          $s$();
        };

        """,
        about=layout.prose(
            p.room, p.indent,
            "The serializer of %s's messages: the standard one plus the %d "
            "records of these channels, codes %d to %d in the byte order of "
            "their class names." %
            (interface.name, len(bridge.records), FIRST_CODE,
             FIRST_CODE + len(bridge.records) - 1)),
        s=interface.name + "CodecSerializer")


def interface_class(p, interface, types):
    suffix = types.bridge.suffix
    installer = ["flutter::BinaryMessenger* messenger",
                 "%s* api" % interface.name]
    if suffix:
        installer.append("std::string_view suffix = {}")
    p.emit("""
        $comment$
        // Each operation answers exactly once through its result callback,
        // before it returns or later from any thread.
        class $i$ {
         public:
          $i$(const $i$&) = delete;
          $i$& operator=(const $i$&) = delete;
          virtual ~$i$() = default;

          $operations$

          // The name of each method's channel, in declaration order.
          static std::vector<std::string> ChannelNames($suffix$);
          $codec$
          static const flutter::StandardMessageCodec& SharedCodec();
          $binds$
          $install$

         protected:
          $i$() = default;
        };

        """,
        comment=layout.comment_lines(interface.comment), i=interface.name,
        operations=each(interface.methods, operation, types),
        suffix="std::string_view suffix = {}" if suffix else "",
        codec=lambda p: p.add(layout.prose(
            p.room, p.indent, "The codec of the interface's channels (%s)." %
            ("over its record serializer" if uses_records(interface) else
             "the plain standard codec: no records"))),
        binds=lambda p: p.add(layout.prose(
            p.room, p.indent,
            "Binds the %d channels to `api`%s, or unbinds them when `api` is "
            "null. `api` must stay alive while bound." %
            (len(interface.methods),
             ' (their names followed by "." and `suffix` when it is not '
             'empty)' if suffix else ""))),
        install=lambda p: p.add(layout.call(
            p.room, "static void InstallHandlers", installer, ";")))


def operation(p, method, types):
    p.add(layout.comment_lines(method.comment))
    declared = ["`%s` is a %s." % (a.name, types.elements(a.type))
                for a in method.arguments if types.elements(a.type)]
    if method.answer is not None and types.elements(method.answer):
        declared.append("Answers a %s." % types.elements(method.answer))
    if declared:
        p.add(layout.prose(p.room, p.indent, " ".join(declared)))
    parameters = [parameter(types, a) for a in method.arguments]
    parameters.append(answer_type(types, method) + " result")
    p.add(layout.call(p.room, "virtual void " + method.operation, parameters,
                      " = 0;"))


def host_api_source(bridge, folder):
    types = CppTypes(bridge)
    p = Printer()
    p.add(banner(bridge, folder))
    ordered = bridge.records_by_code()
    p.emit("""
        #include "$folder$/host_api.h"

        #include <utility>
        #include <vector>

        #include "bridges/pigeon/arguments.h"
        #include "bridges/pigeon/host_api.h"

        namespace $namespace$ {

        namespace {

        using flutter::EncodableValue;
        using pigeon::Arguments;
        using pigeon::ErrorReply;
        using pigeon::RecordSerializer;
        using pigeon::Reply;

        // In code order: the byte order of the class names.
        std::vector<RecordSerializer::RecordCodec> Records() {
          return {
              $records$
          };
        }

        $handlers$
        }  // namespace

        $functions$
        }  // namespace $namespace$
        """,
        folder=folder, namespace=bridge.namespace,
        records=lambda p: p.add(layout.with_notes(
            p.room, ["RecordSerializer::For<%s>()," % r.name for r in ordered],
            ["// %d" % r.code for r in ordered])),
        handlers=each(bridge.interfaces, handlers, types),
        functions=each(bridge.interfaces, interface_functions, types))
    return p.text()


def handlers(p, interface, types):
    p.emit("""
        // $i$: one handler per channel. Each takes the arguments in
        // order (the first that fails answers), then calls the operation.

        """, i=interface.name)
    for method in interface.methods:
        handler(p, method, types, interface)


def handler(p, method, types, interface):
    values = []
    for a in method.arguments:
        values.append("%s_arg ? &*%s_arg : nullptr" % (a.name, a.name)
                      if a.nullable or a.lenient else "*%s_arg" % a.name)
    if method.answer is None:
        values.append("pigeon::VoidResult<FlutterError>(reply)")
    else:
        values.append("pigeon::ValueResult<%s, FlutterError>(reply)" %
                      types.cpp(method.answer))
    p.emit("""
        $signature$
          $arguments$
          $call$
        }

        """,
        signature=layout.call(
            p.room, "void Handle" + method.operation,
            ["%s& api" % interface.name, "const EncodableValue& %s" %
             ("message" if method.arguments else "/*message*/"),
             "const Reply& reply"], " {"),
        arguments=lambda p: method.arguments and arguments(p, types, method),
        call=lambda p: p.add(layout.call(p.room, "api." + method.operation,
                                         values, ";")))


def arguments(p, types, method):
    p.add(["Arguments args(message);"])
    for position, a in enumerate(method.arguments):
        cpp = types.cpp(a.type)
        read = ("Lenient" if a.lenient else
                "Nullable" if a.nullable else "Required")
        declaration = "std::optional<%s> %s_arg =" % (cpp, a.name)
        value = 'args.%s<%s>(%d, "%s");' % (read, cpp, position, a.name)
        if len(declaration + " " + value) <= p.room:
            p.add([declaration + " " + value])
        else:
            p.add([declaration, "    " + value])
    p.add(["if (!args.ok()) return reply(ErrorReply(args.failure()));"])


def interface_functions(p, interface, types):
    i = interface.name
    suffix = types.bridge.suffix
    package = "kChannelPackage" if types.bridge.package else '""'
    installer = ["flutter::BinaryMessenger* messenger", "%s* api" % i]
    if suffix:
        installer.append("std::string_view suffix")
    p.emit("""
        $codec$
        // The methods in declaration order, with their handlers.
        const pigeon::HostApiBinder<$i$>::Method
            k$i$Methods[] = {
                $methods$
        };

        $names$
          std::vector<std::string> names;
          for (const auto& method : k$i$Methods) {
            $push$
          }
          return names;
        }

        $install$
          $binder$
          for (const auto& method : k$i$Methods) {
            binder.Bind(method.name, method.handler);
          }
        }

        """,
        i=i,
        codec=lambda p: codec_functions(p, interface),
        methods=each(interface.methods, method_entry),
        names=layout.definition(
            p.room, "std::vector<std::string>", "%s::ChannelNames" % i,
            "std::string_view suffix" if suffix else ""),
        push=lambda p: p.add(layout.call(
            p.room, "names.push_back(pigeon::ChannelName",
            [package, '"%s"' % i, "method.name"] +
            (["suffix"] if suffix else []), ");")),
        install=layout.call(p.room, "void %s::InstallHandlers" % i,
                            installer, " {"),
        binder=lambda p: p.add(layout.call(
            p.room, "pigeon::HostApiBinder<%s> binder" % i,
            ["messenger", "&SharedCodec()", package, '"%s"' % i,
             "suffix" if suffix else '""', "api"], ";")))


def codec_functions(p, interface):
    i = interface.name
    if uses_records(interface):
        p.emit("""
            // Never destroyed: the codec built on it is shared for the whole
            // process.
            const $s$&
            $s$::GetInstance() {
              static const $s$* instance =
                  new $s$();
              return *instance;
            }

            $s$::$s$()
                : RecordSerializer(Records()) {}

            const flutter::StandardMessageCodec& $i$::SharedCodec() {
              return flutter::StandardMessageCodec::GetInstance(
                  &$s$::GetInstance());
            }

            """, i=i, s=i + "CodecSerializer")
    else:
        p.emit("""
            const flutter::StandardMessageCodec& $i$::SharedCodec() {
              return flutter::StandardMessageCodec::GetInstance();
            }

            """, i=i)


def method_entry(p, method):
    entry = '{"%s", Handle%s},' % (method.name, method.operation)
    if len(entry) > p.room:
        p.add(['{"%s",' % method.name, " Handle%s}," % method.operation])
    else:
        p.add([entry])
