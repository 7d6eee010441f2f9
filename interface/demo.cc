// The demonstration interface program: walks through what the host serves,
// the way the interface code would, and shows every request, answer and
// event in readable form (a password never, a token only by its start).
//
// Entry-point arguments: --emulator=<host>:<port> (use a local auth
// emulator), --email=<address> (default demo@example.com),
// --linger=<seconds> (keep the shown window that long before closing it, so
// that it can be looked at; default 0). Any other argument is a launch of
// the app (a link of its URL scheme, say): it is shown, as are the
// launches that later ones hand over on the channel "protocol_handler".
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interface/pigeon_values.h"
#include "platform/engine/marrowstanza_interface.h"
#include "platform/flutter/method_call.h"
#include "platform/flutter/standard_method_codec.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using pigeon_values::SerializerForChannel;

constexpr char kCore[] = "dev.flutter.pigeon.FirebaseCoreHostApi.";
constexpr char kAuth[] =
    "dev.flutter.pigeon.firebase_auth_platform_interface.FirebaseAuthHostApi.";
constexpr char kUser[] =
    "dev.flutter.pigeon.firebase_auth_platform_interface."
    "FirebaseAuthUserHostApi.";
constexpr char kAppName[] = "demo";
constexpr char kPassword[] = "demo-password-1";
constexpr auto kReplyTimeout = std::chrono::seconds(30);

// A long string without spaces is taken for a token: only its start shows.
EncodableValue Masked(const EncodableValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (text->size() > 40 && text->find(' ') == std::string::npos) {
      return EncodableValue(text->substr(0, 8) + "…(" +
                            std::to_string(text->size()) + " characters)");
    }
    return value;
  }
  // Lists, maps and records are rebuilt recursively so that a token anywhere inside is masked. Map
  // keys are left as they are.
  if (const auto* list = std::get_if<EncodableList>(&value)) {
    EncodableList masked;
    for (const auto& element : *list) masked.push_back(Masked(element));
    return EncodableValue(std::move(masked));
  }
  if (const auto* map = std::get_if<EncodableMap>(&value)) {
    EncodableMap masked;
    for (const auto& [key, element] : *map) masked[key] = Masked(element);
    return EncodableValue(std::move(masked));
  }
  if (const auto* record = pigeon_values::AsRecord(value)) {
    // The app argument of every authentication call, shortened.
    if (record->name == "AuthPigeonFirebaseApp") return EncodableValue("app");
    // The record is copied and the copy is masked, so the caller's value is not changed.
    pigeon_values::Record copy = *record;
    for (auto& field : copy.fields) field = Masked(field);
    return EncodableValue(flutter::CustomEncodableValue(copy));
  }
  // Numbers, booleans, null and any other alternative pass through unchanged.
  return value;
}

// JSON text of the masked value, used for every request and answer that is printed.
std::string Readable(const EncodableValue& value) {
  return pigeon_values::ToJson(Masked(value));
}

// Keeps the last two dot-separated parts. For kAuth + "signOut" the result is
// "FirebaseAuthHostApi.signOut". A channel with no dot is returned whole.
std::string ShortName(const std::string& channel) {
  size_t dot = channel.rfind('.');
  size_t api = channel.rfind('.', dot == 0 ? 0 : dot - 1);
  return dot == std::string::npos || api == std::string::npos
             ? channel
             : channel.substr(api + 1);
}

// Run issues the steps in order, and each request goes through Call, Pigeon or Method, which pump
// the engine's task loop on this thread until the reply arrives. The static callbacks registered
// with the engine print stream events and later launches, and they recover this object from
// user_data.
class Demo {
 public:
  // Each argument that does not start with "--" counts as a launch, whatever its position. An
  // option given twice keeps its last value.
  Demo(const MarrowstanzaInterfaceApi* api, int argc, const char* const* argv)
      : api_(api) {
    for (int i = 0; i < argc; ++i) {
      std::string argument = argv[i];
      // 11 is the length of "--emulator=", so only the text after it is kept.
      if (argument.rfind("--emulator=", 0) == 0)
        emulator_ = argument.substr(11);
      if (argument.rfind("--email=", 0) == 0) email_ = argument.substr(8);
      if (argument.rfind("--linger=", 0) == 0) {
        // The offset 9 skips "--linger=". atoi gives 0 for text that is not a number, which means
        // no lingering.
        linger_seconds_ = std::atoi(argument.c_str() + 9);
      }
      // A "--" argument that matches none of the three options is ignored, not treated as a
      // launch.
      if (argument.rfind("--", 0) != 0) launch_.push_back(argument);
    }
  }

