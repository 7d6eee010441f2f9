#ifndef BRIDGES_PIGEON_ARGUMENTS_H_
#define BRIDGES_PIGEON_ARGUMENTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bridges/pigeon/wire.h"
#include "platform/flutter/encodable_value.h"

namespace pigeon {

// Takes a request's arguments out of its message, a list whose element i is
// argument i. Arguments are read in declaration order and the first one
// that fails decides the answer: after a failure every read returns nothing
// and failure() keeps the first text. Nothing here throws; a handler reads
// all its arguments, then answers ErrorReply(failure()) unless ok().
//
//   Arguments args(message);
//   std::optional<std::string> name = args.Required<std::string>(0, "name");
//   std::optional<bool> flag = args.Required<bool>(1, "flag");
//   if (!args.ok()) return reply(ErrorReply(args.failure()));
//
// Thread-safety: one reader per request; `message` must outlive it.
class Arguments {
 public:
  explicit Arguments(const flutter::EncodableValue& message)
      : message_(message) {}

  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // The argument at `position`, of type T (see wire.h). A null argument
  // fails with "<name>_arg unexpectedly null."; a missing position, a
  // message that is not a list or a value of another type fail with a text
  // that says so.
  template <typename T>
  std::optional<T> Required(size_t position, std::string_view name) {
    const flutter::EncodableValue* value = At(position, name);
    if (value == nullptr) return std::nullopt;
    if (value->IsNull()) {
      Fail(std::string(name) + "_arg unexpectedly null.");
      return std::nullopt;
    }
    return Convert<T>(*value, position, name);
  }

  // The same for a nullable argument: nothing when it is null (absent) or
  // when reading failed; tell the two apart with ok().
  template <typename T>
  std::optional<T> Nullable(size_t position, std::string_view name) {
    const flutter::EncodableValue* value = At(position, name);
    if (value == nullptr || value->IsNull()) return std::nullopt;
    return Convert<T>(*value, position, name);
  }

  // The same for an argument read leniently: the position must exist, but
  // null or a value of another type reads as absent, without failure.
  template <typename T>
  std::optional<T> Lenient(size_t position, std::string_view name) {
    const flutter::EncodableValue* value = At(position, name);
    if (value == nullptr) return std::nullopt;
    return ReadAs<T>(*value);
  }

  bool ok() const { return !failure_.has_value(); }
  // The text of the first failure; only when !ok().
  const std::string& failure() const { return *failure_; }

 private:
  // The value at `position`, or null (with the failure recorded) when there
  // is none or an earlier argument failed.
  const flutter::EncodableValue* At(size_t position, std::string_view name);

  template <typename T>
  std::optional<T> Convert(const flutter::EncodableValue& value,
                           size_t position, std::string_view name) {
    std::optional<T> converted = ReadAs<T>(value);
    if (!converted) FailType(position, name, ExpectedType<T>(), value);
    return converted;
  }

  void FailType(size_t position, std::string_view name,
                const std::string& expected,
                const flutter::EncodableValue& actual);
  void Fail(std::string text);

  const flutter::EncodableValue& message_;
  std::optional<std::string> failure_;
};

}  // namespace pigeon

#endif  // BRIDGES_PIGEON_ARGUMENTS_H_
