// Drives a running host whose interface program is the relay:
//
//   marrowstanza_driver [--socket=<path>] call <channel> <json-arguments>
//   marrowstanza_driver [--socket=<path>] listen <event channel> [<count>]
//
// `call` encodes the JSON with the standard codec (a record is written
// {"$record": "<name>", "fields": [...]}, with the record names of the
// channel's protocol) and prints the decoded answer as JSON. `listen`
// sends "listen" on an event channel and prints each event as it comes
// (stopping after <count> events when given).
//
// Exit codes: 0 answered; 1 usage; 2 bad JSON; 3 empty answer (nothing
// serves the channel, or the message was unreadable); 4 no host, it went
// away, or it turned the driver away (the relay's words are printed); 5 an
// answer the driver cannot read (the host is there: a script must not take
// it for gone).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "interface/pigeon_values.h"
#include "interface/relay_client.h"
#include "interface/relay_protocol.h"
#include "platform/flutter/byte_buffer_streams.h"
#include "platform/flutter/method_call.h"
#include "platform/flutter/standard_method_codec.h"

namespace {

constexpr auto kTimeout = std::chrono::seconds(60);
// A host that takes no connection in this time (stopped, its queue of
// connections full) is not waited for.
constexpr auto kConnectTimeout = std::chrono::seconds(5);

int Usage() {
  std::cerr << "usage: marrowstanza_driver [--socket=<path>] call <channel> "
               "<json-arguments>\n"
               "       marrowstanza_driver [--socket=<path>] listen <event "
               "channel> [<count>]\n";
  return 1;
}

// An envelope of the standard method codec, as JSON.
std::string EnvelopeJson(const std::vector<uint8_t>& bytes,
                         const pigeon_values::RecordTableSerializer& s) {
  if (bytes.empty()) return "(end of stream)";
  if (bytes[0] == 0) {
    auto value = pigeon_values::Decode(bytes.data() + 1, bytes.size() - 1, s);
    return value ? pigeon_values::ToJson(*value) : "(unreadable event)";
  }
  // An error envelope: the byte 1, then code, message and details.
  std::vector<uint8_t> rest(bytes.begin() + 1, bytes.end());
  flutter::EncodableList fields;
  flutter::ByteBufferStreamReader stream(rest.data(), rest.size());
  for (int i = 0; i < 3 && stream.BytesRemaining() > 0; ++i) {
    fields.push_back(s.ReadValue(&stream));
  }
  return "error " + pigeon_values::ToJson(flutter::EncodableValue(fields));
}

int Call(relay::Client* client, const std::string& channel,
         const std::string& json) {
  const auto& serializer = pigeon_values::SerializerForChannel(channel);
  std::string error;
  auto value = pigeon_values::FromJson(json, serializer, &error);
  if (!value) {
    std::cerr << "error: " << error << std::endl;
    return 2;
  }
  auto answer = client->Call(channel, pigeon_values::Encode(*value, serializer),
                             kTimeout, &error);
  if (!answer) {
    std::cerr << "error: " << error << std::endl;
    return 4;
  }
  if (answer->empty()) {
    std::cerr << "error: empty answer: nothing serves \"" << channel
              << "\", or it could not read the message" << std::endl;
    return 3;
  }
  auto decoded =
      pigeon_values::Decode(answer->data(), answer->size(), serializer);
  if (!decoded) {
    std::cerr << "error: unreadable answer" << std::endl;
    return 5;
  }
  std::cout << pigeon_values::ToJson(*decoded) << std::endl;
  return 0;
}

int Listen(relay::Client* client, const std::string& channel, long count) {
  const auto& serializer = pigeon_values::SerializerForChannel(channel);
  std::string error;
  if (!client->Subscribe(channel, kTimeout, &error)) {
    std::cerr << "error: " << error << std::endl;
    return 4;
  }
  flutter::MethodCall<flutter::EncodableValue> call("listen", nullptr);
  auto bytes =
      flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
  auto answer = client->Call(channel, *bytes, kTimeout, &error);
  if (!answer) {
    std::cerr << "error: " << error << std::endl;
    return 4;
  }
  if (answer->empty()) {
    std::cerr << "error: nothing listens for \"" << channel << "\""
              << std::endl;
    return 3;
  }
  std::cout << "listening: " << EnvelopeJson(*answer, serializer) << std::endl;
  for (long seen = 0; count < 0 || seen < count; ++seen) {
    std::optional<relay::Frame> event;
    while (!event) {
      event = client->NextHostMessage(std::chrono::hours(1));
      if (!event) {
        std::string ended = client->ended();
        std::cerr << "error: " << (ended.empty() ? "the host went away" : ended)
                  << std::endl;
        return 4;
      }
      if (event->channel != channel) event.reset();
    }
    if (event->id != 0) client->Respond(event->id, {});
    std::cout << EnvelopeJson(event->payload, serializer) << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string socket;
  if (!args.empty() && args[0].rfind("--socket=", 0) == 0) {
    socket = args[0].substr(9);
    args.erase(args.begin());
  }
  if (args.size() < 2) return Usage();
  bool call = args[0] == "call" && args.size() == 3;
  bool listen = args[0] == "listen" && args.size() <= 3;
  if (!call && !listen) return Usage();
  std::string error;
  if (socket.empty()) socket = relay::DefaultSocketPath(&error);
  if (socket.empty()) {
    std::cerr << "error: no private runtime folder: " << error << std::endl;
    return 4;
  }
  auto client = relay::Client::Connect(socket, &error, kConnectTimeout);
  if (!client) {
    std::cerr << "error: " << error
              << "; is Marrowstanza running with the relay program?"
              << std::endl;
    return 4;
  }
  if (call) return Call(client.get(), args[1], args[2]);
  long count = -1;
  if (args.size() == 3) {
    char* end = nullptr;
    count = std::strtol(args[2].c_str(), &end, 10);
    if (*end != '\0' || count <= 0) return Usage();
  }
  return Listen(client.get(), args[1], count);
}