  void Run();

 private:
  // OnReply fills this through user_data. It lives on the stack of Call or Method, so neither may
  // return while a reply could still arrive, unless the engine has stopped.
  struct Answer {
    bool arrived = false;
    std::vector<uint8_t> bytes;
  };

  // All output, including every request, answer and event, goes to the host's text display through
  // the engine API.
  void Say(const std::string& line) {
    api_->show_text(api_->engine, line.c_str());
  }

  // Sends `request` and waits for the answer; prints both. Nothing when
  // the answer was empty or the engine is going away.
  std::optional<EncodableValue> Call(const std::string& channel,
                                     const EncodableValue& request,
                                     const std::string& shown_request = "");
  // The success value of a Pigeon answer, or nothing (the error printed).
  std::optional<EncodableValue> Pigeon(const std::string& channel,
                                       const EncodableList& arguments,
                                       const std::string& shown = "");
  // Sends a standard-codec method call with null arguments and waits for the reply without a time
  // limit, unlike Call.
  std::optional<EncodableValue> Method(const std::string& channel,
                                       const std::string& method);
  // Listens to the event stream `channel`; events are printed as they come.
  void Listen(const std::string& channel, const std::string& label);
  // Runs callbacks until `done` or the time is up.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout);

  // user_data is the Answer that was handed to send together with this callback.
  static void OnReply(const uint8_t* data, size_t size, void* user_data);
  static void OnEvent(const char* channel, const uint8_t* data, size_t size,
                      MarrowstanzaResponse* response, void* user_data);
  // A later launch, handed over by the protocol handler.
  static void OnLaunch(const char* channel, const uint8_t* data, size_t size,
                       MarrowstanzaResponse* response, void* user_data);

  // The app record placed first in every authentication call. Its first field is kAppName and the
  // other two are null.
  EncodableValue App() const {
    return pigeon_values::MakeRecord(
        SerializerForChannel(kAuth), "AuthPigeonFirebaseApp",
        {EncodableValue(kAppName), EncodableValue(), EncodableValue()});
  }

  // The host's function table. Every engine call goes through it with api_->engine.
  const MarrowstanzaInterfaceApi* api_;
  std::string emulator_;
  std::string email_ = "demo@example.com";
  int linger_seconds_ = 0;
  std::vector<std::string> launch_;
  // Becomes false once send or run_tasks reports failure. After that every later send is skipped
  // and every wait ends at once.
  bool running_ = true;
  // Filled by Listen and read by OnEvent to label each event.
  std::map<std::string, std::string> streams_;  // channel → label
  // Only events on the "auth state" stream are counted. Run waits for the first one.
  int state_events_ = 0;
  // The "user" value of the latest auth-state event. A list there means a user is signed in.
  std::optional<EncodableValue> last_state_user_;
};

// The remaining time is passed to run_tasks as its limit, so callbacks run here between checks.
// For example, with 300 ms left the call is run_tasks(engine, 300). Returns false on timeout or
// when the engine stops.
bool Demo::WaitFor(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running_ && !done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    running_ = api_->run_tasks(api_->engine, static_cast<int>(left.count()));
  }
  // done is checked again because the last run_tasks may have satisfied it.
  return running_ && done();
}

void Demo::OnReply(const uint8_t* data, size_t size, void* user_data) {
  auto* answer = static_cast<Answer*>(user_data);
  answer->arrived = true;
  // An empty reply leaves bytes empty, which Call and Method read as no handler on the channel.
  if (size > 0) answer->bytes.assign(data, data + size);
}

