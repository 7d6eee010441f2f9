// The authentication channels end to end: bytes in, bytes and events out,
// against the real local auth emulator (the ctest fixture "emulator");
// skipped when there is none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridges/auth/firebase_auth_plugin.h"
#include "bridges/auth/firebase_auth_plugin_c_api.h"
#include "bridges/auth/host_api.h"
#include "bridges/pigeon/wire.h"
#include "firebase/app/app.h"
#include "firebase/auth/auth.h"
#include "firebase/auth/auth_data.h"
#include "firebase/browser/url_encoding.h"
#include "firebase/util/base64.h"
#include "testing/config_dir.h"
#include "testing/emulator_oob_codes.h"
#include "testing/fake_oauth_provider.h"
#include "testing/memory_user_store.h"
#include "testing/messenger_harness.h"
#include "testing/provider_sign_in.h"
#include "testing/recaptcha_stand_in.h"
#include "testing/test_apps.h"
#include "testing/test_services.h"
#include "testing/wire_bytes.h"

namespace firebase_auth_windows {
namespace {

using firebase::test::DecodeEnvelope;
using firebase::test::DecodeMessage;
using firebase::test::EncodeMethodCall;
using firebase::test::Envelope;
using firebase::test::MessengerHarness;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
namespace wire = firebase::test::wire;

std::string UniqueEmail(const char* name) {
  static std::atomic<int> counter{0};
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return std::string(name) + "." + std::to_string(now) + "." +
         std::to_string(++counter) + "@example.com";
}

// An unsigned JWT, which the emulator accepts in place of a signed one.
std::string UnsignedJwt(const std::string& claims) {
  // Both parts use the URL-safe base64 alphabet that JWTs need. The signature part is left empty,
  // so the result is "header.payload." with a trailing dot.
  std::string header, payload;
  firebase::Base64EncodeUrlSafe(R"({"alg":"none","typ":"JWT"})", &header);
  firebase::Base64EncodeUrlSafe(claims, &payload);
  return header + "." + payload + ".";
}

// Calls that act on the app go under the host prefix. Calls made through the signed-in user
// (getIdToken, reload, delete and so on) go under the user prefix built below.
std::string HostChannel(const std::string& method) {
  return "dev.flutter.pigeon.firebase_auth_platform_interface."
         "FirebaseAuthHostApi." +
         method;
}
std::string UserChannel(const std::string& method) {
  return "dev.flutter.pigeon.firebase_auth_platform_interface."
         "FirebaseAuthUserHostApi." +
         method;
}

// What came back: the one value of a success, or the three of a failure.
struct Answer {
  bool success = false;
  EncodableValue value;
  // Code and message stay empty on a success. Value stays null on a failure.
  std::string code;
  std::string message;
};

// Decodes a reply with the host API's codec. A one-element list is a success carrying that
// element. A three-element list is a failure whose first two elements are the code and message;
// the third is not read. Bytes that fail to decode, or a list of any other length, leave success
// false with an empty code, which the callers' EXPECTs then report. A top level that is not a list
// makes std::get throw, which fails the test.
Answer Read(const wire::Bytes& bytes) {
  Answer answer;
  std::unique_ptr<EncodableValue> decoded =
      DecodeMessage(bytes, &FirebaseAuthHostApiCodecSerializer::GetInstance());
  if (!decoded) return answer;
  const auto& list = std::get<EncodableList>(*decoded);
  if (list.size() == 1) {
    answer.success = true;
    answer.value = list[0];
  } else if (list.size() == 3) {
    answer.code = std::get<std::string>(list[0]);
    answer.message = std::get<std::string>(list[1]);
  }
  return answer;
}

template <typename Record>
Record As(const Answer& answer) {
  // On a failed conversion the answer's code and message go into the test output. A default record
  // comes back so the test can carry on to its next check.
  std::optional<Record> record = pigeon::ReadAs<Record>(answer.value);
  EXPECT_TRUE(record) << answer.code << " " << answer.message;
  return record ? *record : Record();
}

// The uid of a "user" event, or "" for {"user": null}.
std::string EventUid(const wire::Bytes& bytes) {
  // An event must be a success envelope holding a one-key map. Its "user" value is either null or
  // a two-part list: a twelve-field info list and a second list. The uid is the info list's first
  // field. "?" marks an envelope that could not be decoded, which keeps it distinct from "" for
  // signed out.
  std::optional<Envelope> envelope = DecodeEnvelope(bytes);
  EXPECT_TRUE(envelope && envelope->kind == Envelope::kSuccess);
  if (!envelope) return "?";
  const auto& map = std::get<EncodableMap>(envelope->value);
  EXPECT_EQ(map.size(), 1u);
  const EncodableValue& user = map.at(EncodableValue("user"));
  if (user.IsNull()) return "";
  const auto& parts = std::get<EncodableList>(user);
  EXPECT_EQ(parts.size(), 2u);
  const auto& info = std::get<EncodableList>(parts.at(0));
  EXPECT_EQ(info.size(), 12u);
  EXPECT_TRUE(std::holds_alternative<EncodableList>(parts.at(1)));
  return std::get<std::string>(info.at(0));
}

// Each test gets its own uniquely named app pointed at the emulator, with the plugin registered on
// a fresh messenger harness and nobody signed in. Tests rebuild the engine with Start. They read
// the two auth streams through Listen and Event, which count events from zero in the order they
// were sent.
class AuthPluginEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty address means no emulator is configured. GTEST_SKIP then returns from SetUp before
    // any member is built, and TearDown bails out on the same empty check.
    address_ = firebase::test::EmulatorAddress();
    if (address_.empty()) GTEST_SKIP() << "no local auth emulator";
    // store_ is constructed only when no private keyring is available, and it lives until the
    // fixture is destroyed. Otherwise it stays empty.
    if (!firebase::test::PrivateKeyringAvailable()) store_.emplace();
    firebase::AppOptions options = firebase::test::RequiredAppOptions();
    options.set_api_key("fake-api-key");
    options.set_project_id("demo-marrowstanza");
    // Unique across the test processes that run at the same time: the
    // stored user is kept under the app's name.
    app_name_ = "plugin_e2e_" + UniqueEmail("app");
    // App::Create returns a raw pointer that app_ now owns. TearDown releases it only after the
    // Auth built on it has been deleted.
    app_.reset(firebase::App::Create(options, app_name_));
    Start();
  }

