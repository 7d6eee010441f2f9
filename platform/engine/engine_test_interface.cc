// An interface program for the engine's tests: it announces its arguments
// on "started" and reports the answer on "answered"; it answers "ping"
// with the message and a "!", and shows a line of text for each.
#include <string>

#include "platform/engine/marrowstanza_interface.h"

namespace {

const MarrowstanzaInterfaceApi* g_api = nullptr;

void OnStartedAnswer(const uint8_t* data, size_t size, void*) {
  std::string text = size ? std::string(data, data + size) : "empty";
  g_api->send(g_api->engine, "answered",
              reinterpret_cast<const uint8_t*>(text.data()), text.size(),
              nullptr, nullptr);
}

void OnPing(const char*, const uint8_t* data, size_t size,
            MarrowstanzaResponse* response, void*) {
  std::string text(data, data + size);
  g_api->show_text(g_api->engine, ("ping " + text).c_str());
  text += "!";
  g_api->respond(g_api->engine, response,
                 reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" MARROWSTANZA_INTERFACE_EXPORT int MarrowstanzaInterfaceMain(
    const MarrowstanzaInterfaceApi* api, int argc, const char* const* argv) {
  g_api = api;
  api->set_message_handler(api->engine, "ping", &OnPing, nullptr);
  std::string arguments;
  for (int i = 0; i < argc; ++i)
    arguments += std::string(i ? "," : "") + argv[i];
  api->send(api->engine, "started",
            reinterpret_cast<const uint8_t*>(arguments.data()),
            arguments.size(), &OnStartedAnswer, nullptr);
  return 0;
}