std::optional<EncodableValue> Demo::Call(const std::string& channel,
                                         const EncodableValue& request,
                                         const std::string& shown_request) {
  // The serializer is chosen from the channel so that records use that channel's codes. The same
  // serializer decodes the reply.
  const auto& serializer = SerializerForChannel(channel);
  std::vector<uint8_t> bytes = pigeon_values::Encode(request, serializer);
  Say("  → " + ShortName(channel) + " " +
      (shown_request.empty() ? Readable(request) : shown_request));
  Answer answer;
  // A failed send stops the whole demo, just as a stopped engine does.
  if (!running_ || !api_->send(api_->engine, channel.c_str(), bytes.data(),
                               bytes.size(), &OnReply, &answer)) {
    running_ = false;
    return std::nullopt;
  }
  if (!WaitFor([&] { return answer.arrived; }, kReplyTimeout)) {
    if (running_) Say("  ← (no answer in time)");
    // The reply callback may still come; it must find `answer` alive.
    while (running_ && !answer.arrived) {
      running_ = api_->run_tasks(api_->engine, -1);
    }
    return std::nullopt;
  }
  if (answer.bytes.empty()) {
    Say("  ← (empty answer: nothing serves this channel)");
    return std::nullopt;
  }
  // Decoding also fails when bytes are left over after the value.
  auto value = pigeon_values::Decode(answer.bytes.data(), answer.bytes.size(),
                                     serializer);
  if (!value) {
    Say("  ← (unreadable answer)");
    return std::nullopt;
  }
  return value;
}

// A one-element list is the success value and is returned. A three-element list is printed as an
// error. Anything else is printed as unexpected. An empty result is what the caller sees as
// failure; for example, Run then tries sign-in after create.
std::optional<EncodableValue> Demo::Pigeon(const std::string& channel,
                                           const EncodableList& arguments,
                                           const std::string& shown) {
  auto answer = Call(channel, EncodableValue(arguments), shown);
  if (!answer) return std::nullopt;
  const auto* list = std::get_if<EncodableList>(&*answer);
  if (list != nullptr && list->size() == 1) {
    Say("  ← " + Readable((*list)[0]));
    return (*list)[0];
  }
  if (list != nullptr && list->size() == 3) {
    Say("  ← error " + Readable(*answer));
    return std::nullopt;
  }
  Say("  ← (unexpected answer) " + Readable(*answer));
  return std::nullopt;
}

std::optional<EncodableValue> Demo::Method(const std::string& channel,
                                           const std::string& method) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  // No arguments are sent, so each call carries only the method name.
  flutter::MethodCall<EncodableValue> call(method, nullptr);
  auto bytes = codec.EncodeMethodCall(call);
  Say("  → " + channel + " " + method);
  Answer answer;
  if (!running_ || !api_->send(api_->engine, channel.c_str(), bytes->data(),
                               bytes->size(), &OnReply, &answer)) {
    running_ = false;
    return std::nullopt;
  }
  // There is no time limit here: only a reply or a stopped engine ends the loop.
  while (running_ && !answer.arrived) {
    running_ = api_->run_tasks(api_->engine, -1);
  }
  // Reached without a reply only when the engine stopped.
  if (!answer.arrived) return std::nullopt;
  if (answer.bytes.empty()) {
    Say("  ← (not implemented)");
    return std::nullopt;
  }
  // A success envelope is the byte 0 and the value; decode the value.
  if (answer.bytes[0] == 0) {
    auto value =
        pigeon_values::Decode(answer.bytes.data() + 1, answer.bytes.size() - 1,
                              SerializerForChannel(channel));
    Say("  ← " + (value ? Readable(*value) : std::string("?")));
    return value;
  }
  // Any first byte other than 0 is reported as an error without decoding the rest.
  Say("  ← error");
  return std::nullopt;
}