  void TearDown() override {
    if (address_.empty()) return;
    // Teardown runs in reverse order of setup: the messenger harness is shut down first, then the
    // app's Auth is deleted, and only then is the app released.
    harness_->ShutDown();
    delete firebase::auth::Auth::GetAuth(app_.get());
    app_.reset();
  }

  // A fresh engine: the plugin registered on a new messenger, the app
  // pointed at the emulator, nobody signed in (unless `keep_user`).
  void Start(bool keep_user = false) {
    // Assigning harness_ destroys any earlier harness. Both tests that restart the engine shut the
    // old one down before calling Start.
    harness_ = std::make_unique<MessengerHarness>();
    FirebaseAuthPluginCApiRegisterWithRegistrar(harness_->registrar());
    // The address is split at its last colon. For example, "localhost:9099" gives the host
    // "localhost" and the port 9099.
    const size_t colon = address_.rfind(':');
    // A failed ASSERT here returns only from Start, not from the test. The calling test goes on
    // with a harness that may not be pointed at the emulator.
    ASSERT_TRUE(Call(HostChannel("useEmulator"),
                     {wire::String(address_.substr(0, colon)),
                      wire::Int32(std::stoi(address_.substr(colon + 1)))})
                    .success);
    // With keep_user set, signOut is skipped, so a user the app had stored stays signed in.
    // RestartWithAStoredUser relies on this.
    if (!keep_user) {
      ASSERT_TRUE(Call(HostChannel("signOut"), {}).success);
    }
  }

  // The app record leads every argument list: the app name, then two null fields.
  wire::Bytes AppRecord() {
    return wire::Record(128,
                        {wire::String(app_name_), wire::Null(), wire::Null()});
  }

  // Sends [app, args...] and waits for the answer.
  Answer Call(const std::string& channel, std::vector<wire::Bytes> args) {
    wire::Bytes message = AppRecord();
    // A list of 1 + args.size() values, each already in bytes.
    wire::Bytes list = {12, static_cast<uint8_t>(1 + args.size())};
    // The app record goes in as element zero, then each argument's bytes exactly as given. The
    // count is written as one byte, so a call can frame at most 254 arguments after the app
    // record.
    list.insert(list.end(), message.begin(), message.end());
    for (const wire::Bytes& arg : args)
      list.insert(list.end(), arg.begin(), arg.end());
    // Waits up to 30 seconds for a reply. On a timeout the EXPECT records a failure naming the
    // channel, and the reply's bytes are still passed to Read.
    firebase::test::ChannelReply reply =
        harness_->Send(channel, list, std::chrono::seconds(30));
    EXPECT_TRUE(reply.received) << channel;
    return Read(reply.bytes);
  }

  // Registers and listens to both streams; their names.
  std::pair<std::string, std::string> Listen() {
    // Each registration answers the name of its event channel, which ends in the app name. The
    // "listen" calls can go out only once both names are known. Listening is not waited for here;
    // Event does the waiting.
    Answer state = Call(HostChannel("registerAuthStateListener"), {});
    Answer token = Call(HostChannel("registerIdTokenListener"), {});
    EXPECT_EQ(state.value,
              EncodableValue("firebase_auth_plugin/auth-state/" + app_name_));
    EXPECT_EQ(token.value,
              EncodableValue("firebase_auth_plugin/id-token/" + app_name_));
    const std::string state_name = std::get<std::string>(state.value);
    const std::string token_name = std::get<std::string>(token.value);
    harness_->Send(state_name, EncodeMethodCall("listen"));
    harness_->Send(token_name, EncodeMethodCall("listen"));
    return {state_name, token_name};
  }

  // The uid carried by event `index` (0-based) of `channel`, waiting for
  // it; "?" when it does not come.
  std::string Event(const std::string& channel, size_t index) {
    // Waits until at least index + 1 messages have gone out on the channel, or 30 seconds pass. In
    // these tests, index 0 is the event that follows listen, such as "" right after Start has
    // signed everyone out.
    std::vector<wire::Bytes> events =
        harness_->WaitForSent(channel, index + 1, std::chrono::seconds(30));
    if (events.size() <= index) return "?";
    return EventUid(events[index]);
  }

  // The newest code of a kind the emulator mailed to `email`.
  firebase::test::OobCode Mailed(const std::string& email,
                                 const char* request_type) {
    // Asks the emulator for the newest out-of-band code of request_type sent to email. An empty
    // code fails the test but is still returned, so later calls receive empty strings.
    firebase::test::OobCode code =
        firebase::test::LatestOobCode(address_, email, request_type);
    EXPECT_FALSE(code.code.empty()) << request_type << " to " << email;
    return code;
  }

