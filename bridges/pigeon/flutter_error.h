#ifndef BRIDGES_PIGEON_FLUTTER_ERROR_H_
#define BRIDGES_PIGEON_FLUTTER_ERROR_H_

#include <string>
#include <utility>
#include <variant>

#include "platform/flutter/encodable_value.h"

namespace pigeon {

// An error an operation answers to the interface code: a code, a message
// and details (null unless given). Each bridge derives its own FlutterError
// from this one, in its own namespace, so that the two bridges' interfaces
// stay separate types.
//
// Thread-safety: a plain value type.
class FlutterError {
 public:
  explicit FlutterError(std::string code) : code_(std::move(code)) {}
  FlutterError(std::string code, std::string message)
      : code_(std::move(code)), message_(std::move(message)) {}
  FlutterError(std::string code, std::string message,
               flutter::EncodableValue details)
      : code_(std::move(code)),
        message_(std::move(message)),
        details_(std::move(details)) {}

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const flutter::EncodableValue& details() const { return details_; }

 private:
  std::string code_;
  std::string message_;
  flutter::EncodableValue details_;
};

// What an operation that answers a value hands its result callback: either
// a value of type T or an Error (a bridge's FlutterError), never both.
//
// Thread-safety: a plain value type.
template <typename T, typename Error>
class ErrorOr {
 public:
  // Implicit, so that an operation can answer `result(value)` or
  // `result(FlutterError(...))` directly.
  ErrorOr(const T& value) : value_(std::in_place_index<0>, value) {}
  ErrorOr(T&& value) : value_(std::in_place_index<0>, std::move(value)) {}
  ErrorOr(const Error& error) : value_(std::in_place_index<1>, error) {}
  ErrorOr(Error&& error) : value_(std::in_place_index<1>, std::move(error)) {}

  bool has_error() const { return value_.index() == 1; }
  // Only when !has_error().
  const T& value() const { return std::get<0>(value_); }
  T TakeValue() && { return std::get<0>(std::move(value_)); }
  // Only when has_error().
  const Error& error() const { return std::get<1>(value_); }

 private:
  std::variant<T, Error> value_;
};

}  // namespace pigeon

#endif  // BRIDGES_PIGEON_FLUTTER_ERROR_H_