// The engine is answered at once with an empty response. Then the envelope is read, and the event
// is decoded with the channel's serializer.
void Demo::OnEvent(const char* channel, const uint8_t* data, size_t size,
                   MarrowstanzaResponse* response, void* user_data) {
  auto* self = static_cast<Demo*>(user_data);
  if (response != nullptr)
    self->api_->respond(self->api_->engine, response, nullptr, 0);
  const std::string& label = self->streams_[channel];
  // An empty message, or a first byte other than 0, is printed as the stream's end or as an error.
  if (size == 0 || data[0] != 0) {
    self->Say("  ⚡ " + label + ": (end or error)");
    return;
  }
  auto value =
      pigeon_values::Decode(data + 1, size - 1, SerializerForChannel(channel));
  if (!value) {
    self->Say("  ⚡ " + label + ": (unreadable event)");
    return;
  }
  // {"user": null} or {"user": [[uid, email, ...], providers]}
  std::string text = "signed out";
  EncodableValue user;
  if (const auto* map = std::get_if<EncodableMap>(&*value)) {
    auto it = map->find(EncodableValue("user"));
    if (it != map->end()) user = it->second;
  }
  // Only a list counts as signed in. Entries 1 and 0 of its first element are printed as the email
  // and uid, with ? where they are missing. For example, [["u1","x"],[]] prints: signed in as "x"
  // (uid "u1").
  if (const auto* pair = std::get_if<EncodableList>(&user)) {
    const auto* info =
        pair->empty() ? nullptr : std::get_if<EncodableList>(&(*pair)[0]);
    text = "signed in as " +
           (info != nullptr && info->size() > 1 ? Readable((*info)[1]) : "?") +
           " (uid " +
           (info != nullptr && !info->empty() ? Readable((*info)[0]) : "?") +
           ")";
  }
  self->Say("  ⚡ " + label + ": " + text);
  // Only the state stream updates the values that Run reads after its wait.
  if (label == "auth state") {
    ++self->state_events_;
    self->last_state_user_ = user;
  }
}

// Answers empty first, then prints the method call that was handed over on "protocol_handler", or
// "unreadable" if it does not decode.
void Demo::OnLaunch(const char*, const uint8_t* data, size_t size,
                    MarrowstanzaResponse* response, void* user_data) {
  auto* self = static_cast<Demo*>(user_data);
  if (response != nullptr)
    self->api_->respond(self->api_->engine, response, nullptr, 0);
  auto call =
      flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(data, size);
  if (call == nullptr) {
    self->Say("  ⚡ launch: (unreadable)");
    return;
  }
  self->Say("  ⚡ launch: " + call->method_name() + " " +
            (call->arguments() != nullptr ? Readable(*call->arguments())
                                          : std::string("null")));
}

// The handler is registered before "listen" is sent, so events that arrive as soon as listening
// starts already find a handler and a label.
void Demo::Listen(const std::string& channel, const std::string& label) {
  streams_[channel] = label;
  api_->set_message_handler(api_->engine, channel.c_str(), &OnEvent, this);
  Method(channel, "listen");
}