  // Mails a sign-in link to `email` through the channel; the link.
  std::string SignInLink(const std::string& email) {
    // Each call has a fresh link mailed to the address. Mailed takes the newest EMAIL_SIGNIN one,
    // so repeated calls for the same address each return the link just sent.
    Answer sent =
        Call(HostChannel("sendSignInLinkToEmail"),
             {wire::String(email), Settings("https://example.com/in")});
    EXPECT_TRUE(sent.success) << sent.code << " " << sent.message;
    return Mailed(email, "EMAIL_SIGNIN").link;
  }

  // PigeonActionCodeSettings with a continue URL, handled in the app.
  static wire::Bytes Settings(const std::string& url) {
    // Eight fields in order. Only the first (the URL), the third (true) and the sixth (false) are
    // set; the rest are null.
    return wire::Record(
        131, {wire::String(url), wire::Null(), wire::Bool(true), wire::Null(),
              wire::Null(), wire::Bool(false), wire::Null(), wire::Null()});
  }

  static wire::Bytes EmailLinkCredential(const std::string& email,
                                         const std::string& link) {
    return wire::Map({wire::String("signInMethod"), wire::String("emailLink"),
                      wire::String("email"), wire::String(email),
                      wire::String("emailLink"), wire::String(link)});
  }

  Answer SignInWithCredential(const std::vector<wire::Bytes>& entries) {
    // The map header counts pairs, not values, so entries must alternate key and value. Six
    // entries give a count of 3. The whole map then goes to Call as a single argument.
    wire::Bytes map = {13, static_cast<uint8_t>(entries.size() / 2)};
    for (const wire::Bytes& entry : entries)
      map.insert(map.end(), entry.begin(), entry.end());
    return Call(HostChannel("signInWithCredential"), {map});
  }

  // Host and port of the emulator, as "host:port". It is empty when there is none, and SetUp and
  // TearDown both test for that.
  std::string address_;
  std::string app_name_;
  std::optional<firebase::test::MemoryUserStore> store_;
  std::unique_ptr<firebase::App> app_;
  // Replaced on every Start. Event, Call and Listen always use the current one.
  std::unique_ptr<MessengerHarness> harness_;
};

TEST_F(AuthPluginEmulatorTest, AccountLifecycleWithBothStreams) {
  // Right after listening, both streams report the signed-out state that Start left, as event 0.
  const auto [state, token] = Listen();
  EXPECT_EQ(Event(state, 0), "");
  EXPECT_EQ(Event(token, 0), "");

  const std::string email = UniqueEmail("plugin");
  // Creating the user also signs them in, so event 1 on both streams carries the new uid. A
  // password sign-up answers with additional user info but no provider credential.
  Answer created = Call(HostChannel("createUserWithEmailAndPassword"),
                        {wire::String(email), wire::String("s3cret!!")});
  ASSERT_TRUE(created.success) << created.code << " " << created.message;
  const PigeonUserCredential credential = As<PigeonUserCredential>(created);
  ASSERT_NE(credential.user(), nullptr);
  const std::string uid = credential.user()->user_info().uid();
  EXPECT_FALSE(uid.empty());
  EXPECT_EQ(credential.user()->user_info().email(), email);
  ASSERT_NE(credential.additional_user_info(), nullptr);
  EXPECT_EQ(credential.credential(), nullptr);
  EXPECT_EQ(Event(state, 1), uid);
  EXPECT_EQ(Event(token, 1), uid);

  // Signing out sends event 2 with no user on both streams.
  EXPECT_TRUE(Call(HostChannel("signOut"), {}).success);
  EXPECT_EQ(Event(state, 2), "");
  EXPECT_EQ(Event(token, 2), "");

  // The wrong password fails with its code and sends no event, so the successful sign-in below is
  // event 3 on each stream.
  Answer wrong = Call(HostChannel("signInWithEmailAndPassword"),
                      {wire::String(email), wire::String("nope!!!!")});
  EXPECT_EQ(wrong.code, "wrong-password") << wrong.message;

  Answer signed_in = Call(HostChannel("signInWithEmailAndPassword"),
                          {wire::String(email), wire::String("s3cret!!")});
  ASSERT_TRUE(signed_in.success) << signed_in.code << signed_in.message;
  EXPECT_EQ(Event(state, 3), uid);
  EXPECT_EQ(Event(token, 3), uid);

  Answer id_token = Call(UserChannel("getIdToken"), {wire::Bool(true)});
  ASSERT_TRUE(id_token.success) << id_token.code << id_token.message;
  EXPECT_FALSE(As<PigeonIdTokenResult>(id_token).token().value_or("").empty());

  // updateProfile's answer already carries the new display name. Reload below then shows that the
  // photo URL was stored as well.
  Answer profile =
      Call(UserChannel("updateProfile"),
           {wire::Record(144, {wire::String("Ann"),
                               wire::String("https://example.com/a.png"),
                               wire::Bool(true), wire::Bool(true)})});
  ASSERT_TRUE(profile.success) << profile.code << profile.message;
  EXPECT_EQ(As<PigeonUserDetails>(profile).user_info().display_name(), "Ann");

  Answer reloaded = Call(UserChannel("reload"), {});
  ASSERT_TRUE(reloaded.success) << reloaded.code << reloaded.message;
  const PigeonUserDetails details = As<PigeonUserDetails>(reloaded);
  EXPECT_EQ(details.user_info().photo_url(), "https://example.com/a.png");
  // The password account has exactly one provider entry, whose providerId is "password".
  ASSERT_EQ(details.provider_data().size(), 1u);
  EXPECT_EQ(std::get<EncodableMap>(details.provider_data()[0])
                .at(EncodableValue("providerId")),
            EncodableValue("password"));

  Answer methods =
      Call(HostChannel("fetchSignInMethodsForEmail"), {wire::String(email)});
  ASSERT_TRUE(methods.success) << methods.code << methods.message;
  EXPECT_EQ(methods.value,
            EncodableValue(EncodableList{EncodableValue("password")}));

  // Deleting the user sends an empty state event. Any later user call fails with
  // "no-signed-in-user".
  EXPECT_TRUE(Call(UserChannel("delete"), {}).success);
  EXPECT_EQ(Event(state, 4), "");
  Answer gone = Call(UserChannel("reload"), {});
  EXPECT_EQ(gone.code, "no-signed-in-user");
}

