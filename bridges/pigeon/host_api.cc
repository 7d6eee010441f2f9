/*
 * Builds the reply lists and channel names of host interface methods. An error reply is a
 * three-element list and a success reply is a one-element list. A channel name joins a fixed
 * prefix, the optional package, the interface, the method and the optional suffix with dots.
 */
#include "bridges/pigeon/host_api.h"

#include <utility>

namespace pigeon {

flutter::EncodableValue ErrorReply(std::string_view text) {
  // The text goes first and the fixed "Error" second, with null details.
  return flutter::EncodableValue(flutter::EncodableList{
      flutter::EncodableValue(std::string(text)),
      flutter::EncodableValue("Error"), flutter::EncodableValue()});
}

flutter::EncodableValue ErrorReply(const FlutterError& error) {
  return flutter::EncodableValue(flutter::EncodableList{
      flutter::EncodableValue(error.code()),
      flutter::EncodableValue(error.message()), error.details()});
}

flutter::EncodableValue SuccessReply(flutter::EncodableValue value) {
  // Even a null value is wrapped, so success without a value is [null] and never [].
  return flutter::EncodableValue(flutter::EncodableList{std::move(value)});
}

std::string ChannelName(std::string_view package,
                        std::string_view interface_name,
                        std::string_view method, std::string_view suffix) {
  std::string name = "dev.flutter.pigeon.";
  // An empty package adds no dot: ("", "Api", "m") gives "dev.flutter.pigeon.Api.m".
  if (!package.empty()) {
    name.append(package);
    name += '.';
  }
  name.append(interface_name);
  name += '.';
  name.append(method);
  if (!suffix.empty()) {
    name += '.';
    name.append(suffix);
  }
  return name;
}

}  // namespace pigeon