// The steps run in order, and a failed step is only printed before the next one goes on. Step 5 is
// the one exception: it chooses create or sign-in depending on the earlier state.
void Demo::Run() {
  Say("Marrowstanza demo: the interface code's side of the channels.");
  for (const std::string& argument : launch_) {
    Say("Started with " + Readable(EncodableValue(argument)));
  }
  // Registered before any step, so launches handed over during the whole run are shown.
  api_->set_message_handler(api_->engine, "protocol_handler", &OnLaunch, this);
  Say("");
  Say("1. The apps that exist at start-up");
  Pigeon(std::string(kCore) + "initializeCore", {});

  Say("");
  Say("2. Create the app \"demo\"");
  // The options record has 14 fields. Only the first four are set and the rest are null.
  EncodableList options(14);
  options[0] = EncodableValue("demo-api-key");
  options[1] = EncodableValue("1:1234567890:web:0123456789abcdef");
  options[2] = EncodableValue("1234567890");
  options[3] = EncodableValue("demo-marrowstanza");
  Pigeon(std::string(kCore) + "initializeApp",
         {EncodableValue(kAppName),
          pigeon_values::MakeRecord(SerializerForChannel(kCore),
                                    "PigeonFirebaseOptions", options)});

  if (!emulator_.empty()) {
    Say("");
    Say("3. Use the local auth emulator at " + emulator_);
    // Splits at the last colon, so "localhost:1234" gives host "localhost" and port 1234, sent as
    // a 64-bit integer.
    size_t colon = emulator_.rfind(':');
    std::string host = emulator_.substr(0, colon);
    int64_t port = std::stoll(emulator_.substr(colon + 1));
    Pigeon(std::string(kAuth) + "useEmulator",
           {App(), EncodableValue(host), EncodableValue(port)});
  }

  Say("");
  Say("4. Follow the sign-in state and the ID token");
  // Each register call answers with the name of an event channel. Listening to that channel starts
  // the stream.
  auto state =
      Pigeon(std::string(kAuth) + "registerAuthStateListener", {App()});
  auto token = Pigeon(std::string(kAuth) + "registerIdTokenListener", {App()});
  if (state && std::holds_alternative<std::string>(*state)) {
    Listen(std::get<std::string>(*state), "auth state");
  }
  if (token && std::holds_alternative<std::string>(*token)) {
    Listen(std::get<std::string>(*token), "ID token");
  }
  // The first state event tells whether a user came back from the store.
  WaitFor([this] { return state_events_ > 0; }, std::chrono::seconds(5));
  // restored is true only if an auth-state event arrived within 5 seconds and its user was a list.
  bool restored = last_state_user_ &&
                  std::holds_alternative<EncodableList>(*last_state_user_);

  Say("");
  if (restored) {
    Say("5. A user came back from the credential store: no sign-in needed");
  } else {
    Say("5. Create the user " + email_ + " (or sign in if it exists)");
    // The printed request shows asterisks in place of the password that is actually sent.
    const std::string shown = "[app, \"" + email_ + "\", \"********\"]";
    EncodableList credentials = {App(), EncodableValue(email_),
                                 EncodableValue(kPassword)};
    // If creating fails for any reason, for example because the user already exists, sign-in is
    // tried with the same credentials.
    if (!Pigeon(std::string(kAuth) + "createUserWithEmailAndPassword",
                credentials, shown)) {
      Pigeon(std::string(kAuth) + "signInWithEmailAndPassword", credentials,
             shown);
    }
  }

  Say("");
  Say("6. Read the ID token");
  // The token in the answer is printed only by its first 8 characters and its length, through
  // Masked.
  Pigeon(std::string(kUser) + "getIdToken", {App(), EncodableValue(false)});

  Say("");
  Say("7. Update the profile, then reload the user");
  Pigeon(std::string(kUser) + "updateProfile",
         {App(), pigeon_values::MakeRecord(
                     SerializerForChannel(kUser), "PigeonUserProfile",
                     {EncodableValue("Demo User"), EncodableValue(),
                      EncodableValue(true), EncodableValue(false)})});
  Pigeon(std::string(kUser) + "reload", {App()});

  Say("");
  Say("8. The sign-in methods of " + email_);
  Pigeon(std::string(kAuth) + "fetchSignInMethodsForEmail",
         {App(), EncodableValue(email_)});

  Say("");
  Say("9. Sign out, then in again (the user stays signed in for the next run)");
  // Signing out and back in makes the state and token streams each report both changes.
  Pigeon(std::string(kAuth) + "signOut", {App()});
  Pigeon(std::string(kAuth) + "signInWithEmailAndPassword",
         {App(), EncodableValue(email_), EncodableValue(kPassword)},
         "[app, \"" + email_ + "\", \"********\"]");
  // Let the streams' events arrive before the window goes.
  WaitFor([] { return false; }, std::chrono::milliseconds(300));

  Say("");
  Say("10. Show the window, then close it");
  Method("window_manager", "show");
  Method("window_manager", "isVisible");
  // A zero or negative value skips the pause.
  if (linger_seconds_ > 0) {
    WaitFor([] { return false; }, std::chrono::seconds(linger_seconds_));
  }
  Say("Done; closing the window ends the host.");
  // After close, tasks keep running until run_tasks reports that the engine stopped, so Run
  // returns only when the host ends.
  Method("window_manager", "close");
  while (running_) running_ = api_->run_tasks(api_->engine, -1);
}

}  // namespace

// The host calls this with its function table and arguments. It returns 0 in every case, and only
// after Run has finished.
extern "C" MARROWSTANZA_INTERFACE_EXPORT int MarrowstanzaInterfaceMain(
    const MarrowstanzaInterfaceApi* api, int argc, const char* const* argv) {
  Demo demo(api, argc, argv);
  demo.Run();
  return 0;
}