TEST_F(AuthPluginEmulatorTest, LinkAndUnlinkAPasswordOnAnAnonymousUser) {
  Answer anonymous = Call(HostChannel("signInAnonymously"), {});
  ASSERT_TRUE(anonymous.success) << anonymous.code << anonymous.message;
  EXPECT_TRUE(
      As<PigeonUserCredential>(anonymous).user()->user_info().is_anonymous());
  const std::string email = UniqueEmail("linked");
  // Linking a password credential gives the anonymous user one provider entry.
  Answer linked =
      Call(UserChannel("linkWithCredential"),
           {wire::Map({wire::String("signInMethod"), wire::String("password"),
                       wire::String("email"), wire::String(email),
                       wire::String("secret"), wire::String("l1nked!!")})});
  ASSERT_TRUE(linked.success) << linked.code << linked.message;
  const PigeonUserCredential with_password = As<PigeonUserCredential>(linked);
  EXPECT_EQ(with_password.user()->provider_data().size(), 1u);

  // A second password link is refused as already linked, even with a different secret.
  Answer again =
      Call(UserChannel("linkWithCredential"),
           {wire::Map({wire::String("signInMethod"), wire::String("password"),
                       wire::String("email"), wire::String(email),
                       wire::String("secret"), wire::String("x")})});
  EXPECT_EQ(again.code, "provider-already-linked") << again.message;

  Answer reauthenticated =
      Call(UserChannel("reauthenticateWithCredential"),
           {wire::Map({wire::String("signInMethod"), wire::String("password"),
                       wire::String("email"), wire::String(email),
                       wire::String("secret"), wire::String("l1nked!!")})});
  ASSERT_TRUE(reauthenticated.success) << reauthenticated.code;

  // Unlinking "password" removes the only entry and leaves an empty provider list.
  Answer unlinked = Call(UserChannel("unlink"), {wire::String("password")});
  ASSERT_TRUE(unlinked.success) << unlinked.code << unlinked.message;
  EXPECT_TRUE(
      As<PigeonUserCredential>(unlinked).user()->provider_data().empty());
  EXPECT_TRUE(Call(UserChannel("delete"), {}).success);
}

TEST_F(AuthPluginEmulatorTest, CredentialsOfEveryRecognisedSignInMethod) {
  const std::string email = UniqueEmail("cred");
  ASSERT_TRUE(Call(HostChannel("createUserWithEmailAndPassword"),
                   {wire::String(email), wire::String("s3cret!!")})
                  .success);
  const wire::Bytes method = wire::String("signInMethod");
  // A plain password credential signs in the user just created. Its provider data comes back empty
  // in this answer.
  Answer password = SignInWithCredential(
      {method, wire::String("password"), wire::String("email"),
       wire::String(email), wire::String("secret"), wire::String("s3cret!!")});
  ASSERT_TRUE(password.success) << password.code << password.message;
  EXPECT_TRUE(
      As<PigeonUserCredential>(password).user()->provider_data().empty());

  // Identity providers: the emulator takes unsigned assertions.
  const std::string jwt =
      UnsignedJwt(R"({"sub":"idp-)" + email.substr(5, 24) + R"(","email":")" +
                  email + R"(","email_verified":true})");
  // One unsigned assertion serves every provider. Its subject is cut from the address:
  // UniqueEmail("cred") gives "cred.<ticks>.<n>@example.com", and substr(5, 24) drops "cred." to
  // keep up to 24 characters of the ticks and counter, so each run uses a new identity.
  const struct {
    const char* what;
    std::vector<wire::Bytes> map;
  } idps[] = {
      {"google",
       {method, wire::String("google.com"), wire::String("idToken"),
        wire::String(jwt)}},
      {"facebook",
       {method, wire::String("facebook.com"), wire::String("accessToken"),
        wire::String(jwt)}},
      {"twitter",
       {method, wire::String("twitter.com"), wire::String("idToken"),
        wire::String(jwt), wire::String("secret"), wire::String("s")}},
      {"github",
       {method, wire::String("github.com"), wire::String("accessToken"),
        wire::String(jwt)}},
      {"oauth with nonce",
       {method, wire::String("oauth"), wire::String("providerId"),
        wire::String("apple.com"), wire::String("idToken"), wire::String(jwt),
        wire::String("rawNonce"), wire::String("n")}},
      {"oauth with access token",
       {method, wire::String("oauth"), wire::String("providerId"),
        wire::String("oidc.example"), wire::String("idToken"),
        wire::String(jwt), wire::String("accessToken"), wire::String("a")}},
  };
  // Every provider must sign in with a non-empty uid. None of these credential sign-ins returns
  // additional user info.
  for (const auto& idp : idps) {
    Answer answer = SignInWithCredential(idp.map);
    ASSERT_TRUE(answer.success)
        << idp.what << ": " << answer.code << " " << answer.message;
    const PigeonUserCredential signed_in = As<PigeonUserCredential>(answer);
    EXPECT_FALSE(signed_in.user()->user_info().uid().empty()) << idp.what;
    EXPECT_EQ(signed_in.additional_user_info(), nullptr) << idp.what;
  }
  // The method "apple.com" with no token at all is refused as an invalid credential.
  Answer refused = SignInWithCredential({method, wire::String("apple.com")});
  EXPECT_EQ(refused.code, "invalid-credential");
  // This test writes no sign-in configuration, and provider sign-in answers unknown-error.
  Answer provider = Call(HostChannel("signInWithProvider"),
                         {wire::Record(139, {wire::String("github.com"),
                                             wire::Null(), wire::Null()})});
  EXPECT_EQ(provider.code, "unknown-error") << provider.message;
}

