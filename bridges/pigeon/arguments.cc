/*
 * Implements the argument reader's position lookup and failure recording. At gives nothing once a
 * failure is stored, then checks that the message is a list and that the position exists, storing
 * a text naming the argument when either check fails. Fail keeps only the first text, so later
 * reads cannot replace the reason.
 */
#include "bridges/pigeon/arguments.h"

#include <utility>

namespace pigeon {

const flutter::EncodableValue* Arguments::At(size_t position,
                                             std::string_view name) {
  if (!ok()) return nullptr;
  const auto* list = std::get_if<flutter::EncodableList>(&message_);
  if (list == nullptr) {
    Fail("The arguments must be a list, not " +
         std::string(DescribeType(message_)) + ".");
    return nullptr;
  }
  // Also covers the empty list: position 0 of [] fails with "the request holds 0 arguments."
  if (position >= list->size()) {
    Fail("Argument " + std::string(name) + " (position " +
         std::to_string(position) + ") is missing: the request holds " +
         std::to_string(list->size()) + " arguments.");
    return nullptr;
  }
  return &(*list)[position];
}

void Arguments::FailType(size_t position, std::string_view name,
                         const std::string& expected,
                         const flutter::EncodableValue& actual) {
  Fail("Argument " + std::string(name) + " (position " +
       std::to_string(position) + ") must be " + expected + ", not " +
       std::string(DescribeType(actual)) + ".");
}

void Arguments::Fail(std::string text) {
  // A second failure is dropped, so failure() reports the earliest argument that went wrong.
  if (ok()) failure_ = std::move(text);
}

}  // namespace pigeon