// The user stays across a restart of the engine, kept in the private
// Secret Service; the first events of the new engine carry it.
TEST_F(AuthPluginEmulatorTest, RestartWithAStoredUser) {
  if (!firebase::test::PrivateKeyringAvailable()) {
    GTEST_SKIP() << "no private Secret Service";
  }
  const std::string email = UniqueEmail("restart");
  Answer created = Call(HostChannel("createUserWithEmailAndPassword"),
                        {wire::String(email), wire::String("s3cret!!")});
  ASSERT_TRUE(created.success) << created.code << created.message;
  const std::string uid =
      As<PigeonUserCredential>(created).user()->user_info().uid();

  // The engine goes: messenger, then the Auth (which stores nothing new).
  harness_->ShutDown();
  // The stored user is flushed before the Auth is deleted, so the new engine can read it back.
  firebase::auth::Auth* old_auth = firebase::auth::Auth::GetAuth(app_.get());
  old_auth->auth_data()->auth_impl->user_data_persist->Flush();
  delete old_auth;

  // keep_user skips signOut, so the first event on each new stream already carries the stored uid.
  Start(/*keep_user=*/true);
  const auto [state, token] = Listen();
  EXPECT_EQ(Event(state, 0), uid);
  EXPECT_EQ(Event(token, 0), uid);
  // The restored user can get a token without a server round trip forced by the test, and is then
  // deleted.
  Answer id_token = Call(UserChannel("getIdToken"), {wire::Bool(false)});
  EXPECT_TRUE(id_token.success) << id_token.code << id_token.message;
  EXPECT_TRUE(Call(UserChannel("delete"), {}).success);
}

// Sign-in through the browser answered on the channels like any
// credential operation, with the provider's credential record; failures
// with their codes; the host's close ends a flow in progress.
TEST_F(AuthPluginEmulatorTest, ProviderSignInThroughTheChannels) {
  firebase::test::ConfigDir config;
  firebase::test::FakeOAuthProvider provider("desktop-client-1");
  config.Write("google-services-desktop.json",
               firebase::test::SignInConfig("google.com", provider,
                                            firebase::test::TestBrowser()));
  // The provider record holds the provider id, one extra scope and one custom parameter. The
  // checks after the sign-in look for both in the fake provider's authorization request.
  const wire::Bytes google = wire::Record(
      139,
      {wire::String("google.com"),
       wire::List({wire::String("https://www.googleapis.com/auth/drive")}),
       wire::Map({wire::String("login_hint"), wire::String("a@example.com")})});
  provider.set_account(UniqueEmail("sub"), UniqueEmail("google"));
  Answer signed_in = Call(HostChannel("signInWithProvider"), {google});
  ASSERT_TRUE(signed_in.success) << signed_in.code << " " << signed_in.message;
  const PigeonUserCredential credential = As<PigeonUserCredential>(signed_in);
  ASSERT_NE(credential.user(), nullptr);
  const std::string uid = credential.user()->user_info().uid();
  EXPECT_FALSE(uid.empty());
  ASSERT_EQ(credential.user()->provider_data().size(), 1u);
  ASSERT_NE(credential.additional_user_info(), nullptr);
  EXPECT_EQ(credential.additional_user_info()->provider_id(), "google.com");
  ASSERT_NE(credential.credential(), nullptr);
  EXPECT_EQ(credential.credential()->provider_id(), "google.com");
  EXPECT_EQ(credential.credential()->sign_in_method(), "google.com");
  // rfind with a start of 0 can only match at position 0, so this checks that the access token
  // starts with "fake-access-".
  EXPECT_EQ(credential.credential()->access_token().value_or("").rfind(
                "fake-access-", 0),
            0u);
  auto requests = provider.authorization_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["login_hint"], "a@example.com");
  // The requested scope is "openid email profile" with the record's extra scope appended after it.
  EXPECT_EQ(requests[0]["scope"],
            "openid email profile https://www.googleapis.com/auth/drive");

  // Re-authenticating with the same provider keeps the uid. Linking it again is refused because
  // the user already has that provider.
  Answer again = Call(UserChannel("reauthenticateWithProvider"), {google});
  ASSERT_TRUE(again.success) << again.code << " " << again.message;
  EXPECT_EQ(As<PigeonUserCredential>(again).user()->user_info().uid(), uid);
  Answer linked = Call(UserChannel("linkWithProvider"), {google});
  EXPECT_EQ(linked.code, "provider-already-linked") << linked.message;

  // The fake provider's faults map to channel codes: a denied consent gives "cancelled" and a
  // nonce mismatch gives "invalid-credential".
  provider.set_fault(firebase::test::FakeOAuthProvider::Fault::kDenyAccess);
  Answer denied = Call(HostChannel("signInWithProvider"), {google});
  EXPECT_EQ(denied.code, "cancelled") << denied.message;
  provider.set_fault(firebase::test::FakeOAuthProvider::Fault::kWrongNonce);
  Answer forged = Call(HostChannel("signInWithProvider"), {google});
  EXPECT_EQ(forged.code, "invalid-credential") << forged.message;

  // Without a client the refusal is as it always was.
  Answer refused = Call(HostChannel("signInWithProvider"),
                        {wire::Record(139, {wire::String("yahoo.com"),
                                            wire::Null(), wire::Null()})});
  // The config names only google.com, so yahoo.com has no client. The call answers unknown-error
  // with this fixed message.
  EXPECT_EQ(refused.code, "unknown-error");
  EXPECT_EQ(refused.message,
            "Operation is not supported on non-mobile systems.");

  // Closing the host ends a flow that waits for the browser.
  config.Write("google-services-desktop.json",
               firebase::test::SignInConfig("google.com", provider,
                                            firebase::test::IdleBrowser()));
  // The config now uses a browser that never answers, so the call goes out asynchronously. Its
  // list is framed by hand, as in Call: a count of 2, the app record, then the provider record.
  harness_->SendAsync(HostChannel("signInWithProvider"), [&] {
    wire::Bytes list = {12, 2};
    wire::Bytes app = AppRecord();
    list.insert(list.end(), app.begin(), app.end());
    list.insert(list.end(), google.begin(), google.end());
    return list;
  }());
  firebase::auth::Auth* auth = firebase::auth::Auth::GetAuth(app_.get());
  firebase::Future<void> pending;
  // Polls for up to 500 × 10 ms = 5 seconds until the Auth's last sign-in-with-provider future is
  // pending, which shows the flow is waiting for the browser.
  for (int i = 0; i < 500 && pending.status() != firebase::kFutureStatusPending;
       ++i) {
    pending = auth->auth_data()->future_impl.LastResult(
        firebase::auth::kAuthFn_SignInWithProvider);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pending.status(), firebase::kFutureStatusPending);
  // Shutting the messenger down completes the waiting future with the cancelled error. Start then
  // gives TearDown a fresh harness to shut down.
  harness_->ShutDown();
  EXPECT_EQ(pending.status(), firebase::kFutureStatusComplete);
  EXPECT_EQ(pending.error(), firebase::auth::kAuthErrorCancelled);
  Start();
}

// A verification, a password reset and a change of address, each finished
// with the code the emulator mailed.
TEST_F(AuthPluginEmulatorTest, EmailActionsThroughTheChannels) {
  const std::string email = UniqueEmail("actions");
  Answer created = Call(HostChannel("createUserWithEmailAndPassword"),
                        {wire::String(email), wire::String("0ld-s3cret")});
  ASSERT_TRUE(created.success) << created.code << " " << created.message;

  // Verification: applied, then seen by reload.
  EXPECT_FALSE(As<PigeonUserCredential>(created)
                   .user()
                   ->user_info()
                   .is_email_verified());
  ASSERT_TRUE(
      Call(UserChannel("sendEmailVerification"), {wire::Null()}).success);
  // The mailed VERIFY_EMAIL code is applied directly. Reload then shows the email as verified.
  const firebase::test::OobCode verify = Mailed(email, "VERIFY_EMAIL");
  ASSERT_TRUE(Call(HostChannel("applyActionCode"), {wire::String(verify.code)})
                  .success);
  Answer reloaded = Call(UserChannel("reload"), {});
  EXPECT_TRUE(As<PigeonUserDetails>(reloaded).user_info().is_email_verified());

  Answer sent = Call(HostChannel("sendPasswordResetEmail"),
                     {wire::String(email), Settings("https://example.com/r")});
  ASSERT_TRUE(sent.success) << sent.code << " " << sent.message;
  const firebase::test::OobCode reset = Mailed(email, "PASSWORD_RESET");
  // The continue URL given in the settings comes back as a query parameter of the mailed link.
  EXPECT_EQ(firebase::browser::QueryParameter(reset.link, "continueUrl"),
            "https://example.com/r");
  // verifyPasswordResetCode answers with the account's address. checkActionCode reports the reset
  // operation, the same address and no previous address.
  Answer verified =
      Call(HostChannel("verifyPasswordResetCode"), {wire::String(reset.code)});
  EXPECT_EQ(verified.value, EncodableValue(email)) << verified.code;
  Answer checked =
      Call(HostChannel("checkActionCode"), {wire::String(reset.code)});
  const PigeonActionCodeInfo info = As<PigeonActionCodeInfo>(checked);
  EXPECT_EQ(info.operation(), ActionCodeInfoOperation::kPasswordReset);
  EXPECT_EQ(info.data().email(), email);
  EXPECT_EQ(info.data().previous_email(), std::nullopt);
  Answer confirmed =
      Call(HostChannel("confirmPasswordReset"),
           {wire::String(reset.code), wire::String("n3w-s3cret")});
  ASSERT_TRUE(confirmed.success) << confirmed.code << " " << confirmed.message;
  // The reset code works only once: a second confirm fails as invalid-action-code, and the old
  // password no longer signs in.
  Answer again = Call(HostChannel("confirmPasswordReset"),
                      {wire::String(reset.code), wire::String("an0ther!")});
  EXPECT_EQ(again.code, "invalid-action-code") << again.message;
  Answer old_password = Call(HostChannel("signInWithEmailAndPassword"),
                             {wire::String(email), wire::String("0ld-s3cret")});
  EXPECT_FALSE(old_password.success);
  Answer signed_in = Call(HostChannel("signInWithEmailAndPassword"),
                          {wire::String(email), wire::String("n3w-s3cret")});
  ASSERT_TRUE(signed_in.success) << signed_in.code << " " << signed_in.message;

  // A change of address, with settings and without a printed word.
  const std::string new_email = UniqueEmail("moved");
  ::testing::internal::CaptureStdout();
  // Stdout is captured around this call only, to check that the settings object is not printed
  // while the change is requested.
  Answer change =
      Call(UserChannel("verifyBeforeUpdateEmail"),
           {wire::String(new_email), Settings("https://example.com/moved")});
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::Not(::testing::HasSubstr("ActionCodeSettings")));
  ASSERT_TRUE(change.success) << change.code << " " << change.message;
  // The code is mailed to the current address, not the new one. checkActionCode reports the new
  // address as email and the old one as previous_email.
  const firebase::test::OobCode moved =
      Mailed(email, "VERIFY_AND_CHANGE_EMAIL");
  EXPECT_EQ(firebase::browser::QueryParameter(moved.link, "continueUrl"),
            "https://example.com/moved");
  const PigeonActionCodeInfo move_info = As<PigeonActionCodeInfo>(
      Call(HostChannel("checkActionCode"), {wire::String(moved.code)}));
  EXPECT_EQ(move_info.operation(),
            ActionCodeInfoOperation::kVerifyAndChangeEmail);
  EXPECT_EQ(move_info.data().email(), new_email);
  EXPECT_EQ(move_info.data().previous_email(), email);
  // Applying the code changes the account's address, which reload then shows.
  ASSERT_TRUE(
      Call(HostChannel("applyActionCode"), {wire::String(moved.code)}).success);
  EXPECT_EQ(As<PigeonUserDetails>(Call(UserChannel("reload"), {}))
                .user_info()
                .email(),
            new_email);
  EXPECT_TRUE(Call(UserChannel("delete"), {}).success);
}

TEST_F(AuthPluginEmulatorTest, EmailLinkSignInThroughTheChannels) {
  const auto [state, token] = Listen();
  EXPECT_EQ(Event(state, 0), "");
  const std::string email = UniqueEmail("link");
  // No account has this address yet, so signing in by link creates the user. The answer marks them
  // as new, and both streams carry the uid as event 1.
  Answer created = Call(HostChannel("signInWithEmailLink"),
                        {wire::String(email), wire::String(SignInLink(email))});
  ASSERT_TRUE(created.success) << created.code << " " << created.message;
  const PigeonUserCredential first = As<PigeonUserCredential>(created);
  ASSERT_NE(first.additional_user_info(), nullptr);
  EXPECT_TRUE(first.additional_user_info()->is_new_user());
  const std::string uid = first.user()->user_info().uid();
  EXPECT_EQ(first.user()->user_info().email(), email);
  EXPECT_EQ(Event(state, 1), uid);
  EXPECT_EQ(Event(token, 1), uid);

  // Again, through a link wrapped as a short link and an app's URL scheme.
  ASSERT_TRUE(Call(HostChannel("signOut"), {}).success);
  // The link is nested twice. It is percent-encoded as the link parameter of a short link, and
  // that URL is percent-encoded again as deep_link_id in an app-scheme URL. The sign-in must still
  // find the code inside and return the same, no longer new, user.
  const std::string wrapped =
      "com.example.app://finish?deep_link_id=" +
      firebase::browser::PercentEncode(
          "https://example.page.link/?link=" +
          firebase::browser::PercentEncode(SignInLink(email)));
  Answer existing = Call(HostChannel("signInWithEmailLink"),
                         {wire::String(email), wire::String(wrapped)});
  ASSERT_TRUE(existing.success) << existing.code << " " << existing.message;
  const PigeonUserCredential second = As<PigeonUserCredential>(existing);
  EXPECT_FALSE(second.additional_user_info()->is_new_user());
  EXPECT_EQ(second.user()->user_info().uid(), uid);

  // Refused: a link without a code, a code mailed to another address.
  Answer no_code =
      Call(HostChannel("signInWithEmailLink"),
           {wire::String(email), wire::String("https://example.com/in")});
  // A URL with no code fails as invalid-action-code. A valid link used with a different address
  // fails as invalid-email.
  EXPECT_EQ(no_code.code, "invalid-action-code") << no_code.message;
  Answer other = Call(
      HostChannel("signInWithEmailLink"),
      {wire::String(UniqueEmail("other")), wire::String(SignInLink(email))});
  EXPECT_EQ(other.code, "invalid-email") << other.message;

  // The "emailLink" credential: re-authentication of the same user, then
  // a link to an anonymous user, who gets the address.
  Answer reauthenticated =
      Call(UserChannel("reauthenticateWithCredential"),
           {EmailLinkCredential(email, SignInLink(email))});
  EXPECT_TRUE(reauthenticated.success)
      << reauthenticated.code << " " << reauthenticated.message;
  // Signing in anonymously replaces the current user. Linking an emailLink credential for a fresh
  // address then gives that user the address and clears the anonymous flag.
  ASSERT_TRUE(Call(HostChannel("signInAnonymously"), {}).success);
  const std::string anonymous_email = UniqueEmail("anonymous");
  Answer linked =
      Call(UserChannel("linkWithCredential"),
           {EmailLinkCredential(anonymous_email, SignInLink(anonymous_email))});
  ASSERT_TRUE(linked.success) << linked.code << " " << linked.message;
  const PigeonUserInfo linked_user =
      As<PigeonUserCredential>(linked).user()->user_info();
  EXPECT_EQ(linked_user.email(), anonymous_email);
  EXPECT_FALSE(linked_user.is_anonymous());
  // A credential sign-in with a fresh link for the first address returns the first user's uid
  // again.
  Answer credential = SignInWithCredential(
      {wire::String("signInMethod"), wire::String("emailLink"),
       wire::String("email"), wire::String(email), wire::String("emailLink"),
       wire::String(SignInLink(email))});
  ASSERT_TRUE(credential.success) << credential.code << credential.message;
  EXPECT_EQ(As<PigeonUserCredential>(credential).user()->user_info().uid(),
            uid);
}

// A phone sign-in through the channels: the verification's event channel,
// the code the emulator "sent", the credential map. Then the same with
// the reCAPTCHA step in a browser (the stand-in widget; the emulator takes
// any token).
TEST_F(AuthPluginEmulatorTest, PhoneSignInThroughTheChannels) {
  const auto [state, token] = Listen();
  EXPECT_EQ(Event(state, 0), "");
  // verify requests a verification and listens on the event channel it names. It waits up to 60
  // seconds for the first event, which must be Auth#phoneCodeSent. It then cancels the stream and
  // returns the verification id. If no event arrives it returns an empty string, and the sign-in
  // that follows fails.
  auto verify = [this](const std::string& number) {
    Answer channel =
        Call(HostChannel("verifyPhoneNumber"),
             {wire::Record(
                 145, {wire::String(number), wire::Int32(600000), wire::Null(),
                       wire::Null(), wire::Null(), wire::Null()})});
    EXPECT_TRUE(channel.success) << channel.code << " " << channel.message;
    const std::string name = std::get<std::string>(channel.value);
    harness_->Send(name, EncodeMethodCall("listen"));
    std::vector<wire::Bytes> events =
        harness_->WaitForSent(name, 1, std::chrono::seconds(60));
    std::optional<Envelope> sent =
        events.empty() ? std::nullopt : DecodeEnvelope(events[0]);
    EXPECT_TRUE(sent && sent->kind == Envelope::kSuccess);
    if (!sent) return std::string();
    const auto& event = std::get<EncodableMap>(sent->value);
    EXPECT_EQ(event.at(EncodableValue("name")),
              EncodableValue("Auth#phoneCodeSent"));
    // Done with the stream: cancelling it ends the verification's wait.
    harness_->Send(name, EncodeMethodCall("cancel"));
    return std::get<std::string>(event.at(EncodableValue("verificationId")));
  };
  // Builds a phone credential map, taking the code the emulator recorded for that verification id.
  auto sign_in = [this](const std::string& verification_id) {
    return SignInWithCredential(
        {wire::String("signInMethod"), wire::String("phone"),
         wire::String("verificationId"), wire::String(verification_id),
         wire::String("smsCode"),
         wire::String(firebase::test::EmulatorVerificationCode(
             address_, verification_id))});
  };

  const std::string number = firebase::test::UniquePhoneNumber();
  Answer signed_in = sign_in(verify(number));
  ASSERT_TRUE(signed_in.success) << signed_in.code << " " << signed_in.message;
  const PigeonUserCredential credential = As<PigeonUserCredential>(signed_in);
  ASSERT_NE(credential.user(), nullptr);
  // The new user carries the number used for verification, and the state stream reports its uid as
  // event 1.
  EXPECT_EQ(credential.user()->user_info().phone_number(), number);
  const std::string uid = credential.user()->user_info().uid();
  EXPECT_EQ(Event(state, 1), uid);
  Answer reloaded = Call(UserChannel("reload"), {});
  ASSERT_TRUE(reloaded.success);
  const PigeonUserDetails details = As<PigeonUserDetails>(reloaded);
  // After reload, the account has exactly one provider entry, "phone".
  ASSERT_EQ(details.provider_data().size(), 1u);
  EXPECT_EQ(std::get<EncodableMap>(details.provider_data()[0])
                .at(EncodableValue("providerId")),
            EncodableValue("phone"));

  ASSERT_TRUE(Call(HostChannel("signOut"), {}).success);
  firebase::test::ConfigDir config;
  config.Write(
      "google-services-desktop.json",
      firebase::test::BrowserStepConfig(firebase::test::RecaptchaBrowser()));
  firebase::test::RecaptchaStandIn stand_in;
  Answer again = sign_in(verify(number));
  ASSERT_TRUE(again.success) << again.code << " " << again.message;
  EXPECT_EQ(As<PigeonUserCredential>(again).user()->user_info().uid(), uid);
}

}  // namespace
}  // namespace firebase_auth_windows
